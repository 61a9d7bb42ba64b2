/*
 * Builds workbook sheets in memory, as column widths plus a flat list of cells that carry their
 * own row and column. BuildInvoiceSheet puts each invoice's own columns beside those of its item
 * lines, which it fetches through the caller's callback while it walks the list; one failed fetch
 * ends the whole build. BuildGridSheet only places the texts it is given and has no failure
 * result.
 */
#include "records/RecordExport.h"

#include <charconv>

#include "data/RecordGrids.h"
#include "records/RecordDtlFlow.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using base::text::Gbk;
using print::SheetCellOut;

SheetCellOut Text(int row, int column, std::string text) {
  SheetCellOut c;
  c.row = row;
  c.column = column;
  c.text = std::move(text);
  c.isWrapped = true;
  return c;
}

// A line value: a number where its text is one, else its text.
SheetCellOut Value(int row, int column, const std::string& text) {
  SheetCellOut c = Text(row, column, text);
  const std::string t = base::text::TrimBlanks(text);
  double number = 0;
  // The whole trimmed text must be consumed, so "12.50" becomes the number 12.5 while "12kg" stops
  // at the k and stays a text. The cell keeps its text in both cases.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), number);
  if (!t.empty() && ec == std::errc() && end == t.data() + t.size()) {
    c.isNumber = true;
    c.number = number;
  }
  return c;
}

std::string DateText(const std::string& iso) {
  std::string s = iso;
  // Stops after ten characters, the length of a yyyy-mm-dd date: "2024-03-05" becomes "2024/03/05"
  // and a dash further on is kept.
  for (size_t i = 0; i < s.size() && i < 10; ++i) {
    if (s[i] == '-') s[i] = '/';
  }
  return s;
}

}  // namespace

bool BuildInvoiceSheet(bool isPurchase, const std::vector<RecordInvoiceRow>& list, const ExportLines& linesOf,
                       print::SheetOut& sheet, std::string& error) {
  const RecordTabColumns& tab = RecordTabColumnsOf(isPurchase ? 5 : 0);
  const std::vector<RecordGridColumn>& heads = tab.sheetInvoices;
  const std::vector<RecordGridColumn>& lineColumns = tab.sheetLines;
  const int firstLineColumn = static_cast<int>(heads.size());
  // Built here and moved out at the end, so a failed read leaves the caller's `sheet` as it was.
  print::SheetOut out;
  for (const RecordGridColumn& c : heads) out.columnWidths.push_back(c.sheetWidth);
  for (const RecordGridColumn& c : lineColumns) out.columnWidths.push_back(c.sheetWidth);
  if (list.empty()) {
    sheet = std::move(out);
    return true;
  }
  int column = 0;
  for (const auto* columns : {&heads, &lineColumns}) {
    for (const RecordGridColumn& c : *columns) {
      SheetCellOut h;
      h.column = column++;
      h.text = Gbk(c.captionUtf8);
      h.isHeading = true;
      out.cells.push_back(h);
    }
  }
  const RecordTable invoices = InvoiceListTable(list);
  int row = 1;
  for (size_t i = 0; i < list.size(); ++i) {
    const RecordInvoiceRow& inv = list[i];
    std::vector<RecordLineRow> lines;
    if (!linesOf(i, lines)) {
      error = Gbk("发票") + inv.key.invCode + " " + inv.key.invNo + Gbk("的明细读取失败");
      return false;
    }
    for (size_t c = 0; c < heads.size(); ++c) {
      const std::string field = heads[c].field;
      // A column without a field keeps its heading and width and just gets no cells, so the
      // columns after it do not shift.
      if (field.empty()) continue;
      // The date with slashes, as the short date format writes it.
      const std::string text = invoices.Text(i, field);
      out.cells.push_back(Text(row, static_cast<int>(c), field == "date" ? DateText(text) : text));
    }
    const RecordTable lineTexts = LineTable(lines);
    for (size_t l = 0; l < lines.size(); ++l) {
      const int at = row + static_cast<int>(l);
      for (size_t c = 0; c < lineColumns.size(); ++c) {
        const std::string text = lineTexts.Text(l, lineColumns[c].field);
        const int sheetColumn = firstLineColumn + static_cast<int>(c);
        out.cells.push_back(lineColumns[c].isNumeric ? Value(at, sheetColumn, text) : Text(at, sheetColumn, text));
      }
    }
    // An invoice without lines still takes a row for its own cells. With 3, 0 and 2 lines the
    // invoices start at rows 1, 4 and 5.
    row += lines.empty() ? 1 : static_cast<int>(lines.size());
  }
  sheet = std::move(out);
  return true;
}

print::SheetOut BuildGridSheet(const std::vector<std::string>& captions, const std::vector<double>& widths,
                               const std::vector<std::vector<std::string>>& rows) {
  print::SheetOut out;
  for (size_t c = 0; c < captions.size(); ++c) {
    out.columnWidths.push_back(c < widths.size() ? widths[c] : 12);
    SheetCellOut h;
    h.column = static_cast<int>(c);
    h.text = captions[c];
    h.isHeading = true;
    out.cells.push_back(h);
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    // Cells past the last caption are dropped, and a short row leaves its remaining columns
    // without cells.
    for (size_t c = 0; c < rows[r].size() && c < captions.size(); ++c) {
      SheetCellOut cell;
      cell.row = static_cast<int>(r) + 1;
      cell.column = static_cast<int>(c);
      cell.text = rows[r][c];
      out.cells.push_back(cell);
    }
  }
  return out;
}

}  // namespace desk
