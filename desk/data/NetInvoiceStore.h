#pragma once

#include <string>
#include <vector>

#include "data/Database.h"

// The rolls the tax server announced as bought and not yet fetched by the
// collector, as table NetInvoice keeps them for the roll management.
namespace desk {

struct NetInvoiceRow {
  std::string Invoice_NO;    // the roll's code as announced (12 digits)
  std::string Inv_Begin_NO;  // first number as announced (8 digits)
  std::string Inv_End_NO;
  bool Is_Over = false;
  std::string Inv_Property = "00";
};

class NetInvoiceStore {
 public:
  explicit NetInvoiceStore(db::Database& db) : m_db(db) {}

  // True when a row of that code and first number exists.
  bool Has(const std::string& code, const std::string& beginNo);
  // Adds the rows not yet present (by code and first number) in one
  // transaction: all or none. kDbOk or the failing status.
  int AddMissing(const std::vector<NetInvoiceRow>& rows);
  // Every row by code and first number; the count or a negative status.
  int List(std::vector<NetInvoiceRow>& rows);

 private:
  db::Database& m_db;
};

}  // namespace desk
