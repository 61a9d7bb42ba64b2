/*
 * Checks that invoices carried by an xlsx or xls workbook import as the same rows as the batch
 * text file. A test writes a workbook into a temporary directory, ReadFirstSheet turns it into
 * sheet rows, RowsFromSheet turns those into batch rows, and the result is compared with what
 * ParseBatchText makes of the same fixture. Other tests hand worksheet, shared-string and style
 * XML straight to SheetFromXlsxXml without a file. Refusals are checked as well: date cells,
 * counts over a limit and files that are no workbook.
 */
#include "batch/SheetFiles.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <fstream>

#include "BatchFixtures.h"
#include "Biff8Fixture.h"
#include "TempDir.h"
#include "batch/BatchImport.h"
#include "text/Gbk.h"

namespace {

using base::text::GbkToUtf8;

// The expected side comes from the text parser, so a change to the fixture invoices reaches both
// sides of the comparison at once.
std::vector<desk::BatchRow> FromText() {
  std::vector<desk::BatchRow> rows;
  desk::BatchImportFault fault;
  EXPECT_TRUE(desk::ParseBatchText(k7test::FixtureTextFile(k7test::FixtureInvoices()), rows, fault));
  return rows;
}

// The same invoices as the text file, whatever file carried them.
void ExpectSameRows(const std::vector<desk::BatchRow>& got, const std::vector<desk::BatchRow>& want) {
  // Guards the indexing of got below. In a helper this leaves only the helper, not the test that
  // called it.
  ASSERT_EQ(got.size(), want.size());
  for (size_t r = 0; r < want.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(got[r].ListNO, want[r].ListNO);
    // The rows hold GBK text; both sides are converted so that a failure message shows readable
    // UTF-8.
    EXPECT_EQ(GbkToUtf8(got[r].TradeName), GbkToUtf8(want[r].TradeName));
    EXPECT_EQ(GbkToUtf8(got[r].Customer), GbkToUtf8(want[r].Customer));
    EXPECT_EQ(GbkToUtf8(got[r].UserName), GbkToUtf8(want[r].UserName));
    EXPECT_EQ(GbkToUtf8(got[r].Payee), GbkToUtf8(want[r].Payee));
    EXPECT_EQ(GbkToUtf8(got[r].Memo1), GbkToUtf8(want[r].Memo1));
    EXPECT_EQ(got[r].Zhekou1, want[r].Zhekou1);
    for (size_t n = 0; n < desk::kBatchLines; ++n) {
      EXPECT_EQ(GbkToUtf8(got[r].Lines[n].ItemName), GbkToUtf8(want[r].Lines[n].ItemName));
      EXPECT_EQ(got[r].Lines[n].Price, want[r].Lines[n].Price);
      EXPECT_EQ(got[r].Lines[n].Number, want[r].Lines[n].Number);
      EXPECT_EQ(GbkToUtf8(got[r].Lines[n].Unit), GbkToUtf8(want[r].Lines[n].Unit));
    }
  }
}

// Hands ok and fault back instead of asserting on them, because the date tests need the import to
// fail. A failed read is only recorded, and RowsFromSheet still runs on whatever the sheet then
// holds.
std::vector<desk::BatchRow> Import(const std::string& path, desk::BatchImportFault& fault, bool& ok) {
  desk::SheetRows sheet;
  EXPECT_EQ(desk::ReadFirstSheet(path, sheet), desk::SheetReadResult::Ok);
  std::vector<desk::BatchRow> rows;
  ok = desk::RowsFromSheet(sheet, rows, fault);
  return rows;
}

// Writes the fixture invoices with the spreadsheet writer library, on a
// first worksheet, with a second worksheet that must not be read.
void WriteXlsx(const std::string& path, bool withDate) {
  lxw_workbook* workbook = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "发票");
  lxw_worksheet* other = workbook_add_worksheet(workbook, "其他");
  worksheet_write_string(other, 0, 0, "不读", nullptr);
  lxw_format* dateFormat = workbook_add_format(workbook);
  format_set_num_format(dateFormat, "yyyy-mm-dd");
  const auto invoices = k7test::FixtureInvoices();
  for (size_t r = 0; r < invoices.size(); ++r) {
    for (size_t c = 0; c < invoices[r].size(); ++c) {
      // Empty text cells are not written at all, so the file has gaps and the cells after a gap
      // must still land in their own columns.
      const auto& cell = invoices[r][c];
      if (cell.IsNumber)
        worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), cell.Number, nullptr);
      else if (!cell.Utf8.empty())
        worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), cell.Utf8.c_str(), nullptr);
    }
  }
  // A workbook keeps a date as a plain number, and only the cell's format makes it a date. Row and
  // column count from 0, so (1, 4) is E2; being written after the loop, it replaces what the
  // fixture put there.
  if (withDate) worksheet_write_number(sheet, 1, 4, 45000, dateFormat);
  // Closing is what writes the file and frees the workbook with its sheets and formats, so none of
  // those pointers may be used afterwards.
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

