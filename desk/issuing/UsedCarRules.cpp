/*
 * Builds and takes apart the fixed-width texts of a used-car invoice, so both directions count
 * bytes from the same width table.
 */
#include "issuing/UsedCarRules.h"

#include "issuing/FieldText.h"
#include "issuing/GbkLimit.h"
#include "text/TextRules.h"

namespace desk {

namespace {

constexpr size_t kCustomerBytes = 200;
constexpr size_t kBuyerAddressBytes = 60;
constexpr size_t kBuyerTelephoneBytes = 20;
constexpr char kBlockMark[] = "##";

}  // namespace

std::string UsedCarMemo(const UsedCarMemoColumns& values) {
  std::string memo;
  for (size_t i = 0; i < values.size(); ++i) memo += FixedField(values[i], kUsedCarMemoWidths[i]);
  return memo;
}

UsedCarMemoColumns SplitUsedCarMemo(std::string_view memo) {
  UsedCarMemoColumns columns;
  size_t start = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    // The guard keeps substr from throwing once a short memo has run out; such columns stay empty.
    if (start < memo.size()) columns[i] = std::string(memo.substr(start, kUsedCarMemoWidths[i]));
    start += kUsedCarMemoWidths[i];
  }
  return columns;
}

std::string UsedCarCustomer(std::string_view name, std::string_view address, std::string_view telephone) {
  // 200 - 2 - 60 - 20 leaves 118 bytes for the name.
  const size_t nameBytes = kCustomerBytes - (sizeof kBlockMark - 1) - kBuyerAddressBytes - kBuyerTelephoneBytes;
  return GbkHeadWithin(k7text::TrimBlanks(name), nameBytes) + kBlockMark + FixedField(address, kBuyerAddressBytes) +
         FixedField(telephone, kBuyerTelephoneBytes);
}

std::string UsedCarCustomerName(std::string_view customer) {
  // Without the mark, find gives npos and the whole text comes back as the name.
  return std::string(customer.substr(0, customer.find(kBlockMark)));
}

}  // namespace desk
