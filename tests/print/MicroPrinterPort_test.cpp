/*
 * Sends the same two print lines to USB, parallel and serial ports and checks both the result code
 * and the bytes that arrive. For USB and parallel ports the devices are plain files under a
 * temporary directory, handed over in PrinterDevices. For serial ports SetPortDevice maps a COM
 * number to a pseudo-terminal, whose line settings are read back after the print. Settings a
 * pseudo-terminal does not keep are checked by calling ApplyDeviceControlText directly.
 */
#include "print/MicroPrinterPort.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <filesystem>
#include <fstream>

#include "PtySink.h"
#include "TempDir.h"
#include "port/PortMap.h"

namespace {

using desk::PrintResult;
namespace fs = std::filesystem;

const std::vector<std::string> kLines = {"\x1B@", "ab"};
// One CR LF in all, after "ab": the control line that begins with ESC goes out without a line end.
const char kBytes[] = "\x1B@ab\r\n";
const char kDefaultConfig[] = "0baud=9600 parity=n data=8 stop=1";

// A device tree of our own: USB printer nodes with their device ids and the
// parallel port nodes, all plain files that collect what is written.
class PrinterNodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_devices.devDir = m_dir.File("dev");
    m_devices.usbClassDir = m_dir.File("sys");
    fs::create_directories(m_devices.devDir + "/usb");
    AddUsb("lp0", "MFG:Acme;MDL:TP-80;CLS:PRINTER;");
    AddUsb("lp1", "MFG:Acme;MDL:MP-220D;CMD:ESC/POS;");
    // The parallel node lies directly in the device directory, apart from usb/lp0 of the same
    // name; LPT1 lands here.
    std::ofstream(m_devices.devDir + "/lp0").flush();
  }
  // The node name ties the two trees together: the model is found in the id file under it, the
  // bytes go to the node of that name under usb.
  void AddUsb(const std::string& node, const std::string& id) {
    fs::create_directories(m_devices.usbClassDir + "/" + node + "/device");
    std::ofstream(m_devices.usbClassDir + "/" + node + "/device/ieee1284_id") << id;
    std::ofstream(m_devices.devDir + "/usb/" + node).flush();
  }
  std::string Node(const std::string& path) { return k7test::ReadFile(m_devices.devDir + "/" + path); }

  k7test::TempDir m_dir;
  desk::PrinterDevices m_devices;
};

TEST_F(PrinterNodesTest, PortsReachTheirNodes) {
  struct Case {
    const char* name;
    const char* port;
    const char* model;
    const char* node;  // where the bytes land; nullptr: the open fails
  } const cases[] = {
      {"USB printer found by its model", "USB", "MP-220D", "usb/lp1"},
      {"lower-case port counts as USB", "usb", "MP-220D", "usb/lp1"},
      {"DM models take the first USB printer", "USB", "DM-210", "usb/lp0"},
      {"a lower-case dm is no DM model", "USB", "dm-210", nullptr},
      {"no printer of the model attached", "USB", "CP-220", nullptr},
      {"parallel port without serial setup", "LPT1", "MP-220D", "lp0"},
      {"parallel port not present", "LPT2", "MP-220D", nullptr},
      {"no such kind of port", "PRN", "MP-220D", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Opening for output empties the nodes. Several cases expect the same bytes in usb/lp1, so
    // leftovers would let a case pass that wrote nothing.
    for (const char* n : {"usb/lp0", "usb/lp1", "lp0"}) std::ofstream(m_devices.devDir + "/" + n).flush();
    // A configuration the serial set-up refuses: only a serial port reads it.
    const PrintResult result = desk::SendToMicroPrinter(c.port, kLines, "xbaud=9600", c.model, m_devices);
    if (c.node) {
      EXPECT_EQ(result, PrintResult::Ok);
      EXPECT_EQ(Node(c.node), kBytes);
    } else {
      EXPECT_EQ(result, PrintResult::RollPrinterFailed);
    }
  }
}

TEST(OpenUsbPrinterByName, NullWithoutAnyUsbPrinter) {
  k7test::TempDir dir;
  // Neither directory is created, so there is no id to search and no node to open; both calls must
  // answer with a negative value.
  desk::PrinterDevices devices{dir.File("dev"), dir.File("nothing")};
  EXPECT_LT(desk::OpenUsbPrinterByName(u"MP-220D", devices), 0);
  EXPECT_LT(desk::UsbPortOpenDevice(0, devices), 0);
}

// Shared by two tests that each compare a part: size and hasParity count only for
// ApplyDeviceControlText, hasHandshake only for the whole print.
struct SerialCase {
  const char* name;
  const char* config;
  speed_t speed;
  tcflag_t size;
  bool hasParity;
  bool hasTwoStops;
  bool hasHandshake;
};

TEST(SerialRollPrinter, ConfigurationSetsTheLine) {
  const SerialCase cases[] = {
      {"default", kDefaultConfig, B9600, CS8, false, false, false},
      {"handshake, even parity, 7 bits, 2 stops", "2baud=19200 parity=e data=7 stop=2", B19200, CS7, true, true, true},
      {"RTS on keeps the rest", " 1baud=4800 parity=n data=8 stop=1 ", B4800, CS8, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    k7test::PtySink sink;
    // "COM100" cut to five characters is "COM10", hence port 10. The mapping outlives the sink, so
    // it is cleared at the end of the round.
    base::port::SetPortDevice(10, sink.SlavePath());
    // The port name is cut to five characters, as the device name is.
    EXPECT_EQ(desk::SendToMicroPrinter("COM100", kLines, c.config, "MP-220D"), PrintResult::Ok);
    // Six bytes: sizeof counts the closing NUL as a seventh, which is not sent.
    EXPECT_EQ(sink.Read(sizeof kBytes - 1), kBytes);
    termios tio{};
    // Settings belong to the terminal, not to one descriptor, so the sink's own descriptor shows
    // what the print set.
    ASSERT_EQ(::tcgetattr(sink.SlaveFd(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), c.speed);
    // A pseudo-terminal keeps 8 bits without parity whatever it is told;
    // those two are checked on the settings below.
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.hasTwoStops);
    // The digit before "baud" decides this: 2 turns the handshake on, 0 and 1 leave it off.
    EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.hasHandshake);
    // With output processing on, the terminal could turn LF into CR LF, and "ab\r\n" would arrive
    // as "ab\r\r\n".
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);  // line ends go out as sent
    base::port::SetPortDevice(10, "");
  }
}

