/*
 * Drives the collector for engineering work: raw card commands, audit commands, hardware tests,
 * and long runs that issue sample invoices. The single commands write their outcome to the log of
 * a page, while the runs report through boxes and the optional progress and status callbacks. A
 * run first reads the tax items, then StartRun resets the roll counters and reads the clock,
 * LocateRoll finds the place in the current roll, and the loop issues invoices, takes new rolls
 * and moves the collector's date on. The roll position, roll size, last number read and tax items
 * are members shared by these steps, so their order matters.
 */
#include "device/EngineeringFlow.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "K7K8CollectorStatus.h"
#include "core/CardTaxIndex.h"
#include "core/ErrMsg.h"
#include "data/RollStore.h"
#include "device/UserInfoFlow.h"
#include "operations/MainWindowFlow.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using base::text::Gbk;

// The sample product number and buyer tax number of the sample invoices.
constexpr char kSampleNo[] = "12345678901234567890";
constexpr char kSampleBuyer[] = "示范测试商贸有限公司";
constexpr char kSampleAmountBuyer[] = "示范测试工程有限公司";

// Reads a number from typed or stored text. Text that does not parse gives `fallback`, so each
// caller chooses what an empty or malformed field means.
long long NumberOf(const std::string& text, long long fallback) {
  long long v = 0;
  return base::text::ParseSpacedNumber(base::text::TrimSpaces(text), v) ? v : fallback;
}

// Eight digits with leading zeros, 123 becoming "00000123". The roll table's numbers are written
// this way so that RollQuery can compare them as text.
std::string Pad8(long long v) {
  char text[24];
  std::snprintf(text, sizeof text, "%08lld", v);
  return text;
}

std::string Right(const std::string& text, int width) { return base::text::PadStr(text, " ", "R", width); }

}  // namespace

// Builds the command to send: spaces go, letters become capitals, and unless the typed text
// already has its prefix one is chosen from the first four digits. "00 84 00 00 08" becomes
// "DB0084000008", while "00 a4 00 00" becomes "DA00A40000".
std::string ApduCommand(const std::string& typed, bool hasPrefix) {
  std::string command;
  for (char c : typed) {
    if (c == ' ') continue;
    command += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (hasPrefix) return command;
  const std::string head = command.substr(0, 4);
  const bool isFiscal = head == "0084" || head == "00B0" || head == "00B2" || head == "00C0";
  return (isFiscal ? "DB" : "DA") + command;
}

// Puts a space after each two characters, "9000" becoming "90 00 ". An odd last character stands
// alone, since substr stops at the end of the text.
std::string HexBytePairs(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) out += hex.substr(i, 2) + " ";
  return out;
}

EngineeringFlow::EngineeringFlow(TDm_Tax& dm, SessionState& state, DeviceUi& ui, CollectorSession& session,
                                 DeviceCollector* collector)
    : m_dm(dm), m_state(state), m_ui(ui), m_session(session), m_collector(collector) {}

void EngineeringFlow::Box(const std::string& text) { m_ui.Box(text, Gbk("温馨提示"), BoxIcon::Warning); }

void EngineeringFlow::Log(EngPage page, const std::string& text) {
  if (OnLog) OnLog(page, text);
}

std::string EngineeringFlow::ErrorText(int status) const {
  std::string text;
  GetErrMsg(status, text);
  return text;
}

// Both the open port and the link are required. The runs meet this check through ReadTaxItems,
// before they send anything else to the collector.
bool EngineeringFlow::LinkReady() {
  if (m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked) return true;
  Box(Gbk("串口尚未初始化或未联机，请先打开串口！"));
  return false;
}

