#pragma once

#include <string>
#include <vector>

#include "data/dmMain.h"

// The currencies an export-goods invoice may be made out in: BZInfo of the
// main database, one row per code, "RMB" the default.
namespace desk {

constexpr char kDefaultCurrencyCode[] = "RMB";

struct CurrencyRow {
  std::string BZNO;    // code, sent in the invoice's 8-byte currency field
  std::string BZName;  // GBK
};

class CurrencyStore {
 public:
  explicit CurrencyStore(TDm_Tax& dm) : m_dm(dm) {}

  // Every currency in table order (the order they were added). The count or
  // a negative status (`rows` then empty).
  int List(std::vector<CurrencyRow>& rows);
  // How many rows carry this code / this name; a negative status when the
  // table cannot be read.
  int CountCode(const std::string& code);
  int CountName(const std::string& nameGbk);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
