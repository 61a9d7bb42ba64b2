/*
 * Declares the tables of the main and the backup database as data and turns them into SQLite
 * statements. The builders in the unnamed namespace fill two lists, which MainTables and
 * BackupTables build once and then share. CreateOrUpgrade walks a list and, table by table,
 * creates the table, adds missing columns and then creates indexes, in that order because an index
 * may name a column just added. NeedsUpgrade makes the same comparison by reading only, so the two
 * have to change together. Table and column names are matched without regard to case, as SQLite
 * itself does.
 */
#include "data/Schema.h"

#include <cctype>
#include <set>

namespace desk::db {

namespace {

using T = ColumnType;

ColumnDef Txt(std::string name, int width = kDefaultTextWidth) { return {std::move(name), T::Text, width}; }
// Leaves the width at 0, so it does not suit Text: ColumnSql would write length <= 0 and admit
// only NULL or an empty text.
ColumnDef Col(std::string name, ColumnType type) { return {std::move(name), type, 0}; }

// Adds name1..nameN of one type: the family-specific columns come in series.
void Series(std::vector<ColumnDef>& cols, const std::string& stem, int count, ColumnType type, int width = 0) {
  // ("Number", 5) gives Number1 to Number5. A Text series has to pass its width, since the default
  // of 0 would reach the length check.
  for (int i = 1; i <= count; ++i) cols.push_back({stem + std::to_string(i), type, type == T::Text ? width : 0});
}

// Shared by Invoice and TempInvoice here and by Invoice in the backup, so a column added to this
// list reaches all three at their next CreateOrUpgrade.
std::vector<ColumnDef> InvoiceColumns() {
  std::vector<ColumnDef> c = {
      Txt("Inv_No"),
      Txt("Invoice_NO"),
      Col("Invoice_Type", T::SmallInt),
      Txt("Tax_NO", 30),
      Txt("Comp_Name", 200),
      Txt("MAC_NO", 30),
      Col("Trade_Type", T::SmallInt),
      Txt("Customer", 200),
      Txt("CustomerID", 60),
      Col("Invoice_Date", T::Date),
      Col("Invoice_Money", T::Money),
      Txt("Trans_Money", 80),
      Txt("Check_Code", 50),
      Txt("Old_NO"),
      Txt("Old_Inv_No"),
      Txt("UserDTLNO", 8),
      Txt("UserName"),
      Txt("payee"),
      Txt("BankInfo", 100),
      Txt("StationNO"),
  };
  Series(c, "Number", 5, T::Float);
  // General columns whose meaning depends on the invoice family: String12 holds the frame number
  // of a motor vehicle but the second remark of a purchase. The width of 100 therefore has to suit
  // every use.
  Series(c, "String", 28, T::Text, 100);
  for (auto col : {Col("Memo1", T::Memo), Col("Memo2", T::Memo), Txt("FromAddr", 60), Txt("ToAddr", 40),
                   Col("YBF", T::Money), Txt("BZ", 10), Txt("HTNo"), Col("RQ", T::Date), Txt("MYFS")}) {
    c.push_back(col);
  }
  return c;
}

// Item_Price is a Float in yuan while Item_Money is whole fen, so the two need different
// conversions when read.
std::vector<ColumnDef> InvoiceDtlColumns() {
  std::vector<ColumnDef> c = {
      Txt("Inv_No"),
      Txt("Invoice_NO"),
      Col("Invoice_Type", T::SmallInt),
      Col("Item_NO", T::Integer),
      Txt("ItemTaxIndex"),
      Txt("Product_NO"),
      Txt("ItemCName", 200),
      Txt("Item_Unit"),
      Col("Item_Num", T::Float),
      Col("Item_Price", T::Float),
      Col("Item_Money", T::Money),
  };
  Series(c, "DtlString", 4, T::Text, 200);
  c.push_back(Col("DtlNumber1", T::Float));
  c.push_back(Txt("Item_Remark", 200));
  c.push_back(Col("Invoice_Date", T::Date));
  return c;
}

// Spell key names exactly as in the column list: CreateTableSql matches them with case, and a
// different spelling would cost the column its NOT NULL. With Invoice_Type in the key, the same
// code and number can be stored once for each type.
const char kInvoiceKey[] = "Inv_No;Invoice_NO;Invoice_Type";
const char kInvoiceDtlKey[] = "Inv_No;Invoice_NO;Invoice_Type;Item_NO";

// Index names are unique across a whole SQLite database, not per table. The prefix added in
// CreateOrUpgrade keeps these apart, as Invoice_Invoice_Date and TempInvoice_Invoice_Date.
TableDef InvoiceTable(std::string name) {
  return {
      std::move(name), InvoiceColumns(), kInvoiceKey, {{"Invoice_No", "Invoice_NO"}, {"Invoice_Date", "Invoice_Date"}}};
}

TableDef InvoiceDtlTable(std::string name) {
  // Lines are reached through their invoice's key; an index of their own on
  // the date would only cost every stored invoice another page.
  return {std::move(name), InvoiceDtlColumns(), kInvoiceDtlKey, {}};
}

// The backup's table is the main one plus six columns at the end, so the common part is kept in a
// single place.
std::vector<ColumnDef> UserInfoColumns(bool isBackup) {
  std::vector<ColumnDef> c = {
      Txt("TaxCardNO"),
      Txt("TaxCardPWD"),
      Txt("Comp_NO"),
      Txt("Comp_Name", 200),
      Txt("Tax_NO", 30),
      Txt("Station_NO"),
      Txt("StationName", 60),
      Txt("ReportType"),
      Col("Open_Date", T::Date),
      Col("Next_Tax_Date", T::Date),
      Col("Inv_Money", T::Money),
      Col("Total_Money", T::Money),
      Col("Ret_Tol_Money", T::Money),
      Txt("MAC_NO", 30),
      Txt("Curr_Inv_no"),
      Txt("Bank", 100),
      Txt("Addr", 100),
      Txt("Tel"),
      Txt("Account", 100),
      Txt("ZSL"),
  };
  if (isBackup) {
    for (auto col : {Col("SetInvFlag", T::Bool), Col("SetYJFlag", T::Bool), Col("YjBeginDate", T::Date),
                     Col("YjEndDate", T::Date), Col("YJFlag", T::Bool), Col("MacInfo", T::Memo)}) {
      c.push_back(col);
    }
  }
  return c;
}

// Without a key and with a plain index, the database accepts several rows for the same Invoice_NO
// and Inv_Begin_NO.
TableDef InvoiceAreaTable() {
  return {"Invoice_Area",
          {Txt("Invoice_NO"), Txt("Inv_Begin_NO"), Txt("Inv_End_NO"), Txt("Inv_MAC"), Txt("Inv_Property"),
           Col("Is_CurrUser", T::Bool), Col("Is_Over", T::Bool), Txt("MacNO", 30)},
          "",
          {{"Invoice_NO", "Invoice_NO;Inv_Begin_NO;Inv_Property"}}};
}

TableDef InvInfoTable() {
  return {"InvInfo",
          {Col("Begin_Date", T::Date), Col("End_Date", T::Date), Txt("AllInvInfo", 36), Col("InvoiceNum", T::Integer),
           Col("RetreatNum", T::Integer), Col("InvalidNum", T::Integer), Col("InvoiceMoney", T::Money),
           Col("RetreatMoney", T::Money), Col("TuiInfo", T::Memo), Col("FeiInfo", T::Memo), Col("InvInfo", T::Memo)},
          "",
          {{"Period", "Begin_Date;End_Date;AllInvInfo"}}};
}

// One list of a motor-vehicle or used-car form: an own row number (index
// "ID") and the texts the form edits.
TableDef ListTable(std::string name, std::vector<ColumnDef> texts) {
  // The key string below stays empty because the AutoId clause already says PRIMARY KEY, and
  // SQLite refuses a second one in the same table.
  std::vector<ColumnDef> c = {Col("ID", T::AutoId)};
  for (auto& t : texts) c.push_back(std::move(t));
  return {std::move(name), std::move(c), "", {{"ID", "ID"}}};
}

// One row carries up to six items side by side: ItemName2, Price2, Number2 and Unit2 belong
// together. A seventh item would need every one of these series extended.
std::vector<ColumnDef> BatchColumns() {
  std::vector<ColumnDef> c = {Col("ListNO", T::Integer), Col("Trade_Type", T::SmallInt),
                              Txt("Customer", 200),      Txt("TradeName", 200),
                              Txt("UserName"),           Txt("payee"),
                              Txt("CustomerID", 60)};
  Series(c, "ItemName", 6, T::Text, 200);
  Series(c, "Price", 6, T::Float);
  Series(c, "Number", 6, T::Float);
  c.push_back(Col("zhekou1", T::Float));
  Series(c, "Unit", 6, T::Text, kDefaultTextWidth);
  c.push_back(Col("Isprint", T::Bool));
  c.push_back(Col("Canprint", T::Bool));
  c.push_back(Col("Memo1", T::Memo));
  Series(c, "DtlName", 6, T::Text, 200);
  Series(c, "DtlNumber", 6, T::Float);
  return c;
}

// The order of the tables is free as far as SQL is concerned, since no definition refers to
// another table.
std::vector<TableDef> BuildMainTables() {
  std::vector<TableDef> t;
  t.push_back(InvoiceTable("Invoice"));
  t.push_back(InvoiceDtlTable("Invoice_Dtl"));
  t.push_back(InvoiceTable("TempInvoice"));
  t.push_back(InvoiceDtlTable("TempInvoice_Dtl"));
  t.push_back({"sys_UserInfo", UserInfoColumns(false), "", {}});
  t.push_back(
      {"Tax_Item",
       {Txt("TaxItemIndex", 8), Txt("TaxItemNO"), Txt("TaxRate", 8), Txt("ItemCName", 50), Txt("ItemEName", 50)},
       "",
       {{"TaxItemIndex", "TaxItemIndex"}}});
  t.push_back(InvoiceAreaTable());
  t.push_back(
      {"NetInvoice",
       {Txt("Invoice_NO"), Txt("Inv_Begin_NO"), Txt("Inv_End_NO"), Col("Is_Over", T::Bool), Txt("Inv_Property")},
       "",
       {{"Invoice_NO", "Invoice_NO;Inv_Begin_NO"}}});
  // The stored password is a salted hash in text form: room for salt, digest
  // and the scheme's tag.
  t.push_back({"Operator",
               {Txt("OperatorName"), Txt("UserNo"), Txt("OperatorPwd", 128), Txt("OperatorRight"), Txt("OperatorType"),
                Txt("Remark", 60)},
               "",
               {{"name", "OperatorName"}}});
  t.push_back({"PrintInfo",
               {Col("TradeTYpe", T::SmallInt), Col("LeftMargin", T::Float), Col("TopMargin", T::Float),
                Col("rowHeight", T::Float), Txt("MoneyFormat"), Txt("DateFormat"), Col("DateStringNum", T::Integer),
                Col("MoneyNum", T::Integer), Col("PageLength", T::Float), Col("PageWidth", T::Float)},
               "",
               {{"name", "TradeTYpe"}}});
  t.push_back(
      {"PrintItemInfo",
       {Col("TradeType", T::SmallInt), Txt("FieldName", 50), Txt("FieldDescript", 50), Col("TopMargin", T::Float),
        Col("LeftMargin", T::Float), Col("FieldWidth", T::Float), Col("FontSize", T::Integer), Col("IsPrint", T::Bool),
        Col("isDetail", T::Bool), Col("IsLeft", T::Bool), Txt("Prefix"), Col("InvoiceType", T::SmallInt)},
       "",
       {{"TradeType", "TradeType;FieldName"}}});
  t.push_back({"Sys_Param", {Txt("Param_Name", 50), Txt("Param_Value", 200)}, "", {}});
  // An invoice the collector may have issued without a clear answer; kept
  // until the collector is asked again.
  t.push_back({"PendingIssue", {Txt("Inv_No"), Txt("Invoice_NO"), Col("Record", T::Memo)}, "", {}});
  t.push_back({"Product_Item",
               {Txt("Product_NO"), Txt("Product_Name", 200), Txt("ShortName", 50), Txt("TaxItemIndex", 10),
                Txt("TaxItemNO"), Txt("Barcode"), Txt("Dept_NO", 8), Col("Product_Price", T::Money),
                Col("Product_Num", T::Money), Txt("Prod_Unit")},
               "",
               {{"Product_No", "Product_NO"}}});
  t.push_back({"UserNameList",
               {Txt("UserName", 200), Txt("UserID", 60), Txt("String1", 60), Txt("String2")},
               "",
               {{"name", "UserName"}}});
  t.push_back({"UserRemarkList", {Txt("Item_Remark", 200)}, "", {{"name", "Item_Remark"}}});
  // Two separate unique indexes, so neither a number nor a name may repeat, even when the other
  // differs.
  t.push_back(
      {"BZInfo", {Txt("BZNo", 8), Txt("BZName", 40)}, "", {{"BZNo", "BZNo", true}, {"BZName", "BZName", true}}});
  t.push_back({"DepartMent",
               {Txt("Dept_NO", 8), Txt("Dept_Name", 60), Txt("UpDept_NO", 8), Txt("Remark", 60)},
               "",
               {{"Dept_NO", "Dept_NO"}, {"Dept_NO_Unique", "Dept_NO", true}}});
  t.push_back({"Units", {Txt("Unit_No"), Txt("Unit_Name")}, "", {}});
  t.push_back(ListTable("CDXX", {Txt("CDName", 100)}));
  t.push_back(ListTable("CLLX", {Txt("CLLX", 100)}));
  t.push_back(ListTable("CPXH", {Txt("CPXH", 100)}));
  t.push_back(ListTable("CGS", {Txt("CGS", 100)}));
  t.push_back(
      ListTable("JYDW", {Txt("UserName", 80), Txt("UserADDr", 40), Txt("UserID"), Txt("UserZH", 50), Txt("UserDH")}));
  // The unique index allows one row per ListNO; rows whose ListNO is NULL are exempt, as SQLite
  // treats NULLs as distinct.
  t.push_back({"TmpBatchInv", BatchColumns(), "", {{"ListNO", "ListNO", true}}});
  t.push_back({"day_record",
               {Col("Inv_Date", T::Date), Col("InvoiceNum", T::Integer), Txt("RetreatNum"), Txt("InvalidNum"),
                Col("EleWrite", T::Memo)},
               "",
               {{"Inv_Date", "Inv_Date"}}});
  t.push_back({"day_record_dtl",
               {Col("Inv_Date", T::Date), Txt("TaxItemIndex", 8), Txt("ItemCName", 50), Col("InvoiceMoney", T::Money),
                Col("RetreatMoney", T::Money)},
               "",
               {{"Inv_Date", "Inv_Date"}}});
  t.push_back({"ReportTax",
               {Col("Begin_Date", T::Date), Col("End_Date", T::Date), Col("InvoiceNum", T::Integer),
                Col("RetreatNum", T::Integer), Col("InvalidNum", T::Integer), Col("InvoiceMoney", T::Money),
                Col("RetreatMoney", T::Money), Col("Status", T::Integer)},
               "",
               {{"Period", "Begin_Date;End_Date"}}});
  // The index is not unique because a period can have a row for each tax item.
  t.push_back({"ReportTax_Dtl",
               {Col("Begin_Date", T::Date), Col("End_Date", T::Date), Txt("TaxItemIndex", 8), Txt("ItemCName", 50),
                Col("InvoiceMoney", T::Money), Col("RetreatMoney", T::Money)},
               "",
               {{"Period", "Begin_Date;End_Date"}}});
  // The three counts are Text here but Integer in ReportTax, so a count of 12 is stored as the
  // text "12" and has to be converted before it is added up or compared as a number.
  t.push_back(
      {"UserDtlRpt",
       {Txt("UserDTLNO", 8), Col("Begin_Date", T::Date), Col("End_Date", T::Date), Txt("InvoiceNum"), Txt("RetreatNum"),
        Txt("InvalidNum"), Col("InvoiceMoney", T::Money), Col("RetreatMoney", T::Money), Col("EleWrite", T::Memo)},
       "",
       {{"Period", "UserDTLNO;Begin_Date;End_Date"}}});
  t.push_back({"UserDtlRptDtl",
               {Txt("UserDTLNO", 8), Col("Begin_Date", T::Date), Col("End_Date", T::Date), Txt("TaxItemIndex", 8),
                Txt("ItemCName", 50), Col("InvoiceMoney", T::Money), Col("RetreatMoney", T::Money)},
               "",
               {{"Period", "UserDTLNO;Begin_Date;End_Date"}}});
  t.push_back({"User_DTL", {Txt("UserDtlNO", 8)}, "", {}});
  t.push_back(InvInfoTable());
  t.push_back({"TmpInvInfo",
               {Col("Inv_Seq", T::Integer), Txt("Inv_EndDate"), Txt("Inv_Info", 8), Col("Inv_Type", T::SmallInt),
                Col("Inv_Money", T::Money)},
               "",
               {}});
  t.push_back({"Invoice_Total",
               {Txt("Invoice_No"), Txt("Inv_Begin_NO"), Txt("Inv_End_NO"), Col("Begin_Date", T::Date),
                Col("End_Date", T::Date), Txt("InvoiceNum"), Txt("RetreatNum"), Txt("InvalidNum"),
                Col("InvoiceMoney", T::Money), Col("RetreatMoney", T::Money)},
               "",
               {{"Invoice_No", "Invoice_No;Inv_Begin_NO"}}});
  t.push_back({"Tax_Date", {Col("StartDate", T::Date), Col("endDate", T::Date), Txt("DeclareTaxNo")}, "", {}});
  // Rolls the tax server counts as surrendered while the collector still
  // holds them.
  t.push_back(
      {"Surrendered_Roll", {Txt("Invoice_NO"), Txt("Inv_Begin_NO")}, "", {{"Invoice_NO", "Invoice_NO;Inv_Begin_NO"}}});
  return t;
}

// Holds only five of the main tables. Invoices being staged in TempInvoice have no place here, and
// sys_UserInfo gets its longer form.
std::vector<TableDef> BuildBackupTables() {
  std::vector<TableDef> t;
  t.push_back(InvoiceTable("Invoice"));
  t.push_back(InvoiceDtlTable("Invoice_Dtl"));
  t.push_back(InvoiceAreaTable());
  t.push_back({"sys_UserInfo", UserInfoColumns(true), "", {}});
  t.push_back(InvInfoTable());
  return t;
}

// Quotes inside the name are not doubled, so a name must not contain one.
std::string QuotedName(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The column clause: its type and the rule that keeps the value to what the
// column means, as Access refuses a value that does not fit its column.
std::string ColumnSql(const ColumnDef& c, bool isKey) {
  const std::string q = QuotedName(c.name);
  std::string s = q;
  switch (c.type) {
    case T::Text:
      // Tax_NO becomes "Tax_NO" TEXT CHECK (length("Tax_NO") <= 30). A NULL passes, because a
      // CHECK refuses only what is false and a comparison with NULL is not.
      s += " TEXT CHECK (length(" + q + ") <= " + std::to_string(c.width) + ")";
      break;
    case T::Memo:
      s += " TEXT";
      break;
    case T::SmallInt:
    case T::Integer:
      // NULL has to be allowed by name here: typeof(NULL) is 'null', which makes the comparison
      // plainly false. A value such as 1.5 stays a real and is refused.
      s += " INTEGER CHECK (" + q + " IS NULL OR typeof(" + q + ") = 'integer')";
      break;
    case T::AutoId:
      // AUTOINCREMENT keeps the number of a deleted row from being given out again. SQLite cannot
      // add such a column to an existing table, so it has to be there from creation.
      s += " INTEGER PRIMARY KEY AUTOINCREMENT";
      break;
    case T::Bool:
      s += " INTEGER CHECK (" + q + " IN (0, 1))";
      break;
    case T::Money:
      // 12.34 yuan has to arrive as 1234; passing 12.34 itself is refused, which catches a writer
      // that forgot to convert to fen.
      s += " INTEGER CHECK (" + q + " IS NULL OR typeof(" + q + ") = 'integer')";
      break;
    case T::Float:
      s += " REAL";
      break;
    case T::Date:
      // GLOB matches the whole text, so '2005-03-07' passes while '2005-3-7' and an empty text are
      // refused. The fixed width is what makes text order the same as time order. The pattern
      // checks the shape, not the calendar.
      s += " TEXT CHECK (" + q + " GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]' OR " + q +
           " GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]')";
      break;
  }
  // SQLite lets NULL into the columns of a composite primary key unless NOT NULL is written out.
  if (isKey) s += " NOT NULL";
  return s;
}

}  // namespace

// Finds "payee" for "Payee" too. The pointer leads into this table's own column list and is valid
// only as long as that list is unchanged; nullptr means no such column.
const ColumnDef* TableDef::Column(std::string_view columnName) const {
  for (const auto& c : columns) {
    // Equal lengths are what make the indexing of columnName below stay in range.
    if (c.name.size() != columnName.size()) continue;
    bool same = true;
    for (size_t i = 0; i < c.name.size() && same; ++i) {
      // The cast is needed because tolower is undefined for negative values, which a plain char
      // can hold for bytes above 127.
      same = std::tolower(static_cast<unsigned char>(c.name[i])) ==
             std::tolower(static_cast<unsigned char>(columnName[i]));
    }
    if (same) return &c;
  }
  return nullptr;
}

// Built on the first call and kept until the program ends, so references and pointers into it can
// be held.
const std::vector<TableDef>& MainTables() {
  static const std::vector<TableDef> tables = BuildMainTables();
  return tables;
}

const std::vector<TableDef>& BackupTables() {
  static const std::vector<TableDef> tables = BuildBackupTables();
  return tables;
}

// The answer points into the list passed in. Take care which list that is: sys_UserInfo exists in
// both, with different columns.
const TableDef* FindTable(const std::vector<TableDef>& tables, std::string_view name) {
  for (const auto& t : tables) {
    if (t.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(t.name[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (same) return &t;
  }
  return nullptr;
}

std::vector<std::string> SplitFieldList(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    size_t p = list.find(';');
    std::string_view part = list.substr(0, p);
    // Skips empty parts, so "A;;B;" gives A and B, and an empty list gives no names.
    if (!part.empty()) out.emplace_back(part);
    // Has to come before the step below: npos + 1 wraps to 0, nothing would be removed and the
    // loop would not end.
    if (p == std::string_view::npos) break;
    list.remove_prefix(p + 1);
  }
  return out;
}

// "Begin_Date;End_Date" becomes "Begin_Date", "End_Date", each quoted by itself.
static std::string ColumnListSql(std::string_view list) {
  std::string s;
  for (const auto& name : SplitFieldList(list)) s += (s.empty() ? "" : ", ") + QuotedName(name);
  return s;
}

// IF NOT EXISTS leaves a table that is already there as it is, whatever its columns; bringing
// those up to date is left to CreateOrUpgrade.
std::string CreateTableSql(const TableDef& table) {
  const auto keys = SplitFieldList(table.primaryKey);
  std::set<std::string> keySet(keys.begin(), keys.end());
  std::string s = "CREATE TABLE IF NOT EXISTS " + QuotedName(table.name) + " (";
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (i) s += ", ";
    s += ColumnSql(table.columns[i], keySet.count(table.columns[i].name) > 0);
  }
  // Tables without a key string get no clause here, among them the list tables, whose ID column
  // declares the key itself.
  if (!keys.empty()) s += ", PRIMARY KEY (" + ColumnListSql(table.primaryKey) + ")";
  s += ")";
  return s;
}

// Every failure returns before Commit, so a partly upgraded set of tables is not committed.
// Running it again on a complete database adds nothing.
int CreateOrUpgrade(Database& db, const std::vector<TableDef>& tables) {
  Transaction tx(db);
  if (!tx.IsActive()) return tx.Status();
  RowSet rows;
  for (const auto& table : tables) {
    int rc = db.Exec(CreateTableSql(table));
    if (rc < 0) return rc;
    // A database from an older program lacks the columns added since; add
    // them, so that every writer finds what the definitions promise.
    // The name comes from the definitions above, never from outside.
    rc = db.Query("PRAGMA table_info(" + QuotedName(table.name) + ")", {}, rows);
    if (rc < 0) return rc;
    std::set<std::string> present;
    for (size_t r = 0; r < rows.RowCount(); ++r) {
      std::string n = AsText(rows.At(r, "name"));
      // SQLite takes TradeTYpe and tradetype for the same column. Without lowering both sides, a
      // different spelling would look missing and the ALTER would fail on a duplicate name.
      for (auto& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      present.insert(n);
    }
    for (const auto& col : table.columns) {
      std::string lower = col.name;
      for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (present.count(lower)) continue;
      // Passes false even for a key column, since SQLite refuses to add a NOT NULL column without
      // a default. Existing rows get NULL in the new column, which the checks let through.
      rc = db.Exec("ALTER TABLE " + QuotedName(table.name) + " ADD COLUMN " + ColumnSql(col, false));
      if (rc < 0) return rc;
    }
    for (const auto& index : table.indexes) {
      if (index.columns == "ID") continue;  // the row number is its own index
      // IF NOT EXISTS goes by the name alone: an index whose columns change here under its old
      // name stays as it was in existing databases.
      std::string sql = std::string("CREATE ") + (index.isUnique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
                        QuotedName(table.name + "_" + index.name) + " ON " + QuotedName(table.name) + " (" +
                        ColumnListSql(index.columns) + ")";
      // A unique index fails here when the stored rows already hold duplicates, and that ends the
      // whole upgrade.
      rc = db.Exec(sql);
      if (rc < 0) return rc;
    }
  }
  return tx.Commit();
}

// Compares names only, so a changed type, width, check or index column list does not count as a
// needed upgrade.
int NeedsUpgrade(Database& db, const std::vector<TableDef>& tables) {
  auto lower = [](std::string text) {
    for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
  };
  RowSet rows;
  int rc = db.Query("SELECT type, name FROM sqlite_master", {}, rows);
  if (rc < 0) return rc;
  std::set<std::string> tablesThere;
  std::set<std::string> indexesThere;
  // The names are copied into the two sets because rows is used again for each table's columns
  // below.
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    const std::string type = AsText(rows.At(r, size_t{0}));
    (type == "table" ? tablesThere : indexesThere).insert(lower(AsText(rows.At(r, size_t{1}))));
  }
  for (const auto& table : tables) {
    if (!tablesThere.count(lower(table.name))) return 1;
    rc = db.Query("PRAGMA table_info(" + QuotedName(table.name) + ")", {}, rows);
    if (rc < 0) return rc;
    std::set<std::string> present;
    for (size_t r = 0; r < rows.RowCount(); ++r) present.insert(lower(AsText(rows.At(r, "name"))));
    for (const auto& col : table.columns) {
      if (!present.count(lower(col.name))) return 1;
    }
    for (const auto& index : table.indexes) {
      // Has to match the skip in CreateOrUpgrade. That index is never created, so looking for it
      // would report an upgrade as needed every time.
      if (index.columns == "ID") continue;
      if (!indexesThere.count(lower(table.name + "_" + index.name))) return 1;
    }
  }
  return 0;
}

}  // namespace desk::db
