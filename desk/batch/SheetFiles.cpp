/*
 * Turns the first worksheet of a workbook file into SheetRows, with every text in GBK.
 * ReadFirstSheet checks the file's size and leading bytes, then hands the path either to the zip
 * and XML reader or to FreeXL. On the zip side the wanted entries are inflated into a map, the
 * first sheet is found through the workbook's relations, and SheetFromXlsxXml combines sheet,
 * shared strings and styles into typed cells. A Refusal is passed down through these steps: once
 * it holds a text the result is TooLarge, while other unreadable input gives NotWorkbook. Rows and
 * columns beyond what an import needs are left out rather than refused.
 */
#include "batch/SheetFiles.h"

#include <archive.h>
#include <archive_entry.h>
#include <freexl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "text/Gbk.h"

namespace desk {
namespace {

// A small XML tree: enough for the entries of a workbook package, which are
// machine-written, carry no DTD and use only the predefined entities.
struct XmlNode {
  std::string Name;  // without a namespace prefix
  std::vector<std::pair<std::string, std::string>> Attrs;
  std::vector<XmlNode> Children;
  std::string Text;  // the character data directly inside

  // Compares without the prefix, so Attr("id") finds "r:id" whatever prefix the package chose. The
  // first match wins, and the pointer is good only while this node and its attribute list stay
  // unchanged.
  const std::string* Attr(std::string_view localName) const {
    for (const auto& [name, value] : Attrs) {
      const size_t colon = name.find(':');
      if ((colon == std::string::npos ? name : name.substr(colon + 1)) == localName) return &value;
    }
    return nullptr;
  }
  // Looks at direct children only and returns the first of that name, which is how ReadXlsx gets
  // the first sheet.
  const XmlNode* Child(std::string_view name) const {
    for (const XmlNode& child : Children)
      if (child.Name == name) return &child;
    return nullptr;
  }
};

// Writes one code point as one to four bytes, the high bits first. U+4E2D takes the three-byte
// branch: 0xE0|4, 0x80|0x38 and 0x80|0x2D give E4 B8 AD. A value of 0x110000 or more appends
// nothing.
void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Replaces the entities of one stretch of text or one attribute value. `out` is cleared first, so
// ParseXml can use the same buffer again; on false it may hold a part of the text.
bool Unescape(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '&') {
      out += in[i];
      continue;
    }
    const size_t semi = in.find(';', i);
    // A reference needs its semicolon within 12 characters of the '&', so a stray '&' fails here
    // instead of swallowing the text up to some distant semicolon.
    if (semi == std::string_view::npos || semi - i > 12) return false;
    const std::string_view name = in.substr(i + 1, semi - i - 1);
    if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "amp")
      out += '&';
    else if (name == "quot")
      out += '"';
    else if (name == "apos")
      out += '\'';
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      if (digits.empty()) return false;
      char* end = nullptr;
      const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // The whole of the digits must convert: "&#65;" gives 'A', while "&#6x;" stops at the 'x'
      // and fails the document.
      if (*end != '\0') return false;
      AppendUtf8(out, cp);
    } else {
      return false;
    }
    // The loop's own increment then steps past the semicolon.
    i = semi;
  }
  return true;
}

