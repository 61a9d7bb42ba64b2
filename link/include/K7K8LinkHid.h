#pragma once

// The HID face of the collector link. The library talks to the HID collector
// through a backend (hidraw by default); a test or a simulator plugs its own
// device in through K7K8Link_SetHidBackend, and the whole protocol code above
// it runs unchanged.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#define K7LINK_API __attribute__((visibility("default")))

namespace k7link {

struct HidDeviceInfo {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string path;  // what Open needs to find the device again
};

class K7LINK_API HidDevice {
 public:
  virtual ~HidDevice() = default;
  // Writes one output report: the report id (0) and 64 data bytes. Answers
  // the bytes written, or a negative number when the write failed.
  virtual int WriteReport(const uint8_t* report, size_t lenBytes) = 0;
  // Reads one input report's 64 data bytes, waiting at most `timeoutMs`.
  // Answers the bytes read, 0 when nothing came in time, negative on failure.
  virtual int ReadReport(uint8_t* data, size_t lenBytes, int timeoutMs) = 0;
};

class K7LINK_API HidBackend {
 public:
  virtual ~HidBackend() = default;
  // The devices present (none is no failure). Throws a std::exception when
  // the enumeration itself cannot run; SetCommType then answers -1.
  virtual std::vector<HidDeviceInfo> Enumerate() = 0;
  // nullptr when the device cannot be opened.
  virtual std::unique_ptr<HidDevice> Open(const HidDeviceInfo& info) = 0;
};

}  // namespace k7link

// Replaces the HID backend of the loaded library; nullptr restores hidraw.
K7LINK_API void K7K8Link_SetHidBackend(std::shared_ptr<k7link::HidBackend> backend);
