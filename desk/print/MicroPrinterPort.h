#pragma once

#include <string>
#include <string_view>
#include <vector>

struct termios;

#include "print/PrinterFunc.h"
#include "print/RollPrinter.h"

// The roll printer's transports: a serial port (set up from the settings'
// configuration text), a parallel port and a USB printer, each a device node
// written raw. One printer is open at a time, only for one transfer.
namespace desk {

// Where the printer device nodes are looked for; tests point these at a
// directory of their own.
struct PrinterDevices {
  std::string devDir = "/dev";                     // lp<n>, usb/lp<n>
  std::string usbClassDir = "/sys/class/usbmisc";  // lp<n>/device/ieee1284_id
};

// The USB printer whose device id names the model `modelName` ("MDL:" field,
// compared exactly); a descriptor open for writing, or -1 when no such
// printer is attached. The caller owns the descriptor.
int OpenUsbPrinterByName(std::u16string_view modelName, const PrinterDevices& devices = {});

// The USB printer of the "DM" models: the `index`-th USB printer node,
// whatever its model. A descriptor or -1.
int UsbPortOpenDevice(int index, const PrinterDevices& devices = {});

// Applies a device-control text ("baud=9600 parity=n data=8 stop=1") to the
// line settings. False for a key or a value the text may not carry.
bool ApplyDeviceControlText(std::string_view text, termios& tio);

// How long one line may take to go out before the transfer gives up.
constexpr int kMicroPrinterWriteTimeoutMs = 1000;

class MicroPrinter {
 public:
  explicit MicroPrinter(PrinterDevices devices = {});
  ~MicroPrinter();
  MicroPrinter(const MicroPrinter&) = delete;
  MicroPrinter& operator=(const MicroPrinter&) = delete;

  // Opens the printer on `port`: "USB..." (the model picks the USB layer),
  // "COM1".."COM99" through the serial port map, "LPT1", "LPT2"... as the
  // parallel printer nodes. Any other port opens nothing. True on success.
  bool OpenMicroPrinter(std::string_view port, const std::string& model);
  // Sets up the open serial port from a configuration text: a flow-control
  // digit (1 RTS on, 2 RTS/CTS handshake, other digits leave the flow as the
  // rest gives it) followed by "baud=9600 parity=n data=8 stop=1".
  // Ok, BadPortConfig (first character no digit) or RollPrinterFailed.
  PrintResult SetupMicroPrinterComm(std::string_view config);
  // Writes each line whole (with CR LF unless it is an ESC or FS sequence);
  // stops at the first line that does not go out in full in time.
  bool WriteMicroPrinterLines(const std::vector<std::string>& lines);
  void CloseMicroPrinter();
  bool IsOpen() const { return m_fd >= 0; }

 private:
  bool WriteAll(std::string_view bytes);

  PrinterDevices m_devices;
  int m_fd = -1;  // MicroPrinterHandle
};

// The whole transfer: open, set up a serial port, write, close on every
// path. Ok, BadPortConfig or RollPrinterFailed.
PrintResult SendToMicroPrinter(std::string_view port, const std::vector<std::string>& lines, std::string_view config,
                               const std::string& model, const PrinterDevices& devices = {});

class TDm_Tax;

// Prints the staged invoice on the roll printer: the 57 mm layout when
// `isNarrow`, else the 76 mm one. Ok, NoStagedInvoice, DataError,
// BadPortConfig or RollPrinterFailed; the caller shows the message.
PrintResult PrintRollInvoice(TDm_Tax& dm, const RollPrinterValues& values, bool isNarrow,
                             const PrinterDevices& devices = {});

// The 57 mm layout by name; which trade types take it is the trade-type
// profile's isNarrowRoll.
inline PrintResult PrintRollInvoiceNarrow(TDm_Tax& dm, const RollPrinterValues& values) {
  return PrintRollInvoice(dm, values, true);
}

}  // namespace desk
