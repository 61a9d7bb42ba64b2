/*
 * Carries out the work on invoice rolls: rebuilding the local table from the collector, taking a
 * roll into use, handing out, downloading, surrendering and reporting. The roll store and the
 * session state in m_state follow what the collector answered. Commands that set a roll or a trade
 * type run through Short, and an answer in doubt is settled by reading back instead of sending
 * again. Download and Surrender deal with the tax server before the collector, so a collector
 * failure after that has to be reported or recorded.
 */
#include "session/RollManagement.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/TradeTypeProfile.h"
#include "K7K8CollectorStatus.h"
#include "K7K8LinkStatus.h"
#include "time/DateTime.h"
#include "core/ErrMsg.h"
#include "config/Settings.h"
#include "data/PendingIssueTable.h"
#include "data/SystemValues.h"
#include "data/dmMain.h"
#include "session/CommonSession.h"
#include "taxserver/InvoiceUploader.h"
#include "taxserver/TaxBusiness.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {

namespace {

using base::text::Gbk;

// RebuildRollTable's own status for a link that is not up. LinkUp has already shown its warning by
// then, and Restore tests for this value so that the user does not get a second box.
constexpr int kLinkNotReady = 1;

std::string Pad(const std::string& text, int width) { return base::text::PadStr(text, "0", "L", width); }

// A collector answer that is neither success nor a refusal the collector
// gave (ER) leaves open whether the command took effect; a request the link
// could not build was never sent.
bool IsInDoubt(int status) { return status < 0 && status != k7link::kBadRequest; }

// A collector command under the session's short time-out, the long default
// set again after it.
template <typename Call>
int Short(Call call) {
  SetTimeOut(kShortTimeOutMs);
  const int status = call();
  SetTimeOut(kLongTimeOutMs);
  return status;
}

std::string IsoDate(TDateTime t) {
  int y = 0, mo = 0, d = 0;
  base::time::DecodeDate(t, y, mo, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, mo, d);
  return text;
}

// Amounts and counts arrive as digit text. An empty text, or one with a sign or a decimal point,
// counts as 0 instead of failing the whole read.
int64_t FenOf(const std::string& text) {
  uint64_t value = 0;
  return ReadWhole(text, value) ? static_cast<int64_t>(value) : 0;
}

std::string Hex8(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(value));
  return text;
}

// Whether the collector's roll list holds a roll of `code` whose range
// holds `beginNo` (both as the workstation keeps them).
// nullopt when the roll list cannot be read.
std::optional<bool> CollectorHoldsRoll(const std::string& code, const std::string& beginNo, const std::string& endNo) {
  TInvTotal rolls;
  if (Short([&] { return ::GetInvTotal("2", 0, rolls); }) != 0) return std::nullopt;
  uint64_t first = 0, last = 0;
  ReadWhole(beginNo, first);
  ReadWhole(endNo, last);
  for (const THandoutInvoice& roll : rolls.Items) {
    uint64_t b = 0, e = 0;
    if (LastChars(roll.InvCode, 12) != LastChars(Pad(code, 12), 12) || !ReadWhole(roll.BeginNo, b) ||
        !ReadWhole(roll.EndNo, e))
      continue;
    if (b <= first && first <= e && (last == 0 || e == last)) return true;
  }
  return false;
}

// A list that cannot be read counts as not held, so a write in doubt stays an error. Surrender
// needs to tell the two cases apart and calls CollectorHoldsRoll itself.
bool CollectorHolds(const std::string& code, const std::string& beginNo, const std::string& endNo) {
  return CollectorHoldsRoll(code, beginNo, endNo).value_or(false);
}

}  // namespace

// The position in each table is the item's position in its dialog group, so reordering one means
// reordering the other. The value 255 stands for no valid choice, and TradeTypeForRoll refuses it.
int TradeTypeOfItem(int group, int item) {
  static constexpr int kGroup1[] = {3, 5};
  static constexpr int kGroup2[] = {6, 7, 4};
  if (group == 1 && item >= 0 && item < 2) return kGroup1[item];
  if (group == 2 && item >= 0 && item < 3) return kGroup2[item];
  return 255;
}

// business and uploader may be null: Download and Surrender treat a null pointer like a failed
// server step and stop with the same message.
RollManagement::RollManagement(TDm_Tax& dm, CollectorSession& session, RollUi& ui, TaxBusiness* business,
                               InvoiceUploader* uploader, std::string programDir)
    : m_dm(dm),
      m_session(session),
      m_state(session.State()),
      m_ui(ui),
      m_business(business),
      m_uploader(uploader),
      m_programDir(std::move(programDir)) {}

std::vector<RollRow> RollManagement::Rolls() const {
  std::vector<RollRow> rolls;
  RollStore(m_dm.ADOConnect()).List(rolls);
  return rolls;
}

