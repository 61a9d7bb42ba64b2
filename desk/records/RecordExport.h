#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/RecordStore.h"
#include "print/SheetWriter.h"

// The invoice list written to a workbook: the general and purchase tabs as
// one block of rows per invoice with its item lines, the other tabs as their
// grids show them. Codes and numbers stay texts with their leading zeros;
// line values are numbers.
namespace desk {

// The lines of the list's row `row`, as ListLines gives them; false when
// they cannot be read (the invoice then stops the export, named).
using ExportLines = std::function<bool(size_t row, std::vector<RecordLineRow>& lines)>;

// The sheet of the general (or purchase) tab, in the tab's workbook columns. An empty list gives
// an empty sheet, without even the heading row. False with `error` naming
// the invoice whose lines could not be read.
bool BuildInvoiceSheet(bool isPurchase, const std::vector<RecordInvoiceRow>& list, const ExportLines& linesOf,
                       print::SheetOut& sheet, std::string& error);

// A grid as shown: its captions over the texts of its visible columns, every
// row (GBK); each column as wide as `widths` says (12 past its end).
print::SheetOut BuildGridSheet(const std::vector<std::string>& captions, const std::vector<double>& widths,
                               const std::vector<std::vector<std::string>>& rows);

}  // namespace desk
