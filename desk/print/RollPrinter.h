#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/StagedPreviewStore.h"
#include "print/PrinterFunc.h"

// The roll printer: its command bytes, the paper moves and the two invoice
// layouts (76 mm and 57 mm) as lists of lines to send.
namespace desk {

// The printer values the roll output reads; the session hands them over.
struct RollPrinterValues {
  int RollPaperKind = 0;  // 0..5, see the layouts
  int PrintGMType = 0;    // 1: the payee is pre-printed on the form
  std::string UsbPrinterName = "MP-220D";
  std::string PrintPortSetting = "USB";
  std::string PrintPortConfig = "0baud=9600 parity=n data=8 stop=1";
  int NumPrice = 0;  // not 0: the price column carries the quantity and the other way round
};

// The bytes of command `number` (1..23) of printer family "B"; a single NUL
// byte for any other family or number.
std::string GetMicroPrinterCmd(std::string_view family, int number);

// A paper move of `kind` (0 forward, 1 backward, 2 and 3 the black-mark start
// position in either direction) by `units` of the printer (0..255; the
// command carries one byte, so a larger value is taken as 255). One NUL byte
// for another kind.
std::string GetPaperFeedCmd(int kind, int units);

// The largest paper move one command carries.
constexpr int kMaxFeedUnits = 255;

// The lines of the staged invoice on the 76 mm (`isNarrow` false) or the
// 57 mm roll. Lines with zero amount (the store's filler lines) are left out.
std::vector<std::string> RollInvoiceLines(const StagedInvoice& invoice, const RollPrinterValues& values, bool isNarrow);
// The same lines of a staged invoice as the previews read it.
std::vector<std::string> RollInvoiceLines(const StagedPreviewInvoice& invoice, const RollPrinterValues& values,
                                          bool isNarrow);

// The column of the one tab stop the item lines set (command 22).
constexpr size_t kRollTabStop = 11;

// What the roll prints of `lines` (GBK), one text a paper line: a line led
// by ESC or FS is a command and prints nothing; a line led by GS is a paper
// move and leaves the empty line its CR LF feeds; a tab before the stop
// goes on to the stop, one after it moves nowhere.
std::vector<std::string> RollPaperText(const std::vector<std::string>& lines);

// The bytes that go to the printer for a list of lines: a line led by ESC or
// FS goes as it is, every other line is followed by CR LF.
std::string MicroPrinterBytes(const std::vector<std::string>& lines);

}  // namespace desk