std::string LocalName(std::string_view name) {
  const size_t colon = name.find(':');
  return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where a reading went beyond a limit: the message (UTF-8), or nothing.
struct Refusal {
  // The parser and the package reader return false both for bad input and for a limit reached;
  // only a text here tells the caller which it was.
  std::string Text;
  bool Refused() const { return !Text.empty(); }
};

// At most `most` elements of one name in a document, and the refusal beyond:
// a table too long is refused as soon as it is, not once all of it is read.
struct ElementLimit {
  std::string_view name;
  size_t most;
  const char* text;  // UTF-8
};

// Parses a whole document into `root` (its one top element); false for
// anything that is not well formed enough to read, or (with `refusal` said)
// nested deeper or holding more elements than a workbook entry may, or more
// elements of `limit`'s name than it allows.
bool ParseXml(std::string_view doc, XmlNode& root, Refusal& refusal, const ElementLimit* limit = nullptr) {
  // stack[0] stands for the document itself and the entries above it are the open elements, so the
  // parent of whatever is read next is always stack.back().
  std::vector<XmlNode> stack(1);
  size_t elements = 0, limited = 0;
  size_t i = 0;
  std::string text;
  while (i < doc.size()) {
    if (doc[i] != '<') {
      const size_t next = doc.find('<', i);
      const std::string_view raw = doc.substr(i, next == std::string_view::npos ? doc.size() - i : next - i);
      if (!Unescape(raw, text)) return false;
      // Appended, not assigned: the text on both sides of a child element or a comment ends up
      // joined in the same node.
      stack.back().Text += text;
      i = next == std::string_view::npos ? doc.size() : next;
      continue;
    }
    // Comments and CDATA are tested before the general "<!" case, which would match them too and
    // end them at the first '>' even when that stands inside their content.
    if (doc.substr(i, 4) == "<!--") {
      const size_t end = doc.find("-->", i);
      if (end == std::string_view::npos) return false;
      i = end + 3;
    } else if (doc.substr(i, 9) == "<![CDATA[") {
      const size_t end = doc.find("]]>", i);
      if (end == std::string_view::npos) return false;
      // CDATA goes in as it stands, without Unescape, since an '&' in it is a plain character.
      stack.back().Text += doc.substr(i + 9, end - i - 9);
      i = end + 3;
    } else if (doc.substr(i, 2) == "<?" || doc.substr(i, 2) == "<!") {
      // Skipping to the first '>' is enough only because the entries carry no DTD, whose inner
      // declarations would have a '>' of their own.
      const size_t end = doc.find('>', i);
      if (end == std::string_view::npos) return false;
      i = end + 1;
    } else if (doc.substr(i, 2) == "</") {
      const size_t end = doc.find('>', i);
      // With fewer than two entries on the stack no element is open, and popping would remove the
      // document's own node.
      if (end == std::string_view::npos || stack.size() < 2) return false;
      if (LocalName(doc.substr(i + 2, end - i - 2)) != stack.back().Name) return false;
      // The node is moved out before the pop destroys it; after the pop, stack.back() is its
      // parent. Children are thus attached in the order in which they close, which for siblings is
      // document order.
      XmlNode done = std::move(stack.back());
      stack.pop_back();
      stack.back().Children.push_back(std::move(done));
      i = end + 1;
    } else {
      size_t j = i + 1;
      while (j < doc.size() && !IsSpace(doc[j]) && doc[j] != '>' && doc[j] != '/') ++j;
      // Counted at the opening tag, before the node is built, so a document with too many elements
      // stops without storing the one beyond the limit.
      if (++elements > kMaxXmlElements) {
        refusal.Text = "元素超过" + std::to_string(kMaxXmlElements) + "个";
        return false;
      }
      XmlNode node;
      node.Name = LocalName(doc.substr(i + 1, j - i - 1));
      // `limited` goes up only for elements of the limited name. Exactly `most` of them pass and
      // the next one is refused, wherever in the document it stands.
      if (limit != nullptr && node.Name == limit->name && ++limited > limit->most) {
        refusal.Text = limit->text;
        return false;
      }
      bool selfClosing = false;
      while (true) {
        while (j < doc.size() && IsSpace(doc[j])) ++j;
        if (j >= doc.size()) return false;
        if (doc[j] == '>') {
          ++j;
          break;
        }
        if (doc[j] == '/') {
          if (j + 1 >= doc.size() || doc[j + 1] != '>') return false;
          selfClosing = true;
          j += 2;
          break;
        }
        const size_t eq = doc.find('=', j);
        if (eq == std::string_view::npos || eq + 1 >= doc.size()) return false;
        std::string name(doc.substr(j, eq - j));
        while (!name.empty() && IsSpace(name.back())) name.pop_back();
        size_t q = eq + 1;
        while (q < doc.size() && IsSpace(doc[q])) ++q;
        if (q >= doc.size() || (doc[q] != '"' && doc[q] != '\'')) return false;
        // The value ends at the same kind of quote that opened it, so it may contain the other
        // kind, and a '>' inside it does not end the tag.
        const size_t close = doc.find(doc[q], q + 1);
        if (close == std::string_view::npos) return false;
        std::string value;
        if (!Unescape(doc.substr(q + 1, close - q - 1), value)) return false;
        node.Attrs.emplace_back(std::move(name), std::move(value));
        j = close + 1;
      }
      if (selfClosing) {
        stack.back().Children.push_back(std::move(node));
      } else {
        // The tree is walked and freed recursively: its depth stays small.
        if (stack.size() > kMaxXmlDepth) {
          refusal.Text = "嵌套超过" + std::to_string(kMaxXmlDepth) + "层";
          return false;
        }
        stack.push_back(std::move(node));
      }
      i = j;
    }
  }
  // An element left open leaves more than one entry on the stack. An empty document has no top
  // element and a malformed one may have several; both are turned down here.
  if (stack.size() != 1 || stack[0].Children.size() != 1) return false;
  root = std::move(stack[0].Children[0]);
  return true;
}

// Text of a shared or inline string: its runs, without the phonetic hints.
void StringItemText(const XmlNode& si, std::string& out) {
  // Appends to `out`, so the caller starts with an empty string. A run ("r") holds its own "t",
  // hence the recursion: runs "ab" and "cd" give "abcd". Children of other names, the phonetic
  // ones among them, are passed over.
  for (const XmlNode& child : si.Children) {
    if (child.Name == "t")
      out += child.Text;
    else if (child.Name == "r")
      StringItemText(child, out);
  }
}

// Looks for a year, day, hour or second letter outside quotes, brackets and escapes. "yyyy-mm-dd"
// is a date at its first letter, while [Red]0.00 stays a number because its 'd' stands in
// brackets, as does 0"d" because its 'd' is quoted.
bool IsDateFormatCode(const std::string& code) {
  bool quoted = false, bracket = false;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"')
      quoted = !quoted;
    else if (quoted)
      continue;
    else if (c == '\\')
      ++i;
    else if (c == '[')
      bracket = true;
    else if (c == ']')
      bracket = false;
    else if (!bracket && (c == 'y' || c == 'Y' || c == 'd' || c == 'D' || c == 'h' || c == 'H' || c == 's' || c == 'S'))
      return true;
  }
  return false;
}