TEST(SheetFiles, XlsxOfTheSameInvoicesImportsLikeTheTextFile) {
  k7test::TempDir dir;
  const std::string path = dir.Path().string() + "/invoices.xlsx";
  WriteXlsx(path, false);
  desk::BatchImportFault fault;
  bool ok = false;
  const auto rows = Import(path, fault, ok);
  ASSERT_TRUE(ok) << GbkToUtf8(fault.RuleWarning) << GbkToUtf8(fault.Place);
  ExpectSameRows(rows, FromText());
}

TEST(SheetFiles, XlsxDateCellIsRefusedWithItsCellNamed) {
  k7test::TempDir dir;
  const std::string path = dir.Path().string() + "/dated.xlsx";
  WriteXlsx(path, true);
  desk::BatchImportFault fault;
  // Starts as the value the test must not end with; Import overwrites it with the answer of
  // RowsFromSheet.
  bool ok = true;
  Import(path, fault, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GbkToUtf8(fault.Place), "单元格 E2（备注）");
}

// A worksheet as another program writes it: inline strings, rich-text
// runs with phonetic hints, cells without references, entities.
TEST(SheetFiles, XlsxXmlOfOtherWritersIsRead) {
  // The cell after A1 has no reference and belongs in the next column, B. G1 and H1 name their
  // places, which leaves C to F without a cell. The x: prefix on the element names must not keep
  // them from being recognised.
  const std::string sheet =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
      R"(<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>餐饮&amp;业</x:t></x:is></x:c>)"
      R"(<x:c t="s"><x:v>0</x:v></x:c><x:c r="G1" s="1"><x:v>12.5</x:v></x:c><x:c r="H1" t="e"><x:v>#N/A</x:v></x:c>)"
      R"(</x:row></x:sheetData></x:worksheet>)";
  // The second run opens with a character reference, &#x4E2D; being 中, and ends in a space that
  // xml:space="preserve" keeps, so the space is part of the expected text.
  const std::string shared =
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" uniqueCount="1">)"
      R"(<si><r><t>北河</t></r><r><t xml:space="preserve">&#x4E2D;学 </t></r><rPh><t>ほく</t></rPh></si></sst>)";
  // A cell's s attribute counts cellXfs entries from 0: s="1" on G1 picks the second xf, which
  // leads to numFmtId 164 and its format code.
  const std::string styles =
      R"(<styleSheet><numFmts count="1"><numFmt numFmtId="164" formatCode="&quot;元&quot;0.00"/></numFmts>)"
      R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs></styleSheet>)";
  desk::SheetRows rows;
  ASSERT_EQ(desk::SheetFromXlsxXml(sheet, shared, styles, rows), desk::SheetReadResult::Ok);
  ASSERT_EQ(rows.size(), 1u);
  // H is the eighth column, so the row reaches index 7, the highest one read below.
  ASSERT_EQ(rows[0].size(), 8u);
  EXPECT_EQ(GbkToUtf8(rows[0][0].Text), "餐饮&业");
  EXPECT_EQ(GbkToUtf8(rows[0][1].Text), "北河中学 ") << "runs joined, the phonetic hint left out";
  EXPECT_EQ(rows[0][2].CellKind, desk::SheetCell::Kind::Empty);
  EXPECT_EQ(rows[0][6].CellKind, desk::SheetCell::Kind::Number) << "a currency format is no date";
  EXPECT_EQ(rows[0][6].Number, 12.5);
  EXPECT_EQ(rows[0][7].CellKind, desk::SheetCell::Kind::Error);
}

