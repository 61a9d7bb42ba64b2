/*
 * Drives TDm_Tax on real database files in a temporary folder, from creating and opening the main
 * database to its datasets, its backup database and its answer to a damaged file. The fixture
 * starts a module on a new database, with FakePrompts standing where the user would answer. Tests
 * of the start first release that module so the file is closed, then change the file or the
 * settings on disk and start another module on the same root. Message texts come in GBK, so a test
 * converts either its literal or the message before comparing. Statements run through OpenSQL
 * leave their result in Run_Query until the next one.
 */
#include "data/dmMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../backup/FileSizeLimit.h"
#include "TempDir.h"
#include "config/Settings.h"
#include "text/Gbk.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using namespace desk;
using desk::db::AsInt;
using desk::db::AsText;
using desk::db::kDbOk;

// One message as the module gave it; isQuestion tells a question that waits for an answer from a
// warning.
struct Prompt {
  std::string text;
  std::string caption;
  bool isQuestion;
};

// Answers questions from a queue filled by the test and records every message in order, so a test
// can check both what was said and how often.
class FakePrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string& text, const std::string& caption) override {
    shown.push_back({text, caption, true});
    // With no answer queued the reply is Cancel, so an unexpected question cannot approve a
    // deletion. The check is also needed because front() on an empty deque is undefined.
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void Warn(const std::string& text, const std::string& caption) override { shown.push_back({text, caption, false}); }
  std::deque<bool> answers;
  std::vector<Prompt> shown;
};

class DataModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Paths are made by plain joining, as in m_root + "DB/Tax_DB.db", so the root has to end in a
    // slash.
    m_root = m_dir.Path().string() + "/";
    m_dm = std::make_unique<TDm_Tax>(m_root, m_prompts);
    // A fatal failure in SetUp keeps the test body from running, so the tests can count on an open
    // database.
    ASSERT_EQ(m_dm->DataModuleCreate(), kDbOk) << m_dm->ErrorText();
  }
  // An ASSERT in a helper leaves the helper alone; the calling test goes on after it.
  void AddProducts(std::initializer_list<const char*> numbers) {
    for (const char* n : numbers) {
      ASSERT_EQ(m_dm->ExeSQL("INSERT INTO Product_Item (Product_NO, Product_Name) VALUES (?, ?)",
                             {std::string(n), std::string("p")}),
                1);
    }
  }
  // Members are destroyed in reverse order, so the module goes first, while the prompts it was
  // given and the folder of its files still exist.
  k7test::TempDir m_dir;
  std::string m_root;
  FakePrompts m_prompts;
  std::unique_ptr<TDm_Tax> m_dm;
};

TEST_F(DataModuleTest, NewWorkstationGetsFreshDatabaseUnderDB) {
  EXPECT_TRUE(std::filesystem::exists(m_root + "DB/Tax_DB.db"));
  EXPECT_EQ(m_dm->DbPath(), m_root + "DB/Tax_DB.db");
  EXPECT_EQ(m_dm->IniPath(), m_root + "UserFile.ini");
  EXPECT_EQ(m_dm->OpenSQL("Select Count(*) as CountNum From Invoice"), 1);
  EXPECT_EQ(AsInt(m_dm->Run_Query.At(0, "CountNum")), 0);
}

TEST_F(DataModuleTest, DatabaseKeyComesFromTheProgramConfiguration) {
  // Closes the database, which was created with the key in force at SetUp. The file keeps that key
  // when the configuration changes below.
  m_dm.reset();
  Settings settings(m_root);
  ASSERT_TRUE(settings.Write(settings::kDatabasePassword, "another key"));
  TDm_Tax dm(m_root, m_prompts);
  EXPECT_EQ(dm.DataModuleCreate(), db::kDbWrongKey);
  EXPECT_NE(dm.ErrorText().find(m_root + "DB/Tax_DB.db"), std::string::npos);
  // The message has to name the file but must not show the key that was tried.
  EXPECT_EQ(dm.ErrorText().find("another key"), std::string::npos);
  EXPECT_EQ(dm.ExeSQL("DELETE FROM Invoice"), db::kDbNotOpen);
}

// This platform has one database engine: every [Login] Connect value, the
// data source of the other driver included, opens the same main database.
TEST_F(DataModuleTest, EveryConnectSettingOpensTheOneMainDatabase) {
  struct Case {
    const char* value;  // nullptr: key missing
    int status;
  };
  const Case cases[] = {{nullptr, kDbOk}, {"ADO", kDbOk},     {"ado", kDbOk}, {" Ado ", kDbOk},
                        {"ODBC", kDbOk},  {"VRTAXDB", kDbOk}, {"", kDbOk}};
  m_dm.reset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(missing)");
    // Takes away the value of the case before, so that the nullptr case really starts without the
    // setting.
    std::filesystem::remove(m_root + "UserFile.ini");
    Settings settings(m_root);
    if (c.value) {
      ASSERT_TRUE(settings.Write(settings::kConnect, c.value));
    }
    TDm_Tax dm(m_root, m_prompts);
    EXPECT_EQ(dm.DataModuleCreate(), c.status);
    EXPECT_EQ(dm.ExeSQL("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type) VALUES ('1', '00000001', 1)"), 1);
    EXPECT_EQ(dm.OpenSQL("Select * From Invoice"), 1) << "the same file whatever the setting";
    // The next case opens the same file and expects exactly one invoice, so this one has to go.
    dm.ExeSQL("DELETE FROM Invoice");
  }
}

