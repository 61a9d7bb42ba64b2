#pragma once

#include <string>
#include <vector>

#include "data/BuyerStore.h"
#include "data/CurrencyStore.h"
#include "data/DealerStore.h"
#include "data/InvoiceStore.h"
#include "data/PayerStore.h"
#include "data/ProductStore.h"
#include "data/SystemValues.h"

// What the entry forms read from and write to the database, as plain rows:
// the lists their boxes offer, the taxpayer's row, the fields a red-letter
// invoice repeats from its original, the payer list and the staging table
// emptied before a new invoice. The forms hold no store and name no table;
// each call answers what the store behind it answers.
namespace desk {

class EntryData {
 public:
  explicit EntryData(TDm_Tax& dm) : m_dm(dm) {}

  // The staged invoice emptied as the form opens or is reset.
  int ClearTempInvoice() { return InvoiceStore(m_dm).ClearTempInvoice(); }

  // The original's fields that a red-letter invoice of the family repeats;
  // false when no normal invoice has that code and number.
  bool FindPurchaseFields(const std::string& invCode, const std::string& invNo, std::string& userDtlNo,
                          std::string& partyId) {
    return InvoiceStore(m_dm).FindPurchaseFields(invCode, invNo, userDtlNo, partyId);
  }
  bool FindVehicleFields(const std::string& invCode, const std::string& invNo, StoredVehicleFields& out) {
    return InvoiceStore(m_dm).FindVehicleFields(invCode, invNo, out);
  }
  bool FindExportFields(const std::string& invCode, const std::string& invNo, StoredExportFields& fields) {
    return InvoiceStore(m_dm).FindExportFields(invCode, invNo, fields);
  }

  // The tax items in catalogue order.
  bool ListTaxItems(std::vector<TaxItemRow>& items) { return ProductStore(m_dm).ListTaxItems(items); }
  // The taxpayer's own row: 1 read, 0 none, or a negative status.
  int ReadUserInfo(UserInfoRow& row) { return SystemValues(m_dm).ReadUserInfo(row); }
  // The currencies the export header offers.
  int ListCurrencies(std::vector<CurrencyRow>& rows) { return CurrencyStore(m_dm).List(rows); }

  // The buyers and the single-column lists of the vehicle families.
  int ListBuyers(std::vector<BuyerRow>& rows) { return BuyerStore(m_dm).List(rows); }
  int FindBuyer(const std::string& name, BuyerRow& row) { return BuyerStore(m_dm).FindByName(name, row); }
  int ListVehicleValues(VehicleList list, std::vector<std::string>& values) {
    return BuyerStore(m_dm).ListValues(list, values);
  }
  // The used-car dealers (the auction and the market).
  int DealerNames(std::vector<std::string>& names) { return DealerStore(m_dm).Names(names); }
  int FindDealer(const std::string& name, DealerRow& row) { return DealerStore(m_dm).FindByName(name, row); }

  // The payer list of the payer dialog.
  int ListPayers(std::vector<PayerRow>& rows) { return PayerStore(m_dm).List(rows); }
  int RemovePayer(const std::string& name) { return PayerStore(m_dm).Remove(name); }
  // True when the payer's row now holds the new name and number.
  bool ModifyPayer(const std::string& oldName, const std::string& name, const std::string& id) {
    return PayerStore(m_dm).Modify(oldName, name, id) == db::kDbOk;
  }

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
