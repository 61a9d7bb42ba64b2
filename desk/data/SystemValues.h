#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/dmMain.h"

// The workstation's own values in the main database: the parameters of
// Sys_Param by name and the taxpayer's row of sys_UserInfo (the first row; a
// workstation has one).
namespace desk {

// What the taxpayer's row holds for the session.
struct UserInfoRow {
  std::string MAC_NO;  // the machine the database is bound to
  std::string Tax_NO;
  std::string Bank;
  std::string Addr;
  std::string Tel;
  std::string Account;
  std::string ZSL;  // the levy rate as typed
  std::string StationName;
  std::string Curr_Inv_no;  // the current invoice number the roll management wrote
  int64_t Inv_Money = 0;    // the single-invoice limit in fen
  std::string Station_NO;   // the competent tax office's number, hexadecimal
};

// Columns and their values for the taxpayer's row.
using UserInfoFields = std::vector<std::pair<std::string, db::Value>>;

// An amount of the card for the taxpayer's row: left as stored, emptied (the
// card's text was no amount) or set in fen.
struct CardAmount {
  enum class Write { Kept, Empty, Set };
  Write write = Write::Kept;
  int64_t fen = 0;
};

// The card's taxpayer values the row keeps, texts as the card gives them,
// dates as stored ("yyyy-mm-dd").
struct TaxpayerCardValues {
  std::string CardNo;
  std::optional<std::string> CardPwd;  // absent: the stored one stays
  std::string CompNo;
  std::string CompName;
  std::string TaxNo;
  std::string StationNo;  // hexadecimal, as the card gives it
  std::string ReportType;
  std::string OpenDate;
  std::string NextTaxDate;
  CardAmount InvMoney;  // the single-invoice limit
  CardAmount TotalMoney;
  CardAmount RetTolMoney;
};

// What the declaration's tax completion brings back from the collector: the
// next deadline and the limits as the collector's whole numbers, written as
// they are read.
struct DeclaredLimits {
  std::string NextTaxDate;  // yyyy-mm-dd
  int64_t InvMoney = 0;
  int64_t TotalMoney = 0;
  int64_t RetTolMoney = 0;
};

class SystemValues {
 public:
  explicit SystemValues(TDm_Tax& dm) : m_dm(dm) {}

  // The value of the parameter `name` (ASCII case ignored); false when the
  // table has none of that name or cannot be read.
  bool FindParam(const std::string& name, std::string& value);

  // The taxpayer's row: 1 when there is one, 0 when the table is empty, or
  // a negative status.
  int ReadUserInfo(UserInfoRow& row);
  // Writes `fields` into the taxpayer's row, adding the row when the table
  // has none. kDbOk or a status (the row is then as it was).
  int WriteUserInfo(const UserInfoFields& fields);

  // The typed writes of the taxpayer's row, each one write as WriteUserInfo.
  int WriteTaxpayerCard(const TaxpayerCardValues& card);
  int WriteDeclaredLimits(const DeclaredLimits& limits);
  // The current invoice number as the roll management keeps it (8 digits).
  int WriteCurrentInvoiceNo(const std::string& invNo);
  // The single-invoice limit, stored as its yuan text.
  int WriteInvoiceLimit(int64_t fen);
  int WriteCompName(const std::string& name);
  // The machine the database is bound to.
  int WriteMachineNo(const std::string& machineNo);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
