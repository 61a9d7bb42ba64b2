#pragma once

#include <QProgressBar>
#include <QString>

#include <string>

#include "core/ui/SeamOperatorUi.h"
#include "records/RecordsUi.h"

namespace desk {
class TDm_Tax;
struct SessionState;
}  // namespace desk

// The records flows' questions answered through the user-interface seam: the
// boxes, the busy cursor, the report preview, the invoice previews and the
// roll printer.
namespace desk::ui {

class SeamRecordsUi : public SeamOperatorUi<RecordsUi> {
 public:
  SeamRecordsUi(TDm_Tax& dm, SessionState& state, std::string dataRoot)
      : m_dm(dm), m_state(state), m_dataRoot(std::move(dataRoot)) {}

  using SeamOperatorUi<RecordsUi>::Progress;
  ProgressBar* Progress() override { return m_progress; }
  void ShowReport(const print::ReportLayout& layout, const std::string& formName,
                  const std::string& captionGbk) override;
  void ShowInvoicePreview(int tradeType) override;
  void PrintRoll(const RollPrinterValues& values, bool isNarrow) override;

  // The form's progress bar, shown while a read is stored.
  void SetProgress(ProgressBar* progress) { m_progress = progress; }
  // The file the PDF printer wrote for the last report; empty otherwise.
  const QString& LastReportPdf() const { return m_lastReportPdf; }

 private:
  TDm_Tax& m_dm;
  SessionState& m_state;
  std::string m_dataRoot;
  ProgressBar* m_progress = nullptr;
  QString m_lastReportPdf;
};

// A progress bar of a form as the stores see it.
class BarProgress : public ProgressBar {
 public:
  explicit BarProgress(QProgressBar* bar) : m_bar(bar) {}
  void SetMaximum(int maximum) override { m_bar->setMaximum(maximum); }
  void SetPosition(int position) override { m_bar->setValue(position); }
  void Step() override;

 private:
  QProgressBar* m_bar;
};

}  // namespace desk::ui
