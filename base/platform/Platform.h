#pragma once

#include <string>
#include <vector>

// The few things the workstation asks of the operating system, behind one
// interface so that tests can put a fake in its place.
namespace base::platform {

// What came back from a reachability probe.
struct EchoReply {
  bool isAnswered = false;
  std::string fromAddress;  // dotted IPv4 address the answer came from
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Directory of the running executable, ending in "/".
  virtual std::string ExecutableDir() = 0;

  // Names (like "ttyUSB0") of the USB serial adapters present; false when the
  // system's device list cannot be read.
  virtual bool UsbSerialTtyNames(std::vector<std::string>& names) = 0;
  // Names of every serial port present: the built-in ones ("ttyS0") and the
  // USB adapters; false when the system's device list cannot be read.
  virtual bool SerialTtyNames(std::vector<std::string>& names) = 0;

  // One echo to `host` within `timeoutMs`: an ICMP echo where unprivileged
  // echo sockets are allowed, otherwise a TCP connect to `tcpPort`.
  virtual EchoReply Echo(const std::string& host, int tcpPort, int timeoutMs) = 0;

  // The IPv4 addresses of this host's interfaces, in dotted form.
  virtual std::vector<std::string> LocalIPv4Addresses() = 0;
};

// The platform in use: the real one unless a ScopedPlatform put another there.
Platform& CurrentPlatform();
Platform& SystemPlatform();

// Puts `platform` in use for its own lifetime (tests).
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* m_previous;
};

// Environment variable that moves the data root away from the executable's
// directory, so that tests and several workstations on one machine each keep
// their own settings, logs and databases.
constexpr char kDataRootVariable[] = "K7_DATA_ROOT";

// The directory that holds the settings files, the send log and the
// databases: $K7_DATA_ROOT when set, else the executable's directory. Always
// ends in "/".
std::string ProgramDir();

// The USB serial adapters (ttyUSB*, ttyACM*) among the entries of a sysfs tty
// directory that have a device behind them, sorted by name; false when the
// directory cannot be read.
bool ScanUsbSerialTtys(const std::string& sysfsTtyDir, std::vector<std::string>& names);
// The same with the built-in ports (ttyS*) that have a device behind them,
// less the placeholders of the 8250 driver (a device that is the driver's
// own "serial8250" entry, which it keeps for ports no machine has).
bool ScanSerialTtys(const std::string& sysfsTtyDir, std::vector<std::string>& names);

}  // namespace base::platform