// Numbers of another length or with letters in them are passed over, and the answer carries no
// leading zeros: 000123 at width 6 gives "124". With 999999 taken there is no next number, so the
// lowest gap is used: 1 and 2 are taken, which gives "3". The twenty-digit case is larger than an
// unsigned 64-bit integer can hold, so counting in such an integer would overflow.
TEST_F(DataModuleTest, NextProductNoNeverAnswersANumberInUse) {
  struct Case {
    const char* name;
    std::vector<const char*> existing;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {"empty catalogue", {}, 6, "1"},
      {"no number of that width", {"1234567", "12"}, 6, "1"},
      {"one more than the largest", {"000045", "000123", "000100"}, 6, "124"},
      {"numbers with letters are left out", {"000123", "00A999", "ABCDEF"}, 6, "124"},
      {"only numbers with letters", {"00A999"}, 6, "1"},
      {"full at the top takes the lowest free", {"999999", "000001", "000002"}, 6, "3"},
      {"twenty digits beyond a 64-bit integer", {"99999999999999999998"}, 20, "99999999999999999999"},
      {"carry across digits", {"000999"}, 6, "1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(m_dm->ExeSQL("DELETE FROM Product_Item"), 0);
    // AddProducts takes an initializer list, which cannot be made from a vector, hence one call
    // for each number.
    for (const char* n : c.existing) AddProducts({n});
    EXPECT_EQ(m_dm->NextProductNo(c.width), c.expected);
  }
}

TEST_F(DataModuleTest, NextProductNoIsEmptyWhenEveryNumberIsTaken) {
  // At width 1 the numbers 1 to 9 are all there is, as 0 is not offered. The empty answer tells
  // the caller that nothing is left.
  AddProducts({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  EXPECT_EQ(m_dm->NextProductNo(1), "");
}

// A separator at the end closes the last piece and opens no empty one, so "-1;-1;-1;-1;" gives
// four pieces. A leading or doubled separator does give an empty piece, and an empty text gives
// none. The separator may be longer than one character.
TEST(SplitToList, Pieces) {
  struct Case {
    const char* text;
    const char* sep;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"-1;-1;-1;-1;", ";", {"-1", "-1", "-1", "-1"}},
      {"", ";", {}},
      {"a", ";", {"a"}},
      {"a;;b", ";", {"a", "", "b"}},
      {";a", ";", {"", "a"}},
      {"a--b--", "--", {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The old entry shows that the list is emptied first and not added to.
    std::vector<std::string> list{"stale"};
    TDm_Tax::SplitToList(c.text, c.sep, list);
    EXPECT_EQ(list, c.expected);
  }
}

// Building the addresses also writes them to the send log, so one call is checked for both its
// result and its side effect.
TEST_F(DataModuleTest, UpdateUrlsAndTheirLogLine) {
  UpdateUrls urls = m_dm->BuildUpdateUrls("127.0.0.1", "7001");
  EXPECT_EQ(urls.UrlVerTxt, "http://127.0.0.1:7001/inv/downfile?file=rqlver.txt");
  EXPECT_EQ(urls.UrlUsbApp, "http://127.0.0.1:7001/inv/downfile?file=rqlusb_tax_app.bin");
  EXPECT_EQ(urls.UrlCodeRar, "http://127.0.0.1:7001/inv/downfile?file=rqlcode.rar");
  EXPECT_EQ(urls.UrlInstallRar, "http://127.0.0.1:7001/inv/downfile?file=rqlinstall.rar");
  const std::string log = k7test::ReadFile(m_root + "SendLog.Txt");
  // The log is in GBK and the label ends in a full-width colon, so the label is converted before
  // the search; the address is plain ASCII and needs no conversion.
  EXPECT_NE(log.find(base::text::Gbk("DownloadFilePath：") + urls.UrlInstallRar), std::string::npos);
}

// --- batch rows

struct BatchRow {
  const char* customer;
  const char* item;
  double price;
  double number;
};

// Takes the path a user's entry takes: Append, the fields, then Post with its checks. A refused
// Post leaves the row in editing, so it is cancelled to let the same dataset take the next row.
// The answer is the first status that was not kDbOk.
int PostBatchRow(db::Dataset& ds, const BatchRow& row) {
  int rc = ds.Append();
  if (rc != kDbOk) return rc;
  ds.SetField("Customer", base::text::Gbk(row.customer));
  ds.SetField("ItemName1", base::text::Gbk(row.item));
  ds.SetField("Price1", row.price);
  ds.SetField("Number1", row.number);
  rc = ds.Post();
  if (rc != kDbOk) ds.Cancel();
  return rc;
}

// The checks run customer, item, price, number, and the first one that fails ends them. A row with
// everything missing is therefore told about the customer alone. Text of blanks counts as missing,
// and a price has to be above zero, not just present.
TEST_F(DataModuleTest, BatchRowChecksComeInTheirOrder) {
  struct Case {
    const char* name;
    BatchRow row;
    const char* message;  // nullptr: posted
  };
  const Case cases[] = {
      {"complete row", {"张三", "螺丝", 1.5, 2}, nullptr},
      {"everything missing names the customer", {"  ", "", 0, 0}, "顾客名称必须输入！"},
      {"item missing before price", {"张三", "   ", 0, 0}, "项目名称必须输入！"},
      {"price zero before number", {"张三", "螺丝", 0, 0}, "单价1必须输入！"},
      {"negative price", {"张三", "螺丝", -1, 1}, "单价1必须输入！"},
      {"number zero", {"张三", "螺丝", 1, 0}, "数量1必须输入！"},
  };
  db::Dataset& ds = m_dm->TmpBatchInv();
  ASSERT_GE(ds.Open(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_prompts.shown.clear();
    const int rc = PostBatchRow(ds, c.row);
    if (!c.message) {
      EXPECT_EQ(rc, kDbOk);
      EXPECT_TRUE(m_prompts.shown.empty());
    } else {
      EXPECT_EQ(rc, db::kDbAborted);
      // Exactly one message: a second would mean the checks went on after the first refusal.
      ASSERT_EQ(m_prompts.shown.size(), 1u);
      EXPECT_EQ(m_prompts.shown[0].text, base::text::Gbk(c.message));
      EXPECT_EQ(m_prompts.shown[0].caption, base::text::Gbk("温馨提示"));
    }
  }
  // Of the six rows tried, just the complete one may have reached the table.
  EXPECT_EQ(m_dm->OpenSQL("SELECT * FROM TmpBatchInv"), 1);
}

TEST_F(DataModuleTest, BatchRowsAreNumberedWithoutCollision) {
  db::Dataset& ds = m_dm->TmpBatchInv();
  ASSERT_GE(ds.Open(), 0);
  ASSERT_EQ(ds.Append(), kDbOk);
  // The number is there as soon as the row is appended, before Post.
  EXPECT_EQ(AsInt(ds.Field("ListNO")), 1);  // an empty table starts at 1
  // The cancelled row was not stored, so its number 1 is free again for the first row posted
  // below.
  ds.Cancel();
  const BatchRow row{"甲", "乙", 1, 1};
  ASSERT_EQ(PostBatchRow(ds, row), kDbOk);
  ASSERT_EQ(PostBatchRow(ds, row), kDbOk);
  // A second view of the table numbers a row while the first posts one.
  db::Dataset other(m_dm->ADOConnect(), ds.Table());
  // The handlers are copied so that the second view runs the same code on insert and on post as
  // the first.
  other.AfterInsert = ds.AfterInsert;
  other.BeforePost = ds.BeforePost;
  ASSERT_GE(other.Open(), 0);
  ASSERT_EQ(other.Append(), kDbOk);
  // Two rows are stored, so the waiting row shows 3. The first view then posts its own row as 3.
  EXPECT_EQ(AsInt(other.Field("ListNO")), 3);
  ASSERT_EQ(PostBatchRow(ds, row), kDbOk);
  other.SetField("Customer", std::string("c"));
  other.SetField("ItemName1", std::string("i"));
  other.SetField("Price1", 1.0);
  other.SetField("Number1", 1.0);
  // By now 3 is taken, so this Post has to store the waiting row under a new number. The readback
  // below expects 1, 2, 3 and 4 without a gap or a repeat.
  ASSERT_EQ(other.Post(), kDbOk);
  ASSERT_EQ(m_dm->OpenSQL("SELECT ListNO FROM TmpBatchInv ORDER BY ListNO"), 4);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(AsInt(m_dm->Run_Query.At(i, "ListNO")), static_cast<int64_t>(i + 1));
}

// A row whose Isprint is 1 refuses Edit, and does so silently: the caller learns of it from
// kDbAborted alone.
TEST_F(DataModuleTest, IssuedBatchRowIsLocked) {
  struct Case {
    int64_t isPrint;
    int editStatus;
  };
  const Case cases[] = {{0, kDbOk}, {1, db::kDbAborted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.isPrint);
    ASSERT_GE(m_dm->ExeSQL("DELETE FROM TmpBatchInv"), 0);
    ASSERT_EQ(m_dm->ExeSQL("INSERT INTO TmpBatchInv (ListNO, Customer, Isprint) VALUES (1, 'x', ?)", {c.isPrint}), 1);
    db::Dataset& ds = m_dm->TmpBatchInv();
    ASSERT_EQ(ds.Open(), 1);
    m_prompts.shown.clear();
    EXPECT_EQ(ds.Edit(), c.editStatus);
    EXPECT_TRUE(m_prompts.shown.empty());
    // Leaves editing in the case where Edit was allowed, so the next round can open the dataset
    // again.
    ds.Cancel();
  }
}

// Posting a layout item sets kChangedPD if the item is Invoice_Date and its left margin differs
// from the stored one. A margin of 0 counts as a real position, so going from 0 to 5 is a move.
TEST_F(DataModuleTest, MovingTheDateOnTheLayoutIsReported) {
  struct Case {
    const char* name;
    const char* field;
    double before;
    double after;
    bool isReported;
  };
  const Case cases[] = {
      {"date moved", "Invoice_Date", 10, 12, true},
      {"date kept", "Invoice_Date", 10, 10, false},
      {"other field moved", "Customer", 10, 12, false},
      {"date moved from zero", "Invoice_Date", 0, 5, true},
  };
  Settings settings(m_root);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag lasts in the settings file. Left from "date moved", it would make "date kept" read
    // 1; without the file it reads 0.
    std::filesystem::remove(m_root + "UserFile.ini");
    ASSERT_GE(m_dm->ExeSQL("DELETE FROM PrintItemInfo"), 0);
    ASSERT_EQ(m_dm->ExeSQL("INSERT INTO PrintItemInfo (TradeType, FieldName, LeftMargin) VALUES (1, ?, ?)",
                           {std::string(c.field), c.before}),
              1);
    db::Dataset& ds = m_dm->T_PrintItemInfo();
    ASSERT_EQ(ds.Open(), 1);
    ASSERT_EQ(ds.Edit(), kDbOk);
    ds.SetField("LeftMargin", c.after);
    ASSERT_EQ(ds.Post(), kDbOk);
    EXPECT_EQ(settings.Read(settings::kChangedPD), c.isReported ? 1 : 0);
  }
}

TEST_F(DataModuleTest, ListRowsAreDeletedOnlyAfterOk) {
  const char* tables[] = {"UserNameList", "UserRemarkList", "CDXX", "CLLX", "CPXH", "CGS", "JYDW"};
  for (const char* table : tables) {
    // Cancel goes first, so its row is still there when OK is tried. The counts are therefore
    // compared with the count before the deletion and not with a fixed number.
    for (bool isOk : {false, true}) {
      SCOPED_TRACE(std::string(table) + (isOk ? " OK" : " Cancel"));
      db::Dataset* ds = m_dm->Table(table);
      ASSERT_NE(ds, nullptr);
      ASSERT_GE(ds->Open(), 0);
      ASSERT_EQ(ds->Append(), kDbOk);
      ASSERT_EQ(ds->Post(), kDbOk);
      const size_t before = ds->RecordCount();
      m_prompts.shown.clear();
      // One answer for one question. A second question would find the queue empty and be taken as
      // Cancel.
      m_prompts.answers = {isOk};
      EXPECT_EQ(ds->Delete(), isOk ? kDbOk : db::kDbAborted);
      ASSERT_EQ(m_prompts.shown.size(), 1u);  // no further message after Cancel
      EXPECT_EQ(m_prompts.shown[0].text, base::text::Gbk("确认删除当前记录吗？"));
      EXPECT_EQ(m_prompts.shown[0].caption, base::text::Gbk("确认"));
      // Rereads the table, so the count is that of the stored rows and not of what the dataset
      // remembers.
      ASSERT_GE(ds->Refresh(), 0);
      EXPECT_EQ(ds->RecordCount(), isOk ? before - 1 : before);
    }
  }
  // The counterpart without a question. No answer is queued, so if one were asked it would be
  // taken as Cancel and Delete would not answer kDbOk.
  db::Dataset* products = m_dm->Table("Product_Item");
  ASSERT_GE(products->Open(), 0);
  ASSERT_EQ(products->Append(), kDbOk);
  ASSERT_EQ(products->Post(), kDbOk);
  m_prompts.shown.clear();
  EXPECT_EQ(products->Delete(), kDbOk);
  EXPECT_TRUE(m_prompts.shown.empty());
}

// Covers columns that the queries work out rather than read: the text for an invoice type, and the
// monthly sums over the daily records.
TEST_F(DataModuleTest, CalculatedFields) {
  struct Case {
    int64_t type;
    const char* text;
  };
  // Types outside 1 to 3 give an empty text and not an error, and their rows are still listed.
  const Case cases[] = {{1, "正常票"}, {2, "退票"}, {3, "废票"}, {4, ""}, {0, ""}};
  for (const auto& c : cases) {
    ASSERT_EQ(m_dm->ExeSQL("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type) VALUES ('1', ?, ?)",
                           {std::to_string(c.type), c.type}),
              1);
  }
  db::RowSet rows;
  ASSERT_EQ(m_dm->OpenQ_Invoice("", {}, rows), 5);
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    const int64_t type = AsInt(rows.At(r, "Invoice_Type"));
    // Each row is matched to its case by type, so the test does not depend on the order of the
    // query.
    for (const auto& c : cases) {
      if (c.type == type) {
        EXPECT_EQ(AsText(rows.At(r, "Inv_Type")), base::text::Gbk(c.text)) << type;
      }
    }
  }
  ASSERT_EQ(m_dm->ExeSQL("INSERT INTO day_record (Inv_Date, InvoiceNum, RetreatNum, InvalidNum) VALUES "
                         "('2026-11-02', 3, '1', '0'), ('2026-11-20', 2, '0', '1'), ('2026-12-01', 1, '0', '0')"),
            3);
  ASSERT_EQ(m_dm->ExeSQL("INSERT INTO day_record_dtl (Inv_Date, TaxItemIndex, InvoiceMoney, RetreatMoney) VALUES "
                         "('2026-11-02', '1', 10050, -2000), ('2026-11-20', '2', 99, 0)"),
            2);
  // Three days become two months. November has 3 + 2 = 5 invoices, one return and one void.
  ASSERT_EQ(m_dm->OpenQ_Day_record(rows), 2);
  EXPECT_EQ(AsText(rows.At(0, "Inv_Month")), "2026-11");
  EXPECT_EQ(AsInt(rows.At(0, "Inv_Nums")), 5);
  EXPECT_EQ(AsInt(rows.At(0, "Red_Nums")), 1);
  EXPECT_EQ(AsInt(rows.At(0, "Err_nums")), 1);
  // RetreatMoney is stored negative and is added as it stands: 10050 + 99 - 2000 = 8149. December
  // has no detail rows, and its sum reads as 0.
  EXPECT_EQ(AsInt(rows.At(0, "Money")), 10050 + 99 - 2000);
  EXPECT_EQ(AsInt(rows.At(1, "Money")), 0);
}

// The first connect creates the file and its folders, with the backup's own tables and not those
// of the main database. The second connect has to find the row written in between; a file made
// again from the template would have lost it.
TEST_F(DataModuleTest, BackupDatabaseIsMadeFromItsTemplateOnce) {
  const std::string path = m_root + "bak/0123456789ABCDEF/" + kBackupDbFile;
  ASSERT_EQ(m_dm->ConnectBackupDb(path), kDbOk) << m_dm->ErrorText();
  ASSERT_EQ(m_dm->BkExeSQL("INSERT INTO sys_UserInfo (TaxCardNO, SetYJFlag) VALUES (?, 1)",
                           {std::string("0123456789ABCDEF")}),
            1);
  EXPECT_LT(m_dm->BkExeSQL("INSERT INTO Product_Item (Product_NO) VALUES ('1')"), 0);  // not a backup table
  m_dm->CloseBackupDb();
  // A closed backup connection answers with a status, so a query at the wrong moment is an
  // ordinary failure for the caller.
  EXPECT_EQ(m_dm->BkOpenSQL("SELECT * FROM sys_UserInfo"), db::kDbNotOpen);
  ASSERT_EQ(m_dm->ConnectBackupDb(path), kDbOk);
  ASSERT_EQ(m_dm->BkOpenSQL("SELECT TaxCardNO FROM sys_UserInfo"), 1);
  EXPECT_EQ(AsText(m_dm->BKRun_Query.At(0, "TaxCardNO")), "0123456789ABCDEF");
}

TEST_F(DataModuleTest, InvoiceAndLinesAreWrittenWholeOrNotAtAll) {
  db::Database& main = m_dm->ADOConnect();
  {
    // No Commit is made, so the end of this block rolls back all that was written in it. The
    // counts have to come after the block, when the transaction is over.
    db::Transaction tx(main);
    ASSERT_EQ(m_dm->ExeSQL("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type) VALUES ('1', '00000001', 1)"), 1);
    ASSERT_EQ(m_dm->ExeSQL("INSERT INTO Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO) VALUES "
                           "('1', '00000001', 1, 1)"),
              1);
    // The second line repeats the first one's number: the invoice fails.
    ASSERT_LT(m_dm->ExeSQL("INSERT INTO Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO) VALUES "
                           "('1', '00000001', 1, 1)"),
              0);
  }
  EXPECT_EQ(m_dm->OpenSQL("SELECT * FROM Invoice"), 0);
  EXPECT_EQ(m_dm->OpenSQL("SELECT * FROM Invoice_Dtl"), 0);
}

// A start that read only the table list logged in on a database with damaged
// pages (the next sale was issued on the collector and could not be
// stored), and an empty file silently became a new database.
TEST_F(DataModuleTest, DamagedEmptyOrUnreadableMainDatabaseIsToldAtStartAndNeverMadeAnew) {
  {
    db::Transaction tx(m_dm->ADOConnect());
    // 400 rows with 200 characters of customer each make at least 80000 bytes, enough for the
    // invoices to spread over many pages.
    for (int i = 0; i < 400; ++i) {
      ASSERT_EQ(m_dm->ExeSQL("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Customer) VALUES (?, ?, 1, ?)",
                             {std::string("144001135001"), std::to_string(10000000 + i), std::string(200, 'c')}),
                1);
    }
    ASSERT_EQ(tx.Commit(), kDbOk);
  }
  m_dm.reset();
  const std::string path = m_root + "DB/Tax_DB.db";
  // Copied after the module is gone, so the file is closed and complete.
  const std::string sound = k7test::ReadFile(path);
  // Keeps pages - 6 below well away from page 0, so the damage misses the start of the file.
  ASSERT_GT(sound.size(), 8u * 4096u);
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"a damaged page among the invoices",
       [&] {
         // Pages among the last ones, which hold the invoices added last.
         std::string bytes = sound;
         // Flipping bits with a value other than zero changes each byte it touches, so the damage
         // cannot leave a page as it was.
         const size_t pages = bytes.size() / 4096;
         for (size_t page : {pages - 2, pages - 4, pages - 6}) {
           for (size_t i = 100; i < 300; ++i) bytes[page * 4096 + i] ^= 0x5A;
         }
         std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
       }},
      {"a zero-length file", [&] { std::ofstream(path, std::ios::binary | std::ios::trunc); }},
      {"a folder in the file's place",
       [&] {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path);
    c.damage();
    // A folder has no bytes to compare, so that case is left with an empty string and skips the
    // comparison at the end.
    const std::string before = std::filesystem::is_regular_file(path) ? k7test::ReadFile(path) : std::string();
    TDm_Tax dm(m_root, m_prompts);
    EXPECT_NE(dm.DataModuleCreate(), kDbOk);
    const std::string text = base::text::GbkToUtf8(dm.ErrorText());
    EXPECT_NE(text.find("主数据库已损坏"), std::string::npos) << text;
    EXPECT_NE(text.find("备份文件恢复"), std::string::npos) << text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    // After a refused start the connection is closed, so nothing can be written to a file that
    // awaits its restore.
    EXPECT_FALSE(dm.ADOConnect().IsOpen());
    // Left as it was for the restore: not made anew, not written.
    if (std::filesystem::is_regular_file(path)) {
      // Compared as a bool, because a failed EXPECT_EQ on the strings themselves would print the
      // whole database.
      EXPECT_EQ(k7test::ReadFile(path) == before, true);
    }
  }
}

// A main database of `invoices` invoices, closed; its path.
std::string FillAndClose(std::unique_ptr<TDm_Tax>& dm, const std::string& root, int invoices) {
  {
    // One transaction for all the rows, since SQLite would otherwise commit each insert by itself.
    // The block ends it before the module is released below.
    db::Transaction tx(dm->ADOConnect());
    for (int i = 0; i < invoices; ++i) {
      dm->ExeSQL("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Customer) VALUES (?, ?, 1, ?)",
                 {std::string("144001135001"), std::to_string(10000000 + i), std::string(200, 'c')});
    }
    EXPECT_EQ(tx.Commit(), kDbOk);
  }
  // Releases the caller's module, so the file can be read, overwritten and opened by another
  // module.
  dm.reset();
  return root + "DB/Tax_DB.db";
}

// The two ways the program starts its data module: the check before the
// start answers, or on a connection of its own while the login shows.
struct Start {
  const char* name;
  std::function<int(TDm_Tax&)> run;
};
// Folds both ways into one status, so a test can run the same expectations over each. In the
// second, a start that fails is answered at once, and otherwise the result of the check decides.
const Start kStarts[] = {
    {"checked before the start answers", [](TDm_Tax& dm) { return dm.DataModuleCreate(); }},
    {"checked while the login shows",
     [](TDm_Tax& dm) {
       const int rc = dm.StartDataModule();
       if (rc != kDbOk) return rc;
       return dm.WaitForMainCheck() == MainCheck::Passed ? kDbOk : db::kDbError;
     }},
};

// The box listed the whole check, some eighty lines of "Page 36:
// btreeInitPage() returns error code 11": its advice, its question and its
// buttons were below the screen.
TEST_F(DataModuleTest, DamageIsToldInALineOrTwoAndTheWholeCheckGoesToTheSendLog) {
  const std::string path = FillAndClose(m_dm, m_root, 3000);
  std::string bytes = k7test::ReadFile(path);
  const size_t pages = bytes.size() / 4096;
  ASSERT_GT(pages, 200u);
  // Every other page of the second half, where the invoices lie.
  for (size_t page = pages / 2; page < pages; page += 2) {
    for (size_t i = 200; i < 400; ++i) bytes[page * 4096 + i] ^= 0x5A;
  }
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.name);
    // An earlier log would add its own findings to the count.
    std::filesystem::remove(m_root + "SendLog.Txt");
    // Each start gets the same damaged file, whatever the one before did to it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    TDm_Tax dm(m_root, m_prompts);
    EXPECT_NE(start.run(dm), kDbOk);
    EXPECT_TRUE(dm.IsMainDamaged());
    const std::string text = base::text::GbkToUtf8(dm.ErrorText());
    // Three line breaks make four lines at most. The size on the next line is counted in UTF-8
    // bytes, where a Chinese character takes three.
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 3) << text;
    EXPECT_LT(text.size(), 700u) << text;
    EXPECT_NE(text.find("主数据库已损坏"), std::string::npos) << text;
    EXPECT_NE(text.find("备份文件恢复"), std::string::npos) << text;
    EXPECT_NE(text.find("SendLog.Txt"), std::string::npos) << text;
    // The log has every finding the box left out.
    const std::string log = k7test::ReadFile(m_root + "SendLog.Txt");
    size_t findings = 0;
    // Counts the findings by their leading word. The search goes on one character past each hit,
    // or it would find the same one for ever.
    for (size_t at = log.find("Page "); at != std::string::npos; at = log.find("Page ", at + 1)) ++findings;
    EXPECT_GT(findings, 10u) << log;
    EXPECT_EQ(k7test::ReadFile(path) == bytes, true) << "left as it was for the restore";
  }
}

