/*
 * Checks the schema CreateOrUpgrade builds and the rules a Dataset applies when a row is posted.
 * The expected tables are written out by hand and compared with what SQLite reports about the
 * created file, so a mistake in the table definitions cannot hide itself. The fixture creates a
 * fresh main database for each test; the backup and upgrade tests open a further file beside it.
 * Amounts are given in yuan and stored as whole fen, which the sum test reads directly by SQL.
 */
#include "data/Schema.h"

#include <gtest/gtest.h>

#include <set>

#include "TempDir.h"
#include "data/Dataset.h"
#include "text/Gbk.h"

namespace {

using namespace desk::db;

// The listed columns are a minimum: further columns in the database pass unnoticed. The key is
// compared in full, and the number of tables has to equal the length of the list.
struct ExpectedTable {
  const char* name;
  const char* columns;  // "A;B"; numbered series spelled out
  const char* key;      // primary key, "" for none
};

// The tables and columns the workstation's forms and stores rely on.
const ExpectedTable kMain[] = {
    {"Invoice",
     "Inv_No;Invoice_NO;Invoice_Type;Tax_NO;Comp_Name;MAC_NO;Trade_Type;Customer;CustomerID;Invoice_Date;"
     "Invoice_Money;Trans_Money;Check_Code;Old_NO;Old_Inv_No;UserDTLNO;UserName;payee;BankInfo;StationNO;"
     "Number1;Number2;Number3;Number4;Number5;String1;String2;String3;String4;String5;String6;String7;String8;"
     "String9;String10;String11;String12;String13;String14;String15;String16;String17;String18;String19;String20;"
     "String21;String22;String23;String24;String25;String26;String27;String28;Memo1;Memo2;FromAddr;ToAddr;YBF;BZ;"
     "HTNo;RQ;MYFS",
     "Inv_No;Invoice_NO;Invoice_Type"},
    {"Invoice_Dtl",
     "Inv_No;Invoice_NO;Invoice_Type;Item_NO;ItemTaxIndex;Product_NO;ItemCName;Item_Unit;Item_Num;Item_Price;"
     "Item_Money;DtlString1;DtlString2;DtlString3;DtlString4;DtlNumber1;Item_Remark;Invoice_Date",
     "Inv_No;Invoice_NO;Invoice_Type;Item_NO"},
    {"TempInvoice", "Inv_No;Invoice_NO;Invoice_Type;Invoice_Date;Invoice_Money;String28;Memo2;MYFS",
     "Inv_No;Invoice_NO;Invoice_Type"},
    {"TempInvoice_Dtl", "Inv_No;Invoice_NO;Invoice_Type;Item_NO;Item_Money;Invoice_Date",
     "Inv_No;Invoice_NO;Invoice_Type;Item_NO"},
    {"sys_UserInfo",
     "TaxCardNO;TaxCardPWD;Comp_NO;Comp_Name;Tax_NO;Station_NO;StationName;ReportType;Open_Date;Next_Tax_Date;"
     "Inv_Money;Total_Money;Ret_Tol_Money;MAC_NO;Curr_Inv_no;Bank;Addr;Tel;Account;ZSL",
     ""},
    {"Tax_Item", "TaxItemIndex;TaxItemNO;TaxRate;ItemCName;ItemEName", ""},
    {"Invoice_Area", "Invoice_NO;Inv_Begin_NO;Inv_End_NO;Inv_MAC;Inv_Property;Is_CurrUser;Is_Over;MacNO", ""},
    {"NetInvoice", "Invoice_NO;Inv_Begin_NO;Inv_End_NO;Is_Over;Inv_Property", ""},
    {"Operator", "OperatorName;UserNo;OperatorPwd;OperatorRight;OperatorType;Remark", ""},
    {"PrintInfo",
     "TradeTYpe;LeftMargin;TopMargin;rowHeight;MoneyFormat;DateFormat;DateStringNum;MoneyNum;PageLength;PageWidth", ""},
    {"PrintItemInfo",
     "TradeType;FieldName;FieldDescript;TopMargin;LeftMargin;FieldWidth;FontSize;IsPrint;isDetail;IsLeft;Prefix;"
     "InvoiceType",
     ""},
    {"Sys_Param", "Param_Name;Param_Value", ""},
    {"PendingIssue", "Inv_No;Invoice_NO;Record", ""},
    {"Product_Item",
     "Product_NO;Product_Name;ShortName;TaxItemIndex;TaxItemNO;Barcode;Dept_NO;Product_Price;Product_Num;Prod_Unit",
     ""},
    {"UserNameList", "UserName;UserID;String1;String2", ""},
    {"UserRemarkList", "Item_Remark", ""},
    {"BZInfo", "BZNo;BZName", ""},
    {"DepartMent", "Dept_NO;Dept_Name;UpDept_NO;Remark", ""},
    {"Units", "Unit_No;Unit_Name", ""},
    {"CDXX", "ID;CDName", "ID"},
    {"CLLX", "ID;CLLX", "ID"},
    {"CPXH", "ID;CPXH", "ID"},
    {"CGS", "ID;CGS", "ID"},
    {"JYDW", "ID;UserName;UserADDr;UserID;UserZH;UserDH", "ID"},
    {"TmpBatchInv",
     "ListNO;Trade_Type;Customer;TradeName;UserName;payee;CustomerID;ItemName1;ItemName2;ItemName3;ItemName4;"
     "ItemName5;ItemName6;Price1;Price2;Price3;Price4;Price5;Price6;Number1;Number2;Number3;Number4;Number5;Number6;"
     "zhekou1;Unit1;Unit2;Unit3;Unit4;Unit5;Unit6;Isprint;Canprint;Memo1;DtlName1;DtlName2;DtlName3;DtlName4;"
     "DtlName5;DtlName6;DtlNumber1;DtlNumber2;DtlNumber3;DtlNumber4;DtlNumber5;DtlNumber6",
     ""},
    {"day_record", "Inv_Date;InvoiceNum;RetreatNum;InvalidNum;EleWrite", ""},
    {"day_record_dtl", "Inv_Date;TaxItemIndex;ItemCName;InvoiceMoney;RetreatMoney", ""},
    {"ReportTax", "Begin_Date;End_Date;InvoiceNum;RetreatNum;InvalidNum;InvoiceMoney;RetreatMoney;Status", ""},
    {"ReportTax_Dtl", "Begin_Date;End_Date;TaxItemIndex;ItemCName;InvoiceMoney;RetreatMoney", ""},
    {"UserDtlRpt", "UserDTLNO;Begin_Date;End_Date;InvoiceNum;RetreatNum;InvalidNum;InvoiceMoney;RetreatMoney;EleWrite",
     ""},
    {"UserDtlRptDtl", "UserDTLNO;Begin_Date;End_Date;TaxItemIndex;ItemCName;InvoiceMoney;RetreatMoney", ""},
    {"User_DTL", "UserDtlNO", ""},
    {"InvInfo",
     "Begin_Date;End_Date;AllInvInfo;InvoiceNum;RetreatNum;InvalidNum;InvoiceMoney;RetreatMoney;TuiInfo;FeiInfo;"
     "InvInfo",
     ""},
    {"TmpInvInfo", "Inv_Info;Inv_Type", ""},
    {"Invoice_Total",
     "Invoice_No;Inv_Begin_NO;Inv_End_NO;Begin_Date;End_Date;InvoiceNum;RetreatNum;InvalidNum;InvoiceMoney;"
     "RetreatMoney",
     ""},
    {"Tax_Date", "StartDate;endDate;DeclareTaxNo", ""},
    {"Surrendered_Roll", "Invoice_NO;Inv_Begin_NO", ""},
};

// Several names also occur in the main database, but these are separate tables in another file. A
// shorter column list here means fewer columns are demanded, not that the others are absent.
const ExpectedTable kBackup[] = {
    {"Invoice", "Inv_No;Invoice_NO;Invoice_Type;Invoice_Date;Invoice_Money;Check_Code;MYFS",
     "Inv_No;Invoice_NO;Invoice_Type"},
    {"Invoice_Dtl", "Inv_No;Invoice_NO;Invoice_Type;Item_NO;Item_Money", "Inv_No;Invoice_NO;Invoice_Type;Item_NO"},
    {"Invoice_Area", "Invoice_NO;Inv_Begin_NO;Inv_End_NO;Inv_MAC;Inv_Property;Is_CurrUser;Is_Over;MacNO", ""},
    {"sys_UserInfo",
     "TaxCardNO;TaxCardPWD;Comp_NO;Comp_Name;Tax_NO;MAC_NO;Curr_Inv_no;SetInvFlag;SetYJFlag;YjBeginDate;YjEndDate;"
     "YJFlag;MacInfo",
     ""},
    {"InvInfo", "Begin_Date;End_Date;AllInvInfo;TuiInfo;FeiInfo;InvInfo", ""},
};

// SQLite ignores the case of ASCII letters in names, so both sides are lowered before comparing.
// The result is a set, which drops order and repeats; a key with its columns in another order
// would therefore still match.
std::set<std::string> Lower(const std::vector<std::string>& names) {
  std::set<std::string> out;
  for (auto n : names) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.insert(n);
  }
  return out;
}