// A failure is logged with the text as typed. A success shows the command as it was really sent,
// prefix included.
void EngineeringFlow::SendApdu(const std::string& typed, bool hasPrefix) {
  const std::string command = ApduCommand(typed, hasPrefix);
  std::string answer;
  const int rc = m_collector->SendAPDUCmd(command, answer);
  if (rc != 0) {
    Log(EngPage::Apdu, typed + Gbk("，error:") + ErrorText(rc));
    return;
  }
  Log(EngPage::Apdu, Gbk("您发送命令是：") + command);
  Log(EngPage::Apdu, Gbk("命令返回值是：") + HexBytePairs(answer));
}

void EngineeringFlow::ResetCard() {
  std::string answer;
  const int rc = m_collector->SendResetCmd(answer);
  if (rc != 0) {
    Log(EngPage::Apdu, Gbk("复位响应error:") + ErrorText(rc));
    return;
  }
  Log(EngPage::Apdu, Gbk("复位命令返回值是：") + HexBytePairs(answer));
}

void EngineeringFlow::PowerOn() {
  const int rc = m_collector->CardTurnOn();
  Log(EngPage::Apdu, rc == 0 ? Gbk("上电成功") : Gbk("上电失败，") + ErrorText(rc));
}

void EngineeringFlow::PowerOff() {
  const int rc = m_collector->CardTurnOff();
  Log(EngPage::Apdu, rc == 0 ? Gbk("下电成功") : Gbk("下电失败，") + ErrorText(rc));
}

// Fills `lines` with a heading and one line per kept item, and leaves the whole card table in
// m_taxItems for the invoice methods. On failure `lines` stays empty, which RunByDays relies on
// instead of the return value.
bool EngineeringFlow::ReadTaxItems(std::vector<std::string>& lines) {
  BusyScope busy(m_ui);
  lines.clear();
  if (!LinkReady()) return false;
  m_taxItems = TTaxItem{};
  const int rc = m_collector->GetTaxItem(m_taxItems);
  if (rc != 0) {
    Box(ErrorText(rc));
    return false;
  }
  lines.push_back(Right(Gbk("索引号"), 8) + "|" + Right(Gbk("税目编码"), 12) + "|" + Right(Gbk("税率"), 8) + "|" +
                  Gbk("税种名称"));
  for (const TTaxItemDTL& item : m_taxItems.Items) {
    // Skipped items are missing from `lines` but keep their place in m_taxItems, so a position in
    // the one is not a position in the other.
    if (!IsKeptCardTaxItem(item)) continue;
    lines.push_back(Right(item.TaxItemIndex, 7) + "|" + Right(item.TaxItemNO, 12) + "|" + Right(item.TaxRate, 8) + "|" +
                    base::text::TrimSpaces(item.ItemCName));
  }
  if (OnStatus) OnStatus(Gbk("读取税目信息操作成功"));
  return true;
}

// Two decimal numbers as eight hex digits each: "1" and "255" give "00000001000000FF". Text that
// is no number counts as 0, and only the low 32 bits are kept, so each half has a fixed width.
std::string EngineeringFlow::AuditContent(const std::string& from, const std::string& to) {
  auto hex8 = [](const std::string& text) {
    const long long v = NumberOf(text, 0);
    char out[24];
    std::snprintf(out, sizeof out, "%08llX", static_cast<unsigned long long>(v) & 0xFFFFFFFFULL);
    return std::string(out);
  };
  return hex8(from) + hex8(to);
}

void EngineeringFlow::SendAudit(const std::string& cmdHex, const std::string& content) {
  unsigned code = 0;
  const std::string t = base::text::TrimSpaces(cmdHex);
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), code, 16);
  std::string frame;
  for (char c : content) frame += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // PortCheck takes the frame by reference and may change it. This copy keeps the content as it
  // was for the error line, while the success line shows the frame after the call.
  const std::string sent = frame;
  std::string answer;
  // The command code must be hex to its last character and fit in one byte. "1G" stops at the G
  // and "100" exceeds FF; both give -13 without reaching the collector.
  const int rc = ec != std::errc() || end != t.data() + t.size() || code > 0xFF
                     ? -13
                     : m_collector->PortCheck(static_cast<uint8_t>(code), frame, answer);
  if (rc != 0) {
    Log(EngPage::Audit, sent + Gbk("，error:") + ErrorText(rc));
    return;
  }
  Log(EngPage::Audit, Gbk("发送命令是：") + frame);
  Log(EngPage::Audit, Gbk("命令返回值是：") + answer);
}

