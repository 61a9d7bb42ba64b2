#include "data/SystemValues.h"

namespace desk {

bool SystemValues::FindParam(const std::string& name, std::string& value) {
  if (m_dm.OpenSQL("Select Param_Value From Sys_Param Where lower(Param_Name) = lower(?)", {name}) <= 0) return false;
  value = db::AsText(m_dm.Run_Query.At(0, 0));
  return true;
}

}  // namespace desk
