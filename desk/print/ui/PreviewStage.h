#pragma once

#include <QString>

#include <optional>
#include <span>

#include "core/SessionState.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace desk {

class PreviewFlow;
struct PaperLabel;

// What every invoice preview does alike in its stages, the general one and
// those of the other families: the paper confirmation before issuing, the
// print of the staged invoice and the Enter key.
namespace ui {

// Labels with this tag carry fixed captions; every other label is data,
// emptied at show (the item-line labels are tagged with their line number).
inline constexpr int kFixedTag = 255;
// The point size of the data labels.
inline constexpr int kDataFontPt = 10;

// The panel controls the shared steps use.
struct PreviewPanel {
  QComboBox* printers = nullptr;  // ComboBox1
  QLabel* info = nullptr;         // lbInfo
  QPushButton* print = nullptr;   // BtnPrt
  QPushButton* close = nullptr;   // BtnClose
};

// The staged invoice a print stage prints, as its opener found it: the trade
// type of its own layout and whether it is a test paper. The print takes
// them from here, never from the session.
struct StagedPrintJob {
  int tradeType = 0;
  bool isTestMode = false;
};

// The stage of a preview whose opener gave `job` or none: a job is the print
// stage; without one the session's flags tell the stage, and the job is the
// session's trade type and test mode.
inline bool IsStagedPreview(const std::optional<StagedPrintJob>& job, const SessionState& state) {
  return job.has_value() || state.invoice.PreviewPrintStage;
}
inline bool IsVoidPreview(const std::optional<StagedPrintJob>& job, const SessionState& state) {
  return !job && state.invoice.PreviewPrintStage && state.invoice.VoidPreviewMode;
}
inline StagedPrintJob PrintJobOf(const std::optional<StagedPrintJob>& job, const SessionState& state) {
  return job.value_or(StagedPrintJob{state.taxpayer.CurTradeType, state.invoice.TestInvoiceMode});
}

// The confirm stage's OK: the paper in the printer must carry this invoice's
// number first (TFrm_Money1); then the printer chosen becomes the current
// page printer. False when the operator did not confirm the paper.
bool ConfirmPreviewPaper(SessionState& state, const PreviewPanel& panel);

// The print stage's BtnPrt: the staged invoice on the printer chosen, with
// the page and the test mark of `job`. True when it was printed (the preview
// then closes); a missing page row or a failed print is shown and leaves
// only BtnClose. `lastPdfPath` takes the file the PDF printer wrote.
bool PrintStagedPreview(PreviewFlow& flow, const StagedPrintJob& job, const PreviewPanel& panel, QString& lastPdfPath);

// Shows the data labels of `form` that `labels` names as the page of
// `tradeType` prints them: wrapped into the item's lines and set smaller by
// as much as the paper sets its value. A value the paper cannot print whole
// is told, naming its item and what is left off, when `tellCuts`. Without a
// stored layout the labels keep their texts.
void ShowLabelsAsPrinted(QWidget& form, PreviewFlow& flow, int tradeType, std::span<const PaperLabel> labels,
                         bool tellCuts);

// Enter on the window: BtnPrt when shown and enabled, else BtnClose when
// shown; in the confirm and void stages nothing, so a stray key never issues
// or voids anything.
void PreviewEnter(const PreviewPanel& panel);

}  // namespace ui
}  // namespace desk
