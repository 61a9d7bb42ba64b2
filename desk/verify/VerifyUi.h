#pragma once

#include <string>

#include "core/OperatorUi.h"
#include "print/BandReport.h"

// The questions the verification forms ask the operator, answered by the
// forms (verify/ui) through the user-interface seam.
namespace desk {

// The boxes, questions and busy cursor are the kit's.
class VerifyUi : public OperatorUi {
 public:
  // The progress text of the running step (empty clears it).
  virtual void SetInfo(const std::string& textGbk) = 0;
  // The denomination dialog: 0 "百元版", 1 "千元版", 2 "万元版", 3 "不显示".
  virtual int ChooseDenomination() = 0;
  // Whether the workstation has a page printer to print the sheet on.
  virtual bool HasPrinter() = 0;
  // The sheet in the modal report preview, printed from there.
  virtual void ShowSheet(const print::ReportDefinition& sheet, const std::string& formName) = 0;
};

}  // namespace desk
