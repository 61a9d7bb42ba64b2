#pragma once

#include <string>
#include <vector>

#include "data/dmMain.h"

// The dealers and auction companies of the used-car invoice (JYDW), as the
// common information lists keep them.
namespace desk {

struct DealerRow {
  std::string UserName;  // GBK
  std::string UserADDr;
  std::string UserID;  // tax number
  std::string UserZH;  // bank and account
  std::string UserDH;  // telephone
};

class DealerStore {
 public:
  explicit DealerStore(TDm_Tax& dm) : m_dm(dm) {}

  // Every dealer's name, trimmed, in table order. The count or a negative
  // status (`names` then empty).
  int Names(std::vector<std::string>& names);
  // The first dealer whose name equals `name` exactly: 1 found, 0 none, or a
  // negative status.
  int FindByName(const std::string& name, DealerRow& row);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