std::vector<RollRow> RollManagement::PendingRolls() const {
  std::vector<RollRow> pending;
  RollStore(m_dm.ADOConnect()).ListPending(pending);
  return pending;
}

bool RollManagement::FindTotals(const std::string& code, const std::string& beginNo, RollTotals& totals) const {
  return RollStore(m_dm.ADOConnect()).FindTotals(code, beginNo, totals);
}

bool RollManagement::LinkUp() {
  if (m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked) return true;
  Warn(Gbk("串口尚未初始化或未联机，请先打开串口！"), Gbk("温馨提示"));
  return false;
}

void RollManagement::Warn(const std::string& text, const std::string& caption) {
  m_ui.Box(text, caption, BoxIcon::Warning);
}

void RollManagement::Inform(const std::string& text, const std::string& caption) {
  m_ui.Box(text, caption, BoxIcon::Information);
}

std::string RollManagement::ErrorText(int status) const {
  std::string text;
  GetErrMsg(status, text);
  return text;
}

// Passes m_rolls to the session to be filled as well; Restore counts its items afterwards.
int RollManagement::RebuildRollTable() {
  if (!LinkUp()) return kLinkNotReady;
  return m_session.RebuildMainInvoiceArea(&m_rolls);
}

std::string RollManagement::TemplatePicture(int tradeType) const {
  const std::filesystem::path path = std::filesystem::path(m_programDir) / "jpg" / (std::to_string(tradeType) + ".jpg");
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) ? path.string() : std::string();
}

// Returns the first roll in list order that is not used up and whose comma-separated trade types
// include tradeType. For the list 6,7,4 the inner loop reads 6, steps past the comma to 7, then
// reads 4, where no further comma is found and the loop ends.
std::optional<size_t> NextRollOfPaper(const std::vector<RollRow>& rows, int tradeType) {
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].Is_Over) continue;
    const std::string types = CollectorSession::TradeTypesOfCode(rows[r].Invoice_NO);
    for (size_t at = 0;;) {
      const size_t comma = types.find(',', at);
      uint64_t type = 0;
      if (ReadWhole(types.substr(at, comma - at), type) && static_cast<int>(type) == tradeType) return r;
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  return std::nullopt;
}

// A code with a single trade type yields it at once, or -1 when it is unreadable. With several
// types a suggestion is worked out from the stored roll, the stored invoices or the collector's
// current type, and then turned into an item of the matching group.
RollKindView RollManagement::ShowRollKind(const std::string& code, const std::string& beginNo) {
  RollKindView view;
  std::string types;
  m_session.InvKindByCode(code, view.kindText, types);
  if (types.find(',') == std::string::npos) {
    uint64_t type = 0;
    view.tradeType = ReadWhole(types, type) ? static_cast<int>(type) : -1;
    return view;
  }
  const std::string kindDigits = code.size() >= 9 ? code.substr(7, 2) : std::string();
  RollStore rolls(m_dm.ADOConnect());
  RollRow row;
  const bool isRowFound = rolls.FindByKind(kindDigits, beginNo, row);
  int suggestion = m_state.taxpayer.CurTradeType;
  bool isInvoiceFound = true;
  if (isRowFound) {
    uint64_t macType = 0;
    // A roll in use follows the current trade type; another roll takes the first two characters of
    // Inv_MAC, so 06 gives 6. A value of 0 or an unreadable one falls back to the newest stored
    // type of this kind, and after that to the current type.
    suggestion = row.Is_CurrUser ? m_state.taxpayer.CurTradeType
                                 : (ReadWhole(row.Inv_MAC.substr(0, 2), macType) ? static_cast<int>(macType) : 0);
    if (suggestion == 0 && !rolls.NewestTradeTypeOfKind(kindDigits, suggestion)) {
      isInvoiceFound = false;
      suggestion = m_state.taxpayer.CurTradeType;
    }
  }
  view.group = types.find("03") == std::string::npos ? 2 : 1;
  // The choice is offered when no stored roll or invoice backs the suggestion, or when the user
  // came here to change the trade type.
  view.isGroupVisible = !isRowFound || !isInvoiceFound || m_state.window.ChangeTradeTypeMode;
  for (int item = 0; item < 3; ++item) {
    if (TradeTypeOfItem(view.group, item) == suggestion) view.presetItem = item;
  }
  view.tradeType = view.presetItem < 0 ? -1 : TradeTypeOfItem(view.group, view.presetItem);
  return view;
}

