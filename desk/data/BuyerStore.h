#pragma once

#include <string>
#include <vector>

#include "data/dmMain.h"

// The buyers of the vehicle and used-car invoices: UserNameList with its
// address and telephone columns, as the common information lists keep it and
// as the buyer file brings it in.
namespace desk {

struct BuyerRow {
  std::string UserName;  // GBK
  std::string UserID;
  std::string String1;  // address
  std::string String2;  // telephone
};

// The single-column lists the vehicle forms pick from.
enum class VehicleList { CPXH, CLLX, CDXX, CGS };

class BuyerStore {
 public:
  explicit BuyerStore(TDm_Tax& dm) : m_dm(dm) {}

  // Every buyer in the order of the name index. The count or a negative
  // status (`rows` then empty).
  int List(std::vector<BuyerRow>& rows);
  // Replaces, in one transaction, the rows of each buyer's name by one row of
  // its name, number and address; the telephone a replaced row held stays
  // (the file carries none). All rows or none: kDbOk, or the status of the
  // failure with `failedIndex` the row it failed on.
  int ReplaceByName(const std::vector<BuyerRow>& rows, size_t& failedIndex);
  // The first buyer whose name equals `name` exactly: 1 found, 0 none, or a
  // negative status.
  int FindByName(const std::string& name, BuyerRow& row);
  // The values of one list in table order, trimmed; the count or a negative
  // status (`values` then empty).
  int ListValues(VehicleList list, std::vector<std::string>& values);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
