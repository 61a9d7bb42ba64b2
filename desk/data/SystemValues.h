#pragma once

#include <string>

#include "data/dmMain.h"

// The workstation's own values in the main database: the parameters of
// Sys_Param by name.
namespace desk {

class SystemValues {
 public:
  explicit SystemValues(TDm_Tax& dm) : m_dm(dm) {}

  // The value of the parameter `name` (ASCII case ignored); false when the
  // table has none of that name or cannot be read.
  bool FindParam(const std::string& name, std::string& value);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
