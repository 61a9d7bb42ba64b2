#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "CollectorSim.h"
#include "K7K8LinkHid.h"

namespace k7sim {

// An in-process HID bus holding the simulated collector (VID 0483 PID 5750)
// and any other devices a test adds. Plug it into the link library with
// K7K8Link_SetHidBackend.
class FakeHidBus : public k7link::HidBackend, public std::enable_shared_from_this<FakeHidBus> {
 public:
  explicit FakeHidBus(CollectorSim& sim);

  std::vector<k7link::HidDeviceInfo> Enumerate() override;
  std::unique_ptr<k7link::HidDevice> Open(const k7link::HidDeviceInfo& info) override;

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
  std::vector<k7link::HidDeviceInfo> m_others;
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

}  // namespace k7sim