// Callers must test isOk before using the result, which is -1 after a refusal; the refusal has
// then already been shown.
int RollManagement::TradeTypeForRoll(const std::string& code, int group1Item, int group2Item, bool& isOk) {
  isOk = false;
  std::string kind, types;
  m_session.InvKindByCode(code, kind, types);
  if (types.find(',') == std::string::npos) {
    uint64_t type = 0;
    if (!ReadWhole(types, type)) {
      Warn(Gbk("不能识别的发票代码，不能启用！"), Gbk("温馨提示"));
      return -1;
    }
    isOk = true;
    return static_cast<int>(type);
  }
  // This is the same group test as in ShowRollKind. The two must stay in step, or an item number
  // would mean another trade type here than in the preset.
  const int group = types.find("03") == std::string::npos ? 2 : 1;
  const int type = TradeTypeOfItem(group, group == 1 ? group1Item : group2Item);
  if (type == 255) {
    Warn(Gbk("请在画面的右上角红色选择框中重新选择一个票种！"), Gbk("温馨提示"));
    return -1;
  }
  isOk = true;
  return type;
}

// Reads the window flags to decide what to collect, so Surrender has to set SurrenderMode before
// calling this.
RangePreset RollManagement::PresetFor(const RollRow& row) {
  RangePresetInput in;
  in.row = row;
  in.isSurrender = m_state.window.SurrenderMode;
  in.isRestored = m_state.window.RestoredRollSetup;
  if (in.isSurrender) {
    // The load must come before the next line, which takes the number from the shared state.
    in.isCurrentLoaded = m_session.LoadCurInvNo();
    in.currentNo = m_state.invoice.CurInvNo;
  }
  if (in.isRestored && m_dm.BkConnection().IsOpen()) {
    RollStore backup(m_dm.BkConnection());
    in.hasNewestInvoice = backup.NewestInvoice(in.newestCode, in.newestNo);
    if (in.hasNewestInvoice) {
      // Code and number are padded to 12 and 8 places, the widths in which this class writes roll
      // rows.
      in.hasHoldingRoll = backup.FindHolding(Pad(in.newestCode, 12), Pad(in.newestNo, 8), in.holdingRoll);
    }
  }
  return PresetRange(in);
}

std::string RollManagement::CardPin() const { return Settings(m_programDir).Read(settings::kCardPin); }

