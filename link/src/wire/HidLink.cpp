/*
 * Carries requests and answers over HID in 64-byte reports, through a backend that by default
 * calls hidapi. SelectHidCollector has to run first: it opens the device and stores it in the
 * shared LinkState, where HidWriteReports and HidReadAnswer look for it. The backend sits in the
 * same state and is created on first use, unless one is already set. Answers are returned with
 * their padding, so the frame layer must go by the length field.
 */
#include "wire/HidLink.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <hidapi/hidapi.h>

#include "text/HexText.h"
#include "wire/LinkLog.h"
#include "wire/LinkState.h"

namespace k7wire {
namespace {

// Owns the hidapi handle: the destructor closes it, so resetting the pointer that holds this
// object closes the device.
class HidrawDevice : public k7link::HidDevice {
 public:
  explicit HidrawDevice(hid_device* dev) : m_dev(dev) {}
  ~HidrawDevice() override { hid_close(m_dev); }
  // A signal that arrives during the call interrupts it; that is no link
  // failure, so the call is made again (a read with the time it had left).
  int WriteReport(const uint8_t* report, size_t lenBytes) override {
    for (;;) {
      // Cleared before the call so that an EINTR left over from earlier work cannot turn a real
      // failure into an endless retry.
      errno = 0;
      int n = hid_write(m_dev, report, lenBytes);
      if (n >= 0 || errno != EINTR) return n;
    }
  }
  int ReadReport(uint8_t* data, size_t lenBytes, int timeoutMs) override {
    using Clock = std::chrono::steady_clock;
    // Fixed once, before the first try, so repeated signals cannot stretch the wait. With 500 ms
    // asked and 200 ms gone, the retry waits 300 ms; with nothing left, the result is 0, as for
    // silence.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      errno = 0;
      int n = hid_read_timeout(m_dev, data, lenBytes, timeoutMs);
      if (n >= 0 || errno != EINTR) return n;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return 0;
      timeoutMs = static_cast<int>(left);
    }
  }

 private:
  hid_device* m_dev;
};

class HidrawBackend : public k7link::HidBackend {
 public:
  std::vector<k7link::HidDeviceInfo> Enumerate() override {
    std::vector<k7link::HidDeviceInfo> found;
    if (hid_init() != 0) throw std::runtime_error("hid_init failed");
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next) {
      // The path is copied into a string because the list that owns it is freed below.
      found.push_back({d->vendor_id, d->product_id, d->path ? d->path : ""});
    }
    hid_free_enumeration(list);
    return found;
  }
  std::unique_ptr<k7link::HidDevice> Open(const k7link::HidDeviceInfo& info) override {
    hid_device* dev = hid_open_path(info.path.c_str());
    if (!dev) return nullptr;
    return std::make_unique<HidrawDevice>(dev);
  }
};

k7link::HidBackend& Backend() {
  LinkState& s = State();
  if (!s.hidBackend) s.hidBackend = std::make_shared<HidrawBackend>();
  return *s.hidBackend;
}

}  // namespace

bool SelectHidCollector() {
  LinkState& s = State();
  // The old device is closed and the list emptied before anything can fail, so a failed
  // enumeration leaves no collector from an earlier call.
  s.hidCollector.reset();
  s.hidDeviceList.clear();
  std::vector<k7link::HidDeviceInfo> devices;
  try {
    devices = Backend().Enumerate();
  } catch (const std::exception&) {
    return false;
  }
  const k7link::HidDeviceInfo* chosen = nullptr;
  for (const auto& d : devices) {
    char identity[32];
    std::snprintf(identity, sizeof identity, "VID=%.4X PID=%.4X", d.vendorId, d.productId);
    s.hidDeviceList.emplace_back(identity);
    // The first match wins. `chosen` points into `devices`, which must stay unchanged until Open
    // has run.
    if (!chosen && d.vendorId == kCollectorVendorId && d.productId == kCollectorProductId) chosen = &d;
  }
  // Open may give nullptr, and there may be no match; both still return true, so callers must test
  // hidCollector themselves.
  if (chosen) s.hidCollector = Backend().Open(*chosen);
  return true;
}

int HidWriteReports(std::string_view bytes) {
  LinkState& s = State();
  if (!s.hidCollector) return -5;
  uint8_t report[kHidReportBytes + 1];
  // 70 bytes make two reports: 64 bytes and a pause, then 6 bytes with 58 zeros and no pause.
  for (size_t pos = 0; pos < bytes.size(); pos += kHidReportBytes) {
    size_t n = bytes.size() - pos < kHidReportBytes ? bytes.size() - pos : kHidReportBytes;
    report[0] = 0;  // the collector uses no numbered reports
    for (size_t i = 0; i < kHidReportBytes; ++i) {
      report[i + 1] = i < n ? static_cast<uint8_t>(bytes[pos + i]) : 0;
    }
    if (s.hidCollector->WriteReport(report, sizeof report) < 0) return -5;
    if (n == kHidReportBytes) Pause10ms();
  }
  return 0;
}

int HidReadAnswer(std::string& answer, bool secret) {
  LinkState& s = State();
  answer.clear();
  if (!s.hidCollector) return -1;
  uint8_t report[kHidReportBytes];
  auto readOne = [&]() -> int {
    int n = s.hidCollector->ReadReport(report, sizeof report, s.timeOutMs);
    if (n < 0) return -5;
    if (n == 0) return -1;
    // Zeroes what a short read did not fill, since the buffer is reused and would otherwise show
    // bytes of the previous report.
    for (size_t i = static_cast<size_t>(n); i < sizeof report; ++i) report[i] = 0;
    answer.append(reinterpret_cast<const char*>(report), sizeof report);
    return 0;
  };
  if (int rc = readOne(); rc != 0) return rc;
  // The length field counts the bytes before the CRC; the CRC follows. A
  // wait or next-packet answer is one report whatever its length field says.
  const std::string_view status(reinterpret_cast<const char*>(report), 2);
  const bool isStatusOnly = status == "WT" || status == "NP";
  // Must be worked out before the next read overwrites `report`. A length field of 100 gives 102
  // bytes with the CRC, hence (102 + 63) / 64 = 2 reports; a total of 0 gives 0, so the loop below
  // is skipped.
  size_t total = isStatusOnly ? 0 : (static_cast<size_t>(report[3]) << 8 | report[4]) + 2;
  size_t reports = (total + kHidReportBytes - 1) / kHidReportBytes;
  Pause10ms();
  for (size_t i = 1; i < reports; ++i) {
    if (int rc = readOne(); rc != 0) return rc;
  }
  std::string_view logged = answer;
  if (secret) logged = logged.substr(0, 5);
  WriteLinkLogUtf8("接收数据1：", base::text::BytesToHex(logged));
  return 0;
}

}  // namespace k7wire
