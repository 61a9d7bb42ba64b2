/*
 * Maps layout field names to their enum values and moves print layouts between the database and
 * memory. A layout is one PrintInfo row for the page and several PrintItemInfo rows for its
 * fields, both selected by trade type. The rowid that the item lists read into PrintItemRow is
 * what SaveLayout later uses to tell a stored item from a new one, and SaveLayout writes margins,
 * removals and items in a single transaction.
 */
#include "data/PrintLayoutStore.h"

#include <algorithm>
#include <cctype>

namespace desk {

namespace {

struct LayoutFieldRow {
  LayoutField field;
  std::string_view name;
};

// Searched in both directions, by LayoutFieldOf and LayoutFieldName, so each field and each name
// may stand here once only; a second entry would never be reached.
constexpr LayoutFieldRow kLayoutFields[] = {
    {LayoutField::ItemPrice, "Item_Price"},       {LayoutField::ItemMoney, "Item_Money"},
    {LayoutField::ItemNum, "Item_Num"},           {LayoutField::ItemUnit, "Item_Unit"},
    {LayoutField::ProductNo, "Product_NO"},       {LayoutField::InvoiceDate, "Invoice_Date"},
    {LayoutField::InvoiceMoney, "Invoice_Money"}, {LayoutField::Freight, "YBF"},
    {LayoutField::MachineNo, "MAC_NO"},           {LayoutField::ExportDate, "RQ"},
};

constexpr LayoutField kForcedLineItems[] = {LayoutField::ItemPrice, LayoutField::ItemNum, LayoutField::ItemMoney,
                                            LayoutField::ItemUnit};

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts matter for bytes above 127: a negative char is outside what std::tolower accepts.
bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Case does not count: "item_price" gives ItemPrice. A name outside the table gives Other.
LayoutField LayoutFieldOf(std::string_view fieldName) {
  for (const LayoutFieldRow& row : kLayoutFields) {
    if (SameNoCase(row.name, fieldName)) return row.field;
  }
  return LayoutField::Other;
}

// Empty for a field without a table entry, such as Other.
std::string_view LayoutFieldName(LayoutField field) {
  for (const LayoutFieldRow& row : kLayoutFields) {
    if (row.field == field) return row.name;
  }
  return {};
}

// Compares exactly, unlike LayoutFieldOf: "Item_Price" is a forced item, "item_price" is not.
bool IsForcedLineItem(std::string_view fieldName) {
  return std::any_of(std::begin(kForcedLineItems), std::end(kForcedLineItems),
                     [&](LayoutField field) { return fieldName == LayoutFieldName(field); });
}

int PrintLayoutStore::FindPage(int tradeType, db::RowSet& rows) {
  return m_db.Query("Select * From PrintInfo Where TradeTYpe = ?", {int64_t{tradeType}}, rows);
}

namespace {

// The PrintItemInfo rows of a query that selects rowid As RowNo and every column.
void ItemsOf(const db::RowSet& rows, std::vector<PrintItemRow>& items) {
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    PrintItemRow item;
    // Select * does not bring the rowid under this name, so the query must select it As RowNo.
    item.rowId = db::AsInt(rows.At(r, "RowNo"));
    item.FieldName = db::AsText(rows.At(r, "FieldName"));
    item.FieldDescript = db::AsText(rows.At(r, "FieldDescript"));
    item.TopMargin = db::AsDouble(rows.At(r, "TopMargin"));
    item.LeftMargin = db::AsDouble(rows.At(r, "LeftMargin"));
    item.FieldWidth = db::AsDouble(rows.At(r, "FieldWidth"));
    // A Null size leaves FontSize unset, and SaveLayout writes an unset one back as Null.
    if (!db::IsNull(rows.At(r, "FontSize"))) item.FontSize = static_cast<int>(db::AsInt(rows.At(r, "FontSize")));
    item.IsPrint = db::AsBool(rows.At(r, "IsPrint"));
    item.isDetail = db::AsBool(rows.At(r, "isDetail"));
    item.IsLeft = db::AsBool(rows.At(r, "IsLeft"));
    item.Prefix = db::AsText(rows.At(r, "Prefix"));
    items.push_back(std::move(item));
  }
}

}  // namespace

int PrintLayoutStore::ReadPage(int tradeType, PrintPage& page) {
  db::RowSet rows;
  const int rc = FindPage(tradeType, rows);
  // With no page stored the answer is 0 and `page` keeps what the caller put in it; with several,
  // the first row is taken.
  if (rc <= 0) return rc;
  page.LeftMargin = db::AsDouble(rows.At(0, "LeftMargin"));
  page.TopMargin = db::AsDouble(rows.At(0, "TopMargin"));
  page.rowHeight = db::AsDouble(rows.At(0, "rowHeight"));
  page.MoneyFormat = static_cast<int>(db::AsInt(rows.At(0, "MoneyFormat")));
  page.DateFormat = static_cast<int>(db::AsInt(rows.At(0, "DateFormat")));
  page.DateStringNum = static_cast<int>(db::AsInt(rows.At(0, "DateStringNum")));
  page.MoneyNum = static_cast<int>(db::AsInt(rows.At(0, "MoneyNum")));
  page.PageLength = db::AsDouble(rows.At(0, "PageLength"));
  page.PageWidth = db::AsDouble(rows.At(0, "PageWidth"));
  return rc;
}

int PrintLayoutStore::ListItems(int tradeType, std::vector<PrintItemRow>& items) {
  items.clear();
  db::RowSet rows;
  // Ordering by rowid keeps the items in the same sequence from one read to the next.
  const int rc = m_db.Query("Select rowid As RowNo, * From PrintItemInfo Where TradeType = ? Order By rowid",
                            {int64_t{tradeType}}, rows);
  if (rc < 0) return rc;
  ItemsOf(rows, items);
  return static_cast<int>(items.size());
}

int PrintLayoutStore::ListPrintedItems(int tradeType, bool isDetail, db::RowSet& rows) {
  // These raw rows carry no RowNo column; the overload below selects it, so its items can go back
  // through SaveLayout.
  return m_db.Query("Select * From PrintItemInfo Where TradeType = ? And isDetail = ? And IsPrint = 1 Order By rowid",
                    {int64_t{tradeType}, int64_t{isDetail ? 1 : 0}}, rows);
}

int PrintLayoutStore::ListPrintedItems(int tradeType, bool isDetail, std::vector<PrintItemRow>& items) {
  items.clear();
  db::RowSet rows;
  const int rc = m_db.Query(
      "Select rowid As RowNo, * From PrintItemInfo Where TradeType = ? And isDetail = ? And IsPrint = 1 "
      "Order By rowid",
      {int64_t{tradeType}, int64_t{isDetail ? 1 : 0}}, rows);
  if (rc < 0) return rc;
  ItemsOf(rows, items);
  return static_cast<int>(items.size());
}

int PrintLayoutStore::SaveLayout(int tradeType, const std::optional<PageShift>& page,
                                 const std::vector<int64_t>& removedRowIds, const std::vector<PrintItemRow>& items) {
  db::Transaction tx(m_db);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc = db::kDbOk;
  // Only the two margins of the page are written; without a page the PrintInfo row is left alone.
  if (page) {
    rc = m_db.Exec("Update PrintInfo Set TopMargin = ?, LeftMargin = ? Where TradeTYpe = ?",
                   {static_cast<double>(page->TopMargin), static_cast<double>(page->LeftMargin), int64_t{tradeType}});
    if (rc < 0) return rc;
  }
  // Removals run before the items, so an item whose rowId is also listed here finds no row to
  // update and is not stored again.
  for (int64_t rowId : removedRowIds) {
    if ((rc = m_db.Exec("Delete From PrintItemInfo Where rowid = ?", {db::Value(std::in_place_type<int64_t>, rowId)})) <
        0) {
      return rc;
    }
  }
  for (const PrintItemRow& item : items) {
    // The first eleven values, FieldName to TradeType, serve both statements below and must follow
    // the order of their placeholders. The update adds the rowid as the twelfth; the insert needs
    // no more, since its InvoiceType is a literal 0.
    db::Params values;
    values.reserve(12);
    values.emplace_back(item.FieldName);
    values.emplace_back(item.FieldDescript);
    values.emplace_back(item.TopMargin);
    values.emplace_back(item.LeftMargin);
    values.emplace_back(item.FieldWidth);
    if (item.FontSize) {
      values.emplace_back(int64_t{*item.FontSize});
    } else {
      values.emplace_back(db::Null{});
    }
    for (bool flag : {item.IsPrint, item.isDetail, item.IsLeft}) values.emplace_back(int64_t{flag ? 1 : 0});
    values.emplace_back(item.Prefix);
    values.emplace_back(int64_t{tradeType});
    // A rowId of 0 marks an item not yet stored. The insert does not hand the new rowid back, so
    // the caller must list the items again before saving them a second time, or they are inserted
    // twice.
    if (item.rowId != 0) {
      values.emplace_back(std::in_place_type<int64_t>, item.rowId);
      rc = m_db.Exec(
          "Update PrintItemInfo Set FieldName = ?, FieldDescript = ?, TopMargin = ?, LeftMargin = ?, "
          "FieldWidth = ?, FontSize = ?, IsPrint = ?, isDetail = ?, IsLeft = ?, Prefix = ?, TradeType = ? "
          "Where rowid = ?",
          values);
    } else {
      rc = m_db.Exec(
          "Insert Into PrintItemInfo (FieldName, FieldDescript, TopMargin, LeftMargin, FieldWidth, FontSize, "
          "IsPrint, isDetail, IsLeft, Prefix, TradeType, InvoiceType) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
          values);
    }
    // One failed item ends the save before Commit, which gives up the margins and removals as
    // well.
    if (rc < 0) return rc;
  }
  return tx.Commit();
}

}  // namespace desk