// Refusals based on the selected row and the store come first, the collector's commands follow,
// and the marks are changed last. Past the refusals the result is that of LoadCurInvNo: true means
// that a current number was read, even after the range dialog was cancelled. RollActivated is what
// tells that a roll was taken.
bool RollManagement::TakeIntoUse(const RollRow& selected, int group1Item, int group2Item) {
  BusyScope busy(m_ui);
  m_roll = THandoutInvoice{selected.Invoice_NO, selected.Inv_Begin_NO, selected.Inv_End_NO, "", "", ""};
  if (selected.Is_Over) {
    Warn(Gbk("该发票卷已经用完，不能启用！"), Gbk("温馨提示"));
    return false;
  }
  // An invoice whose outcome is open belongs to the roll now in use, so it must be settled before
  // another roll takes over.
  if (IssueInDoubt(m_dm.ADOConnect())) {
    Warn(Gbk("上次开具的发票尚未确认是否已开具，请先在开票界面按预览确认后再启用发票卷。"), Gbk("温馨提示"));
    return false;
  }
  if (!m_state.window.ChangeTradeTypeMode && selected.Is_CurrUser) {
    Warn(Gbk("本发票卷尚在使用中，如果要换用其他发票，请选择新的号段！"), Gbk("温馨提示"));
    return false;
  }
  if (selected.Inv_Begin_NO.empty()) {
    Warn(Gbk("未选择发票！"), Gbk("温馨提示"));
    return false;
  }
  RollStore rolls(m_dm.ADOConnect());
  std::vector<RollRow> all;
  rolls.List(all);
  const auto inUse = std::find_if(all.begin(), all.end(), [](const RollRow& r) { return r.Is_CurrUser; });
  std::string code = selected.Invoice_NO;
  // The roll in use whose numbers have run out: marked used up only once
  // the collector confirmed the new roll, so that any refusal on the way
  // leaves the marks as they were.
  std::optional<RollRow> retired;
  if (inUse != all.end()) {
    code = inUse->Invoice_NO;
    UserInfoRow user;
    SystemValues(m_dm).ReadUserInfo(user);
    const std::string current = user.Curr_Inv_no;
    // The comparison is by text, so the stored number needs the same 8-digit width as the bounds.
    // Inside the range the roll still has numbers, and the user must agree to leave it; it is then
    // not put in retired. For a roll from 00000101 to 00000150, a current number of 00000151 means
    // that it has run out.
    if (current >= inUse->Inv_Begin_NO && current <= inUse->Inv_End_NO) {
      const std::string question = Gbk("发票代码: ") + inUse->Invoice_NO + "\r" + Gbk("开始号: ") +
                                   inUse->Inv_Begin_NO + ", " + Gbk("结束号: ") + inUse->Inv_End_NO +
                                   Gbk(" 尚未用完！") + "\r" + Gbk("是否启用新的发票号段？");
      if (!m_ui.AskOkCancel(question, Gbk("确认"))) return false;
    } else {
      retired = *inUse;
    }
  }
  std::string kind, types;
  m_session.InvKindByCode(code, kind, types);
  uint8_t readType = 0;
  // Refreshes the current type before it is compared with the wanted one below; when the read
  // fails, the earlier value stays.
  if (m_session.ReadTradeType(readType) == 0) m_state.taxpayer.CurTradeType = readType;
  bool isTypeOk = false;
  const int tradeType = TradeTypeForRoll(selected.Invoice_NO, group1Item, group2Item, isTypeOk);
  if (!isTypeOk) return false;

  std::string beginNo, endNo;
  if (m_ui.ConfirmRange(PresetFor(selected), beginNo, endNo)) {
    bool isTypeChanged = false;
    std::string prefix;
    if (tradeType != m_state.taxpayer.CurTradeType) {
      // The type is sent with the session's extension added, so the read-back below has to be
      // compared with this sum and not with tradeType alone.
      const int wanted = m_session.GetTradeTypeExt() + tradeType;
      int status = Short([&] { return ::SetTradeType(wanted); });
      if (IsInDoubt(status)) {
        // Whether the collector took the trade type is read back.
        uint8_t now = 0;
        if (Short([&] { return ::GetTradeType(now); }) == 0 && now == wanted) status = 0;
      }
      if (status != 0) {
        Warn(SplitErrStatus(status).code == k7link::kErTradeTypeSetFailed
                 ? Gbk("行业类型设置失败，采集器已经设置过行业类型！")
                 : Gbk("行业类型设置失败，") + ErrorText(status),
             Gbk("温馨提示"));
        return false;
      }
      isTypeChanged = true;
      // The state takes the type the collector reports now, because the next steps use it for the
      // message prefix and for the roll's InvMac.
      if (m_session.ReadTradeType(readType) == 0) m_state.taxpayer.CurTradeType = readType;
      if (const char* name = TradeTypeProfileOf(m_state.taxpayer.CurTradeType).tradeNameUtf8) prefix = Gbk(name);
    }
    m_roll.BeginNo = beginNo;
    m_roll.EndNo = endNo;
    // The type is sent in two digits, so type 6 becomes 06.
    m_roll.InvMac = Pad(std::to_string(m_state.taxpayer.CurTradeType), 2);
    int status = Short([&] { return ::SetInvStartNo(m_roll, "0"); });
    if (IsInDoubt(status)) {
      // Whether the collector took the roll is read back, never sent again.
      std::string no, current;
      // Both the code and the number must agree. If the collector still stands on another roll, or
      // on this roll at another number, the status stays a failure.
      if (m_session.GetCurInvNo12(no, current) == 0 && current == LastChars(Pad(m_roll.InvCode, 12), 12) &&
          Pad(no, 8) == Pad(beginNo, 8)) {
        status = 0;
      }
    }
    if (status != 0) {
      // Success is shown only for a roll the collector took; after a
      // changed trade type the form still goes on to read the current number.
      Warn(ErrorText(status), Gbk("警告框"));
      if (!isTypeChanged) return false;
    } else {
      const std::string first = Pad(beginNo, 8);
      m_state.invoice.CurInvNo = first;
      m_state.invoice.CurInvCode = LastChars(Pad(selected.Invoice_NO, 12), 12);
      // The rebuild runs before the marks are set, so that FindHolding and SetMarks work on the
      // table as the rebuild left it.
      RebuildRollTable();
      if (retired) rolls.SetMarks(retired->Invoice_NO, retired->Inv_Begin_NO, false, true);
      RollRow taken;
      // The confirmed start may lie inside a roll, for example 00000121 in one that begins at
      // 00000101. The holding row is therefore looked up and marked under its own first number.
      if (rolls.FindHolding(m_state.invoice.CurInvCode, first, taken)) {
        rolls.SetMarks(taken.Invoice_NO, taken.Inv_Begin_NO, true, false);
        m_state.invoice.CurInvCode = taken.Invoice_NO;
      }
      SystemValues(m_dm).WriteCurrentInvoiceNo(first);
      m_state.window.RollActivated = true;
      Inform(prefix + Gbk("发票启用成功！"), Gbk("温馨提示"));
    }
  }
  return m_session.LoadCurInvNo();
}

