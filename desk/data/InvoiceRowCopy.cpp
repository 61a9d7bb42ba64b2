/*
 * Copies an invoice between databases by reading header and lines from the source, then inserting
 * each through one generic row writer. Keys are compared exactly as given, so callers pass the
 * code in its stored form. No check for an existing copy is made here; HoldsInvoiceRow answers
 * that beforehand.
 */
#include "data/InvoiceRowCopy.h"

namespace desk {

namespace {

// Inserts row `row` of `rows` into `def`'s table of `to`.
int InsertRow(db::Database& to, const db::TableDef& def, const db::RowSet& rows, size_t row) {
  std::string names, marks;
  db::Params values;
  for (size_t c = 0; c < rows.ColumnCount(); ++c) {
    // Columns unknown to the target are skipped. Name, mark and value are added together, so two
    // kept columns give two names, "?, ?" and two values in the same order.
    if (def.Column(rows.Columns()[c]) == nullptr) continue;
    names += (names.empty() ? "\"" : ", \"") + rows.Columns()[c] + "\"";
    marks += marks.empty() ? "?" : ", ?";
    values.push_back(rows.At(row, c));
  }
  return to.Exec("INSERT INTO \"" + def.name + "\" (" + names + ") VALUES (" + marks + ")", values);
}

}  // namespace

int CopyInvoiceRow(db::Database& from, db::Database& to, const std::vector<db::TableDef>& toTables,
                   const InvoiceRowKey& key, db::Database*& failedIn) {
  const db::TableDef* heads = db::FindTable(toTables, "Invoice");
  const db::TableDef* lineDef = db::FindTable(toTables, "Invoice_Dtl");
  if (heads == nullptr || lineDef == nullptr) {
    failedIn = &to;
    return db::kDbUnknownField;
  }
  const db::Params where = {key.invCode, key.invNo, key.kind};
  db::RowSet head;
  int rc = from.Query("SELECT * FROM Invoice WHERE Inv_No = ? AND Invoice_NO = ? AND Invoice_Type = ?", where, head);
  if (rc <= 0) {
    if (rc < 0) failedIn = &from;
    return rc;
  }
  db::RowSet lines;
  // Lines are read before the first insert, so a failing source leaves the target unwritten. Rowid
  // order carries over the order in which they were stored.
  rc = from.Query("SELECT * FROM Invoice_Dtl WHERE Inv_No = ? AND Invoice_NO = ? AND Invoice_Type = ? ORDER BY rowid",
                  where, lines);
  if (rc < 0) {
    failedIn = &from;
    return rc;
  }
  // Only the first header found is copied. A failure here or in the lines returns with earlier
  // inserts still pending, which the caller's transaction has to undo.
  if ((rc = InsertRow(to, *heads, head, 0)) < 0) {
    failedIn = &to;
    return rc;
  }
  for (size_t l = 0; l < lines.RowCount(); ++l) {
    if ((rc = InsertRow(to, *lineDef, lines, l)) < 0) {
      failedIn = &to;
      return rc;
    }
  }
  return 1;
}

int HoldsInvoiceRow(db::Database& db, const InvoiceRowKey& key) {
  db::RowSet found;
  return db.Query("SELECT 1 FROM Invoice WHERE Inv_No = ? AND Invoice_NO = ? AND Invoice_Type = ?",
                  {key.invCode, key.invNo, key.kind}, found);
}

}  // namespace desk
