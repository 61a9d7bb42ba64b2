#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/SessionState.h"
#include "data/InvoiceStore.h"
#include "entry/FamilyPreview.h"
#include "entry/usedcar/UsedCarRules.h"

// What the used-car entry form decides beyond the record itself, without Qt:
// the party look-ups' rules, the checks before an issue, the values its
// preview and print read, and the copy of an original for a red-letter
// invoice.
namespace desk {

// The buyer text when the buyer box is left: nobody named is an individual.
std::string UsedCarBuyerOnExit(const std::string& typedGbk);

// One check of the used-car invoice: failing, its message (UTF-8) is shown
// and the focus goes to the control named.
struct UsedCarCheck {
  bool passes = true;
  std::string message;
  std::string focusControl;
};
// The checks after the drawer's and before the sign's, in the order the
// operator meets them on paper: both parties, the vehicle, then the market's
// address (which the common information lists keep, not the form).
std::vector<UsedCarCheck> UsedCarChecks(const UsedCarFields& fields, const std::string& marketAddrGbk);
// The message when the market's address is missing (UTF-8): the form then
// opens the common information lists.
const char* UsedCarMarketAddressMessage();

// The market block as the form shows it from the taxpayer's row.
struct UsedCarMarket {
  std::string BankInfo;  // bank and account, trimmed, one blank between
  std::string Addr;
  std::string Tel;
};
UsedCarMarket UsedCarMarketFrom(const std::string& bank, const std::string& account, const std::string& addr,
                                const std::string& tel);

// The values the used-car preview and print read, taken from the record
// built and the market block shown: the drawer, the remark, the line texts,
// the buyer and the market into the invoice about to be previewed; the
// market block, and the buyer, the market and the remark the print columns
// read, into the session. The dealer's values and the remark are those of
// the memo's columns, so that the preview shows what the collector and the
// database keep.
void SetUsedCarSessionValues(const TrecordIn& record, const UsedCarFields& fields, const UsedCarMarket& market,
                             SessionState& state, IssuedInvoice& invoice);

// The staged row's print columns of a used-car invoice, all of the record
// and the taxpayer's own details: the taxpayer's name in two lines, the buyer
// out of the customer field, the market block, the dealer and the remark out
// of the memo's columns, the vehicle out of the line.
StagedColumns UsedCarPrintColumns(const TrecordIn& record, const std::string& stagedCompName,
                                  const TaxpayerLink& taxpayer);

// The form's fields of a red-letter invoice against a stored used-car
// invoice: every value back in its control, the memo's columns read at their
// bytes untrimmed.
struct UsedCarOriginal {
  UsedCarFields fields;
  std::string TaxNo;
  std::string CompName;
  int64_t totalFen = 0;   // negative: the original's line amount, negated
  std::string priceText;  // edmoney1: the invoice amount negated, two decimals
};
// `invCode` and `returnNo` name the original; its code's last 12 digits and
// the number trimmed are the buyer box's text.
UsedCarOriginal UsedCarFromOriginal(const StoredVehicleFields& stored, const std::string& invCode,
                                    const std::string& returnNo);

}  // namespace desk