void EngineeringFlow::RunHardwareTest(HardwareTest test, const std::string& captionGbk) {
  int rc = 0;
  switch (test) {
    case HardwareTest::Usb:
      rc = m_collector->TestUsb();
      break;
    case HardwareTest::UserCard:
      rc = m_collector->TestUcard();
      break;
    case HardwareTest::FiscalCard:
      rc = m_collector->TestScard();
      break;
    case HardwareTest::Battery:
      rc = m_collector->TestBatt();
      break;
  }
  Log(EngPage::Hardware, rc == 0 ? captionGbk + Gbk("成功") : captionGbk + Gbk("失败，") + ErrorText(rc));
}

void EngineeringFlow::UploadReport(const std::string& captionGbk) {
  std::string report;
  const int rc = m_collector->TestReport(report);
  if (rc != 0) {
    Log(EngPage::Hardware, captionGbk + Gbk("失败，") + ErrorText(rc));
    return;
  }
  static const char* const kParts[4] = {"掉电", "USB", "用户卡座", "税控卡座"};
  for (size_t i = 0; i < 4; ++i) {
    // Each part has two characters in the report, in the order of kParts. With "01010001" the
    // third part reads "00" and is logged as failed, and so is a part that a short report does not
    // reach.
    const std::string flag = report.size() >= 2 * i + 2 ? report.substr(2 * i, 2) : std::string();
    Log(EngPage::Hardware, Gbk(kParts[i]) + (NumberOf(flag, -1) == 1 ? Gbk("检测成功") : Gbk("检测失败")));
  }
}

// On failure m_curInvNoText keeps the number read before. The status is returned unchanged,
// because TakeNextRoll looks in it for the code that says no invoice is left.
int EngineeringFlow::ReadCurrentNumber() {
  std::string number;
  const int rc = m_session.GetCurInvNo12(number, m_state.invoice.CurInvCode);
  if (rc == 0) m_curInvNoText = number;
  return rc;
}

// Finds the stored roll whose range, both ends included, holds m_curInvNoText. The outputs are
// left untouched when no roll matches.
bool EngineeringFlow::RollQuery(std::string& code, std::string& beginNo, std::string& endNo) {
  std::vector<RollRow> rows;
  RollStore(m_dm.ADOConnect()).List(rows);
  // The comparison below is between texts, so the number must have the same eight digits as the
  // stored ends; "99" would otherwise sort after "00000100".
  const std::string number = base::text::PadStr(m_curInvNoText, "0", "L", 8);
  for (const RollRow& r : rows) {
    if (r.Inv_Begin_NO <= number && r.Inv_End_NO >= number) {
      code = r.Invoice_NO;
      beginNo = r.Inv_Begin_NO;
      endNo = r.Inv_End_NO;
      return true;
    }
  }
  return false;
}

void EngineeringFlow::LocateRoll() {
  // Set to zeros first so that a failed read does not leave a number from an earlier run to be
  // looked up.
  m_curInvNoText = "00000000";
  ReadCurrentNumber();
  std::string code, beginNo, endNo;
  // Without a match, position 1 and size 0 from StartRun stand, which makes the run ask for a roll
  // before its first invoice.
  if (!RollQuery(code, beginNo, endNo)) return;
  const long long number = NumberOf(m_curInvNoText, 0), first = NumberOf(beginNo, 0), last = NumberOf(endNo, 0);
  // Positions count from 1: number 105 in the roll 101 to 200 gives position 5 and size 100.
  m_rollPos = static_cast<int>(number - first + 1);
  m_rollSize = static_cast<int>(last - first + 1);
}