// Built-in formats are referred to by number alone and need no entry in numFmts, so their date and
// time formats are recognised by id. The ranges 27 to 36 and 50 to 58 are the East Asian ones.
bool IsBuiltInDateFormat(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// The style indexes (cellXfs) whose number format shows a date or a time.
std::set<size_t> DateStyles(std::string_view styles) {
  std::set<size_t> dates;
  XmlNode root;
  Refusal ignored;
  // Styles are optional: if they are absent or cannot be parsed the set is empty, and the import
  // goes on without style information.
  if (styles.empty() || !ParseXml(styles, root, ignored)) return dates;
  std::set<int> customDates;
  if (const XmlNode* formats = root.Child("numFmts")) {
    for (const XmlNode& f : formats->Children) {
      const std::string* id = f.Attr("numFmtId");
      const std::string* code = f.Attr("formatCode");
      if (id && code && IsDateFormatCode(*code)) customDates.insert(std::atoi(id->c_str()));
    }
  }
  if (const XmlNode* xfs = root.Child("cellXfs")) {
    size_t index = 0;
    for (const XmlNode& xf : xfs->Children) {
      // A cell's "s" attribute is a position among the xf elements, so only those may advance the
      // index; it advances for formats that are no date as well.
      if (xf.Name != "xf") continue;
      const std::string* id = xf.Attr("numFmtId");
      const int format = id ? std::atoi(id->c_str()) : 0;
      if (IsBuiltInDateFormat(format) || customDates.count(format) > 0) dates.insert(index);
      ++index;
    }
  }
  return dates;
}

// Column (0-based) of a reference like "AB12"; -1 when there is none.
long ColumnOf(const std::string& ref) {
  // Letters are digits of base 26 running from 1 to 26: "AB12" gives 1*26+2 = 28, less one is
  // column 27, and "A1" gives 0.
  long column = 0;
  size_t i = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) column = column * 26 + (ref[i] - 'A' + 1);
  return i == 0 ? -1 : column - 1;
}