// A first page that does not decrypt ("file is encrypted or is not a
// database") was told as a database that does not open, and no restore was
// offered for a file that held the invoices.
TEST_F(DataModuleTest, GarbageFirstPageIsToldAsDamagedWithTheRestore) {
  const std::string path = FillAndClose(m_dm, m_root, 50);
  std::string bytes = k7test::ReadFile(path);
  // A fixed pattern over the whole first page destroys the header and gives the same bytes on each
  // run.
  for (size_t i = 0; i < 4096; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    TDm_Tax dm(m_root, m_prompts);
    EXPECT_NE(start.run(dm), kDbOk);
    EXPECT_TRUE(dm.IsMainDamaged());
    const std::string text = base::text::GbkToUtf8(dm.ErrorText());
    EXPECT_NE(text.find("主数据库已损坏"), std::string::npos) << text;
    // A wrong key and a ruined first page look alike to the database engine, so the message speaks
    // of the key as well as of the restore.
    EXPECT_NE(text.find("密钥"), std::string::npos) << text;
    EXPECT_NE(text.find("备份文件恢复"), std::string::npos) << text;
    EXPECT_FALSE(dm.ADOConnect().IsOpen());
    EXPECT_EQ(k7test::ReadFile(path) == bytes, true);
  }
}

// Damage among the pages of the table list itself made the key's first read
// fail with "database disk image is malformed": told as a database that does
// not open, without the restore.
TEST_F(DataModuleTest, MalformedTableListIsToldAsDamagedWithTheRestore) {
  // Without invoices the file holds little beyond the definitions and the empty tables, so damage
  // to its second half reaches the table list itself.
  const std::string path = FillAndClose(m_dm, m_root, 0);
  std::string bytes = k7test::ReadFile(path);
  const size_t pages = bytes.size() / 4096;
  for (size_t page = pages / 2; page < pages; page += 2) {
    for (size_t i = 200; i < 400; ++i) bytes[page * 4096 + i] ^= 0x5A;
  }
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    TDm_Tax dm(m_root, m_prompts);
    EXPECT_NE(start.run(dm), kDbOk);
    EXPECT_TRUE(dm.IsMainDamaged());
    const std::string text = base::text::GbkToUtf8(dm.ErrorText());
    EXPECT_NE(text.find("主数据库已损坏"), std::string::npos) << text;
    EXPECT_NE(text.find("备份文件恢复"), std::string::npos) << text;
    EXPECT_EQ(k7test::ReadFile(path) == bytes, true);
  }
}

