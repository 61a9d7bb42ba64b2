#include "records/RecordExport.h"

#include <charconv>

#include "core/Money.h"
#include "records/RecordDtlFlow.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using k7text::Gbk;
using print::SheetCellOut;

struct SheetColumn {
  const char* general;
  const char* purchase;
  double width;
};

constexpr SheetColumn kColumns[] = {
    {"发票代码", "发票代码", 12},
    {"发票号码", "发票号码", 12},
    {"开票时间", "开票时间", 12},
    {"发票类型", "发票类型", 12},
    {"开票金额", "开票金额", 12},
    {"付款单位（个人）", "收款方名称", 20},
    {"税控码", "税控码", 20},
    {"对应的正数发票号码", "收款方识别码", 12},
    {"备注", "备注", 12},
    {"编号", "编号", 12},
    {"品名及规格", "品名及规格", 20},
    {"数量", "数量", 12},
    {"单价", "单价", 12},
    {"金额", "金额", 12},
};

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
  const std::string t = k7text::TrimBlanks(text);
  double number = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), number);
  if (!t.empty() && ec == std::errc() && end == t.data() + t.size()) {
    c.isNumber = true;
    c.number = number;
  }
  return c;
}

std::string DateText(const std::string& iso) {
  std::string s = iso;
  for (size_t i = 0; i < s.size() && i < 10; ++i) {
    if (s[i] == '-') s[i] = '/';
  }
  return s;
}

}  // namespace

bool BuildInvoiceSheet(bool isPurchase, const std::vector<RecordInvoiceRow>& list, const ExportLines& linesOf,
                       print::SheetOut& sheet, std::string& error) {
  print::SheetOut out;
  for (const SheetColumn& c : kColumns) out.columnWidths.push_back(c.width);
  if (list.empty()) {
    sheet = std::move(out);
    return true;
  }
  for (int c = 0; c < 14; ++c) {
    SheetCellOut h;
    h.column = c;
    h.text = Gbk(isPurchase ? kColumns[c].purchase : kColumns[c].general);
    h.isHeading = true;
    out.cells.push_back(h);
  }
  int row = 1;
  for (size_t i = 0; i < list.size(); ++i) {
    const RecordInvoiceRow& inv = list[i];
    std::vector<RecordLineRow> lines;
    if (!linesOf(i, lines)) {
      error = Gbk("发票") + inv.key.invCode + " " + inv.key.invNo + Gbk("的明细读取失败");
      return false;
    }
    out.cells.push_back(Text(row, 0, inv.key.invCode));
    out.cells.push_back(Text(row, 1, inv.key.invNo));
    out.cells.push_back(Text(row, 2, DateText(inv.date)));
    out.cells.push_back(Text(row, 3, InvoiceKindText(inv.key.kind)));
    out.cells.push_back(Text(row, 4, FenText(inv.moneyFen)));
    out.cells.push_back(Text(row, 5, inv.customer));
    out.cells.push_back(Text(row, 6, inv.checkCode));
    // The purchase tab keeps the payee's number in its tenth text.
    if (isPurchase) out.cells.push_back(Text(row, 7, inv.texts[9]));
    out.cells.push_back(Text(row, 8, inv.memo));
    for (size_t l = 0; l < lines.size(); ++l) {
      const int at = row + static_cast<int>(l);
      out.cells.push_back(Value(at, 9, std::to_string(lines[l].itemNo)));
      out.cells.push_back(Text(at, 10, lines[l].itemName));
      out.cells.push_back(Value(at, 11, NumberText(lines[l].quantity)));
      out.cells.push_back(Value(at, 12, FenGeneralText(lines[l].priceFen)));
      out.cells.push_back(Value(at, 13, FenText(lines[l].moneyFen)));
    }
    row += lines.empty() ? 1 : static_cast<int>(lines.size());
  }
  sheet = std::move(out);
  return true;
}

print::SheetOut BuildGridSheet(const std::vector<std::string>& captions,
                               const std::vector<std::vector<std::string>>& rows) {
  print::SheetOut out;
  for (size_t c = 0; c < captions.size(); ++c) {
    out.columnWidths.push_back(12);
    SheetCellOut h;
    h.column = static_cast<int>(c);
    h.text = captions[c];
    h.isHeading = true;
    out.cells.push_back(h);
  }
  for (size_t r = 0; r < rows.size(); ++r) {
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