long RowOf(const std::string& ref) {
  size_t i = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') ++i;
  // A reference of letters alone has no row and gives -1; "AB12" gives 11.
  if (i == ref.size()) return -1;
  return std::atol(ref.c_str() + i) - 1;
}

// Enough rows for one import and a little beyond, so a sheet of a million
// formatted rows is not read whole.
constexpr long kRowsRead = static_cast<long>(kMaxSheetRows) + 1;
constexpr long kColumnsRead = static_cast<long>(kBatchFields);

// Reads at most `limit` bytes from the start. A shorter file is no failure: `data` shrinks to what
// was read, and false means only that the file could not be opened.
bool ReadWholeFile(const std::string& path, std::string& data, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.resize(limit);
  in.read(data.data(), static_cast<std::streamsize>(limit));
  data.resize(static_cast<size_t>(in.gcount()));
  return true;
}

// The entries of a zip package that a workbook needs.
bool ReadPackage(const std::string& path, std::map<std::string, std::string>& entries, Refusal& refusal) {
  // The deleter closes and frees the archive on every return below, including the refusals in the
  // middle of an entry.
  std::unique_ptr<archive, int (*)(archive*)> zip(archive_read_new(), archive_read_free);
  if (!zip) return false;
  archive_read_support_format_zip(zip.get());
  if (archive_read_open_filename(zip.get(), path.c_str(), 16384) != ARCHIVE_OK) return false;
  archive_entry* entry = nullptr;
  size_t total = 0;
  while (archive_read_next_header(zip.get(), &entry) == ARCHIVE_OK) {
    std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    if (!name.empty() && name[0] == '/') name.erase(0, 1);
    // The length test leaves at least five characters, so neither size() - 4 nor size() - 5 can
    // wrap below zero. Pictures and other parts are skipped before they count towards any limit.
    const bool wanted =
        name.rfind("xl/", 0) == 0 && (name.size() > 4) &&
        (name.compare(name.size() - 4, 4, ".xml") == 0 || name.compare(name.size() - 5, 5, ".rels") == 0);
    if (!wanted) continue;
    if (entries.size() >= kMaxWorkbookEntries) {
      refusal.Text = "包含超过" + std::to_string(kMaxWorkbookEntries) + "个工作簿部件";
      return false;
    }
    // Inflated bytes are counted as they come: a small file may inflate to
    // gigabytes, so no entry is trusted for its declared size.
    std::string data;
    char buffer[65536];
    la_ssize_t n;
    while ((n = archive_read_data(zip.get(), buffer, sizeof buffer)) > 0) {
      data.append(buffer, static_cast<size_t>(n));
      if (data.size() > kMaxWorkbookEntryBytes) {
        refusal.Text = "的部件 " + name + " 解压后超过" + std::to_string(kMaxWorkbookEntryBytes >> 20) + "MB";
        return false;
      }
      // `total` covers the finished entries and data.size() the current one, so the sum is checked
      // after each buffer and overshoots the limit by at most one buffer.
      if (total + data.size() > kMaxWorkbookBytes) {
        refusal.Text = "解压后超过" + std::to_string(kMaxWorkbookBytes >> 20) + "MB";
        return false;
      }
    }
    // Zero is the end of the entry and a negative count a read error; a damaged entry fails the
    // package instead of being kept cut short.
    if (n < 0) return false;
    total += data.size();
    entries[name] = std::move(data);
  }
  return true;
}

