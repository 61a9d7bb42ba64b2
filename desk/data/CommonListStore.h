#pragma once

#include <string>
#include <vector>

#include "data/dmMain.h"

// The small lists of the common information form that the vehicle and
// used-car invoices pick their texts from: vehicle types, brands and models,
// vehicle offices, origins and the dealers or auction companies.
namespace desk {

enum class CommonList { VehicleType, BrandModel, VehicleOffice, Origin, Dealer };

// One dealer or auction company of JYDW.
struct DealerRow {
  std::string UserName;  // GBK
  std::string UserADDr;
  std::string UserID;  // tax number
  std::string UserZH;  // bank and account
  std::string UserDH;  // telephone
};

class CommonListStore {
 public:
  explicit CommonListStore(TDm_Tax& dm) : m_dm(dm) {}

  // The list's texts (CLLX.CLLX, CPXH.CPXH, CGS.CGS, CDXX.CDName,
  // JYDW.UserName), each trimmed, in table order. The count or a negative
  // status (`texts` then empty).
  int Texts(CommonList list, std::vector<std::string>& texts);
  // The first dealer whose name equals `name` exactly: 1 found, 0 none, or a
  // negative status.
  int FindDealer(const std::string& name, DealerRow& row);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
