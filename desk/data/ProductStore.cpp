/*
 * Reads and writes the Product_Item and Tax_Item tables, partly with parameterised SQL on the
 * connection and partly through the datasets that m_dm.Table() hands out. Counts and statuses
 * share one int: a negative value is a failure, and on a query 0 means no row. The bool lookups
 * fold failure and "no row" into false, while the int methods pass the status on. The two Replace
 * methods delete and refill a table inside one transaction, so an early return before Commit
 * leaves the old rows in place.
 */
#include "data/ProductStore.h"

#include "core/Money.h"
#include "data/Schema.h"

namespace desk {

bool ProductStore::HasTaxItemTable() { return m_dm.Table("Tax_Item") != nullptr; }

// False for a missing table, a failed open and an empty table alike, since only a positive row
// count passes.
bool ProductStore::HasTaxItems() {
  db::Dataset* taxItems = m_dm.Table("Tax_Item");
  return taxItems != nullptr && taxItems->Open() > 0;
}

// A failed query also answers false, so false does not prove that the index is free.
bool ProductStore::TaxItemExists(const std::string& index) {
  db::RowSet rows;
  return m_dm.ADOConnect().Query("Select TaxItemIndex From Tax_Item Where TaxItemIndex = ?", {index}, rows) > 0;
}

bool ProductStore::FindTaxItem(const std::string& index, TaxItemRow& row) {
  db::RowSet rows;
  if (m_dm.ADOConnect().Query(
          "Select TaxItemIndex, TaxItemNO, TaxRate, ItemCName, ItemEName From Tax_Item Where TaxItemIndex = ?", {index},
          rows) <= 0) {
    return false;
  }
  // The braces fill TaxItemRow by position, so these values must keep the order of its members.
  // `row` is written only once a row has been found.
  row = {db::AsText(rows.At(0, "TaxItemIndex")), db::AsText(rows.At(0, "TaxItemNO")), db::AsText(rows.At(0, "TaxRate")),
         db::AsText(rows.At(0, "ItemCName")), db::AsText(rows.At(0, "ItemEName"))};
  return true;
}

// Replaces the whole list: an empty `items` commits an empty table. The result is the commit's
// status and does not tell how many rows were refused.
int ProductStore::ReplaceTaxItems(const std::vector<TaxItemRow>& items) {
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  // An inactive transaction may still report kDbOk; that becomes kDbError so that the caller
  // cannot take a replacement that never began for a success.
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  if (const int rc = conn.Exec("Delete From Tax_Item"); rc < 0) return rc;
  for (const TaxItemRow& item : items) {
    // A row the table refuses is left out; the others still make the list.
    conn.Exec("Insert Into Tax_Item (TaxItemIndex, TaxItemNO, TaxRate, ItemCName, ItemEName) Values (?, ?, ?, ?, ?)",
              {item.TaxItemIndex, item.TaxItemNO, item.TaxRate, item.ItemCName, item.ItemEName});
  }
  return tx.Commit();
}

// An empty table gives true with an empty list; false means the query failed, and `items` is then
// empty too.
bool ProductStore::ListTaxItems(std::vector<TaxItemRow>& items) {
  items.clear();
  db::RowSet rows;
  if (m_dm.ADOConnect().Query(
          "Select TaxItemIndex, TaxItemNO, TaxRate, ItemCName, ItemEName From Tax_Item Order By TaxItemIndex", {},
          rows) < 0)
    return false;
  // Cells are read by position, so a change to the column order of the Select must be made here as
  // well.
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    items.push_back({db::AsText(rows.At(r, size_t{0})), db::AsText(rows.At(r, size_t{1})),
                     db::AsText(rows.At(r, size_t{2})), db::AsText(rows.At(r, size_t{3})),
                     db::AsText(rows.At(r, size_t{4}))});
  }
  return true;
}

bool ProductStore::ListProducts(std::vector<ProductRow>& products) {
  products.clear();
  db::RowSet rows;
  if (m_dm.ADOConnect().Query("Select Product_NO, ShortName, Product_Name, TaxItemNO, Product_Price, Barcode, "
                              "Prod_Unit, TaxItemIndex From Product_Item Order By Product_NO",
                              {}, rows) < 0)
    return false;
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    ProductRow p;
    p.ProductNo = db::AsText(rows.At(r, size_t{0}));
    p.ShortName = db::AsText(rows.At(r, size_t{1}));
    p.ProductName = db::AsText(rows.At(r, size_t{2}));
    p.TaxItemNo = db::AsText(rows.At(r, size_t{3}));
    p.PriceFen = db::AsInt(rows.At(r, size_t{4}));
    p.BarCode = db::AsText(rows.At(r, size_t{5}));
    p.Unit = db::AsText(rows.At(r, size_t{6}));
    p.TaxItemIndex = db::AsText(rows.At(r, size_t{7}));
    products.push_back(std::move(p));
  }
  return true;
}

