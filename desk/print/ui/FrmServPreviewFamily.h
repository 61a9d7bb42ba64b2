#pragma once

#include <QDialog>

#include <optional>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "entry/FamilyPreview.h"
#include "print/PreviewFlow.h"
#include "print/ui/PreviewStage.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace desk {

class TDm_Tax;
namespace ui {
class FullScrollArea;
}

// "预览" of the purchase, export-goods, motor-vehicle and used-car invoices:
// one window built from its family's description (entry/FamilyPreview.h).
// Its stages are those of the general preview:
// - confirm (PreviewPrintStage false): the invoice about to be issued, as
//   SetInvoiceToConfirm gave it; btnOK asks for the paper confirmation and
//   makes the printer chosen the current one.
// - void (PreviewPrintStage and VoidPreviewMode): the staged invoice, the
//   question "作废当前发票？？？"; btnOK confirms the void.
// - print (PreviewPrintStage alone, or SetStagedToPrint): the staged invoice,
//   printed by BtnPrt.
// The caller sets the two flags before showing the window; showing the staged
// invoice writes the family's print texts into the staged row.
//
// Entry point for the entry forms of these families: construct the family's
// class below with the data module and the session, set the stage flags and
// show it modally (ui::ShowFormModal); Accepted means confirmed.
class TFrm_ServPreviewFamily : public QDialog {
  Q_OBJECT
 public:
  TFrm_ServPreviewFamily(InvoiceFamily family, TDm_Tax& dm, SessionState& state, QWidget* parent = nullptr);

  // The invoice the confirm stage shows, as the sequence built it.
  void SetInvoiceToConfirm(const IssuedInvoice& invoice) { m_invoice = invoice; }
  // The print stage of the staged invoice on the page of `job`, whatever
  // stage, trade type and test mode the session holds.
  void SetStagedToPrint(const ui::StagedPrintJob& job) { m_printJob = job; }

  void FormShow();
  void btnOKClick();
  void BtnPrtClick();
  void BtnCloseClick() { reject(); }

  InvoiceFamily Family() const { return m_family; }
  QLabel* Label(const QString& name) const;
  QPushButton* BtnOk() const { return m_btnOK; }
  QPushButton* BtnCancel() const { return m_btnCancel; }
  QPushButton* BtnPrt() const { return m_btnPrt; }
  QPushButton* BtnClose() const { return m_btnClose; }
  QComboBox* ComboBox1() const { return m_comboBox1; }
  // The PDF file the last print wrote on the PDF printer; empty otherwise.
  const QString& LastPdfPath() const { return m_lastPdfPath; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildForm();
  void ShowTexts(const LabelTexts& texts);
  void ShowFromTempInvoice(bool isNumPriceSwapped);
  bool IsStaged() const { return ui::IsStagedPreview(m_printJob, m_state); }
  bool IsVoidStage() const { return ui::IsVoidPreview(m_printJob, m_state); }
  ui::StagedPrintJob PrintJob() const { return ui::PrintJobOf(m_printJob, m_state); }
  QLabel* AddLabel(const QString& name, const QString& fixedText, bool isFixed, int tag = 0);

  InvoiceFamily m_family;
  PreviewFlow m_flow;
  // The labels of the paper picture that show a printed item, as the page
  // prints it.
  std::vector<PaperLabel> m_paperLabels;
  SessionState& m_state;
  IssuedInvoice m_invoice;
  std::optional<ui::StagedPrintJob> m_printJob;
  ui::ShowOnce m_shown;
  QString m_lastPdfPath;
  ui::FullScrollArea* m_paperScroll = nullptr;
  QComboBox* m_comboBox1 = nullptr;
  QLabel* m_label4 = nullptr;
  QLabel* m_lbInfo = nullptr;
  QLabel* m_lbFeipiao = nullptr;
  QPushButton* m_btnOK = nullptr;
  QPushButton* m_btnCancel = nullptr;
  QPushButton* m_btnPrt = nullptr;
  QPushButton* m_btnClose = nullptr;
};

class TFrm_ServPreviewZMSG : public TFrm_ServPreviewFamily {
  Q_OBJECT
 public:
  TFrm_ServPreviewZMSG(TDm_Tax& dm, SessionState& state, QWidget* parent = nullptr)
      : TFrm_ServPreviewFamily(InvoiceFamily::Purchase, dm, state, parent) {}
};

class TFrm_ServPreviewZMHW : public TFrm_ServPreviewFamily {
  Q_OBJECT
 public:
  TFrm_ServPreviewZMHW(TDm_Tax& dm, SessionState& state, QWidget* parent = nullptr)
      : TFrm_ServPreviewFamily(InvoiceFamily::ExportGoods, dm, state, parent) {}
};

class TFrm_ServPreviewZMJDC : public TFrm_ServPreviewFamily {
  Q_OBJECT
 public:
  TFrm_ServPreviewZMJDC(TDm_Tax& dm, SessionState& state, QWidget* parent = nullptr)
      : TFrm_ServPreviewFamily(InvoiceFamily::MotorVehicle, dm, state, parent) {}
};

class TFrm_ServPreviewZMESC : public TFrm_ServPreviewFamily {
  Q_OBJECT
 public:
  TFrm_ServPreviewZMESC(TDm_Tax& dm, SessionState& state, QWidget* parent = nullptr)
      : TFrm_ServPreviewFamily(InvoiceFamily::UsedCar, dm, state, parent) {}
};

// The preview of an invoice of `tradeType`: the general preview for 0-3 and
// 11-14, the family's for 4-7; null for any other type. `toConfirm` is the
// invoice its confirm stage shows.
std::unique_ptr<QDialog> MakeInvoicePreview(int tradeType, TDm_Tax& dm, SessionState& state,
                                            const IssuedInvoice* toConfirm = nullptr);
// The print stage of the staged invoice of `job`'s trade type on its page,
// the session's stage, trade type and test mode left as they are; null for
// a type without a preview.
std::unique_ptr<QDialog> MakeStagedPrintPreview(const ui::StagedPrintJob& job, TDm_Tax& dm, SessionState& state);

}  // namespace desk
