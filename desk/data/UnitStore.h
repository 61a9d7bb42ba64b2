#pragma once

#include <memory>
#include <string>

#include "core/RowEditor.h"
#include "data/dmMain.h"

// The measurement units of the main database (Units): number and name, the
// units the item lines offer.
namespace desk {

class UnitStore {
 public:
  explicit UnitStore(TDm_Tax& dm) : m_dm(dm) {}

  // The units as the browse/edit list works on them.
  std::unique_ptr<RowEditor> Rows();
  // How many rows carry this number; a negative status when unreadable.
  int CountNumber(const std::string& unitNo);
  // The database's text of the last failure (GBK).
  std::string LastErrorText();

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
