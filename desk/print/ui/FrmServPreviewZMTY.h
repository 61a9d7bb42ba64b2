#pragma once

#include <QDialog>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "issue/IssueSequence.h"
#include "print/PreviewFlow.h"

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
// - print (PreviewPrintStage alone): the staged invoice, printed on the
//   current page printer by BtnPrt.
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
  void SetText(const QString& labelName, const std::string& textGbk);
  QLabel* AddLabel(const QString& name, const QString& fixedText = QString(), int tag = 0);

  PreviewFlow m_flow;
  SessionState& m_state;
  IssuedInvoice m_invoice;
  ui::ShowOnce m_shown;
  QString m_lastPdfPath;
  QComboBox* m_comboBox1 = nullptr;
  QLabel* m_label4 = nullptr;
  QLabel* m_lbInfo = nullptr;
  QLabel* m_lbFeipiao = nullptr;
  QLabel* m_lbNumber = nullptr;
  QLabel* m_lbPrice = nullptr;
  QPushButton* m_btnOK = nullptr;
  QPushButton* m_btnCancel = nullptr;
  QPushButton* m_btnPrt = nullptr;
  QPushButton* m_btnClose = nullptr;
};

}  // namespace desk
