#pragma once

#include <cstdint>
#include <string>

#include "core/SessionState.h"
#include "taxserver/TaxBusiness.h"

// The invoice authenticity check: the fields' exit rules and the check
// against the tax server, without the form.
namespace desk {

// Leaving the code field: a non-empty text that is not a whole number is
// refused (false); the text is padded with "0" on the left to 12 either way.
bool InvoiceCodeExit(std::string& text);
// The same for the number, padded to 8.
bool InvoiceNumberExit(std::string& text);
// The machine number, even an empty one, padded to 16.
void MachineNumberExit(std::string& text);
// The amount and the tax-control code: empty, or a decimal number.
bool AuthNumberTextOk(const std::string& text);
// The amount field in fen: yuan text times 100, rounded half up once.
bool AuthAmountFen(const std::string& text, int64_t& fen);

struct AuthCheckInput {
  std::string InvoiceCode;  // GBK, as typed
  std::string InvoiceNo;
  std::string MachineNo;
  std::string CheckCode;
  std::string AmountText;
  std::string InvDate;  // yyyymmdd
};

// What the form shows after a check.
struct AuthCheckOutcome {
  bool IsSent = false;          // the check reached the server
  bool IsFieldRefused = false;  // a field was malformed: nothing was sent
  std::string TextGbk;          // the box's text
  std::string ServerAnswer;     // on success: the server's text, unchanged
};

// Verifies the identity first unless it is known, then asks the server.
// A malformed code, number, amount or tax-control code is refused before
// anything is sent, with the field's text.
AuthCheckOutcome RunAuthCheck(TaxBusiness& business, TaxServerSession& server, const TUserMacTime& user,
                              const AuthCheckInput& input);

}  // namespace desk
