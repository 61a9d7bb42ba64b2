#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Database.h"
#include "data/dmMain.h"

// The declarations of the main database: the period declarations read from
// the collector (ReportTax and its tax-item lines ReportTax_Dtl), the list of
// declaration periods (Tax_Date), the sub-accounts (User_DTL) and their
// signed declarations (UserDtlRpt, UserDtlRptDtl), and the invoice sums a
// sub-account declaration is made of. Dates are ISO "yyyy-mm-dd" texts,
// amounts whole fen.
namespace desk {

struct DeclareTaxLine {
  std::string TaxItemIndex;
  std::string ItemCName;  // GBK
  int64_t InvoiceMoneyFen = 0;
  int64_t RetreatMoneyFen = 0;
};

struct PeriodReportRow {
  std::string BeginDate;
  std::string EndDate;
  int64_t InvoiceNum = 0;
  int64_t RetreatNum = 0;
  int64_t InvalidNum = 0;
  int64_t InvoiceMoneyFen = 0;
  int64_t RetreatMoneyFen = 0;
  int64_t Status = 0;
  std::vector<DeclareTaxLine> lines;
};

struct DeclarePeriodRow {
  std::string StartDate;
  std::string EndDate;
  std::string DeclareTaxNo;
};

struct SubAccountReportRow {
  std::string UserDtlNo;
  std::string BeginDate;
  std::string EndDate;
  std::string InvoiceNum;  // decimal texts
  std::string RetreatNum;
  std::string InvalidNum;
  int64_t InvoiceMoneyFen = 0;
  int64_t RetreatMoneyFen = 0;
  std::string EleWrite;  // the signature, 256 hex digits
  std::vector<DeclareTaxLine> lines;
};

// One sub-account's invoices of a date range.
struct SubAccountSums {
  int64_t normalCount = 0;  // type 1, not voided
  int64_t redCount = 0;     // type 2, not voided
  int64_t voidCount = 0;    // distinct numbers with a void row
  // Line sums by tax item index (as stored: the decimal number the line
  // sent) and type (1 or 2), in fen as
  // stored (red-letter lines negative).
  struct ItemSum {
    std::string taxItemIndex;
    int type = 0;
    int64_t moneyFen = 0;
  };
  std::vector<ItemSum> items;
};

class DeclareStore {
 public:
  explicit DeclareStore(TDm_Tax& dm) : m_dm(dm) {}

  // Replaces the period of the same begin and end date, with its lines, as
  // one transaction. kDbOk or a status (the table then as it was).
  int ReplacePeriodReport(const PeriodReportRow& row);
  // Every period by begin date, with its lines. The count or a negative
  // status.
  int ListPeriodReports(std::vector<PeriodReportRow>& rows);
  // The periods ending on `endDate`, with their lines.
  int PeriodReportsEndingOn(const std::string& endDate, std::vector<PeriodReportRow>& rows);

  // The declaration periods in table order. The count or a negative status.
  int ListDeclarePeriods(std::vector<DeclarePeriodRow>& rows);
  // Adds one declaration period (set-up and tests). kDbOk or a status.
  int AddDeclarePeriod(const DeclarePeriodRow& row);

  // The sub-accounts in table order. The count or a negative status.
  int ListSubAccounts(std::vector<std::string>& numbers);
  int AddSubAccount(const std::string& number);
  // The sums of the sub-account's invoices dated from `beginDate` up to and
  // including `endDate`. An invoice is one code, number and type; a number
  // that also has a void row counts once, as void, and adds no amount.
  // kDbOk or a status.
  int SumSubAccount(const std::string& subAccount, const std::string& beginDate, const std::string& endDate,
                    SubAccountSums& sums);
  // Replaces the sub-account's declaration of the same period, with its
  // lines, as one transaction. kDbOk or a status.
  int ReplaceSubAccountReport(const SubAccountReportRow& row);
  int ListSubAccountReports(std::vector<SubAccountReportRow>& rows);

 private:
  int ReadPeriodReports(const char* where, const db::Params& params, std::vector<PeriodReportRow>& rows);
  TDm_Tax& m_dm;
};

// The day after an ISO date ("yyyy-mm-dd"); empty for a text that is no date.
std::string NextIsoDay(const std::string& isoDate);

}  // namespace desk
