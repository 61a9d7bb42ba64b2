#include "issue/IssueSequence.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/CardTaxIndex.h"
#include "core/Common.h"
#include "core/Money.h"
#include "core/SessionState.h"
#include "issue/GbkLimit.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::text::TakeHeadWithin;

namespace desk {
namespace {

std::string PadRight(const std::string& s, size_t n) { return s.size() >= n ? s : s + std::string(n - s.size(), ' '); }
std::string PadLeft(const std::string& s, size_t n, char c) {
  return s.size() >= n ? s : std::string(n - s.size(), c) + s;
}

bool SameNumber(const std::string& a, const std::string& b) {
  return base::text::IsDigitNumber(a) && base::text::IsDigitNumber(b) && std::stoull(a) == std::stoull(b);
}

// Length-prefixed fields: any byte may occur in a GBK text, so no separator is
// safe; the whole is kept as hex so the database sees plain ASCII.
void Put(std::string& out, const std::string& field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
}

bool Take(const std::string& in, size_t& pos, std::string& field) {
  const size_t colon = in.find(':', pos);
  if (colon == std::string::npos || colon == pos || colon - pos > 9) return false;
  for (size_t i = pos; i < colon; ++i)
    if (in[i] < '0' || in[i] > '9') return false;
  const size_t len = std::stoul(in.substr(pos, colon - pos));
  if (colon + 1 + len > in.size()) return false;
  field = in.substr(colon + 1, len);
  pos = colon + 1 + len;
  return true;
}

bool TakeInteger(const std::string& text, int64_t& value) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (!base::text::IsDigitNumber(digits) || digits.size() > 18) return false;
  value = std::stoll(digits);
  if (negative) value = -value;
  return true;
}

int64_t FieldFen(const std::string& text) {
  const std::string t = base::text::TrimBlanks(text);
  return base::text::IsDigitNumber(t) && t.size() <= 12 ? std::stoll(t) : 0;
}

// The total a record carries: its lines less the first line's discount,
// negative on a red-letter invoice.
int64_t RecordTotalFen(const TrecordIn& rec, bool redLetter) {
  int64_t total = 0;
  for (const auto& line : rec.Lines) total += FieldFen(line.ItemMoney);
  if (!rec.Lines.empty()) total -= FieldFen(rec.Lines[0].Discount);
  return redLetter ? -total : total;
}

template <typename Rec>
auto HeaderFields(Rec& r) {
  return std::array{&r.OldInvNo,  &r.OldInvCode, &r.UserDTLNO, &r.Customer, &r.Memo,     &r.UserName,
                    &r.LineCount, &r.CustomerID, &r.String9,   &r.String10, &r.FromAddr, &r.ToAddr,
                    &r.YBF,       &r.BZ,         &r.HTNo,      &r.RQ,       &r.MYFS,     &r.IssueFlag};
}

template <typename Line>
auto LineFields(Line& d) {
  return std::array{&d.ItemName, &d.NumDec,    &d.ItemNum,    &d.TaxItemIndex, &d.ItemMoney,    &d.ItemPrice,
                    &d.ItemCode, &d.ProductNo, &d.DtlString2, &d.ItemUnit,     &d.ItemNameFull, &d.Discount};
}

// The record as the collector read it back, so that what is stored is what
// the collector holds.
void RecordFromReadBack(const TInvPrtData& data, TrecordIn& rec) {
  rec.Customer = data.Customer;
  rec.Memo = data.Memo;
  rec.UserName = data.UserName;
  rec.UserDTLNO = data.UserDTLNO;
  rec.LineCount = data.LineCount;
  rec.CustomerID = data.CustomerID;
  rec.String9 = data.String9;
  rec.String10 = data.String10;
  if (!data.Lines.empty()) {
    rec.Lines = data.Lines;
    for (auto& line : rec.Lines)
      if (line.ItemNameFull.empty()) line.ItemNameFull = line.ItemName;
  }
}

// An amount as the form hands it: a blank box is no amount, and digits
// beyond the fen are refused, never cut or rounded unseen.
std::optional<Fen> AmountFen(const std::string& text) {
  if (base::text::TrimBlanks(text).empty()) return Fen{0};
  return TextToFen(text, kMaxTextFen, SubFen::Refuse);
}

}  // namespace

bool FormSaleInDoubt::Names(const std::string& code, const std::string& number) const {
  return !InvNo.empty() && base::text::LastTwelve(InvCode) == base::text::LastTwelve(code) && SameNumber(InvNo, number);
}

std::string SaleOnForm(const IssueInput& in) {
  std::string sale;
  Put(sale, in.RedLetter ? "1" : "0");
  for (const std::string* f :
       {&in.Payer, &in.Remarks[0], &in.Remarks[1], &in.Remarks[2], &in.Drawer, &in.TradeName, &in.ReturnNo,
        &in.ReturnInvNo, &in.DiscountText, &in.UserDTLNO, &in.PartyId, &in.FamilySale})
    Put(sale, *f);
  for (const IssueLineInput& line : in.Lines) {
    const std::optional<Fen> fen = AmountFen(line.MoneyText);
    if (!line.ItemSelected || (fen && *fen == 0)) continue;
    for (const std::string* f : {&line.ItemText, &line.NumText, &line.MoneyText, &line.PriceText, &line.Unit,
                                 &line.TaxItemIndex, &line.ProductNo})
      Put(sale, *f);
  }
  return sale;
}

std::string SaleFields(const std::vector<std::string>& fields) {
  std::string sale;
  for (const std::string& field : fields) Put(sale, field);
  return sale;
}

