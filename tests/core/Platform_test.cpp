/*
 * Checks how the program finds its data directory, lists serial ports and decides whether a host
 * answers. Directory scans run on small trees built under a temporary root, and most of the rest
 * runs against a FakePlatform that holds canned replies and records what it was asked. In each of
 * those tests the fake is declared before the ScopedPlatform that installs it, so the scope ends
 * while the fake still exists. The SystemPlatform tests at the end use the machine's real network
 * instead.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <stdlib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "TempDataRoot.h"
#include "core/Common.h"

namespace {

TEST(ProgramDir, DataRootVariableWinsAndGetsATrailingSlash) {
  TempDataRoot root;
  EXPECT_EQ(base::platform::ProgramDir(), root.Dir());
  // Dir() ends in a slash, so dropping the last character gives the same directory without one,
  // and ProgramDir must put it back.
  std::string noSlash = root.Dir().substr(0, root.Dir().size() - 1);
  ::setenv(base::platform::kDataRootVariable, noSlash.c_str(), 1);
  EXPECT_EQ(base::platform::ProgramDir(), root.Dir());
}

TEST(ProgramDir, WithoutDataRootItIsTheExecutablesDirectory) {
  TempDataRoot root;
  ::unsetenv(base::platform::kDataRootVariable);
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  // The + 1 keeps the slash: an executable at /a/b/tests gives /a/b/. Callers can then append a
  // file name directly.
  EXPECT_EQ(base::platform::ProgramDir(), exe.substr(0, exe.rfind('/') + 1));
  // The variable is still unset here, so the answer now comes from the installed platform, not
  // from the path of the running test.
  FakePlatform fake;
  base::platform::ScopedPlatform use(fake);
  EXPECT_EQ(base::platform::ProgramDir(), "/opt/k7/");
}

TEST(ScanUsbSerialTtys, ListsUsbAdaptersThatHaveADevice) {
  TempDataRoot root;
  namespace fs = std::filesystem;
  // ttyS0 has a device too, so only its name can keep it out of the result.
  for (const char* withDevice : {"ttyUSB0", "ttyACM0", "ttyS0", "ttyUSB3"}) {
    fs::create_directories(fs::path(root.Dir()) / withDevice / "device");
  }
  fs::create_directories(fs::path(root.Dir()) / "ttyUSB1");  // gone: no device behind it
  std::vector<std::string> names;
  ASSERT_TRUE(base::platform::ScanUsbSerialTtys(root.Dir(), names));
  // Directory entries come in no fixed order, so this exact comparison holds only because the scan
  // sorts its names.
  EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyUSB0", "ttyUSB3"}));
  // A directory that cannot be read gives false, which tells it apart from a readable one without
  // adapters.
  EXPECT_FALSE(base::platform::ScanUsbSerialTtys(root.PathOf("absent"), names));
}

TEST(ListSerialPorts, NamesPortsThroughTheLinkPortMap) {
  FakePlatform fake;
  fake.ttyNames = {"ttyUSB3", "ttyACM1", "ttyUSB0", "ttyUSB99"};
  base::platform::ScopedPlatform use(fake);
  // The entry already in the list must survive: ports are appended, so a caller that reuses a list
  // has to clear it first.
  std::vector<std::string> list = {"kept"};
  ASSERT_TRUE(desk::ListSerialPorts(list));
  // ttyUSB99 has no COM number in the map and is left out.
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "COM17", "COM20", "COM34"}));
  fake.canListTtys = false;
  EXPECT_FALSE(desk::ListSerialPorts(list));
}

// A collector on a built-in port or a pseudo-terminal could not be chosen:
// the port list named only USB adapters.
TEST(ScanSerialTtys, ListsBuiltInPortsButNotTheDriversPlaceholders) {
  TempDataRoot root;
  namespace fs = std::filesystem;
  // The two trees lie side by side, so the scan of tty never meets the device nodes as if they
  // were ports.
  const fs::path tty = fs::path(root.Dir()) / "tty";
  const fs::path devices = fs::path(root.Dir()) / "devices";
  for (const char* node : {"00:05", "serial8250", "usb1"}) fs::create_directories(devices / node);
  struct Entry {
    const char* name;
    const char* device;  // null: no device behind the entry
  };
  // ttyS0 and ttyS1 differ only in the node their device link leads to, so the link's target
  // decides between a real port and a placeholder. tty1 and ptmx have the same good target as
  // ttyS0 and must be left out by name.
  for (const Entry& e :
       {Entry{"ttyS0", "00:05"}, Entry{"ttyS1", "serial8250"}, Entry{"ttyS2", "serial8250"}, Entry{"ttyUSB0", "usb1"},
        Entry{"ttyUSB1", nullptr}, Entry{"ttyACM0", "usb1"}, Entry{"tty1", "00:05"}, Entry{"ptmx", "00:05"}}) {
    fs::create_directories(tty / e.name);
    // The entry's directory has to exist before the link can be made inside it. A null device
    // leaves the entry bare, as for an adapter that is gone.
    if (e.device != nullptr) fs::create_directory_symlink(devices / e.device, tty / e.name / "device");
  }
  std::vector<std::string> names;
  ASSERT_TRUE(base::platform::ScanSerialTtys(tty.string(), names));
  EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyUSB0"}));
  names.clear();
  ASSERT_TRUE(base::platform::ScanUsbSerialTtys(tty.string(), names));
  EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyUSB0"})) << "the login's port repair keeps to adapters";
  EXPECT_FALSE(base::platform::ScanSerialTtys((tty / "absent").string(), names));
}

TEST(ListAllSerialPorts, OffersBuiltInPortsAdaptersAndTheNamedPseudoTerminal) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  // The master stays open until the last listing, because closing it removes the slave node that
  // K7_COM5 names.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // ptsname returns a pointer to a static buffer, so the name is copied into a string at once.
  const std::string pty = ::ptsname(master);
  ::setenv("K7_COM5", pty.c_str(), 1);
  ::setenv("K7_COM7", "/dev/k7-no-such-node", 1);  // named, but nothing is there
  FakePlatform fake;
  // This is a separate list from ttyNames, which feeds ListSerialPorts; the wider listing also
  // sees the built-in ports.
  fake.allTtyNames = {"ttyUSB0", "ttyS0", "ttyACM1", "ttyS3"};
  base::platform::ScopedPlatform use(fake);
  std::vector<std::string> list;
  EXPECT_TRUE(desk::ListAllSerialPorts(list));
  // The order is by number, not by text, which would put COM17 before COM4. COM5 comes from its
  // variable and is sorted in with the rest, while COM7 is dropped because its node does not
  // exist.
  EXPECT_EQ(list, (std::vector<std::string>{"COM1", "COM4", "COM5", "COM17", "COM34"}));
  // A system whose device list cannot be read still offers the named port.
  fake.canListTtys = false;
  list.clear();
  // False does not mean an empty list here: the named port is still filled in, so a caller should
  // look at the list as well.
  EXPECT_FALSE(desk::ListAllSerialPorts(list));
  EXPECT_EQ(list, (std::vector<std::string>{"COM5"}));
  ::unsetenv("K7_COM5");
  ::unsetenv("K7_COM7");
  ::close(master);
}

TEST(PingHost, TrueOnlyForAnAnswerFromAnotherHost) {
  struct Row {
    const char* name;
    bool isAnswered;
    const char* from;
    bool expected;
  } rows[] = {
      {"AnswerFromHost", true, "127.0.0.2", true},
      {"AnswerFromOwnAddress", true, "127.0.0.1", false},
      {"AnswerFromNowhere", true, "0.0.0.0", false},
      {"NoAnswer", false, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new fake for each row keeps the echoed host and port of an earlier row from satisfying the
    // checks below.
    FakePlatform fake;
    fake.reply = {row.isAnswered, row.from};
    base::platform::ScopedPlatform use(fake);
    EXPECT_EQ(desk::PingHost("127.0.0.2", 7001), row.expected);
    EXPECT_EQ(fake.echoedHost, "127.0.0.2");
    EXPECT_EQ(fake.echoedPort, 7001);
    EXPECT_EQ(fake.echoedTimeoutMs, desk::kReachTimeoutMs);
  }
}

// A listening socket on loopback: the real probe must find it, by ICMP where
// the system allows echo sockets, else by connecting to the port.
TEST(SystemPlatform, EchoReachesALoopbackListener) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The zeroed port asks the system for any free one, so the test cannot collide with a service
  // already running; getsockname reads the chosen port back.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // No accept is needed, because the kernel completes a TCP handshake for a listening socket by
  // itself.
  ASSERT_EQ(::listen(listener, 1), 0);
  // getsockname reads this as the size of the buffer before it writes the real length, so it must
  // be set first.
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);

  base::platform::EchoReply reply = base::platform::SystemPlatform().Echo("127.0.0.1", port, 2000);
  ::close(listener);
  EXPECT_TRUE(reply.isAnswered);
  EXPECT_EQ(reply.fromAddress, "127.0.0.1");
}

TEST(SystemPlatform, LocalAddressesIncludeLoopback) {
  // Other addresses differ from machine to machine, so loopback is the only one looked for.
  const std::vector<std::string> local = desk::GetLocalIPs();
  EXPECT_NE(std::find(local.begin(), local.end(), "127.0.0.1"), local.end());
}

}  // namespace
