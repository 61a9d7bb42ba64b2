/*
 * Carries text lines to a receipt printer as raw bytes on a device node. SendToMicroPrinter runs
 * one transfer: it opens the node, sets the line parameters when the port is serial, writes the
 * lines and leaves closing to the destructor, so each return path releases the node.
 * PrintRollInvoice sits above it and builds the lines from the staged invoice. Setup and writing
 * both work on the descriptor kept by the open step, so that step has to come first.
 */
#include "print/MicroPrinterPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "port/PortMap.h"
#include "config/Settings.h"
#include "data/dmMain.h"
#include "text/HexText.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {

namespace {

std::string Upper(std::string_view s) { return base::text::ToUpperAscii(s); }

// O_NONBLOCK keeps the open from waiting for a carrier on a serial line, and makes a full output
// queue answer EAGAIN, which WriteAll needs to keep its deadline. An empty path is how a port
// without a node arrives here, and it gives -1.
int OpenNode(const std::string& path) {
  if (path.empty()) return -1;
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // Nobody else writes into an invoice being printed.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    // A node locked by another holder counts as not opened, without waiting. The lock is advisory
    // and ends when the descriptor is closed.
    return -1;
  }
  return fd;
}

// The "MDL:" value of an IEEE 1284 device id ("MFG:x;MDL:y;...").
std::string ModelOfDeviceId(const std::string& id) {
  // Walks the fields between semicolons. For "MFG:x;MDL:y" the second field starts at 6 and the
  // result is "y"; the last field needs no closing semicolon.
  size_t start = 0;
  while (start < id.size()) {
    size_t end = id.find(';', start);
    if (end == std::string::npos) end = id.size();
    std::string field = id.substr(start, end - start);
    while (!field.empty() && (field.front() == ' ' || field.front() == '\n')) field.erase(0, 1);
    if (field.rfind("MDL:", 0) == 0 || field.rfind("MODEL:", 0) == 0) return field.substr(field.find(':') + 1);
    start = end + 1;
  }
  return {};
}

