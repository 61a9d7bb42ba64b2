#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <string>

#include "CollectorSim.h"

namespace k7sim {

struct FakeHidDeviceInfo {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string path;
};

// An in-process HID bus holding the simulated collector (VID 0483 PID 5750)
// and any other devices a test adds. PlugFakeHid puts it behind the hidapi
// calls of the program that links the simulator, so the link library reaches
// it as it reaches a real device; the library itself has no hook for it.
class FakeHidBus : public std::enable_shared_from_this<FakeHidBus> {
 public:
  explicit FakeHidBus(CollectorSim& sim);

  // Throws a std::exception when the bus is told to fail its enumeration.
  std::vector<FakeHidDeviceInfo> Enumerate();
  // False when no device of that path can be opened.
  bool CanOpen(const std::string& path) const;

  void SetCollectorPresent(bool present) { m_present = present; }
  void AddOtherDevice(uint16_t vendorId, uint16_t productId);
  void FailWrites(bool fail) { m_failWrites = fail; }
  void FailReads(bool fail) { m_failReads = fail; }
  // The enumeration itself fails, as when the HID subsystem cannot start.
  void FailEnumeration(bool fail) { m_failEnumeration = fail; }

  size_t ReportsWritten() const { return m_reportsWritten; }
  size_t ReportsRead() const { return m_reportsRead; }

  // Device side, used by the devices it opens.
  int Write(const uint8_t* report, size_t lenBytes);
  int Read(uint8_t* data, size_t lenBytes, int timeoutMs);

 private:
  using Clock = std::chrono::steady_clock;
  struct Report {
    std::string data;
    Clock::time_point due;
  };

  CollectorSim& m_sim;
  std::vector<FakeHidDeviceInfo> m_others;
  std::atomic<bool> m_present{true};
  std::atomic<bool> m_failWrites{false};
  std::atomic<bool> m_failReads{false};
  std::atomic<bool> m_failEnumeration{false};
  std::atomic<size_t> m_reportsWritten{0};
  std::atomic<size_t> m_reportsRead{0};
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Report> m_out;
};

// The bus the hidapi calls of this program reach from now on; nullptr leaves
// a bus without devices. Handles opened before keep their bus.
void PlugFakeHid(std::shared_ptr<FakeHidBus> bus);

}  // namespace k7sim
