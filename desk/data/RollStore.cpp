/*
 * Keeps the invoice rolls of one database: the held ones in Invoice_Area, bought ranges in
 * NetInvoice, usage totals in Invoice_Total and the rolls taken back in Surrendered_Roll. A roll
 * is identified by its code and first number together, and storing one means deleting that pair
 * and inserting it again inside a transaction that counts only once Commit is reached. Full
 * Invoice_Area rows are read through Select, which the list and find methods share. Integer
 * results below zero are failures, while the bool lookups answer false for a failed query as well
 * as for no match. Rebuild takes its marks from the caller's list and does not look at
 * Surrendered_Roll, so MarkSurrenderedUsedUp has to run after it.
 */
#include "data/RollStore.h"

namespace desk {

int RollStore::Rebuild(const std::vector<RollRow>& rolls, const std::string& currentCode,
                       const std::string& currentNo) {
  db::Transaction tx(m_db);
  // A transaction that did not start may still report kDbOk; kDbError then stands in, so the
  // caller never takes the refusal for success.
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc = m_db.Exec("Delete From Invoice_Area");
  if (rc < 0) return rc;
  for (const RollRow& roll : rolls) {
    // The first entry of a pair wins. If a code is listed from 00000001 to 00000100 and again from
    // 00000001 to 00000200, the roll ends at 00000100.
    db::RowSet known;
    if (m_db.Query("Select Invoice_NO From Invoice_Area Where Invoice_NO = ? And Inv_Begin_NO = ?",
                   {roll.Invoice_NO, roll.Inv_Begin_NO}, known) > 0) {
      continue;
    }
    rc = m_db.Exec(
        "Insert Into Invoice_Area (Invoice_NO, Inv_Begin_NO, Inv_End_NO, Inv_MAC, Is_Over, Inv_Property, MacNO) "
        "Values (?, ?, ?, ?, ?, ?, ?)",
        {roll.Invoice_NO, roll.Inv_Begin_NO, roll.Inv_End_NO, roll.Inv_MAC, int64_t{roll.Is_Over ? 1 : 0},
         roll.Inv_Property, roll.MacNO});
    if (rc < 0) return rc;
  }
  // The insert above leaves Is_CurrUser out, so every row gets a definite 0 here before one roll
  // is marked.
  if ((rc = m_db.Exec("Update Invoice_Area Set Is_CurrUser = 0")) < 0) return rc;
  // The numbers are bound as text and rely on their fixed eight digits: 00000150 falls within
  // 00000101 to 00000200, but an unpadded 150 would not compare that way as text. Is_Over is
  // forced to 0 even if the list called the roll used up. When no roll holds the number, nothing
  // is marked and the rebuild still succeeds.
  if (!currentNo.empty() &&
      (rc = m_db.Exec("Update Invoice_Area Set Is_CurrUser = 1, Is_Over = 0 Where Invoice_NO = ? And "
                      "Inv_Begin_NO <= ? And Inv_End_NO >= ?",
                      {currentCode, currentNo, currentNo})) < 0) {
    return rc;
  }
  return tx.Commit();
}

// The clause is joined to the SQL as it stands, so it must be fixed text with every value passed
// through `params`. `rows` is cleared first and is therefore empty after a failure.
int RollStore::Select(std::string_view whereAndOrder, const db::Params& params, std::vector<RollRow>& rows) {
  rows.clear();
  db::RowSet found;
  std::string sql =
      "Select Invoice_NO, Inv_Begin_NO, Inv_End_NO, Inv_MAC, Inv_Property, MacNO, Is_CurrUser, Is_Over "
      "From Invoice_Area ";
  sql += whereAndOrder;
  const int rc = m_db.Query(sql, params, found);
  if (rc < 0) return rc;
  for (size_t r = 0; r < found.RowCount(); ++r) {
    RollRow roll;
    roll.Invoice_NO = db::AsText(found.At(r, "Invoice_NO"));
    roll.Inv_Begin_NO = db::AsText(found.At(r, "Inv_Begin_NO"));
    roll.Inv_End_NO = db::AsText(found.At(r, "Inv_End_NO"));
    roll.Inv_MAC = db::AsText(found.At(r, "Inv_MAC"));
    roll.Inv_Property = db::AsText(found.At(r, "Inv_Property"));
    roll.MacNO = db::AsText(found.At(r, "MacNO"));
    roll.Is_CurrUser = db::AsBool(found.At(r, "Is_CurrUser"));
    roll.Is_Over = db::AsBool(found.At(r, "Is_Over"));
    rows.push_back(std::move(roll));
  }
  return static_cast<int>(rows.size());
}

int RollStore::List(std::vector<RollRow>& rows) { return Select("Order By Invoice_NO, Inv_Begin_NO", {}, rows); }

// Stored order is rowid order, and a roll rewritten by Put is a new row that may change its place
// in it.
int RollStore::ListOpenOf(const std::string& machineNo, std::vector<RollRow>& rows) {
  return Select("Where Is_Over = 0 And MacNO = ? Order By rowid", {machineNo}, rows);
}

// Coalesce lets a roll whose Is_Over was never set count as open. The Surrendered_Roll test
// excludes a roll taken back even before MarkSurrenderedUsedUp has marked it.
bool RollStore::HoldsNumber(const std::string& code, const std::string& invNo) {
  db::RowSet rows;
  return m_db.Query(
             "Select Invoice_NO From Invoice_Area Where Invoice_NO = ? And Inv_Begin_NO <= ? And Inv_End_NO >= ? "
             "And Coalesce(Is_Over, 0) = 0 And Not Exists (Select 1 From Surrendered_Roll s Where s.Invoice_NO = "
             "Invoice_Area.Invoice_NO And s.Inv_Begin_NO = Invoice_Area.Inv_Begin_NO)",
             {code, invNo, invNo}, rows) > 0;
}

int RollStore::CountOpen() {
  db::RowSet rows;
  const int rc = m_db.Query("Select Count(*) As CountNum From Invoice_Area Where Is_Over = 0", {}, rows);
  if (rc < 0) return rc;
  // Query returns the number of result rows, one for a Count; the count itself is in the first
  // cell.
  return rc > 0 ? static_cast<int>(db::AsInt(rows.At(0, 0))) : 0;
}

// `row` is left untouched when the answer is false.
bool RollStore::Find(const std::string& code, const std::string& beginNo, RollRow& row) {
  std::vector<RollRow> rows;
  if (Select("Where Invoice_NO = ? And Inv_Begin_NO = ?", {code, beginNo}, rows) <= 0) return false;
  row = rows.front();
  return true;
}

// Deleting first lets the same call add or edit, and a failed insert does not cost the roll its
// old row.
int RollStore::Put(const RollRow& row) {
  db::Transaction tx(m_db);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc = m_db.Exec("Delete From Invoice_Area Where Invoice_NO = ? And Inv_Begin_NO = ?",
                     {row.Invoice_NO, row.Inv_Begin_NO});
  if (rc < 0) return rc;
  rc = m_db.Exec(
      "Insert Into Invoice_Area (Invoice_NO, Inv_Begin_NO, Inv_End_NO, Inv_MAC, Is_Over, Is_CurrUser, Inv_Property, "
      "MacNO) Values (?, ?, ?, ?, ?, ?, ?, ?)",
      {row.Invoice_NO, row.Inv_Begin_NO, row.Inv_End_NO, row.Inv_MAC, int64_t{row.Is_Over ? 1 : 0},
       int64_t{row.Is_CurrUser ? 1 : 0}, row.Inv_Property, row.MacNO});
  if (rc < 0) return rc;
  return tx.Commit();
}

int RollStore::Remove(const std::string& code, const std::string& beginNo) {
  return m_db.Exec("Delete From Invoice_Area Where Invoice_NO = ? And Inv_Begin_NO = ?", {code, beginNo});
}

// Marks on other rolls stay as they are, so moving the in-use mark takes a second call for the
// roll that had it. A pair that matches no row also gives kDbOk.
int RollStore::SetMarks(const std::string& code, const std::string& beginNo, bool isCurrUser, bool isOver) {
  const int rc =
      m_db.Exec("Update Invoice_Area Set Is_CurrUser = ?, Is_Over = ? Where Invoice_NO = ? And Inv_Begin_NO = ?",
                {int64_t{isCurrUser ? 1 : 0}, int64_t{isOver ? 1 : 0}, code, beginNo});
  return rc < 0 ? rc : db::kDbOk;
}

// SQL substr counts from 1: for the code 123456789012 the digits compared are 89.
bool RollStore::FindByKind(const std::string& kindDigits, const std::string& beginNo, RollRow& row) {
  std::vector<RollRow> rows;
  if (Select("Where substr(Invoice_NO, 8, 2) = ? And Inv_Begin_NO = ? Order By rowid", {kindDigits, beginNo}, rows) <=
      0)
    return false;
  row = rows.front();
  return true;
}

// Unlike HoldsNumber, this also finds rolls that are used up or surrendered.
bool RollStore::FindHolding(const std::string& code, const std::string& invNo, RollRow& row) {
  std::vector<RollRow> rows;
  if (Select("Where Invoice_NO = ? And Inv_Begin_NO <= ? And Inv_End_NO >= ? Order By rowid", {code, invNo, invNo},
             rows) <= 0)
    return false;
  row = rows.front();
  return true;
}

bool RollStore::NewestTradeTypeOfKind(const std::string& kindDigits, int& tradeType) {
  db::RowSet rows;
  // In the Invoice table Inv_No is the code and Invoice_NO the number, whereas Invoice_Area keeps
  // the code in Invoice_NO. The stored date texts sort in time order because year, month and day
  // come first at fixed width.
  if (m_db.Query("Select Trade_Type From Invoice Where substr(Inv_No, 8, 2) = ? Order By Invoice_Date Desc Limit 1",
                 {kindDigits}, rows) <= 0)
    return false;
  tradeType = static_cast<int>(db::AsInt(rows.At(0, 0)));
  return true;
}

bool RollStore::NewestInvoice(std::string& code, std::string& number) {
  db::RowSet rows;
  if (m_db.Query("Select Inv_No, Invoice_NO From Invoice Order By Invoice_Date Desc Limit 1", {}, rows) <= 0)
    return false;
  code = db::AsText(rows.At(0, 0));
  number = db::AsText(rows.At(0, 1));
  return true;
}

int RollStore::ListPending(std::vector<RollRow>& rows) {
  rows.clear();
  db::RowSet found;
  const int rc = m_db.Query(
      "Select Invoice_NO, Inv_Begin_NO, Inv_End_NO From NetInvoice Where Not Is_Over Order By rowid", {}, found);
  if (rc < 0) return rc;
  for (size_t r = 0; r < found.RowCount(); ++r) {
    RollRow roll;
    roll.Invoice_NO = db::AsText(found.At(r, 0));
    roll.Inv_Begin_NO = db::AsText(found.At(r, 1));
    roll.Inv_End_NO = db::AsText(found.At(r, 2));
    // The property is set here rather than read, matching the value PutPending stores.
    roll.Inv_Property = "00";
    rows.push_back(std::move(roll));
  }
  return static_cast<int>(rows.size());
}

int RollStore::PutPending(const std::string& code, const std::string& beginNo, const std::string& endNo) {
  db::Transaction tx(m_db);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  // Runs inside the transaction opened above. Removing 0 rows is normal for a new range; only a
  // negative status stops the call.
  int rc = RemovePending(code, beginNo);
  if (rc < 0) return rc;
  rc = m_db.Exec(
      "Insert Into NetInvoice (Invoice_NO, Inv_Begin_NO, Inv_End_NO, Is_Over, Inv_Property) Values (?, ?, ?, 0, '00')",
      {code, beginNo, endNo});
  if (rc < 0) return rc;
  return tx.Commit();
}

int RollStore::RemovePending(const std::string& code, const std::string& beginNo) {
  return m_db.Exec("Delete From NetInvoice Where Invoice_NO = ? And Inv_Begin_NO = ?", {code, beginNo});
}

int RollStore::ReplaceTotals(const Totals& t) {
  db::Transaction tx(m_db);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc =
      m_db.Exec("Delete From Invoice_Total Where Invoice_No = ? And Inv_Begin_NO = ?", {t.Invoice_No, t.Inv_Begin_NO});
  if (rc < 0) return rc;
  // A missing date is stored as NULL, since an empty text would sort before every real date. The
  // return type is spelled out because the two branches return different types.
  auto dateOrNull = [](const std::string& date) -> db::Value {
    if (date.empty()) return db::Null{};
    return date;
  };
  rc = m_db.Exec(
      "Insert Into Invoice_Total (Invoice_No, Inv_Begin_NO, Inv_End_NO, Begin_Date, End_Date, InvoiceNum, RetreatNum, "
      "InvalidNum, InvoiceMoney, RetreatMoney) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {t.Invoice_No, t.Inv_Begin_NO, t.Inv_End_NO, dateOrNull(t.Begin_Date), dateOrNull(t.End_Date), t.InvoiceNum,
       t.RetreatNum, t.InvalidNum, t.InvoiceMoneyFen, t.RetreatMoneyFen});
  if (rc < 0) return rc;
  return tx.Commit();
}

