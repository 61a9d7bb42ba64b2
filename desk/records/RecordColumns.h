#pragma once

#include <vector>

namespace desk {

struct RecordGridColumn;

// A column of a records grid as the room hands it to its forms: its caption,
// the field of the room's table (RecordTable) it shows, whether it is a
// number (right-aligned; a number in a workbook) and its width in a
// workbook, in characters.
struct RecordColumn {
  const char* captionUtf8;
  const char* field;
  bool isNumeric = false;
  double sheetWidth = 12;
};

// The data module's grid columns as the room's.
std::vector<RecordColumn> RecordColumnsOf(const std::vector<RecordGridColumn>& columns);

}  // namespace desk
