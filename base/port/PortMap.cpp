/*
 * Resolves a port number to a device path from three sources in turn: the override map, the
 * environment, then the table of families. The reverse lookup runs the same resolution port by
 * port, so both directions agree. The override map is shared state behind one mutex, while the
 * environment is read anew on each lookup.
 */
#include "port/PortMap.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace base::port {
namespace {

struct Family {
  int firstPort;
  int count;
  const char* prefix;
};

constexpr Family kFamilies[] = {
    {1, 16, "/dev/ttyS"},
    {17, 16, "/dev/ttyUSB"},
    {33, 16, "/dev/ttyACM"},
};

// Guards g_overrides. It is not recursive, so code that holds it must not call
// SerialDeviceForPort, which locks it again.
std::mutex g_mutex;
std::map<int, std::string> g_overrides;

std::string DefaultDevice(int port) {
  for (const Family& f : kFamilies) {
    // Port 18 falls in the second family: 18 - 17 = 1 gives /dev/ttyUSB1.
    if (port >= f.firstPort && port < f.firstPort + f.count) {
      return f.prefix + std::to_string(port - f.firstPort);
    }
  }
  // Ports 49 to 99 belong to no family and end here.
  return {};
}

std::string EnvDevice(int port) {
  std::string name = "K7_COM" + std::to_string(port);
  // The port's own variable is asked before the shared one, and a variable set to an empty text
  // counts as unset.
  if (const char* v = std::getenv(name.c_str()); v && *v) return v;
  if (const char* v = std::getenv("K7_SERIAL_DEVICE"); v && *v) return v;
  return {};
}

}  // namespace

int ComPortNumber(std::string_view text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return 0;
  text = text.substr(begin, text.find_last_not_of(' ') - begin + 1);
  // Three digits at the most: the value stays far from any overflow.
  if (text.empty() || text.size() > 3) return 0;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= kMaxComPort ? port : 0;
}

std::string SerialDeviceForPort(int port) {
  if (port < 1 || port > kMaxComPort) return {};
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_overrides.find(port);
    if (it != g_overrides.end()) return it->second;
  }
  std::string env = EnvDevice(port);
  return env.empty() ? DefaultDevice(port) : env;
}

int PortForSerialDevice(const std::string& device) {
  for (int port = 1; port <= kMaxComPort; ++port) {
    // Ports are tried in ascending order, so when several resolve to one node the lowest wins.
    if (SerialDeviceForPort(port) == device) return port;
  }
  return 0;
}

std::vector<int> NamedPorts() {
  std::vector<int> ports;
  std::lock_guard<std::mutex> lock(g_mutex);
  for (int port = 1; port <= kMaxComPort; ++port) {
    const std::string name = "K7_COM" + std::to_string(port);
    const char* v = std::getenv(name.c_str());
    if ((v && *v) || g_overrides.count(port) != 0) ports.push_back(port);
  }
  return ports;
}

void SetPortDevice(int port, const std::string& device) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (device.empty()) {
    g_overrides.erase(port);
  } else {
    g_overrides[port] = device;
  }
}

void ClearPortDevices() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_overrides.clear();
}

}  // namespace base::port