// Returns false like other failures of TakeNextRoll but also sets the flag. The runs stop on the
// flag; after a failure without it they still try the next invoice.
bool EngineeringFlow::RollNotStored() {
  m_isRollStoreFailed = true;
  Box(Gbk("发票卷数据保存失败！") + "\r" + m_dm.ADOConnect().LastError().text);
  return false;
}

// Hands the collector the first stored roll that is not over, refilling an empty stock from the
// card beforehand. On success the position is 1 and the size is that of the new roll. False means
// that no roll was set.
bool EngineeringFlow::TakeNextRoll(bool check, int rollsPerRefill) {
  // With `check`, a roll is taken only when the collector reports that no invoice is left. For
  // another status the method returns true and the counters stay as they are.
  if (check && SplitErrStatus(ReadCurrentNumber()).code != k7link::kErNoInvoiceLeft) return true;
  RollStore rolls(m_dm.ADOConnect());
  std::vector<RollRow> rows;
  rolls.List(rows);
  const RollRow* next = nullptr;
  for (const RollRow& r : rows) {
    if (!r.Is_Over) {
      next = &r;
      break;
    }
  }
  RollRow roll;
  if (next) {
    roll = *next;
  } else {
    // The stock is empty: refill it from the card, roll by roll.
    if (rolls.Rebuild({}, "", "") != db::kDbOk) return RollNotStored();
    // `i` counts requests to the card, and one answer may hold several rolls, each stored as its
    // own row.
    for (int i = 1; i <= rollsPerRefill; ++i) {
      TInvTotal list;
      int rc = m_collector->GetOneInvTotal(list);
      if (rc != 0) {
        Box(Gbk("分发发票出错,系统将重试，请确保插入合法用户卡！"));
        // Emptied before the second attempt, so nothing the failed one may have written is stored
        // as a roll.
        list = TInvTotal{};
        rc = m_collector->GetOneInvTotal(list);
        if (rc != 0) {
          Box(ErrorText(rc));
          // A second failure ends only the refill. Rolls stored by earlier requests remain and can
          // still be used below.
          break;
        }
      }
      for (const THandoutInvoice& h : list.Items) {
        RollRow row;
        // The roll table keeps the last twelve characters of a code.
        row.Invoice_NO = LastChars(h.InvCode, 12);
        row.Inv_Begin_NO = Pad8(NumberOf(h.BeginNo, 0));
        row.Inv_End_NO = Pad8(NumberOf(h.EndNo, 0));
        row.Inv_MAC = base::text::PadStr(h.InvMac, "0", "L", 8);
        row.Inv_Property = base::text::PadStr(h.InvProperty, "0", "L", 2);
        if (rolls.Put(row) != db::kDbOk) return RollNotStored();
        if (OnStatus) OnStatus(Gbk("正在分发第") + std::to_string(i) + Gbk("本发票，发票开始号:") + row.Inv_Begin_NO);
      }
    }
    rows.clear();
    rolls.List(rows);
    if (rows.empty()) return false;
    roll = rows.front();
  }
  // The marks are stored before the roll goes to the collector, so a failed store stops here and
  // the collector never receives a roll whose marks were not saved.
  if (rolls.SetMarks(roll.Invoice_NO, roll.Inv_Begin_NO, false, true) != db::kDbOk) return RollNotStored();
  // The collector gets another form than the table holds: the code is padded back to 20 characters
  // and the numbers lose their leading zeros, "00000101" becoming "101".
  const THandoutInvoice handout{base::text::PadStr(roll.Invoice_NO, "0", "L", 20),
                                std::to_string(NumberOf(roll.Inv_Begin_NO, 0)),
                                std::to_string(NumberOf(roll.Inv_End_NO, 0)),
                                roll.Inv_MAC,
                                roll.Inv_Property,
                                ""};
  const int rc = m_collector->SetInvStartNo(handout, "0");
  if (rc != 0) {
    Box(ErrorText(rc));
    return false;
  }
  m_rollSize = static_cast<int>(NumberOf(roll.Inv_End_NO, 0) - NumberOf(roll.Inv_Begin_NO, 0) + 1);
  m_rollPos = 1;
  if (check) {
    // RollQuery works from the number read last, so it is read again now that the roll has
    // changed. A failure is shown, but the roll still counts as taken.
    if (const int s = ReadCurrentNumber(); s != 0) Box(ErrorText(s));
  }
  return true;
}