std::string EncodePendingIssue(const PendingIssue& p) {
  std::string raw;
  Put(raw, p.InvCode);
  Put(raw, p.InvNo);
  Put(raw, p.RedLetter ? "1" : "0");
  TrecordIn rec = p.Record;
  for (std::string* f : HeaderFields(rec)) Put(raw, *f);
  Put(raw, std::to_string(rec.Lines.size()));
  for (auto& line : rec.Lines)
    for (std::string* f : LineFields(line)) Put(raw, *f);
  // The invoice's own values, so that settling needs nothing of the session.
  Put(raw, std::to_string(p.TotalFen));
  Put(raw, p.AmountInWords);
  Put(raw, p.DrawerName);
  Put(raw, p.PayeeName);
  for (const auto& r : p.RemarkLines) Put(raw, r);
  Put(raw, std::to_string(p.TradeType));
  Put(raw, std::to_string(p.BatchRowId));
  for (const auto& t : p.LineItemNames) Put(raw, t);
  for (const auto& t : p.LineAmounts) Put(raw, t);
  Put(raw, std::to_string(p.PrintColumns.size()));
  for (const auto& [column, value] : p.PrintColumns) {
    Put(raw, column);
    Put(raw, value);
  }
  Put(raw, p.Printed ? "1" : "0");
  return base::text::BytesToHex(raw);
}

bool DecodePendingIssue(const std::string& text, PendingIssue& p) {
  std::string raw;
  if (text.empty() || !base::text::HexToBytes(text, raw)) return false;
  size_t pos = 0;
  std::string red, count;
  PendingIssue out;
  if (!Take(raw, pos, out.InvCode) || !Take(raw, pos, out.InvNo) || !Take(raw, pos, red)) return false;
  out.RedLetter = red == "1";
  for (std::string* f : HeaderFields(out.Record))
    if (!Take(raw, pos, *f)) return false;
  if (!Take(raw, pos, count) || !base::text::IsDigitNumber(count) || std::stoull(count) > 1000) return false;
  out.Record.Lines.resize(std::stoull(count));
  for (auto& line : out.Record.Lines)
    for (std::string* f : LineFields(line))
      if (!Take(raw, pos, *f)) return false;
  if (pos == raw.size()) {
    // Written before the record kept the invoice's own values: the total is
    // the record's lines less the first line's discount, the trade type is
    // left to whoever loads it.
    out.TotalFen = RecordTotalFen(out.Record, out.RedLetter);
    out.TradeType = kTradeTypeNotKept;
    p = std::move(out);
    return true;
  }
  std::string total, tradeType, rowId;
  if (!Take(raw, pos, total) || !TakeInteger(total, out.TotalFen) || !Take(raw, pos, out.AmountInWords) ||
      !Take(raw, pos, out.DrawerName) || !Take(raw, pos, out.PayeeName))
    return false;
  for (auto& r : out.RemarkLines)
    if (!Take(raw, pos, r)) return false;
  int64_t type = 0;
  if (!Take(raw, pos, tradeType) || !TakeInteger(tradeType, type) || !Take(raw, pos, rowId) ||
      !TakeInteger(rowId, out.BatchRowId))
    return false;
  out.TradeType = static_cast<int>(type);
  for (auto& t : out.LineItemNames)
    if (!Take(raw, pos, t)) return false;
  for (auto& t : out.LineAmounts)
    if (!Take(raw, pos, t)) return false;
  // Written before the record kept the family's print fields: none.
  if (pos != raw.size()) {
    std::string columns;
    if (!Take(raw, pos, columns) || !base::text::IsDigitNumber(columns) || columns.size() > 3) return false;
    out.PrintColumns.resize(std::stoull(columns));
    for (auto& [column, value] : out.PrintColumns)
      if (!Take(raw, pos, column) || column.empty() || !Take(raw, pos, value)) return false;
  }
  // Written before the record kept whether the invoice was printed: not yet.
  if (pos != raw.size()) {
    std::string printed;
    if (!Take(raw, pos, printed) || (printed != "0" && printed != "1")) return false;
    out.Printed = printed == "1";
  }
  if (pos != raw.size()) return false;
  p = std::move(out);
  return true;
}

bool QuantityFields(const std::string& text, std::string& numDec, std::string& itemNum) {
  const std::string t = base::text::TrimBlanks(text);
  const size_t point = t.find('.');
  if (point == std::string::npos) {
    if (!base::text::IsDigitNumber(t)) return false;
    numDec = "2";
    itemNum = t + "00";
    return true;
  }
  const std::string whole = t.substr(0, point), frac = t.substr(point + 1);
  if ((!whole.empty() && !base::text::IsDigitNumber(whole)) || (!frac.empty() && !base::text::IsDigitNumber(frac)))
    return false;
  numDec = std::to_string(frac.size());
  // The value times 10^decimals is exactly the digits without the point.
  std::string digits = whole + frac;
  const size_t nz = digits.find_first_not_of('0');
  itemNum = nz == std::string::npos ? "0" : digits.substr(nz);
  return true;
}

