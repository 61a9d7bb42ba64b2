#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/BuyerStore.h"
#include "data/CurrencyStore.h"
#include "data/DealerStore.h"
#include "data/InvoiceStore.h"
#include "data/PayerStore.h"
#include "data/ProductStore.h"
#include "data/SystemValues.h"
#include "entry/EntryUi.h"
#include "entry/IssuingDialogs.h"
#include "entry/purchase/PurchaseOriginal.h"
#include "issue/RedLetterOriginal.h"

// The work behind the entry forms that is not layout: the lists their boxes
// offer, the taxpayer's row, the fields a red-letter invoice repeats from its
// original and the look-up of that original, the payer list and the staging
// table emptied before a new invoice. The forms hold no store and name no
// table; each list answers what its store answers.
namespace desk {

class CollectorSession;
class InvoiceLines;
class InvoiceUploader;
class TaxBusiness;
class TDm_Tax;
struct SessionState;

// Leaving the original's code or number in red-letter mode.
enum class OriginalStep {
  Incomplete,   // the code or the number is still empty: nothing is looked up
  AlreadyHeld,  // the form holds that original already
  Found,        // the original with its lines, for the form to show
  Cleared,      // it cannot be reversed: the form starts over
  NotTaken,     // not found, or not one to reverse (the look-up said why)
};

struct OriginalLoad {
  OriginalStep step = OriginalStep::Incomplete;
  std::string code;    // filled with "0" to 12 digits
  std::string number;  // filled with "0" to 8 digits
  StoredInvoice original;
};

// The general fields a red-letter invoice repeats from its original, as the
// general entry form shows them (GBK).
struct OriginalHeader {
  std::string payer;  // the original's code (its last 12 digits) and number
  std::string payee;
  std::string drawer;
  std::array<std::string, 3> remarks;  // the memo in pieces of 80 bytes
  std::string tradeName;
};

class EntryFlow {
 public:
  // `session`, `business` and `uploader` may be null: without the collector
  // every original is asked of the server, without the server none can be.
  EntryFlow(TDm_Tax& dm, SessionState& state, EntryUi& ui, CollectorSession* session, TaxBusiness* business,
            InvoiceUploader* uploader);
  ~EntryFlow();
  EntryFlow(const EntryFlow&) = delete;
  EntryFlow& operator=(const EntryFlow&) = delete;

  // The staged invoice emptied as the form opens or is reset.
  int ClearTempInvoice() { return m_invoices.ClearTempInvoice(); }

  // --- The red-letter invoice's original.
  // The original's code and number as typed, blanks trimmed and filled with
  // "0" to 12 and 8 digits; false when either is empty.
  static bool OriginalKey(const std::string& codeText, const std::string& numberText, std::string& code,
                          std::string& number);
  // The original of the code and number as typed (blanks trimmed, filled
  // with "0"): looked up under the busy cursor unless the form holds it, the
  // one held before let go. The look-up's messages are shown through the
  // EntryUi; the form shows what was found and then holds it.
  OriginalLoad LoadOriginal(const std::string& codeText, const std::string& numberText);
  // The general form's lines and fields from the original found: its lines
  // into `lines` up to the trade type's line count (a name the list lacks
  // joins it; a discounted line's discount row is taken over, and nothing is
  // read behind it), negated, and the totals computed. The form then holds
  // the original for that total.
  OriginalHeader TakeOriginalLines(const OriginalLoad& found, InvoiceLines& lines);
  // A red-letter invoice is issued only against the original held and only
  // for `totalFen` (negative).
  void HoldOriginal(const std::string& code, const std::string& number, int64_t totalFen);
  void ForgetOriginal();
  // True for that code (12 digits) and number (8) as typed.
  bool HoldsOriginal(const std::string& codeText, const std::string& numberText) const;
  int64_t OriginalTotalFen() const { return m_held.totalFen; }
  // Before a red-letter invoice of the original typed is issued: it reverses
  // the original held, for its total and no more (`totalFen` computes the
  // form's total once the original is known to be held). False, with the
  // refusal shown, when not; true when the code or the number is empty (the
  // issue's own checks refuse that).
  bool MayReverse(const std::string& codeText, const std::string& numberText, const std::function<int64_t()>& totalFen);

  // The fields a red-letter invoice of a family repeats from its original;
  // none (false) when no normal invoice has that code and number.
  std::optional<PurchaseOriginal> FindPurchaseOriginal(const std::string& returnInvNo, const std::string& returnNo) {
    return desk::FindPurchaseOriginal(m_invoices, returnInvNo, returnNo);
  }
  bool FindVehicleFields(const std::string& invCode, const std::string& invNo, StoredVehicleFields& out) {
    return m_invoices.FindVehicleFields(invCode, invNo, out);
  }
  bool FindExportFields(const std::string& invCode, const std::string& invNo, StoredExportFields& fields) {
    return m_invoices.FindExportFields(invCode, invNo, fields);
  }

  // --- The lists and rows the forms show.
  // The first tax item's index in catalogue order; empty when there is none.
  std::string FirstTaxItemIndex();
  // The taxpayer's own row: 1 read, 0 none, or a negative status.
  int ReadUserInfo(UserInfoRow& row) { return m_values.ReadUserInfo(row); }
  // The currencies the export header offers.
  int ListCurrencies(std::vector<CurrencyRow>& rows) { return m_currencies.List(rows); }
  // The buyers and the single-column lists of the vehicle families.
  int ListBuyers(std::vector<BuyerRow>& rows) { return m_buyers.List(rows); }
  int FindBuyer(const std::string& name, BuyerRow& row) { return m_buyers.FindByName(name, row); }
  int ListVehicleValues(VehicleList list, std::vector<std::string>& values) {
    return m_buyers.ListValues(list, values);
  }
  // The used-car dealers (the auction and the market).
  int DealerNames(std::vector<std::string>& names) { return m_dealers.Names(names); }
  int FindDealer(const std::string& name, DealerRow& row) { return m_dealers.FindByName(name, row); }

  // --- The payer list of the payer dialog.
  int ListPayers(std::vector<PayerRow>& rows) { return m_payers.List(rows); }
  int RemovePayer(const std::string& name) { return m_payers.Remove(name); }
  // True when the payer's row now holds the new name and number.
  bool ModifyPayer(const std::string& oldName, const std::string& name, const std::string& id) {
    return m_payers.Modify(oldName, name, id) == db::kDbOk;
  }
  PayerImportResult ImportPayers(std::string_view fileGbk);
  std::string ExportPayers(size_t& lineCount);

 private:
  struct HeldOriginal {
    bool isHeld = false;
    std::string code;
    std::string number;
    int64_t totalFen = 0;
  };

  TDm_Tax& m_dm;
  SessionState& m_state;
  EntryUi& m_ui;
  CollectorSession* m_session;
  TaxBusiness* m_business;
  InvoiceUploader* m_uploader;
  InvoiceStore m_invoices;
  ProductStore m_products;
  SystemValues m_values;
  CurrencyStore m_currencies;
  BuyerStore m_buyers;
  DealerStore m_dealers;
  PayerStore m_payers;
  HeldOriginal m_held;
};

}  // namespace desk
