#pragma once

// The first worksheet of a workbook file as cells, read by the program
// itself: an .xlsx package through libarchive and a small XML reader, an
// .xls file through freexl. No spreadsheet program is needed.
#include <string>
#include <string_view>

#include "issuing/BatchImport.h"

namespace desk {

enum class SheetReadResult { Ok, NotWorkbook };

// Which kind of file it is goes by its first bytes, not its name.
SheetReadResult ReadFirstSheet(const std::string& path, SheetRows& rows);

// The worksheet of an .xlsx package given as its XML entries (tests and the
// package reader); `styles` and `sharedStrings` may be empty.
SheetReadResult SheetFromXlsxXml(std::string_view sheetXml, std::string_view sharedStrings, std::string_view styles,
                                 SheetRows& rows);

}  // namespace desk
