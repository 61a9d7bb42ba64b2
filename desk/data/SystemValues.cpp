/*
 * Reads parameters from Sys_Param and reads and writes the first row of sys_UserInfo. The typed
 * writers only build a list of columns and values and pass it to WriteUserInfo, which posts it as
 * one edit, so a list is stored whole or not at all. Amounts are fen in the program and yuan text
 * on the way into the table; ReadUserInfo turns the limit back into fen.
 */
#include "data/SystemValues.h"

#include "core/Money.h"

namespace desk {

bool SystemValues::FindParam(const std::string& name, std::string& value) {
  // No match and a failed query both end here, with `value` untouched. The result lands in the
  // data module's shared Run_Query, which the next OpenSQL replaces, so it is read at once.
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
  // The eight texts fill the row by position, in the order UserInfoRow declares them; a field
  // inserted among them there would shift the rest. The remaining three are set by name.
  row = {text("MAC_NO"), text("Tax_NO"),  text("Bank"), text("Addr"),
         text("Tel"),    text("Account"), text("ZSL"),  text("StationName")};
  row.Inv_Money = db::AsFen(users->Field("Inv_Money"));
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
  // Eof right after First means the table is empty, so the row is added instead of edited.
  rc = users->Eof() ? users->Append() : users->Edit();
  if (rc != db::kDbOk) return rc;
  for (const auto& [name, value] : fields) {
    // Leaving the loop with the failing status skips Post and leads to Cancel below.
    if ((rc = users->SetField(name, value)) != db::kDbOk) break;
  }
  if (rc == db::kDbOk) rc = users->Post();
  if (rc != db::kDbOk) users->Cancel();
  return rc;
}

namespace {

// A card amount goes in as its yuan text, which the table layer takes on its
// digits; an emptied one as no value.
void AddAmount(UserInfoFields& fields, const char* column, const CardAmount& amount) {
  // Kept adds no pair, so the stored amount is not touched, while Empty adds one that overwrites
  // it with no value.
  switch (amount.write) {
    case CardAmount::Write::Kept:
      return;
    case CardAmount::Write::Empty:
      fields.emplace_back(column, db::Value{});
      return;
    case CardAmount::Write::Set:
      fields.emplace_back(column, db::Value{FenText(amount.fen)});
      return;
  }
}

}  // namespace

int SystemValues::WriteTaxpayerCard(const TaxpayerCardValues& card) {
  UserInfoFields fields = {{"TaxCardNO", card.CardNo}};
  // Only an absent password keeps the stored one; one that is present but empty is written.
  if (card.CardPwd) fields.emplace_back("TaxCardPWD", *card.CardPwd);
  fields.insert(fields.end(), {{"Comp_NO", card.CompNo},
                               {"Comp_Name", card.CompName},
                               {"Tax_NO", card.TaxNo},
                               {"Station_NO", card.StationNo},
                               {"ReportType", card.ReportType},
                               {"Open_Date", card.OpenDate},
                               {"Next_Tax_Date", card.NextTaxDate}});
  AddAmount(fields, "Inv_Money", card.InvMoney);
  AddAmount(fields, "Total_Money", card.TotalMoney);
  AddAmount(fields, "Ret_Tol_Money", card.RetTolMoney);
  return WriteUserInfo(fields);
}

int SystemValues::WriteDeclaredLimits(const DeclaredLimits& limits) {
  // The limits are fen; the money columns take yuan text.
  return WriteUserInfo({{"Next_Tax_Date", limits.NextTaxDate},
                        {"Inv_Money", FenText(limits.InvMoney)},
                        {"Total_Money", FenText(limits.TotalMoney)},
                        {"Ret_Tol_Money", FenText(limits.RetTolMoney)}});
}

// Other columns keep their values, but on an empty table WriteUserInfo adds a row holding this
// column alone. The same goes for the single-column writers below.
int SystemValues::WriteCurrentInvoiceNo(const std::string& invNo) { return WriteUserInfo({{"Curr_Inv_no", invNo}}); }

// Writes the same column as the card and the declared limits, so the latest of the three writes
// holds.
int SystemValues::WriteInvoiceLimit(int64_t fen) { return WriteUserInfo({{"Inv_Money", FenText(fen)}}); }

int SystemValues::WriteCompName(const std::string& name) { return WriteUserInfo({{"Comp_Name", name}}); }

int SystemValues::WriteMachineNo(const std::string& machineNo) { return WriteUserInfo({{"MAC_NO", machineNo}}); }

}  // namespace desk
