/*
 * Turns catalogue text into product rows and back, and judges a product before it is saved.
 * ParseCatalogueFile cuts the file into lines and SplitColumns cuts each line into columns, which
 * are then checked for length, tax item and price; the first fault ends the read. CheckProductSave
 * runs its checks in a fixed order and returns one refusal, which ProductRefusalText and
 * ProductRefusalField turn into a message and a focus target. The file and the save check both
 * read prices through CataloguePriceFen, so they accept the same texts.
 */
#include "masterdata/CatalogueRules.h"

#include "core/TradeTypeProfile.h"
#include "core/Money.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

constexpr size_t kColumnCount = 7;
// The longest value of each column in bytes; the name column is wider for
// the motor vehicles, whose product names are long.
constexpr size_t kColumnLimits[kColumnCount] = {20, 20, 40, 8, 12, 20, 10};
// Used for the third column in place of 40; the other six limits hold for every trade type.
constexpr size_t kWideNameLimit = 100;

std::string Number(size_t n) { return std::to_string(n); }

// The line's columns from the left, each the text before the next TAB. A
// line with fewer columns leaves the others empty.
std::vector<std::string> SplitColumns(std::string_view line) {
  std::vector<std::string> columns(kColumnCount);
  size_t start = 0;
  for (size_t c = 0; c < kColumnCount; ++c) {
    // A start equal to the size is still a column: "A\t" ends in an empty second one. Only size +
    // 1, set once the last text is taken, ends the loop early. For "A\tB" start goes 0, 2, 4 and
    // five columns stay empty.
    if (start > line.size()) break;
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      columns[c] = std::string(line.substr(start));
      start = line.size() + 1;
    } else {
      columns[c] = std::string(line.substr(start, tab - start));
      start = tab + 1;
    }
  }
  return columns;
}

std::string Where(size_t line, size_t column) {
  return base::text::Gbk("第") + Number(line) + base::text::Gbk("行第") + Number(column) + base::text::Gbk("列：");
}

}  // namespace

bool CataloguePriceFen(std::string_view text, int64_t& fen) {
  fen = 0;
  // An empty price column is a price of 0.
  if (base::text::TrimBlanks(text).empty()) return true;
  const std::optional<Fen> price = TextToFen(text);
  if (price) fen = *price;
  return price.has_value();
}

bool ParseCatalogueFile(std::string_view fileGbk, const std::map<std::string, std::string>& taxItemIndexByNo,
                        uint8_t tradeType, std::vector<ProductRow>& products, std::string& messageGbk) {
  products.clear();
  messageGbk.clear();
  std::vector<ProductRow> read;
  size_t lineNo = 0;
  size_t start = 0;
  while (start < fileGbk.size()) {
    size_t end = fileGbk.find('\n', start);
    std::string_view line = fileGbk.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? fileGbk.size() : end + 1;
    // Counted before blank lines are skipped, so the number in a message matches the line in a
    // text editor.
    ++lineNo;
    // A CR left on would become part of the unit, the last column.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (base::text::TrimSpacesAndTabs(line).empty()) continue;
    const std::vector<std::string> columns = SplitColumns(line);
    for (size_t c = 0; c < kColumnCount; ++c) {
      size_t limit = kColumnLimits[c];
      if (c == 2 && FamilyRowOfType(tradeType).hasWideItemNames) limit = kWideNameLimit;
      // Measured in bytes of the trimmed text: a Chinese character is two bytes in GBK, so 20 of
      // them fill the 40 of the name column.
      if (base::text::TrimBlanks(columns[c]).size() > limit) {
        messageGbk = Where(lineNo, c + 1) + columns[c] + base::text::Gbk("长度不能超过") + Number(limit);
        return false;
      }
    }
    ProductRow product;
    product.ProductNo = columns[0];
    product.ShortName = columns[1];
    product.ProductName = columns[2];
    product.TaxItemNo = columns[3];
    product.BarCode = columns[5];
    product.Unit = columns[6];
    // The text must match a key exactly, blanks included. A line too short to have a fourth column
    // looks up the empty text and is refused unless the map holds that key.
    const auto item = taxItemIndexByNo.find(columns[3]);
    if (item == taxItemIndexByNo.end()) {
      messageGbk = Where(lineNo, 4) + base::text::Gbk("税种税目编码<") + columns[3] +
                   base::text::Gbk(">不在税目数据表内") + "\r" +
                   base::text::Gbk("请重新读取税目信息或者商品数据文件税种税目编码错误！");
      return false;
    }
    product.TaxItemIndex = item->second;
    if (!CataloguePriceFen(columns[4], product.PriceFen)) {
      messageGbk = Where(lineNo, 5) + columns[4] + base::text::Gbk("不是正确的单价！");
      return false;
    }
    read.push_back(std::move(product));
  }
  // Reached only when every line passed; until now `products` has stayed empty, as cleared at the
  // top.
  products = std::move(read);
  return true;
}

