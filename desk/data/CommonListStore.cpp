/*
 * Reads the invoice pick lists and dealer details through the connection held by TDm_Tax, turning
 * row sets into GBK strings and passing negative statuses back unchanged.
 */
#include "data/CommonListStore.h"

#include "text/TextRules.h"

namespace desk {

namespace {

// Statement texts are fixed per list, so no caller's value reaches the SQL.
const char* ListQuery(CommonList list) {
  switch (list) {
    case CommonList::VehicleType:
      return "Select CLLX From CLLX Order By ID";
    case CommonList::BrandModel:
      return "Select CPXH From CPXH Order By ID";
    case CommonList::VehicleOffice:
      return "Select CGS From CGS Order By ID";
    case CommonList::Origin:
      return "Select CDName From CDXX Order By ID";
    case CommonList::Dealer:
      return "Select UserName From JYDW Order By ID";
  }
  // Reached only by a value outside the enumerators, which Texts answers with kDbError before any
  // query runs.
  return nullptr;
}

}  // namespace

int CommonListStore::Texts(CommonList list, std::vector<std::string>& texts) {
  texts.clear();
  const char* sql = ListQuery(list);
  if (sql == nullptr) return db::kDbError;
  db::RowSet found;
  const int rc = m_dm.ADOConnect().Query(sql, {}, found);
  if (rc < 0) return rc;
  for (size_t row = 0; row < found.RowCount(); ++row)
    texts.push_back(k7text::TrimBlanks(db::AsText(found.At(row, size_t{0}))));
  return static_cast<int>(texts.size());
}

int CommonListStore::FindDealer(const std::string& name, DealerRow& row) {
  db::RowSet found;
  const int rc = m_dm.ADOConnect().Query(
      "Select UserName, UserADDr, UserID, UserZH, UserDH From JYDW Where UserName = ? Order By ID", {name}, found);
  // No match and a failure both leave here, with the caller's row untouched.
  if (rc <= 0) return rc;
  // Cells are assigned by position, so the select's column order must match DealerRow's field
  // order.
  row = DealerRow{db::AsText(found.At(0, size_t{0})), db::AsText(found.At(0, size_t{1})),
                  db::AsText(found.At(0, size_t{2})), db::AsText(found.At(0, size_t{3})),
                  db::AsText(found.At(0, size_t{4}))};
  // Three dealers of one name still answer 1, not 3.
  return 1;
}

}  // namespace desk
