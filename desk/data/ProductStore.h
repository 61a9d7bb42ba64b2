#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Database.h"
#include "data/dmMain.h"

// The product catalogue and the tax items: Product_Item and Tax_Item of the
// main database.
namespace desk {

// One tax item as the collector's card lists it (texts GBK, the rate as the
// table stores it).
struct TaxItemRow {
  std::string TaxItemIndex;
  std::string TaxItemNO;
  std::string TaxRate;
  std::string ItemCName;
  std::string ItemEName;
};

// One product of the catalogue; texts GBK, the price in fen.
struct ProductRow {
  std::string ProductNo;
  std::string ShortName;
  std::string ProductName;
  std::string TaxItemNo;
  int64_t PriceFen = 0;
  std::string BarCode;
  std::string Unit;
  std::string TaxItemIndex;
};

class ProductStore {
 public:
  explicit ProductStore(TDm_Tax& dm) : m_dm(dm) {}

  // True when the data module carries the tax item table (a database
  // without it cannot take the card's items).
  bool HasTaxItemTable();
  // True when the table holds a tax item at all.
  bool HasTaxItems();
  // True when a tax item of that index exists.
  bool TaxItemExists(const std::string& index);
  // The tax item of that index; false when there is none.
  bool FindTaxItem(const std::string& index, TaxItemRow& row);
  // Replaces every tax item by `items`, as one transaction; a row the table
  // refuses is left out. kDbOk or a status.
  int ReplaceTaxItems(const std::vector<TaxItemRow>& items);
  // Every tax item in index order; false when the table cannot be read.
  bool ListTaxItems(std::vector<TaxItemRow>& items);
  // Every product in number order; false when the table cannot be read.
  bool ListProducts(std::vector<ProductRow>& products);
  // Replaces the whole catalogue by `products` in one transaction: either
  // every row is stored or the old catalogue stays. On a refused row its
  // product number is in `failedNo`. kDbOk or a status.
  int ReplaceProducts(const std::vector<ProductRow>& products, std::string& failedNo);
  // Whether a product has that number or name. A failing query answers
  // true with a negative `status`, so nothing is saved on an unanswered
  // look-up.
  bool NumberInUse(const std::string& productNo, int& status);
  bool NameInUse(const std::string& name, int& status);
  // The first product of exactly that name: its number and tax item. False
  // when there is none or the table cannot be read.
  bool FindProductByName(const std::string& name, std::string& productNo, std::string& taxItemIndex);
  // The tax item whose Chinese name is exactly `name`.
  bool FindTaxItemByName(const std::string& name, TaxItemRow& item);
  // A new catalogue row for an item under the tax item it belongs to. kDbOk
  // or a status.
  int AddProduct(const std::string& productNo, const std::string& name, const std::string& unit,
                 const TaxItemRow& item);
  // The catalogue as the item lines offer it, over the data module's data
  // sets: every product in table order (texts untrimmed, price in fen);
  // false when the table cannot be read.
  bool ListProductsInTableOrder(std::vector<ProductRow>& products);
  // The tax item a new product of the item lines takes: the first row of
  // the table. False when the table is empty or cannot be read.
  bool FirstTaxItem(TaxItemRow& item);
  // Whether a product is named exactly `nameGbk`: 1 yes, 0 no, or a
  // negative status.
  int ProductNamed(const std::string& nameGbk);
  // Appends one product (its number, name and tax item; no price, unit or
  // bar code). kDbOk or a status; a refused row leaves the table as it was.
  int AppendProduct(const ProductRow& product);
  // Empties the product catalogue. The rows removed, or a negative status.
  int RemoveAllProducts();

  // The distinct value combinations of `columns` of a main-database `table`,
  // in the engine's order; money cells in whole fen, `isMoney` telling which.
  // Only names the table definitions know are taken: false for any other.
  // A table that cannot be read gives no rows.
  bool DistinctValues(const std::string& table, const std::vector<std::string>& columns,
                      std::vector<std::vector<db::Value>>& rows, std::vector<bool>& isMoney);
  // The catalogue's table and the columns the product picker offers from it
  // through DistinctValues: number, name and price.
  static const std::string& PickerTable();
  static const std::vector<std::string>& PickerColumns();

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
