// The buyer file of the common information lists: read whole, then every
// buyer replaced by name in one transaction.
#include "operations/BuyerFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "data/BuyerStore.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

namespace {

using namespace desk;
using base::text::Gbk;

// Lets the data module run unattended: questions are answered with cancel and warnings are
// dropped.
class SilentPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

// Gives each test its own database holding two buyers. Members are destroyed in reverse order, so
// the data module goes while its prompts and directory still exist; keep m_dm declared last.
class BuyerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dm = std::make_unique<TDm_Tax>(m_dir.Path().string() + "/", m_prompts);
    ASSERT_EQ(m_dm->DataModuleCreate(), db::kDbOk) << m_dm->ErrorText();
    // String2 holds the telephone, which has no column in the buyer file. Both buyers get one so
    // that an import that loses it is noticed.
    ASSERT_EQ(m_dm->ExeSQL("Insert Into UserNameList (UserName, UserID, String1, String2) Values (?, ?, ?, ?)",
                           {Gbk("甲公司"), std::string("old"), Gbk("旧地址"), std::string("010-1111")}),
              1);
    ASSERT_EQ(m_dm->ExeSQL("Insert Into UserNameList (UserName, UserID, String1, String2) Values (?, ?, ?, ?)",
                           {Gbk("乙公司"), std::string("B"), Gbk("乙地址"), std::string("020-2222")}),
              1);
  }
  // Joins the fields of each buyer with bars and keeps the order List returns, so comparing two
  // results also compares their order.
  std::vector<std::string> Rows() {
    std::vector<BuyerRow> rows;
    EXPECT_GE(BuyerStore(*m_dm).List(rows), 0);
    std::vector<std::string> out;
    for (const BuyerRow& r : rows) out.push_back(r.UserName + "|" + r.UserID + "|" + r.String1 + "|" + r.String2);
    return out;
  }

  k7test::TempDir m_dir;
  SilentPrompts m_prompts;
  std::unique_ptr<TDm_Tax> m_dm;
};

