#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/dmMain.h"

// The verification records: InvInfo of the main and of the backup database,
// one row per verified period and first roll, and the scratch list
// TmpInvInfo of the red-letter and void invoices of the record being stored.
namespace desk {

struct InvInfoRow {
  std::string Begin_Date;  // ISO "yyyy-mm-dd"
  std::string End_Date;
  std::string AllInvInfo;  // the first roll entry, 36 characters
  int64_t InvoiceNum = 0;
  int64_t RetreatNum = 0;
  int64_t InvalidNum = 0;
  int64_t InvoiceMoneyFen = 0;
  int64_t RetreatMoneyFen = 0;
  std::string TuiInfo;  // red-letter numbers, each followed by "、 "
  std::string FeiInfo;  // void numbers, likewise
  std::string InvInfo;  // used ranges "first-last、 "
};

struct TmpInvInfoRow {
  int64_t Inv_Seq = 0;
  std::string Inv_EndDate;
  std::string Inv_Info;  // the invoice number, 8 digits
  int Inv_Type = 0;      // 2 red-letter, 3 void
  int64_t Inv_MoneyFen = 0;
};

class InvInfoStore {
 public:
  explicit InvInfoStore(TDm_Tax& dm) : m_dm(dm) {}

  // Every record of one database in the order they were stored. The count,
  // or a negative status (`rows` then empty).
  int List(bool isBackup, std::vector<InvInfoRow>& rows);
  // The record of that period and first roll; false when there is none or
  // the table cannot be read.
  bool Find(bool isBackup, const std::string& beginDate, const std::string& endDate, const std::string& allInvInfo,
            InvInfoRow& row);
  // Stores `row` in place of any record of the same period and first roll,
  // in one transaction: kDbOk or a negative status, and then nothing changed.
  int Replace(bool isBackup, const InvInfoRow& row);
  // Aligns the two tables: when only one of them holds records they are
  // copied into the other, in one transaction. The rows copied, or a
  // negative status.
  int Sync();

  // Replaces the scratch list with `rows` (one transaction) and reads it back
  // ordered by invoice number. kDbOk or a negative status.
  int ReplaceTmp(const std::vector<TmpInvInfoRow>& rows, std::vector<TmpInvInfoRow>& byNumber);

 private:
  db::Database& Db(bool isBackup) { return isBackup ? m_dm.BkConnection() : m_dm.ADOConnect(); }
  int CopyAll(db::Database& from, db::Database& to);

  TDm_Tax& m_dm;
};

}  // namespace desk
