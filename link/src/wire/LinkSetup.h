#pragma once

namespace k7wire {

// The link set-up calls behind the exports of the same names; the collector
// check program carries them too.

// Stores the link kind; for HID (any non-zero kind) enumerates the devices
// and selects the collector. 0, or -1 when the selection failed.
int SetCommType(int commType);

// Sets the packet size and the date form. HID: true when a collector is
// selected. Serial: remembers `port AND 0xFF` and opens it; false when it
// cannot be opened or configured, and for ports outside 1..99.
bool InitReader(int port);

void CloseReader();

// Serial: reopens the port (-15 when it cannot), stores the time-out for
// every later opening and closes it again. HID: stores it for the report
// reads; -5 when no collector is selected. 0 on success.
int SetTimeOut(int ms);

// Reopens the serial port remembered by InitReader.
bool ReopenSerial();

}  // namespace k7wire
