/*
 * Works on the backup database: the card's row in sys_UserInfo, and the invoices with their lines
 * in Invoice and Invoice_Dtl. A new card gets its row and its verification data together, later
 * calls update that row or its flags, and the invoice readers fetch a machine's invoices for a
 * period. Single-row reads go through the data module's shared BKRun_Query, so their values are
 * copied out at once, while the invoice readers use row sets of the caller or their own.
 */
#include "data/CardBackupStore.h"

#include <cstdlib>

#include "core/Money.h"
#include "data/Dataset.h"

namespace desk {

namespace {

// Column names cannot be bound as parameters; choosing between two fixed names keeps caller text
// out of the statement.
const char* FlagColumn(CardFlag flag) { return flag == CardFlag::SetInvFlag ? "SetInvFlag" : "SetYJFlag"; }

}  // namespace

// Reads the result in place from the shared query object and copies it into `row` before another
// statement can replace it. `row` stays untouched when the answer is false.
bool CardBackupStore::Find(const std::string& cardNo, CardRow& row) {
  if (m_dm.BkOpenSQL("Select TaxCardNO, YJFlag, YjBeginDate, YjEndDate, MacInfo From sys_UserInfo Where TaxCardNO = ?",
                     {cardNo}) <= 0) {
    return false;
  }
  const db::RowSet& found = m_dm.BKRun_Query;
  row.YJFlag = db::AsBool(found.At(0, "YJFlag"));
  row.YjBeginDate = db::AsText(found.At(0, "YjBeginDate"));
  row.YjEndDate = db::AsText(found.At(0, "YjEndDate"));
  row.MacInfo = db::AsText(found.At(0, "MacInfo"));
  return true;
}

// Leaves the dates, YJFlag and MacInfo unset; AddWithVerification fills them in the same
// transaction.
int CardBackupStore::Add(const std::string& cardNo) {
  return m_dm.BkExeSQL("Insert Into sys_UserInfo (TaxCardNO, SetInvFlag, SetYJFlag) Values (?, 1, 1)", {cardNo});
}

int CardBackupStore::ModifyVerification(const std::string& cardNo, const std::string& beginIso,
                                        const std::string& endIso, bool isYjFlag, const std::string& macInfo) {
  return m_dm.BkExeSQL(
      "Update sys_UserInfo Set YjBeginDate = ?, YjEndDate = ?, YJFlag = ?, MacInfo = ? Where TaxCardNO = ?",
      {beginIso, endIso, int64_t{isYjFlag ? 1 : 0}, macInfo, cardNo});
}

int CardBackupStore::AddWithVerification(const std::string& cardNo, const std::string& beginIso,
                                         const std::string& endIso, bool isYjFlag, const std::string& macInfo) {
  db::Database& conn = m_dm.BkConnection();
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc = Add(cardNo);
  if (rc >= 0) rc = ModifyVerification(cardNo, beginIso, endIso, isYjFlag, macInfo);
  if (rc < 0) return rc;
  // An update that matched no row is no database error, yet the new row would lack its dates.
  // Leaving before the commit keeps neither.
  if (rc == 0) return db::kDbNoRow;
  return tx.Commit();
}

// False may mean a cleared flag, a card without a row or a failed read; the caller cannot tell
// them apart.
bool CardBackupStore::ReadFlag(const std::string& cardNo, CardFlag flag) {
  if (m_dm.BkOpenSQL(std::string("Select ") + FlagColumn(flag) + " From sys_UserInfo Where TaxCardNO = ?", {cardNo}) <=
      0) {
    return false;
  }
  return db::AsBool(m_dm.BKRun_Query.At(0, 0));
}

// Answers 0 when the card has no row, since no row is created here.
int CardBackupStore::SetFlag(const std::string& cardNo, CardFlag flag, bool value) {
  return m_dm.BkExeSQL(std::string("Update sys_UserInfo Set ") + FlagColumn(flag) + " = ? Where TaxCardNO = ?",
                       {int64_t{value ? 1 : 0}, cardNo});
}

// The end is excluded, so a period that starts with its `fromIso` included can follow one ending
// at that same moment without an invoice counted twice.
int CardBackupStore::InvoicesBetween(const std::string& machineNo, const std::string& fromIso, bool isFromIncluded,
                                     const std::string& toIso, db::RowSet& invoices, db::RowSet& firstLines) {
  invoices.Clear();
  firstLines.Clear();
  const std::string sql = std::string("Select * From Invoice Where MAC_NO = ? And Invoice_Date ") +
                          (isFromIncluded ? ">=" : ">") + " ? And Invoice_Date < ? Order By Inv_No, Invoice_NO";
  const int count = m_dm.BkConnection().Query(sql, {machineNo, fromIso, toIso}, invoices);
  // Without an invoice there is no row 0 to take the keys from, and `firstLines` stays empty.
  if (count <= 0) return count;
  m_dm.BkConnection().Query("Select * From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ? Order By Item_NO",
                            {invoices.At(0, "Inv_No"), invoices.At(0, "Invoice_NO")}, firstLines);
  return count;
}

// Reads the heads first, then the lines of each with a query of its own. Everything is collected
// in a local list and moved to `out` at the end, so a failure halfway leaves `out` empty, not
// partly filled.
int CardBackupStore::ReadInvoices(const std::string& machineNo, const std::string& fromIso, bool isFromIncluded,
                                  const std::string& toIso, std::vector<BackupInvoice>& out) {
  out.clear();
  db::Database& db = m_dm.BkConnection();
  db::RowSet heads;
  // The cast sorts the numbers by value; compared as text, "10" would come before "9".
  const std::string sql =
      std::string(
          "Select Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Invoice_Money, Check_Code, Old_Inv_No, "
          "Customer, UserName, String10 From Invoice Where MAC_NO = ? And Invoice_Date ") +
      (isFromIncluded ? ">=" : ">") +
      " ? And Invoice_Date < ? Order By Inv_No, CAST(Invoice_NO AS INTEGER), Invoice_Type";
  int rc = db.Query(sql, {machineNo, fromIso, toIso}, heads);
  if (rc < 0) return rc;
  std::vector<BackupInvoice> read;
  for (size_t i = 0; i < heads.RowCount(); ++i) {
    BackupInvoice inv;
    inv.Inv_No = db::AsText(heads.At(i, size_t{0}));
    // The text is kept beside the parsed number because the lines are looked up with it as stored:
    // "00012345" parses to 12345 but is bound with its zeros. A text without leading digits parses
    // to 0.
    const std::string number = db::AsText(heads.At(i, size_t{1}));
    inv.Invoice_NO = std::strtoll(number.c_str(), nullptr, 10);
    inv.Invoice_Type = static_cast<int>(db::AsInt(heads.At(i, size_t{2})));
    inv.Invoice_Date = db::AsText(heads.At(i, size_t{3}));
    inv.Invoice_MoneyFen = db::AsInt(heads.At(i, size_t{4}));
    inv.Check_Code = db::AsText(heads.At(i, size_t{5}));
    inv.Old_Inv_No = db::AsText(heads.At(i, size_t{6}));
    inv.Customer = db::AsText(heads.At(i, size_t{7}));
    inv.UserName = db::AsText(heads.At(i, size_t{8}));
    inv.String10 = db::AsText(heads.At(i, size_t{9}));
    db::RowSet lines;
    // The type belongs to the key here, so lines stored under the same code and number with
    // another type are not mixed in.
    rc = db.Query(
        "Select ItemCName, Item_Num, Item_Price, Item_Money, ItemTaxIndex, Product_NO From Invoice_Dtl Where Inv_No = "
        "? "
        "And Invoice_NO = ? And Invoice_Type = ? Order By Item_NO",
        {inv.Inv_No, number, int64_t{inv.Invoice_Type}}, lines);
    if (rc < 0) return rc;
    for (size_t l = 0; l < lines.RowCount(); ++l) {
      BackupLine line;
      line.ItemCName = db::AsText(lines.At(l, size_t{0}));
      line.Item_Num = db::AsText(lines.At(l, size_t{1}));
      // The price is converted from yuan, 12.5 becoming 1250 fen, while the line's money is taken
      // over as the whole number stored.
      line.Item_PriceFen = db::RealYuanToFen(lines.At(l, size_t{2}));
      line.Item_MoneyFen = db::AsInt(lines.At(l, size_t{3}));
      line.ItemTaxIndex = db::AsText(lines.At(l, size_t{4}));
      line.Product_No = db::AsText(lines.At(l, size_t{5}));
      inv.lines.push_back(line);
    }
    read.push_back(std::move(inv));
  }
  out = std::move(read);
  return static_cast<int>(out.size());
}

// Moves only the end of the period and sets both flags; YjBeginDate and MacInfo keep their values.
int CardBackupStore::MarkVerified(const std::string& cardNo, const std::string& endIso) {
  return m_dm.BkExeSQL("Update sys_UserInfo Set SetYJFlag = 1, YjEndDate = ?, YJFlag = 1 Where TaxCardNO = ?",
                       {endIso, cardNo});
}

}  // namespace desk
