#pragma once

#include <string>
#include <vector>

#include "data/Database.h"

// The columns the records room's grids and workbooks show, left to right:
// the caption over each and the field of the rows it shows, named as the
// tables of the day records, the roll totals and the sales queries name
// them, and for the invoice detail records as its invoice and line lists
// name them.
namespace desk {

struct RecordGridColumn {
  const char* captionUtf8;
  const char* field;       // "": a workbook column left empty
  bool isNumeric = false;  // shown right-aligned; a workbook writes it as a number where its text is one
  double sheetWidth = 12;  // in a workbook, in characters
};

// The columns of one tab of the invoice detail records.
struct RecordTabColumns {
  std::vector<RecordGridColumn> invoices;  // the invoice grid
  std::vector<RecordGridColumn> lines;     // the line grid; empty: the tab has none
  // The workbook of a tab with lines: a block of rows per invoice, these
  // columns of the invoice on its first row, then the sheet's line columns,
  // a row per line. Empty: the workbook is the invoice grid as shown.
  std::vector<RecordGridColumn> sheetInvoices;
  std::vector<RecordGridColumn> sheetLines;
};

// The tab that lists the invoices of trade type `tabTradeType` (0 the
// general tab, 4 export goods, 5 purchase, 6 motor vehicles, 7 used cars);
// no columns for another number. The invoice fields: "code", "number",
// "date", "kind", "money", "customer", "customerId", "checkCode",
// "oldNumber", "memo", "userName", "fromAddr", "toAddr", "freight",
// "currency", "contractNo", "contractDay", "tradeMode", "text1" to "text28";
// the line fields: "itemNo", "productNo", "itemName", "quantity", "price",
// "money".
const RecordTabColumns& RecordTabColumnsOf(int tabTradeType);

// The collector's days: the day, the normal, red-letter and voided invoice
// counts, the signature.
const std::vector<RecordGridColumn>& DayGridColumns();
// The tax items of one day: the day, the item's index and name, the invoiced
// and the red-letter amount.
const std::vector<RecordGridColumn>& DayItemGridColumns();
// The stored roll totals; the grid picks these from every column of the
// totals' rows.
const std::vector<RecordGridColumn>& RollTotalGridColumns();
// The sales by department or by product: the number, the name, the invoice
// kind, the quantity and amount sold, the quantity and amount returned.
const std::vector<RecordGridColumn>& SalesGridColumns(bool isByDepartment);

// The field names of `columns` in their order, for the rows that carry a
// text per column.
std::vector<std::string> GridFields(const std::vector<RecordGridColumn>& columns);

// The roll totals' rows as texts, every column of the row set in its order;
// the amounts (whole fen) in yuan with two decimals.
std::vector<std::vector<std::string>> RollTotalTexts(const db::RowSet& rows);

}  // namespace desk
