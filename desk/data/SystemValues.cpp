#include "data/SystemValues.h"

#include "core/Money.h"

namespace desk {

bool SystemValues::FindParam(const std::string& name, std::string& value) {
  if (m_dm.OpenSQL("Select Param_Value From Sys_Param Where lower(Param_Name) = lower(?)", {name}) <= 0) return false;
  value = db::AsText(m_dm.Run_Query.At(0, 0));
  return true;
}

int SystemValues::ReadUserInfo(UserInfoRow& row) {
  row = {};
  db::Dataset* users = m_dm.Table("sys_UserInfo");
  if (users == nullptr) return db::kDbNotOpen;
  const int rc = users->Open();
  if (rc < 0) return rc;
  if (users->IsEmpty()) return 0;
  users->First();
  auto text = [&](const char* name) { return db::AsText(users->Field(name)); };
  row = {text("MAC_NO"), text("Tax_NO"),  text("Bank"), text("Addr"),
         text("Tel"),    text("Account"), text("ZSL"),  text("StationName")};
  // The table layer hands money columns over in yuan.
  row.Inv_Money = YuanToFen(db::AsDouble(users->Field("Inv_Money")));
  row.Curr_Inv_no = text("Curr_Inv_no");
  row.Station_NO = text("Station_NO");
  return 1;
}

int SystemValues::WriteUserInfo(const UserInfoFields& fields) {
  db::Dataset* users = m_dm.Table("sys_UserInfo");
  if (users == nullptr) return db::kDbNotOpen;
  int rc = users->Open();
  if (rc < 0) return rc;
  users->First();
  rc = users->Eof() ? users->Append() : users->Edit();
  if (rc != db::kDbOk) return rc;
  for (const auto& [name, value] : fields) {
    if ((rc = users->SetField(name, value)) != db::kDbOk) break;
  }
  if (rc == db::kDbOk) rc = users->Post();
  if (rc != db::kDbOk) users->Cancel();
  return rc;
}

}  // namespace desk