// Compares the open database with the expected tables from begin up to, but not including, end.
// The count finds a surplus table and the loop a missing one. A failed ASSERT leaves this function
// but not the calling test, so callers do nothing after it that relies on success.
void CheckDatabase(Database& db, const ExpectedTable* begin, const ExpectedTable* end, size_t tableCount) {
  RowSet rows;
  // SQLite adds sqlite_sequence by itself once a table uses AUTOINCREMENT, so it is kept out of
  // the count.
  ASSERT_EQ(db.Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'", {}, rows),
            static_cast<int>(tableCount));
  for (const ExpectedTable* t = begin; t != end; ++t) {
    SCOPED_TRACE(t->name);
    ASSERT_GT(db.Query(std::string("PRAGMA table_info(\"") + t->name + "\")", {}, rows), 0);
    std::vector<std::string> present, key;
    for (size_t r = 0; r < rows.RowCount(); ++r) {
      present.push_back(AsText(rows.At(r, "name")));
      // pk is 0 for a column outside the primary key and otherwise its position in the key from 1,
      // so Item_NO in Invoice_Dtl has 4.
      if (AsInt(rows.At(r, "pk")) > 0) key.push_back(AsText(rows.At(r, "name")));
    }
    const auto have = Lower(present);
    for (const auto& col : SplitFieldList(t->columns)) EXPECT_TRUE(have.count(*Lower({col}).begin())) << col;
    // For a table without a key both sides must be empty, so an unexpected primary key fails too.
    EXPECT_EQ(Lower(key), Lower(SplitFieldList(t->key)));
  }
}

