#pragma once

// The first worksheet of a workbook file as cells, read by the program
// itself: an .xlsx package through libarchive and a small XML reader, an
// .xls file through freexl. No spreadsheet program is needed.
#include <string>
#include <string_view>

#include "batch/BatchImport.h"

namespace desk {

enum class SheetReadResult {
  Ok,
  NotWorkbook,
  TooLarge,  // beyond one of the limits below; the refusal says which
};

// What a workbook from outside may hold. A batch import needs far less; the
// limits keep a hostile file from taking the workstation's memory or stack.
constexpr size_t kMaxWorkbookFileBytes = 32u << 20;   // the file itself
constexpr size_t kMaxWorkbookEntryBytes = 24u << 20;  // one package entry, inflated
constexpr size_t kMaxWorkbookBytes = 48u << 20;       // the entries read, inflated, together
constexpr size_t kMaxWorkbookEntries = 256;           // the entries read
constexpr size_t kMaxXmlDepth = 64;                   // elements inside one another
constexpr size_t kMaxXmlElements = 800000;            // elements of one entry
constexpr size_t kMaxSharedStrings = 200000;
constexpr size_t kMaxSheetCells = 400000;

// Which kind of file it is goes by its first bytes, not its name. With
// TooLarge, `refusal` (UTF-8) names the limit the file went beyond.
SheetReadResult ReadFirstSheet(const std::string& path, SheetRows& rows, std::string* refusal = nullptr);

// The worksheet of an .xlsx package given as its XML entries (tests and the
// package reader); `styles` and `sharedStrings` may be empty.
SheetReadResult SheetFromXlsxXml(std::string_view sheetXml, std::string_view sharedStrings, std::string_view styles,
                                 SheetRows& rows, std::string* refusal = nullptr);

}  // namespace desk
