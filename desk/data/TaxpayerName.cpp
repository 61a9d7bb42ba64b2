/*
 * Queries the connection into a local row set, leaving the shared Run_Query and the sys_UserInfo
 * dataset undisturbed.
 */
#include "data/TaxpayerName.h"

#include "data/dmMain.h"

namespace desk {

bool ReadTaxpayerName(TDm_Tax& dm, std::string& compName) {
  db::RowSet rows;
  if (dm.ADOConnect().Query("SELECT Comp_Name FROM sys_UserInfo LIMIT 1", {}, rows) <= 0) return false;
  compName = db::AsText(rows.At(0, size_t{0}));
  return true;
}

}  // namespace desk