// `failedNo` names the product whose insert failed. It stays empty when the begin, the delete or
// the commit fails, which lets the caller tell a bad row from a failure of the whole operation.
int ProductStore::ReplaceProducts(const std::vector<ProductRow>& products, std::string& failedNo) {
  failedNo.clear();
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  if (const int rc = conn.Exec("Delete From Product_Item"); rc < 0) return rc;
  for (const ProductRow& p : products) {
    // TaxItemIndex comes before Prod_Unit here, the reverse of the Select in ListProducts; the
    // values must follow this statement's own column list.
    const int rc = conn.Exec(
        "Insert Into Product_Item (Product_NO, ShortName, Product_Name, TaxItemNO, Product_Price, Barcode, "
        "TaxItemIndex, Prod_Unit) Values (?, ?, ?, ?, ?, ?, ?, ?)",
        {p.ProductNo, p.ShortName, p.ProductName, p.TaxItemNo, p.PriceFen, p.BarCode, p.TaxItemIndex, p.Unit});
    // The transaction's end rolls everything back, the old rows included.
    if (rc < 0) {
      failedNo = p.ProductNo;
      return rc;
    }
  }
  return tx.Commit();
}

// A failed check counts as in use: status 0 gives false, 1 gives true, and a negative status gives
// true as well. The caller reads `status` to tell a taken number from an error.
bool ProductStore::NumberInUse(const std::string& productNo, int& status) {
  db::RowSet rows;
  status = m_dm.ADOConnect().Query("Select Product_NO From Product_Item Where Product_NO = ?", {productNo}, rows);
  return status != 0;
}

// The same rule as NumberInUse, applied to Product_Name: only a query that ran and found nothing
// frees the name.
bool ProductStore::NameInUse(const std::string& name, int& status) {
  db::RowSet rows;
  status = m_dm.ADOConnect().Query("Select Product_NO From Product_Item Where Product_Name = ?", {name}, rows);
  return status != 0;
}

int ProductStore::RemoveAllProducts() { return m_dm.ExeSQL("Delete From Product_Item"); }

const std::string& ProductStore::PickerTable() {
  static const std::string table = "Product_Item";
  return table;
}

const std::vector<std::string>& ProductStore::PickerColumns() {
  static const std::vector<std::string> columns = {"Product_NO", "Product_Name", "Product_Price"};
  return columns;
}

