/*
 * Checks how invoices reach the main and the backup database by three ways: staged in the
 * temporary tables and then saved, merged from records read back from the collector, and inserted
 * by statements. WriteTempInvoice has to run before SaveInvoiceData, which saves what was staged.
 * The fixtures share one prepared invoice, one issuer and a connected backup; the tests change a
 * few fields, call a writer and compare the stored cells through ExpectRow. Amounts go in as fen,
 * while the expected cells give them in yuan.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <variant>

#include "InvoiceBuilder.h"
#include "SessionFixture.h"
#include "core/Common.h"
#include "data/Schema.h"
#include "data/InvoiceStore.h"
#include "data/CardBackupStore.h"
#include "session/CommonSession.h"

namespace {

using namespace desk;
using base::text::Gbk;

// One expected cell: a text, a whole number or an amount in yuan.
struct Cell {
  const char* column;
  // The alternative held picks the comparison in ExpectRow. An amount must therefore be written
  // 100.0: int64_t{100} would be compared with the 10000 fen the column holds.
  db::Value value;
};
using Expected = std::vector<Cell>;

// A money column's value in yuan: the data set hands it out in whole fen.
double YuanOf(const db::Dataset& ds, const char* column) {
  // A Money column is divided by 100, so 10000 fen gives 100.0; other columns are read as the
  // number they hold, and so is a column without a definition.
  const db::ColumnDef* def = ds.Table().Column(column);
  const db::Value got = ds.Field(column);
  if (def != nullptr && def->type == db::ColumnType::Money) return static_cast<double>(db::AsFen(got)) / 100;
  return db::AsDouble(got);
}

// Looks at the current row and the listed columns alone, so the caller moves the data set with
// First and Next, and a column left out of the list is not checked.
void ExpectRow(db::Dataset& ds, const Expected& cells) {
  for (const Cell& c : cells) {
    SCOPED_TRACE(c.column);
    const db::Value got = ds.Field(c.column);
    if (std::holds_alternative<double>(c.value)) {
      EXPECT_NEAR(YuanOf(ds, c.column), std::get<double>(c.value), 1e-9);
    } else if (std::holds_alternative<int64_t>(c.value)) {
      EXPECT_EQ(db::AsInt(got), std::get<int64_t>(c.value));
    } else {
      // Both sides are turned into UTF-8 so that a failure prints readable Chinese instead of GBK
      // bytes.
      EXPECT_EQ(base::text::GbkToUtf8(db::AsText(got)), base::text::GbkToUtf8(db::AsText(c.value)));
    }
  }
}

// The quantity 150 with 2 decimals is expected as 1.5, and the fen text as both amount and price.
// The blanks around the unit are wanted: the staged Item_Unit is trimmed, DtlString3 keeps them.
TInvoiceDTL Line(const char* name, const char* fen, const char* discount = "0") {
  return k7test::LineBuilder(name, fen)
      .Quantity("150", "2")
      .ItemCode("C1")
      .ProductNo("P-7")
      .Spec("slot")
      .Unit(" pc ")
      .DiscountFen(discount);
}

// Prepares a general invoice of 100.00 with one line, a machine row and a backup database. Tests
// overwrite the fields they are about and rely on the others as set here, so a changed default
// shifts the expected rows of many tests.
class StoreTest : public k7test::SessionTest {
 protected:
  void SetUp() override {
    k7test::SessionTest::SetUp();
    ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
    m_store = std::make_unique<InvoiceStore>(*m_dm, m_ui);
    // The row whose Curr_Inv_no a save moves on. Its MAC_NO is that of m_issue.machineNo, and its
    // current number starts empty.
    ASSERT_EQ(m_dm->ExeSQL("Insert Into sys_UserInfo (MAC_NO, Curr_Inv_no) Values ('0000000020260001', '')"), 1);
    // The invoice being issued, as the entry form leaves it.
    m_issue.isRed = m_issue.isTest = false;
    m_issue.tradeType = 0;
    // The room for lines decides about the filler row: with 6, five goods lines are followed by
    // one and six are not.
    m_issue.invLineCount = 6;
    m_issue.invCode = "144001000123";
    m_issue.invNo = "00000123";
    m_issue.machineNo = "0000000020260001";
    m_issue.taxNo = "440100000000001";
    m_issue.stationNo = "285279488";
    m_issue.taxpayerName = Gbk("某某商店");
    m_issue.drawerName = "Drawer";
    m_issue.payeeName = "Payee";
    m_issue.compBank = "Bank 1";
    // The header's total stands by itself and is not summed from the lines: the staging cases
    // below expect 100.00 even where the goods come to 50.00.
    m_issue.totalFen = 10000;
    m_issue.amountInWords = Gbk("壹佰元整");
    m_issue.remarkLines = {"r1", "r2", "r3"};
    m_issue.recordIn = TrecordIn{};
    // The outer blanks of payer and number must be gone after staging, those of the memo must
    // stay.
    m_issue.recordIn.Customer = "  Buyer Ltd ";
    m_issue.recordIn.CustomerID = " ID9 ";
    m_issue.recordIn.String10 = "S10";
    m_issue.recordIn.UserDTLNO = "0001";
    m_issue.recordIn.Memo = " memo ";
    m_issue.recordIn.Lines = {Line("Goods", "10000")};
    m_issue.recordIn.LineCount = "1";
    m_issue.recordOut = TrecordOut{};
    m_issue.recordOut.CheckCode = "12345678901234567890";
    // Days since 1899-12-30, with the time of day as the fraction: 46371 is 2026-12-15 and .5 is
    // noon.
    m_issue.recordOut.InvDateTime = 46371.5;  // 2026-12-15 12:00:00
  }

  // Opens a fresh data set on each call, since an open one keeps the rows it has read. The table
  // must exist in the chosen schema, as the found definition is dereferenced unchecked; without
  // orderBy the row order is not fixed, so tests that walk several rows name one.
  db::Dataset Open(bool isBackup, const char* table, const char* orderBy = "") {
    db::Database& conn = isBackup ? m_dm->BkConnection() : m_dm->ADOConnect();
    db::Dataset ds(conn, *db::FindTable(isBackup ? db::BackupTables() : db::MainTables(), table));
    ds.Open({}, {}, orderBy);
    return ds;
  }

  std::unique_ptr<InvoiceStore> m_store;
  InvoiceToStage m_issue;
  InvoiceIssuer m_issuer;
};

// Takes one invoice through both steps. The same header list is compared after staging and again
// in each database after saving, so the save has to carry the staged header over unchanged.
TEST_F(StoreTest, NormalInvoiceIsStagedAndSavedIntoBothDatabases) {
  ASSERT_EQ(m_store->WriteTempInvoice(m_issue), 0);
  db::Dataset* staged = m_dm->Table("TempInvoice");
  ASSERT_EQ(staged->RecordCount(), 1u);
  const Expected header = {
      {"Inv_No", std::string("144001000123")},
      {"Invoice_NO", std::string("00000123")},
      {"Invoice_Type", int64_t{1}},
      {"MAC_NO", m_issue.machineNo},
      {"Tax_NO", m_issue.taxNo},
      {"StationNO", m_issue.stationNo},
      {"Trade_Type", int64_t{0}},
      {"Comp_Name", m_issue.taxpayerName},
      {"UserName", std::string("Drawer")},
      {"payee", std::string("Payee")},
      {"BankInfo", std::string("Bank 1")},
      {"Customer", std::string("Buyer Ltd")},
      {"CustomerID", std::string("ID9")},
      {"String10", std::string("S10")},
      {"Memo1", std::string(" memo ")},
      {"String11", std::string("r1")},
      {"String13", std::string("r3")},
      {"Invoice_Money", 100.0},
      {"Trans_Money", Gbk("壹佰元整")},
      {"Check_Code", std::string("1234 5678 9012 3456 7890")},
      {"Invoice_Date", std::string("2026-12-15 12:00:00")},
      {"UserDTLNO", std::string("0001")},
      {"Old_NO", std::string()},
      {"FromAddr", std::string()},
  };
  ExpectRow(*staged, header);

  db::Dataset lines = Open(false, "TempInvoice_Dtl", "Item_NO");
  ASSERT_EQ(lines.RecordCount(), 2u);  // the line and the filler
  lines.First();
  ExpectRow(lines, {{"Item_NO", int64_t{0}},
                    {"Item_Money", 100.0},
                    {"Item_Price", 100.0},
                    {"Item_Num", 1.5},
                    {"ItemCName", std::string("Goods")},
                    {"Item_Unit", std::string("pc")},
                    {"DtlString3", std::string(" pc ")},
                    {"DtlString1", std::string("P-7")},
                    {"DtlString4", std::string("C1")},
                    {"Invoice_Date", std::string("2026-12-15")}});
  lines.Next();
  // Goods count from 0, but a row added after them takes the number of rows so far plus one: after
  // one goods line that is 2, and 1 stays unused.
  ExpectRow(lines, {{"Item_NO", int64_t{2}}, {"Item_Money", 0.0}, {"ItemCName", Gbk("(以下空白)")}});

  // The payer joins the list once.
  ASSERT_EQ(m_dm->OpenSQL("Select UserName, UserID From UserNameList"), 1);
  // The payer list takes its UserID from String10, not from CustomerID, which would give "ID9".
  EXPECT_EQ(db::AsText(m_dm->Run_Query.At(0, "UserID")), "S10");

  ASSERT_EQ(m_store->SaveInvoiceData(m_issue.invNo), 0);
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    db::Dataset inv = Open(isBackup, "Invoice");
    ASSERT_EQ(inv.RecordCount(), 1u);
    ExpectRow(inv, header);
    db::Dataset dtl = Open(isBackup, "Invoice_Dtl", "Item_NO");
    ASSERT_EQ(dtl.RecordCount(), 1u);  // the filler is not stored
    ExpectRow(dtl, {{"Item_NO", int64_t{0}}, {"Item_Money", 100.0}, {"ItemCName", std::string("Goods")}});
  }
  ASSERT_EQ(m_dm->OpenSQL("Select Curr_Inv_no From sys_UserInfo"), 1);
  // The number just saved plus one, filled up to eight digits again.
  EXPECT_EQ(db::AsText(m_dm->Run_Query.At(0, 0)), "00000124");
  EXPECT_TRUE(m_ui.warnings.empty());
}

// One invoice to stage and the rows expected from it. The customer goes in as typed;
// stagedCustomer is the payer expected in the header and also the name under which the payer list
// is searched.
struct StagingCase {
  const char* name;
  bool isRed;
  int tradeType;
  std::vector<TInvoiceDTL> lines;
  const char* customer;
  // Expected staged lines: Item_NO, amount, price, name, product number.
  struct Dtl {
    int64_t itemNo;
    double money;
    // Goods keep a positive price on a red-letter invoice, whose amount is negative. A discount
    // row has its amount as its price, sign included.
    double price;
    const char* name;
    const char* product;
    // For a discount row this is the share left to pay: 5.00 off 50.00 leaves 45.00 / 50.00 = 0.9.
    // A filler has 0.
    double num;
  };
  std::vector<Dtl> dtl;
  double invoiceMoney;
  const char* stagedCustomer;
  // Number of list rows of that name after staging: none for a red-letter invoice or for trade
  // type 7, otherwise one.
  size_t payers;
};

std::vector<TInvoiceDTL> Lines(int count, const char* fen = "1000") {
  std::vector<TInvoiceDTL> l;
  for (int i = 0; i < count; ++i) l.push_back(Line("Item", fen));
  return l;
}

// Says that nothing follows below. It is UTF-8 here like the other texts of the table and is
// converted to GBK just before the comparison.
const char* kFiller = "(以下空白)";

// Each case moves one thing: the sign, a discount, the room left, the trade type, the payer or a
// zero amount. With one goods line and a discount the numbers run 0, 2, 3: goods, then 1 + 1, then
// 2 + 1 for the filler. A line of amount 0 is still a line and gets its number.
const StagingCase kStagings[] = {
    {"red-letter 100.00",
     true,
     0,
     {Line("Goods", "10000")},
     "Buyer",
     {{0, -100.0, 100.0, "Goods", "P-7", 1.5}, {2, 0, 0, kFiller, "", 0}},
     -100.0,
     "Buyer",
     0},
    {"discount 5.00 on 50.00",
     false,
     0,
     {Line("Goods", "5000", "500")},
     "Buyer",
     {{0, 50.0, 50.0, "Goods", "P-7", 1.5}, {2, -5.0, -5.0, "折扣", "", 0.9}, {3, 0, 0, kFiller, "", 0}},
     100.0,
     "Buyer",
     1},
    {"red discount 5.00 on 50.00",
     true,
     0,
     {Line("Goods", "5000", "500")},
     "Buyer",
     {{0, -50.0, 50.0, "Goods", "P-7", 1.5}, {2, 5.0, 5.0, "折扣", "", 0.9}, {3, 0, 0, kFiller, "", 0}},
     -100.0,
     "Buyer",
     0},
    {"five of six lines",
     false,
     0,
     Lines(5),
     "Buyer",
     {{0, 10, 10, "Item", "P-7", 1.5},
      {1, 10, 10, "Item", "P-7", 1.5},
      {2, 10, 10, "Item", "P-7", 1.5},
      {3, 10, 10, "Item", "P-7", 1.5},
      {4, 10, 10, "Item", "P-7", 1.5},
      {6, 0, 0, kFiller, "", 0}},
     100.0,
     "Buyer",
     1},
    {"six lines",
     false,
     0,
     Lines(6),
     "Buyer",
     {{0, 10, 10, "Item", "P-7", 1.5},
      {1, 10, 10, "Item", "P-7", 1.5},
      {2, 10, 10, "Item", "P-7", 1.5},
      {3, 10, 10, "Item", "P-7", 1.5},
      {4, 10, 10, "Item", "P-7", 1.5},
      {5, 10, 10, "Item", "P-7", 1.5}},
     100.0,
     "Buyer",
     1},
    {"export goods put the filler in the product number",
     false,
     4,
     {Line("Goods", "10000")},
     "Buyer",
     {{0, 100, 100, "Goods", "P-7", 1.5}, {2, 0, 0, "", kFiller, 0}},
     100.0,
     "Buyer",
     1},
    {"motor vehicle has no filler",
     false,
     6,
     {Line("Car", "10000")},
     "Buyer",
     {{0, 100, 100, "Car", "P-7", 1.5}},
     100.0,
     "Buyer",
     1},
    {"used car adds no payer",
     false,
     7,
     {Line("Car", "10000")},
     "A##B",
     {{0, 100, 100, "Car", "P-7", 1.5}},
     100.0,
     "A",
     0},
    {"payer A##B is staged as A",
     false,
     0,
     {Line("Goods", "10000")},
     "A##B",
     {{0, 100, 100, "Goods", "P-7", 1.5}, {2, 0, 0, kFiller, "", 0}},
     100.0,
     "A",
     1},
    {"line of amount 0",
     false,
     0,
     {Line("Goods", "10000"), Line("Free", "0")},
     "Buyer",
     {{0, 100, 100, "Goods", "P-7", 1.5}, {1, 0, 0, "Free", "P-7", 1.5}, {3, 0, 0, kFiller, "", 0}},
     100.0,
     "Buyer",
     1},
};

TEST_F(StoreTest, StagedAndSavedRowsFollowTheInvoice) {
  for (const StagingCase& c : kStagings) {
    SCOPED_TRACE(c.name);
    // All cases use one invoice number, so the rows of the case before have to go, and the payer
    // list is emptied for the count of payers to be this case's own. The staging tables are not
    // cleared here: the store itself must leave no line of an earlier case in them.
    m_dm->ExeSQL("Delete From Invoice");
    m_dm->ExeSQL("Delete From Invoice_Dtl");
    m_dm->ExeSQL("Delete From UserNameList");
    m_dm->BkExeSQL("Delete From Invoice");
    m_dm->BkExeSQL("Delete From Invoice_Dtl");
    m_issue.isRed = c.isRed;
    m_issue.tradeType = c.tradeType;
    m_issue.invLineCount = c.tradeType == 4 ? 4 : c.tradeType >= 6 ? 1 : 6;
    if (c.tradeType == 4) m_issue.invLineCount = 6;
    m_issue.recordIn.Customer = c.customer;
    m_issue.recordIn.Lines = c.lines;
    m_issue.recordIn.LineCount = std::to_string(c.lines.size());
    m_issue.recordIn.OldInvCode = c.isRed ? "144001000100" : "";
    m_issue.recordIn.OldInvNo = c.isRed ? "00000077" : "";
    // Set in all cases, but expected from trade type 4 on, where 250 fen becomes 2.5; below that
    // the column is 0.
    m_issue.recordIn.YBF = "250";
    m_issue.recordIn.RQ = "2026/12/01";
    ASSERT_EQ(m_store->WriteTempInvoice(m_issue), 0);

    ExpectRow(*m_dm->Table("TempInvoice"), {{"Invoice_Type", int64_t{c.isRed ? 2 : 1}},
                                            {"Invoice_Money", c.invoiceMoney},
                                            {"Customer", std::string(c.stagedCustomer)},
                                            {"Old_NO", std::string(c.isRed ? "144001000100" : "")},
                                            {"Old_Inv_No", std::string(c.isRed ? "00000077" : "")},
                                            {"YBF", c.tradeType >= 4 ? 2.5 : 0.0}});
    db::Dataset lines = Open(false, "TempInvoice_Dtl", "Item_NO");
    ASSERT_EQ(lines.RecordCount(), c.dtl.size());
    size_t storedExpected = 0;
    lines.First();
    for (const auto& d : c.dtl) {
      SCOPED_TRACE(d.itemNo);
      ExpectRow(lines, {{"Item_NO", d.itemNo},
                        {"Item_Money", d.money},
                        {"Item_Price", d.price},
                        {"ItemCName", Gbk(d.name)},
                        {"Product_NO", Gbk(d.product)},
                        {"Item_Num", d.num},
                        {"Invoice_Type", int64_t{c.isRed ? 2 : 1}}});
      // Counts goods and discount rows, which the save keeps, and skips the filler, whether it
      // stands in the name or, for trade type 4, in the product number. The std::string makes this
      // a comparison of texts; two char pointers would compare addresses.
      if (std::string(d.name) != kFiller && std::string(d.product) != kFiller) ++storedExpected;
      lines.Next();
    }
    EXPECT_EQ(m_dm->OpenSQL("Select * From UserNameList Where UserName = ?", {std::string(c.stagedCustomer)}),
              static_cast<int>(c.payers));

    ASSERT_EQ(m_store->SaveInvoiceData(m_issue.invNo), 0);
    for (bool isBackup : {false, true}) {
      SCOPED_TRACE(isBackup ? "backup" : "main");
      EXPECT_EQ(Open(isBackup, "Invoice").RecordCount(), 1u);
      EXPECT_EQ(Open(isBackup, "Invoice_Dtl").RecordCount(), storedExpected);
    }
  }
  EXPECT_TRUE(m_ui.warnings.empty());
}

// The number after 99999999 used to be stored empty.
TEST_F(StoreTest, CurrentNumberMovesOnAndPast99999999KeepsAllNineDigits) {
  // Eight digits are the least width, not the greatest: 123 + 1 is filled up to 00000124, while
  // 99999999 + 1 needs nine digits and keeps them.
  const std::pair<const char*, const char*> cases[] = {
      {"00000123", "00000124"}, {"99999999", "100000000"}, {"100000000", "100000001"}};
  for (auto [current, next] : cases) {
    SCOPED_TRACE(current);
    m_issue.invNo = current;
    ASSERT_EQ(m_store->WriteTempInvoice(m_issue), 0);
    ASSERT_EQ(m_store->SaveInvoiceData(m_issue.invNo), 0);
    ASSERT_EQ(m_dm->OpenSQL("Select Curr_Inv_no From sys_UserInfo"), 1);
    EXPECT_EQ(db::AsText(m_dm->Run_Query.At(0, 0)), next);
  }
}

// The two databases do not stand or fall together: a backup that fails is returned and shown once,
// but the main rows remain. Within the backup, header and lines do belong together, so neither may
// stay alone.
TEST_F(StoreTest, BackupThatRefusesWritesShowsTheFailureAndHoldsNoPartialInvoice) {
  struct Case {
    const char* name;
    const char* setUp;
    const char* tearDown;
  };
  // The first case refuses any write. The second lets the header in and stops at the first line,
  // so it is the one that shows an already written header being taken back.
  const Case cases[] = {
      {"read-only backup", "PRAGMA query_only = ON", "PRAGMA query_only = OFF"},
      {"lines refused after the header",
       "Create Trigger refuse Before Insert On Invoice_Dtl Begin "
       "Select Raise(Abort, 'refused'); End",
       "Drop Trigger refuse"},
  };
  m_issue.recordIn.Lines = Lines(2);
  m_issue.recordIn.LineCount = "2";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.warnings.clear();
    // The next case saves the same number again, so the main rows must go. The backup needs no
    // clearing, since nothing may have stayed there.
    m_dm->ExeSQL("Delete From Invoice");
    m_dm->ExeSQL("Delete From Invoice_Dtl");
    ASSERT_EQ(m_store->WriteTempInvoice(m_issue), 0);
    // Set up after staging, so that the save is the step that meets it.
    ASSERT_GE(m_dm->BkExeSQL(c.setUp), 0);
    EXPECT_NE(m_store->SaveInvoiceData(m_issue.invNo), 0);
    // Undone before the checks, so that the next case and the reads below find an ordinary backup
    // again.
    ASSERT_GE(m_dm->BkExeSQL(c.tearDown), 0);
    ASSERT_EQ(m_ui.warnings.size(), 1u);
    // rfind with position 0 matches at the very start or not at all, which makes this a test of
    // the opening words. The recorded warnings are compared as UTF-8, without the conversion the
    // database texts need.
    EXPECT_EQ(m_ui.warnings[0].rfind("发票保存数据库失败!(SaveInvoiceData)\r", 0), 0u);
    EXPECT_NE(m_ui.warnings[0].find("144001000123/00000123"), std::string::npos);
    EXPECT_EQ(Open(false, "Invoice").RecordCount(), 1u);  // the main rows stay
    EXPECT_EQ(Open(false, "Invoice_Dtl").RecordCount(), 2u);
    EXPECT_EQ(Open(true, "Invoice").RecordCount(), 0u);
    EXPECT_EQ(Open(true, "Invoice_Dtl").RecordCount(), 0u);
  }
}

// The card row used to be added in one statement and given its dates in a
// second; when the second failed, the row stayed with empty dates, which a
// later restore wrote into the collector.
TEST_F(StoreTest, NewCardRowWithoutItsVerificationDatesIsNeverLeftBehind) {
  CardBackupStore cards(*m_dm);
  // The trigger stops updates and lets inserts through, so writing the row first and its dates
  // afterwards would fail halfway. Find must then see no row at all.
  ASSERT_GE(m_dm->BkExeSQL("Create Trigger refuse Before Update On sys_UserInfo Begin "
                           "Select Raise(Abort, 'refused'); End"),
            0);
  EXPECT_LT(cards.AddWithVerification("1234567890ABCDEF", "2026-01-01 00:00:00", "2026-06-30 00:00:00", true, "BLOCK"),
            0);
  CardRow row;
  EXPECT_FALSE(cards.Find("1234567890ABCDEF", row));
  ASSERT_GE(m_dm->BkExeSQL("Drop Trigger refuse"), 0);
  // The same card goes in once the trigger is gone, so the failed attempt has left nothing in its
  // way.
  ASSERT_EQ(cards.AddWithVerification("1234567890ABCDEF", "2026-01-01 00:00:00", "2026-06-30 00:00:00", true, "BLOCK"),
            db::kDbOk);
  ASSERT_TRUE(cards.Find("1234567890ABCDEF", row));
  EXPECT_EQ(row.YjBeginDate.substr(0, 10), "2026-01-01");
  EXPECT_EQ(row.MacInfo, "BLOCK");
}

TEST_F(StoreTest, StagingRefusesANumberFieldThatIsNoNumber) {
  // YBF is staged from trade type 4 on, so the type is raised for the text with a comma to count.
  m_issue.tradeType = 6;
  m_issue.recordIn.YBF = "2,50";
  EXPECT_EQ(m_store->WriteTempInvoice(m_issue), kStoreBadNumber);
  m_issue.tradeType = 0;
  m_issue.recordIn.LineCount = "3";  // more than the record carries
  EXPECT_EQ(m_store->WriteTempInvoice(m_issue), kStoreBadNumber);
}

// ---- records read back from the collector ----

TInvPrtData Record(const char* number, const char* kind = "01", const char* tradeType = "0") {
  // A record in the collector's form: the code has 20 digits, of which the last 12 are stored; the
  // number lacks its leading zeros and is stored with eight digits, "123" as 00000123; the kind
  // "01" becomes the number 1. Amounts are fen without a sign, also for a red-letter invoice.
  TInvPrtData r;
  r.InvDateTime = 46371.5;
  r.InvCode = "00000000144001000123";
  r.InvNo = number;
  r.InvKind = kind;
  r.InvMoney = "10000";
  r.CheckCode = "12345678901234567890";
  r.OldInvNo = "0";
  r.TradeType = tradeType;
  // The apostrophe would end a quoted SQL text early, so this name also tests that the writers
  // hand over values properly.
  r.Customer = "O'Brien Trading";
  r.Memo = "memo";
  r.UserDTLNO = "1";
  r.UserName = "Drawer";
  r.Lines = {Line("Goods", "10000")};
  r.LineCount = "1";
  return r;
}

// Adds an issuer to the prepared store. The machine number and station of a read-back invoice are
// expected from there, not from the record.
class ReadBackTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    m_issuer.macTime.MacNo = "0000000020260001";
    m_issuer.macTime.TaxNo = "440100000000001";
    m_issuer.macTime.CompName = "Seller";
    // Hexadecimal digits here, a decimal text in the table: 0x11010500 = 285279488, the StationNO
    // expected below.
    m_issuer.macTime.StationNo = "11010500";
  }
  // Each database has its own writer, and both get the same list object. The writers may fill
  // blank fields in it, hence the reference that is not const. A failed ASSERT leaves this helper
  // alone; the calling test goes on to its own checks.
  void StoreBoth(TInvDatas& list) {
    ASSERT_EQ(m_store->SaveFromInvData(list, m_issuer), 0) << base::text::GbkToUtf8(m_store->LastErrorText());
    ASSERT_EQ(m_store->SaveFromInvDataBk(list, m_issuer), 0) << base::text::GbkToUtf8(m_store->LastErrorText());
  }
  // The count is taken before the items are moved away, since the size of a moved-from vector is
  // not to be relied on.
  static TInvDatas List(std::vector<TInvPrtData> items) {
    TInvDatas d;
    d.Count = static_cast<int32_t>(items.size());
    d.Items = std::move(items);
    return d;
  }
};

TEST_F(ReadBackTest, StoringTheSameListAgainAddsNoRows) {
  TInvDatas list = List({Record("123"), Record("124")});
  list.Items[1].Lines[0].Discount = "500";
  StoreBoth(list);
  // Rows found by their key must be brought up to date instead of added: blind inserts would make
  // four headers and six detail rows.
  StoreBoth(list);
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    EXPECT_EQ(Open(isBackup, "Invoice").RecordCount(), 2u);
    EXPECT_EQ(Open(isBackup, "Invoice_Dtl").RecordCount(), 3u);  // two lines and one discount
  }
  db::Dataset inv = Open(false, "Invoice", "Invoice_NO");
  ExpectRow(inv, {{"Inv_No", std::string("144001000123")},
                  {"Invoice_NO", std::string("00000123")},
                  {"Customer", std::string("O'Brien Trading")},
                  {"Invoice_Money", 100.0},
                  {"Old_Inv_No", std::string("0")},
                  {"UserDTLNO", std::string("0001")},
                  {"StationNO", std::string("285279488")},
                  {"MAC_NO", std::string("0000000020260001")},
                  {"Check_Code", std::string("1234 5678 9012 3456 7890")}});
}

// Invoices are keyed by code, number and kind: the void read back for a
// normal invoice stands beside it, as the verification and day-record forms
// expect, and the normal row keeps its kind and its lines.
TEST_F(ReadBackTest, InvoiceReadAgainAsVoidGetsASecondRowOfKindThree) {
  TInvDatas first = List({Record("123")});
  first.Items[0].Lines[0].Discount = "500";
  StoreBoth(first);
  // This record has no discount. Had the void replaced the normal invoice instead of joining it, a
  // single detail row would be left rather than three.
  TInvDatas again = List({Record("123", "03")});
  StoreBoth(again);
  StoreBoth(again);  // read once more: still one void row
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    db::Dataset inv = Open(isBackup, "Invoice", "Invoice_Type");
    ASSERT_EQ(inv.RecordCount(), 2u);
    inv.First();
    ExpectRow(inv, {{"Invoice_NO", std::string("00000123")}, {"Invoice_Type", int64_t{1}}});
    inv.Next();
    ExpectRow(inv, {{"Invoice_NO", std::string("00000123")}, {"Invoice_Type", int64_t{3}}});
    db::Dataset dtl = Open(isBackup, "Invoice_Dtl", "Invoice_Type, Item_NO");
    ASSERT_EQ(dtl.RecordCount(), 3u);  // the normal line and its discount, the void's line
    dtl.First();
    ExpectRow(dtl, {{"Invoice_Type", int64_t{1}}, {"Item_NO", int64_t{0}}});
    dtl.Next();
    ExpectRow(dtl, {{"Invoice_Type", int64_t{1}}, {"ItemCName", Gbk("折扣")}});
    dtl.Next();
    ExpectRow(dtl, {{"Invoice_Type", int64_t{3}}, {"Item_NO", int64_t{0}}});
  }
}

// A voided issued invoice has its normal row and its void row: it is void,
// counted once and with no amount, whichever row a query meets first; the
// red-letter check refuses it as an original.
TEST_F(ReadBackTest, VoidedIssuedInvoiceCountsOnceAsVoid) {
  TInvDatas list = List({Record("123"), Record("124"), Record("125", "02")});
  // The red-letter invoice refers to 124, which stays normal; 123 is the one voided below.
  list.Items[2].OldInvNo = "00000124";
  StoreBoth(list);
  TInvDatas voided = List({Record("123", "03")});
  StoreBoth(voided);
  desk::InvoiceTally tally;
  ASSERT_EQ(m_store->TallyNumbers("1900-01-01", "9999-12-31", tally), 0);
  // Of the two rows of 123 neither counts as normal, which leaves 124 with its 10000 fen. Counting
  // rows would give 2 and 20000.
  EXPECT_EQ(tally.Normal, 1);
  EXPECT_EQ(tally.Voided, 1);
  EXPECT_EQ(tally.RedLetter, 1);
  EXPECT_EQ(tally.NormalFen, 10000);
  EXPECT_EQ(tally.RedFen, -10000);
  const std::vector<int> kinds = m_store->InvoiceKinds("144001000123", "00000123");
  // Kinds 1 and 3 both stand under this number, so the 3 is looked for anywhere in the list and
  // not at a fixed place.
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), 3), kinds.end());
  // Outside the range nothing is counted.
  ASSERT_EQ(m_store->TallyNumbers("1900-01-01", "1900-01-02", tally), 0);
  EXPECT_EQ(tally.Normal + tally.Voided + tally.RedLetter, 0);
}

// What the counter typed (payer, drawer, payee) stays when the collector's
// copy of the invoice is read again; the columns the collector holds follow it.
TEST_F(ReadBackTest, ReadBackKeepsThePayerDrawerAndPayeeTypedAtTheCounter) {
  m_issuer.payeeName = "Typed payee";
  TInvDatas first = List({Record("123")});
  first.Items[0].Customer = "Typed payer";
  first.Items[0].UserName = "Typed drawer";
  StoreBoth(first);
  // The payee comes from the issuer, not from the record. Empty at the second reading, it must not
  // wipe the stored "Typed payee".
  m_issuer.payeeName.clear();
  TInvDatas again = List({Record("123")});
  again.Items[0].Customer = "Collector copy";
  again.Items[0].UserName = "Collector drawer";
  // A changed amount and memo show that the second reading did reach the row: 20000 fen must come
  // out as 200.00, while the typed names stand.
  again.Items[0].InvMoney = "20000";
  again.Items[0].Memo = "new memo";
  StoreBoth(again);
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    db::Dataset inv = Open(isBackup, "Invoice");
    ASSERT_EQ(inv.RecordCount(), 1u);
    ExpectRow(inv, {{"Customer", std::string("Typed payer")},
                    {"UserName", std::string("Typed drawer")},
                    {"payee", std::string("Typed payee")},
                    {"Invoice_Money", 200.0},
                    {"Memo1", std::string("new memo")}});
  }
}

// The collector pads the trade name's halves, the party's number and the
// export texts to their fields; both writers store them trimmed, as the
// staged invoice holds them.
TEST_F(ReadBackTest, PaddedTradeNameAndPartyNumberAreStoredTrimmedByEitherWriter) {
  const struct {
    const char* name;
    bool isStatement;
  } writers[] = {{"dataset writers", false}, {"statement writer", true}};
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    // Both rounds store number 123, and InsertInvoice refuses an invoice that is already there, so
    // the tables are emptied before each writer.
    for (const char* table : {"Invoice", "Invoice_Dtl"}) {
      ASSERT_GE(m_dm->ExeSQL(std::string("Delete From ") + table), 0);
      ASSERT_GE(m_dm->BkExeSQL(std::string("Delete From ") + table), 0);
    }
    TInvDatas list = List({Record("123")});
    list.Items[0].CustomerID = base::text::PadStr(Gbk("餐饮业"), " ", "R", 20);
    list.Items[0].String9 = base::text::PadStr(Gbk("中餐"), " ", "R", 20);
    list.Items[0].String10 = base::text::PadStr("370101199001011234", " ", "R", 20);
    // Trade type 4 brings the export columns into use, from FromAddr to MYFS.
    list.Items[0].TradeType = "4";
    list.Items[0].FromAddr = base::text::PadStr(Gbk("上海"), " ", "R", 60);
    list.Items[0].ToAddr = base::text::PadStr("New York", " ", "R", 40);
    list.Items[0].BZ = base::text::PadStr("USD", " ", "R", 8);
    list.Items[0].HTNo = base::text::PadStr("HT-1", " ", "R", 20);
    list.Items[0].MYFS = base::text::PadStr("FOB", " ", "R", 20);
    list.Items[0].YBF = "0";
    list.Items[0].RQ = "2026/12/01";
    // InsertInvoice fills both databases in one call, where the data set writers take one call for
    // each; the rows expected afterwards are the same.
    if (w.isStatement) {
      ASSERT_EQ(m_store->InsertInvoice(list, m_issuer), 0) << base::text::GbkToUtf8(m_store->LastErrorText());
    } else {
      StoreBoth(list);
    }
    for (bool isBackup : {false, true}) {
      SCOPED_TRACE(isBackup ? "backup" : "main");
      db::Dataset inv = Open(isBackup, "Invoice");
      ASSERT_EQ(inv.RecordCount(), 1u);
      ExpectRow(inv, {{"CustomerID", Gbk("餐饮业")},
                      {"String9", Gbk("中餐")},
                      {"String10", std::string("370101199001011234")},
                      {"FromAddr", Gbk("上海")},
                      {"ToAddr", std::string("New York")},
                      {"BZ", std::string("USD")},
                      {"HTNo", std::string("HT-1")},
                      {"MYFS", std::string("FOB")}});
    }
  }
}

TEST_F(ReadBackTest, RedLetterRecordIsStoredNegativeWithAPositiveDiscount) {
  TInvPrtData red = Record("125", "02");
  red.OldInvNo = "77";
  // The line of 50.00 is stored as -50.00 with its price kept at 50.00. The discount of 5.00 turns
  // to +5.00, and its share is 45.00 / 50.00 = 0.9. The header keeps the record's own total and
  // becomes -100.00.
  red.Lines[0].ItemMoney = "5000";
  red.Lines[0].ItemPrice = "5000";
  red.Lines[0].Discount = "500";
  TInvDatas list = List({red});
  StoreBoth(list);
  std::string words;
  // The expected words come from the shared routine, given the amount without its sign and the
  // flag set, so that this test need not repeat the wording.
  MoneyToChinese(words, 10000, true);
  db::Dataset inv = Open(true, "Invoice");
  ExpectRow(inv, {{"Invoice_Type", int64_t{2}},
                  {"Invoice_Money", -100.0},
                  {"Old_Inv_No", std::string("00000077")},
                  {"Old_NO", std::string()},
                  {"Trans_Money", words}});
  db::Dataset dtl = Open(true, "Invoice_Dtl", "Item_NO");
  ASSERT_EQ(dtl.RecordCount(), 2u);
  ExpectRow(dtl, {{"Item_Money", -50.0}, {"Item_Price", 50.0}});
  dtl.Next();
  ExpectRow(dtl, {{"Item_NO", int64_t{2}}, {"ItemCName", Gbk("折扣")}, {"Item_Money", 5.0}, {"Item_Num", 0.9}});
}

TEST_F(ReadBackTest, TradeTypeLayoutsFillTheirExtensionColumns) {
  TInvPrtData exportGoods = Record("130", "01", "4");
  // A blank YBF and an empty RQ are replaced by "0" and "1899/01/01". This happens in the caller's
  // list, as checked below; the table holds the date with hyphens.
  exportGoods.YBF = " ";
  exportGoods.RQ = "";
  TInvPrtData vehicle = Record("131", "01", "6");
  // A price without tax that comes with the record is used as it is: 8000 fen is 80.00, and the
  // tax is the rest of the 100.00, so 20.00. Taking 17 percent of 80.00 would give 13.60.
  vehicle.YBF = "8000";
  vehicle.BZ = "17";
  // For trade type 6 the line's item code, product number and unit also go into String14, String13
  // and String15 of the header; code and unit keep their blanks.
  vehicle.Lines[0].ItemCode = " AB ";
  TInvPrtData usedCar = Record("132", "01", "7");
  // After "A##" the text has fixed widths: 4 + 56 = 60 characters of address, then the telephone.
  // The part before the ## becomes both Customer and String1.
  usedCar.Customer = "A##" + std::string("Addr") + std::string(56, ' ') + "555-1234";
  usedCar.YBF = "0";
  usedCar.RQ = "2026/12/01";
  TInvPrtData usedCarPlain = Record("133", "01", "7");
  // Without ## the name takes the first 40 characters, then 6 + 54 = 60 of address, then the
  // telephone. The name fills its 40 exactly, so a cut one place off would show.
  usedCarPlain.Customer = std::string(40, 'N') + std::string("Street") + std::string(54, ' ') + "Tel";
  usedCarPlain.YBF = "0";
  usedCarPlain.RQ = "2026/12/01";
  // Differs from the vehicle's own 17, so that a mix-up of the two rates could be noticed.
  m_issuer.levyRate = desk::Decimal{3, 0};
  TInvDatas list = List({exportGoods, vehicle, usedCar, usedCarPlain});
  StoreBoth(list);

  EXPECT_EQ(list.Items[0].YBF, "0");  // the caller sees the filled values
  EXPECT_EQ(list.Items[0].RQ, "1899/01/01");
  EXPECT_EQ(desk::DecimalText(m_issuer.levyRate), "3");  // no store operation changes the session's rate

  db::Dataset inv = Open(false, "Invoice", "Invoice_NO");
  ExpectRow(inv, {{"YBF", 0.0}, {"RQ", std::string("1899-01-01")}});
  inv.Next();
  ExpectRow(inv, {{"String2", Gbk("80.00元")},
                  {"String4", Gbk("20.00元")},
                  {"String14", std::string(" AB ")},
                  {"String13", std::string("P-7")},
                  {"String15", std::string(" pc ")}});
  inv.Next();
  ExpectRow(inv, {{"Customer", std::string("A")},
                  {"String1", std::string("A")},
                  {"String2", std::string("Addr")},
                  {"String3", std::string("555-1234")},
                  {"String14", std::string("Goods")}});
  inv.Next();
  ExpectRow(inv,
            {{"String1", std::string(40, 'N')}, {"String2", std::string("Street")}, {"String3", std::string("Tel")}});
}

TEST_F(ReadBackTest, MotorVehicleWithoutPriceUsesTheInvoicesOwnRate) {
  TInvPrtData vehicle = Record("140", "01", "6");
  // A YBF of 0 means that no price came with the record, so it is worked out from the total and
  // the rate in BZ: 125.00 / 1.25 = 100.00, tax 25.00. The session's 3 percent would give 121.36.
  vehicle.YBF = "0";
  vehicle.BZ = "25";
  vehicle.InvMoney = "12500";
  m_issuer.levyRate = desk::Decimal{3, 0};
  TInvDatas list = List({vehicle});
  StoreBoth(list);
  // ExpectRow takes a reference that is not const, which the temporary returned by Open cannot
  // bind to. The object behind the unique_ptr can, and it lives until the statement ends.
  ExpectRow(*std::make_unique<db::Dataset>(Open(false, "Invoice")),
            {{"String2", Gbk("100.00元")}, {"String4", Gbk("25.00元")}});
  EXPECT_EQ(desk::DecimalText(m_issuer.levyRate), "3");
}

// Mends a price without tax or a VAT one fen off at half a fen: the
// read-back splits the amount as the entry form does, exactly and rounded
// half up once, where the binary quotient fell just below the half.
TEST_F(ReadBackTest, VehicleReadBackSplitsHalfAFenAsTheEntryForm) {
  // 36 fen at 60 percent: 36 / 1.6 = 22.5, rounded up to 0.23. 117 fen at 4 percent: 117 / 1.04 =
  // 112.5, so 1.13. Price and VAT may come to one fen more than the total, 0.23 + 0.14 = 0.37 for
  // 0.36, so here the VAT is not simply the rest.
  const struct {
    const char* moneyFen;
    const char* rate;
    const char* price;  // the old quotient gave 0.22 and 0.04
    const char* vat;
  } cases[] = {{"36", "60", "0.23元", "0.14元"}, {"117", "4", "1.13元", "0.05元"}};
  std::vector<TInvPrtData> records;
  // Rising numbers of equal length make the order by Invoice_NO the order of the cases, which the
  // check below walks side by side with the rows.
  int number = 142;
  for (const auto& c : cases) {
    TInvPrtData vehicle = Record(std::to_string(number++).c_str(), "01", "6");
    vehicle.YBF = "0";
    vehicle.BZ = c.rate;
    vehicle.InvMoney = c.moneyFen;
    records.push_back(vehicle);
  }
  TInvDatas list = List(records);
  StoreBoth(list);
  db::Dataset inv = Open(false, "Invoice", "Invoice_NO");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    ExpectRow(inv, {{"String2", Gbk(c.price)}, {"String4", Gbk(c.vat)}});
    inv.Next();
  }
}

// Mends a discount row whose share left was one hundredth low at the half:
// 400.00 less 170.00 leaves exactly 0.575, which is 0.58.
TEST_F(ReadBackTest, DiscountShareRoundsTheExactHalfUp) {
  TInvPrtData r = Record("126");
  // 230.00 of 400.00 stay to pay. The double nearest to 0.575 lies just below it, so a share
  // rounded from a double can end at 0.57.
  r.Lines[0].ItemMoney = "40000";
  r.Lines[0].ItemPrice = "40000";
  r.Lines[0].Discount = "17000";
  TInvDatas list = List({r});
  StoreBoth(list);
  db::Dataset dtl = Open(false, "Invoice_Dtl", "Item_NO");
  ASSERT_EQ(dtl.RecordCount(), 2u);
  dtl.Next();
  ExpectRow(dtl, {{"ItemCName", Gbk("折扣")}, {"Item_Num", 0.58}});
}

// The collector reads a red-letter vehicle invoice's price without tax back
// as its size: the stored row keeps it negative, as the invoice was staged.
TEST_F(ReadBackTest, RedLetterVehicleReadBackKeepsItsPriceWithoutTaxNegative) {
  TInvPrtData red = Record("141", "02", "6");
  red.OldInvNo = "140";
  // 100.00 / 1.17 = 85.47. Both this price and the record's total arrive without a sign; kind 02
  // alone makes them -85.47 and -100.00.
  red.YBF = "8547";
  red.BZ = "17";
  TInvDatas list = List({red});
  StoreBoth(list);
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    ExpectRow(*std::make_unique<db::Dataset>(Open(isBackup, "Invoice")), {{"YBF", -85.47}, {"Invoice_Money", -100.0}});
  }
}

TEST_F(ReadBackTest, BlankLineNamesComeFromTheTaxItemOrThePreviousLine) {
  // The table has the index with two digits, the record gives "3": the lookup must bring the two
  // to one form.
  ASSERT_EQ(m_dm->ExeSQL("Insert Into Tax_Item (TaxItemIndex, ItemCName) Values ('03', ?)", {Gbk("服务")}), 1);
  TInvPrtData r = Record("150");
  r.Lines = {Line("", "1000"), Line("  ", "1000"), Line("Own", "1000"), Line("", "1000")};
  r.Lines[0].TaxItemIndex = "3";
  // No tax item has this index, so the line takes the name of the line before it. Its own name is
  // two blanks, which count as no name.
  r.Lines[1].TaxItemIndex = "9";
  r.Lines[3].ProductNo = "Other";
  // The line before is called "Own", yet this one becomes 服务: a tax item that is found goes before
  // the previous name.
  r.Lines[3].TaxItemIndex = "3";
  r.LineCount = "4";
  TInvDatas list = List({r});
  StoreBoth(list);
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    db::Dataset dtl = Open(isBackup, "Invoice_Dtl", "Item_NO");
    const char* names[] = {"服务", "服务", "Own", "服务"};
    for (const char* n : names) {
      ExpectRow(dtl, {{"ItemCName", Gbk(n)}});
      dtl.Next();
    }
  }
}

TEST_F(ReadBackTest, InsertInvoiceAddsToBothDatabases) {
  m_issuer.levyRate = desk::Decimal{3, 0};  // the session's rate is the entry form's, not the stored invoice's
  TInvDatas list = List({Record("160"), Record("161", "01", "6")});
  list.Items[1].YBF = "0";
  list.Items[1].RQ = "2026/12/01";
  ASSERT_EQ(m_store->InsertInvoice(list, m_issuer), 0);
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    db::Dataset inv = Open(isBackup, "Invoice", "Invoice_NO");
    ASSERT_EQ(inv.RecordCount(), 2u);
    ExpectRow(inv, {{"Customer", std::string("O'Brien Trading")}});
    inv.Next();
    // The statement writer puts String2 as a bare number. This record carries neither a price nor
    // a rate of its own, so the whole 100.00 stands; the session's 3 percent would have made it
    // 97.09.
    ExpectRow(inv, {{"String2", std::string("100.00")}, {"RQ", std::string("2026-12-01")}});
  }
  // A second insert of the same invoice is refused, and the failure is shown.
  EXPECT_NE(m_store->InsertInvoice(list, m_issuer), 0);
  ASSERT_EQ(m_ui.warnings.size(), 1u);
  EXPECT_EQ(m_ui.warnings[0].rfind("数据保存失败！(InsertInvoice)\r", 0), 0u);
  // The refused insert adds nothing to the backup either.
  EXPECT_EQ(Open(true, "Invoice").RecordCount(), 2u);
}

TEST_F(ReadBackTest, RecordWithANumberFieldThatIsNoNumberIsReported) {
  // The bad record stands first on purpose: the writer has to go on to 170 and still return the
  // error, with one warning for the call.
  TInvDatas list = List({Record("12X"), Record("170")});
  EXPECT_EQ(m_store->SaveFromInvData(list, m_issuer), kStoreBadNumber);
  ASSERT_EQ(m_ui.warnings.size(), 1u);
  EXPECT_EQ(m_ui.warnings[0].rfind("数据保存失败！(SaveFromInvData)\r", 0), 0u);
  EXPECT_EQ(Open(false, "Invoice").RecordCount(), 1u);  // the sound one is stored
}

// Invoices issued on the simulated collector, read back and stored, come out
// of both databases as the collector holds them, the names without the
// blanks the collector pads them with.
TEST_F(ReadBackTest, IssuedInvoicesReadBackFromTheCollectorAreStoredFieldForField) {
  uint8_t t = 0;
  ASSERT_EQ(GetTradeType(t), 0);
  // Replaces the issuer's data from SetUp with that of the simulated collector; MAC_NO is compared
  // with it below.
  ASSERT_EQ(GetUserMacTime(m_issuer.macTime), 0);
  std::string code, number;
  // The collector issues numbers from a roll, so one must be in use before WriteRecord.
  EnsureRollInUse(code, number);
  TrecordIn in;
  in.Customer = "Buyer's Shop";
  in.UserName = "Drawer";
  in.UserDTLNO = "2";
  in.Memo = "memo";
  // 12.50 + 7.50 make the 20.00 expected in the header.
  in.Lines = {Line("Goods", "1250", "0"), Line("Paper", "750", "0")};
  for (TInvoiceDTL& l : in.Lines) l.ItemCode = "0";  // a number on a general invoice
  in.LineCount = "2";
  in.IssueFlag = "0";
  TrecordOut out;
  ASSERT_EQ(WriteRecord(in, out), 0);
  TInvDatas list;
  ASSERT_EQ(GetInvByNo(out.InvNo, out.InvNo, out.InvCode, list), 0);
  ASSERT_EQ(list.Items.size(), 1u);
  // Copied before storing, because the writers may fill fields of the list. The expected cells
  // thus come from what the collector handed out.
  const TInvPrtData record = list.Items[0];
  StoreBoth(list);

  std::string check;
  Group4Digits(record.CheckCode, check);
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    db::Dataset inv = Open(isBackup, "Invoice");
    ASSERT_EQ(inv.RecordCount(), 1u);
    ExpectRow(inv, {{"Inv_No", LastChars(out.InvCode, 12)},
                    {"Invoice_NO", base::text::PadStr(out.InvNo, "0", "L", 8)},
                    {"Invoice_Type", int64_t{1}},
                    {"Customer", base::text::TrimBlanks(record.Customer)},
                    {"Invoice_Money", 20.0},
                    {"Check_Code", check},
                    {"UserName", std::string("Drawer")},
                    {"MAC_NO", m_issuer.macTime.MacNo}});
    db::Dataset dtl = Open(isBackup, "Invoice_Dtl", "Item_NO");
    ASSERT_EQ(dtl.RecordCount(), 2u);
    for (size_t j = 0; j < 2; ++j) {
      SCOPED_TRACE(j);
      ExpectRow(dtl, {{"Item_NO", static_cast<int64_t>(j)},
                      {"ItemCName", base::text::TrimBlanks(record.Lines[j].ItemName)},
                      {"Item_Money", std::stod(record.Lines[j].ItemMoney) / 100},
                      {"Item_Num", 1.5},
                      {"Product_NO", std::string("P-7")},
                      {"Item_Unit", std::string("pc")}});
      dtl.Next();
    }
  }
}

}  // namespace

namespace {

using namespace desk;

// Records what a store tells its progress bar. Step counts on from the position last set, so the
// order of the calls shows in the final number.
class CountingBar : public ProgressBar {
 public:
  void SetMaximum(int m) override { maximum = m; }
  void SetPosition(int p) override { position = p; }
  void Step() override { ++position; }
  // -1 tells a bar that was never addressed from one that was set to 0 for an empty list.
  int maximum = -1;
  int position = -1;
};

// Builds on the plain session, without the prepared invoice and backup of StoreTest, so each test
// connects the backup itself before it stores anything.
class StoreProgressTest : public k7test::SessionTest {
 protected:
  InvoiceIssuer m_issuer;
};

TEST_F(StoreProgressTest, ProgressBarCountsTheRecordsAndAnEmptyListStoresNothing) {
  ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
  InvoiceStore store(*m_dm, m_ui);
  struct Case {
    const char* name;
    size_t records;
  };
  for (const Case& c : {Case{"empty list", 0}, Case{"two records", 2}}) {
    SCOPED_TRACE(c.name);
    TInvDatas list;
    for (size_t i = 0; i < c.records; ++i) {
      TInvPrtData r;
      r.InvCode = "00000000144001000123";
      r.InvNo = std::to_string(200 + i);
      r.InvKind = "01";
      r.InvMoney = "100";
      r.TradeType = "0";
      // A header without lines is enough here: the bar counts records, not goods lines.
      r.LineCount = "0";
      list.Items.push_back(r);
    }
    CountingBar save, insert;
    EXPECT_EQ(store.SaveFromInvData(list, m_issuer, &save), 0);
    // An empty list must still set maximum and position, to 0, and return success.
    EXPECT_EQ(save.maximum, static_cast<int>(c.records));
    EXPECT_EQ(save.position, static_cast<int>(c.records));
    // InsertInvoice refuses invoices that are already there, so the rows just saved have to go
    // first. The backup is still empty, as SaveFromInvData fills the main database alone.
    m_dm->ExeSQL("Delete From Invoice");
    EXPECT_EQ(store.InsertInvoice(list, m_issuer, &insert), 0);
    EXPECT_EQ(insert.maximum, static_cast<int>(c.records));
    EXPECT_EQ(insert.position, static_cast<int>(c.records));
    EXPECT_EQ(m_dm->OpenSQL("Select * From Invoice"), static_cast<int>(c.records));
    m_dm->ExeSQL("Delete From Invoice");
    m_dm->BkExeSQL("Delete From Invoice");
  }
  EXPECT_TRUE(m_ui.warnings.empty());
}

// The red-letter check stores a normal original through the one store.
TEST_F(StoreProgressTest, NormalOriginalFoundOnTheCollectorIsStoredInBothDatabases) {
  ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
  InvoiceStore store(*m_dm, m_ui);
  // Connects the session to the store: an original that the check reads from the collector goes
  // through readBack into both databases. The test itself calls no writer of the store.
  SessionReadBack readBack(store, m_state);
  CollectorSession session(*m_dm, m_state, m_ui, &readBack);
  uint8_t t = 0;
  ASSERT_EQ(GetTradeType(t), 0);
  ASSERT_EQ(GetUserMacTime(m_state.taxpayer.CurrUserMacTime), 0);
  std::string code, number;
  EnsureRollInUse(code, number);
  const TrecordIn in = k7test::RecordInBuilder()
                           .Line(k7test::LineBuilder("Goods", "1000").Quantity("100", "2").ProductNo("P").Unit("pc"))
                           .Set(&TrecordIn::Customer, "Buyer")
                           .Set(&TrecordIn::UserName, "Drawer")
                           .Set(&TrecordIn::UserDTLNO, "1")
                           .Set(&TrecordIn::IssueFlag, "0")
                           .Build();
  TrecordOut out;
  ASSERT_EQ(WriteRecord(in, out), 0);
  // The check gets number and code as the collector returned them; the rows are then looked up by
  // the stored form, the last 12 digits of the code and the number filled up to eight.
  ASSERT_TRUE(session.CheckOrigInvoice(out.InvNo, out.InvCode, base::text::Gbk("开红字发票")));
  EXPECT_TRUE(m_state.invoice.OrigInvNormal);
  const db::Params key = {LastChars(out.InvCode, 12), base::text::PadStr(out.InvNo, "0", "L", 8)};
  EXPECT_EQ(m_dm->OpenSQL("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_EQ(m_dm->BkOpenSQL("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
  // The invoice has one line without a discount, hence one detail row.
  EXPECT_EQ(m_dm->BkOpenSQL("Select * From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_TRUE(m_ui.warnings.empty());
}

}  // namespace