bool IssueSequence::Validate(IssueInput& in, int64_t& totalFen) {
  totalFen = 0;
  // A kept line whose figures do not convert would reach the collector
  // without them while the paper still showed them: the invoice is refused
  // and the line named instead.
  for (size_t n = 0; n < in.Lines.size(); ++n) {
    const IssueLineInput& line = in.Lines[n];
    if (!line.ItemSelected) continue;
    std::string numDec, itemNum;
    const char* field = nullptr;
    const std::optional<Fen> fen = AmountFen(line.MoneyText);
    // A line of no amount is dropped whole, so only its amount must convert.
    if (!fen) {
      field = "金额";
    } else if (*fen == 0) {
      continue;
    } else if (!CardTaxIndex::FromCard(line.TaxItemIndex)) {
      field = "税目";
    } else if (!base::text::TrimBlanks(line.NumText).empty() && !QuantityFields(line.NumText, numDec, itemNum)) {
      field = "数量";
    } else if (!base::text::TrimBlanks(line.PriceText).empty() && !TextToFen(line.PriceText)) {
      field = "单价";
    }
    if (field != nullptr) {
      m_env.ShowMessage("第" + std::to_string(n + 1) + "行的" + field + "不是正确的数字，不能开票！");
      return false;
    }
  }
  for (const auto& line : in.Lines) {
    if (!line.ItemSelected) continue;
    if (const std::optional<Fen> fen = AmountFen(line.MoneyText)) totalFen += *fen;
  }
  // The discount counts only when a line is kept to carry it, and always
  // towards zero: the form shows it negative on a normal invoice and without
  // a sign on a red-letter one, whose lines are negative.
  const std::optional<Fen> discount = AmountFen(in.DiscountText);
  if (totalFen != 0 && discount) {
    const Fen discountFen = *discount < 0 ? -*discount : *discount;
    totalFen += totalFen > 0 ? -discountFen : discountFen;
  }
  if (totalFen == 0) {
    m_env.ShowMessage("开票金额不能等于0！");
    if (!in.RedLetter) m_env.FocusOn(IssueFocus::FirstAmount);
    return false;
  }
  if (base::text::TrimBlanks(in.Drawer).empty()) {
    m_env.ShowMessage("开票人名称不能为空！");
    if (!in.RedLetter) m_env.FocusOn(IssueFocus::Drawer);
    return false;
  }
  for (const IssueCheck& check : in.FamilyChecks) {
    if (check.passes) continue;
    m_env.ShowMessage(check.message);
    if (!in.RedLetter && !check.focusControl.empty()) m_env.FocusOnControl(check.focusControl);
    return false;
  }
  if (!in.RedLetter && totalFen < 0) {
    m_env.ShowMessage("开票金额必须大于0！");
    m_env.FocusOn(IssueFocus::FirstAmount);
    return false;
  }
  if (in.RedLetter) {
    const std::string no = base::text::TrimBlanks(in.ReturnNo), code0 = base::text::TrimBlanks(in.ReturnInvNo);
    if (no.empty() || code0.empty()) {
      m_env.ShowMessage("请输入原票代码和号码！");
      m_env.FocusOn(IssueFocus::ReturnNo);
      return false;
    }
    const std::string code = PadLeft(code0, 12, '0');
    // A number with a void row is void, whichever of its rows comes first.
    const std::vector<int> kinds = m_env.InvoiceKinds(code, no);
    const auto has = [&kinds](int kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };
    if (has(3)) {
      m_env.ShowMessage("已有此发票的废票记录, 不能再次退票。");
      return false;
    }
    if (has(2)) {
      m_env.ShowMessage("已有此发票的退票记录, 不能再次退票。");
      return false;
    }
    if (m_env.RedRowsFor(code, no) > 0) {
      m_env.ShowMessage("已有此发票的退票记录, 不能再次退票。");
      return false;
    }
    if (!m_env.OriginalFound(code, no)) return false;
  }
  return true;
}

bool IssueSequence::BuildRecord(IssueInput& in) {
  TrecordIn rec;
  rec.Lines.resize(in.Lines.size());
  size_t kept = 0;
  for (size_t n = 0; n < in.Lines.size(); ++n) {
    IssueLineInput& line = in.Lines[n];
    const Fen money = AmountFen(line.MoneyText).value_or(0);
    if (money == 0 || !line.ItemSelected) {
      // A dropped line is cleared on the form so what is seen is what is sent.
      line.ItemText.clear();
      line.ProductNo.clear();
      line.Unit.clear();
      line.MoneyText = "0";
      line.ItemSelected = false;
      continue;
    }
    TInvoiceDTL& d = rec.Lines[kept];
    d.ItemName = d.ItemNameFull = PadRight(base::text::TrimBlanks(line.ItemText), 200);
    if (!QuantityFields(line.NumText, d.NumDec, d.ItemNum)) {
      d.NumDec = "2";
      d.ItemNum = "0";
    }
    if (!m_env.TaxItemExists(line.TaxItemIndex)) {
      m_env.ShowMessage("项目索引<" + line.TaxItemIndex + ">错误，不能开票！");
      return false;
    }
    // The card's index goes to the collector as its decimal number: "0A" is
    // sent as 10, never as the digits read in the other base.
    d.TaxItemIndex = NumberTextOfCard(line.TaxItemIndex);
    d.ItemMoney = std::to_string(money < 0 ? -money : money);
    // The price as the check above took it, rounded half up to the fen.
    const Fen price = TextToFen(line.PriceText).value_or(0);
    d.ItemPrice = std::to_string(price < 0 ? -price : price);
    d.ItemCode = "0";
    d.ProductNo = line.ProductNo;
    d.ItemUnit = line.Unit;
    d.Discount = "0";
    if (kept == 0 && !base::text::TrimBlanks(in.DiscountText).empty()) {
      if (const std::optional<Fen> disc = AmountFen(in.DiscountText))
        d.Discount = std::to_string(*disc < 0 ? -*disc : *disc);
    }
    ++kept;
  }
  if (kept == 0) {
    m_env.ShowMessage("金额不能等于0！");
    return false;
  }
  if (in.RedLetter) {
    rec.OldInvNo = base::text::TrimBlanks(in.ReturnNo);
    rec.OldInvCode = PadLeft(base::text::TrimBlanks(in.ReturnInvNo), 12, '0');
    rec.IssueFlag = "2";
  } else {
    rec.OldInvNo = "0";
    rec.OldInvCode = "000000000000";
    rec.IssueFlag = "0";
  }
  rec.UserDTLNO = base::text::TrimBlanks(in.UserDTLNO).empty() ? "0000" : base::text::TrimBlanks(in.UserDTLNO);
  if (!base::text::TrimBlanks(in.PartyId).empty()) rec.String10 = PadRight(base::text::TrimBlanks(in.PartyId), 20);
  rec.Customer = PadRight(base::text::TrimBlanks(in.Payer), 200);
  std::string memo;
  for (const auto& r : in.Remarks) memo += PadRight(base::text::TrimBlanks(r), 80);
  // Each remark keeps its 80 bytes: trimming the front too would move the
  // second remark into the first line when the first is empty, on the
  // collector, in the databases and on every later print.
  rec.Memo = base::text::TrimRightSpaces(memo);
  rec.UserName = PadRight(base::text::TrimBlanks(in.Drawer), 10);
  rec.LineCount = std::to_string(kept);
  std::string rest = in.TradeName, head;
  TakeHeadWithin(20, rest, head);
  rec.CustomerID = head;
  rec.String9 = rest.substr(0, 40 - head.size());
  if (in.FillFamilyFields && !in.FillFamilyFields(rec, m_env)) return false;
  m_invoice.Record = std::move(rec);
  return true;
}

