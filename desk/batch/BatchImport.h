#pragma once

// The prepared invoices of batch issuing from a file: a tab-separated GBK
// text or the first worksheet of a workbook. Both carry the same 30 fields
// per invoice in one fixed order; the whole file is read and checked before
// anything is stored, so a bad line leaves the table as it was.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/BatchInvStore.h"

namespace desk {

constexpr size_t kBatchFields = 30;
// The most worksheet rows one import reads.
constexpr size_t kMaxSheetRows = 10001;

// Why a file was refused, texts GBK: the table's own warning where one of
// its rules refused the row (shown first), and where in the file it was.
struct BatchImportFault {
  std::string RuleWarning;  // empty when no table rule refused the row
  std::string Place;        // "第3行第7个字段（单价1）" or "单元格 G3（单价1）"
};

// The caption of field k (0-based) as the grid shows its column, GBK.
std::string BatchFieldCaption(size_t k);

// Stores the text of field k (0-based) in its column; false for a numeric
// column whose text is no plain decimal number ("." the decimal point).
bool SetBatchField(BatchRow& row, size_t k, const std::string& text);

// The text of field k as the grid shows it: a number in its shortest
// decimal, an empty column empty.
std::string BatchFieldText(const BatchRow& row, size_t k);

// The table's rules for a row to be kept, plus a quantity that is never
// negative; the warning to show (GBK), empty when the row is fine.
std::string BatchRowWarning(const BatchRow& row);

// Every line of a text file as rows, numbered from 1 in file order. Lines
// end with CR LF (a lone LF is taken too); a line holds at most 30 fields.
bool ParseBatchText(std::string_view fileBytes, std::vector<BatchRow>& rows, BatchImportFault& fault);

// One worksheet cell as a reader found it.
struct SheetCell {
  enum class Kind { Empty, Text, Number, Date, Error };
  Kind CellKind = Kind::Empty;
  std::string Text;  // GBK, for a text cell
  double Number = 0;
};
using SheetRows = std::vector<std::vector<SheetCell>>;

// "A1" style name of a cell, both 0-based.
std::string CellName(size_t row, size_t column);
// A number cell's value as the shortest decimal that reads back as the same
// value, in plain notation ("." the decimal point, never an exponent).
std::string CellNumberText(double value);

// The rows of a worksheet, numbered from 1 like a text file's lines: they
// end at the first row whose first cell is blank, after at most 10001 rows.
// A date cell or a formula error is refused with its cell named.
bool RowsFromSheet(const SheetRows& sheet, std::vector<BatchRow>& rows, BatchImportFault& fault);

}  // namespace desk
