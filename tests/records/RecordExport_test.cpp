// The invoice list's workbook read back by the program's own sheet reader:
// the general tab's blocks of invoice and line rows, codes as texts, line
// values as numbers; a write that fails leaves the earlier file as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "batch/SheetFiles.h"
#include "print/SheetWriter.h"
#include "records/RecordExport.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using desk::RecordInvoiceRow;
using desk::RecordLineRow;
using desk::SheetCell;

// The order of the two invoices matters, because Lines answers by row index: the first gets three
// lines, the second none. Codes and numbers start with zeros, so one turned into a number would
// lose digits (00000101 would become 101) and no longer match.
std::vector<RecordInvoiceRow> List() {
  RecordInvoiceRow normal;
  normal.key = {"000000000012", "00000101", 1};
  normal.date = "2026-12-01 10:00:00";
  normal.moneyFen = 1200;
  normal.customer = Gbk("某公司");
  normal.checkCode = "1234-5678-9012-3456-7890";
  // This value has no column in the general tab; the purchase tab shows it in column index 7.
  normal.texts[9] = "91110000";
  normal.memo = Gbk("备注一");
  RecordInvoiceRow voided;
  voided.key = {"000000000012", "00000102", 3};
  voided.date = "2026-12-01 10:05:00";
  return {normal, voided};
}

// Supplies the invoice lines that BuildInvoiceSheet asks for. It clears the vector first so lines
// from an earlier call cannot carry over, and it returns true for the second invoice too: having
// no lines is a valid answer, not a failure.
bool Lines(size_t row, std::vector<RecordLineRow>& lines) {
  lines.clear();
  if (row == 0) {
    // Quantity, unit price and amount are given separately. 2 x 250 is exactly 500, but 1.5 x 267
    // is 400.5 against a stored 400, so the amount cannot be checked by multiplying.
    lines = {{{}, 1, "", Gbk("餐费"), "", 2, 250, 500},
             {{}, 2, "", Gbk("茶水"), "", 1, 300, 300},
             {{}, 3, "", Gbk("停车"), "", 1.5, 267, 400}};
  }
  return true;
}

// Gives "" for a missing cell and also for one of another kind. A code written as a number
// therefore fails its comparison, but "" does not prove that a cell is empty; IsEmpty tests that.
std::string Text(const desk::SheetRows& rows, size_t r, size_t c) {
  if (r >= rows.size() || c >= rows[r].size()) return "";
  return rows[r][c].CellKind == SheetCell::Kind::Text ? rows[r][c].Text : "";
}

// A row that ends early, or a row that is not there, counts as empty, so the tests do not depend
// on whether the reader keeps trailing blank cells.
bool IsEmpty(const desk::SheetRows& rows, size_t r, size_t c) {
  return r >= rows.size() || c >= rows[r].size() || rows[r][c].CellKind == SheetCell::Kind::Empty;
}

TEST(RecordExport, GeneralTabWritesOneBlockPerInvoiceWithCodesAsTextAndLineValuesAsNumbers) {
  k7test::TempDir dir;
  const std::string path = (dir.Path() / "list.xlsx").string();
  desk::print::SheetOut sheet;
  std::string error;
  ASSERT_TRUE(desk::BuildInvoiceSheet(false, List(), Lines, sheet, error)) << error;
  ASSERT_TRUE(desk::print::WriteSheetFile(path, sheet, error)) << error;
  desk::SheetRows rows;
  ASSERT_EQ(desk::ReadFirstSheet(path, rows), desk::SheetReadResult::Ok);
  EXPECT_EQ(Text(rows, 0, 0), Gbk("发票代码"));
  EXPECT_EQ(Text(rows, 0, 7), Gbk("对应的正数发票号码"));
  EXPECT_EQ(Text(rows, 0, 13), Gbk("金额"));
  EXPECT_EQ(Text(rows, 1, 0), "000000000012");
  EXPECT_EQ(Text(rows, 1, 1), "00000101");
  // The stored date has dashes; the sheet shows it with slashes and stays text.
  EXPECT_EQ(Text(rows, 1, 2), "2026/12/01 10:00:00");
  EXPECT_TRUE(IsEmpty(rows, 1, 7));  // the general tab leaves column 8 empty
  EXPECT_EQ(Text(rows, 1, 10), Gbk("餐费"));
  ASSERT_EQ(rows[1][13].CellKind, SheetCell::Kind::Number);
  // 500 fen are written as 5.0, so the sheet holds yuan.
  EXPECT_DOUBLE_EQ(rows[1][13].Number, 5.0);
  // The two further lines fill columns 10-14 of the rows below; 1-9 stay empty.
  EXPECT_EQ(Text(rows, 3, 10), Gbk("停车"));
  EXPECT_DOUBLE_EQ(rows[3][11].Number, 1.5);
  for (size_t c = 0; c < 9; ++c) EXPECT_TRUE(IsEmpty(rows, 2, c)) << c;
  // The void invoice without lines takes one row, right after the block.
  EXPECT_EQ(Text(rows, 4, 1), "00000102");
  // One heading row, three rows for the first invoice and one for the void one make 5.
  EXPECT_EQ(rows.size(), 5u);
}