// Writes the columns in the order ParseCatalogueFile reads them. The tax item index is not
// written; a later import finds it again from the tax item number.
std::string FormatCatalogueFile(const std::vector<ProductRow>& products) {
  std::string file;
  for (const ProductRow& p : products) {
    file += p.ProductNo + '\t' + p.ShortName + '\t' + p.ProductName + '\t' + p.TaxItemNo + '\t' +
            FenGeneralText(p.PriceFen) + '\t' + p.BarCode + '\t' + p.Unit + "\r\n";
  }
  return file;
}

std::string CataloguePriceText(int64_t fen) { return FenGeneralText(fen); }

ProductRefusal CheckProductSave(ProductStore& store, const ProductSaveInput& input) {
  if (base::text::TrimBlanks(input.Number).empty()) return ProductRefusal::NumberEmpty;
  if (base::text::TrimBlanks(input.Name).empty()) return ProductRefusal::NameEmpty;
  if (base::text::TrimBlanks(input.TaxItemIndex).empty()) return ProductRefusal::TaxItemEmpty;
  if (int64_t fen = 0; !CataloguePriceFen(input.PriceText, fen)) return ProductRefusal::PriceNotNumber;
  int status = 0;
  if (input.IsAppend || input.Number != input.OriginalNumber) {
    // NumberInUse also answers true when the look-up itself fails; the negative status tells that
    // from a real duplicate.
    if (store.NumberInUse(input.Number, status))
      return status < 0 ? ProductRefusal::LookupFailed : ProductRefusal::NumberDuplicate;
  }
  if (input.IsAppend || input.Name != input.OriginalName) {
    if (store.NameInUse(input.Name, status))
      return status < 0 ? ProductRefusal::LookupFailed : ProductRefusal::NameDuplicate;
  }
  return ProductRefusal::None;
}

std::string ProductRefusalText(ProductRefusal refusal) {
  switch (refusal) {
    case ProductRefusal::None:
      return {};
    case ProductRefusal::NumberEmpty:
      return base::text::Gbk("项目编号不能为空！");
    case ProductRefusal::NameEmpty:
      return base::text::Gbk("项目名称不能为空！");
    case ProductRefusal::TaxItemEmpty:
      return base::text::Gbk("税目索引号不能为空！");
    case ProductRefusal::PriceNotNumber:
      return base::text::Gbk("请输入正确的单价！");
    case ProductRefusal::NumberDuplicate:
      return base::text::Gbk("项目编号不能重复！");
    case ProductRefusal::NameDuplicate:
      return base::text::Gbk("项目名称不能重复！");
    case ProductRefusal::LookupFailed:
      return base::text::Gbk("读数据库错误！");
  }
  return {};
}

ProductField ProductRefusalField(ProductRefusal refusal) {
  switch (refusal) {
    case ProductRefusal::NumberEmpty:
    case ProductRefusal::NumberDuplicate:
      return ProductField::Number;
    case ProductRefusal::NameEmpty:
    case ProductRefusal::NameDuplicate:
      return ProductField::Name;
    case ProductRefusal::TaxItemEmpty:
      return ProductField::TaxItem;
    case ProductRefusal::PriceNotNumber:
      return ProductField::Price;
    case ProductRefusal::None:
    case ProductRefusal::LookupFailed:
      return ProductField::None;
  }
  return ProductField::None;
}

// With width 6, "42" becomes "000042"; other widths and blank text pass unchanged, and a refused
// text is left as typed.
bool ProductNumberExit(int productNoWidth, std::string& text) {
  constexpr int kCheckedWidth = 6;
  const std::string trimmed = base::text::TrimBlanks(text);
  if (productNoWidth != kCheckedWidth || trimmed.empty()) return true;
  if (!base::text::IsDigitNumber(trimmed)) return false;
  text = base::text::PadStr(trimmed, "0", "L", kCheckedWidth);
  return true;
}

}  // namespace desk
