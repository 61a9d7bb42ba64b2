/*
 * Normalises the typed fields of an invoice authenticity check and runs the check itself.
 * RunAuthCheck applies the same exit rules to its own copies, verifies the identity once per
 * session, and only then asks the server. Each way out fills the outcome with the text to show.
 */
#include "taxserver/AuthCheck.h"

#include "core/Money.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

constexpr int kCodeWidth = 12;
constexpr int kNumberWidth = 8;
constexpr int kMachineWidth = 16;

bool PadWholeNumber(std::string& text, int width) {
  // With width 8, " 123 " becomes "00000123" and an empty text eight zeros, both accepted. "12a"
  // is padded too, but the result is false.
  const std::string trimmed = base::text::TrimBlanks(text);
  const bool isTaken = trimmed.empty() || base::text::IsAllDigits(trimmed);
  text = base::text::PadStr(trimmed, "0", "L", width);
  return isTaken;
}

}  // namespace

bool InvoiceCodeExit(std::string& text) { return PadWholeNumber(text, kCodeWidth); }

bool InvoiceNumberExit(std::string& text) { return PadWholeNumber(text, kNumberWidth); }

void MachineNumberExit(std::string& text) {
  text = base::text::PadStr(base::text::TrimBlanks(text), "0", "L", kMachineWidth);
}

bool AuthNumberTextOk(const std::string& text) {
  return base::text::TrimBlanks(text).empty() || TextToFen(text).has_value();
}

bool AuthAmountFen(const std::string& text, int64_t& fen) {
  // The amount is 0 for an empty field, which is accepted, and also for a refused one; "12.34"
  // gives 1234.
  fen = 0;
  if (base::text::TrimBlanks(text).empty()) return true;
  const std::optional<Fen> amount = TextToFen(text);
  if (amount) fen = *amount;
  return amount.has_value();
}

AuthCheckOutcome RunAuthCheck(TaxBusiness& business, TaxServerSession& server, const TUserMacTime& user,
                              const AuthCheckInput& input) {
  AuthCheckOutcome outcome;
  // The fields are checked again here: a pasted or never-left field has not
  // passed its exit rule, and a malformed request must not reach the server.
  std::string code = input.InvoiceCode;
  std::string number = input.InvoiceNo;
  std::string machine = input.MachineNo;
  int64_t fen = 0;
  if (!InvoiceCodeExit(code)) {
    outcome.TextGbk = base::text::Gbk("请输入正确的发票代码！");
    outcome.IsFieldRefused = true;
    return outcome;
  }
  if (!InvoiceNumberExit(number)) {
    outcome.TextGbk = base::text::Gbk("请输入正确的票号！");
    outcome.IsFieldRefused = true;
    return outcome;
  }
  if (!AuthAmountFen(input.AmountText, fen) || !AuthNumberTextOk(input.CheckCode)) {
    outcome.TextGbk = base::text::Gbk("请输入正确的金额！");
    outcome.IsFieldRefused = true;
    return outcome;
  }
  MachineNumberExit(machine);
  // Both failure texts below append ServerErrText, so a message left by an earlier command must go
  // first.
  server.ServerErrText.clear();
  if (!server.IdentityChecked) {
    if (business.IdentityVerify(user.CardNo) != 0) {
      outcome.TextGbk = base::text::Gbk("身份验证失败！") + server.ServerErrText;
      return outcome;
    }
    // Set only after success, so a failed verification is tried again at the next check.
    server.IdentityChecked = true;
  }
  outcome.IsSent = true;
  std::string answer;
  // The amount goes out as a whole number of fen, since the request's number field takes digits
  // only.
  const int rc = business.NetGetAuthInfo(user, code, number, answer, base::text::TrimBlanks(input.CheckCode),
                                         std::to_string(fen), input.InvDate, machine);
  if (rc != 0) {
    outcome.TextGbk = base::text::Gbk("发票真伪鉴别失败:") + server.ServerErrText;
    return outcome;
  }
  outcome.ServerAnswer = answer;
  outcome.TextGbk = answer;
  return outcome;
}

}  // namespace desk