// Rebuilds the table from the collector, then reads the current number into the state and the
// stored system values, and finally reports how many rolls were found.
void RollManagement::Restore() {
  if (!LinkUp()) return;
  if (!m_ui.Ask(Gbk("您确认要将采集器内的发票恢复出来么？？？"), Gbk("确认框"))) return;
  BusyScope busy(m_ui);
  const int rebuilt = RebuildRollTable();
  if (rebuilt != 0) {
    if (rebuilt != kLinkNotReady) Warn(ErrorText(rebuilt), Gbk("警告框"));
    return;
  }
  const int status = m_session.GetCurInvNo12(m_state.invoice.CurInvNo, m_state.invoice.CurInvCode);
  // The table is already rebuilt here, so a failed read clears the current number but does not
  // stop the method: the count is still reported.
  if (status != 0) {
    Warn(ErrorText(status), Gbk("温馨提示"));
    m_state.invoice.CurInvNo.clear();
  } else {
    m_state.invoice.CurInvNo = Pad(m_state.invoice.CurInvNo, 8);
    uint64_t number = 0;
    ReadWhole(m_state.invoice.CurInvNo, number);
    SystemValues(m_dm).WriteCurrentInvoiceNo(Pad(std::to_string(number), 8));
  }
  uint64_t major = 0;
  const std::string version = m_state.taxpayer.CollectorVersion.substr(0, 2);
  int count = static_cast<int>(m_rolls.Items.size());
  // Below major version 5, or with an unreadable version, one item is taken off when the current
  // number could be read. With 3 items that gives 2 for version 04 and 3 for version 05.
  if (!(ReadWhole(version, major) && major >= 5) && status == 0) --count;
  Inform(Gbk("所有发票卷已经恢复成功！共恢复") + std::to_string(count) + Gbk("本发票！"), Gbk("温馨提示"));
}

// Fetches the collector's sums for one roll and stores them in place of the earlier ones. Nothing
// is stored when the collector refuses, so the previous totals stay readable.
void RollManagement::ReadTotals(const RollRow& selected) {
  BusyScope busy(m_ui);
  if (!LinkUp()) return;
  TInvTotData totals;
  // Called outside Short, so it runs under the time-out in force, which is the long one after an
  // earlier Short call.
  const int status = ::GetInvTotalData(selected.Inv_Begin_NO, Pad(selected.Invoice_NO, 12), totals);
  if (status != 0) {
    Warn(ErrorText(status), Gbk("警告框"));
    return;
  }
  RollStore::Totals row;
  row.Invoice_No = LastChars(totals.InvCode, 12);
  row.Inv_Begin_NO = Pad(totals.BeginNo, 8);
  row.Inv_End_NO = Pad(totals.EndNo, 8);
  // The collector leaves the dates out for a roll without invoices.
  if (FenOf(totals.InvoiceNum) + FenOf(totals.RetreatNum) + FenOf(totals.InvalidNum) > 0) {
    row.Begin_Date = IsoDate(totals.BeginDate);
    row.End_Date = IsoDate(totals.EndDate);
  }
  row.InvoiceNum = totals.InvoiceNum;
  row.RetreatNum = totals.RetreatNum;
  row.InvalidNum = totals.InvalidNum;
  row.InvoiceMoneyFen = FenOf(totals.InvoiceMoney);
  row.RetreatMoneyFen = FenOf(totals.RetreatMoney);
  if (RollStore(m_dm.ADOConnect()).ReplaceTotals(row) != db::kDbOk) {
    Warn(Gbk("发票卷汇总数据保存失败！"), Gbk("警告框"));
    return;
  }
  Inform(Gbk("本卷发票汇总数据读取成功！"), Gbk("温馨提示"));
}

