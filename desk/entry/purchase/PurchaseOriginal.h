#pragma once

#include <optional>
#include <string>

// What a red-letter purchase invoice repeats from its original: the
// purchase category and the seller's number, both as the original stored
// them. Without Qt.
namespace desk {

class InvoiceStore;

struct PurchaseOriginal {
  int category = 0;  // 0 .. kPurchaseCategoryCount - 1
  std::string partyId;
};

// The category and seller of the normal invoice `returnInvNo` and `returnNo`
// (as typed: blanks trimmed, filled with "0" to 12 and 8 digits); none when
// no normal invoice has them or its category is none of the list.
std::optional<PurchaseOriginal> FindPurchaseOriginal(InvoiceStore& invoices, const std::string& returnInvNo,
                                                     const std::string& returnNo);

// The stored category code ("0000" .. "0002") and seller's number as the
// original gives them; none when the code names no category of the list.
std::optional<PurchaseOriginal> PurchaseOriginalOf(const std::string& userDtlNo, const std::string& partyId);

}  // namespace desk
