#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Database.h"

// One stored invoice with its lines, as a red-letter invoice takes over the
// invoice it reverses.
namespace desk {

struct StoredInvoiceLine {
  std::string ItemCName;  // GBK
  std::string Item_Unit;
  std::string Product_NO;
  std::string ItemTaxIndex;
  std::string TaxItemName;  // ItemCName of its tax item, empty when none
  double Item_Num = 0;
  int64_t Item_PriceFen = 0;
  int64_t Item_MoneyFen = 0;
  int64_t DtlNumber1Fen = 0;  // the discount this line carries, 0 for none
};

struct StoredInvoice {
  std::string Inv_No;
  std::string Invoice_NO;
  int Invoice_Type = 0;
  int Trade_Type = 0;
  std::string Customer;
  std::string CustomerID;
  std::string String9;
  std::string UserName;
  std::string payee;
  std::string Memo1;
  int64_t Invoice_MoneyFen = 0;
  std::vector<StoredInvoiceLine> Lines;  // in Item_NO order
};

class InvoiceLookup {
 public:
  explicit InvoiceLookup(db::Database& db) : m_db(db) {}

  // The invoice of `invCode` (its last 12 digits) and `invNo` (8 digits)
  // with its lines. 1 found, 0 none, or a negative status.
  int Find(const std::string& invCode, const std::string& invNo, StoredInvoice& out);

 private:
  db::Database& m_db;
};

}  // namespace desk