// There are two ways, chosen by CollectorCommType: with type 1 the rolls are numbered here from a
// stored counter and written to the collector, otherwise the collector hands them out one by one
// and the table takes over what it reports.
void RollManagement::HandOut() {
  if (!LinkUp()) return;
  int count = 0;
  std::string code;
  if (!m_ui.AskRollCount(count, code)) return;
  BusyScope busy(m_ui);
  RollStore rolls(m_dm.ADOConnect());
  if (m_state.taxpayer.CollectorCommType == 1) {
    if (!m_ui.Ask(Gbk("将要自动写入固定号码的发票") + std::to_string(count) +
                      Gbk("卷，请确认机器内无可用发票号，确认继续么！"),
                  Gbk("确认框")))
      return;
    Settings settings(m_programDir);
    uint64_t base = 1;
    // The setting holds the last number already given out. A missing or unreadable value starts at
    // 1, so the first roll then begins at 2.
    if (!ReadWhole(base::text::TrimBlanks(settings.Read(settings::kInvNO)), base)) base = 1;
    int written = 0;
    for (int k = 0; k < count; ++k) {
      // Each roll takes 20 numbers, sent as 8-digit hexadecimal after the code padded to 20. From
      // base 1 the first roll runs from 2 to 21, written as 00000002 and 00000015, and the second
      // from 22 to 41.
      const std::string record = Pad(base::text::TrimBlanks(code), 20) + Hex8(base + 20 * uint64_t(k) + 1) +
                                 Hex8(base + 20 * uint64_t(k) + 20) + "00000000";
      int status = Short([&] { return ::SetNetInv(record); });
      // The list holds decimal numbers, so the start is passed in decimal here and not as in the
      // record. The empty end limits the check to code and start.
      if (IsInDoubt(status) && CollectorHolds(code, std::to_string(base + 20 * uint64_t(k) + 1), "")) status = 0;
      if (status != 0) {
        Warn(ErrorText(status), Gbk("温馨提示"));
        break;
      }
      ++written;
    }
    // Only rolls that were written move the counter: two rolls from base 1 store 41, and the next
    // run begins at 42. After a failure the refused range is therefore used again.
    settings.Write(settings::kInvNO, std::to_string(base + 20 * uint64_t(written)));
    RebuildRollTable();
    return;
  }
  int handed = 0;
  for (int i = 0; i < count; ++i) {
    // A failure ends the method at once, but the rolls handed out in earlier rounds are already in
    // the table.
    const int status = ::GetOneInvTotal(m_rolls);
    if (status != 0) {
      Warn(SplitErrStatus(status).code == k7link::kErTaxCardResetFailed ? Gbk("请插入用户卡") : ErrorText(status),
           Gbk("温馨提示"));
      return;
    }
    ++handed;
    for (const THandoutInvoice& roll : m_rolls.Items) {
      RollRow row;
      const std::string rollCode = LastChars(roll.InvCode, 12);
      const std::string first = Pad(roll.BeginNo, 8);
      rolls.Find(rollCode, first, row);  // its marks stay
      row.Invoice_NO = rollCode;
      row.Inv_Begin_NO = first;
      row.Inv_End_NO = Pad(roll.EndNo, 8);
      row.Inv_MAC = Pad(roll.InvMac, 8);
      row.Inv_Property = Pad(roll.InvProperty, 2);
      rolls.Put(row);
    }
  }
  Inform(Gbk("发票卷已经分发成功！此次共分发") + std::to_string(handed) + Gbk("本发票！"), Gbk("温馨提示"));
}

// Buys the entered ranges from the tax server and writes each one to the collector. The result is
// not a success flag: it names a roll that the caller may take into use at once, and is empty in
// every other case, also after a good download.
std::optional<RollRow> RollManagement::Download() {
  m_state.server.ServerErrText.clear();
  BusyScope busy(m_ui);
  if (!LinkUp() || !m_session.LoadUserMacInfo()) return std::nullopt;
  std::vector<NetRangeRow> ranges;
  if (!m_ui.EnterNetRanges(ranges) || ranges.empty()) return std::nullopt;
  const TUserMacTime& user = m_state.taxpayer.CurrUserMacTime;
  // Identity and the declaration of details must both succeed before the first purchase. Once a
  // range is bought, the server has counted it, so a late refusal would leave more to undo.
  if (m_business == nullptr || m_business->IdentityVerify(user.CardNo) != 0) {
    Inform(Gbk("身份验证失败！") + m_state.server.ServerErrText, Gbk("温馨提示"));
    return std::nullopt;
  }
  if (m_uploader == nullptr || m_uploader->DeclareDetails() != 0) {
    Inform(Gbk("明细数据申报失败，不能下载发票信息！"), Gbk("温馨提示"));
    return std::nullopt;
  }
  m_state.server.IdentityChecked = true;
  m_ui.Progress(0, static_cast<int>(ranges.size()));
  RollStore rolls(m_dm.ADOConnect());
  int written = 0;
  for (size_t i = 0; i < ranges.size(); ++i) {
    m_roll = THandoutInvoice{ranges[i].code, ranges[i].beginNo, ranges[i].endNo, "", "", ""};
    m_ui.Progress(static_cast<int>(i + 1), static_cast<int>(ranges.size()));
    // A roll the server did not sell was never bought: no notice about
    // writing it goes back.
    if (m_business->NetBuyInvoice(user, m_roll) != 0) continue;
    // m_roll was built without this record, so NetBuyInvoice has to have filled Reserved before
    // the command is sent.
    int status = Short([&] { return ::SetNetInv(m_roll.Reserved); });
    if (IsInDoubt(status) && CollectorHolds(m_roll.InvCode, m_roll.BeginNo, m_roll.EndNo)) status = 0;
    const int32_t code = SplitErrStatus(status).code;
    const std::string where = "\r" + Gbk("发票代码：") + m_roll.InvCode + Gbk("发票开始号：") + m_roll.BeginNo;
    // These codes mean that the collector already knows the range. The table is rebuilt to show
    // what it holds, and this branch sends no notice to the server.
    if (status != 0 && code >= k7link::kErHandOutBadRange && code <= k7link::kErHandOutRollUsed) {
      Warn(Gbk("发票重复分发错误：") + ErrorText(status) + where + Gbk("将自动做恢复操作,请耐心等候！"), Gbk("警告框"));
      if (const int rebuilt = RebuildRollTable(); rebuilt != 0) {
        Warn(Gbk("自动做恢复操作返回错误：") + ErrorText(rebuilt), Gbk("警告框"));
      }
    } else if (status != 0) {
      Warn(Gbk("发票分发错误：") + ErrorText(status) + where + Gbk(",请进行<恢复>操作确认是否已分发此发票段！"),
           Gbk("警告框"));
      // The last argument tells the server the outcome of the write: 1 here after a failure, 0
      // below after success.
      m_business->NetWriteCardNotice(user, m_roll, 1);
    } else {
      ++written;
      RollRow row;
      row.Invoice_NO = LastChars(m_roll.InvCode, 12);
      row.Inv_Begin_NO = Pad(m_roll.BeginNo, 8);
      rolls.Find(row.Invoice_NO, row.Inv_Begin_NO, row);
      row.Inv_End_NO = Pad(m_roll.EndNo, 8);
      row.Inv_MAC = Pad(m_roll.InvMac, 8);
      row.Inv_Property = Pad(m_roll.InvProperty, 2);
      row.MacNO = user.MacNo;
      rolls.Put(row);
      // The roll has arrived, so it must leave the list of pending rolls, or it would still be
      // shown as outstanding.
      rolls.RemovePending(row.Invoice_NO, row.Inv_Begin_NO);
      m_business->NetWriteCardNotice(user, m_roll, 0);
    }
  }
  if (written > 0) {
    Inform(Gbk("发票下载成功！"), Gbk("温馨提示"));
  } else {
    Inform(Gbk("发票下载失败!") + m_state.server.ServerErrText, Gbk("温馨提示"));
  }
  // Runs after failures too, so that the table shows the collector's rolls whatever happened to
  // the single ranges.
  RebuildRollTable();
  const int status = m_session.GetCurInvNo12(m_state.invoice.CurInvNo, m_state.invoice.CurInvCode);
  // Only a collector without a roll in use (or with its roll used up) takes
  // a downloaded roll into use at once.
  if (status == 0 || SplitErrStatus(status).code != k7link::kErNoInvoiceLeft) return std::nullopt;
  std::vector<RollRow> all;
  rolls.List(all);
  // The first roll in list order that is neither in use nor used up is offered, which need not be
  // one of those just downloaded.
  for (const RollRow& row : all) {
    if (!row.Is_CurrUser && !row.Is_Over) return row;
  }
  return std::nullopt;
}

