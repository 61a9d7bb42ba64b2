#include "data/UnitStore.h"

namespace desk {

db::Dataset* UnitStore::Data() { return m_dm.Table("Units"); }

int UnitStore::CountNumber(const std::string& unitNo) {
  db::RowSet found;
  return m_dm.ADOConnect().Query("Select Unit_No From Units Where Unit_No = ?", {unitNo}, found);
}

}  // namespace desk