bool ProductStore::DistinctValues(const std::string& table, const std::vector<std::string>& columns,
                                  std::vector<std::vector<db::Value>>& rows, std::vector<bool>& isMoney) {
  rows.clear();
  isMoney.clear();
  // The names build the statement, so only names the table definitions know
  // may reach it.
  const db::TableDef* def = db::FindTable(db::MainTables(), table);
  // Without columns the statement would have nothing between "Distinct" and "From", so an empty
  // list is turned away with the unknown table.
  if (def == nullptr || columns.empty()) return false;
  std::string sql = "Select Distinct ";
  for (size_t i = 0; i < columns.size(); ++i) {
    const db::ColumnDef* column = def->Column(columns[i]);
    if (column == nullptr) return false;
    // The name comes from the definition, not from the caller's text. Columns Product_NO and
    // Product_Price of Product_Item give "Select Distinct Product_NO, Product_Price From
    // Product_Item".
    sql += (i ? ", " : "") + column->name;
    // One flag per column, in the order of `columns`, so isMoney[c] describes cell c of each row.
    isMoney.push_back(column->type == db::ColumnType::Money);
  }
  sql += " From " + def->name;
  const int count = m_dm.OpenSQL(sql);
  for (int r = 0; r < count; ++r) {
    std::vector<db::Value> row;
    for (size_t c = 0; c < columns.size(); ++c) row.push_back(m_dm.Run_Query.At(static_cast<size_t>(r), c));
    rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace desk

namespace desk {

// The query asks for no order, so if several products share the name, whichever row comes back
// first is used. The outputs keep their values when false is returned.
bool ProductStore::FindProductByName(const std::string& name, std::string& productNo, std::string& taxItemIndex) {
  db::RowSet rows;
  if (m_dm.ADOConnect().Query("Select Product_NO, TaxItemIndex From Product_Item Where Product_Name = ?", {name},
                              rows) <= 0)
    return false;
  productNo = db::AsText(rows.At(0, size_t{0}));
  taxItemIndex = db::AsText(rows.At(0, size_t{1}));
  return true;
}

bool ProductStore::FindTaxItemByName(const std::string& name, TaxItemRow& item) {
  db::RowSet rows;
  if (m_dm.ADOConnect().Query(
          "Select TaxItemIndex, TaxItemNO, TaxRate, ItemCName, ItemEName From Tax_Item Where ItemCName = ?", {name},
          rows) <= 0)
    return false;
  item = {db::AsText(rows.At(0, size_t{0})), db::AsText(rows.At(0, size_t{1})), db::AsText(rows.At(0, size_t{2})),
          db::AsText(rows.At(0, size_t{3})), db::AsText(rows.At(0, size_t{4}))};
  return true;
}

// Walks the dataset in its own order instead of sorting by Product_NO. TaxItemNo and BarCode are
// not filled, so a list from here given to ReplaceProducts would not carry the stored values over.
bool ProductStore::ListProductsInTableOrder(std::vector<ProductRow>& products) {
  products.clear();
  db::Dataset* table = m_dm.Table("Product_Item");
  if (table == nullptr || table->Open() < 0) return false;
  for (table->First(); !table->Eof(); table->Next()) {
    ProductRow p;
    p.ProductName = db::AsText(table->Field("Product_Name"));
    p.TaxItemIndex = db::AsText(table->Field("TaxItemIndex"));
    p.ProductNo = db::AsText(table->Field("Product_NO"));
    p.ShortName = db::AsText(table->Field("ShortName"));
    p.PriceFen = db::AsFen(table->Field("Product_Price"));
    p.Unit = db::AsText(table->Field("Prod_Unit"));
    products.push_back(std::move(p));
  }
  return true;
}

// Fills only the index, the number and the Chinese name; TaxRate and ItemEName keep whatever the
// caller's `item` held.
bool ProductStore::FirstTaxItem(TaxItemRow& item) {
  db::Dataset* taxItems = m_dm.Table("Tax_Item");
  if (taxItems == nullptr || taxItems->Open() <= 0) return false;
  taxItems->First();
  item.TaxItemIndex = db::AsText(taxItems->Field("TaxItemIndex"));
  item.TaxItemNO = db::AsText(taxItems->Field("TaxItemNO"));
  item.ItemCName = db::AsText(taxItems->Field("ItemCName"));
  return true;
}

// 1 when a product has the name, 0 when none has, negative when the table is missing or cannot be
// opened; test for the error before using the result as a yes or no.
int ProductStore::ProductNamed(const std::string& nameGbk) {
  db::Dataset* products = m_dm.Table("Product_Item");
  if (products == nullptr) return db::kDbError;
  const int rc = products->Open();
  if (rc < 0) return rc;
  return products->Locate("Product_Name", {nameGbk}) ? 1 : 0;
}

// Adds the row through the dataset in the order Append, SetField, Post. Price, unit and barcode of
// `product` are not written.
int ProductStore::AppendProduct(const ProductRow& product) {
  db::Dataset* products = m_dm.Table("Product_Item");
  if (products == nullptr) return db::kDbError;
  if (!products->IsOpen()) {
    const int rc = products->Open();
    if (rc < 0) return rc;
  }
  int rc = products->Append();
  if (rc != db::kDbOk) return rc;
  products->SetField("Product_NO", product.ProductNo);
  products->SetField("Product_Name", product.ProductName);
  products->SetField("TaxItemIndex", product.TaxItemIndex);
  products->SetField("ShortName", product.ShortName);
  products->SetField("TaxItemNO", product.TaxItemNo);
  rc = products->Post();
  // A row that could not be posted is given up, so that the dataset is not left with a
  // half-finished append.
  if (rc != db::kDbOk) products->Cancel();
  return rc;
}

// The tax item's ItemCName is stored as the product's ShortName, and no price is written.
int ProductStore::AddProduct(const std::string& productNo, const std::string& name, const std::string& unit,
                             const TaxItemRow& item) {
  const int rc = m_dm.ADOConnect().Exec(
      "Insert Into Product_Item (Product_NO, Product_Name, Prod_Unit, TaxItemIndex, TaxItemNO, ShortName) "
      "Values (?, ?, ?, ?, ?, ?)",
      {productNo, name, unit, item.TaxItemIndex, item.TaxItemNO, item.ItemCName});
  // Any non-negative result of Exec becomes kDbOk, so callers may compare with it directly.
  return rc < 0 ? rc : db::kDbOk;
}

}  // namespace desk
