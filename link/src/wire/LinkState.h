#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "wire/HidBackend.h"
#include "wire/SerialPort.h"

namespace k7wire {

constexpr int kSerialPacketSize = 60000;
constexpr int kHidPacketSize = 8192;
constexpr size_t kSerialBufferBytes = 62000;
constexpr int kDefaultTimeOutMs = 30000;
constexpr int kReadIntervalMs = 500;

// The pause between two reads of one answer, and after a HID write.
inline void Pause10ms() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }
// A whole exchange, however long the collector keeps answering WT or asking
// for packets, ends after ten minutes.
constexpr int kExchangeCapMs = 10 * 60 * 1000;

// The largest answer any command decodes is an invoice read-back: its count
// byte numbers at most 255 records, and the largest record has a payer name
// of 255 bytes (one length byte), remarks of 65535 bytes (two length bytes),
// the extended part and 255 lines (one count byte) of 171 bytes, and its
// closing byte. An answer whose parts add up to more, or that comes in more
// parts than a 16-bit counter numbers, never ends the way a collector's
// answer does.
constexpr size_t kMaxInvoiceRecordBytes = 113 + 255 + 65535 + 156 + 255 * 171 + 1;
constexpr size_t kMaxAnswerBytes = 5 + 1 + 255 * kMaxInvoiceRecordBytes;
constexpr size_t kMaxAnswerParts = 65535;

constexpr uint16_t kCollectorVendorId = 0x0483;
constexpr uint16_t kCollectorProductId = 0x5750;

// Library-wide link state: one collector at a time, used from one thread.
struct LinkState {
  int commType = 0;    // 0 serial, anything else HID
  int packetSize = 0;  // largest request payload in one packet; set by InitReader
  std::unique_ptr<SerialPort> port;
  uint8_t lastComPort = 0;
  int timeOutMs = kDefaultTimeOutMs;  // bounds each read, not the exchange
  int exchangeCapMs = kExchangeCapMs;
  std::vector<std::string> hidDeviceList;  // identity texts of the last enumeration
  std::unique_ptr<k7link::HidDevice> hidCollector;
  std::shared_ptr<k7link::HidBackend> hidBackend;  // made on first use: hidraw
  bool dateFormSet = false;
  int tradeType = 0;
  bool extLayout = false;
};

LinkState& State();

bool IsHid();

}  // namespace k7wire
