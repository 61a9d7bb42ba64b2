#pragma once

#include <string>

#include "print/BandReport.h"

// The two verification sheets on the band-report engine: the sheet of the
// online verification, whose captions come from the layout file FPYJ.rpt of
// the data root, and the backup verification's "普通发票验旧表".
namespace desk {

constexpr char kVerifySheetFile[] = "FPYJ.rpt";

// The values the sheet prints (GBK).
struct VerifySheetValues {
  std::string CustName;
  std::string CustTaxNo;
  std::string TBRQ;   // date of filling in
  std::string SYQJ;   // "begin - end"
  std::string FS;     // count of all invoices
  std::string FPZL;   // invoice kind
  std::string ZCPJE;  // normal amount
  std::string TPS;    // red-letter count
  std::string FPS;    // void count
  std::string Limit;  // denomination
  std::string MEMO1;  // ranges
  std::string MEMO2;  // red-letter numbers
  std::string MEMO3;  // void numbers
};

// The layout file's default text (GBK), written into a data root that has none.
std::string DefaultVerifySheetFile();
// Writes the default layout file into `dataRoot` unless one is there.
void EnsureVerifySheetFile(const std::string& dataRoot);

// The online verification's sheet from the layout file at `layoutPath`;
// false when the file cannot be read.
bool BuildVerifySheet(const std::string& layoutPath, const VerifySheetValues& values, print::ReportDefinition& sheet);

// The backup verification's sheet: A4 landscape, fixed texts.
print::ReportDefinition BuildBackupVerifySheet(const VerifySheetValues& values);

}  // namespace desk
