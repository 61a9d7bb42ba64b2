/*
 * Turns tab-separated GBK text or the cells of a sheet into batch rows. Both readers feed their
 * fields by position to SetBatchField, which finds the member of the row through one shared table
 * of slots; captions and the text shown for a field come from the same table. Each finished row
 * must pass BatchRowWarning. The first fault ends the import with its place, and the caller's rows
 * are replaced only when the whole input is good.
 */
#include "batch/BatchImport.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "text/GbkText.h"
#include "batch/BatchIssue.h"
#include "entry/InvoiceLines.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::text::GbkTextFault;

namespace desk {
namespace {

enum class FieldKind { Text, Number };

// A header field has line -1 and exactly one of the two member pointers set. A line field has both
// null and is found by `line` and `member`.
struct FieldSlot {
  FieldKind kind;
  std::string BatchRow::*text;              // header texts
  std::optional<double> BatchRow::*number;  // header numbers
  int line;                                 // 0-5 for a line field, -1 for the header
  int member;                               // 0 item, 1 price, 2 quantity, 3 unit
};

// The 30 fields in file order: header, line 1 with the discount after its
// unit, then lines 2 to 6.
std::vector<FieldSlot> Slots() {
  std::vector<FieldSlot> s = {
      {FieldKind::Text, &BatchRow::TradeName, nullptr, -1, 0}, {FieldKind::Text, &BatchRow::Customer, nullptr, -1, 0},
      {FieldKind::Text, &BatchRow::UserName, nullptr, -1, 0},  {FieldKind::Text, &BatchRow::Payee, nullptr, -1, 0},
      {FieldKind::Text, &BatchRow::Memo1, nullptr, -1, 0},
  };
  for (int line = 0; line < static_cast<int>(kBatchLines); ++line) {
    for (int member = 0; member < 4; ++member)
      s.push_back({member == 1 || member == 2 ? FieldKind::Number : FieldKind::Text, nullptr, nullptr, line, member});
    if (line == 0) s.push_back({FieldKind::Number, nullptr, &BatchRow::Zhekou1, -1, 0});
  }
  return s;
}

const std::vector<FieldSlot>& FieldSlots() {
  static const std::vector<FieldSlot> slots = Slots();
  return slots;
}

// Blank text is a valid empty number. Both blank and unreadable text give no value, so the caller
// must look at `ok` to tell them apart.
std::optional<double> ParseField(const std::string& text, bool& ok) {
  ok = true;
  if (base::text::TrimBlanks(text).empty()) return std::nullopt;
  std::optional<double> value = ParseNumber(text);
  ok = value.has_value();
  return value;
}

std::string LinePlace(size_t lineNo, size_t k) {
  return base::text::Gbk("第" + std::to_string(lineNo) + "行第" + std::to_string(k + 1) + "个字段（") +
         BatchFieldCaption(k) + base::text::Gbk("）");
}

std::string CellPlace(size_t row, size_t k) {
  return base::text::Gbk("单元格 ") + CellName(row, k) + base::text::Gbk("（") + BatchFieldCaption(k) +
         base::text::Gbk("）");
}

// The field a rule warning points at, for the place of the fault.
size_t WarningField(const BatchRow& row) {
  // The tests keep the order of BatchRowWarning; otherwise the place shown would not belong to the
  // message.
  if (base::text::TrimSpaces(row.Customer).empty()) return 1;
  if (base::text::TrimSpaces(row.Lines[0].ItemName).empty()) return 5;
  if (!(row.Lines[0].Price.value_or(0) > 0)) return 6;
  if (!(row.Lines[0].Number.value_or(0) > 0)) return 7;
  for (size_t k = 0; k < kBatchFields; ++k) {
    const FieldSlot& slot = FieldSlots()[k];
    if (slot.line >= 0 && slot.member == 2 && row.Lines[static_cast<size_t>(slot.line)].Number.value_or(0) < 0)
      return k;
  }
  if (const auto fault = BatchAmountFaultOf(row)) return fault->Field;
  return 0;
}

}  // namespace

std::string BatchFieldCaption(size_t k) {
  static const char* const kHeader[] = {"行业类别", "付款单位", "操作员", "收款员", "备注"};
  if (k < 5) return base::text::Gbk(kHeader[k]);
  if (k == 9) return base::text::Gbk("折扣金额");
  const FieldSlot& slot = FieldSlots().at(k);
  const std::string n = std::to_string(slot.line + 1);
  static const char* const kFirstThree[] = {"经营项目", "单价", "数量", "单位"};
  static const char* const kLater[] = {"项目", "单价", "数量", "单位"};
  return base::text::Gbk(std::string(slot.line < 3 ? kFirstThree[slot.member] : kLater[slot.member]) + n);
}

// False means a number that cannot be read, and that number is then left empty. Text is stored as
// it comes, blanks included.
bool SetBatchField(BatchRow& row, size_t k, const std::string& text) {
  const FieldSlot& slot = FieldSlots().at(k);
  if (slot.line < 0) {
    if (slot.number == nullptr) {
      row.*slot.text = text;
      return true;
    }
    bool ok = false;
    row.*slot.number = ParseField(text, ok);
    return ok;
  }
  BatchLineRow& line = row.Lines[static_cast<size_t>(slot.line)];
  bool ok = true;
  switch (slot.member) {
    case 0:
      line.ItemName = text;
      break;
    case 1:
      line.Price = ParseField(text, ok);
      break;
    case 2:
      line.Number = ParseField(text, ok);
      break;
    default:
      line.Unit = text;
      break;
  }
  return ok;
}

std::string BatchFieldText(const BatchRow& row, size_t k) {
  const FieldSlot& slot = FieldSlots().at(k);
  // An empty number shows as empty text, which SetBatchField reads back as empty.
  auto number = [](const std::optional<double>& v) { return v ? ShortestDecimal(*v) : std::string(); };
  if (slot.line < 0) return slot.number == nullptr ? row.*slot.text : number(row.*slot.number);
  const BatchLineRow& line = row.Lines[static_cast<size_t>(slot.line)];
  switch (slot.member) {
    case 0:
      return line.ItemName;
    case 1:
      return number(line.Price);
    case 2:
      return number(line.Number);
    default:
      return line.Unit;
  }
}

// Answers the first rule broken, or an empty string for a good row. The form !(x > 0) refuses a
// missing number, zero and NaN alike.
std::string BatchRowWarning(const BatchRow& row) {
  if (base::text::TrimSpaces(row.Customer).empty()) return base::text::Gbk("顾客名称必须输入！");
  if (base::text::TrimSpaces(row.Lines[0].ItemName).empty()) return base::text::Gbk("项目名称必须输入！");
  if (!(row.Lines[0].Price.value_or(0) > 0)) return base::text::Gbk("单价1必须输入！");
  if (!(row.Lines[0].Number.value_or(0) > 0)) return base::text::Gbk("数量1必须输入！");
  // The collector takes no negative quantity; a sign here would turn the
  // line into a credit the invoice cannot carry.
  for (const BatchLineRow& line : row.Lines)
    if (line.Number.value_or(0) < 0) return base::text::Gbk("数量不能为负数！");
  // Figures the run could not issue are refused now, not halfway through it.
  if (const auto fault = BatchAmountFaultOf(row)) return fault->WarningGbk;
  return {};
}

bool ParseBatchText(std::string_view bytes, std::vector<BatchRow>& rows, BatchImportFault& fault) {
  // Only GBK text reaches the rows, and so the collector.
  if (const std::string encoding = GbkTextFault(bytes); !encoding.empty()) {
    fault = {encoding, {}};
    return false;
  }
  std::vector<BatchRow> parsed;
  size_t pos = 0;
  size_t lineNo = 0;
  // A final line break adds no row, as `pos` then stands at the end. An empty line in between does
  // make a row, which is refused for its missing customer.
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    std::string_view line = bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? bytes.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNo;
    BatchRow row;
    row.ListNO = static_cast<int64_t>(lineNo);
    std::string rest(line);
    size_t k = 0;
    // Stops when the rest is blank, so a short line leaves its later fields unset. "A", tab, tab,
    // "B" still puts B in field 2, because an empty field between tabs is counted.
    while (!base::text::TrimBlanks(rest).empty()) {
      if (k == kBatchFields) {
        // A field beyond the last column would shift nothing into place;
        // the line is refused rather than read in member.
        fault = {{}, LinePlace(lineNo, k - 1)};
        return false;
      }
      const size_t tab = rest.find('\t');
      const std::string field = rest.substr(0, tab);
      rest = tab == std::string::npos ? std::string() : rest.substr(tab + 1);
      // An unreadable number is reported by its place alone; the message stays empty.
      if (!SetBatchField(row, k, field)) {
        fault = {{}, LinePlace(lineNo, k)};
        return false;
      }
      ++k;
    }
    const std::string warning = BatchRowWarning(row);
    if (!warning.empty()) {
      fault = {warning, LinePlace(lineNo, WarningField(row))};
      return false;
    }
    parsed.push_back(std::move(row));
  }
  rows = std::move(parsed);
  return true;
}

