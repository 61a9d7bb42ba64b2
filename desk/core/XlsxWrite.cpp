/*
 * Builds the workbook in a ".part" file beside the target and renames it over the target only
 * after writing and closing have both succeeded. One status value carries the first library error
 * through the loops to the shared cleanup.
 */
#include "core/XlsxWrite.h"

#include <xlsxwriter.h>

#include <filesystem>

namespace desk {

bool WriteXlsxSheet(const std::string& path, const std::string& sheetName, const XlsxRows& rows, std::string& error) {
  namespace fs = std::filesystem;
  const std::string temp = path + ".part";
  std::error_code ec;
  fs::remove(temp, ec);
  lxw_workbook* workbook = workbook_new(temp.c_str());
  if (!workbook) {
    error = "cannot create " + temp;
    return false;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.empty() ? nullptr : sheetName.c_str());
  lxw_error status = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
  // An error ends both loops, so later cells cannot hide it. An empty text cell writes nothing but
  // still takes up its column.
  for (size_t r = 0; status == LXW_NO_ERROR && r < rows.size(); ++r) {
    for (size_t c = 0; status == LXW_NO_ERROR && c < rows[r].size(); ++c) {
      const XlsxCell& cell = rows[r][c];
      const auto row = static_cast<lxw_row_t>(r);
      const auto column = static_cast<lxw_col_t>(c);
      if (cell.isNumber) {
        status = worksheet_write_number(sheet, row, column, cell.number, nullptr);
      } else if (!cell.text.empty()) {
        status = worksheet_write_string(sheet, row, column, cell.text.c_str(), nullptr);
      }
    }
  }
  // Closing is needed even after a failed write: it frees the workbook. The earlier error takes
  // precedence over one from closing.
  const lxw_error closed = workbook_close(workbook);
  if (status == LXW_NO_ERROR) status = closed;
  if (status != LXW_NO_ERROR) {
    error = lxw_strerror(status);
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, path, ec);
  if (ec) {
    error = ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace desk
