/*
 * Supplies the editable units list and counts the rows holding a given number, where 0 means the
 * number is free.
 */
#include "data/UnitStore.h"

#include "data/ListRows.h"

namespace desk {

std::unique_ptr<RowEditor> UnitStore::Rows() { return MakeListRows(m_dm, EditedList::Units); }

int UnitStore::CountNumber(const std::string& unitNo) {
  db::RowSet found;
  return m_dm.ADOConnect().Query("Select Unit_No From Units Where Unit_No = ?", {unitNo}, found);
}

std::string UnitStore::LastErrorText() { return m_dm.ADOConnect().LastError().text; }

}  // namespace desk
