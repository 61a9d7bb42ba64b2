#pragma once

#include <QDialog>

#include <optional>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "issue/IssueSequence.h"
#include "print/PreviewFlow.h"
#include "print/ui/PreviewStage.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace desk {

class TDm_Tax;

// "预览": the general invoice on a picture of its paper form.
// - confirm (PreviewPrintStage false): the invoice about to be issued, as
//   SetInvoiceToConfirm gave it; OK only after the paper confirmation, and
//   the printer chosen becomes the current one.
// - void (PreviewPrintStage and VoidPreviewMode): the staged invoice; OK
//   confirms the void.
// - print (PreviewPrintStage alone, or SetStagedToPrint): the staged
//   invoice, printed on the current page printer by BtnPrt.
// On a roll printer the confirm and void stages show the roll's own lines,
// made by the code that makes the roll's bytes; a page shows its picture
// with each value in the lines and size its page prints it.
// Showing the staged invoice writes its print fields (payer and taxpayer
// lines, remarks, column captions) into the staged row: the page layout
// prints them. Enter accepts in neither the confirm nor the void stage, so a
// stray key never issues or voids anything.
class TFrm_ServPreviewZMTY : public QDialog {
  Q_OBJECT
 public:
  // The void and print stages read the staged invoice from `dm`.
  TFrm_ServPreviewZMTY(TDm_Tax& dm, SessionState& state, QWidget* parent = nullptr);

  // The invoice the confirm stage shows, as the sequence built it.
  void SetInvoiceToConfirm(const IssuedInvoice& invoice) { m_invoice = invoice; }
  // The print stage of the staged invoice on the page of `job`, whatever
  // stage, trade type and test mode the session holds.
  void SetStagedToPrint(const ui::StagedPrintJob& job) { m_printJob = job; }

  void FormShow();
  void btnOKClick();
  void BtnPrtClick();
  void BtnCloseClick() { reject(); }

  QLabel* Label(const QString& name) const;
  QPushButton* BtnOk() const { return m_btnOK; }
  QPushButton* BtnPrt() const { return m_btnPrt; }
  QPushButton* BtnClose() const { return m_btnClose; }
  QComboBox* ComboBox1() const { return m_comboBox1; }
  // The PDF file the last print wrote when the current printer is the PDF
  // printer; empty otherwise.
  const QString& LastPdfPath() const { return m_lastPdfPath; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildForm();
  void ShowFromRecord();
  void ShowFromTempInvoice();
  // The roll's lines of the invoice shown; false when it prints on a page.
  bool ShowRollPaper(bool isVoidStage);
  bool IsStaged() const { return ui::IsStagedPreview(m_printJob, m_state); }
  bool IsVoidStage() const { return ui::IsVoidPreview(m_printJob, m_state); }
  ui::StagedPrintJob PrintJob() const { return ui::PrintJobOf(m_printJob, m_state); }
  void SetText(const QString& labelName, const std::string& textGbk);
  QLabel* AddLabel(const QString& name, const QString& fixedText = QString(), int tag = 0);

  PreviewFlow m_flow;
  SessionState& m_state;
  IssuedInvoice m_invoice;
  std::optional<ui::StagedPrintJob> m_printJob;
  ui::ShowOnce m_shown;
  QString m_lastPdfPath;
  QComboBox* m_comboBox1 = nullptr;
  QLabel* m_label4 = nullptr;
  QLabel* m_lbInfo = nullptr;
  QLabel* m_lbFeipiao = nullptr;
  QLabel* m_lbNumber = nullptr;
  QLabel* m_lbPrice = nullptr;
  QWidget* m_image1 = nullptr;
  QLabel* m_rollPaper = nullptr;
  QPushButton* m_btnOK = nullptr;
  QPushButton* m_btnCancel = nullptr;
  QPushButton* m_btnPrt = nullptr;
  QPushButton* m_btnClose = nullptr;
};

}  // namespace desk