IssueDoubt IssueSequence::Resolve(const std::string& invCode, const std::string& invNo, TInvPrtData& data) {
  if (!base::text::IsDigitNumber(invNo)) return IssueDoubt::Unknown;
  // The same roll still waiting at the same number: nothing was issued. A
  // number that moved on, another roll, or a current number that cannot be
  // read (a used-up roll has none) is settled by the number itself.
  std::string nowCode, nowNo;
  if (m_env.CurrentCollectorNo(nowCode, nowNo) == 0 && base::text::IsDigitNumber(nowNo)) {
    const bool isSameRoll = !nowCode.empty() && base::text::LastTwelve(nowCode) == base::text::LastTwelve(invCode);
    if (isSameRoll && SameNumber(nowNo, invNo)) return IssueDoubt::NotIssued;
  }
  TInvPrtData found;
  const int rc = m_env.ReadBack(invCode, invNo, found);
  if (rc == kNoSuchInvoice) return IssueDoubt::NotIssued;
  if (rc != 0 || !SameNumber(found.InvNo, invNo)) return IssueDoubt::Unknown;
  const std::string kind = base::text::TrimBlanks(found.InvKind);
  if (kind == "03" || kind == "3") return IssueDoubt::Voided;
  if (kind != "01" && kind != "1" && kind != "02" && kind != "2") return IssueDoubt::Unknown;
  data = found;
  return IssueDoubt::Issued;
}

void IssueSequence::BuildPrintTexts(IssueInput& in) {
  MoneyToChinese(m_invoice.AmountInWords, m_invoice.TotalFen, m_invoice.RedLetter);
  m_invoice.DrawerName = in.Drawer;
  m_invoice.PayeeName.clear();
  for (size_t i = 0; i < m_invoice.RemarkLines.size(); ++i) m_invoice.RemarkLines[i] = in.Remarks[i];
  m_invoice.TradeType = m_state.taxpayer.CurTradeType;
  // The lines as the record kept them: a dropped line was cleared.
  for (size_t i = 0; i < m_invoice.LineItemNames.size(); ++i) {
    const bool isLine = i < in.Lines.size();
    m_invoice.LineItemNames[i] = isLine ? base::text::TrimBlanks(in.Lines[i].ItemText) : std::string();
    m_invoice.LineAmounts[i] =
        isLine && in.Lines[i].ItemSelected ? base::text::TrimBlanks(in.Lines[i].MoneyText) : std::string();
  }
  m_invoice.PreviewTexts = FamilyPreviewTexts{};
  m_env.TakePrintTexts(in, m_invoice);
}

namespace {

// What the clerk is told when the pending record cannot be written (`what`
// failed): a full disk wants room, not a look at the database; any other
// cause is named.
std::string RecordFaultText(IssueEnv& env, const std::string& what) {
  const db::DbError why = env.LastStoreError();
  if (why.isDiskFull) return "但未能" + what + "。" + base::text::GbkToUtf8(why.text) + "\n腾出磁盘空间后请重试。";
  return "但未能" + what + "，请检查数据库后重试。" +
         (why.text.empty() ? std::string() : "\n" + base::text::GbkToUtf8(why.text));
}

std::string RecordNotClosedText(IssueEnv& env) { return RecordFaultText(env, "清除待确认记录"); }

// The key under which the session keeps an invoice printed with its record.
std::string PrintedKey(const std::string& code, const std::string& number) {
  return base::text::LastTwelve(code) + "/" + PadLeft(base::text::TrimBlanks(number), 8, '0');
}

bool WasPrintedThisRun(const SessionState& state, const IssuedInvoice& invoice) {
  const std::vector<std::string>& printed = state.printedWithRecord;
  return std::find(printed.begin(), printed.end(), PrintedKey(invoice.InvCode, invoice.InvNo)) != printed.end();
}

void NotePrintedThisRun(SessionState& state, const IssuedInvoice& invoice) {
  if (!WasPrintedThisRun(state, invoice)) state.printedWithRecord.push_back(PrintedKey(invoice.InvCode, invoice.InvNo));
}

// Closes the pending record the collector settled without an invoice, and
// says so; a record that cannot be closed stays, to be settled again.
bool CloseUnissued(IssueEnv& env, const std::string& found, const std::string& next, IssueOutcome& outcome) {
  if (env.ClearPendingIssue() != 0) {
    env.ShowMessage("经查询采集器，" + found + "，" + RecordNotClosedText(env));
    outcome = IssueOutcome::Pending;
  } else {
    env.ShowMessage("经查询采集器，" + found + "，" + next);
    outcome = IssueOutcome::Stopped;
  }
  return true;
}

}  // namespace

bool IssueSequence::SettleOnPress(IssueOutcome& outcome) {
  m_settledAny = false;
  PendingIssue pending;
  if (!m_env.LoadPendingIssue(pending)) return false;
  const std::string who = "发票代码 " + pending.InvCode + " 号码 " + pending.InvNo;
  TInvPrtData data;
  m_settledAny = true;
  m_settledCode = pending.InvCode;
  m_settledNo = pending.InvNo;
  m_settledAs = Resolve(pending.InvCode, pending.InvNo, data);
  switch (m_settledAs) {
    case IssueDoubt::Unknown:
      m_env.ShowMessage("上次开具的发票（" + who +
                        "）是否已开具仍无法确认，请检查采集器的连接后再按预览，确认之前不能开票。");
      outcome = IssueOutcome::Pending;
      return true;
    case IssueDoubt::NotIssued:
      return CloseUnissued(m_env, "上次的发票（" + who + "）未开具", "现在可以开票。", outcome);
    case IssueDoubt::Voided:
      // The number holds a void record: that blank was voided, so the sale
      // it was meant for has no invoice yet.
      return CloseUnissued(m_env, "上次的发票号码（" + who + "）已作废", "该发票未开具，请重新开票。", outcome);
    case IssueDoubt::Issued: {
      bool goesOn = false;
      outcome = SettleFound(pending, data, goesOn);
      return !goesOn;
    }
  }
  return false;
}

