#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/Database.h"

// The invoice rolls the collector holds, as Invoice_Area of the main and of
// the backup database keep them.
namespace desk {

struct RollRow {
  std::string Invoice_NO;    // the roll's code, last 12 characters
  std::string Inv_Begin_NO;  // eight digits
  std::string Inv_End_NO;
  std::string Inv_MAC;
  std::string Inv_Property;
  std::string MacNO;  // the backup database names the machine; empty in the main one
  bool Is_CurrUser = false;
  bool Is_Over = false;
};

class RollStore {
 public:
  explicit RollStore(db::Database& db) : m_db(db) {}

  // Replaces every roll by `rolls` (a roll listed twice under the same code
  // and first number is taken once; each keeps its Is_Over) and marks the
  // roll that holds `currentNo` of `currentCode` as in use and not used up
  // (none when `currentNo` is empty), as one transaction: a failure leaves
  // the rolls the table had. kDbOk or the failing status.
  int Rebuild(const std::vector<RollRow>& rolls, const std::string& currentCode, const std::string& currentNo);
  // Every roll by code and first number. The count or a negative status.
  int List(std::vector<RollRow>& rows);
  // The rolls of machine `machineNo` not used up, in stored order. The count
  // or a negative status.
  int ListOpenOf(const std::string& machineNo, std::vector<RollRow>& rows);
  // True when a roll of code `code` that may be issued on holds the number
  // `invNo` (eight digits): neither used up nor one the server counts as
  // surrendered.
  bool HoldsNumber(const std::string& code, const std::string& invNo);
  // The rolls not used up; a negative status.
  int CountOpen();
  // The roll marked in use: 1 with `row` filled, 0 when none is, or a
  // negative status.
  int CurrentRoll(RollRow& row);

  // The roll of `code` beginning at `beginNo`; false when there is none.
  bool Find(const std::string& code, const std::string& beginNo, RollRow& row);
  // The roll of the same code and first number edited, or added, with every
  // field of `row` (Is_CurrUser and Is_Over included). kDbOk or a status.
  int Put(const RollRow& row);
  // Removes the roll of `code` beginning at `beginNo`. The rows removed or a
  // negative status.
  int Remove(const std::string& code, const std::string& beginNo);
  // Sets the two marks of one roll. kDbOk or a status.
  int SetMarks(const std::string& code, const std::string& beginNo, bool isCurrUser, bool isOver);
  // The first roll whose code has `kindDigits` (two characters) at its 8th
  // and 9th place and that begins at `beginNo`.
  bool FindByKind(const std::string& kindDigits, const std::string& beginNo, RollRow& row);
  // The roll whose range of code `code` holds `invNo`.
  bool FindHolding(const std::string& code, const std::string& invNo, RollRow& row);

  // The trade type of the newest invoice (by Invoice_Date) whose code has
  // `kindDigits` at its 8th and 9th place; false when there is none.
  bool NewestTradeTypeOfKind(const std::string& kindDigits, int& tradeType);
  // The code and number of the newest invoice of the table; false when the
  // table has none.
  bool NewestInvoice(std::string& code, std::string& number);

  // The purchased ranges not yet downloaded (NetInvoice rows not used up),
  // in stored order. The count or a negative status.
  int ListPending(std::vector<RollRow>& rows);
  // Adds or edits one purchased range, not used up, property "00".
  int PutPending(const std::string& code, const std::string& beginNo, const std::string& endNo);
  int RemovePending(const std::string& code, const std::string& beginNo);

  // The usage totals of one roll replace the ones it had. Amounts in fen.
  struct Totals {
    std::string Invoice_No, Inv_Begin_NO, Inv_End_NO, Begin_Date, End_Date;
    std::string InvoiceNum, RetreatNum, InvalidNum;
    int64_t InvoiceMoneyFen = 0, RetreatMoneyFen = 0;
  };
  int ReplaceTotals(const Totals& totals);
  bool FindTotals(const std::string& code, const std::string& beginNo, Totals& totals);

  // A roll the tax server took back while the collector still holds it:
  // remembered so that every later rebuild marks it used up and it is never
  // offered for taking into use.
  int AddSurrendered(const std::string& code, const std::string& beginNo);
  int MarkSurrenderedUsedUp();

 private:
  // The rolls a fixed where-and-order text of this store selects.
  int Select(std::string_view whereAndOrder, const db::Params& params, std::vector<RollRow>& rows);

  db::Database& m_db;
};

}  // namespace desk