SheetReadResult Refused(const Refusal& refusal, std::string* text) {
  if (text != nullptr) *text = refusal.Text;
  return SheetReadResult::TooLarge;
}

SheetReadResult ReadXlsx(const std::string& path, SheetRows& rows, std::string* refusalText) {
  std::map<std::string, std::string> entries;
  Refusal refusal;
  const bool isRead = ReadPackage(path, entries, refusal);
  // Asked before isRead, because ReadPackage returns false for a refusal too and the user would
  // otherwise be told that the file is no workbook.
  if (refusal.Refused()) return Refused(refusal, refusalText);
  if (!isRead || entries.count("xl/workbook.xml") == 0) return SheetReadResult::NotWorkbook;
  XmlNode workbook, rels;
  if (!ParseXml(entries["xl/workbook.xml"], workbook, refusal))
    return refusal.Refused() ? Refused(refusal, refusalText) : SheetReadResult::NotWorkbook;
  const XmlNode* sheets = workbook.Child("sheets");
  const XmlNode* first = sheets ? sheets->Child("sheet") : nullptr;
  const std::string* relId = first ? first->Attr("id") : nullptr;
  // Used when the sheet names no relation or the relation cannot be found.
  std::string target = "worksheets/sheet1.xml";
  if (relId && ParseXml(entries["xl/_rels/workbook.xml.rels"], rels, refusal)) {
    for (const XmlNode& rel : rels.Children) {
      const std::string* id = rel.Attr("Id");
      const std::string* to = rel.Attr("Target");
      if (id && to && *id == *relId) target = *to;
    }
  }
  // A target starting with '/' counts from the package root, any other from xl/.
  // "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml"; "/xl/worksheets/sheet2.xml" only
  // loses its slash, as the entry names did in ReadPackage.
  const std::string sheetPath = target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
  const auto sheet = entries.find(sheetPath);
  if (sheet == entries.end()) return SheetReadResult::NotWorkbook;
  if (refusal.Refused()) return Refused(refusal, refusalText);
  // For a missing part, operator[] inserts an empty string, which SheetFromXlsxXml takes as
  // absent. Inserting into a std::map leaves `sheet` valid, and the views passed here last as long
  // as `entries`.
  return SheetFromXlsxXml(sheet->second, entries["xl/sharedStrings.xml"], entries["xl/styles.xml"], rows, refusalText);
}

SheetReadResult ReadXls(const std::string& path, SheetRows& rows) {
  const void* handle = nullptr;
  const int rc = freexl_open(path.c_str(), &handle);
  // Takes the handle before `rc` is looked at, so it is closed on every path, also if opening
  // failed after setting it.
  std::unique_ptr<const void, void (*)(const void*)> guard(handle, [](const void* h) {
    if (h) freexl_close(h);
  });
  if (rc != FREEXL_OK || handle == nullptr) return SheetReadResult::NotWorkbook;
  unsigned int sheetCount = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK || sheetCount == 0 ||
      freexl_select_active_worksheet(handle, 0) != FREEXL_OK)
    return SheetReadResult::NotWorkbook;
  unsigned int rowCount = 0;
  unsigned short columnCount = 0;
  if (freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK) return SheetReadResult::NotWorkbook;
  rows.clear();
  // Both loops stop at the import's own bounds, so a sheet whose stated dimensions are huge costs
  // no more than 10002 rows of 30 cells.
  for (unsigned int r = 0; r < rowCount && r < static_cast<unsigned int>(kRowsRead); ++r) {
    std::vector<SheetCell> cells;
    for (unsigned short c = 0; c < columnCount && c < kColumnsRead; ++c) {
      FreeXL_CellValue value;
      SheetCell cell;
      // A cell that cannot be read, or is of a type not listed, stays Empty but is still pushed,
      // so that later cells keep their column.
      if (freexl_get_cell_value(handle, r, c, &value) == FREEXL_OK) {
        switch (value.type) {
          case FREEXL_CELL_INT:
            cell.CellKind = SheetCell::Kind::Number;
            cell.Number = value.value.int_value;
            break;
          case FREEXL_CELL_DOUBLE:
            cell.CellKind = SheetCell::Kind::Number;
            cell.Number = value.value.double_value;
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            cell.CellKind = SheetCell::Kind::Text;
            cell.Text = base::text::Utf8ToGbk(value.value.text_value ? value.value.text_value : "");
            break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            // Only the kind is kept: RowsFromSheet refuses date cells by name and needs no value
            // for that.
            cell.CellKind = SheetCell::Kind::Date;
            break;
          default:
            break;
        }
      }
      cells.push_back(std::move(cell));
    }
    rows.push_back(std::move(cells));
  }
  return SheetReadResult::Ok;
}

}  // namespace

