#pragma once

#include <string>
#include <vector>

#include "data/Database.h"

// The columns the records room's grids show, left to right: the caption
// over each and the field of the rows it shows, named as the tables of the
// day records, the roll totals and the sales queries name them.
namespace desk {

struct RecordGridColumn {
  const char* captionUtf8;
  const char* field;
  bool isNumeric = false;  // shown right-aligned
};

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