// Fills the session's shared input record with three sample lines and issues it, as a red invoice
// against an earlier number or as an ordinary one. The position moves on only after success. The
// tax items must have been read before.
bool EngineeringFlow::IssueSampleInvoice(bool isRed) {
  TrecordIn& rec = m_state.invoice.CurRecordIn;
  // The record is reused from call to call; it is only enlarged, so the lines written below always
  // exist.
  if (rec.Lines.size() < 6) rec.Lines.resize(6);
  for (size_t i = 0; i < 3 && i < m_taxItems.Items.size(); ++i) {
    TInvoiceDTL& line = rec.Lines[i];
    const TTaxItemDTL& item = m_taxItems.Items[i];
    line.ItemName = Right(base::text::TrimSpaces(item.ItemCName), 20);
    line.TaxItemIndex = NumberTextOfCard(item.TaxItemIndex);
    line.NumDec = "2";
    line.ItemNum = "100";
    line.ItemPrice = "10000";
    line.ItemMoney = "10000";
    line.ProductNo = kSampleNo;
    line.DtlString2 = kSampleNo;
    line.ItemCode = "0";
  }
  rec.UserDTLNO = "0000";
  rec.CustomerID = rec.String9 = rec.String10 = kSampleNo;
  rec.LineCount = "3";
  int rc = 0;
  if (isRed) {
    std::string code, beginNo, endNo;
    RollQuery(code, beginNo, endNo);
    // The red invoice uses the last number but one of the roll and refers to the number just
    // before it: in the roll 101 to 200, invoice 199 reverses 198.
    const long long original = NumberOf(endNo, 0) - 2;
    rec.OldInvNo = std::to_string(original);
    rec.Customer = code + " " + Pad8(original);
    rc = m_collector->RetreatRegistry(rec, m_state.invoice.CurRecordOut);
  } else {
    rec.Customer = Right(Gbk(kSampleBuyer), 40);
    rc = m_collector->WriteRecord(rec, m_state.invoice.CurRecordOut);
  }
  if (rc != 0) {
    Box(ErrorText(rc));
    return false;
  }
  ++m_rollPos;
  return true;
}

