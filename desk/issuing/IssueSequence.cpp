/*
 * Turns the typed form into a collector record, has it issued and then stores, prints and uploads
 * it. Run makes the checks in order, BuildRecord fills m_recordIn, and the preview is the
 * operator's last chance to stop before the write. The answer lands in m_recordOut, either
 * directly or by reading the invoice back, and AfterIssue does the rest. Until AfterIssue is
 * reached a refusal returns Stopped; from there on a failure only marks the outcome, because the
 * invoice already exists. Amounts are whole fen in 64-bit integers throughout.
 */
#include "issuing/IssueSequence.h"

#include <cstdlib>

#include "core/Common.h"
#include "core/SessionState.h"
#include "text/Gbk.h"

namespace desk {
namespace {

// Removes spaces and control characters at both ends. The unsigned cast matters: as signed chars,
// the high bytes of Chinese text would be negative and be trimmed too.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Both pads count bytes, not characters, and leave longer text uncut.
std::string PadRight(const std::string& s, size_t n) { return s.size() >= n ? s : s + std::string(n - s.size(), ' '); }
std::string PadLeft(const std::string& s, size_t n, char c) { return s.size() >= n ? s : std::string(n - s.size(), c) + s; }

// Also bounds the length, so that a number read from it cannot overflow.
bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 18) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// "-12.5" splits into "12" and "5", the fraction becomes "50" and the result is -1250. "1.230" is
// accepted as 123, "1.235" is refused. Empty text, or a lone sign or point, counts as zero. On
// failure fen is left untouched, which callers rely on when they preset it to 0.
bool TextToFen(const std::string& text, int64_t& fen) {
  std::string t = Trim(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.erase(0, 1);
  }
  const size_t point = t.find('.');
  std::string whole = point == std::string::npos ? t : t.substr(0, point);
  std::string frac = point == std::string::npos ? "" : t.substr(point + 1);
  if (whole.empty()) whole = "0";
  if (!AllDigits(whole) || (!frac.empty() && !AllDigits(frac))) return false;
  // Digits beyond the fen must be zeros: an amount is never silently cut.
  for (size_t i = 2; i < frac.size(); ++i)
    if (frac[i] != '0') return false;
  frac = (frac + "00").substr(0, 2);
  // More than 15 digits of yuan cannot be an invoice amount and would overflow.
  whole.erase(0, whole.find_first_not_of('0') == std::string::npos ? whole.size() - 1 : whole.find_first_not_of('0'));
  if (whole.size() > 15) return false;
  fen = std::stoll(whole) * 100 + std::stoll(frac);
  if (negative) fen = -fen;
  return true;
}

// A whole number is always given two decimals; text with a point keeps as many as were typed.
// "0.05" gives the digits "005" and so ("2","5"). Signs are not accepted, and the outputs are
// unchanged on failure.
bool QuantityFields(const std::string& text, std::string& numDec, std::string& itemNum) {
  const std::string t = Trim(text);
  const size_t point = t.find('.');
  if (point == std::string::npos) {
    if (!AllDigits(t)) return false;
    numDec = "2";
    itemNum = t + "00";
    return true;
  }
  const std::string whole = t.substr(0, point), frac = t.substr(point + 1);
  if ((!whole.empty() && !AllDigits(whole)) || (!frac.empty() && !AllDigits(frac))) return false;
  numDec = std::to_string(frac.size());
  // The value times 10^decimals is exactly the digits without the point.
  std::string digits = whole + frac;
  const size_t nz = digits.find_first_not_of('0');
  itemNum = nz == std::string::npos ? "0" : digits.substr(nz);
  return true;
}

// Checks the form without changing it, showing one message for the first problem found. Lines
// without a chosen item or with an unreadable amount do not count towards the total, just as
// BuildRecord later drops them.
bool IssueSequence::Validate(IssueInput& in, int64_t& totalFen) {
  totalFen = 0;
  for (const auto& line : in.Lines) {
    int64_t fen = 0;
    if (line.ItemSelected && TextToFen(line.MoneyText, fen)) totalFen += fen;
  }
  // Zero covers an empty form as well as lines that cancel out, such as 5 and -5.
  if (totalFen == 0) {
    m_env.ShowMessage("开票金额不能等于0！");
    if (!in.RedLetter) m_env.FocusOn(IssueFocus::FirstAmount);
    return false;
  }
  if (Trim(in.Drawer).empty()) {
    m_env.ShowMessage("开票人名称不能为空！");
    if (!in.RedLetter) m_env.FocusOn(IssueFocus::Drawer);
    return false;
  }
  if (!in.RedLetter && totalFen < 0) {
    m_env.ShowMessage("开票金额必须大于0！");
    m_env.FocusOn(IssueFocus::FirstAmount);
    return false;
  }
  if (in.RedLetter) {
    const std::string no = Trim(in.ReturnNo), code0 = Trim(in.ReturnInvNo);
    if (no.empty() || code0.empty()) {
      m_env.ShowMessage("请输入原票代码和号码！");
      m_env.FocusOn(IssueFocus::ReturnNo);
      return false;
    }
    // Padded as BuildRecord pads it, so the checks look for the same code that is sent: "12345"
    // becomes "000000012345".
    const std::string code = PadLeft(code0, 12, '0');
    const std::vector<int> kinds = m_env.InvoiceKinds(code, no);
    // No row at all, or a single row of kind 1, raises no objection here. Otherwise the first row
    // decides: kind 2 is already returned, kind 3 already voided.
    if (!kinds.empty() && !(kinds.size() == 1 && kinds[0] == 1)) {
      if (kinds[0] == 2) {
        m_env.ShowMessage("已有此发票的退票记录, 不能再次退票。");
        return false;
      }
      if (kinds[0] == 3) {
        m_env.ShowMessage("已有此发票的废票记录, 不能再次退票。");
        return false;
      }
    }
    // A red-letter row pointing at the original blocks a second reversal even when the original's
    // own row still reads as normal.
    if (m_env.RedRowsFor(code, no) > 0) {
      m_env.ShowMessage("已有此发票的退票记录, 不能再次退票。");
      return false;
    }
    if (!m_env.OriginalFound(code, no)) return false;
  }
  return true;
}

// Works on a local record and moves it into m_recordIn only at the end, so a refusal leaves the
// previous record whole. It does change the input: dropped lines are cleared in it.
bool IssueSequence::BuildRecord(IssueInput& in) {
  TrecordIn rec;
  // Sized for every typed line, but the kept ones move up without gaps; LineCount tells how many
  // entries are in use.
  rec.Lines.resize(in.Lines.size());
  size_t kept = 0;
  for (size_t n = 0; n < in.Lines.size(); ++n) {
    IssueLineInput& line = in.Lines[n];
    int64_t money = 0;
    const bool amountOk = TextToFen(line.MoneyText, money);
    if (!amountOk || money == 0 || !line.ItemSelected) {
      // A dropped line is cleared on the form so what is seen is what is sent.
      line.ItemText.clear();
      line.ProductNo.clear();
      line.Unit.clear();
      line.MoneyText = "0";
      line.ItemSelected = false;
      continue;
    }
    TInvoiceDTL& d = rec.Lines[kept];
    d.ItemName = d.ItemNameFull = PadRight(Trim(line.ItemText), 200);
    // An unreadable quantity does not stop the issue; it is sent as 0 with two decimals.
    if (!QuantityFields(line.NumText, d.NumDec, d.ItemNum)) {
      d.NumDec = "2";
      d.ItemNum = "0";
    }
    if (!m_env.TaxItemExists(line.TaxItemIndex)) {
      m_env.ShowMessage("项目索引<" + line.TaxItemIndex + ">错误，不能开票！");
      return false;
    }
    d.TaxItemIndex = line.TaxItemIndex;
    // The sign is dropped: a red-letter line of -12.50 yuan goes out as "1250", and IssueFlag "2"
    // marks the reversal.
    d.ItemMoney = std::to_string(money < 0 ? -money : money);
    int64_t price = 0;
    // The result may be ignored because an unreadable price leaves the preset 0.
    TextToFen(line.PriceText, price);
    d.ItemPrice = std::to_string(price < 0 ? -price : price);
    d.ItemCode = "0";
    d.ProductNo = line.ProductNo;
    d.ItemUnit = line.Unit;
    d.Discount = "0";
    // The discount belongs to the first kept line, which need not be the first line typed.
    if (kept == 0 && !Trim(in.DiscountText).empty()) {
      int64_t disc = 0;
      if (TextToFen(in.DiscountText, disc)) d.Discount = std::to_string(disc < 0 ? -disc : disc);
    }
    ++kept;
  }
  if (kept == 0) {
    m_env.ShowMessage("金额不能等于0！");
    return false;
  }
  if (in.RedLetter) {
    rec.OldInvNo = Trim(in.ReturnNo);
    rec.OldInvCode = PadLeft(Trim(in.ReturnInvNo), 12, '0');
    rec.IssueFlag = "2";
  } else {
    rec.OldInvNo = "0";
    rec.OldInvCode = "000000000000";
    rec.IssueFlag = "0";
  }
  rec.UserDTLNO = "0000";
  rec.Customer = PadRight(Trim(in.Payer), 200);
  std::string memo;
  for (const auto& r : in.Remarks) memo += PadRight(Trim(r), 80);
  rec.Memo = Trim(memo);
  rec.UserName = PadRight(Trim(in.Drawer), 10);
  rec.LineCount = std::to_string(kept);
  std::string rest = in.TradeName, head;
  TakeHeadWithin(20, rest, head);
  rec.CustomerID = head;
  // The two parts of the trade name share 40 bytes: a head of 19 leaves room for 21 here.
  rec.String9 = rest.substr(0, 40 - head.size());
  m_recordIn = std::move(rec);
  return true;
}

IssueOutcome IssueSequence::Run(IssueInput& in) {
  // Cleared first and set again only in AfterIssue, so a stopped press reports no issued invoice.
  m_issuedInvNo.clear();
  m_issuedInvCode.clear();
  m_env.SetInfo("");
  if (!m_env.PrinterPresent() && !m_env.UseRollPrinter()) {
    m_env.ShowInformation("没有检测到打印机，不能预览发票！");
    return IssueOutcome::Stopped;
  }
  // Details still waiting must reach the server before another invoice is issued.
  if (m_env.DetailsPending()) {
    if (m_uploader.UploadInvoices() != 0) {
      m_env.SetInfo("上传明细不成功，不能开票！");
      return IssueOutcome::Stopped;
    }
    // A notice that brings a limit not yet in force stops this press; the
    // next one goes on, the details being uploaded by then.
    std::string notice;
    // A notice that cannot be fetched, or one of ten bytes or fewer, does not hold up the issue.
    if (m_uploader.NetGetNotice(notice) == 0 && notice.size() > 10 && !m_uploader.ApplyLimitTag(notice))
      return IssueOutcome::Stopped;
  }
  m_testMode = in.TestMode;
  m_redLetter = in.RedLetter;
  // A test page takes a fixed code and its own counter, so the collector is neither asked for a
  // number nor written to.
  if (m_testMode) {
    m_curInvCode = kTestInvoiceCode;
    m_curInvNo = m_env.ReadTestInvNo();
    if (m_curInvNo.empty()) {
      m_env.ShowMessage("打印测试页发票号产生有误，请手工修改用户文件！");
      return IssueOutcome::Stopped;
    }
    m_env.UseTestHeader();
  } else if (!m_env.LoadUserMacInfo()) {
    return IssueOutcome::Stopped;
  }
  int64_t totalFen = 0;
  if (!Validate(in, totalFen)) return IssueOutcome::Stopped;
  if (!m_testMode && !m_env.LoadCurInvNo(m_curInvCode, m_curInvNo)) return IssueOutcome::Stopped;
  m_env.ShowCurInvNo(m_curInvNo);
  // The limit applies to the size of the total, so a red-letter total of -42949672.96 yuan is
  // refused as well.
  if ((totalFen < 0 ? -totalFen : totalFen) > kMaxFen) {
    m_env.ShowMessage("输入金额不能超过42949672.95元，请重新输入！");
    return IssueOutcome::Stopped;
  }
  if (!BuildRecord(in)) return IssueOutcome::Stopped;
  if (!m_env.Preview(m_recordIn)) return IssueOutcome::Stopped;

  // Emptied before the write, so an earlier invoice's check code cannot be taken for this one's.
  m_recordOut = TrecordOut{};
  m_taxCtrlCode.clear();
  bool recovered = false;
  if (!m_testMode) {
    const int status = m_env.WriteToCollector(m_recordIn, m_recordOut, m_redLetter);
    if (status != 0) {
      // Only a lost answer leaves the result open; with another status the collector's error is
      // shown and the press ends.
      if (!IsTransportFailure(status)) {
        m_env.ShowMessage(m_env.ErrText(status));
        return IssueOutcome::Stopped;
      }
      // The answer was lost: never write again. Did the collector issue it?
      std::string nowNo;
      TInvPrtData data;
      // AllDigits refuses empty text and more than 18 digits, so the stoull calls below can
      // neither throw nor overflow.
      const bool isKnown = m_env.CurrentCollectorNo(nowNo) == 0 && AllDigits(nowNo) && AllDigits(m_curInvNo);
      // Compared as numbers, so differing zero padding does not matter. If this invoice was to
      // take 00000123 and the collector now stands at 00000124, it was issued; if it still stands
      // at 00000123, it was not.
      const bool moved = isKnown && std::stoull(nowNo) > std::stoull(m_curInvNo);
      const std::string who = "发票代码 " + m_curInvCode + " 号码 " + m_curInvNo;
      if (!isKnown) {
        // Whether the collector took the invoice cannot be told now: issuing
        // again could make a second one.
        m_env.ShowMessage(m_env.ErrText(status) + "\n无法确认发票是否已开具（" + who +
                          "），请检查税控收款机，在明细数据中核对后再开票。");
        return IssueOutcome::Stopped;
      }
      if (!moved) {
        m_env.ShowMessage(m_env.ErrText(status) + "\n发票未开具，请检查税控收款机后重新开票。");
        return IssueOutcome::Stopped;
      }
      if (m_env.ReadBack(m_curInvCode, m_curInvNo, data) != 0) {
        // Issued on the collector; it stays there and is read back later.
        m_env.ShowMessage(m_env.ErrText(status) + "\n收款机已开具发票（" + who +
                          "），但未能读回，请勿重复开票，可从明细数据读回该发票。");
        return IssueOutcome::Stopped;
      }
      // These four fields are what the read-back supplies; the rest of m_recordOut keeps its
      // initial values.
      m_recordOut.CheckCode = data.CheckCode;
      m_recordOut.InvDateTime = data.InvDateTime;
      m_recordOut.InvCode = data.InvCode;
      m_recordOut.InvNo = data.InvNo;
      recovered = true;
    }
    // Leading zeros are restored to reach 20 characters, which group evenly by four.
    m_taxCtrlCode = PadLeft(m_recordOut.CheckCode, 20, '0');
    std::string grouped;
    Group4Digits(m_taxCtrlCode, grouped);
    m_env.ShowIssuedCode(grouped, m_recordOut.InvDateTime);
  }
  return AfterIssue(recovered);
}

// Runs after the collector write, or directly after the preview for a test page. It never returns
// Stopped: each failure is shown with the code and number, and the remaining steps go on where
// they still can.
IssueOutcome IssueSequence::AfterIssue(bool recovered) {
  m_issuedInvNo = m_curInvNo;
  m_issuedInvCode = m_curInvCode;
  std::string grouped;
  if (!m_testMode) Group4Digits(m_taxCtrlCode, grouped);
  const std::string who = "发票代码 " + m_curInvCode + " 号码 " + m_curInvNo +
                          (m_testMode ? std::string() : " 税控码 " + grouped);
  bool fault = false;
  if (m_env.OnlineIssue()) m_env.SetInfo("正在连接服务器，传输数据，请稍侯...");
  const int staged = m_env.Stage(m_recordIn, m_recordOut, m_curInvCode, m_curInvNo);
  if (m_env.OnlineIssue()) m_env.SetInfo("");
  if (staged != 0) {
    m_env.ShowMessage("发票已开具，暂存失败：" + who);
    fault = true;
  }
  // Saving and printing both need the staged invoice. Printing does not depend on the save, so a
  // failed save still gives a printed invoice.
  if (!m_testMode && staged == 0 && m_env.Save() != 0) {
    m_env.ShowMessage("发票已开具，保存失败：" + who);
    fault = true;
  }
  if (staged == 0 && m_env.Print(m_env.UseRollPrinter()) != 0) {
    m_env.ShowMessage("发票已开具，打印失败，可从已存发票重打：" + who);
    fault = true;
  }
  if (recovered) m_env.ShowMessage("收款机的应答丢失，发票已开具并已读回保存：" + who);
  std::string uploadInfo;
  // A failed upload is not counted as a fault. Its text is held back until after ResetForm so that
  // the reset cannot wipe it.
  if (m_env.OnlineIssue() && !m_testMode && m_uploader.UploadInvoices() != 0) {
    uploadInfo = "开票成功，上传明细失败！";
    IdentityChecked = false;
  }
  if (m_testMode) m_env.BumpTestInvNo();
  m_env.ResetForm();
  if (!uploadInfo.empty()) m_env.SetInfo(uploadInfo);
  if (!m_testMode) {
    // Read into locals, so a failed read leaves m_curInvNo as it was. When the next number lies in
    // no roll, the rolls are synchronised and managed instead.
    std::string code, no;
    if (!m_env.LoadCurInvNo(code, no)) m_env.SyncRollsAndManage();
    else m_curInvNo = no;
  }
  // A fault outranks a recovery: an invoice that was read back but then failed to save or print
  // ends as IssuedWithFault.
  if (fault) return IssueOutcome::IssuedWithFault;
  return recovered ? IssueOutcome::Recovered : IssueOutcome::Issued;
}

}  // namespace desk
