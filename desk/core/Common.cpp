/*
 * Groups codes for display, decodes hex text, checks whether a host answers and lists serial ports
 * as COM names. The hex helpers read only up to the first NUL and report through return codes.
 * Host, address and device queries go through the current platform object, and both port lists map
 * device names to numbers, then sort and deduplicate them before appending. The last four
 * functions do nothing or give fixed results.
 */
#include "core/Common.h"

#include <unistd.h>

#include <algorithm>

#include "platform/Platform.h"
#include "text/HexText.h"
#include "port/PortMap.h"

using base::platform::CurrentPlatform;
using base::platform::EchoReply;
using base::platform::Platform;

namespace desk {
namespace {

std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

}  // namespace

void Group4Digits(const std::string& Code, std::string& Out) {
  // A 12-digit code gains eight zeros, so "999999999999" becomes "0000 0000 9999 9999 9999".
  const std::string filled = base::text::PadStr(Code, "0", "L", 20).substr(0, 20);
  Out.clear();
  for (size_t i = 0; i < filled.size(); i += 4) {
    if (i > 0) Out += ' ';
    Out += filled.substr(i, 4);
  }
}

int XorCheckHex(std::string_view Hex, uint16_t N, uint8_t& X) {
  X = 0;
  const std::string_view digits = UpToNul(Hex);
  if (N == 0 || digits.size() != 2u * N) return 1;
  std::string bytes;
  if (!base::text::HexToBytes(digits, bytes)) return 2;
  uint8_t x = 0;
  for (char b : bytes) x ^= static_cast<uint8_t>(b);
  // X is set only once every digit has decoded, so a failure leaves it 0; "0A03" with N = 2 gives
  // 0x09.
  X = x;
  return 0;
}

int HexToText(std::string_view Hex, std::string& Text) {
  const std::string_view digits = UpToNul(Hex);
  if (digits.empty() || digits.size() % 2 != 0) return -3;
  std::string bytes;
  if (!base::text::HexToBytes(digits, bytes)) return 2;
  // When all bytes are NUL the search yields npos and the erase empties the string, so the call
  // succeeds with an empty Text.
  bytes.erase(0, bytes.find_first_not_of('\0'));
  Text = std::move(bytes);
  return 0;
}

bool PingHost(const std::string& Host, int tcpPort) {
  Platform& platform = CurrentPlatform();
  const EchoReply reply = platform.Echo(Host, tcpPort, kReachTimeoutMs);
  if (!reply.isAnswered || reply.fromAddress.empty() || reply.fromAddress == "0.0.0.0") return false;
  const std::vector<std::string> local = platform.LocalIPv4Addresses();
  return std::find(local.begin(), local.end(), reply.fromAddress) == local.end();
}

std::vector<std::string> GetLocalIPs() { return CurrentPlatform().LocalIPv4Addresses(); }

bool ListSerialPorts(std::vector<std::string>& List) {
  std::vector<std::string> names;
  if (!CurrentPlatform().UsbSerialTtyNames(names)) return false;
  std::vector<int> ports;
  for (const std::string& name : names) {
    int port = base::port::PortForSerialDevice("/dev/" + name);
    if (port > 0) ports.push_back(port);
  }
  std::sort(ports.begin(), ports.end());
  // unique drops only neighbouring duplicates, so the sort must come first; sorting numbers, not
  // names, puts COM2 before COM10.
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  for (int port : ports) List.push_back("COM" + std::to_string(port));
  return true;
}

bool ListAllSerialPorts(std::vector<std::string>& List) {
  std::vector<std::string> names;
  const bool isListed = CurrentPlatform().SerialTtyNames(names);
  std::vector<int> ports;
  for (const std::string& name : names) {
    int port = base::port::PortForSerialDevice("/dev/" + name);
    if (port > 0) ports.push_back(port);
  }
  for (int port : base::port::NamedPorts()) {
    // Tests only that the node exists, without opening it; a port already found above is merged
    // below.
    if (::access(base::port::SerialDeviceForPort(port).c_str(), F_OK) == 0) ports.push_back(port);
  }
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  for (int port : ports) List.push_back("COM" + std::to_string(port));
  return isListed;
}

void GetOSName() {}

bool StubTrue(int& /*Flag*/) { return true; }

bool StubTrueEmpty(std::string& Text, int& Count) {
  Text.clear();
  Count = 0;
  return true;
}

bool StubFalse(const std::string& /*Code*/, const std::string& /*Number*/) { return false; }

}  // namespace desk
