#pragma once

#include <string>
#include <vector>

// Writes one worksheet as an .xlsx workbook through libxlsxwriter, for the
// exports of grids and lists.
namespace desk {

struct XlsxCell {
  bool isNumber = false;
  std::string text;  // UTF-8, for a text cell
  double number = 0;
};
using XlsxRows = std::vector<std::vector<XlsxCell>>;

// Replaces `path` with a workbook whose first sheet holds `rows` from A1 on.
// The workbook is written under a name of its own and renamed into place,
// so a failed export leaves no half file. False with the reason in `error`.
bool WriteXlsxSheet(const std::string& path, const std::string& sheetName, const XlsxRows& rows, std::string& error);

}  // namespace desk
