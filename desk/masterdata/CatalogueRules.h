#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/ProductStore.h"

// The catalogue's save checks and its exchange file: GBK text, one product a line ended by CR LF,
// seven columns split by one TAB (number, tax item name, product name, tax
// item number, price, bar code, unit).
namespace desk {

// A catalogue price typed or read as decimal yuan text in whole fen, rounded
// half up once at the fen; empty text is 0. False for text that is no
// plain decimal number.
bool CataloguePriceFen(std::string_view text, int64_t& fen);

// The whole file read before anything is stored: every line becomes one
// product, or the first bad line stops the read with a message naming its
// line and column (GBK) and no products. `taxItemIndexByNo` maps each tax
// item number of the card to its index; `tradeType` widens the name column
// for trade type 6. Blank lines carry no product and are passed over;
// columns a line lacks are empty.
bool ParseCatalogueFile(std::string_view fileGbk, const std::map<std::string, std::string>& taxItemIndexByNo,
                        uint8_t tradeType, std::vector<ProductRow>& products, std::string& messageGbk);

// The file that export writes, the rows in the order given.
std::string FormatCatalogueFile(const std::vector<ProductRow>& products);
// A price in fen as the file and the price edit show it ("12.5", "3").
std::string CataloguePriceText(int64_t fen);

// What a saved product is checked for, in this order.
enum class ProductRefusal {
  None,
  NumberEmpty,      // "项目编号不能为空！"
  NameEmpty,        // "项目名称不能为空！"
  TaxItemEmpty,     // "税目索引号不能为空！"
  PriceNotNumber,   // a typed price that is no decimal number
  NumberDuplicate,  // "项目编号不能重复！"
  NameDuplicate,    // "项目名称不能重复！"
  LookupFailed,     // the duplicate look-up got no answer
};
// Where the form puts the focus after a refusal.
enum class ProductField { None, Number, Name, TaxItem, Price };

struct ProductSaveInput {
  bool IsAppend = false;
  std::string Number;  // GBK, as typed
  std::string Name;
  std::string TaxItemIndex;
  std::string PriceText;
  // The row's values before editing; a duplicate look-up runs only when the
  // value changed (or the row is new).
  std::string OriginalNumber;
  std::string OriginalName;
};

ProductRefusal CheckProductSave(ProductStore& store, const ProductSaveInput& input);
std::string ProductRefusalText(ProductRefusal refusal);  // GBK
ProductField ProductRefusalField(ProductRefusal refusal);

// Leaving the number edit: with 6-digit product numbers a non-empty text
// must be a whole number and is padded to 6 digits; false when refused.
bool ProductNumberExit(int productNoWidth, std::string& text);

}  // namespace desk
