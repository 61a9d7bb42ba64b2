#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/InvoiceStore.h"

// The invoice records as the records window, its reports and the sales
// queries read them, and the collector's day records. Dates are the stored
// texts ("yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss"); a range runs from its start
// inclusive to its end exclusive unless said otherwise. Amount columns of the
// row sets hold whole fen.
namespace desk {

// One invoice by its key.
struct InvoiceKey {
  std::string invCode;  // 12 digits
  std::string invNo;    // 8 digits
  int kind = 0;         // 1 normal, 2 red-letter, 3 void
};

// One stored invoice as the records lists show it (texts GBK as stored).
struct RecordInvoiceRow {
  InvoiceKey key;
  int tradeType = 0;
  std::string date;  // as stored
  int64_t moneyFen = 0;
  std::string customer;
  std::string customerId;
  std::string checkCode;
  std::string oldInvNo;
  std::string memo;
  std::string userName;
  // The family fields: export goods name them so; the vehicle families keep
  // their own values in them (the records window names each).
  std::string fromAddr;
  std::string toAddr;
  std::optional<int64_t> freightFen;  // none when not stored
  std::string currency;
  std::string contractNo;
  std::string contractDay;
  std::string tradeMode;
  // The numbered free texts 1 to 28 (texts[0] is text 1).
  std::array<std::string, 28> texts;
};

// One stored line of an invoice.
struct RecordLineRow {
  InvoiceKey key;
  int64_t itemNo = 0;
  std::string productNo;
  std::string itemName;
  std::string taxItemIndex;
  double quantity = 0;
  int64_t priceFen = 0;  // the REAL price column, taken to whole fen once
  int64_t moneyFen = 0;
};

// What a reprint needs of the staged invoice.
struct StagedRecordHead {
  int tradeType = 0;
  std::string invCode;  // of its first line; empty without lines
  int lineCount = 0;
};

// The seller texts a used-car invoice prints (GBK).
struct UsedCarSellerTexts {
  std::string nameFirst;   // the name's first 30 bytes
  std::string nameSecond;  // its next 30
  std::string tel;
  std::string account;
  std::string bank;
  std::string addr;
};

// One sales line of the report: the totals of one number, name and kind.
struct SalesRow {
  std::string number;  // product or department number
  std::string name;
  bool isRed = false;  // a red-letter row ("退票"), else normal ("正常票")
  double quantity = 0;
  int64_t moneyFen = 0;  // as stored: negative on a red-letter row
  // The discount rows of the invoices: no goods, and their quantity column
  // holds the discount's rate.
  bool isDiscount = false;
};

// A day as the collector counts it.
struct DayRecordRow {
  std::string day;  // yyyy-mm-dd
  int64_t invoiceNum = 0;
  std::string retreatNum;  // as read
  std::string invalidNum;
  std::string eleWrite;
  struct Item {
    std::string taxItemIndex;  // as read
    std::string itemName;      // from the tax items; empty when unknown
    int64_t invoiceMoneyFen = 0;
    int64_t retreatMoneyFen = 0;
  };
  std::vector<Item> items;
};

class RecordStore {
 public:
  explicit RecordStore(TDm_Tax& dm) : m_dm(dm) {}

  // The trade types of the stored invoices, ascending. A negative status.
  int StoredTradeTypes(std::vector<int>& types);
  // The invoices of one tab: `tabTradeType` 4, 5, 6 or 7 lists that type, 0
  // every other type; ordered by code, number and kind. The row count or a
  // negative status.
  int ListInvoices(int tabTradeType, std::vector<RecordInvoiceRow>& rows);
  // The lines of one invoice by item number.
  int ListLines(const InvoiceKey& key, std::vector<RecordLineRow>& rows);

  // Replaces the stored invoices issued from the earliest to the latest issue
  // time of `list` (both included) by the invoices read: in one transaction
  // per database, main first. An invoice stored again keeps what the counter
  // typed (the store's rule); one of the window that was not read goes. A
  // failure rolls that database back; `errorText` then names the invoice.
  // 0 or the first failing status.
  int ReplaceDateWindow(TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar* bar, std::string& errorText);

  // Stages the stored invoice of code, number and kind with its lines as one
  // transaction. 1 staged, 0 none stored (staging emptied), negative status.
  int StageInvoice(const InvoiceKey& key);

  // The staged invoice's trade type, code and line count: 1 when an invoice
  // is staged, 0 when none is, or a negative status.
  int ReadStagedHead(StagedRecordHead& head);
  // Sets the seller texts of the staged used-car invoice in one transaction.
  // The rows changed or a negative status.
  int SetStagedUsedCarSeller(const UsedCarSellerTexts& seller);
  // Adds a line of amount 0 to the staged invoice carrying `textGbk` in
  // Product_NO (`isInProductNo`) or in ItemCName. 0 or a negative status.
  int AddStagedTextLine(const InvoiceKey& key, int itemNo, const std::string& textGbk, bool isInProductNo);

  // The stub report's columns of the invoices of every trade type with
  // numbers from `fromNo` to `toNo`
  // (both included) by number, or issued from `fromDay` to before
  // `toDayExclusive` by date and number; with every line of those invoices in
  // `lines` (by code, number, kind and item). The invoice count or a
  // negative status.
  // Of the heads only key, date, money, check code, customer and old number
  // are read; of the lines key, tax item index, name, quantity and money.
  int StubByNumbers(const std::string& fromNo, const std::string& toNo, std::vector<RecordInvoiceRow>& heads,
                    std::vector<RecordLineRow>& lines);
  int StubByDates(const std::string& fromDay, const std::string& toDayExclusive, std::vector<RecordInvoiceRow>& heads,
                  std::vector<RecordLineRow>& lines);

  // The lines of this machine's normal and red-letter invoices issued in the
  // range, totalled by product number and name (or by department through the
  // catalogue), the normal row of a number before its red-letter row. A line
  // belongs to its invoice by code, number and kind. A negative status.
  int SalesByProduct(const std::string& macNo, const std::string& fromDay, const std::string& toDayExclusive,
                     std::vector<SalesRow>& rows);
  int SalesByDepartment(const std::string& macNo, const std::string& fromDay, const std::string& toDayExclusive,
                        std::vector<SalesRow>& rows);

  // Every stored roll total (Invoice_Total), newest first.
  int ListRollTotals(db::RowSet& rows);

  // Stores the days read, each replacing what was stored for its day, all in
  // one transaction: a failure keeps every earlier row. 0 or the status.
  int ReplaceDays(const std::vector<DayRecordRow>& days);
  // The name of a tax item by its index; empty when none is registered.
  std::string TaxItemName(const std::string& taxItemIndex);
  // Every stored day, newest first, with its items (by index).
  int ListDays(std::vector<DayRecordRow>& days);
  // The stored days of a range, oldest first, with their items.
  int DaysInRange(const std::string& fromDay, const std::string& toDayExclusive, std::vector<DayRecordRow>& days);

 private:
  int ReplaceWindowIn(bool isBackup, TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar* bar,
                      std::string& errorText);
  int SetStagedTexts(const std::vector<std::pair<std::string, std::string>>& columnValues);
  int ReadDays(const std::string& where, const db::Params& params, const char* order, std::vector<DayRecordRow>& days);

  TDm_Tax& m_dm;
};

}  // namespace desk
