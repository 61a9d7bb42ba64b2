#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/Database.h"

// The invoice rolls the collector holds, as Invoice_Area of the main and of
// the backup database keep them.
namespace desk {

struct RollRow {
  std::string Invoice_NO;    // the roll's code, last 12 characters
  std::string Inv_Begin_NO;  // eight digits
  std::string Inv_End_NO;
  std::string Inv_MAC;
  std::string Inv_Property;
  std::string MacNO;  // the backup database names the machine; empty in the main one
  bool Is_CurrUser = false;
  bool Is_Over = false;
};

class RollStore {
 public:
  explicit RollStore(db::Database& db) : m_db(db) {}

  // Replaces every roll by `rolls` (a roll listed twice under the same code
  // and first number is taken once) and marks the roll that holds
  // `currentNo` of `currentCode` as in use (none when `currentNo` is empty),
  // as one transaction: a failure leaves the rolls the table had. kDbOk or
  // the failing status.
  int Rebuild(const std::vector<RollRow>& rolls, const std::string& currentCode, const std::string& currentNo);
  // Every roll by code and first number. The count or a negative status.
  int List(std::vector<RollRow>& rows);
  // The rolls of machine `machineNo` not used up, in stored order. The count
  // or a negative status.
  int ListOpenOf(const std::string& machineNo, std::vector<RollRow>& rows);
  // True when a roll of code `code` holds the number `invNo` (eight digits).
  bool HoldsNumber(const std::string& code, const std::string& invNo);
  // The rolls not used up; a negative status.
  int CountOpen();
  // The roll marked in use: 1 with `row` filled, 0 when none is, or a
  // negative status.
  int CurrentRoll(RollRow& row);

 private:
  // The rolls a fixed where-and-order text of this store selects.
  int Select(std::string_view whereAndOrder, const db::Params& params, std::vector<RollRow>& rows);

  db::Database& m_db;
};

}  // namespace desk
