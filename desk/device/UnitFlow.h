#pragma once

#include <string>

#include "data/UnitStore.h"

// The measurement units the item lines offer: the list the unit form
// browses and edits, and the check that a number is not taken.
namespace desk {

class TDm_Tax;

class UnitFlow {
 public:
  explicit UnitFlow(TDm_Tax& dm) : m_dm(dm) {}

  // The units as the browse/edit framework works on them.
  db::Dataset* Data() { return UnitStore(m_dm).Data(); }
  // How many units carry this number; a negative status when unreadable.
  int CountNumber(const std::string& unitNo) { return UnitStore(m_dm).CountNumber(unitNo); }

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