bool RollStore::FindTotals(const std::string& code, const std::string& beginNo, Totals& t) {
  db::RowSet rows;
  if (m_db.Query("Select Invoice_No, Inv_Begin_NO, Inv_End_NO, Begin_Date, End_Date, InvoiceNum, RetreatNum, "
                 "InvalidNum, InvoiceMoney, RetreatMoney From Invoice_Total Where Invoice_No = ? And Inv_Begin_NO = ?",
                 {code, beginNo}, rows) <= 0)
    return false;
  // Cells are read by position, so the select list and these indexes must change together.
  t.Invoice_No = db::AsText(rows.At(0, 0));
  t.Inv_Begin_NO = db::AsText(rows.At(0, 1));
  t.Inv_End_NO = db::AsText(rows.At(0, 2));
  t.Begin_Date = db::AsText(rows.At(0, 3));
  t.End_Date = db::AsText(rows.At(0, 4));
  t.InvoiceNum = db::AsText(rows.At(0, 5));
  t.RetreatNum = db::AsText(rows.At(0, 6));
  t.InvalidNum = db::AsText(rows.At(0, 7));
  t.InvoiceMoneyFen = db::AsInt(rows.At(0, 8));
  t.RetreatMoneyFen = db::AsInt(rows.At(0, 9));
  return true;
}

