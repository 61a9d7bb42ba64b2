#pragma once

#include <string>
#include <vector>

// Rows as the records forms show them: named columns of GBK texts, amounts
// already written with two decimals. The grids pick their columns by name.
namespace desk {

struct RecordTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;

  // The column's position; -1 when the table has no such column (names are
  // compared ignoring ASCII case, as the database does).
  int ColumnIndex(const std::string& name) const;
  // The text at row and column name; empty when either is missing.
  std::string Text(size_t row, const std::string& column) const;
};

}  // namespace desk