namespace {

// While an earlier invoice is settled, the session's modes are that
// invoice's (red-letter, never a test); the sale the form holds gets its
// values back afterwards.
class InvoiceInDoubtScope {
 public:
  InvoiceInDoubtScope(SessionState& state, const IssuedInvoice& invoice) : m_state(state), m_saved(state.invoice) {
    IssuingInvoice& inv = state.invoice;
    inv.RedInvoiceMode = invoice.RedLetter;
    inv.TestInvoiceMode = false;
  }
  ~InvoiceInDoubtScope() {
    IssuingInvoice& inv = m_state.invoice;
    // The collector's current number, as the settling left it, stays.
    const std::string code = inv.CurInvCode, no = inv.CurInvNo;
    const bool loaded = inv.InvNoLoaded;
    inv = m_saved;
    inv.CurInvCode = code;
    inv.CurInvNo = no;
    inv.InvNoLoaded = loaded;
  }
  InvoiceInDoubtScope(const InvoiceInDoubtScope&) = delete;
  InvoiceInDoubtScope& operator=(const InvoiceInDoubtScope&) = delete;

 private:
  SessionState& m_state;
  IssuingInvoice m_saved;
};

}  // namespace

IssueOutcome IssueSequence::SettleFound(const PendingIssue& pending, const TInvPrtData& data, bool& goesOn) {
  goesOn = false;
  m_settling = true;
  // The invoice is the pending record's, as the collector read it back. An
  // invoice this run printed is printed, whatever its record could take.
  m_invoice = pending;
  m_invoice.TestMode = false;
  m_invoice.Printed = pending.Printed || WasPrintedThisRun(m_state, pending);
  // Records written before they kept the invoice's own texts: the drawer is
  // the record's, the words follow from the total.
  if (m_invoice.DrawerName.empty()) m_invoice.DrawerName = pending.Record.UserName;
  if (m_invoice.AmountInWords.empty()) MoneyToChinese(m_invoice.AmountInWords, pending.TotalFen, pending.RedLetter);
  RecordFromReadBack(data, m_invoice.Record);
  m_invoice.Out = TrecordOut{};
  m_invoice.Out.CheckCode = data.CheckCode;
  m_invoice.Out.InvDateTime = data.InvDateTime;
  m_invoice.Out.InvCode = data.InvCode;
  m_invoice.Out.InvNo = data.InvNo;
  m_invoice.TaxCtrlCode = PadLeft(m_invoice.Out.CheckCode, 20, '0');
  // A batch invoice marks its own row, before anything else can fail. A row
  // whose mark could not be written keeps the pending record, wherever the
  // invoice is settled: the next settling finds the invoice on the collector
  // again and marks the row, where a closed record would leave the row to be
  // issued a second time. A row gone from the batch list cannot be issued
  // again and holds nothing up.
  const int marked = pending.BatchRowId != 0 ? m_env.MarkBatchRow(pending.BatchRowId) : 1;
  if (marked <= 0)
    m_env.ShowMessage("发票已开具，但未能标记批量开票第 " + std::to_string(pending.BatchRowId) +
                      " 行为已打印，请勿重复开票。");
  m_keepsPending = marked < 0;
  // Stored already (the program ended between storing it and its print, the
  // login's upload stored it from the collector, or an earlier settling kept
  // the record for its row): it is never stored twice, but unless the record
  // says it was printed it gets the same ending as an invoice stored now: its
  // box and its print. Each database is judged on its own: the card's backup
  // database gets what it lacks from the main row, and the record stays until
  // it has it.
  const bool storedAlready = !m_env.InvoiceKinds(base::text::LastTwelve(pending.InvCode), pending.InvNo).empty();
  if (storedAlready && m_env.CatchUpBackup(base::text::LastTwelve(pending.InvCode), pending.InvNo) != 0) {
    m_settling = m_keepsPending = false;
    return IssueOutcome::Pending;
  }
  if (storedAlready && m_invoice.Printed) {
    // Its paper came out when it was printed; the record stayed only for
    // what it still lacked. Once it is closed, the press goes on with the
    // sale on its form; a record that cannot be closed holds the press, and
    // the clerk is told why.
    const std::string who = "发票代码 " + m_invoice.InvCode + " 号码 " + m_invoice.InvNo;
    const bool keeps = m_keepsPending;
    m_settling = m_keepsPending = false;
    if (keeps) {
      // Its row still unmarked: the record stays and says it was printed.
      if (!pending.Printed && m_env.SavePendingIssue(m_invoice) != 0) {
        m_env.ShowMessage("上次的发票（" + who + "）已开具并已打印，" +
                          RecordFaultText(m_env, "在待确认记录中记下发票已打印"));
      }
    } else if (m_env.ClearPendingIssue() != 0) {
      m_env.ShowMessage("上次的发票（" + who + "）已开具并已打印，" + RecordNotClosedText(m_env) +
                        "\n清除之前不能开票。");
      return IssueOutcome::Pending;
    }
    goesOn = !keeps;
    if (!goesOn) {
      m_issuedInvNo = m_invoice.InvNo;
      m_issuedInvCode = m_invoice.InvCode;
    }
    return IssueOutcome::Recovered;
  }
  // Settled at a start, before any form loaded the taxpayer's values: the
  // staging, the stored rows and the paper need them.
  if (!m_env.LoadUserMacInfo()) {
    m_env.ShowMessage("发票已开具（发票代码 " + m_invoice.InvCode + " 号码 " + m_invoice.InvNo +
                      "），但未能读取纳税人信息，暂未保存打印；请检查采集器后再按预览或重新登录，请勿重复开票。");
    m_settling = m_keepsPending = false;
    return IssueOutcome::Pending;
  }
  InvoiceInDoubtScope scope(m_state, m_invoice);
  const IssueOutcome outcome = AfterIssue(true, &data, storedAlready);
  m_settling = m_keepsPending = false;
  return outcome;
}

