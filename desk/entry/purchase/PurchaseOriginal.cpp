/*
 * Resolves a reversed invoice's original in two steps: the lookup normalises the typed keys and
 * fetches two raw strings from the store, and the parser turns them into a checked category with
 * the party number.
 */
#include "entry/purchase/PurchaseOriginal.h"

#include "data/InvoiceStore.h"
#include "entry/EntryFamily.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

std::optional<PurchaseOriginal> PurchaseOriginalOf(const std::string& userDtlNo, const std::string& partyId) {
  long long category = -1;
  // The range is tested before the narrowing to int, so an oversized number cannot wrap into a
  // valid category; "0001" passes as 1.
  if (!base::text::ParseWholeNumber(userDtlNo, category) || category < 0 || category >= kPurchaseCategoryCount)
    return std::nullopt;
  return PurchaseOriginal{static_cast<int>(category), partyId};
}

std::optional<PurchaseOriginal> FindPurchaseOriginal(InvoiceStore& invoices, const std::string& returnInvNo,
                                                     const std::string& returnNo) {
  const std::string code = base::text::PadStr(base::text::TrimBlanks(returnInvNo), "0", "L", 12);
  const std::string no = base::text::PadStr(base::text::TrimBlanks(returnNo), "0", "L", 8);
  std::string userDtlNo, partyId;
  if (!invoices.FindPurchaseFields(code, no, userDtlNo, partyId)) return std::nullopt;
  return PurchaseOriginalOf(userDtlNo, partyId);
}

}  // namespace desk
