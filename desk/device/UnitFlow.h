#pragma once

#include <memory>
#include <string>

#include "data/UnitStore.h"

// The measurement units the item lines offer: the list the unit form
// browses and edits, and the check that a number is not taken.
namespace desk {

class TDm_Tax;

class UnitFlow {
 public:
  explicit UnitFlow(TDm_Tax& dm) : m_dm(dm) {}

  // The units as the browse/edit form works on them.
  std::unique_ptr<RowEditor> Rows() { return UnitStore(m_dm).Rows(); }
  // How many units carry this number; a negative status when unreadable.
  int CountNumber(const std::string& unitNo) { return UnitStore(m_dm).CountNumber(unitNo); }
  // The database's text of the last failure (GBK).
  std::string LastErrorText() { return UnitStore(m_dm).LastErrorText(); }

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