SheetReadResult SheetFromXlsxXml(std::string_view sheetXml, std::string_view sharedStrings, std::string_view styles,
                                 SheetRows& rows, std::string* refusalText) {
  Refusal refusal;
  XmlNode sheet;
  // Static, because ElementLimit keeps only a pointer to the text, which must outlive the parsing.
  static const std::string cellsText = "单元格超过" + std::to_string(kMaxSheetCells) + "个";
  static const std::string stringsText = "共享字符串超过" + std::to_string(kMaxSharedStrings) + "个";
  const ElementLimit cells{"c", kMaxSheetCells, cellsText.c_str()};
  const ElementLimit items{"si", kMaxSharedStrings, stringsText.c_str()};
  if (!ParseXml(sheetXml, sheet, refusal, &cells))
    return refusal.Refused() ? Refused(refusal, refusalText) : SheetReadResult::NotWorkbook;
  std::vector<std::string> strings;
  XmlNode sst;
  const bool hasStrings = !sharedStrings.empty() && ParseXml(sharedStrings, sst, refusal, &items);
  // Shared strings beyond a limit refuse the file; a missing or malformed table only leaves
  // `strings` empty.
  if (refusal.Refused()) return Refused(refusal, refusalText);
  if (hasStrings) {
    for (const XmlNode& si : sst.Children) {
      if (si.Name != "si") continue;
      if (strings.size() >= kMaxSharedStrings) {
        refusal.Text = "共享字符串超过" + std::to_string(kMaxSharedStrings) + "个";
        return Refused(refusal, refusalText);
      }
      std::string text;
      StringItemText(si, text);
      // An item without text is stored as well, since cells refer to strings by position and
      // leaving one out would shift all that follow.
      strings.push_back(base::text::Utf8ToGbk(text));
    }
  }
  const std::set<size_t> dateStyles = DateStyles(styles);
  rows.clear();
  const XmlNode* data = sheet.Child("sheetData");
  if (data == nullptr) return SheetReadResult::Ok;
  long nextRow = 0;
  size_t cellCount = 0;
  for (const XmlNode& rowNode : data->Children) {
    if (rowNode.Name != "row") continue;
    const std::string* r = rowNode.Attr("r");
    const long rowIndex = r ? std::atol(r->c_str()) - 1 : nextRow;
    // Rows must come in rising order. One that goes back, repeats, or is numbered 0 ends the
    // reading, as does the first row past the bound; the rows already taken are kept.
    if (rowIndex < nextRow || rowIndex >= kRowsRead) break;
    // Fills gaps with empty rows, so that an index stays the sheet's own row number: after row 2,
    // a row with r="5" makes rows 3 and 4 empty.
    rows.resize(static_cast<size_t>(rowIndex) + 1);
    nextRow = rowIndex + 1;
    // The reference holds for the whole inner loop because `rows` is not resized again until the
    // next row.
    std::vector<SheetCell>& cells = rows.back();
    long nextColumn = 0;
    for (const XmlNode& c : rowNode.Children) {
      if (c.Name != "c") continue;
      if (++cellCount > kMaxSheetCells) {
        refusal.Text = "单元格超过" + std::to_string(kMaxSheetCells) + "个";
        return Refused(refusal, refusalText);
      }
      const std::string* ref = c.Attr("r");
      const long column = ref ? ColumnOf(*ref) : nextColumn;
      // A cell whose reference names another row than the one it stands in is ignored, and does
      // not move nextColumn.
      if (ref && RowOf(*ref) != rowIndex) continue;
      nextColumn = column + 1;
      if (column < 0 || column >= kColumnsRead) continue;
      // Blank cells are usually not written to the file, so the row grows to the column named: C5
      // straight after A5 makes three cells, with B5 Empty.
      if (cells.size() <= static_cast<size_t>(column)) cells.resize(static_cast<size_t>(column) + 1);
      SheetCell& cell = cells[static_cast<size_t>(column)];
      const std::string* type = c.Attr("t");
      const std::string t = type ? *type : "n";
      const XmlNode* v = c.Child("v");
      const std::string* style = c.Attr("s");
      if (t == "s") {
        const long index = v ? std::atol(v->Text.c_str()) : -1;
        // An index outside the table leaves the cell Empty.
        if (index >= 0 && static_cast<size_t>(index) < strings.size()) {
          cell.CellKind = SheetCell::Kind::Text;
          cell.Text = strings[static_cast<size_t>(index)];
        }
      } else if (t == "inlineStr") {
        std::string text;
        if (const XmlNode* is = c.Child("is")) StringItemText(*is, text);
        cell.CellKind = SheetCell::Kind::Text;
        cell.Text = base::text::Utf8ToGbk(text);
      } else if (t == "str") {
        cell.CellKind = SheetCell::Kind::Text;
        cell.Text = base::text::Utf8ToGbk(v ? v->Text : std::string());
      } else if (t == "e") {
        cell.CellKind = SheetCell::Kind::Error;
      } else if (t == "d") {
        cell.CellKind = SheetCell::Kind::Date;
      } else if (t == "b") {
        cell.CellKind = SheetCell::Kind::Text;
        cell.Text = v && v->Text == "1" ? "TRUE" : "FALSE";
      } else if (v != nullptr && !v->Text.empty()) {
        // A cell that has a style but no value does not get here and stays Empty, so formatted
        // blank cells count as blank.
        char* end = nullptr;
        const double number = std::strtod(v->Text.c_str(), &end);
        // strtod moved nowhere, so the value is no number at all; the whole sheet is turned down
        // rather than importing a figure that was not there.
        if (end == v->Text.c_str()) return SheetReadResult::NotWorkbook;
        // The file stores a date as an ordinary number, and only the cell's style tells the two
        // apart. Without this test a date would be imported as its day count.
        const bool isDate = style && dateStyles.count(static_cast<size_t>(std::atol(style->c_str()))) > 0;
        cell.CellKind = isDate ? SheetCell::Kind::Date : SheetCell::Kind::Number;
        cell.Number = number;
      }
    }
  }
  return SheetReadResult::Ok;
}

SheetReadResult ReadFirstSheet(const std::string& path, SheetRows& rows, std::string* refusal) {
  std::string head;
  // Eight bytes are enough for the longer of the two signatures compared below.
  if (!ReadWholeFile(path, head, 8)) return SheetReadResult::NotWorkbook;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // Checked before either reader opens the file. If the size cannot be determined this check is
  // passed over; the limits on inflated data still hold for a package.
  if (!error && size > kMaxWorkbookFileBytes) {
    if (refusal != nullptr) *refusal = "超过" + std::to_string(kMaxWorkbookFileBytes >> 20) + "MB";
    return SheetReadResult::TooLarge;
  }
  // The content chooses the reader, not the file name, so a workbook saved under the wrong
  // extension is still read.
  if (head.rfind("PK\x03\x04", 0) == 0) return ReadXlsx(path, rows, refusal);
  if (head.rfind("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 0) == 0) return ReadXls(path, rows);
  return SheetReadResult::NotWorkbook;
}

}  // namespace desk
