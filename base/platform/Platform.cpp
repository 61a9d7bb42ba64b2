#include "platform/Platform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/UniqueFd.h"

namespace base::platform {
namespace {

constexpr char kLogPrefix[] = "platform: ";

using Fd = UniqueFd;

bool Resolve(const std::string& host, sockaddr_in& addr) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  std::memcpy(&addr, found->ai_addr, sizeof addr);
  ::freeaddrinfo(found);
  return true;
}

std::string Dotted(const in_addr& a) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// An unprivileged ICMP echo socket; the kernel fills in the identifier and
// hands back only the replies that belong to this socket. Answers false in
// `isPossible` when the system does not allow such sockets to this user.
EchoReply IcmpEcho(const sockaddr_in& target, int timeoutMs, bool& isPossible) {
  EchoReply reply;
  Fd sock(::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP));
  isPossible = sock.Get() >= 0;
  if (!isPossible) return reply;
  unsigned char packet[sizeof(icmphdr) + 32] = {};
  auto* header = reinterpret_cast<icmphdr*>(packet);
  header->type = ICMP_ECHO;
  header->un.echo.sequence = htons(1);
  if (::sendto(sock.Get(), packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
    return reply;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd p{sock.Get(), POLLIN, 0};
    int ready = ::poll(&p, 1, RemainingMs(deadline));
    if (ready <= 0) return reply;
    unsigned char in[1500];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t n = ::recvfrom(sock.Get(), in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    // An error queued on the socket (host or net unreachable) ends the probe;
    // polling again would only spin on it until the deadline.
    if (n < 0 && errno != EINTR) return reply;
    if (n < static_cast<ssize_t>(sizeof(icmphdr))) continue;
    if (reinterpret_cast<const icmphdr*>(in)->type != ICMP_ECHOREPLY) continue;
    reply.isAnswered = true;
    reply.fromAddress = Dotted(from.sin_addr);
    return reply;
  }
}

// Without echo sockets, a TCP connect to the server's own port tells the same
// thing: an accepted or a refused connection both come from a living host.
EchoReply TcpEcho(sockaddr_in target, int tcpPort, int timeoutMs) {
  EchoReply reply;
  if (tcpPort <= 0 || tcpPort > 65535) return reply;
  target.sin_port = htons(static_cast<uint16_t>(tcpPort));
  Fd sock(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (sock.Get() < 0) return reply;
  int rc = ::connect(sock.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof target);
  int error = rc == 0 ? 0 : errno;
  if (error == EINPROGRESS) {
    pollfd p{sock.Get(), POLLOUT, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return reply;
    socklen_t len = sizeof error;
    if (::getsockopt(sock.Get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) return reply;
  }
  if (error == 0 || error == ECONNREFUSED) {
    reply.isAnswered = true;
    reply.fromAddress = Dotted(target.sin_addr);
  }
  return reply;
}

class SystemPlatformImpl : public Platform {
 public:
  std::string ExecutableDir() override {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
      std::fprintf(stderr, "%scannot read the executable's path: %s\n", kLogPrefix, std::strerror(errno));
      return "./";
    }
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
  }

  bool UsbSerialTtyNames(std::vector<std::string>& names) override {
    return ScanUsbSerialTtys("/sys/class/tty", names);
  }

  bool SerialTtyNames(std::vector<std::string>& names) override { return ScanSerialTtys("/sys/class/tty", names); }

  EchoReply Echo(const std::string& host, int tcpPort, int timeoutMs) override {
    sockaddr_in target{};
    if (!Resolve(host, target)) return {};
    bool isPossible = false;
    EchoReply reply = IcmpEcho(target, timeoutMs, isPossible);
    return isPossible ? reply : TcpEcho(target, tcpPort, timeoutMs);
  }

  std::vector<std::string> LocalIPv4Addresses() override {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
      std::fprintf(stderr, "%scannot list the interfaces: %s\n", kLogPrefix, std::strerror(errno));
      return out;
    }
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      std::string a = Dotted(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
      if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    }
    ::freeifaddrs(list);
    return out;
  }
};

Platform* g_current = nullptr;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

Platform& SystemPlatform() {
  static SystemPlatformImpl system;
  return system;
}

Platform& CurrentPlatform() { return g_current ? *g_current : SystemPlatform(); }

ScopedPlatform::ScopedPlatform(Platform& platform) : m_previous(g_current) { g_current = &platform; }
ScopedPlatform::~ScopedPlatform() { g_current = m_previous; }

std::string ProgramDir() {
  const char* root = std::getenv(kDataRootVariable);
  std::string dir = (root && *root) ? root : CurrentPlatform().ExecutableDir();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

namespace {

// The serial ttys of a sysfs tty directory that have a device behind them,
// sorted by name; the built-in ports (ttyS*) too when `isBuiltInListed`,
// except the placeholders the 8250 driver keeps for ports no machine has.
bool ScanTtys(const std::string& sysfsTtyDir, bool isBuiltInListed, std::vector<std::string>& names) {
  DIR* dir = ::opendir(sysfsTtyDir.c_str());
  if (!dir) return false;
  std::vector<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    const bool isBuiltIn = StartsWith(name, "ttyS");
    if (!StartsWith(name, "ttyUSB") && !StartsWith(name, "ttyACM") && !(isBuiltInListed && isBuiltIn)) continue;
    // Only an entry with a device behind it is a port that is plugged in.
    const std::string device = sysfsTtyDir + "/" + name + "/device";
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) continue;
    if (isBuiltIn) {
      char target[4096];
      const ssize_t n = ::readlink(device.c_str(), target, sizeof target - 1);
      const std::string link = n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
      if (link.substr(link.rfind('/') + 1) == "serial8250") continue;
    }
    found.push_back(name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  names.insert(names.end(), found.begin(), found.end());
  return true;
}

}  // namespace

bool ScanUsbSerialTtys(const std::string& sysfsTtyDir, std::vector<std::string>& names) {
  return ScanTtys(sysfsTtyDir, false, names);
}

bool ScanSerialTtys(const std::string& sysfsTtyDir, std::vector<std::string>& names) {
  return ScanTtys(sysfsTtyDir, true, names);
}

}  // namespace base::platform
