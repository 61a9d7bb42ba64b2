#pragma once

#include <string>
#include <vector>

#include "data/dmMain.h"

// The payers the entry forms offer: UserNameList of the main database, one
// row per payer name.
namespace desk {

struct PayerRow {
  std::string UserName;  // GBK
  std::string UserID;
};

class PayerStore {
 public:
  explicit PayerStore(TDm_Tax& dm) : m_dm(dm) {}

  // Every payer, by name. The count or a negative status (`rows` then empty).
  int List(std::vector<PayerRow>& rows);
  // Stores the payer under its name, replacing a payer of the same name, as
  // one transaction. kDbOk or a status.
  int Put(const std::string& name, const std::string& id);
  // Replaces the payer stored as `oldName` (none when empty) by `name` and
  // `id`, a payer already named `name` included, as one transaction. kDbOk
  // or a status.
  int Modify(const std::string& oldName, const std::string& name, const std::string& id);
  // Adds the payer unless one of the name is stored already. The rows added
  // (0 or 1), or a negative status.
  int AddIfNew(const std::string& name, const std::string& id);
  // The rows removed, or a negative status.
  int Remove(const std::string& name);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