// The server is told first and the collector second. Until the server has agreed, each early
// return leaves the collector and the store as they were; after that, each outcome has to end in
// the store, either by removing the roll or by marking it as no longer usable.
void RollManagement::Surrender(const RollRow& selected) {
  m_state.server.ServerErrText.clear();
  BusyScope busy(m_ui);
  if (selected.Is_Over) {
    Warn(Gbk("该发票卷已经用完，不能缴销！"), Gbk("温馨提示"));
    return;
  }
  if (selected.Inv_Begin_NO.empty()) {
    Warn(Gbk("未选择发票！"), Gbk("温馨提示"));
    return;
  }
  if (!m_ui.Ask(Gbk("您确认要将该段发票缴销么？缴销后该段发票无法使用！"), Gbk("确认框"))) return;
  THandoutInvoice roll{selected.Invoice_NO, selected.Inv_Begin_NO, selected.Inv_End_NO, "", "", ""};
  // A roll in use has already issued part of its numbers, so only the rest is given back: with the
  // range 00000101 to 00000150 and current number 00000121, the surrender starts at 00000121.
  if (selected.Is_CurrUser) {
    std::string no, code;
    const int status = m_session.GetCurInvNo12(no, code);
    if (status != 0) {
      Warn(ErrorText(status), Gbk("温馨提示"));
      return;
    }
    roll.BeginNo = Pad(no, 8);
  }
  // PresetFor and the range dialog work by this flag. It is cleared before the answer is tested,
  // so that a cancelled dialog does not leave later range presets in surrender mode.
  m_state.window.SurrenderMode = true;
  std::string beginNo, endNo;
  const bool isConfirmed = m_ui.ConfirmRange(PresetFor(selected), beginNo, endNo);
  m_state.window.SurrenderMode = false;
  if (!isConfirmed) return;
  const TUserMacTime& user = m_state.taxpayer.CurrUserMacTime;
  if (m_business == nullptr || m_business->IdentityVerify(user.CardNo) != 0) {
    Inform(Gbk("身份验证失败！") + m_state.server.ServerErrText, Gbk("温馨提示"));
    return;
  }
  // A refusal by the server stops here, before the collector is asked to give up the roll.
  if (m_business->NetSurrenderInv(user, roll) != 0) {
    Warn(Gbk("服务器发送缴销命令(0x53)失败\r") + m_state.server.ServerErrText, Gbk("警告框"));
    return;
  }
  int status = Short([&] { return ::SetInvStartNo(roll, "1"); });
  // An unclear answer is settled by the collector's roll list: a roll gone
  // from it was surrendered. A list that cannot be read settles nothing.
  bool isUnknown = false;
  if (IsInDoubt(status)) {
    // A readable list without the roll turns the status into success. A list that still holds it
    // keeps the error and leads to the second failure branch, and an unreadable list leads to the
    // first.
    const std::optional<bool> holds = CollectorHoldsRoll(roll.InvCode, roll.BeginNo, roll.EndNo);
    if (holds.has_value() && !*holds) status = 0;
    isUnknown = !holds.has_value();
  }
  RollStore rolls(m_dm.ADOConnect());
  if (status != 0 && isUnknown) {
    // The roll is recorded as surrendered and marked used up, so that TakeIntoUse refuses it even
    // though the collector may still hold it.
    rolls.AddSurrendered(selected.Invoice_NO, selected.Inv_Begin_NO);
    rolls.SetMarks(selected.Invoice_NO, selected.Inv_Begin_NO, false, true);
    Warn(ErrorText(status) + "\r" +
             Gbk("采集器的应答不明，且无法读取采集器的发票卷，缴销结果未能确认；税局服务器已将该段发票记为缴销，"
                 "该发票段不能再启用，请检查采集器后联系税局处理。"),
         Gbk("警告框"));
    return;
  }
  if (status != 0) {
    // The server already counts the roll as surrendered: it must not be
    // issued on, although the collector still holds it.
    rolls.AddSurrendered(selected.Invoice_NO, selected.Inv_Begin_NO);
    rolls.SetMarks(selected.Invoice_NO, selected.Inv_Begin_NO, false, true);
    Warn(ErrorText(status) + "\r" +
             Gbk("税局服务器已将该段发票记为缴销，但采集器内仍保留该发票段；该发票段不能再启用，请联系税局处理。"),
         Gbk("警告框"));
    return;
  }
  rolls.Remove(selected.Invoice_NO, Pad(roll.BeginNo, 8));
  RebuildRollTable();
  Inform(Gbk("发票缴销成功！请尽快到税局窗口缴销实物发票。"), Gbk("温馨提示"));
}