IssueOutcome IssueSequence::SettlePending() {
  m_issuedInvNo.clear();
  m_issuedInvCode.clear();
  IssueOutcome outcome = IssueOutcome::Stopped;
  SettleOnPress(outcome);
  return outcome;
}

IssueOutcome IssueSequence::Run(IssueInput& in) {
  m_issuedInvNo.clear();
  m_issuedInvCode.clear();
  m_env.SetInfo("");
  if (!m_env.PrinterPresent() && !m_env.UseRollPrinter()) {
    m_env.ShowInformation("没有检测到打印机，不能预览发票！");
    return IssueOutcome::Stopped;
  }
  // An invoice still in doubt is settled before another can be issued: two
  // invoices for one sale must never come from an unanswered question.
  IssueOutcome settled = IssueOutcome::Stopped;
  const bool holdsPress = SettleOnPress(settled);
  FormSaleInDoubt* const formSale = m_env.FormSale();
  if (m_settledAny && settled != IssueOutcome::Pending && formSale != nullptr &&
      formSale->Names(m_settledCode, m_settledNo)) {
    // The record settled was left by this form's own press. Found issued and
    // stored now, the sale it was issued for leaves the form as after any
    // issue and this press sends nothing, never issuing it a second time;
    // found not issued or voided, the sale stays for the clerk to issue.
    // While the record stays in doubt the form keeps both.
    const std::string sale = formSale->Sale;
    formSale->Clear();
    if (m_settledAs == IssueDoubt::Issued) {
      IssueInput held = in;
      m_env.CollectInput(held);
      if (SaleOnForm(held) == sale) {
        m_env.ResetForm();
        return settled == IssueOutcome::Recovered || !holdsPress ? IssueOutcome::Settled : settled;
      }
    }
  }
  if (holdsPress) return settled == IssueOutcome::Recovered ? IssueOutcome::Settled : settled;
  const IssueOutcome outcome = IssueOnPress(in);
  if (outcome == IssueOutcome::Pending) NoteFormSaleInDoubt();
  return outcome;
}

void IssueSequence::NoteFormSaleInDoubt() {
  FormSaleInDoubt* const formSale = m_env.FormSale();
  if (formSale == nullptr || m_invoice.TestMode || m_invoice.BatchRowId != 0) return;
  formSale->Sale = m_sale;
  // The record names the invoice as it stands; should it not be readable,
  // it names the invoice as this press last wrote it.
  PendingIssue pending;
  if (m_env.LoadPendingIssue(pending)) {
    formSale->InvCode = pending.InvCode;
    formSale->InvNo = pending.InvNo;
  } else {
    formSale->InvCode = m_invoice.InvCode;
    formSale->InvNo = m_invoice.InvNo;
  }
}