// The cell and shared-string limits are the counts themselves: a workbook at
// a limit is read, one element beyond it is refused, naming the limit.
TEST(SheetFiles, CellAndSharedStringLimitsAllowTheirCountAndRefuseOneMore) {
  // Puts up to 50 cells in a row, the last row taking the rest: 120 cells make rows of 50, 50 and
  // 20. The cells have neither reference nor value, yet they count towards the limit.
  const auto sheetOf = [](size_t cells) {
    std::string xml = "<worksheet><sheetData>";
    for (size_t n = 0; n < cells; n += 50) {
      xml += "<row>";
      for (size_t c = n; c < std::min(cells, n + 50); ++c) xml += "<c/>";
      xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
  };
  const auto stringsOf = [](size_t items) {
    std::string xml = "<sst>";
    for (size_t n = 0; n < items; ++n) xml += "<si><t>a</t></si>";
    return xml + "</sst>";
  };
  // Keeps the cell count far below its limit in the shared-string cases, so a refusal there comes
  // from the strings. The cell refers to none of them; they count by being in the table.
  const std::string oneCell = sheetOf(1);
  // The refusal texts spell the limits out as 400000 and 200000, so they have to follow if the
  // constants change.
  const struct {
    const char* name;
    std::string sheet, shared;
    desk::SheetReadResult result;
    const char* told;
  } cases[] = {
      {"cells at the limit", sheetOf(desk::kMaxSheetCells), "", desk::SheetReadResult::Ok, ""},
      {"one cell more", sheetOf(desk::kMaxSheetCells + 1), "", desk::SheetReadResult::TooLarge, "单元格超过400000个"},
      {"shared strings at the limit", oneCell, stringsOf(desk::kMaxSharedStrings), desk::SheetReadResult::Ok, ""},
      {"one shared string more", oneCell, stringsOf(desk::kMaxSharedStrings + 1), desk::SheetReadResult::TooLarge,
       "共享字符串超过200000个"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desk::SheetRows rows;
    // Fresh for each case, so a refusal told in one cannot be taken for the next one's.
    std::string refusal;
    EXPECT_EQ(desk::SheetFromXlsxXml(c.sheet, c.shared, "", rows, &refusal), c.result);
    EXPECT_EQ(refusal, c.told);
  }
}

TEST(SheetFiles, XlsOfTheSameInvoicesImportsLikeTheTextFile) {
  k7test::TempDir dir;
  const std::string path = dir.Path().string() + "/invoices.xls";
  // Built from the inside out: the workbook stream, then the compound file that an .xls wraps
  // around it, then the file on disk.
  k7test::Biff8Writer::WriteFile(
      path, k7test::Biff8Writer::CompoundFile(k7test::Biff8Writer::WorkbookStream(k7test::FixtureInvoices())));
  desk::BatchImportFault fault;
  bool ok = false;
  const auto rows = Import(path, fault, ok);
  ASSERT_TRUE(ok) << GbkToUtf8(fault.RuleWarning) << GbkToUtf8(fault.Place);
  ExpectSameRows(rows, FromText());
}

TEST(SheetFiles, XlsDateCellIsRefusedWithItsCellNamed) {
  k7test::TempDir dir;
  const std::string path = dir.Path().string() + "/dated.xls";
  k7test::Biff8Writer::WriteFile(
      path, k7test::Biff8Writer::CompoundFile(k7test::Biff8Writer::WorkbookStream(k7test::FixtureInvoices(), true)));
  desk::BatchImportFault fault;
  bool ok = true;
  Import(path, fault, ok);
  EXPECT_FALSE(ok);
  // The fixture writer places this date itself when given true, in B2 rather than in E2 as in the
  // xlsx test.
  EXPECT_EQ(GbkToUtf8(fault.Place), "单元格 B2（付款单位）");
}

TEST(SheetFiles, FilesThatAreNoWorkbookAreTold) {
  k7test::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The zip and ole cases start with the right signature but have only zeros behind it, so looking
  // at the first bytes is not enough to accept a file.
  const Case cases[] = {
      {"text.xls", k7test::FixtureTextFile(k7test::FixtureInvoices())},
      {"zip.xlsx", std::string("PK\x03\x04", 4) + std::string(40, '\0')},
      {"ole.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')},
      {"empty.xls", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path().string() + "/" + c.name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the read. Binary mode keeps line ends from being translated.
    std::ofstream(path, std::ios::binary) << c.bytes;
    desk::SheetRows rows;
    EXPECT_EQ(desk::ReadFirstSheet(path, rows), desk::SheetReadResult::NotWorkbook);
  }
  desk::SheetRows rows;
  // A file that does not exist gives the same result as one with the wrong content, so callers
  // cannot tell the two apart by it.
  EXPECT_EQ(desk::ReadFirstSheet(dir.Path().string() + "/missing.xls", rows), desk::SheetReadResult::NotWorkbook);
}

}  // namespace
