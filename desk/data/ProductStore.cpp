#include "data/ProductStore.h"

#include "data/Schema.h"

namespace desk {

bool ProductStore::HasTaxItems() {
  db::Dataset* taxItems = m_dm.Table("Tax_Item");
  return taxItems != nullptr && taxItems->Open() > 0;
}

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
  row = {db::AsText(rows.At(0, "TaxItemIndex")), db::AsText(rows.At(0, "TaxItemNO")), db::AsText(rows.At(0, "TaxRate")),
         db::AsText(rows.At(0, "ItemCName")), db::AsText(rows.At(0, "ItemEName"))};
  return true;
}

int ProductStore::ReplaceTaxItems(const std::vector<TaxItemRow>& items) {
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  if (const int rc = conn.Exec("Delete From Tax_Item"); rc < 0) return rc;
  for (const TaxItemRow& item : items) {
    // A row the table refuses is left out; the others still make the list.
    conn.Exec("Insert Into Tax_Item (TaxItemIndex, TaxItemNO, TaxRate, ItemCName, ItemEName) Values (?, ?, ?, ?, ?)",
              {item.TaxItemIndex, item.TaxItemNO, item.TaxRate, item.ItemCName, item.ItemEName});
  }
  return tx.Commit();
}

int ProductStore::RemoveAllProducts() { return m_dm.ExeSQL("Delete From Product_Item"); }

bool ProductStore::DistinctValues(const std::string& table, const std::vector<std::string>& columns,
                                  std::vector<std::vector<db::Value>>& rows, std::vector<bool>& isMoney) {
  rows.clear();
  isMoney.clear();
  // The names build the statement, so only names the table definitions know
  // may reach it.
  const db::TableDef* def = db::FindTable(db::MainTables(), table);
  if (def == nullptr || columns.empty()) return false;
  std::string sql = "Select Distinct ";
  for (size_t i = 0; i < columns.size(); ++i) {
    const db::ColumnDef* column = def->Column(columns[i]);
    if (column == nullptr) return false;
    sql += (i ? ", " : "") + column->name;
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

int ProductStore::AddProduct(const std::string& productNo, const std::string& name, const std::string& unit,
                             const TaxItemRow& item) {
  const int rc = m_dm.ADOConnect().Exec(
      "Insert Into Product_Item (Product_NO, Product_Name, Prod_Unit, TaxItemIndex, TaxItemNO, ShortName) "
      "Values (?, ?, ?, ?, ?, ?)",
      {productNo, name, unit, item.TaxItemIndex, item.TaxItemNO, item.ItemCName});
  return rc < 0 ? rc : db::kDbOk;
}

}  // namespace desk