IssueOutcome IssueSequence::IssueOnPress(IssueInput& in) {
  if (m_env.DetailsPending()) {
    if (m_uploader.UploadInvoices() != 0) {
      m_env.SetInfo("上传明细不成功，不能开票！");
      return IssueOutcome::Stopped;
    }
    // A notice that brings a limit not yet in force stops this press; the
    // next one goes on, the details being uploaded by then.
    std::string notice;
    // The server's notice is meant for the operator: when it carries no limit
    // to apply, it is shown rather than dropped.
    if (m_uploader.NetGetNotice(notice) == 0 && notice.size() > 10 && !m_uploader.ApplyLimitTag(notice)) {
      m_env.ShowInformation(base::text::GbkToUtf8(notice));
      return IssueOutcome::Stopped;
    }
  }
  m_env.CollectInput(in);
  m_sale = SaleOnForm(in);
  m_invoice.TestMode = in.TestMode;
  m_invoice.RedLetter = in.RedLetter;
  m_invoice.BatchRowId = in.BatchRowId;
  m_invoice.Printed = false;
  if (m_invoice.TestMode) {
    m_invoice.InvCode = kTestInvoiceCode;
    m_invoice.InvNo = m_env.ReadTestInvNo();
    if (m_invoice.InvNo.empty()) {
      m_env.ShowMessage("打印测试页发票号产生有误，请手工修改用户文件！");
      return IssueOutcome::Stopped;
    }
    // The preview and the paper-number check show the number printed.
    m_env.ShowCurInvNo(m_invoice.InvNo);
    m_state.invoice.CurInvCode = m_invoice.InvCode;
    m_state.invoice.CurInvNo = m_invoice.InvNo;
    m_env.UseTestHeader();
  } else if (!m_env.LoadUserMacInfo()) {
    return IssueOutcome::Stopped;
  }
  // A text longer than its field would be cut on the collector while the
  // database and the paper kept it whole: every use takes the cut text.
  in.Payer = GbkHeadWithin(base::text::TrimBlanks(in.Payer), kPayerBytes);
  in.Drawer = GbkHeadWithin(base::text::TrimBlanks(in.Drawer), kDrawerBytes);
  for (auto& remark : in.Remarks) remark = GbkHeadWithin(remark, kRemarkBytes);
  in.TradeName = GbkHeadWithin(in.TradeName, kTradeNameBytes);
  for (auto& line : in.Lines) {
    line.ItemText = GbkHeadWithin(base::text::TrimBlanks(line.ItemText), kItemBytes);
    line.Unit = GbkHeadWithin(line.Unit, kUnitBytes);
  }
  int64_t totalFen = 0;
  if (!Validate(in, totalFen)) return IssueOutcome::Stopped;
  if (!m_invoice.TestMode && !m_env.LoadCurInvNo(m_invoice.InvCode, m_invoice.InvNo)) return IssueOutcome::Stopped;
  m_env.ShowCurInvNo(m_invoice.InvNo);
  if ((totalFen < 0 ? -totalFen : totalFen) > kMaxFen) {
    m_env.ShowMessage("输入金额不能超过42949672.95元，请重新输入！");
    return IssueOutcome::Stopped;
  }
  if (!BuildRecord(in)) return IssueOutcome::Stopped;
  // One total: what the collector receives is what is shown, stored, printed
  // and uploaded.
  m_invoice.TotalFen = totalFen;
  // The paper-number check beside the preview shows the session's total.
  m_state.invoice.InvTotalMoney = totalFen;
  BuildPrintTexts(in);
  m_invoice.PrintColumns.clear();
  m_invoice.Out = TrecordOut{};
  m_invoice.TaxCtrlCode.clear();
  if (!m_env.Preview(m_invoice)) return IssueOutcome::Stopped;
  m_invoice.PrintColumns = m_env.FamilyPrintColumns(m_invoice.Record);

  bool recovered = false;
  TInvPrtData readBack;
  if (!m_invoice.TestMode) {
    // The record of the invoice in doubt is in the database before anything
    // is sent: a lost answer, or the program ending, can then never leave an
    // invoice the workstation does not know of.
    const int saved = m_env.SavePendingIssue(m_invoice);
    if (saved != 0) {
      // A full disk wants room, not a look at the database.
      const db::DbError why = m_env.LastStoreError();
      if (why.isDiskFull) {
        m_env.ShowMessage("未能保存开票记录，发票未开具。" + base::text::GbkToUtf8(why.text) +
                          "\n腾出磁盘空间后请重新开票。");
      } else {
        m_env.ShowMessage("未能保存开票记录，发票未开具，请检查数据库后重新开票。(" + std::to_string(saved) + ")" +
                          (why.text.empty() ? std::string() : "\n" + base::text::GbkToUtf8(why.text)));
      }
      return IssueOutcome::Stopped;
    }
    const int status = m_env.WriteToCollector(m_invoice.Record, m_invoice.Out, m_invoice.RedLetter);
    if (status != 0) {
      if (IsClearRefusal(status)) {
        // A record that cannot be cleared is settled by the next press.
        if (m_env.ClearPendingIssue() != 0) {
          m_env.ShowMessage(m_env.ErrText(status) + "\n发票未开具，" + RecordNotClosedText(m_env));
          return IssueOutcome::Pending;
        }
        m_env.ShowMessage(m_env.ErrText(status));
        return IssueOutcome::Stopped;
      }
      // The answer is unclear: never write again. Did the collector issue it?
      const std::string who = "发票代码 " + m_invoice.InvCode + " 号码 " + m_invoice.InvNo;
      switch (Resolve(m_invoice.InvCode, m_invoice.InvNo, readBack)) {
        case IssueDoubt::NotIssued:
        case IssueDoubt::Voided:
          // A record that cannot be cleared is settled by the next press.
          if (m_env.ClearPendingIssue() != 0) {
            m_env.ShowMessage(m_env.ErrText(status) + "\n发票未开具，" + RecordNotClosedText(m_env));
            return IssueOutcome::Pending;
          }
          m_env.ShowMessage(m_env.ErrText(status) + "\n发票未开具，请检查采集器后重新开票。");
          return IssueOutcome::Stopped;
        case IssueDoubt::Unknown: {
          m_env.ShowMessage(m_env.ErrText(status) + "\n无法确认发票是否已开具（" + who +
                            "），请检查采集器的连接后再按预览确认；确认之前不能再开票。");
          return IssueOutcome::Pending;
        }
        case IssueDoubt::Issued:
          break;
      }
      RecordFromReadBack(readBack, m_invoice.Record);
      m_invoice.Out.CheckCode = readBack.CheckCode;
      m_invoice.Out.InvDateTime = readBack.InvDateTime;
      m_invoice.Out.InvCode = readBack.InvCode;
      m_invoice.Out.InvNo = readBack.InvNo;
      recovered = true;
    } else if (base::text::IsDigitNumber(m_invoice.Out.InvNo) && !SameNumber(m_invoice.Out.InvNo, m_invoice.InvNo)) {
      // The collector issued under another number than the one staged and
      // checked on paper: its number is the invoice's.
      m_env.ShowMessage("采集器开具的发票号码 " + PadLeft(m_invoice.Out.InvNo, 8, '0') + " 与当前号码 " +
                        m_invoice.InvNo + " 不一致，发票按采集器的号码保存，请核对纸质发票。");
      m_invoice.InvNo = PadLeft(m_invoice.Out.InvNo, 8, '0');
      if (base::text::IsDigitNumber(m_invoice.Out.InvCode) && m_invoice.Out.InvCode.size() >= 12)
        m_invoice.InvCode = base::text::LastTwelve(m_invoice.Out.InvCode);
    }
    m_invoice.TaxCtrlCode = PadLeft(m_invoice.Out.CheckCode, 20, '0');
    std::string grouped;
    Group4Digits(m_invoice.TaxCtrlCode, grouped);
    m_env.ShowIssuedCode(grouped, m_invoice.Out.InvDateTime);
  }
  return AfterIssue(recovered, recovered ? &readBack : nullptr);
}

bool IssueSequence::StoreFromReadBack(const TInvPrtData* readBack) {
  TInvPrtData data;
  if (readBack != nullptr) {
    data = *readBack;
  } else if (m_env.ReadBack(m_invoice.InvCode, m_invoice.InvNo, data) != 0) {
    return false;
  }
  return m_env.StoreReadBack(data, m_invoice) == 0;
}

