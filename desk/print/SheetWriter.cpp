/*
 * Writes a sheet of cells to an xlsx file through libxlsxwriter, by way of a temporary file beside
 * the target. The target is replaced only by the rename at the end, so a failure before that
 * leaves an existing file as it was. After the workbook is created, isOk carries the first failure
 * past the remaining steps to the shared close and clean-up.
 */
#include "print/SheetWriter.h"

#include <xlsxwriter.h>

#include <filesystem>
#include <system_error>

#include "text/Gbk.h"

namespace desk::print {

bool WriteSheetFile(const std::string& path, const SheetOut& sheet, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  // In the target's own directory, so the rename stays within one file system: "out/a.xlsx" is
  // written as "out/~a.xlsx.tmp".
  const fs::path temp = target.parent_path() / ("~" + target.filename().string() + ".tmp");
  std::error_code ec;
  fs::remove(temp, ec);
  lxw_workbook* book = workbook_new(temp.string().c_str());
  if (book == nullptr) {
    error = base::text::Gbk("不能创建文件：") + temp.string();
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
  lxw_format* heading = workbook_add_format(book);
  format_set_bold(heading);
  format_set_align(heading, LXW_ALIGN_VERTICAL_TOP);
  format_set_font_size(heading, 9);
  lxw_format* wrapped = workbook_add_format(book);
  format_set_text_wrap(wrapped);
  format_set_font_size(wrapped, 8);
  bool isOk = ws != nullptr;
  for (size_t c = 0; isOk && c < sheet.columnWidths.size(); ++c) {
    isOk = worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), sheet.columnWidths[c],
                                nullptr) == LXW_NO_ERROR;
  }
  // The row last given its height; -1 matches no row, so row 0 gets its height too.
  int lastHeightRow = -1;
  for (const SheetCellOut& cell : sheet.cells) {
    if (!isOk) break;
    lxw_format* format = cell.isHeading ? heading : cell.isWrapped ? wrapped : nullptr;
    if (cell.isWrapped && cell.row != lastHeightRow) {
      worksheet_set_row(ws, static_cast<lxw_row_t>(cell.row), 15, nullptr);
      lastHeightRow = cell.row;
    }
    const auto r = static_cast<lxw_row_t>(cell.row);
    const auto c = static_cast<lxw_col_t>(cell.column);
    lxw_error rc = LXW_NO_ERROR;
    if (cell.isNumber) {
      rc = worksheet_write_number(ws, r, c, cell.number, format);
    } else {
      // libxlsxwriter takes its strings as UTF-8.
      const std::string utf8 = base::text::GbkToUtf8(cell.text);
      rc = worksheet_write_string(ws, r, c, utf8.c_str(), format);
    }
    if (rc != LXW_NO_ERROR) {
      error = base::text::Gbk("写入单元格失败：") + lxw_strerror(rc);
      isOk = false;
    }
  }
  // Runs after a failed cell too, because closing is what frees the workbook; it also writes the
  // file, so it must come before the rename.
  const lxw_error closed = workbook_close(book);
  if (isOk && closed != LXW_NO_ERROR) {
    error = base::text::Gbk("保存文件失败：") + lxw_strerror(closed);
    isOk = false;
  }
  if (isOk) {
    fs::rename(temp, target, ec);
    if (ec) {
      error = base::text::Gbk("保存文件失败：") + ec.message();
      isOk = false;
    }
  }
  if (!isOk) fs::remove(temp, ec);
  return isOk;
}

}  // namespace desk::print