// Blanks around a value stay in the row, yet a line of nothing but blanks or tabs is skipped
// without counting as bad.
TEST(BuyerFile, ColumnsAreTakenFromTheLeftAndAShortLineInheritsNothing) {
  const struct {
    const char* line;
    std::vector<std::string> columns;  // empty: the line is skipped
  } cases[] = {
      {"A\t1\taddr", {"A", "1", "addr"}},
      {"A\t1\taddr\textra\tmore", {"A", "1", "addr"}},
      {"A", {"A", "", ""}},
      {"A\t1", {"A", "1", ""}},
      {" A \t 1 \t", {" A ", " 1 ", ""}},  // kept as read
      {"\t\t", {}},
      {"   ", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Behind a full line, so that a short line would show what it inherits.
    const BuyerFileParse parsed = ParseBuyerFile(std::string("Prev\tP\tPaddr\r\n") + c.line + "\r\n");
    ASSERT_EQ(parsed.badLine, 0u);
    // The full line in front always yields one row, so a skipped line leaves 1 and a stored one
    // makes 2.
    ASSERT_EQ(parsed.rows.size(), c.columns.empty() ? 1u : 2u);
    if (c.columns.empty()) continue;
    const BuyerRow& row = parsed.rows[1];
    EXPECT_EQ((std::vector<std::string>{row.UserName, row.UserID, row.String1}), c.columns);
  }
}

// The limits are 200, 20 and 60 bytes for name, number and address. The last address has 29 + 2 +
// 30 = 61 bytes in only 60 characters, so counting characters would let it pass.
TEST(BuyerFile, ColumnLimitsCountGbkBytesAfterTrimmingAndNameTheLine) {
  // A hundred two-byte characters fill the 200 bytes exactly; the x added below makes 201.
  const std::string name100 = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += Gbk("名");
    return s;
  }();
  const struct {
    std::string line;
    size_t badLine;
    std::string message;
  } cases[] = {
      {name100 + "\t" + std::string(20, '1') + "\t" + std::string(60, 'a'), 0, ""},
      {"  " + name100 + "  \t1", 0, ""},  // blanks do not count
      {name100 + "x\t1", 2, Gbk("第2行：") + name100 + "x" + Gbk("长度不能超过") + "200"},
      {"A\t" + std::string(21, '1'), 2, Gbk("第2行：") + std::string(21, '1') + Gbk("长度不能超过") + "20"},
      {"A\t1\t" + std::string(29, 'a') + Gbk("长") + std::string(30, 'a'), 2,
       Gbk("第2行：") + std::string(29, 'a') + Gbk("长") + std::string(30, 'a') + Gbk("长度不能超过") + "60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const BuyerFileParse parsed = ParseBuyerFile("First\t1\r\n" + c.line + "\r\nLast\t2\r\n");
    EXPECT_EQ(parsed.badLine, c.badLine);
    EXPECT_EQ(parsed.MessageGbk, c.message);
    // One bad line empties the result, including the good line before it. A badLine of 0 means
    // success, which works because lines are counted from 1.
    EXPECT_EQ(parsed.rows.size(), c.badLine == 0 ? 3u : 0u);
  }
}

// 甲公司 exists and takes the new number and address but keeps 010-1111; 丙公司 is added with empty
// fields. The message counts the 2 buyers in the file, not the 3 then in the table.
TEST_F(BuyerFileTest, ImportReplacesByNameKeepsTheTelephoneAndLeavesOtherBuyers) {
  const std::string file = Gbk("甲公司") + "\tnew\t" + Gbk("新地址") + "\r\n" + Gbk("丙公司") + "\tC\r\n";
  BuyerStore store(*m_dm);
  const BuyerImportResult result = ImportBuyerFile(store, file);
  EXPECT_TRUE(result.isDone);
  EXPECT_EQ(result.MessageGbk, Gbk("数据保存成功！共导出2条数据。"));
  const std::vector<std::string> want = {
      Gbk("丙公司") + "|C||",
      Gbk("乙公司") + "|B|" + Gbk("乙地址") + "|020-2222",
      Gbk("甲公司") + "|new|" + Gbk("新地址") + "|010-1111",
  };
  std::vector<std::string> rows = Rows();
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> sortedWant = want;
  std::sort(sortedWant.begin(), sortedWant.end());
  EXPECT_EQ(rows, sortedWant);
}

// The first file is refused while parsing, before any write. In the second the name is 150 bytes
// trimmed but 210 as written, so it fails after 甲公司 was already updated, and that update must be
// rolled back.
TEST_F(BuyerFileTest, BadLineKeepsTheOldListInsteadOfStoringTheLinesBeforeIt) {
  const std::vector<std::string> before = Rows();
  const struct {
    const char* why;
    std::string file;
  } cases[] = {
      {"too long", Gbk("甲公司") + "\tnew\r\nX\t" + std::string(21, '9') + "\r\n"},
      // Passes the trimmed limit but not the column: the write fails midway.
      {"write fails", Gbk("甲公司") + "\tnew\r\n" + std::string(150, 'n') + std::string(60, ' ') + "\t1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BuyerStore store(*m_dm);
    const BuyerImportResult result = ImportBuyerFile(store, c.file);
    EXPECT_FALSE(result.isDone);
    EXPECT_FALSE(result.MessageGbk.empty());
    // Also lets the next case start from the same two buyers.
    EXPECT_EQ(Rows(), before);
  }
}

TEST_F(BuyerFileTest, ExportedFileImportsBackUnchanged) {
  std::vector<BuyerRow> rows;
  ASSERT_EQ(BuyerStore(*m_dm).List(rows), 2);
  const std::string file = FormatBuyerFile(rows);
  // 甲公司 was inserted first but comes second: the file follows the order of List, not that of
  // insertion.
  EXPECT_EQ(file,
            Gbk("乙公司") + "\tB\t" + Gbk("乙地址") + "\r\n" + Gbk("甲公司") + "\told\t" + Gbk("旧地址") + "\r\n");
  const std::vector<std::string> before = Rows();
  BuyerStore store(*m_dm);
  EXPECT_TRUE(ImportBuyerFile(store, file).isDone);
  // The file carries no telephones, so equal rows show that importing left the stored ones alone.
  EXPECT_EQ(Rows(), before);
}

}  // namespace
