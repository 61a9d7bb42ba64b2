/*
 * Copies four values of each grid column into the forms' own column type, keeping the columns'
 * number and order.
 */
#include "records/RecordColumns.h"

#include "data/RecordGrids.h"

namespace desk {

std::vector<RecordColumn> RecordColumnsOf(const std::vector<RecordGridColumn>& columns) {
  std::vector<RecordColumn> shown;
  shown.reserve(columns.size());
  for (const RecordGridColumn& c : columns) shown.push_back({c.captionUtf8, c.field, c.isNumeric, c.sheetWidth});
  return shown;
}

}  // namespace desk
