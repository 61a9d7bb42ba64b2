#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/RecordStore.h"
#include "print/BandReport.h"

// The A4 reports of the records room on the band-report engine: the
// electronic stub report, the day transaction report and the sales report.
// Pure builders: values in, a laid-out report out. Texts are GBK.
namespace desk {

// What every report's page header names.
struct ReportTaxpayer {
  std::string taxNo;
  std::string name;
  std::string macNo;
};

// A quantity as stored, without trailing zeros ("2", "1.5", "0.125").
std::string QuantityText(double quantity);

// --- Electronic stub report (landscape).

struct StubLine {
  std::string taxItemIndex;  // as stored: the record's decimal
  std::string itemName;
  double quantity = 0;
  int64_t moneyFen = 0;
  std::string taxItemName;  // the catalogue's name of that tax item; empty when unknown
};

struct StubInvoice {
  std::string invCode;
  std::string invNo;
  int kind = 1;
  int64_t moneyFen = 0;
  std::string date;  // as stored
  std::string checkCode;
  std::string customer;
  std::string oldInvNo;
  std::vector<StubLine> lines;
};

// Every stored row prints; the summary counts each code and number once and
// sums the amounts of the numbers not voided.
print::ReportLayout BuildStubReport(const ReportTaxpayer& taxpayer, const std::string& rangeTextGbk,
                                    const std::vector<StubInvoice>& invoices, const std::string& printDateGbk);

// --- Day transaction report (portrait).

print::ReportLayout BuildDayReport(const ReportTaxpayer& taxpayer, const std::string& rangeTextGbk,
                                   const std::vector<DayRecordRow>& days, const std::string& printDateGbk);

// --- Sales report (portrait).

// One printed line: a number's normal totals with the red-letter totals of
// the row after it when that row has the same number and name. The amounts
// print as the grid shows them, signed: a discount is a negative normal
// amount, a red-letter amount is negative.
struct SalesLine {
  std::string number;
  std::string name;
  double invoiceQuantity = 0;
  int64_t invoiceFen = 0;  // 0 when the number sold nothing normal
  double retreatQuantity = 0;
  int64_t retreatFen = 0;  // as stored
  // The normal amount when above 0 (else 0), less the red-letter amount
  // without its sign.
  int64_t turnoverFen = 0;
  bool isDiscount = false;  // the discount rows: their quantities are rates
};

std::vector<SalesLine> MergeSalesRows(const std::vector<SalesRow>& rows);

// The summary: each column's total is the sum of what the column prints,
// except that the quantity totals count goods only, never a discount's rate.
struct SalesTotals {
  double invoiceQuantity = 0;
  int64_t invoiceFen = 0;
  double retreatQuantity = 0;
  int64_t retreatFen = 0;
  int64_t turnoverFen = 0;
};
SalesTotals SumSalesLines(const std::vector<SalesLine>& lines);

// `isByDepartment` gives the department captions and title, else the
// product ones.
print::ReportLayout BuildSalesReport(const ReportTaxpayer& taxpayer, const std::string& rangeTextGbk,
                                     bool isByDepartment, const std::vector<SalesLine>& lines,
                                     const std::string& printDateGbk);

}  // namespace desk