void RollManagement::ShowReport() {
  if (!LinkUp()) return;
  m_ui.ShowReport();
}

// Declares roll usage for whole days through the collector. The cheap checks on PIN and dates come
// before the collector's clock is read, and the user is asked last, when nothing but the command
// itself can fail.
bool RollManagement::ReportUsage(TDateTime start, TDateTime end, const std::string& pin,
                                 const std::function<void(bool)>& running) {
  BusyScope busy(m_ui);
  if (!LinkUp()) return false;
  // The time of day is cut off, so that a start and an end on the same day count as equal:
  // 45000.25 and 45000.75 both become 45000.
  const auto startDay = static_cast<int64_t>(std::floor(start));
  const auto endDay = static_cast<int64_t>(std::floor(end));
  if (const std::string error = CheckReportInput(pin, startDay, endDay); !error.empty()) {
    Warn(error, Gbk("温馨提示"));
    return false;
  }
  TDateTime now = 0;
  // The collector's clock sets the limit, not the workstation's, as the two may differ.
  if (const int status = ::GetDateTime(now); status != 0) {
    Warn(ErrorText(status), Gbk("温馨提示"));
    return false;
  }
  if (const std::string error = CheckReportEndDay(endDay, static_cast<int64_t>(std::floor(now))); !error.empty()) {
    Warn(error, Gbk("温馨提示"));
    return false;
  }
  if (!m_ui.Ask(Gbk("您确认现在进行发票卷使用数据申报写卡操作么？？？"), Gbk("确认"))) return false;
  // The callback brackets the command and gets false before the status is looked at, so a failed
  // report does not leave the caller in its running state.
  if (running) running(true);
  int reported = 0;
  const int status =
      ::ReportInvoice(static_cast<TDateTime>(startDay), static_cast<TDateTime>(endDay), reported, pin, 0);
  if (running) running(false);
  if (status != 0) {
    Warn(ErrorText(status), Gbk("温馨提示"));
    return false;
  }
  Inform(Gbk("所有发票卷数据申报成功！此次实际共申报") + std::to_string(reported) + Gbk("本发票！"), Gbk("温馨提示"));
  return true;
}

// Leaves trade type change mode, because the flag outlives the form and would otherwise let the
// next TakeIntoUse accept the roll already in use.
void RollManagement::Close() {
  m_session.SyncInvoiceRolls();
  m_state.window.ChangeTradeTypeMode = false;
}

}  // namespace desk
