/*
 * Adds announced rolls to the NetInvoice table and reads them back, a roll being known by its code
 * and first number together. AddMissing asks Has before each insert, on the connection its
 * transaction runs on, so a pair given twice in one list goes in once.
 */
#include "data/NetInvoiceStore.h"

namespace desk {

bool NetInvoiceStore::Has(const std::string& code, const std::string& beginNo) {
  db::RowSet rows;
  // A failed query also answers false; AddMissing then tries the insert, and that status decides.
  return m_db.Query("Select Invoice_NO From NetInvoice Where Invoice_NO = ? And Inv_Begin_NO = ?", {code, beginNo},
                    rows) > 0;
}

int NetInvoiceStore::AddMissing(const std::vector<NetInvoiceRow>& rows) {
  db::Transaction tx(m_db);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  for (const NetInvoiceRow& row : rows) {
    // A stored row keeps its last number and Is_Over even when the announced row differs.
    if (Has(row.Invoice_NO, row.Inv_Begin_NO)) continue;
    const int rc = m_db.Exec(
        "Insert Into NetInvoice (Invoice_NO, Inv_Begin_NO, Inv_End_NO, Is_Over, Inv_Property) Values (?, ?, ?, ?, ?)",
        {row.Invoice_NO, row.Inv_Begin_NO, row.Inv_End_NO, static_cast<int64_t>(row.Is_Over ? 1 : 0),
         row.Inv_Property});
    // Returning before Commit gives up the rows inserted earlier in the loop too.
    if (rc < 0) return rc;
  }
  return tx.Commit();
}

int NetInvoiceStore::List(std::vector<NetInvoiceRow>& rows) {
  rows.clear();
  db::RowSet found;
  const int rc = m_db.Query(
      "Select Invoice_NO, Inv_Begin_NO, Inv_End_NO, Is_Over, Inv_Property From NetInvoice "
      "Order By Invoice_NO, Inv_Begin_NO",
      {}, found);
  if (rc < 0) return rc;
  for (size_t r = 0; r < found.RowCount(); ++r) {
    NetInvoiceRow row;
    row.Invoice_NO = db::AsText(found.At(r, "Invoice_NO"));
    row.Inv_Begin_NO = db::AsText(found.At(r, "Inv_Begin_NO"));
    row.Inv_End_NO = db::AsText(found.At(r, "Inv_End_NO"));
    row.Is_Over = db::AsBool(found.At(r, "Is_Over"));
    row.Inv_Property = db::AsText(found.At(r, "Inv_Property"));
    rows.push_back(std::move(row));
  }
  return static_cast<int>(rows.size());
}

}  // namespace desk
