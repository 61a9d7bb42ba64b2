/*
 * Loads, checks and saves the print settings, and decides which printer an invoice goes to. The
 * values live in the settings file, the session state and the layout tables of the database;
 * PrinterSessionValues carries those that file and session share. PrintSetup::Load fills the
 * editable values, the page shift and the items, and Save writes them back, restoring the file
 * when a later step fails. Save builds on the file values and row ids recorded while loading, so
 * Load has to come first.
 */
#include "print/PrintSetup.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Common.h"
#include "core/PrinterKind.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/TradeTypeProfile.h"
#include "data/PrintLayoutStore.h"
#include "data/dmMain.h"
#include "text/Gbk.h"
#include "text/HexText.h"

using base::config::Settings;
using base::config::SettingsFileId;
namespace settings = base::config::settings;

namespace desk {

namespace {

// The settings file as it stood before a save, put back when the save fails
// part-way, so that the operator never keeps half a change.
class FileSnapshot {
 public:
  explicit FileSnapshot(std::string path) : m_path(std::move(path)) {
    std::ifstream in(m_path, std::ios::binary);
    // A file that cannot be opened counts as not existing.
    m_existed = static_cast<bool>(in);
    if (m_existed) m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Restoring is the default, so an early return or an exception between the snapshot and Keep
  // puts the old file back.
  ~FileSnapshot() {
    if (!m_isKept) Restore();
  }
  FileSnapshot(const FileSnapshot&) = delete;
  FileSnapshot& operator=(const FileSnapshot&) = delete;
  void Keep() { m_isKept = true; }

 private:
  void Restore() {
    std::error_code ec;
    if (!m_existed) {
      // There was no file before the save, so undoing it means removing the one it created.
      std::filesystem::remove(m_path, ec);
      return;
    }
    // The old bytes go into a neighbouring file that then replaces the settings file by a rename.
    // A failed write therefore never leaves a half-written settings file behind.
    const std::string temp = m_path + ".restore";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
      // The flush brings out write errors while the temporary file can still be dropped. The inner
      // block closes the stream before the rename.
      if (!out.flush()) {
        std::filesystem::remove(temp, ec);
        return;
      }
    }
    std::filesystem::rename(temp, m_path, ec);
  }

