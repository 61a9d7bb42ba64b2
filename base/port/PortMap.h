#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base::port {

// The collector is addressed by a COM port number, as the workstation's
// settings store it. On this system a number maps to a device node:
//   COM1-COM16  -> /dev/ttyS0  .. /dev/ttyS15
//   COM17-COM32 -> /dev/ttyUSB0 .. /dev/ttyUSB15 (USB serial adapters)
//   COM33-COM48 -> /dev/ttyACM0 .. /dev/ttyACM15 (USB modems and CDC devices)
// The environment variable K7_COM<n> (say K7_COM3=/dev/pts/5) names the node
// of port n directly, and K7_SERIAL_DEVICE names one node for every port;
// SetPortDevice does the same from a setting or a test and wins over both.
constexpr int kMaxComPort = 99;

// The device node of port `port`, or "" for a port outside 1..99 or one the
// map leaves unassigned.
std::string SerialDeviceForPort(int port);

// The port a settings text names: its decimal digits (blanks around them
// allowed) when they make a number from 1 to 99; 0, which is no port, for
// anything else (a number too large for any integer included), so that a
// text such as "4294967297" or "257" never opens another port.
int ComPortNumber(std::string_view text);

// The port number whose node is `device`, or 0 when none maps to it.
int PortForSerialDevice(const std::string& device);

// The ports whose node is named on purpose, by K7_COM<n> or SetPortDevice
// (not by K7_SERIAL_DEVICE, which names one node for them all), in order.
std::vector<int> NamedPorts();

// Overrides the node of one port; an empty `device` removes the override.
void SetPortDevice(int port, const std::string& device);
void ClearPortDevices();

}  // namespace base::port