// Issues an invoice of one line whose amount comes from its own number, so amounts differ along a
// run: number 00001234 gives 1234 fen, that is 12.34. `index` is a position in m_taxItems and must
// be within it.
bool EngineeringFlow::IssueAmountInvoice(int index) {
  if (const int rc = ReadCurrentNumber(); rc != 0) {
    Box(ErrorText(rc));
    return false;
  }
  // The last four digits of the number as fen; a number ending 0000 issues
  // 100.00 instead, since the collector takes no invoice of 0.
  long long fen = NumberOf(base::text::PadStr(m_curInvNoText, "0", "L", 8).substr(4, 4), 0);
  if (fen == 0) fen = 10000;
  TrecordIn& rec = m_state.invoice.CurRecordIn;
  if (rec.Lines.size() < 6) rec.Lines.resize(6);
  const TTaxItemDTL& item = m_taxItems.Items[static_cast<size_t>(index)];
  TInvoiceDTL& line = rec.Lines[0];
  line.ItemName = Right(base::text::TrimSpaces(item.ItemCName), 20);
  line.TaxItemIndex = NumberTextOfCard(item.TaxItemIndex);
  line.ItemNum = "100";
  line.ItemMoney = std::to_string(fen);
  if (line.NumDec.empty()) line.NumDec = "2";
  if (line.ItemPrice.empty()) line.ItemPrice = std::to_string(fen);
  if (line.ItemCode.empty()) line.ItemCode = "0";
  rec.UserDTLNO = "0000";
  rec.Customer = Right(Gbk(kSampleAmountBuyer), 40);
  rec.LineCount = "1";
  const int rc = m_collector->WriteRecord(rec, m_state.invoice.CurRecordOut);
  if (rc != 0) {
    Box(ErrorText(rc));
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ++m_rollPos;
  return true;
}

// Moves the collector to the next day; one TDateTime unit is one day. If the date is refused, the
// clock is set to 23:59:59 instead, so that it runs into the next day by itself. m_collectorDate
// has moved on in both cases and is what the status line shows.
bool EngineeringFlow::AdvanceDay() {
  m_collectorDate += 1;
  if (m_collector->SetDateTime(m_collectorDate) == 0) return true;
  Box(Gbk("修改时间出错,系统将重试，请确保插入合法税务管理卡！"));
  const int rc = m_collector->SetTime("235959");
  if (rc != 0) {
    Box(ErrorText(rc));
    return false;
  }
  return true;
}

// Issues invoices day by day, using up rolls in a fixed pattern: ordinary invoices first, a red
// one at the last number but one, and the last number voided. An invoice that fails ends the run.
void EngineeringFlow::RunByDays(const RunInput& input) {
  std::vector<std::string> lines;
  ReadTaxItems(lines);
  // The first line is the heading, so at least three items need four lines.
  if (lines.size() <= 3) {
    Box(Gbk("未读取税种税目或数量小于3"));
    return;
  }
  BusyScope busy(m_ui);
  if (!StartRun()) return;
  // Both "1" and text that is no number give 100 days.
  const int days = base::text::TrimSpaces(input.lastDay) == "1" ? 100 : static_cast<int>(NumberOf(input.lastDay, 100));
  const int refill = static_cast<int>(NumberOf(input.rollsPerRefill, 50));
  if (OnProgress) OnProgress(0, days);
  LocateRoll();
  for (int day = static_cast<int>(NumberOf(input.firstNo, 1)); day <= days; ++day) {
    // The start is taken once per day from the position in the roll. At position 5 of a roll of
    // 100, passes 5 to 100 use the 96 numbers left, and pass 101 takes the first number of the
    // next roll.
    for (int pass = m_rollPos; pass <= 101; ++pass) {
      // Size 0 means that no roll has been located yet; a position beyond the size means that the
      // roll is used up.
      if ((m_rollSize == 0 || m_rollSize < m_rollPos) && !TakeNextRoll(true, refill) && m_isRollStoreFailed) return;
      bool isIssued = true;
      if (m_rollPos == m_rollSize - 1) {
        // IssueSampleInvoice looks up the roll by the number read last, so that number is
        // refreshed before the red invoice is worked out from the roll's end.
        ReadCurrentNumber();
        isIssued = IssueSampleInvoice(true);
      } else if (m_rollPos == m_rollSize) {
        std::string code, beginNo, endNo;
        RollQuery(code, beginNo, endNo);
        std::string checkCode;
        TDateTime at = 0;
        const int rc = m_collector->InvalidRegistry(std::to_string(NumberOf(endNo, 0)), "admin", checkCode, at);
        if (rc != 0) {
          Box(ErrorText(rc));
          return;
        }
        // A voided number is used up like an issued one, so the position passes the roll's end and
        // the next pass asks for a new roll.
        ++m_rollPos;
      } else {
        isIssued = IssueSampleInvoice(false);
      }
      if (!isIssued) {
        Box(Gbk("执行到第") + std::to_string(day) + Gbk("天，出现异常"));
        return;
      }
    }
    if (!AdvanceDay()) return;
    if (OnProgress) OnProgress(day, days);
    if (OnStatus)
      OnStatus(Gbk("共需开") + std::to_string(days) + Gbk("天发票，现已开") + std::to_string(day) +
               Gbk("天。当前日期") + DeviceDateText(m_collectorDate));
  }
  ReportClosing(days);
}

// Issues a given number of invoices, moving the collector's date on after every `perDay` of them.
// It uses one to three kept tax items in turn and voids or reverses nothing.
void EngineeringFlow::RunByCount(const RunInput& input) {
  // Checked before anything reaches the collector: the day's count divides
  // the run, and a run needs a tax item to issue under.
  const long long perDay = NumberOf(input.perDay, 0);
  if (perDay < 1) {
    Box(Gbk("“每天”开票张数必须大于0，请修改后再连续开票！"));
    return;
  }
  std::vector<std::string> lines;
  if (!ReadTaxItems(lines)) return;
  std::vector<size_t> usable;
  // Collects positions in m_taxItems, not the items themselves, because IssueAmountInvoice takes a
  // position.
  for (size_t i = 0; i < m_taxItems.Items.size() && usable.size() < 3; ++i) {
    if (IsKeptCardTaxItem(m_taxItems.Items[i])) usable.push_back(i);
  }
  if (usable.empty()) {
    Box(Gbk("未读取税种税目或数量小于3"));
    return;
  }
  BusyScope busy(m_ui);
  if (!StartRun()) return;
  const int total = static_cast<int>(NumberOf(input.total, 0));
  const int refill = static_cast<int>(NumberOf(input.rollsPerRefill, 50));
  if (OnProgress) OnProgress(0, total);
  LocateRoll();
  int advances = 0;
  size_t cycle = 0;
  for (int count = static_cast<int>(NumberOf(input.firstNo, 1)); count <= total; ++count) {
    // The next roll once this one is used up: taken while its last number is
    // still blank, the collector refuses it as a roll still open.
    if (m_rollPos > m_rollSize && !TakeNextRoll(false, refill) && m_isRollStoreFailed) return;
    // With usable positions 0, 2 and 5, successive invoices take 0, 2, 5 and then 0 again.
    if (!IssueAmountInvoice(static_cast<int>(usable[cycle++ % usable.size()]))) {
      Box(Gbk("执行到第") + std::to_string(count) + Gbk("次，出现异常"));
      return;
    }
    // The day changes at multiples of `perDay`, not after that many invoices of this run: starting
    // at 8 with 10 a day, the first change comes after three invoices.
    if (count % perDay == 0) {
      if (!AdvanceDay()) return;
      ++advances;
      // Longer than a second, so a clock that AdvanceDay set to 23:59:59 has time to pass midnight
      // before the next invoice.
      std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    if (OnProgress) OnProgress(count, total);
    if (OnStatus)
      OnStatus(Gbk("本次共需开") + input.total + Gbk("张票，现已开") + std::to_string(count) + Gbk("张发票。当前日期") +
               DeviceDateText(m_collectorDate));
  }
  ReportClosing(advances);
}

// Must run before LocateRoll, whose result this reset would wipe out. The clock read here is the
// date that AdvanceDay counts from, so the run does not begin without it.
bool EngineeringFlow::StartRun() {
  m_rollPos = 1;
  m_rollSize = 0;
  m_isRollStoreFailed = false;
  if (const int rc = m_collector->GetDateTime(m_collectorDate); rc != 0) {
    Box(ErrorText(rc));
    return false;
  }
  return true;
}

// The clock is read afresh instead of using m_collectorDate, so the closing box shows the date the
// collector really has.
void EngineeringFlow::ReportClosing(int days) {
  TDateTime now = 0;
  const int rc = m_collector->GetDateTime(now);
  if (rc != 0) {
    Box(ErrorText(rc));
    return;
  }
  Box(Gbk("已过") + std::to_string(days) + Gbk("天，请报税,现在日期") + DeviceDateText(now));
}

}  // namespace desk