// Column letters have no zero digit, hence the c - 1 in each step. Column 29 starts as c = 30: 29
// % 26 = 3 gives D, then c = 1 gives A, so row 0 reads AD1.
std::string CellName(size_t row, size_t column) {
  std::string letters;
  for (size_t c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

// Fixed notation keeps exponents out of the text, so 1e20 becomes a 1 with 20 zeros. The buffer
// holds even the longest such text, a little over 320 characters for the tiniest values.
std::string CellNumberText(double value) {
  if (!std::isfinite(value)) return {};
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  return text == "-0" ? "0" : text;
}

// Unlike the text reader, this one takes a blank first cell as the end of the data and ignores
// cells beyond the last field. A sheet that starts with such a row succeeds with no rows.
bool RowsFromSheet(const SheetRows& sheet, std::vector<BatchRow>& rows, BatchImportFault& fault) {
  std::vector<BatchRow> parsed;
  auto cellText = [](const SheetCell& cell) {
    return cell.CellKind == SheetCell::Kind::Number ? CellNumberText(cell.Number) : cell.Text;
  };
  for (size_t r = 0; r < sheet.size() && r < kMaxSheetRows; ++r) {
    const std::vector<SheetCell>& cells = sheet[r];
    if (cells.empty() || base::text::TrimBlanks(cellText(cells[0])).empty()) {
      // Only an empty or text cell ends the data. A date or formula error in the first column goes
      // on to the check below and is refused, so the rows after it are not silently dropped.
      if (cells.empty() || cells[0].CellKind == SheetCell::Kind::Empty || cells[0].CellKind == SheetCell::Kind::Text)
        break;
    }
    BatchRow row;
    row.ListNO = static_cast<int64_t>(r + 1);
    for (size_t k = 0; k < kBatchFields && k < cells.size(); ++k) {
      const SheetCell& cell = cells[k];
      if (cell.CellKind == SheetCell::Kind::Date || cell.CellKind == SheetCell::Kind::Error) {
        fault = {base::text::Gbk(cell.CellKind == SheetCell::Kind::Date ? "单元格是日期，不能作为发票数据！"
                                                                        : "单元格是公式错误，不能作为发票数据！"),
                 CellPlace(r, k)};
        return false;
      }
      if (!SetBatchField(row, k, cellText(cell))) {
        fault = {{}, CellPlace(r, k)};
        return false;
      }
    }
    const std::string warning = BatchRowWarning(row);
    if (!warning.empty()) {
      fault = {warning, CellPlace(r, WarningField(row))};
      return false;
    }
    parsed.push_back(std::move(row));
  }
  rows = std::move(parsed);
  return true;
}

}  // namespace desk
