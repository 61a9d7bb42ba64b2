#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "K7K8LinkHid.h"
#include "wire/SerialPort.h"

namespace k7wire {

constexpr int kSerialPacketSize = 60000;
constexpr int kHidPacketSize = 8192;
constexpr size_t kSerialBufferBytes = 62000;
constexpr int kDefaultTimeOutMs = 30000;
constexpr int kReadIntervalMs = 500;
constexpr uint16_t kCollectorVendorId = 0x0483;
constexpr uint16_t kCollectorProductId = 0x5750;

// Library-wide link state: one collector at a time, used from one thread.
struct LinkState {
  int commType = 0;      // 0 serial, anything else HID
  int packetSize = 0;    // largest request payload in one packet; set by InitReader
  std::unique_ptr<SerialPort> port;
  uint8_t lastComPort = 0;
  int timeOutMs = kDefaultTimeOutMs;
  std::vector<std::string> hidDeviceList;  // identity texts of the last enumeration
  std::unique_ptr<k7link::HidDevice> hidCollector;
  std::shared_ptr<k7link::HidBackend> hidBackend;  // null: hidraw
  bool dateFormSet = false;
  int tradeType = 0;
  bool extLayout = false;
};

LinkState& State();

bool IsHid();

}  // namespace k7wire
