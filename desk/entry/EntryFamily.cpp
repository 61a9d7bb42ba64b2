/*
 * Describes each invoice family as one constant row of switches and converts the purchase category
 * between list index, four-digit code and printed text. Each family function returns a reference
 * to its own static row, built on the first call and shared by all callers. A row names just its
 * differences, and the rest comes from the defaults in EntryFamily. For printing, a stored code is
 * parsed back to an index, looked up in the category table and turned into GBK.
 */
#include "entry/EntryFamily.h"

#include "data/StagedFamilyColumns.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

// The position is the stored code, so reordering these names would change the meaning of invoices
// already saved.
constexpr const char* kCategories[kPurchaseCategoryCount] = {"粮食收购", "农产品收购", "废旧物资收购"};

}  // namespace

const EntryFamily& GeneralEntryFamily() {
  // Designated initialisers must follow the order in which the struct declares its members, here
  // and in the other rows.
  static const EntryFamily family{.formName = "Frm_ServInvZMTY",
                                  .taxpayerCaption = "收款单位",
                                  .partyCaption = "付款单位(个人)",
                                  .hasRollPrinterPath = true};
  return family;
}

const EntryFamily& PurchaseEntryFamily() {
  // The buyer is the taxpayer: it pays, and the seller receives.
  static const EntryFamily family{.formName = "Frm_ServInvZMSG",
                                  .captionSuffix = " (收购业210*139.7)",
                                  .taxpayerCaption = "付款方名称",
                                  .partyCaption = "收款方名称",
                                  .hasPurchaseCategory = true,
                                  .hasPartyId = true,
                                  .hasFamilyPreview = true,
                                  .lineCount = 6,
                                  .keepsEntrySettings = true,
                                  .hasOnlineBox = true,
                                  .quantityChars = 8};
  return family;
}

// Roll printing is left unset and so stays off: this family uses the page printer only.
const EntryFamily& ExportGoodsEntryFamily() {
  static const EntryFamily family{.formName = "Frm_ServInvZMHW",
                                  .captionSuffix = "(出口货物专用241mm*177.8mm)",
                                  .taxpayerCaption = "销货方(Corporation name)",
                                  .partyCaption = "进口商(Importer)",
                                  .hasFamilyPreview = true,
                                  .lineCount = 4,
                                  .productNoWidth = 20,
                                  .hasMarksColumn = true,
                                  .heightOffset = 78,
                                  .keepsEntrySettings = true,
                                  .hasOnlineBox = true,
                                  .quantityChars = 8,
                                  // The paper prints the importer on its two
                                  // lines of 40 and 50 bytes (ExportPrint).
                                  .payerBytes = 90};
  return family;
}

// Unlike the purchase and export rows, this one leaves keepsEntrySettings off, so the cached
// Calculate and NumPrice values stay in use.
const EntryFamily& VehicleEntryFamily() {
  static const EntryFamily family{.formName = "Frm_ServInvZMJDC",
                                  .taxpayerCaption = "销货单位名称",
                                  .partyCaption = "购货单位（人）",
                                  .hasFamilyPreview = true,
                                  .lineCount = 1,
                                  .heightOffset = 48,
                                  .hasOnlineBox = true,
                                  .quantityChars = 8};
  return family;
}

const EntryFamily& UsedCarEntryFamily() {
  // One vehicle, one line; buyer and seller are both other parties, the
  // taxpayer is the market the sale went through.
  static const EntryFamily family{.formName = "Frm_ServInvZMESC",
                                  .taxpayerCaption = "二手车市场",
                                  .partyCaption = "买方单位（人）",
                                  .hasFamilyPreview = true,
                                  .lineCount = 1,
                                  .heightOffset = 48,
                                  .hasOnlineBox = true,
                                  .quantityChars = 8};
  return family;
}

// Null outside the list, so callers must test the result before building a string from it.
const char* PurchaseCategoryName(int index) {
  return index >= 0 && index < kPurchaseCategoryCount ? kCategories[index] : nullptr;
}

// Index 2 gives "2" and three zeros, "0002"; a negative index, such as no selection, gives "0000".
// The min keeps the unsigned subtraction from wrapping when the number has more than four digits.
std::string PurchaseCategoryCode(int index) {
  std::string code = std::to_string(index < 0 ? 0 : index);
  return std::string(4 - std::min<size_t>(4, code.size()), '0') + code;
}

// "0002" parses to 2 and yields the third name; blank text, text that is no whole number and a
// value such as 7 yield an empty string. The range is tested before the cast to int, since a large
// value could otherwise narrow to a valid index.
std::string PurchaseCategoryText(const std::string& userDtlNo) {
  long long index = -1;
  const std::string trimmed = base::text::TrimBlanks(userDtlNo);
  if (trimmed.empty() || !base::text::ParseWholeNumber(trimmed, index)) return {};
  const char* name = PurchaseCategoryName(index >= 0 && index < kPurchaseCategoryCount ? static_cast<int>(index) : -1);
  return name ? base::text::Gbk(name) : std::string();
}

// An unlisted code is no error here: the category text is then simply empty.
StagedColumns PurchasePrintColumns(const std::string& userDtlNo) {
  StagedPurchasePrint print;
  print.categoryText = PurchaseCategoryText(userDtlNo);
  return PurchasePrintColumnsOf(print);
}

}  // namespace desk
