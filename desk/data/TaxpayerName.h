#pragma once

#include <string>

namespace desk {

class TDm_Tax;

// Comp_Name of the first row of the main database's sys_UserInfo: the
// taxpayer the workstation is registered to. False when there is no row or
// the table cannot be read.
bool ReadTaxpayerName(TDm_Tax& dm, std::string& compName);

}  // namespace desk
