#pragma once

#include <string>

class QAbstractItemModel;

namespace desk {

// Saves every row of `grid` (its column titles first) as the first sheet of
// an .xlsx workbook at `file`, replacing a file already there, then shows a
// modal print preview of the same rows. False when the workbook could not
// be written; the reason is then in `error` and no preview is shown.
bool ExportGridToExcel(const std::string& file, const QAbstractItemModel& grid, std::string& error);

}  // namespace desk
