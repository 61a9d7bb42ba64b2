#pragma once

// The HID face of the collector link: the library talks to the HID collector
// through this backend, which the hidraw calls of hidapi fill. Nothing of it
// leaves the library.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace k7link {

struct HidDeviceInfo {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string path;  // what Open needs to find the device again
};

class HidDevice {
 public:
  virtual ~HidDevice() = default;
  // Writes one output report: the report id (0) and 64 data bytes. Answers
  // the bytes written, or a negative number when the write failed.
  virtual int WriteReport(const uint8_t* report, size_t lenBytes) = 0;
  // Reads one input report's 64 data bytes, waiting at most `timeoutMs`.
  // Answers the bytes read, 0 when nothing came in time, negative on failure.
  virtual int ReadReport(uint8_t* data, size_t lenBytes, int timeoutMs) = 0;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // The devices present (none is no failure). Throws a std::exception when
  // the enumeration itself cannot run; SetCommType then answers -1.
  virtual std::vector<HidDeviceInfo> Enumerate() = 0;
  // nullptr when the device cannot be opened.
  virtual std::unique_ptr<HidDevice> Open(const HidDeviceInfo& info) = 0;
};

}  // namespace k7link