TEST(RecordExport, PurchaseTabNamesTheSellerAndWritesItsNumberAsText) {
  desk::print::SheetOut sheet;
  std::string error;
  ASSERT_TRUE(desk::BuildInvoiceSheet(true, List(), Lines, sheet, error));
  // The cells are searched straight in the built sheet, without a file, and the flags make the
  // result independent of the order in which the cells were added.
  bool hasSellerHead = false, hasNumber = false;
  for (const auto& cell : sheet.cells) {
    if (cell.row == 0 && cell.column == 5 && cell.text == Gbk("收款方名称")) hasSellerHead = true;
    // The value consists of digits, so isNumber has to be checked as well: equal text alone would
    // not show that it is kept as text.
    if (cell.row == 1 && cell.column == 7 && cell.text == "91110000" && !cell.isNumber) hasNumber = true;
  }
  EXPECT_TRUE(hasSellerHead);
  EXPECT_TRUE(hasNumber);
}

TEST(RecordExport, GeneralAndPurchaseSheetsHaveTheirFourteenHeadingsAndColumnWidths) {
  // The position in this table is the column index. The two tabs differ at indexes 5 and 7 and
  // share the other headings and the widths.
  const struct {
    const char* general;
    const char* purchase;
    double width;
  } columns[] = {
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
  for (bool isPurchase : {false, true}) {
    SCOPED_TRACE(isPurchase ? "purchase" : "general");
    desk::print::SheetOut sheet;
    std::string error;
    ASSERT_TRUE(desk::BuildInvoiceSheet(isPurchase, List(), Lines, sheet, error)) << error;
    ASSERT_EQ(sheet.columnWidths.size(), std::size(columns));
    // Headings start out empty, so one that was never written shows up below as a mismatch at its
    // own column.
    std::vector<std::string> headings(std::size(columns));
    for (const auto& cell : sheet.cells) {
      if (cell.row != 0) continue;
      EXPECT_TRUE(cell.isHeading);
      // A negative column becomes a huge value in the cast and fails here, before it is used as an
      // index.
      ASSERT_LT(static_cast<size_t>(cell.column), headings.size());
      headings[static_cast<size_t>(cell.column)] = cell.text;
    }
    for (size_t c = 0; c < std::size(columns); ++c) {
      SCOPED_TRACE(c);
      EXPECT_EQ(headings[c], Gbk(isPurchase ? columns[c].purchase : columns[c].general));
      EXPECT_DOUBLE_EQ(sheet.columnWidths[c], columns[c].width);
    }
  }
}

TEST(RecordExport, AnEmptyListGivesASheetWithoutHeadings) {
  desk::print::SheetOut sheet;
  std::string error;
  // An empty list counts as success: the call returns true and simply adds no cells.
  ASSERT_TRUE(desk::BuildInvoiceSheet(false, {}, Lines, sheet, error));
  EXPECT_TRUE(sheet.cells.empty());
}

TEST(RecordExport, AFailedWriteLeavesTheEarlierFileByteForByte) {
  k7test::TempDir dir;
  const std::filesystem::path path = dir.Path() / "list.xlsx";
  {
    // The inner block closes the stream, so the text is on disk before the export tries to write
    // to the same path.
    std::ofstream earlier(path, std::ios::binary);
    earlier << "earlier workbook";
  }
  // The temporary name beside it is taken by a folder that cannot be replaced.
  std::filesystem::create_directories(dir.Path() / "~list.xlsx.tmp" / "x");
  desk::print::SheetOut sheet;
  std::string error;
  ASSERT_TRUE(desk::BuildInvoiceSheet(false, List(), Lines, sheet, error));
  EXPECT_FALSE(desk::print::WriteSheetFile(path.string(), sheet, error));
  EXPECT_FALSE(error.empty());
  std::ifstream in(path, std::ios::binary);
  // The old content is plain text rather than a workbook, so even a partial overwrite would change
  // the comparison.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier workbook");
}

}  // namespace
