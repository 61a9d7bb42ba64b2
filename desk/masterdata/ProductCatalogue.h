#pragma once

#include <optional>
#include <string>
#include <vector>

#include "entry/InvoiceLines.h"

namespace desk {

class TDm_Tax;

// The product catalogue behind the item combos: Product_Item with its first
// Tax_Item as the tax item of every new product.
class ProductCatalogue : public ProductSource {
 public:
  // `productNoWidth`: digits of a product number (the entry forms use 6).
  ProductCatalogue(TDm_Tax& dm, int productNoWidth) : m_dm(dm), m_productNoWidth(productNoWidth) {}

  // Every product in table order, names and texts trimmed.
  std::vector<ProductEntry> LoadProductLists();
  bool HasTaxItems();
  bool AddNewProduct(const std::string& nameGbk, std::optional<ProductEntry>& added) override;

 private:
  TDm_Tax& m_dm;
  int m_productNoWidth;
};

}  // namespace desk
