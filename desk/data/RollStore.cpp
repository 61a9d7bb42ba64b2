#include "data/RollStore.h"

namespace desk {

int RollStore::Rebuild(const std::vector<RollRow>& rolls, const std::string& currentCode,
                       const std::string& currentNo) {
  db::Transaction tx(m_db);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc = m_db.Exec("Delete From Invoice_Area");
  if (rc < 0) return rc;
  for (const RollRow& roll : rolls) {
    db::RowSet known;
    if (m_db.Query("Select Invoice_NO From Invoice_Area Where Invoice_NO = ? And Inv_Begin_NO = ?",
                   {roll.Invoice_NO, roll.Inv_Begin_NO}, known) > 0) {
      continue;
    }
    rc = m_db.Exec(
        "Insert Into Invoice_Area (Invoice_NO, Inv_Begin_NO, Inv_End_NO, Inv_MAC, Is_Over, Inv_Property, MacNO) "
        "Values (?, ?, ?, ?, 0, ?, ?)",
        {roll.Invoice_NO, roll.Inv_Begin_NO, roll.Inv_End_NO, roll.Inv_MAC, roll.Inv_Property, roll.MacNO});
    if (rc < 0) return rc;
  }
  if ((rc = m_db.Exec("Update Invoice_Area Set Is_CurrUser = 0")) < 0) return rc;
  if (!currentNo.empty() &&
      (rc = m_db.Exec("Update Invoice_Area Set Is_CurrUser = 1, Is_Over = 0 Where Invoice_NO = ? And "
                      "Inv_Begin_NO <= ? And Inv_End_NO >= ?",
                      {currentCode, currentNo, currentNo})) < 0) {
    return rc;
  }
  return tx.Commit();
}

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

int RollStore::ListOpenOf(const std::string& machineNo, std::vector<RollRow>& rows) {
  return Select("Where Is_Over = 0 And MacNO = ? Order By rowid", {machineNo}, rows);
}

bool RollStore::HoldsNumber(const std::string& code, const std::string& invNo) {
  db::RowSet rows;
  return m_db.Query(
             "Select Invoice_NO From Invoice_Area Where Invoice_NO = ? And Inv_Begin_NO <= ? And Inv_End_NO >= ?",
             {code, invNo, invNo}, rows) > 0;
}

int RollStore::CountOpen() {
  db::RowSet rows;
  const int rc = m_db.Query("Select Count(*) As CountNum From Invoice_Area Where Is_Over = 0", {}, rows);
  if (rc < 0) return rc;
  return rc > 0 ? static_cast<int>(db::AsInt(rows.At(0, 0))) : 0;
}

int RollStore::CurrentRoll(RollRow& row) {
  std::vector<RollRow> rows;
  const int rc = Select("Where Is_CurrUser = 1 Order By rowid", {}, rows);
  if (rc <= 0) return rc;
  row = rows.front();
  return 1;
}

}  // namespace desk
