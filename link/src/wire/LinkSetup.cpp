/*
 * Keeps the one link state and switches it between serial and HID. The link kind chosen first
 * decides which branch the later calls take, and the serial calls reopen the port number that
 * InitReader stored. Exceptions end here as failure results.
 */
#include "wire/LinkSetup.h"

#include "wire/HidLink.h"
#include "wire/LinkState.h"
#include "port/PortMap.h"

using base::port::kMaxComPort;
using base::port::SerialDeviceForPort;

namespace k7wire {

LinkState& State() {
  static LinkState state;
  return state;
}

bool IsHid() { return State().commType != 0; }

int SetCommType(int commType) {
  try {
    LinkState& s = State();
    s.commType = commType;
    if (commType == 0) return 0;
    return SelectHidCollector() ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

bool ReopenSerial() {
  LinkState& s = State();
  // The old line must go before the new one opens: it holds the device exclusively, and its
  // destructor would put its saved settings back over the new ones.
  s.port.reset();
  s.packetSize = kSerialPacketSize;
  // "COM123" must not quietly become COM12: a port beyond 99 is refused.
  if (s.lastComPort < 1 || s.lastComPort > kMaxComPort) return false;
  s.port = SerialPort::Open(SerialDeviceForPort(s.lastComPort));
  return s.port != nullptr;
}

bool InitReader(int port) {
  try {
    LinkState& s = State();
    s.dateFormSet = true;
    s.packetSize = kSerialPacketSize;
    if (IsHid()) {
      s.packetSize = kHidPacketSize;
      return s.hidCollector != nullptr;
    }
    s.lastComPort = static_cast<uint8_t>(port & 0xFF);
    return ReopenSerial();
  } catch (...) {
    return false;
  }
}

void CloseReader() {
  try {
    // A HID collector stays selected.
    if (!IsHid()) State().port.reset();
  } catch (...) {
  }
}

int SetTimeOut(int ms) {
  try {
    LinkState& s = State();
    if (IsHid()) {
      // Stored even when -5 follows.
      s.timeOutMs = ms;
      return s.hidCollector ? 0 : -5;
    }
    if (!ReopenSerial()) {
      s.port.reset();
      return -15;
    }
    s.timeOutMs = ms;
    // The opening only proves the port usable; the line is left closed.
    s.port.reset();
    return 0;
  } catch (...) {
    return -5;
  }
}

}  // namespace k7wire
