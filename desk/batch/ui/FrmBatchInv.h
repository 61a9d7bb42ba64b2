#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "batch/BatchFlow.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

namespace desk {

class BatchRun;
class CollectorSession;
class FormBatchEnv;
class InvoiceStore;
class InvoiceUploader;
class SessionUi;
class TDm_Tax;
class BatchGridProgress;

// Batch issuing: the prepared invoices of TmpBatchInv in a grid, their
// imports, and the run that issues the marked ones one after another.
class TFrm_BatchInv : public QDialog {
  Q_OBJECT
 public:
  // Issues through the services' collector session, store, boxes and
  // uploader (without all four the issue buttons are off); its
  // "发票录入[&L]" opens the window's TFrm_Invoice (off without MakeForm).
  explicit TFrm_BatchInv(const FormServices& services, QWidget* parent = nullptr);
  ~TFrm_BatchInv() override;

  // Handlers, public so that tests press the buttons.
  void FormShow();
  void BtnLoadRecordClick();
  void FlatButton2Click();
  void BtnPrintClick();
  void FlatButton3Click();
  void FlatButton1Click();
  void CheckBox1Click();
  void BtnStopClick();
  // The navigator's delete: the current row, after the operator confirmed.
  void DeleteCurrentRow();
  // A run is never left half way by closing the form: "停止[&S]" ends it.
  void reject() override;

  // The grid shows the table again.
  void ReloadGrid();
  // Makes the grid row of that number current; false when there is none.
  bool SelectRow(int64_t listNo);
  // Where the PDF printer wrote each invoice of this form, in order.
  const std::vector<QString>& PdfPaths() const { return m_pdfPaths; }
  // Called after each invoice of a run (tests stop a run from here).
  std::function<void(int64_t listNo)> AfterInvoice;
  // The import file the operator picks (empty: cancelled); the file dialog
  // when not set.
  void SetChooseFile(std::function<QString(const QString& filter, const QString& startDir)> choose) {
    m_chooseFile = std::move(choose);
  }
  // The collector's write time-out of a run; the session's long default
  // unless set.
  void SetWriteTimeOut(int ms);
  // The pauses between invoices, for the printer to finish the page
  // (10 s after the first, 7 s after each later one unless set).
  void SetPauses(int firstMs, int laterMs);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  friend class FormBatchEnv;
  friend class BatchGridProgress;
  bool ConfirmImport();
  void FinishImport(const std::vector<BatchRow>& rows);
  void ShowImportFault(const std::string& ruleWarning, const std::string& place);
  QString PickFile();
  // Steps shared by both issue buttons; false when issuing cannot start.
  bool ReadyToIssue();
  void EndOfRun();
  // While a run goes on (its pauses included) every command that issues,
  // imports, edits or closes is disabled but the stop button.
  void LockForRun(bool isRunning);
  void ShowCurInvNo();
  void CellChanged(QTableWidgetItem* item);
  bool PausePumping(int ms);

  SessionState& m_state;
  std::string m_dataRoot;  // where UserFile.ini lies
  CollectorSession* m_session;
  std::function<std::unique_ptr<QDialog>()> m_makeRollForm;
  std::function<QString(const QString& filter, const QString& startDir)> m_chooseFile;
  BatchFlow m_flow;
  std::unique_ptr<FormBatchEnv> m_env;
  std::unique_ptr<BatchGridProgress> m_progress;
  std::unique_ptr<BatchRun> m_run;
  std::vector<BatchRow> m_rows;
  std::vector<QString> m_pdfPaths;
  bool m_isLoading = false;
  ui::ShowOnce m_shown;
  bool m_stopAsked = false;
  bool m_isRunning = false;
  int m_editTriggers = -1;  // the grid's own, while a run holds them off

  QLabel* Label1;
  QSpinBox* SpinEdit1;
  QLabel* Label2;
  QProgressBar* Pb1;
  QCheckBox* CheckBox1;
  QPushButton* BtnStop;
  QWidget* DBNavigator1;
  QTableWidget* dxDBGrid2;
  QPushButton* BtnLoadRecord;
  QPushButton* FlatButton2;
  QPushButton* BtnPrint;
  QPushButton* FlatButton3;
  QPushButton* FlatButton1;
  QPushButton* BtnClose;
  QLabel* m_panels[3];
};

// Registers TFrm_BatchInv with the main window's forms: the collector
// session, its store and boxes and the uploader from `services`, its
// "发票录入[&L]" the window's TFrm_Invoice.
void RegisterBatchForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
