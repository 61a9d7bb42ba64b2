/*
 * Finds cells by column name: Text asks ColumnIndex for the position and gives an empty text where
 * no cell exists.
 */
#include "records/RecordTable.h"

#include <algorithm>
#include <cctype>

namespace desk {

int RecordTable::ColumnIndex(const std::string& name) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string& c = columns[i];
    // The sizes are compared first because std::equal reads as many characters of `name` as `c`
    // has.
    if (c.size() == name.size() && std::equal(c.begin(), c.end(), name.begin(), [](char a, char b) {
          // tolower needs the cast: GBK bytes are negative where char is signed.
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return static_cast<int>(i);
  }
  return -1;
}

std::string RecordTable::Text(size_t row, const std::string& column) const {
  const int c = ColumnIndex(column);
  if (c < 0 || row >= rows.size() || static_cast<size_t>(c) >= rows[row].size()) return {};
  return rows[row][static_cast<size_t>(c)];
}

}  // namespace desk