struct Speed {
  int baud;
  speed_t code;
};
// termios takes speed codes, not plain numbers, so a rate missing from this table is refused.
constexpr Speed kSpeeds[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                             {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

}  // namespace

// Applies the keys from left to right straight into `tio`, so after a false return it may hold
// some of the changes. The setup method passes a local copy and drops it in that case.
bool ApplyDeviceControlText(std::string_view text, termios& tio) {
  std::string rest(base::text::TrimBlanks(text));
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t end = rest.find(' ', pos);
    if (end == std::string::npos) end = rest.size();
    const std::string token = rest.substr(pos, end - pos);
    pos = end + 1;
    // Two blanks in a row give an empty token, which is skipped.
    if (token.empty()) continue;
    const size_t eq = token.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = Upper(token.substr(0, eq));
    const std::string value = Upper(token.substr(eq + 1));
    if (key == "BAUD") {
      const Speed* found = nullptr;
      for (const auto& s : kSpeeds) {
        if (std::to_string(s.baud) == value) found = &s;
      }
      if (!found) return false;
      ::cfsetispeed(&tio, found->code);
      ::cfsetospeed(&tio, found->code);
    } else if (key == "PARITY") {
      // All three parity bits are cleared first, so the letter alone decides the result whatever
      // the port was set to before. "N" then needs no bits of its own.
      tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
      if (value == "E") {
        tio.c_cflag |= PARENB;
      } else if (value == "O") {
        tio.c_cflag |= PARENB | PARODD;
      } else if (value == "M") {
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
      } else if (value == "S") {
        tio.c_cflag |= PARENB | CMSPAR;
      } else if (value != "N") {
        return false;
      }
    } else if (key == "DATA") {
      static const std::map<std::string, tcflag_t> kSizes = {{"5", CS5}, {"6", CS6}, {"7", CS7}, {"8", CS8}};
      auto it = kSizes.find(value);
      if (it == kSizes.end()) return false;
      // The character size is a field of several bits: without clearing it, the old size would mix
      // with the new one.
      tio.c_cflag = (tio.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | it->second;
    } else if (key == "STOP") {
      if (value == "1") {
        tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
      } else if (value == "2" || value == "1.5") {
        // termios has one bit for more than one stop bit, so 1.5 and 2 set the same flag.
        tio.c_cflag |= CSTOPB;
      } else {
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

int OpenUsbPrinterByName(std::u16string_view modelName, const PrinterDevices& devices) {
  // Model names are plain ASCII; anything else matches no printer.
  std::string model;
  for (char16_t c : modelName) {
    if (c == 0 || c > 0x7E) return -1;
    model += static_cast<char>(c);
  }
  if (model.empty()) return -1;
  std::error_code ec;
  std::vector<std::string> nodes;
  // With the error code, a class directory that does not exist gives no nodes and the result is -1
  // instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(devices.usbClassDir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("lp", 0) == 0) nodes.push_back(name);
  }
  // Directory order is unspecified. Sorting makes the choice repeatable when two printers of one
  // model are attached; it sorts as text, so "lp10" comes before "lp2".
  std::sort(nodes.begin(), nodes.end());
  for (const auto& node : nodes) {
    std::ifstream in(devices.usbClassDir + "/" + node + "/device/ieee1284_id", std::ios::binary);
    const std::string id((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first match decides: if its node is locked or cannot be opened, the result is -1 and no
    // later node is tried. An unreadable id gives an empty model, which cannot equal the non-empty
    // name.
    if (ModelOfDeviceId(id) == model) return OpenNode(devices.devDir + "/usb/" + node);
  }
  return -1;
}

int UsbPortOpenDevice(int index, const PrinterDevices& devices) {
  if (index < 0) return -1;
  return OpenNode(devices.devDir + "/usb/lp" + std::to_string(index));
}

MicroPrinter::MicroPrinter(PrinterDevices devices) : m_devices(std::move(devices)) {}

MicroPrinter::~MicroPrinter() { CloseMicroPrinter(); }

bool MicroPrinter::OpenMicroPrinter(std::string_view port, const std::string& model) {
  CloseMicroPrinter();
  if (Upper(port.substr(0, 3)) == "USB") {
    if (model.rfind("DM", 0) == 0) {
      m_fd = UsbPortOpenDevice(0, m_devices);
    } else {
      // Each byte becomes one UTF-16 unit. Bytes outside ASCII end up above 0x7E, where the lookup
      // refuses them.
      m_fd = OpenUsbPrinterByName(std::u16string(model.begin(), model.end()), m_devices);
    }
    return m_fd >= 0;
  }
  // The device name holds at most five characters of the port ("COM10").
  const std::string name = Upper(port.substr(0, 5));
  const std::string kind = name.substr(0, 3);
  const std::string digits = name.size() > 3 ? name.substr(3) : std::string();
  // At most two characters can follow the kind, so the digits always fit std::stoi. "COM10" splits
  // into "COM" and 10.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const int number = std::stoi(digits);
  std::string node;
  if (kind == "COM") {
    node = base::port::SerialDeviceForPort(number);
  } else if (kind == "LPT" && number >= 1) {
    // Parallel ports count from 1 and their nodes from 0, so LPT1 is lp0. LPT0 leaves the node
    // empty and the open fails.
    node = m_devices.devDir + "/lp" + std::to_string(number - 1);
  }
  m_fd = OpenNode(node);
  return m_fd >= 0;
}

PrintResult MicroPrinter::SetupMicroPrinterComm(std::string_view config) {
  const std::string trimmed = base::text::TrimBlanks(config);
  // Checked before the descriptor, so a bad configuration text is reported as such even when no
  // port is open.
  if (trimmed.empty() || trimmed[0] < '0' || trimmed[0] > '9') return PrintResult::BadPortConfig;
  if (m_fd < 0) return PrintResult::RollPrinterFailed;
  termios tio{};
  if (::tcgetattr(m_fd, &tio) != 0) return PrintResult::RollPrinterFailed;
  // Raw bytes: no translation of line ends, no echo, no signals.
  ::cfmakeraw(&tio);
  // CLOCAL ignores the modem status lines, so a printer that raises no carrier can still be
  // written to. cfmakeraw has already chosen eight data bits without parity, which stay when the
  // text names neither.
  tio.c_cflag |= CLOCAL | CREAD;
  if (!ApplyDeviceControlText(std::string_view(trimmed).substr(1), tio)) return PrintResult::RollPrinterFailed;
  const int flow = trimmed[0] - '0';
  if (flow == 2) tio.c_cflag |= CRTSCTS;
  if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) return PrintResult::RollPrinterFailed;
  if (flow == 1) {
    int bits = TIOCM_RTS;
    // A driver without modem lines answers EINVAL or ENOTTY. The port is still usable then, so
    // only other errors fail the setup.
    if (::ioctl(m_fd, TIOCMBIS, &bits) != 0 && errno != EINVAL && errno != ENOTTY) {
      return PrintResult::RollPrinterFailed;
    }
  }
  return PrintResult::Ok;
}

// The deadline covers the whole text and is not extended by partial writes. EAGAIN and EINTR lead
// to a wait for room and another try; other write errors end the transfer at once.
bool MicroPrinter::WriteAll(std::string_view bytes) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kMicroPrinterWriteTimeoutMs);
  while (!bytes.empty()) {
    const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // This also keeps a negative timeout from reaching poll, which would wait without end.
    if (left <= 0) return false;
    pollfd pfd{m_fd, POLLOUT, 0};
    if (::poll(&pfd, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  }
  return true;
}

bool MicroPrinter::WriteMicroPrinterLines(const std::vector<std::string>& lines) {
  if (m_fd < 0) return false;
  for (const auto& line : lines) {
    // Each line gets a deadline of its own, so a long invoice is not limited by its total time.
    // Lines sent before a failure stay printed.
    if (!WriteAll(MicroPrinterBytes({line}))) return false;
  }
  return true;
}

void MicroPrinter::CloseMicroPrinter() {
  if (m_fd >= 0) {
    // No tcdrain: a printer holding CTS low would stall it without end. The
    // kernel sends what is queued on close within its own closing wait.
    ::close(m_fd);
    // Marks the printer closed, so the destructor can follow an explicit close without closing a
    // descriptor number that is in use again elsewhere.
    m_fd = -1;
  }
}

PrintResult SendToMicroPrinter(std::string_view port, const std::vector<std::string>& lines, std::string_view config,
                               const std::string& model, const PrinterDevices& devices) {
  MicroPrinter printer(devices);
  if (!printer.OpenMicroPrinter(port, model)) return PrintResult::RollPrinterFailed;
  const std::string kind = Upper(port.substr(0, 3));
  // Opening accepts only USB, LPT and COM, so what remains here is a serial port, the one kind
  // that needs line settings.
  if (kind != "USB" && kind != "LPT") {
    const PrintResult setup = printer.SetupMicroPrinterComm(config);
    if (setup != PrintResult::Ok) return setup;
  }
  return printer.WriteMicroPrinterLines(lines) ? PrintResult::Ok : PrintResult::RollPrinterFailed;
}

PrintResult PrintRollInvoice(TDm_Tax& dm, const RollPrinterValues& values, bool isNarrow,
                             const PrinterDevices& devices) {
  StagedInvoice invoice;
  const PrintResult read = ReadStagedInvoice(dm, invoice);
  if (read != PrintResult::Ok) return read;
  // The entry forms may have swapped price and quantity since the session
  // read its values: the file says how this invoice was entered.
  RollPrinterValues job = values;
  job.NumPrice = Settings(dm.StartDir()).Read(settings::kNumPrice);
  return SendToMicroPrinter(job.PrintPortSetting, RollInvoiceLines(invoice, job, isNarrow), job.PrintPortConfig,
                            job.UsbPrinterName, devices);
}

}  // namespace desk
