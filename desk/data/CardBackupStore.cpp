#include "data/CardBackupStore.h"

namespace desk {

namespace {

const char* FlagColumn(CardFlag flag) { return flag == CardFlag::SetInvFlag ? "SetInvFlag" : "SetYJFlag"; }

}  // namespace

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
  if (rc == 0) return db::kDbNoRow;
  return tx.Commit();
}

bool CardBackupStore::ReadFlag(const std::string& cardNo, CardFlag flag) {
  if (m_dm.BkOpenSQL(std::string("Select ") + FlagColumn(flag) + " From sys_UserInfo Where TaxCardNO = ?", {cardNo}) <=
      0) {
    return false;
  }
  return db::AsBool(m_dm.BKRun_Query.At(0, 0));
}

int CardBackupStore::SetFlag(const std::string& cardNo, CardFlag flag, bool value) {
  return m_dm.BkExeSQL(std::string("Update sys_UserInfo Set ") + FlagColumn(flag) + " = ? Where TaxCardNO = ?",
                       {int64_t{value ? 1 : 0}, cardNo});
}

int CardBackupStore::InvoicesBetween(const std::string& machineNo, const std::string& fromIso, bool isFromIncluded,
                                     const std::string& toIso, db::RowSet& invoices, db::RowSet& firstLines) {
  invoices.Clear();
  firstLines.Clear();
  const std::string sql = std::string("Select * From Invoice Where MAC_NO = ? And Invoice_Date ") +
                          (isFromIncluded ? ">=" : ">") + " ? And Invoice_Date < ? Order By Inv_No, Invoice_NO";
  const int count = m_dm.BkConnection().Query(sql, {machineNo, fromIso, toIso}, invoices);
  if (count <= 0) return count;
  m_dm.BkConnection().Query("Select * From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ? Order By Item_NO",
                            {invoices.At(0, "Inv_No"), invoices.At(0, "Invoice_NO")}, firstLines);
  return count;
}

}  // namespace desk
