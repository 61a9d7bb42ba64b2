#include "FakeHid.h"

#include <stdexcept>

namespace k7sim {
namespace {

constexpr size_t kReportBytes = 64;
constexpr const char* kCollectorPath = "fake-hid:collector";

class FakeDevice : public k7link::HidDevice {
 public:
  explicit FakeDevice(std::shared_ptr<FakeHidBus> bus) : m_bus(std::move(bus)) {}
  int WriteReport(const uint8_t* report, size_t lenBytes) override { return m_bus->Write(report, lenBytes); }
  int ReadReport(uint8_t* data, size_t lenBytes, int timeoutMs) override {
    return m_bus->Read(data, lenBytes, timeoutMs);
  }

 private:
  std::shared_ptr<FakeHidBus> m_bus;
};

}  // namespace

FakeHidBus::FakeHidBus(CollectorSim& sim) : m_sim(sim) {}

void FakeHidBus::AddOtherDevice(uint16_t vendorId, uint16_t productId) {
  m_others.push_back({vendorId, productId, "fake-hid:other" + std::to_string(m_others.size())});
}

std::vector<k7link::HidDeviceInfo> FakeHidBus::Enumerate() {
  if (m_failEnumeration) throw std::runtime_error("HID enumeration failed");
  std::vector<k7link::HidDeviceInfo> list = m_others;
  if (m_present) list.push_back({0x0483, 0x5750, kCollectorPath});
  return list;
}

std::unique_ptr<k7link::HidDevice> FakeHidBus::Open(const k7link::HidDeviceInfo& info) {
  if (info.path != kCollectorPath || !m_present) return nullptr;
  return std::make_unique<FakeDevice>(shared_from_this());
}

int FakeHidBus::Write(const uint8_t* report, size_t lenBytes) {
  if (m_failWrites || lenBytes != kReportBytes + 1) return -1;
  ++m_reportsWritten;
  std::vector<Emission> emissions =
      m_sim.FeedReport(std::string_view(reinterpret_cast<const char*>(report + 1), kReportBytes));
  std::lock_guard<std::mutex> lock(m_mutex);
  Clock::time_point due = Clock::now();
  // Pieces of one part travel in one run of reports: a report cannot be cut.
  std::vector<std::pair<std::string, Clock::time_point>> parts;
  for (const Emission& e : emissions) {
    due += std::chrono::milliseconds(e.delayMs);
    if (e.continues && !parts.empty()) {
      parts.back().first += e.bytes;
      parts.back().second = due;
    } else {
      parts.emplace_back(e.bytes, due);
    }
  }
  for (const auto& [bytes, partDue] : parts) {
    // Each answer part goes out as whole reports, the last one zero-padded.
    for (size_t pos = 0; pos < bytes.size(); pos += kReportBytes) {
      std::string data = bytes.substr(pos, kReportBytes);
      data.resize(kReportBytes, '\0');
      m_out.push_back({std::move(data), partDue});
    }
  }
  m_cv.notify_all();
  return static_cast<int>(lenBytes);
}

int FakeHidBus::Read(uint8_t* data, size_t lenBytes, int timeoutMs) {
  if (m_failReads) return -1;
  std::unique_lock<std::mutex> lock(m_mutex);
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (!m_out.empty() && m_out.front().due <= Clock::now()) break;
    Clock::time_point wake = m_out.empty() ? deadline : std::min(deadline, m_out.front().due);
    if (Clock::now() >= deadline) return 0;
    m_cv.wait_until(lock, wake);
  }
  Report r = std::move(m_out.front());
  m_out.pop_front();
  size_t n = std::min(lenBytes, r.data.size());
  std::copy(r.data.begin(), r.data.begin() + static_cast<long>(n), data);
  ++m_reportsRead;
  return static_cast<int>(n);
}

}  // namespace k7sim