TEST(ApplyDeviceControlText, SetsSizeAndParity) {
  const SerialCase cases[] = {
      {"default", "baud=9600 parity=n data=8 stop=1", B9600, CS8, false, false, false},
      {"even, 7 bits, 2 stops", "baud=19200 parity=e data=7 stop=2", B19200, CS7, true, true, false},
      {"odd, upper case", "BAUD=115200 PARITY=O DATA=8 STOP=1", B115200, CS8, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from zeroed settings, so each flag found below was set by the call. The texts here
    // lack the leading digit that the full port configuration carries.
    termios tio{};
    ASSERT_TRUE(desk::ApplyDeviceControlText(c.config, tio));
    EXPECT_EQ(::cfgetospeed(&tio), c.speed);
    EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
    EXPECT_EQ((tio.c_cflag & PARENB) != 0, c.hasParity);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.hasTwoStops);
  }
  termios tio{};
  // In turn: an unsupported rate, parity, size and stop count, an unknown key, and a key without a
  // value.
  for (const char* bad : {"baud=12345", "parity=x", "data=9", "stop=3", "speed=9600", "baud"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(desk::ApplyDeviceControlText(bad, tio));
  }
}

// Two stages fail differently: a missing or wrong leading digit gives BadPortConfig, while a good
// digit followed by refused settings gives RollPrinterFailed.
TEST(SerialRollPrinter, BadConfigurationsFailThePrint) {
  struct Case {
    const char* config;
    PrintResult result;
  } const cases[] = {
      {"xbaud=9600", PrintResult::BadPortConfig},
      {"", PrintResult::BadPortConfig},
      {"0baud=12345", PrintResult::RollPrinterFailed},
      {"0speed=9600", PrintResult::RollPrinterFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    k7test::PtySink sink;
    base::port::SetPortDevice(4, sink.SlavePath());
    EXPECT_EQ(desk::SendToMicroPrinter("COM4", kLines, c.config, "MP-220D"), c.result);
    // The port itself opens, so this shows that no byte goes out under a refused configuration.
    EXPECT_EQ(sink.Read(1, 50), "");
    base::port::SetPortDevice(4, "");
  }
}

TEST(SerialRollPrinter, MissingPortFails) {
  base::port::SetPortDevice(5, "/nonexistent/tty");
  // The configuration is a good one, so the failure comes from the device path that cannot be
  // opened.
  EXPECT_EQ(desk::SendToMicroPrinter("COM5", kLines, kDefaultConfig, "MP-220D"), PrintResult::RollPrinterFailed);
  base::port::SetPortDevice(5, "");
}

}  // namespace