// The start on a disk without room said only "disk I/O error" (the
// shared-memory file every connection grows first could not grow).
TEST_F(DataModuleTest, StartOnAFullDiskNamesTheDiskAndItsFolderNotARestore) {
  const std::string path = FillAndClose(m_dm, m_root, 200);
  // The start has to create this file for the limit below to be felt.
  ASSERT_FALSE(std::filesystem::exists(path + "-shm"));
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.name);
    TDm_Tax dm(m_root, m_prompts);
    int rc = kDbOk;
    {
      // No file may grow past 16 KiB: the disk has no room.
      k7test::FileSizeLimit limit(16 * 1024);
      // SQLite grows the shared-memory file by 32 KiB at a time, which is above the limit of 16
      // KiB. The limit lives in this block alone, so the checks that follow run without it; rc is
      // declared outside to outlast it.
      ASSERT_TRUE(limit.IsSet());
      rc = start.run(dm);
    }
    EXPECT_NE(rc, kDbOk);
    // The file itself is sound, so the start must not call it damaged, nor may the text offer a
    // restore that would put older data over it.
    EXPECT_FALSE(dm.IsMainDamaged());
    const std::string text = base::text::GbkToUtf8(dm.ErrorText());
    EXPECT_NE(text.find("磁盘已满"), std::string::npos) << text;
    EXPECT_NE(text.find(m_root + "DB"), std::string::npos) << text;
    EXPECT_EQ(text.find("恢复"), std::string::npos) << text;
    EXPECT_EQ(text.find("请检查数据库"), std::string::npos) << text;
    // A file left by the first start would change what the second one meets.
    std::filesystem::remove(path + "-shm");
  }
}

