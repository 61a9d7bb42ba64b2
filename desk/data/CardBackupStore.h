#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// One invoice of the backup database as the verification reads it.
struct BackupLine {
  std::string ItemCName;  // GBK
  std::string Item_Num;   // the quantity as its text ("3", "1.250")
  int64_t Item_PriceFen = 0;
  int64_t Item_MoneyFen = 0;
  std::string ItemTaxIndex;
  std::string Product_No;
};

struct BackupInvoice {
  std::string Inv_No;            // invoice code
  int64_t Invoice_NO = 0;        // number
  int Invoice_Type = 1;          // 1 normal, 2 red-letter, 3 void
  std::string Invoice_Date;      // ISO date-time
  int64_t Invoice_MoneyFen = 0;  // negative for red-letter
  std::string Check_Code;
  std::string Old_Inv_No;
  std::string Customer;  // GBK
  std::string UserName;  // GBK
  std::string String10;
  std::vector<BackupLine> lines;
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

  // The same invoices with their lines, ordered by code and number, lines
  // by their line number. The count, or a negative status (`out` then empty).
  int ReadInvoices(const std::string& machineNo, const std::string& fromIso, bool isFromIncluded,
                   const std::string& toIso, std::vector<BackupInvoice>& out);
  // The card's row marked verified up to `endIso` (SetYJFlag, YjEndDate and
  // YJFlag). The rows changed, or a negative status.
  int MarkVerified(const std::string& cardNo, const std::string& endIso);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
