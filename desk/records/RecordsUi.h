#pragma once

#include <string>

#include "data/InvoiceStore.h"
#include "print/BandReport.h"

// What the records, day records, roll usage and sales flows ask of the
// operator and the printers. The program answers through the user-interface
// seam (records/ui/SeamRecordsUi); the flows stay free of Qt.
namespace desk {

// Warn (a warning box, "温馨提示" unless a caption is given) comes from the
// stores' warnings.
class RecordsUi : public StoreWarnings {
 public:
  // An information box.
  virtual void Inform(const std::string& textGbk, const std::string& captionGbk) = 0;
  // A Yes/No question with the question icon; true on Yes.
  virtual bool Ask(const std::string& textGbk, const std::string& captionGbk) = 0;
  virtual void SetBusy(bool isBusy) = 0;
  // The progress of storing a read; null when the form shows none.
  virtual ProgressBar* Progress() { return nullptr; }
  // The report's preview, shown modally; the operator prints from it.
  // `formName` names the report form, `captionGbk` its window.
  virtual void ShowReport(const print::ReportLayout& layout, const std::string& formName,
                          const std::string& captionGbk) = 0;
  // The preview of the staged invoice for `tradeType` in its print stage,
  // shown modally.
  virtual void ShowInvoicePreview(int tradeType) = 0;
  // The staged invoice on the roll printer, the 57 mm layout when `isNarrow`.
  virtual void PrintRoll(bool isNarrow) = 0;
};

// The busy cursor for a scope, restored on every way out.
class RecordsBusy {
 public:
  explicit RecordsBusy(RecordsUi& ui) : m_ui(ui) { m_ui.SetBusy(true); }
  ~RecordsBusy() { m_ui.SetBusy(false); }
  RecordsBusy(const RecordsBusy&) = delete;
  RecordsBusy& operator=(const RecordsBusy&) = delete;

 private:
  RecordsUi& m_ui;
};

}  // namespace desk
