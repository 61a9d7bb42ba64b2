#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/PrintLayoutStore.h"
#include "core/SessionState.h"
#include "print/RollPrinter.h"

namespace desk {

class TDm_Tax;

// The print values the session keeps for the whole process; the print setup
// answers them after OK and the session takes them over.
struct PrinterSessionValues {
  int NumberDecimals = 4;
  bool MoneyFirstEntry = false;  // [Login] Calculate is not 0
  bool SwapNumPrice = false;     // [Login] NumPrice is not 0
  std::string UsbPrinterName = "MP-220D";
  std::string PrintBackLen = "120";
  std::string PrintPortSetting = "USB";
  std::string PrintPortConfig = "0baud=9600 parity=n data=8 stop=1";
  int UseRollPrinter = 0;
  int PrintGMType = 0;
  int RollPaperKind = 0;
};

// The values the roll output reads, taken from the session's.
inline RollPrinterValues RollValues(const PrinterSessionValues& session) {
  RollPrinterValues v;
  v.RollPaperKind = session.RollPaperKind;
  v.PrintGMType = session.PrintGMType;
  v.UsbPrinterName = session.UsbPrinterName;
  v.PrintPortSetting = session.PrintPortSetting;
  v.PrintPortConfig = session.PrintPortConfig;
  v.NumPrice = session.SwapNumPrice ? 1 : 0;
  return v;
}

// The roll output's values as the session holds them now.
RollPrinterValues SessionRollValues(const SessionState& state);

// The session values as the settings file holds them.
PrinterSessionValues ReadPrinterSessionValues(const std::string& dataRoot);
// The session values as the running program holds them, and back: what the
// print setup's OK changes takes effect for the next invoice.
PrinterSessionValues CurrentPrinterSessionValues(const SessionState& state);
void ApplyPrinterSessionValues(SessionState& state, const PrinterSessionValues& values);
// What the main window caches from the settings file when it is shown,
// before the login: the print port, its configuration and model, the
// quantity decimals, the paper's back feed, the paper kind, the entry modes
// and the training mode.
void CacheStartupPrintSettings(SessionState& state, const std::string& dataRoot);

// Sets UseRollPrinter, PrintGMType and RollPaperKind from the eighth and
// ninth digits of an invoice code. Nothing for an empty code; false (and
// nothing changed) when either character is no digit.
bool PrinterTypeByCode(std::string_view code, PrinterSessionValues& values);

// The printer an issued invoice is printed on, from the invoice alone.
struct InvoicePrinter {
  bool isRoll = false;
  // The 57 mm roll layout rather than the 76 mm one.
  bool isNarrow = false;
  // The roll output's values: the paper kind and the name type are the
  // invoice's, the port and the price swap the workstation's.
  RollPrinterValues roll;
};

// The printer of an invoice of `tradeType` under roll code `invCode`, as
// the reprint from the records finds it: the code names roll or page, the
// roll's paper kind and its name type (PrinterTypeByCode's rule); a family
// with a paper of its own prints on the page whatever the code. A code that
// names nothing leaves it to the trade type (the roll types on their own
// paper kind, the others on the page); a test invoice prints where the
// workstation prints. The ports, the price swap and the name type a page
// code leaves are the workstation's (`workstation`).
InvoicePrinter PrinterOfInvoice(int tradeType, std::string_view invCode, const PrinterSessionValues& workstation);

// Which pages and controls the setup offers for a trade type.
struct PrintSetupPages {
  bool isPageTradeType = false;  // 3..7 and 13: layout and item pages, no roll printer page
  bool hasThirdCalc = false;     // trade type 4: "金额 / 数量 = 单价"
  bool isLimitTypeEnabled = false;
};
PrintSetupPages PagesForTradeType(int tradeType);

// The trade types printed on a roll printer: 0, 1, 2, 11, 12 and 14.
bool IsRollTradeType(int tradeType);

// The controls' values.
struct PrintSetupValues {
  std::string PrintPort;   // edPrtPort
  std::string USBPrtName;  // edConfig
  std::string BackLen;     // BackLenEdit
  int LimitType = 2;
  int YJPrint = 1;
  int NumberNum = 4;  // ednum, 0..6
  int Calculate = 0;  // rdCalc
  int NumPrice = 0;   // rdNumPrice
  int PrintType = 0;  // rdPrintType: 1 roll printer
  int PrintLen = 0;   // rdPrintLen
  int GMType = 0;     // rdGMType
};

enum class SetupResult {
  Ok,
  BackLenTooLarge,   // "数值不能超过255！"
  BackLenNotNumber,  // "输入退纸距离有误！"
  BadValue,          // a shift or a width outside what the layout takes
  BadInvoiceCode,    // the collector's invoice code carries no printer kind
  SaveFailed,        // the file or the layout tables refused the change
  PrintFailed,       // the paper test did not reach the printer
};
std::string SetupResultText(SetupResult result);  // GBK; empty for Ok

// The largest page shift the setup takes, either way.
constexpr int kMaxPageShiftMm = 255;

// The print setup's workflow for one trade type: it loads the settings and the
// layout rows, the form edits them, and Save writes everything or nothing.
class PrintSetup {
 public:
  // `collectorVersion` is the collector's version text; the trade type 3
  // printer kind comes from the file on the older firmware.
  PrintSetup(TDm_Tax& dm, int tradeType, std::string collectorVersion);

  // Reads the controls' values and the layout rows. kDbOk or a database status.
  int Load();
  // Reads the layout rows again, dropping the edits (the cancel button).
  int ReloadLayout();

  int TradeType() const { return m_tradeType; }
  PrintSetupValues& Values() { return m_values; }
  PageShift& Page() { return m_page; }
  std::vector<PrintItemRow>& Items() { return m_items; }
  bool HasPageRow() const { return m_hasPageRow; }
  // Trade type 3 on an older collector firmware keeps its printer kind in
  // the settings file, and the operator chooses it.
  bool IsPrinterKindFromFile() const;

  // Checks the back-feed distance as typed: Ok, BackLenTooLarge or BackLenNotNumber.
  static SetupResult CheckBackLen(std::string_view text, int& units);

  // The paper test's lines: initialise, then a feed forward for models led by
  // "DM", backward for the others, by the distance typed.
  static SetupResult BackFeedLines(std::string_view backLenText, std::string_view model,
                                   std::vector<std::string>& lines);

  // Writes the settings and the layout rows. `invoiceCode` is the collector's
  // current code when it could be read. On Ok `session` holds the new
  // session values; on any failure the file and the tables are as before.
  SetupResult Save(const std::optional<std::string>& invoiceCode, PrinterSessionValues& session);

 private:
  int SaveLayout();

  TDm_Tax& m_dm;
  int m_tradeType;
  std::string m_collectorVersion;
  PrintSetupValues m_values;
  PageShift m_page;
  bool m_hasPageRow = false;
  std::vector<PrintItemRow> m_items;
  std::vector<int64_t> m_loadedRowIds;
  std::optional<double> m_loadedDateLeft;
  PrinterSessionValues m_fileValues;
};

}  // namespace desk