IssueOutcome IssueSequence::AfterIssue(bool recovered, const TInvPrtData* readBack, bool storedAlready) {
  m_issuedInvNo = m_invoice.InvNo;
  m_issuedInvCode = m_invoice.InvCode;
  std::string grouped;
  if (!m_invoice.TestMode) Group4Digits(m_invoice.TaxCtrlCode, grouped);
  const std::string who = "发票代码 " + m_invoice.InvCode + " 号码 " + m_invoice.InvNo + " 金额 " +
                          FenText(m_invoice.TotalFen) + "元" +
                          (m_invoice.TestMode ? std::string() : " 税控码 " + grouped);
  bool fault = false;
  if (m_env.OnlineIssue()) m_env.SetInfo("正在连接服务器，传输数据，请稍侯...");
  int staged = m_env.Stage(m_invoice);
  // The family's print fields are the invoice's own, as it was sent.
  if (staged == 0 && !m_invoice.PrintColumns.empty()) staged = m_env.StageFamilyColumns(m_invoice.PrintColumns);
  if (m_env.OnlineIssue()) m_env.SetInfo("");
  if (m_invoice.TestMode && staged != 0) {
    // A test invoice issued nothing: its failed staging is the press's end.
    m_env.ShowMessage("测试发票暂存失败，未能打印：" + who + "(" + std::to_string(staged) + ")");
    return IssueOutcome::Stopped;
  }
  bool isStored = m_invoice.TestMode || storedAlready;
  if (!isStored && staged == 0) isStored = m_env.Save(m_invoice) == 0;
  if (!isStored) {
    // The collector holds the invoice: it is kept from the collector's own
    // read-back rather than lost or issued again.
    isStored = StoreFromReadBack(readBack);
    fault = true;
    if (!isStored) {
      // The record names the invoice as the collector numbered it.
      const std::string recordFault =
          m_env.SavePendingIssue(m_invoice) != 0 ? "\n" + RecordFaultText(m_env, "更新待确认记录") : std::string();
      m_env.ShowMessage("发票已开具，但未能保存：" + who + "\n请勿重复开票；再按预览或重新登录时将从采集器读回保存。" +
                        recordFault);
      return IssueOutcome::Pending;
    }
    m_env.ShowMessage(
        (staged != 0 ? "发票已开具，暂存失败，已从采集器读回保存：" : "发票已开具，保存失败，已从采集器读回保存：") +
        who);
  }
  // The pending record stays until the invoice is printed: a stop between
  // the storing and the print leaves it for the next settling, which prints
  // the stored invoice, where a record closed first would leave a sale the
  // collector issued without its paper and without a word.
  // Found stored without the note that it was printed: the paper may have
  // come out before the program stopped or before the note could be
  // written, or it may not; the program cannot tell, the clerk can.
  const bool printsNow =
      staged != 0 || !storedAlready ||
      m_env.Operator().Ask(base::text::Utf8ToGbk(
          "发票已开具并已保存：" + who +
          "\n当时可能已打印出纸质发票，也可能未打印，程序无法确认。\n请查看是否已有此号码的纸质发票："
          "没有请按“是”，现在打印；已有请按“否”，不再打印（需要时可从已存发票重打）。"));
  if (!printsNow) {
    // The clerk holds its paper.
    m_invoice.Printed = true;
  } else if (staged == 0) {
    if (m_env.Print(m_invoice) != 0) {
      m_env.ShowMessage("发票已开具，打印失败，可从已存发票重打：" + who);
      fault = true;
    } else {
      m_invoice.Printed = true;
    }
  } else if (storedAlready) {
    // Not printed now; its paper may have come out before the stop.
    m_env.ShowMessage("发票已开具并已保存：" + who +
                      "\n当时可能已打印出纸质发票，也可能未打印，程序无法确认；现在未能打印。"
                      "\n没有此号码的纸质发票时，可从已存发票重打。");
  } else {
    m_env.ShowMessage("发票已开具，未能打印，可从已存发票重打：" + who);
  }
  if (!m_invoice.TestMode) {
    // A record that stays (its batch row unmarked, or it could not be
    // closed) says whether the invoice was printed, so that settling it
    // again does not print it a second time; the session remembers the
    // print besides, should the record not take it either.
    std::string recordFault;
    const bool keeps = m_keepsPending || m_env.KeepsPendingRecord();
    if (!keeps && m_env.ClearPendingIssue() != 0) recordFault = RecordNotClosedText(m_env);
    if (keeps || !recordFault.empty()) {
      if (m_invoice.Printed) NotePrintedThisRun(m_state, m_invoice);
      if (m_env.SavePendingIssue(m_invoice) != 0) {
        if (recordFault.empty()) {
          recordFault = RecordFaultText(m_env, m_invoice.Printed ? "在待确认记录中记下发票已打印" : "更新待确认记录");
        } else if (m_invoice.Printed) {
          recordFault +=
              "\n待确认记录也未能记下发票已打印：请在排除故障后再退出系统，否则重新登录时将无法确认此发票是否已打印。";
        }
      }
    }
    if (!recordFault.empty()) {
      fault = true;
      m_env.ShowMessage(std::string(m_invoice.Printed ? "发票已开具并已打印：" : "发票已开具：") + who + "\n" +
                        recordFault);
    }
  }
  if (!storedAlready && recovered) {
    m_env.ShowMessage("采集器的应答不明，发票已开具并已读回保存：" + who);
  }
  std::string uploadInfo;
  // Every box of the upload names the invoice as issued and kept first: its
  // failure is no failed sale.
  if (m_env.OnlineIssue() && !m_invoice.TestMode &&
      m_uploader.UploadAfterIssue(base::text::Utf8ToGbk(
          std::string(m_invoice.Printed ? "发票已开具、已保存并已打印：" : "发票已开具并已保存：") + who +
          "\n上传明细时出错：\n")) != 0) {
    uploadInfo = "开票成功，上传明细失败！";
    m_state.server.IdentityChecked = false;
  }
  if (m_invoice.TestMode) m_env.BumpTestInvNo();
  // An earlier invoice settled: the press decides whether it was the sale
  // on the form.
  if (!m_settling) m_env.ResetForm();
  if (!uploadInfo.empty()) m_env.SetInfo(uploadInfo);
  if (!m_invoice.TestMode) {
    std::string code, no;
    if (!m_env.LoadCurInvNo(code, no))
      m_env.SyncRollsAndManage();
    else
      m_invoice.InvNo = no;
  }
  if (fault) return IssueOutcome::IssuedWithFault;
  return recovered ? IssueOutcome::Recovered : IssueOutcome::Issued;
}

}  // namespace desk
