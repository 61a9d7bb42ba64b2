#pragma once

#include <string>
#include <vector>

// Workbooks written by the program itself (.xlsx through libxlsxwriter): one
// worksheet of cells, texts stored as texts (codes keep their leading
// zeros), numbers as numbers. No spreadsheet program is needed.
namespace desk::print {

struct SheetCellOut {
  int row = 0;  // from 0
  int column = 0;
  bool isNumber = false;
  std::string text;  // GBK; for a number its decimal text
  double number = 0;
  bool isHeading = false;  // bold, top-aligned
  bool isWrapped = false;  // wrapped, row height 15
};

struct SheetOut {
  std::vector<double> columnWidths;  // in characters, from column 0
  std::vector<SheetCellOut> cells;
};

// Writes `sheet` to `path`: first under a temporary name beside it, then
// renamed over it, so that a failure leaves an earlier file as it was. False
// with `error` (GBK) when the workbook could not be written whole.
bool WriteSheetFile(const std::string& path, const SheetOut& sheet, std::string& error);

}  // namespace desk::print
