/*
 * Reads the currency table through the connection held by TDm_Tax, either whole or as a count of
 * exact matches.
 */
#include "data/CurrencyStore.h"

namespace desk {

int CurrencyStore::List(std::vector<CurrencyRow>& rows) {
  rows.clear();
  db::RowSet found;
  const int rc = m_dm.ADOConnect().Query("Select BZNo, BZName From BZInfo Order By rowid", {}, found);
  if (rc < 0) return rc;
  for (size_t row = 0; row < found.RowCount(); ++row) {
    rows.push_back({db::AsText(found.At(row, size_t{0})), db::AsText(found.At(row, size_t{1}))});
  }
  return static_cast<int>(rows.size());
}

// Query's own row count is the answer and the rows are dropped: 0 means an absent code, 2 a
// duplicated one.
int CurrencyStore::CountCode(const std::string& code) {
  db::RowSet found;
  return m_dm.ADOConnect().Query("Select BZNo From BZInfo Where BZNo = ?", {code}, found);
}

int CurrencyStore::CountName(const std::string& nameGbk) {
  db::RowSet found;
  return m_dm.ADOConnect().Query("Select BZName From BZInfo Where BZName = ?", {nameGbk}, found);
}

}  // namespace desk
