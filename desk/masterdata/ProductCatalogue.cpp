#include "masterdata/ProductCatalogue.h"

#include "data/ProductStore.h"
#include "data/dmMain.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

std::string FieldText(const db::Dataset& table, const char* name) {
  return k7text::TrimBlanks(db::AsText(table.Field(name)));
}

}  // namespace

std::vector<ProductEntry> ProductCatalogue::LoadProductLists() {
  std::vector<ProductEntry> products;
  db::Dataset* table = m_dm.Table("Product_Item");
  if (table == nullptr || table->Open() < 0) return products;
  for (table->First(); !table->Eof(); table->Next()) {
    ProductEntry entry;
    entry.Name = FieldText(*table, "Product_Name");
    entry.TaxItemIndex = FieldText(*table, "TaxItemIndex");
    entry.ProductNo = FieldText(*table, "Product_NO");
    entry.ShortName = FieldText(*table, "ShortName");
    entry.Price = ShortestDecimal(db::AsDouble(table->Field("Product_Price")));
    entry.Unit = FieldText(*table, "Prod_Unit");
    products.push_back(std::move(entry));
  }
  return products;
}

bool ProductCatalogue::HasTaxItems() { return ProductStore(m_dm).HasTaxItems(); }

bool ProductCatalogue::AddNewProduct(const std::string& nameGbk, std::optional<ProductEntry>& added) {
  added.reset();
  db::Dataset* taxItems = m_dm.Table("Tax_Item");
  db::Dataset* products = m_dm.Table("Product_Item");
  if (taxItems == nullptr || products == nullptr || taxItems->Open() <= 0) return false;
  if (products->Open() < 0) return true;
  if (products->Locate("Product_Name", {nameGbk})) return true;
  const std::string next = m_dm.NextProductNo(m_productNoWidth);
  // No free number of this width: no product can be made, and the line keeps
  // its text without a catalogue entry.
  if (next.empty()) return true;
  taxItems->First();
  ProductEntry entry;
  entry.Name = k7text::TrimBlanks(nameGbk);
  entry.ProductNo = k7text::PadStr(next, "0", "L", m_productNoWidth);
  entry.TaxItemIndex = FieldText(*taxItems, "TaxItemIndex");
  entry.ShortName = FieldText(*taxItems, "ItemCName");
  entry.Price = std::string(1, '0');
  if (products->Append() != db::kDbOk) return true;
  products->SetField("Product_NO", entry.ProductNo);
  products->SetField("Product_Name", nameGbk);
  products->SetField("TaxItemIndex", entry.TaxItemIndex);
  products->SetField("ShortName", entry.ShortName);
  products->SetField("TaxItemNO", FieldText(*taxItems, "TaxItemNO"));
  if (products->Post() != db::kDbOk) {
    products->Cancel();
    return true;
  }
  added = std::move(entry);
  return true;
}

}  // namespace desk