  std::string m_path;
  std::string m_bytes;
  bool m_existed = false;
  bool m_isKept = false;
};

}  // namespace

RollPrinterValues SessionRollValues(const SessionState& state) {
  return RollValues(CurrentPrinterSessionValues(state));
}

// Takes the values afresh from the file. The two entry modes are numbers there and become flags
// here, so any mode other than 0 counts as set.
PrinterSessionValues ReadPrinterSessionValues(const std::string& dataRoot) {
  Settings s(dataRoot);
  PrinterSessionValues v;
  v.NumberDecimals = s.Read(settings::kNumberNum);
  v.MoneyFirstEntry = s.Read(settings::kCalculate) != 0;
  v.SwapNumPrice = s.Read(settings::kNumPrice) != 0;
  v.UsbPrinterName = s.Read(settings::kUSBPrtName);
  v.PrintBackLen = s.Read(settings::kBackLen);
  v.PrintPortSetting = s.Read(settings::kPrintPort);
  v.PrintPortConfig = s.Read(settings::kConfig);
  v.UseRollPrinter = s.Read(settings::kPrinterType);
  v.PrintGMType = s.Read(settings::kGMType);
  v.RollPaperKind = s.Read(settings::kPrintLen);
  return v;
}

// The counterpart of ApplyPrinterSessionValues: a field added to the struct needs a line in both
// and in ReadPrinterSessionValues, or it is lost on the way between file and session.
PrinterSessionValues CurrentPrinterSessionValues(const SessionState& state) {
  PrinterSessionValues v;
  v.NumberDecimals = state.printer.NumberDecimals;
  v.MoneyFirstEntry = state.printer.MoneyFirstEntry;
  v.SwapNumPrice = state.printer.SwapNumPrice;
  v.UsbPrinterName = state.printer.UsbPrinterName;
  v.PrintBackLen = state.printer.PrintBackLen;
  v.PrintPortSetting = state.printer.PrintPortSetting;
  v.PrintPortConfig = state.printer.PrintPortConfig;
  v.UseRollPrinter = state.printer.UseRollPrinter;
  v.PrintGMType = state.printer.PrintGMType;
  v.RollPaperKind = state.printer.RollPaperKind;
  return v;
}

void ApplyPrinterSessionValues(SessionState& state, const PrinterSessionValues& v) {
  state.printer.NumberDecimals = v.NumberDecimals;
  state.printer.MoneyFirstEntry = v.MoneyFirstEntry;
  state.printer.SwapNumPrice = v.SwapNumPrice;
  state.printer.UsbPrinterName = v.UsbPrinterName;
  state.printer.PrintBackLen = v.PrintBackLen;
  state.printer.PrintPortSetting = v.PrintPortSetting;
  state.printer.PrintPortConfig = v.PrintPortConfig;
  state.printer.UseRollPrinter = v.UseRollPrinter;
  state.printer.PrintGMType = v.PrintGMType;
  state.printer.RollPaperKind = v.RollPaperKind;
}

// Fills only part of the printer state: UseRollPrinter and RollPaperKind keep what the session
// already holds. The training mode goes to the server part of the state.
void CacheStartupPrintSettings(SessionState& state, const std::string& dataRoot) {
  Settings s(dataRoot);
  state.printer.PrintPortSetting = s.Read(settings::kPrintPort);
  state.printer.PrintPortConfig = s.Read(settings::kConfig);
  state.printer.UsbPrinterName = s.Read(settings::kUSBPrtName);
  state.printer.NumberDecimals = s.Read(settings::kNumberNum);
  state.printer.PrintBackLen = s.Read(settings::kBackLen);
  state.printer.PrintGMType = s.Read(settings::kGMType);
  state.printer.MoneyFirstEntry = s.Read(settings::kCalculate) != 0;
  state.printer.SwapNumPrice = s.Read(settings::kNumPrice) != 0;
  state.server.TrainingMode = s.Read(settings::kIsPeixun);
}

bool PrinterTypeByCode(std::string_view code, PrinterSessionValues& values) {
  const std::string trimmed = base::text::TrimBlanks(code);
  // A blank code says nothing about the printer, so the values stay as the caller passed them and
  // the call succeeds.
  if (trimmed.empty()) return true;
  return PrinterKindByCode(trimmed, values.UseRollPrinter, values.PrintGMType, values.RollPaperKind);
}

// Tries the sources in order: the test invoice code takes the workstation's choice, another
// readable code decides by itself, and a blank or unreadable one falls back to the trade type's
// profile. Port and printer name come from the workstation in all cases.
InvoicePrinter PrinterOfInvoice(int tradeType, std::string_view invCode, const PrinterSessionValues& workstation) {
  const TradeTypeProfile& profile = TradeTypeProfileOf(tradeType);
  InvoicePrinter printer;
  printer.isNarrow = profile.isNarrowRoll;
  printer.roll = RollValues(workstation);
  const std::string code = base::text::TrimBlanks(invCode);
  if (code == kTestInvoiceCode) {
    // A test invoice prints where the workstation prints.
    printer.isRoll = workstation.UseRollPrinter == 1;
  } else if (PrinterSessionValues byCode = workstation; !code.empty() && PrinterTypeByCode(code, byCode)) {
    // Only a non-blank code gets here. PrinterTypeByCode also succeeds for a blank one, which
    // would make the workstation's printer win over the trade type's.
    printer.isRoll = byCode.UseRollPrinter == 1;
    printer.roll.RollPaperKind = byCode.RollPaperKind;
    printer.roll.PrintGMType = byCode.PrintGMType;
  } else {
    printer.isRoll = profile.printer == PrinterRule::Roll;
    printer.roll.RollPaperKind = profile.rollPaperKind;
  }
  // Comes last so that it overrides each of the choices above, the test invoice included.
  if (HasOwnFamily(profile.family)) printer.isRoll = false;
  return printer;
}

bool IsRollTradeType(int tradeType) { return TradeTypeProfileOf(tradeType).printer == PrinterRule::Roll; }

bool PrintSetup::IsPrinterKindFromFile() const { return IsPrinterKindFromSettings(m_tradeType, m_collectorVersion); }

PrintSetupPages PagesForTradeType(int tradeType) {
  PrintSetupPages p;
  p.isPageTradeType = TradeTypeProfileOf(tradeType).hasPageSetup;
  p.hasThirdCalc = FamilyRowOfType(tradeType).hasThirdCalcMode;
  p.isLimitTypeEnabled = p.isPageTradeType;
  return p;
}

std::string SetupResultText(SetupResult result) {
  switch (result) {
    case SetupResult::Ok:
      return {};
    case SetupResult::BackLenTooLarge:
      return base::text::Gbk("数值不能超过255！");
    case SetupResult::BackLenNotNumber:
      return base::text::Gbk("输入退纸距离有误！");
    case SetupResult::BadValue:
      return base::text::Gbk("打印上移、打印左移须在-255至255之间！");
    case SetupResult::BadInvoiceCode:
      return base::text::Gbk("当前发票代码有误，无法确定打印机类型！");
    case SetupResult::SaveFailed:
      return base::text::Gbk("打印参数保存失败，设置未作修改！");
    case SetupResult::PrintFailed:
      return base::text::Gbk("无法打印，请确认微型打印机设置及连接！");
  }
  // Reached only by a value outside the enumeration.
  return {};
}

// Reads nothing yet: the values and the layout are filled by Load.
PrintSetup::PrintSetup(TDm_Tax& dm, int tradeType, std::string collectorVersion)
    : m_dm(dm), m_tradeType(tradeType), m_collectorVersion(std::move(collectorVersion)) {}

int PrintSetup::Load() {
  Settings s(m_dm.StartDir());
  m_fileValues = ReadPrinterSessionValues(m_dm.StartDir());
  PrintSetupValues& v = m_values;
  v.PrintPort = s.Read(settings::kPrintPort);
  v.USBPrtName = s.Read(settings::kUSBPrtName);
  v.BackLen = s.Read(settings::kBackLen);
  v.LimitType = s.Read(settings::kLimitType);
  v.NumberNum = s.Read(settings::kNumberNum);
  v.Calculate = s.Read(settings::kCalculate);
  v.NumPrice = s.Read(settings::kNumPrice);
  // Calculation mode 1 excludes swapped columns. A file holding 1 for both loads with the swap
  // off, and the next save writes it that way.
  if (v.Calculate == 1) v.NumPrice = 0;
  // The verification print mode starts at 1; only the roll trade types take
  // it from the file.
  v.YJPrint = 1;
  // A roll trade type has its printer and paper fixed by its profile, whatever the file says; the
  // other types take them from the file only where IsPrinterKindFromFile allows it.
  if (IsRollTradeType(m_tradeType)) {
    v.PrintType = 1;
    v.PrintLen = TradeTypeProfileOf(m_tradeType).setupPaperChoice;
    v.GMType = m_fileValues.PrintGMType;
    v.YJPrint = s.Read(settings::kYJPrint);
  } else if (IsPrinterKindFromFile()) {
    v.PrintType = s.Read(settings::kPrinterType);
    v.PrintLen = s.Read(settings::kPrintLen);
    v.GMType = s.Read(settings::kGMType);
  } else {
    v.PrintType = 0;
    v.GMType = 0;
  }
  return ReloadLayout();
}

// Replaces the page shift and the items with the stored ones, and remembers the row ids and the
// date's position so that Save can tell what was removed or moved.
int PrintSetup::ReloadLayout() {
  PrintLayoutStore store(m_dm.ADOConnect());
  PrintPage stored;
  int rc = store.ReadPage(m_tradeType, stored);
  // A negative result is an error, 0 means no page row is stored, and a positive one means the row
  // was read.
  if (rc < 0) return rc;
  m_hasPageRow = rc > 0;
  m_page = {};
  if (m_hasPageRow) {
    // The shift is kept in whole units; the cast drops a fraction towards zero.
    m_page.TopMargin = static_cast<int>(stored.TopMargin);
    m_page.LeftMargin = static_cast<int>(stored.LeftMargin);
  }
  std::vector<PrintItemRow> items;
  rc = store.ListItems(m_tradeType, items);
  if (rc < 0) return rc;
  // The old rows go only after the new ones have been read, so a failed read keeps the item list.
  m_items.clear();
  m_loadedRowIds.clear();
  m_loadedDateLeft.reset();
  for (PrintItemRow& item : items) {
    if (item.FieldName == LayoutFieldName(LayoutField::InvoiceDate) && !m_loadedDateLeft)
      m_loadedDateLeft = item.LeftMargin;
    // The id is noted before the row is moved into the list, since a moved-from row should not be
    // read.
    m_loadedRowIds.push_back(item.rowId);
    m_items.push_back(std::move(item));
  }
  return db::kDbOk;
}

SetupResult PrintSetup::CheckBackLen(std::string_view text, int& units) {
  const std::string trimmed = base::text::TrimBlanks(text);
  units = 0;
  // Nine digits are the most that surely fit an int, so the conversion below cannot overflow. A
  // sign or a decimal point is refused as well.
  if (trimmed.empty() || trimmed.size() > 9 || trimmed.find_first_not_of("0123456789") != std::string::npos) {
    return SetupResult::BackLenNotNumber;
  }
  units = std::atoi(trimmed.c_str());
  // `units` holds the number even when it is too large; it is 0 only for text that is no number,
  // or for zero itself.
  return units > kMaxFeedUnits ? SetupResult::BackLenTooLarge : SetupResult::Ok;
}

SetupResult PrintSetup::BackFeedLines(std::string_view backLenText, std::string_view model,
                                      std::vector<std::string>& lines) {
  int units = 0;
  const SetupResult check = CheckBackLen(backLenText, units);
  if (check != SetupResult::Ok) return check;
  // Models starting with "DM" get direction 0 and all others direction 1 for the same distance.
  // `lines` is left as it was when the distance is refused.
  const bool isForward = model.substr(0, 2) == "DM";
  lines = {GetMicroPrinterCmd("B", 3), GetPaperFeedCmd(isForward ? 0 : 1, units)};
  return SetupResult::Ok;
}

// A loaded row without a matching item was removed by the operator: with 4, 5 and 6 loaded and 4
// and 6 left, row 5 is deleted. Without a stored page row no page shift is passed on.
int PrintSetup::SaveLayout() {
  std::vector<int64_t> removed;
  for (int64_t loaded : m_loadedRowIds) {
    bool isKept = false;
    for (const auto& item : m_items) isKept = isKept || item.rowId == loaded;
    if (!isKept) removed.push_back(loaded);
  }
  const std::optional<PageShift> page = m_hasPageRow ? std::optional<PageShift>(m_page) : std::nullopt;
  return PrintLayoutStore(m_dm.ADOConnect()).SaveLayout(m_tradeType, page, removed, m_items);
}

// Checks everything before the first write, then changes the file and the database, and updates
// the session only after both succeeded. A failed save leaves `session` untouched.
SetupResult PrintSetup::Save(const std::optional<std::string>& invoiceCode, PrinterSessionValues& session) {
  const PrintSetupValues& v = m_values;
  int backLen = 0;
  // Only a distance that is too large stops the save; a blank text passes this check.
  if (CheckBackLen(v.BackLen, backLen) == SetupResult::BackLenTooLarge) return SetupResult::BackLenTooLarge;
  if (m_page.TopMargin < -kMaxPageShiftMm || m_page.TopMargin > kMaxPageShiftMm ||
      m_page.LeftMargin < -kMaxPageShiftMm || m_page.LeftMargin > kMaxPageShiftMm) {
    return SetupResult::BadValue;
  }
  // Starts from the file values so that what is not edited here, such as the port configuration,
  // survives. The printer kind, paper and GM type written below also come from here or from the
  // invoice code, not from the edited values.
  PrinterSessionValues next = m_fileValues;
  if (invoiceCode && !PrinterTypeByCode(*invoiceCode, next)) return SetupResult::BadInvoiceCode;
  next.NumberDecimals = v.NumberNum;
  next.MoneyFirstEntry = v.Calculate != 0;
  next.SwapNumPrice = v.NumPrice != 0;
  next.UsbPrinterName = v.USBPrtName;
  next.PrintBackLen = v.BackLen;
  next.PrintPortSetting = v.PrintPort;

  if (TradeTypeProfileOf(m_tradeType).forcesLineItems) {
    // The items are changed in place, so the forced ones stay marked for printing even when the
    // save fails later.
    for (auto& item : m_items) {
      if (IsForcedLineItem(item.FieldName)) item.IsPrint = true;
    }
  }
  // Takes the first date row, as ReloadLayout does, so the two positions compare like with like. A
  // date item where none was loaded also counts as moved, because an empty optional differs from
  // any value.
  std::optional<double> dateLeft;
  for (const auto& item : m_items) {
    if (item.FieldName == LayoutFieldName(LayoutField::InvoiceDate) && !dateLeft) dateLeft = item.LeftMargin;
  }

  Settings s(m_dm.StartDir());
  // Has to be taken before the first write, or it would preserve a change. Being declared before
  // the transaction, it is destroyed after it, so the transaction ends before the file is put
  // back.
  FileSnapshot snapshot(s.PathOf(SettingsFileId::UserFile));
  db::Transaction tx(m_dm.ADOConnect());
  if (!tx.IsActive()) return SetupResult::SaveFailed;
  // The chain stops at the first write that fails; the snapshot then undoes those already made.
  bool ok = s.Write(settings::kNumberNum, next.NumberDecimals) && s.Write(settings::kPrintPort, v.PrintPort) &&
            s.Write(settings::kCalculate, v.Calculate) && s.Write(settings::kNumPrice, v.NumPrice) &&
            s.Write(settings::kUSBPrtName, v.USBPrtName) && s.Write(settings::kBackLen, v.BackLen) &&
            s.Write(settings::kYJPrint, v.YJPrint) && s.Write(settings::kLimitType, v.LimitType) &&
            s.Write(settings::kGMType, next.PrintGMType) && s.Write(settings::kPrinterType, next.UseRollPrinter) &&
            s.Write(settings::kPrintLen, next.RollPaperKind);
  // Moving the printed date means the pre-printed form no longer matches
  // what the operator was shown: the next login is told.
  if (ok && dateLeft && dateLeft != m_loadedDateLeft) ok = s.Write(settings::kChangedPD, 1);
  // The commit comes last: until it succeeds, both the layout changes and the settings file can
  // still be taken back.
  if (!ok || SaveLayout() != db::kDbOk || tx.Commit() != db::kDbOk) return SetupResult::SaveFailed;
  snapshot.Keep();
  // The next save in the same dialog starts from what is in the file now.
  m_fileValues = next;
  session = next;
  // Rows just added get their stored ids here. Without them, deleting such a row later would not
  // be noticed by SaveLayout.
  ReloadLayout();
  return SetupResult::Ok;
}

}  // namespace desk
