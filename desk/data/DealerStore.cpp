/*
 * Reads dealer names and single dealers' details from JYDW, without changing the table.
 */
#include "data/DealerStore.h"

#include "text/TextRules.h"

namespace desk {

int DealerStore::Names(std::vector<std::string>& names) {
  names.clear();
  db::RowSet found;
  const int rc = m_dm.ADOConnect().Query("Select UserName From JYDW Order By ID", {}, found);
  if (rc < 0) return rc;
  for (size_t row = 0; row < found.RowCount(); ++row)
    names.push_back(base::text::TrimBlanks(db::AsText(found.At(row, size_t{0}))));
  return static_cast<int>(names.size());
}

int DealerStore::FindByName(const std::string& name, DealerRow& row) {
  db::RowSet found;
  const int rc = m_dm.ADOConnect().Query(
      "Select UserName, UserADDr, UserID, UserZH, UserDH From JYDW Where UserName = ? Order By ID", {name}, found);
  // No match and a failure both leave `row` untouched. Past this line row 0 exists, and the sort
  // makes it the lowest ID among equal names.
  if (rc <= 0) return rc;
  row = DealerRow{db::AsText(found.At(0, size_t{0})), db::AsText(found.At(0, size_t{1})),
                  db::AsText(found.At(0, size_t{2})), db::AsText(found.At(0, size_t{3})),
                  db::AsText(found.At(0, size_t{4}))};
  return 1;
}

}  // namespace desk
