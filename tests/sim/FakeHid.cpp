/*
 * Answers the program's hidapi calls from an in-process bus. PlugFakeHid sets the bus for the
 * whole process; enumerating and opening look it up on each call, while an open handle stays with
 * the bus it was opened on. A write runs the collector engine at once and queues its answers as
 * 64-byte reports, each with the time it falls due; a read waits for the front report and takes
 * just that one. Writer and reader share the queue under the bus's mutex.
 */
#include "FakeHid.h"

#include <hidapi/hidapi.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace k7sim {
namespace {

constexpr size_t kHidReportBytes = 64;
constexpr const char* kCollectorPath = "fake-hid:collector";

std::mutex& PluggedMutex() {
  static std::mutex* mutex = new std::mutex;  // outlives every handle, also at exit
  return *mutex;
}

std::shared_ptr<FakeHidBus>& Plugged() {
  static auto* bus = new std::shared_ptr<FakeHidBus>;
  return *bus;
}

// The returned copy keeps the bus alive after the lock is released, even if another is plugged
// meanwhile.
std::shared_ptr<FakeHidBus> CurrentBus() {
  std::lock_guard<std::mutex> lock(PluggedMutex());
  return Plugged();
}

}  // namespace

void PlugFakeHid(std::shared_ptr<FakeHidBus> bus) {
  std::lock_guard<std::mutex> lock(PluggedMutex());
  Plugged() = std::move(bus);
}

FakeHidBus::FakeHidBus(CollectorSim& sim) : m_sim(sim) {}

void FakeHidBus::AddOtherDevice(uint16_t vendorId, uint16_t productId) {
  m_others.push_back({vendorId, productId, "fake-hid:other" + std::to_string(m_others.size())});
}

std::vector<FakeHidDeviceInfo> FakeHidBus::Enumerate() {
  if (m_failEnumeration) throw std::runtime_error("HID enumeration failed");
  std::vector<FakeHidDeviceInfo> list = m_others;
  if (m_present) list.push_back({0x0483, 0x5750, kCollectorPath});
  return list;
}

bool FakeHidBus::CanOpen(const std::string& path) const { return path == kCollectorPath && m_present; }

int FakeHidBus::Write(const uint8_t* report, size_t lenBytes) {
  if (m_failWrites || lenBytes != kHidReportBytes + 1) return -1;
  ++m_reportsWritten;
  // Runs before the queue lock is taken, so a reader is not held up while a handler works.
  std::vector<Emission> emissions =
      m_sim.FeedReport(std::string_view(reinterpret_cast<const char*>(report + 1), kHidReportBytes));
  std::lock_guard<std::mutex> lock(m_mutex);
  Clock::time_point due = Clock::now();
  // Pieces of one part travel in one run of reports: a report cannot be cut.
  std::vector<std::pair<std::string, Clock::time_point>> parts;
  for (const Emission& e : emissions) {
    // Delays add up: parts with 30 ms and then 20 ms fall due 30 and 50 ms from now.
    due += std::chrono::milliseconds(e.delayMs);
    if (e.continues && !parts.empty()) {
      parts.back().first += e.bytes;
      // The whole part waits for its last piece.
      parts.back().second = due;
    } else {
      parts.emplace_back(e.bytes, due);
    }
  }
  for (const auto& [bytes, partDue] : parts) {
    // Each answer part goes out as whole reports, the last one zero-padded.
    for (size_t pos = 0; pos < bytes.size(); pos += kHidReportBytes) {
      std::string data = bytes.substr(pos, kHidReportBytes);
      // A 130-byte part makes three reports, the last with 2 bytes and 62 zeros.
      data.resize(kHidReportBytes, '\0');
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
    // Tested before the deadline, so a report already due is delivered even with a timeout of 0.
    if (!m_out.empty() && m_out.front().due <= Clock::now()) break;
    // Only the front report counts: a later one waits behind it even if due earlier, which keeps
    // the answers in order.
    Clock::time_point wake = m_out.empty() ? deadline : std::min(deadline, m_out.front().due);
    if (Clock::now() >= deadline) return 0;
    m_cv.wait_until(lock, wake);
  }
  Report r = std::move(m_out.front());
  m_out.pop_front();
  // A shorter buffer gets the report's start; the rest is lost, as the report has left the queue.
  size_t n = std::min(lenBytes, r.data.size());
  std::copy(r.data.begin(), r.data.begin() + static_cast<long>(n), data);
  ++m_reportsRead;
  return static_cast<int>(n);
}

}  // namespace k7sim

// The hidapi calls the link library makes, answered from the plugged bus.
// Defined in the program, they come before the hidapi library's own.
struct hid_device_ {
  std::shared_ptr<k7sim::FakeHidBus> bus;
};

extern "C" {

int hid_init(void) {
  std::shared_ptr<k7sim::FakeHidBus> bus = k7sim::CurrentBus();
  if (!bus) return 0;
  try {
    // The list itself is dropped; the call is made to learn whether enumeration throws, which
    // becomes -1.
    bus->Enumerate();
  } catch (const std::exception&) {
    return -1;
  }
  return 0;
}

// Ignores both IDs and lists every device, so the caller must filter.
hid_device_info* hid_enumerate(unsigned short, unsigned short) {
  std::shared_ptr<k7sim::FakeHidBus> bus = k7sim::CurrentBus();
  if (!bus) return nullptr;
  std::vector<k7sim::FakeHidDeviceInfo> devices;
  try {
    devices = bus->Enumerate();
  } catch (const std::exception&) {
    return nullptr;
  }
  hid_device_info* head = nullptr;
  // Walking backwards while prepending leaves the list in bus order.
  for (auto d = devices.rbegin(); d != devices.rend(); ++d) {
    auto* info = new hid_device_info{};
    info->path = ::strdup(d->path.c_str());
    info->vendor_id = d->vendorId;
    info->product_id = d->productId;
    info->next = head;
    head = info;
  }
  return head;
}

void hid_free_enumeration(hid_device_info* devs) {
  while (devs) {
    hid_device_info* next = devs->next;
    // The path came from strdup and the node from new, so each is released its own way.
    std::free(devs->path);
    delete devs;
    devs = next;
  }
}

hid_device* hid_open_path(const char* path) {
  std::shared_ptr<k7sim::FakeHidBus> bus = k7sim::CurrentBus();
  if (!bus || !path || !bus->CanOpen(path)) return nullptr;
  return new hid_device{std::move(bus)};
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length) {
  return dev ? dev->bus->Write(data, length) : -1;
}

int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds) {
  return dev ? dev->bus->Read(data, length, milliseconds) : -1;
}

void hid_close(hid_device* dev) { delete dev; }

}  // extern "C"