// The login shows while the check runs, so the check must not be what lets
// the start answer; and a database whose tables must be brought up takes no
// write before the check has passed.
TEST_F(DataModuleTest, StartAnswersBeforeTheCheckAndWritesNothingUntilItPassed) {
  const std::string path = FillAndClose(m_dm, m_root, 2000);
  std::string bytes = k7test::ReadFile(path);
  const size_t pages = bytes.size() / 4096;
  // The last three pages hold invoices, while the table list near the front stays readable. The
  // start can therefore answer kDbOk and leave the damage for the check to find.
  for (size_t page = pages - 3; page < pages; ++page) {
    for (size_t i = 200; i < 400; ++i) bytes[page * 4096 + i] ^= 0x5A;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  {
    TDm_Tax dm(m_root, m_prompts);
    ASSERT_EQ(dm.StartDataModule(), kDbOk) << dm.ErrorText();
    EXPECT_FALSE(dm.IsMainDamaged()) << "not known before the check ends";
    EXPECT_EQ(dm.OpenSQL("SELECT count(*) FROM sqlite_master"), 1) << "readable for the login meanwhile";
    // Waits until the check has ended. Its failure also closes the connection, which is why the
    // DELETE below answers kDbNotOpen.
    EXPECT_EQ(dm.WaitForMainCheck(), MainCheck::Failed);
    EXPECT_TRUE(dm.IsMainDamaged());
    EXPECT_EQ(dm.ExeSQL("DELETE FROM Invoice"), db::kDbNotOpen);
  }
  // Read after the module is gone, so this covers its closing as well as its start.
  EXPECT_EQ(k7test::ReadFile(path) == bytes, true);
}

// A database from an older program lacks what the definitions add since;
// bringing it up is a write, made only once the check has passed.
TEST_F(DataModuleTest, DatabaseToBeBroughtUpWaitsForTheCheckBeforeTheLogin) {
  std::string index;
  // The condition on sql leaves out the indexes SQLite makes itself for PRIMARY KEY and UNIQUE;
  // those have no SQL text and cannot be dropped.
  ASSERT_GE(m_dm->OpenSQL("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Invoice' "
                          "AND sql IS NOT NULL"),
            1)
      << "an index of the invoices to take away";
  // Kept as a string because the module and its Run_Query are released before the name is needed
  // again.
  index = AsText(m_dm->Run_Query.At(0, size_t{0}));
  ASSERT_GE(m_dm->ExeSQL("DROP INDEX \"" + index + "\""), 0);
  const std::string path = FillAndClose(m_dm, m_root, 2000);
  // Two files from one state: both lack the index, and one of them also has damaged pages.
  const std::string older = k7test::ReadFile(path);
  std::string damaged = older;
  const size_t pages = damaged.size() / 4096;
  for (size_t page = pages - 3; page < pages; ++page) {
    for (size_t i = 200; i < 400; ++i) damaged[page * 4096 + i] ^= 0x5A;
  }
  {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    TDm_Tax dm(m_root, m_prompts);
    // In the test before, the same damage let StartDataModule answer kDbOk. Here the tables must
    // be brought up, which is a write, so the check runs first and the start itself fails.
    EXPECT_NE(dm.StartDataModule(), kDbOk);
    EXPECT_TRUE(dm.IsMainDamaged());
  }
  EXPECT_EQ(k7test::ReadFile(path) == damaged, true) << "not brought up";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << older;
  TDm_Tax dm(m_root, m_prompts);
  ASSERT_EQ(dm.StartDataModule(), kDbOk) << dm.ErrorText();
  // A wait of 0 gives a running check no time to end, so Passed means it was already done.
  EXPECT_EQ(dm.WaitForMainCheck(0), MainCheck::Passed) << "checked before the start answered";
  EXPECT_EQ(dm.OpenSQL("SELECT count(*) FROM sqlite_master WHERE name = ?", {index}), 1);
  // count(*) gives one row even when nothing matches, so the value has to be looked at and not
  // just the number of rows.
  EXPECT_EQ(AsInt(dm.Run_Query.At(0, size_t{0})), 1) << "brought up";
}

TEST_F(DataModuleTest, SoundDatabaseStartsWithTheCheckApartAndTakesWritesOnceItPassed) {
  FillAndClose(m_dm, m_root, 100);
  TDm_Tax dm(m_root, m_prompts);
  ASSERT_EQ(dm.StartDataModule(), kDbOk) << dm.ErrorText();
  EXPECT_EQ(dm.WaitForMainCheck(), MainCheck::Passed);
  // The result of the check is kept, so asking again gives the same answer without a wait.
  EXPECT_EQ(dm.WaitForMainCheck(0), MainCheck::Passed) << "asked again, the same";
  EXPECT_EQ(dm.OpenSQL("SELECT count(*) AS n FROM Invoice"), 1);
  EXPECT_EQ(AsInt(dm.Run_Query.At(0, "n")), 100);
  // ExeSQL answers the number of rows it changed. All 100 going shows that the connection takes
  // writes once the check has passed.
  EXPECT_EQ(dm.ExeSQL("DELETE FROM Invoice"), 100);
}

TEST_F(DataModuleTest, EmptyDatabaseKeySaysTheKeyIsMissing) {
  m_dm.reset();
  Settings settings(m_root);
  ASSERT_TRUE(settings.Write(settings::kDatabasePassword, ""));
  TDm_Tax dm(m_root, m_prompts);
  EXPECT_NE(dm.DataModuleCreate(), kDbOk);
  const std::string text = base::text::GbkToUtf8(dm.ErrorText());
  EXPECT_NE(text.find("密钥缺失"), std::string::npos) << text;
  EXPECT_NE(text.find("K7Desk.ini"), std::string::npos) << text;
  // "not an error" is SQLite's own text for success. It would appear if the message were built
  // from the engine's last status, though no statement had failed there.
  EXPECT_EQ(text.find("not an error"), std::string::npos) << text;
}

}  // namespace
