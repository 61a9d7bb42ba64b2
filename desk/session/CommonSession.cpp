/*
 * Reads the trade type, machine data, current invoice number, issued invoices and roll list from
 * the tax collector and turns them into session values, printer settings and database rows. The
 * loading methods first check that the port is open and linked, then run the collector call under
 * a time-out set around it. Results land in the shared SessionState, where later calls pick them
 * up: RebuildRollTable uses the code and number from LoadCurInvNo and the machine number from
 * LoadUserMacInfo, so those loads belong before it. Another group of methods works from the eighth
 * and ninth digits of an invoice code, without asking the collector.
 */
#include "session/CommonSession.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "K7K8CollectorStatus.h"
#include "core/ErrMsg.h"
#include "core/InvoiceKind.h"
#include "core/Money.h"
#include "core/PrinterKind.h"
#include "log/SendLog.h"
#include "core/SessionState.h"
#include "core/TradeTypeProfile.h"
#include "data/RollStore.h"
#include "data/SystemValues.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::log::WriteSendLog;
namespace settings = base::config::settings;

namespace desk {

namespace {

using base::text::Gbk;

// A status of this unit for "the link is not ready": the operator was told.
constexpr int kNotReady = 1;

std::string ErrorTextOf(int status) {
  std::string text;
  GetErrMsg(status, text);
  return text;
}

// A decimal text as a number; false for anything but digits or a value
// beyond 64 bits, so that no outside text ever throws.
bool ParseDigits(const std::string& text, uint64_t& value) {
  // The largest 19-digit number, 9,999,999,999,999,999,999, still fits in 64 unsigned bits, so the
  // length test alone rules out overflow. Longer texts are refused even when leading zeros make
  // them small. On false, `value` keeps what the caller put there.
  if (!base::text::IsAllDigits(text) || text.size() > 19) return false;
  value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

// Sets the link's time-out around one collector call: the short one for the
// call, the long default again after it.
template <typename Call>
int WithShortTimeOut(Call call) {
  SetTimeOut(kShortTimeOutMs);
  int status = call();
  SetTimeOut(kLongTimeOutMs);
  return status;
}

// Sets the line count and product-number width of the trade type's layout;
// the types without a layout keep what they had.
void ApplyLayout(TaxpayerLink& taxpayer, uint8_t t) {
  const TradeTypeProfile& profile = TradeTypeProfileOf(t);
  if (profile.lineCount) taxpayer.InvLineCount = *profile.lineCount;
  if (profile.productNoWidth) taxpayer.ProductNoWidth = *profile.productNoWidth;
}

// Invoice paper kinds by the code's eighth digit.
constexpr std::array<const char*, 10> kKindNames = {
    " 通用机打平推式发票",     " 通用机打平推式发票",       " 通用机打平推式冠名发票",     " 通用机打定长卷式发票",
    " 通用机打不定长卷式发票", " 通用机打定长卷式冠名发票", " 通用机打定不长卷式冠名发票", " 通用手工发票",
    " 通用定额发票",           " 通用定额有奖发票",
};

// `size` is appended to the paper kind's name; `types` is a comma-separated list of two-digit
// trade types, empty where the paper suits none.
struct SizeRow {
  const char* size;
  const char* types;
};

// Sizes by the ninth digit for the page kinds (eighth digit 0-2), the fixed
// rolls (3, 5) and the variable rolls (4, 6).
constexpr std::array<SizeRow, 10> kPageSizes = {{
    {"", ""},
    {"(210 mm×297 mm)", ""},
    {"(241 mm×177.8 mm)", "04,06,07"},
    {"(210 mm×139.7 mm)", "03,05"},
    {"(190 mm×101.6 mm)", "13"},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
}};
// The row number is the ninth digit itself, so the order of the rows carries meaning: digit 5
// gives "(76mm×152.4mm)" and type "00".
constexpr std::array<SizeRow, 10> kFixedRollSizes = {{
    {"(特殊规格)", ""},
    {"(57mm×127mm)", "01"},
    {"(57mm×152.4mm)", "11"},
    {"(57mm×177.8mm)", ""},
    {"(76mm×127mm)", "02"},
    {"(76mm×152.4mm)", "00"},
    {"(76mm×177.8mm)", "12"},
    {"(82mm×127mm)", ""},
    {"(82mm×152.4mm)", ""},
    {"(82mm×177.8mm)", ""},
}};
// Digits 1 and 2 share a width and type, as do 3 and 4; the row has to be repeated because the
// digit is used directly as the index.
constexpr std::array<SizeRow, 10> kVariableRollSizes = {{
    {"(特殊规格)", ""},
    {"(57mm)", "14"},
    {"(57mm)", "14"},
    {"(76mm)", "01"},
    {"(76mm)", "01"},
    {"(82mm)", ""},
    {"(82mm)", ""},
    {"", ""},
    {"", ""},
    {"", ""},
}};

// The roll layout that characters 8-9 of a roll invoice's code name.

// The tax offices of the province: the bureau itself, its prefectures and
// its directly subordinate branch, by the four digits that follow the first
// character of an invoice code's region.
struct OfficeRow {
  int region;
  const char* office;
};
constexpr std::array<OfficeRow, 23> kOffices = {{
    {4400, "税务局"},           {4401, "澜川市税务局"},     {4402, "青岚市税务局"}, {4403, "临嵩市税务局"},
    {4404, "汐源市税务局"},     {4405, "北澄市税务局"},     {4406, "云枫市税务局"}, {4407, "石泮市税务局"},
    {4408, "岚坪市税务局"},     {4409, "溪陵市税务局"},     {4410, "棠湾市税务局"}, {4411, "泽阳市税务局"},
    {4412, "白沙市税务局"},     {4413, "霁川市税务局"},     {4414, "松岭市税务局"}, {4415, "钧台市税务局"},
    {4416, "沅浦市税务局"},     {4417, "梧丘市税务局"},     {4418, "洛渚市税务局"}, {4419, "岩汀市税务局"},
    {4420, "翠屏自治州税务局"}, {4421, "雁泽自治州税务局"}, {4490, "直属税务分局"},
}};
// This region must keep a row in kOffices: RegionTitleOf takes its fallback office from that row
// and dereferences it without a test.
constexpr int kCapitalRegion = 4401;

}  // namespace

InvoiceIssuer SessionIssuer(const SessionState& state) {
  InvoiceIssuer issuer;
  issuer.isRedMode = state.invoice.RedInvoiceMode;
  issuer.payeeName = state.invoice.PayeeName;
  issuer.macTime = state.taxpayer.CurrUserMacTime;
  issuer.levyRate = state.taxpayer.LevyRate;
  return issuer;
}

void SessionReadBack::StoreReadBack(TInvDatas& list) { m_store.StoreReadBack(list, SessionIssuer(m_state)); }

std::string LastChars(const std::string& text, size_t count) {
  return text.size() > count ? text.substr(text.size() - count) : text;
}

bool CheckReaderReady(const SessionState& state, SessionUi& ui) {
  if (state.taxpayer.ReaderOpened && state.taxpayer.ReaderLinked) return true;
  ui.Warn(Gbk("串口尚未初始化或未联机，请先打开串口！"));
  return false;
}

// The first character is skipped: "144031" yields 4403 and that region's office. A text shorter
// than five characters, or one with a non-digit among the four, leaves the region at 0, which
// matches no row and so ends at the capital's office.
std::string RegionTitleOf(const std::string& regionText) {
  int region = 0;
  uint64_t value = 0;
  if (regionText.size() >= 5 && ParseDigits(regionText.substr(1, 4), value)) region = static_cast<int>(value);
  const OfficeRow* capital = nullptr;
  for (const OfficeRow& row : kOffices) {
    if (row.region == region) return Gbk(std::string("Zelmaro省") + row.office);
    // The capital's row is remembered in passing, so one scan serves both the match and the
    // fallback.
    if (row.region == kCapitalRegion) capital = &row;
  }
  return Gbk(std::string("Zelmaro省") + capital->office);
}

// `store` may be null; CheckOrigInvoice then judges an original without storing it.
CollectorSession::CollectorSession(TDm_Tax& dm, SessionState& state, SessionUi& ui, ReadBackStore* store)
    : m_dm(dm), m_state(state), m_ui(ui), m_store(store) {}

// TradeType is written only after a successful read, so SaveTradeType can pass CurTradeType itself
// and keep the old type on failure.
int CollectorSession::ReadTradeType(uint8_t& TradeType) {
  if (!CheckReaderReady(m_state, m_ui)) return kNotReady;
  uint8_t t = 0;
  const int status = WithShortTimeOut([&] { return ::GetTradeType(t); });
  if (status != 0) {
    m_ui.Warn(ErrorTextOf(status));
    return status;
  }
  // The top two bits must be read before the mask below removes them. For example 0x45 shifts to
  // 1, which sets the flag, and leaves type 5; 0x85 shifts to 2, which clears the flag, and also
  // leaves type 5.
  m_state.taxpayer.ExtLayoutFlag = (t >> 6) == 1;
  t &= 0x3F;
  TradeType = t;
  // A successful read leaves the link at the short time-out.
  SetTimeOut(kShortTimeOutMs);
  ApplyLayout(m_state.taxpayer, t);

  // On reading, a roll type takes its named-invoice flag from the settings and a page type gets 0;
  // SaveTradeType passes the opposite pair, 0 and 1.
  ApplyPrinter(t, IsPrinterKindFromSettings(t, m_state.taxpayer.CollectorVersion), m_settings.Read(settings::kGMType),
               0);
  return 0;
}

void CollectorSession::SaveTradeType() {
  const int status = ReadTradeType(m_state.taxpayer.CurTradeType);
  if (status != 0) {
    if (status != kNotReady) m_ui.Warn(ErrorTextOf(status));
    return;
  }
  // A type that cannot be recorded ends the saving here, so the printer values stay as
  // ReadTradeType set them.
  if (!m_settings.Write(settings::kTradeType, m_state.taxpayer.CurTradeType)) {
    m_ui.Warn(Gbk("测试页发票行业类型有误，请手工修改用户文件！"));
    return;
  }
  const uint8_t t = m_state.taxpayer.CurTradeType;
  ApplyLayout(m_state.taxpayer, t);
  // Saving knows no firmware test: trade type 3 always follows the settings,
  // the roll types drop the named-invoice layout and the page types take it.
  ApplyPrinter(t, TradeTypeProfileOf(t).printer == PrinterRule::FirmwareRule, 0, 1);
}

void CollectorSession::ApplyPrinter(uint8_t t, bool isFromSettings, int rollGMType, int pageGMType) {
  const TradeTypeProfile& profile = TradeTypeProfileOf(t);
  // The roll rule is tested first, so `isFromSettings` has no effect on a roll type. Each branch
  // sets all three printer values, leaving nothing over from the previous trade type.
  if (profile.printer == PrinterRule::Roll) {
    m_state.printer.UseRollPrinter = 1;
    m_state.printer.RollPaperKind = profile.rollPaperKind;
    m_state.printer.PrintGMType = rollGMType;
  } else if (isFromSettings) {
    m_state.printer.UseRollPrinter = m_settings.Read(settings::kPrinterType);
    m_state.printer.RollPaperKind = m_settings.Read(settings::kPrintLen);
    m_state.printer.PrintGMType = m_settings.Read(settings::kGMType);
  } else {
    m_state.printer.UseRollPrinter = 0;
    m_state.printer.RollPaperKind = 0;
    m_state.printer.PrintGMType = pageGMType;
  }
}

// The code is shortened only on success, so it has the 12-character form in which roll rows are
// keyed.
int CollectorSession::GetCurInvNo12(std::string& InvNo, std::string& InvCode) {
  const int status = ::GetCurrInvNO(InvNo, InvCode);
  if (status == 0) InvCode = LastChars(InvCode, 12);
  return status;
}

// UserInfoLoaded is cleared first and set again only at the very end. The taxpayer values are
// filled before the database is checked, so after a false return they may already belong to the
// connected collector; callers must go by the result or the flag, not by filled fields.
bool CollectorSession::LoadUserMacInfo() {
  m_state.taxpayer.UserInfoLoaded = false;
  if (!CheckReaderReady(m_state, m_ui)) return false;
  const int status = WithShortTimeOut([&] { return ::GetUserMacTime(m_state.taxpayer.CurrUserMacTime); });
  if (status != 0) {
    m_ui.Warn(ErrorTextOf(status));
    return false;
  }
  uint64_t limitFen = 0, station = 0;
  const std::string stationHex = m_state.taxpayer.CurrUserMacTime.StationNo;
  // The station number arrives as hexadecimal text. Fifteen digits take at most 60 bits, so the
  // conversion below cannot overflow; "1F" becomes the decimal text "31".
  const bool isStationHex = !stationHex.empty() && stationHex.size() <= 15 &&
                            std::all_of(stationHex.begin(), stationHex.end(), base::text::IsHexDigit);
  if (!ParseDigits(m_state.taxpayer.CurrUserMacTime.InvMoney, limitFen) || !isStationHex) {
    m_ui.Warn(Gbk("采集器返回的用户信息有误！"));
    return false;
  }
  station = std::strtoull(stationHex.c_str(), nullptr, 16);
  m_state.taxpayer.NextTaxDate = m_state.taxpayer.CurrUserMacTime.NextTaxDate;
  m_state.taxpayer.InvoiceLimit = limitFen;
  m_state.taxpayer.TaxpayerName = m_state.taxpayer.CurrUserMacTime.CompName;
  m_state.taxpayer.TaxNo = m_state.taxpayer.CurrUserMacTime.TaxNo;
  m_state.taxpayer.MachineNo = m_state.taxpayer.CurrUserMacTime.MacNo;
  m_state.taxpayer.StationNo = std::to_string(station);

  SystemValues values(m_dm);
  UserInfoRow row;
  // A negative result is a failed read, while 0 means there is no user row and leads on to the
  // binding below.
  const int found = values.ReadUserInfo(row);
  if (found < 0) {
    m_ui.Warn(Gbk("读取用户信息表失败！"));
    return false;
  }
  const std::string machine = base::text::TrimBlanks(m_state.taxpayer.MachineNo);
  const std::string stored = base::text::TrimBlanks(row.MAC_NO);
  // Twelve or more stored characters count as a binding, and only the last 12 are compared, so a
  // longer prefix on either side does not matter. Anything shorter counts as unbound and is
  // overwritten with this collector's number. A mismatch has to return without reaching that
  // write, or the database would be bound to the other machine.
  if (found > 0 && stored.size() > 11) {
    if (LastChars(stored, 12) != LastChars(machine, 12)) {
      m_ui.Warn(Gbk("当前机器号与当前使用系统数据表内保存不一致，将不能开票"));
      return false;
    }
  } else if (values.WriteMachineNo(machine) != db::kDbOk) {
    // A database without its user row is bound on first use like an unbound one.
    m_ui.Warn(Gbk("读取用户信息表失败！"));
    return false;
  }
  m_state.taxpayer.CompBank = row.Bank;
  m_state.taxpayer.CompAddr = row.Addr;
  m_state.taxpayer.CompTel = row.Tel;
  m_state.taxpayer.CompAccount = row.Account;
  // A rate that does not parse becomes the default Decimal instead of failing the load.
  m_state.taxpayer.LevyRate = ParseDecimal(row.ZSL).value_or(Decimal{});
  m_state.taxpayer.TaxStationName = base::text::TrimBlanks(row.StationName);
  m_state.taxpayer.UserInfoLoaded = true;
  return true;
}

bool CollectorSession::LoadCurInvNo() {
  BusyScope busy(m_ui);
  if (!CheckReaderReady(m_state, m_ui)) return false;
  // Region 0000 is not in the office table, so this start value gives the capital's title when no
  // code can be found.
  std::string regionText = "00000";
  bool isLoaded = false;
  // Clearing the number first keeps a failed read from leaving the previous invoice number in the
  // session.
  m_state.invoice.CurInvNo.clear();
  const int status =
      WithShortTimeOut([&] { return GetCurInvNo12(m_state.invoice.CurInvNo, m_state.invoice.CurInvCode); });
  if (status != 0) {
    // Without an answer from the collector, the region is taken from the last invoice code in the
    // database; if that lookup fails too, the start value stands.
    if (std::string lastCode; InvoiceStore(m_dm).LastInvoiceCode(lastCode)) regionText = LastChars(lastCode, 12);
    SyncInvoiceRolls();
    m_ui.Warn(ErrorTextOf(status));
  } else if (!base::text::IsAllDigits(m_state.invoice.CurInvNo) || m_state.invoice.CurInvNo.size() > 8 ||
             !base::text::IsAllDigits(m_state.invoice.CurInvCode)) {
    // A number beyond eight digits means the roll is used up; a text that is
    // no number is no invoice number at all.
    m_ui.Warn(Gbk("采集器返回的当前发票号码或代码有误！"));
  } else {
    // Padding gives the number the eight-digit form RebuildRollTable uses for roll bounds: "123"
    // becomes "00000123".
    m_state.invoice.CurInvNo = base::text::PadStr(m_state.invoice.CurInvNo, "0", "L", 8);
    regionText = LastChars(m_state.invoice.CurInvCode, 12);
    if (RollStore(m_dm.ADOConnect()).HoldsNumber(m_state.invoice.CurInvCode, m_state.invoice.CurInvNo)) {
      m_state.invoice.InvNoLoaded = true;
      isLoaded = true;
    } else {
      // The collector's roll is not in the main roll table: bring the
      // backup's up to date; the caller then opens the roll management.
      SyncInvoiceRolls();
    }
  }
  // The title is set on failure as well as success; only an unready link returns before this
  // point.
  m_state.invoice.RegionTitle = RegionTitleOf(regionText);
  return isLoaded;
}

// True means the original was found, not that it may be used: a red-letter, void or unknown kind
// also returns true, with OrigInvNormal false. Callers must check that flag before they go on.
bool CollectorSession::CheckOrigInvoice(const std::string& InvNo, const std::string& InvCode,
                                        const std::string& actionGbk) {
  if (!CheckReaderReady(m_state, m_ui)) return false;
  TInvDatas list;
  // Set explicitly because a successful ReadTradeType leaves the link at the short time-out, and
  // this search is given the long one.
  SetTimeOut(kLongTimeOutMs);
  // The same number as start and end narrows the range to one invoice.
  const int status = ::GetInvByNo(InvNo, InvNo, InvCode, list);
  SetTimeOut(kLongTimeOutMs);
  if (status != 0 || list.Items.empty()) {
    m_state.invoice.OrigInvFound = false;
    // No matching record is an ordinary answer and is not logged; other collector errors are.
    if (status != 0 && SplitErrStatus(status).code != k7link::kErNoMatchingRecord) {
      WriteSendLog(Gbk("未找到原票记录，不能作") + actionGbk + "; " + ErrorTextOf(status));
    }
    return false;
  }
  m_state.invoice.OrigInvFound = true;
  m_state.invoice.OrigInvNormal = true;
  uint64_t number = 0;
  if (!ParseDigits(list.Items[0].InvKind, number)) number = 0;
  // Kinds above 3 become no kind at all. They fall to the else branch below, which marks the
  // original as not normal but shows no message, since neither warning matches.
  const std::optional<InvoiceKind> kind = number > 3 ? std::nullopt : InvoiceKindOf(static_cast<int64_t>(number));
  if (kind && MayBeReferenced(*kind)) {
    if (m_store != nullptr) m_store->StoreReadBack(list);
  } else {
    m_state.invoice.OrigInvNormal = false;
    if (kind == InvoiceKind::RedLetter) m_ui.Warn(Gbk("原发票是退票, 不能再次") + actionGbk + Gbk("。"));
    if (kind == InvoiceKind::Void) m_ui.Warn(Gbk("原发票是废票, 不能再次") + actionGbk + Gbk("。"));
  }
  return true;
}

int CollectorSession::SyncInvoiceRolls() { return RebuildRollTable(RollTable::Backup); }

int CollectorSession::RebuildMainInvoiceArea(TInvTotal* rolls) { return RebuildRollTable(RollTable::Main, rolls); }

// The result is the collector's status alone. When the database rebuild fails, that is written to
// the log and the status, 0 by then, is still returned, so 0 does not prove that the table was
// rebuilt.
int CollectorSession::RebuildRollTable(RollTable which, TInvTotal* listed) {
  if (!CheckReaderReady(m_state, m_ui)) return kNotReady;
  TInvTotal rolls;
  const int status = WithShortTimeOut([&] { return ::GetInvTotal("2", 0, rolls); });
  if (status != 0) return status;
  // The caller gets the collector's full list, including rolls that the loop below leaves out of
  // the table.
  if (listed != nullptr) *listed = rolls;
  const bool isMain = which == RollTable::Main;
  db::Database& conn = isMain ? m_dm.ADOConnect() : m_dm.BkConnection();
  auto failed = [&] {
    WriteSendLog(Gbk("发票卷表更新失败: ") + conn.LastError().text);
    return status;
  };
  std::vector<RollRow> rows;
  for (const THandoutInvoice& roll : rolls.Items) {
    uint64_t first = 0;
    // A roll whose first number is zero or not a decimal number gets no row.
    if (!ParseDigits(roll.BeginNo, first) || first == 0) continue;
    RollRow row;
    row.Invoice_NO = LastChars(roll.InvCode, 12);
    row.Inv_Begin_NO = base::text::PadStr(roll.BeginNo, "0", "L", 8);
    row.Inv_End_NO = base::text::PadStr(roll.EndNo, "0", "L", 8);
    row.Inv_MAC = base::text::PadStr(roll.InvMac, "0", "L", 8);
    row.Inv_Property = base::text::PadStr(roll.InvProperty, "0", "L", 2);
    row.MacNO = isMain ? std::string() : m_state.taxpayer.CurrUserMacTime.MacNo;
    // The main table reads a property other than 0 as a used-up roll; a
    // property that is no decimal number counts as not 0 when any of its
    // digits is.
    if (isMain && row.Inv_Property.find_first_not_of('0') != std::string::npos) {
      // For example property "3" is padded to "03", marks the roll as used up and is then stored
      // as "00". The backup table keeps "03" and sets no mark.
      row.Is_Over = true;
      row.Inv_Property = "00";
    }
    rows.push_back(std::move(row));
  }
  // The roll management marks the roll that holds the current number as the
  // one in use.
  const std::string currentNo = isMain ? m_state.invoice.CurInvNo : std::string();
  RollStore store(conn);
  if (store.Rebuild(rows, LastChars(m_state.invoice.CurInvCode, 12), currentNo) != db::kDbOk) return failed();
  // This follows the rebuild because it works on the rows just written, and it applies to the main
  // table only.
  if (isMain) store.MarkSurrenderedUsedUp();
  return status;
}

// The call's status is dropped, and `b` starts at 0 so that a call that writes nothing yields 0.
// The test takes in both top bits: 130 gives 64 here, whereas ReadTradeType sets ExtLayoutFlag
// only for 64 to 127.
int CollectorSession::GetTradeTypeExt() {
  uint8_t b = 0;
  WithShortTimeOut([&] { return ::GetTradeType(b); });
  WriteSendLog("GetTradeType(OrigTradeType):::" + std::to_string(b));
  const int result = b >= 64 ? 64 : 0;
  WriteSendLog("Result:" + std::to_string(result));
  return result;
}

int CollectorSession::CollectorTradeType(uint8_t& tradeType) {
  // The two flags are tested directly because CheckReaderReady would show a message, and this
  // query reports through its status alone.
  if (!m_state.taxpayer.ReaderOpened || !m_state.taxpayer.ReaderLinked) return kNotReady;
  uint8_t b = 0;
  const int status = WithShortTimeOut([&] { return ::GetTradeType(b); });
  if (status == 0) tradeType = b & 0x3F;
  return status;
}

int CollectorSession::TradeTypeExtConst(int) { return 64; }

// Positions 8 and 9 are indexes 7 and 8, so at least nine characters are needed. On false a
// message has been shown and d8 and d9 are unchanged.
bool CollectorSession::CodeDigits(const std::string& code, int& d8, int& d9) {
  if (code.size() < 9 || code[7] < '0' || code[7] > '9' || code[8] < '0' || code[8] > '9') {
    m_ui.Warn(Gbk("发票代码有误，无法判断发票种类！"));
    return false;
  }
  d8 = code[7] - '0';
  d9 = code[8] - '0';
  return true;
}

// Both texts are cleared first, so a refused code leaves them empty. With eighth digit 0 and ninth
// digit 2, KindText ends in "(241 mm×177.8 mm)", Types is "04,06,07" and the result is true. False
// therefore covers valid codes of other papers too.
bool CollectorSession::InvKindByCode(const std::string& InvCode, std::string& KindText, std::string& Types) {
  KindText.clear();
  Types.clear();
  const std::string code = base::text::TrimBlanks(InvCode);
  int d8 = 0, d9 = 0;
  if (code.empty() || !CodeDigits(code, d8, d9)) return false;
  // Eighth digits 7 to 9 have no size table; the pointer stays null, and KindText is the kind name
  // alone with Types empty.
  const SizeRow* size = nullptr;
  if (d8 <= 2) {
    size = &kPageSizes[d9];
  } else if (d8 == 3 || d8 == 5) {
    size = &kFixedRollSizes[d9];
  } else if (d8 == 4 || d8 == 6) {
    size = &kVariableRollSizes[d9];
  }
  KindText = Gbk(std::string(kKindNames[d8]) + (size != nullptr ? size->size : ""));
  if (size != nullptr) Types = size->types;
  // Asking for the kind also changes state: each accepted code overwrites the session's printer
  // values and the saved settings. TradeTypesOfCode is the way to ask without that.
  SavePrinterTypeByCode(code);
  return d8 <= 2 && d9 == 2;
}

std::string CollectorSession::TradeTypesOfCode(const std::string& InvCode) {
  const std::string code = base::text::TrimBlanks(InvCode);
  // The digit test is repeated here because CodeDigits shows a message and needs an object, while
  // this method is static and silent.
  if (code.size() < 9 || code[7] < '0' || code[7] > '9' || code[8] < '0' || code[8] > '9') return {};
  const int d8 = code[7] - '0';
  const size_t d9 = static_cast<size_t>(code[8] - '0');
  if (d8 <= 2) return kPageSizes[d9].types;
  if (d8 == 3 || d8 == 5) return kFixedRollSizes[d9].types;
  if (d8 == 4 || d8 == 6) return kVariableRollSizes[d9].types;
  return {};
}

// A blank or refused code returns before anything changes. Otherwise the session values are set
// first and then saved under the three keys that ApplyPrinter reads back for trade types whose
// printer follows the settings.
void CollectorSession::SavePrinterTypeByCode(const std::string& InvCode) {
  const std::string code = base::text::TrimBlanks(InvCode);
  int d8 = 0, d9 = 0;
  if (code.empty() || !CodeDigits(code, d8, d9)) return;
  PrinterKindByCode(code, m_state.printer.UseRollPrinter, m_state.printer.PrintGMType, m_state.printer.RollPaperKind);
  m_settings.Write(settings::kGMType, m_state.printer.PrintGMType);
  m_settings.Write(settings::kPrinterType, m_state.printer.UseRollPrinter);
  m_settings.Write(settings::kPrintLen, m_state.printer.RollPaperKind);
}

}  // namespace desk
