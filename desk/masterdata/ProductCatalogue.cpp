/*
 * Reads the product table into trimmed entries for the forms and adds a product when a name has
 * none yet. AddNewProduct takes the first tax item and the next free number, builds the entry for
 * the caller and the row for the store side by side, and stores the row first.
 */
#include "masterdata/ProductCatalogue.h"

#include "core/Money.h"
#include "data/ProductStore.h"
#include "data/dmMain.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

std::vector<ProductEntry> ProductCatalogue::LoadProductLists() {
  std::vector<ProductEntry> products;
  std::vector<ProductRow> rows;
  if (!ProductStore(m_dm).ListProductsInTableOrder(rows)) return products;
  for (const ProductRow& row : rows) {
    ProductEntry entry;
    entry.Name = base::text::TrimBlanks(row.ProductName);
    entry.TaxItemIndex = base::text::TrimBlanks(row.TaxItemIndex);
    entry.ProductNo = base::text::TrimBlanks(row.ProductNo);
    entry.ShortName = base::text::TrimBlanks(row.ShortName);
    entry.Price = FenGeneralText(row.PriceFen);
    entry.Unit = base::text::TrimBlanks(row.Unit);
    products.push_back(std::move(entry));
  }
  return products;
}

bool ProductCatalogue::HasTaxItems() { return ProductStore(m_dm).HasTaxItems(); }

// False means only that no first tax item was found. Every other way out is true, so the caller
// has to look at `added` to see whether a product was made.
bool ProductCatalogue::AddNewProduct(const std::string& nameGbk, std::optional<ProductEntry>& added) {
  added.reset();
  ProductStore store(m_dm);
  TaxItemRow taxItem;
  if (!store.FirstTaxItem(taxItem)) return false;
  const int named = store.ProductNamed(nameGbk);
  // Any answer but 0 ends here, a negative one as well, with nothing added.
  if (named != 0) return true;
  const std::string next = m_dm.NextProductNo(m_productNoWidth);
  // No free number of this width: no product can be made, and the line keeps
  // its text without a catalogue entry.
  if (next.empty()) return true;
  ProductEntry entry;
  entry.Name = base::text::TrimBlanks(nameGbk);
  entry.ProductNo = base::text::PadStr(next, "0", "L", m_productNoWidth);
  entry.TaxItemIndex = base::text::TrimBlanks(taxItem.TaxItemIndex);
  entry.ShortName = base::text::TrimBlanks(taxItem.ItemCName);
  entry.Price = std::string(1, '0');
  ProductRow row;
  row.ProductNo = entry.ProductNo;
  row.ProductName = nameGbk;
  row.TaxItemIndex = entry.TaxItemIndex;
  row.ShortName = entry.ShortName;
  row.TaxItemNo = base::text::TrimBlanks(taxItem.TaxItemNO);
  if (store.AppendProduct(row) != db::kDbOk) return true;
  // Filled only once the row is stored, so an entry always has its row.
  added = std::move(entry);
  return true;
}

}  // namespace desk