class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_db.Open(m_dir.File("main.db"), "k", true), kDbOk);
    ASSERT_EQ(CreateOrUpgrade(m_db, MainTables()), kDbOk) << m_db.LastError().text;
  }
  // Posts one invoice with its three key columns and an amount in yuan, and returns the result of
  // Post, so a caller can expect a refusal as well as success. Each call uses its own Dataset,
  // leaving no pending row behind after a refusal.
  int InsertInvoice(const std::string& code, const std::string& number, int64_t type, Value money = 1.0) {
    Dataset ds(m_db, *FindTable(MainTables(), "Invoice"));
    ds.Open();
    ds.Append();
    ds.SetField("Inv_No", code);
    ds.SetField("Invoice_NO", number);
    ds.SetField("Invoice_Type", type);
    ds.SetField("Invoice_Money", std::move(money));
    return ds.Post();
  }
  // Declared before m_db so that the database is closed before its directory is destroyed.
  k7test::TempDir m_dir;
  Database m_db;
};

TEST_F(SchemaTest, MainDatabaseHasEveryTableColumnAndKey) {
  CheckDatabase(m_db, std::begin(kMain), std::end(kMain), std::size(kMain));
}

TEST_F(SchemaTest, BackupDatabaseHasItsFiveTables) {
  Database bk;
  ASSERT_EQ(bk.Open(m_dir.File("bk.db"), "k", true), kDbOk);
  ASSERT_EQ(CreateOrUpgrade(bk, BackupTables()), kDbOk);
  CheckDatabase(bk, std::begin(kBackup), std::end(kBackup), std::size(kBackup));
}

// The key is code, number and type together. The second insert repeats all three; the later ones
// each differ in one of them.
TEST_F(SchemaTest, DuplicateInvoiceKeyIsRefused) {
  ASSERT_EQ(InsertInvoice("000000000001", "00000001", 1), kDbOk);
  EXPECT_EQ(InsertInvoice("000000000001", "00000001", 1), kDbConstraint);
  // The same number as a void invoice is another row.
  EXPECT_EQ(InsertInvoice("000000000001", "00000001", 3), kDbOk);
  // "123" and "00000123" are different numbers.
  EXPECT_EQ(InsertInvoice("000000000001", "123", 1), kDbOk);
  EXPECT_EQ(InsertInvoice("000000000001", "00000123", 1), kDbOk);
}

