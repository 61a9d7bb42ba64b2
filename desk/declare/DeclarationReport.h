#pragma once

#include <string>
#include <vector>

#include "data/DeclareStore.h"
#include "print/BandReport.h"

// The declaration report: A4 across, the header on the first page, the
// footer on the last, one band per declared period with its tax-item lines
// under it, "合计：" and the count of periods, the signature line.
namespace desk {

struct DeclarationReportHead {
  std::string taxNoGbk;
  std::string taxNameGbk;
  std::string fromGbk;  // the first period's begin date as stored
  std::string toGbk;    // the end date chosen
  std::string printDateGbk;
};

print::ReportDefinition BuildDeclarationReport(const DeclarationReportHead& head,
                                               const std::vector<PeriodReportRow>& rows);

}  // namespace desk
