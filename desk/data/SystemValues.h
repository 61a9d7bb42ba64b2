#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/dmMain.h"

// The workstation's own values in the main database: the parameters of
// Sys_Param by name and the taxpayer's row of sys_UserInfo (the first row; a
// workstation has one).
namespace desk {

// What the taxpayer's row holds for the session.
struct UserInfoRow {
  std::string MAC_NO;  // the machine the database is bound to
  std::string Tax_NO;
  std::string Bank;
  std::string Addr;
  std::string Tel;
  std::string Account;
  std::string ZSL;  // the levy rate as typed
  std::string StationName;
  std::string Curr_Inv_no;  // the current invoice number the roll management wrote
  int64_t Inv_Money = 0;    // the single-invoice limit in fen
  std::string Station_NO;   // the competent tax office's number, hexadecimal
};

// Columns and their values for the taxpayer's row.
using UserInfoFields = std::vector<std::pair<std::string, db::Value>>;

class SystemValues {
 public:
  explicit SystemValues(TDm_Tax& dm) : m_dm(dm) {}

  // The value of the parameter `name` (ASCII case ignored); false when the
  // table has none of that name or cannot be read.
  bool FindParam(const std::string& name, std::string& value);

  // The taxpayer's row: 1 when there is one, 0 when the table is empty, or
  // a negative status.
  int ReadUserInfo(UserInfoRow& row);
  // Writes `fields` into the taxpayer's row, adding the row when the table
  // has none. kDbOk or a status (the row is then as it was).
  int WriteUserInfo(const UserInfoFields& fields);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