// Each case sets one column on an otherwise acceptable invoice and posts it, so the outcome
// depends on that column's rule.
TEST_F(SchemaTest, ColumnRulesRefuseWhatAccessWouldRefuse) {
  struct Case {
    const char* name;
    const char* column;
    Value value;
    bool isAccepted;
  };
  // These 200 characters take 400 bytes in GBK. Since they must fit while one more letter must
  // not, the limit has to count characters and not bytes.
  const std::string cjk200 = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += base::text::Gbk("中");
    return s;
  }();
  const Case cases[] = {
      {"customer of 200 characters fits", "Customer", cjk200, true},
      {"customer of 201 characters is too long", "Customer", cjk200 + "x", false},
      {"code of 20 characters fits the default width", "Old_NO", std::string(20, '1'), true},
      {"code of 21 characters is too long", "Old_NO", std::string(21, '1'), false},
      {"ISO date", "Invoice_Date", std::string("2026-12-15"), true},
      {"ISO date and time", "Invoice_Date", std::string("2026-12-15 08:30:00"), true},
      {"short date with slashes", "Invoice_Date", std::string("2026/12/15"), false},
      {"date text that is no date", "RQ", std::string("yesterday"), false},
      {"money as a number", "Invoice_Money", 12.34, true},
      {"money as a decimal text", "Invoice_Money", std::string("12.34"), true},
      {"money that is no number", "Invoice_Money", std::string("12,34"), false},
      {"type code that is no number", "Trade_Type", std::string("x"), false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dataset ds(m_db, *FindTable(MainTables(), "Invoice"));
    ds.Open();
    ASSERT_EQ(ds.Append(), kDbOk);
    ds.SetField("Inv_No", std::string("000000000009"));
    // A new number for each case, from 10000001 upwards, keeps the key unique; otherwise a refusal
    // could come from a duplicate and not from the column under test.
    ds.SetField("Invoice_NO", std::to_string(10000000 + ++n));
    ds.SetField("Invoice_Type", int64_t{1});
    ds.SetField(c.column, c.value);
    // Compares acceptance alone; the error code of a refusal is not checked.
    EXPECT_EQ(ds.Post() == kDbOk, c.isAccepted);
  }
}

TEST_F(SchemaTest, AmountsSumExactlyToTheFen) {
  // Ten times 0.1 does not add up to exactly 1 in binary floating point, but as 10 fen each the
  // rows add up to exactly 100.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(InsertInvoice("000000000002", std::to_string(10000000 + i), 1, 0.1), kDbOk);
  ASSERT_EQ(InsertInvoice("000000000002", "20000000", 2, -0.3), kDbOk);
  // 9.995 has no exact binary form, so this also shows that the conversion ends at 1000 fen and
  // not at 999.
  ASSERT_EQ(InsertInvoice("000000000002", "20000001", 1, 9.995), kDbOk);  // rounds half away to 10.00
  RowSet rows;
  ASSERT_EQ(m_db.Query("SELECT sum(Invoice_Money) AS s FROM Invoice", {}, rows), 1);
  // Plain SQL sees the stored integers: 100 - 30 + 1000 = 1070 fen.
  EXPECT_EQ(AsInt(rows.At(0, "s")), 100 - 30 + 1000);
  Dataset ds(m_db, *FindTable(MainTables(), "Invoice"));
  ds.Open("Invoice_NO = ?", {std::string("20000000")});
  ASSERT_EQ(ds.RecordCount(), 1u);
  // Read through the Dataset, a negative amount must come back in fen with its sign.
  EXPECT_EQ(AsFen(ds.Field("Invoice_Money")), -30);
}

// Starts from an Operator table with two of its columns and one row, as an older database could
// have it, and lets CreateOrUpgrade add the rest.
TEST_F(SchemaTest, UpgradeAddsMissingColumnsAndKeepsRows) {
  Database old;
  ASSERT_EQ(old.Open(m_dir.File("old.db"), "k", true), kDbOk);
  ASSERT_GE(old.Exec("CREATE TABLE Operator (OperatorName TEXT, OperatorPwd TEXT)"), 0);
  ASSERT_EQ(old.Exec("INSERT INTO Operator VALUES (?, ?)", {std::string("admin"), std::string("x")}), 1);
  ASSERT_EQ(CreateOrUpgrade(old, MainTables()), kDbOk) << old.LastError().text;
  RowSet rows;
  ASSERT_EQ(old.Query("SELECT OperatorName, OperatorRight FROM Operator", {}, rows), 1);
  EXPECT_EQ(AsText(rows.At(0, "OperatorName")), "admin");
  // A column added to a table that already has rows is NULL in them, so readers of upgraded rows
  // must accept null here.
  EXPECT_TRUE(IsNull(rows.At(0, "OperatorRight")));
  // SQLite refuses to add a column that exists, so success here shows that the upgrade looks at
  // the present columns first.
  ASSERT_EQ(CreateOrUpgrade(old, MainTables()), kDbOk);  // a second run changes nothing
}

}  // namespace
