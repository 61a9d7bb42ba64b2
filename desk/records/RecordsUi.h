#pragma once

#include <string>

#include "core/OperatorUi.h"
#include "data/InvoiceStore.h"
#include "print/BandReport.h"
#include "print/RollPrinter.h"

// What the records, day records, roll usage and sales flows ask of the
// operator and the printers. The program answers through the user-interface
// seam (records/ui/SeamRecordsUi); the flows stay free of Qt.
namespace desk {

// The boxes, questions and busy cursor are the kit's.
class RecordsUi : public OperatorUi {
 public:
  using OperatorUi::Progress;
  // The progress of storing a read; null when the form shows none.
  virtual ProgressBar* Progress() { return nullptr; }
  // The report's preview, shown modally; the operator prints from it.
  // `formName` names the report form, `captionGbk` its window.
  virtual void ShowReport(const print::ReportLayout& layout, const std::string& formName,
                          const std::string& captionGbk) = 0;
  // The preview of the staged invoice for `tradeType` in its print stage,
  // shown modally: the page of that trade type, without a test mark, the
  // session's stage, trade type and test mode left as they are.
  virtual void ShowInvoicePreview(int tradeType) = 0;
  // The staged invoice on the roll printer with `values` (the invoice's paper
  // kind and name type), the 57 mm layout when `isNarrow`.
  virtual void PrintRoll(const RollPrinterValues& values, bool isNarrow) = 0;
};

}  // namespace desk
