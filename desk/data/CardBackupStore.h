#pragma once

#include <string>

#include "data/Database.h"
#include "data/dmMain.h"

// The backup database's record of a user card: its sys_UserInfo row (the
// verification period, the machine block and the restore flags) and the
// invoices of the period still to be verified.
namespace desk {

// The restore flags of a card's row.
enum class CardFlag { SetInvFlag, SetYJFlag };

// What the row keeps of the card's verification.
struct CardRow {
  bool YJFlag = false;
  std::string YjBeginDate;  // ISO date-time texts
  std::string YjEndDate;
  std::string MacInfo;  // the machine block
};

class CardBackupStore {
 public:
  explicit CardBackupStore(TDm_Tax& dm) : m_dm(dm) {}

  // The card's row; false when it has none or the table cannot be read.
  bool Find(const std::string& cardNo, CardRow& row);
  // A row for the card with both restore flags set. The rows added, or a
  // negative status.
  int Add(const std::string& cardNo);
  // The verification period, its flag and the machine block of the card's
  // row. The rows changed, or a negative status.
  int ModifyVerification(const std::string& cardNo, const std::string& beginIso, const std::string& endIso,
                         bool isYjFlag, const std::string& macInfo);
  // A new card's row and its verification in one transaction: either both
  // are stored or neither (a row without its dates would give a restore zero
  // verification dates). kDbOk or a negative status.
  int AddWithVerification(const std::string& cardNo, const std::string& beginIso, const std::string& endIso,
                          bool isYjFlag, const std::string& macInfo);
  // A restore flag of the card's row; false when the card has no row.
  bool ReadFlag(const std::string& cardNo, CardFlag flag);
  // The rows changed, or a negative status.
  int SetFlag(const std::string& cardNo, CardFlag flag, bool value);

  // The backup invoices of machine `machineNo` dated after `fromIso` (from
  // it on when `isFromIncluded`) and before `toIso`, by code and number, and
  // the lines of the first of them. The invoice count or a negative status.
  int InvoicesBetween(const std::string& machineNo, const std::string& fromIso, bool isFromIncluded,
                      const std::string& toIso, db::RowSet& invoices, db::RowSet& firstLines);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
