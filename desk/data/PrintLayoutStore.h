#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Database.h"

// The print layouts of the trade types: one PrintInfo row (the page) and the
// PrintItemInfo rows (what prints where) per trade type. The defaults a new
// workstation starts with are in PrintLayouts.h.
namespace desk {

// One row of the item grid: a PrintItemInfo row of the trade type.
struct PrintItemRow {
  int64_t rowId = 0;  // 0 for a row added in the grid
  std::string FieldName;
  std::string FieldDescript;
  double TopMargin = 0;
  double LeftMargin = 0;
  double FieldWidth = 0;
  std::optional<int> FontSize;
  bool IsPrint = true;
  bool isDetail = false;
  bool IsLeft = true;
  std::string Prefix;
};

// The page shift of the trade type's PrintInfo row, in millimetres.
struct PageShift {
  int TopMargin = 0;
  int LeftMargin = 0;
};

// A trade type's PrintInfo row: the page, its shift and the formats of its
// amounts and dates, measures in millimetres.
struct PrintPage {
  double LeftMargin = 0;
  double TopMargin = 0;
  double rowHeight = 0;  // from one item line to the next
  int MoneyFormat = 0;
  int DateFormat = 0;
  int DateStringNum = 0;
  int MoneyNum = 0;
  double PageLength = 0;
  double PageWidth = 0;
};

// The invoice columns a print item may name that print in a way of their
// own; an item naming any other column prints that column's text.
enum class LayoutField {
  Other,
  ItemPrice,  // of a line: yuan, shown in whole fen
  ItemMoney,
  ItemNum,
  ItemUnit,
  ProductNo,  // of a line: the export goods' marks
  InvoiceDate,
  InvoiceMoney,
  Freight,  // the head's YBF
  MachineNo,
  ExportDate,  // the head's RQ
};

// The field a print item's FieldName names, ASCII case ignored as the
// database compares names; Other for every other name.
LayoutField LayoutFieldOf(std::string_view fieldName);
// The column name of a field as the layouts store it; empty for Other.
std::string_view LayoutFieldName(LayoutField field);
// True when a print item names, in its stored spelling, one of the line
// items the forms of trade types that force them cannot do without.
bool IsForcedLineItem(std::string_view fieldName);

class PrintLayoutStore {
 public:
  explicit PrintLayoutStore(db::Database& db) : m_db(db) {}

  // The trade type's PrintInfo row, every column. The row count (0 when the
  // trade type has no layout) or a negative status.
  int FindPage(int tradeType, db::RowSet& rows);
  // The same row as a value: the row count (0 when the trade type has no
  // layout, `page` then untouched) or a negative status.
  int ReadPage(int tradeType, PrintPage& page);
  // Every PrintItemInfo row of the trade type in the order they were stored,
  // the order the setup shows and the print follows. The count or a status.
  int ListItems(int tradeType, std::vector<PrintItemRow>& items);
  // The rows that print (IsPrint), of the header (`isDetail` false) or of
  // every item line, every column, in stored order. The count or a status.
  int ListPrintedItems(int tradeType, bool isDetail, db::RowSet& rows);
  int ListPrintedItems(int tradeType, bool isDetail, std::vector<PrintItemRow>& items);

  // Saves the setup of a trade type as one transaction: the page shift (when
  // given: only a trade type with a page row has one), the rows of
  // `removedRowIds` gone, the rows of `items` changed (rowId set) or added.
  // kDbOk or the failing status (nothing is changed then).
  int SaveLayout(int tradeType, const std::optional<PageShift>& page, const std::vector<int64_t>& removedRowIds,
                 const std::vector<PrintItemRow>& items);

 private:
  db::Database& m_db;
};

}  // namespace desk