// Deleting first keeps one row per roll however often it is reported. Invoice_Area is not touched
// here.
int RollStore::AddSurrendered(const std::string& code, const std::string& beginNo) {
  db::Transaction tx(m_db);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc = m_db.Exec("Delete From Surrendered_Roll Where Invoice_NO = ? And Inv_Begin_NO = ?", {code, beginNo});
  if (rc < 0) return rc;
  rc = m_db.Exec("Insert Into Surrendered_Roll (Invoice_NO, Inv_Begin_NO) Values (?, ?)", {code, beginNo});
  if (rc < 0) return rc;
  return tx.Commit();
}

// Also takes the in-use mark away, so CurrentRoll may find no roll afterwards. Running it again
// changes nothing further, as the Surrendered_Roll rows stay.
int RollStore::MarkSurrenderedUsedUp() {
  const int rc = m_db.Exec(
      "Update Invoice_Area Set Is_Over = 1, Is_CurrUser = 0 Where Exists (Select 1 From Surrendered_Roll s Where "
      "s.Invoice_NO = Invoice_Area.Invoice_NO And s.Inv_Begin_NO = Invoice_Area.Inv_Begin_NO)");
  return rc < 0 ? rc : db::kDbOk;
}

int RollStore::CurrentRoll(RollRow& row) {
  std::vector<RollRow> rows;
  const int rc = Select("Where Is_CurrUser = 1 Order By rowid", {}, rows);
  // Passes on 0 for no marked roll and a negative status for a failure, which keeps the two apart.
  // If several rolls are marked, the lowest rowid is taken.
  if (rc <= 0) return rc;
  row = rows.front();
  return 1;
}

}  // namespace desk
