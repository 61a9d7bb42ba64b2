#pragma once

#include <QDialog>

#include <string>

#include "core/ui/FormHelpers.h"
#include "core/ui/FormServices.h"
#include "verify/VerifyFlow.h"
#include "verify/ui/SeamVerifyUi.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace desk {

class CollectorSession;
class InvoiceUploader;
class TaxBusiness;
class TDm_Tax;

// "发票验旧---右键或双击主数据表可重复打印": runs the online verification and
// lists the verification records with their ranges, void and red-letter
// numbers; a double-click, the context menu's "再次打印" or a row's
// "补打验旧表" reprints a record's sheet.
class TFrm_InvInfo : public QDialog {
  Q_OBJECT

 public:
  // Over the services' data module, collector session (which must be
  // there), business commands, uploader (null: none) and data root.
  explicit TFrm_InvInfo(const FormServices& services, QWidget* parent = nullptr);

  void FormShow();
  void BtnHandInvoiceClick();
  void BtnPrtClick();
  void N_RePrintClick();
  void BtnCloseClick() { reject(); }

  InvInfoFlow& Flow() { return m_flow; }
  ui::SeamVerifyUi& Ui() { return m_ui; }
  QTableWidget* Grid() const { return m_grid; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowRows();
  void ShowMemos();
  int CurrentRow() const;

  ui::SeamVerifyUi m_ui;
  InvInfoFlow m_flow;
  QPushButton* m_btnHandInvoice = nullptr;
  QPushButton* m_btnClose = nullptr;
  QPushButton* m_btnPrt = nullptr;
  QLabel* m_lbinfo = nullptr;
  QTableWidget* m_grid = nullptr;
  QPlainTextEdit* m_dbMemo1 = nullptr;  // ranges
  QPlainTextEdit* m_dbMemo3 = nullptr;  // void numbers
  QPlainTextEdit* m_dbMemo2 = nullptr;  // red-letter numbers
  ui::ShowOnce m_shown;
};

// "发票验旧" of a restored collector: the backup invoices after the last
// verification, uploaded, summed, stored and printed, then completed.
class TFrm_BKInvInfo : public QDialog {
  Q_OBJECT

 public:
  // Over the services' data module, collector session (which must be
  // there), business commands and data root.
  explicit TFrm_BKInvInfo(const FormServices& services, QWidget* parent = nullptr);

  void FormShow();
  void BtnHandInvoiceClick();
  void BtnPrtClick();
  void btnOverClick();
  void BtnCloseClick() { close(); }

  BackupVerifyFlow& Flow() { return m_flow; }
  ui::SeamVerifyUi& Ui() { return m_ui; }
  QTableWidget* MainGrid() const { return m_mainGrid; }
  QPushButton* BtnHandInvoice() const { return m_btnHandInvoice; }
  QPushButton* BtnPrt() const { return m_btnPrt; }
  QPushButton* BtnOver() const { return m_btnOver; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void ShowStage();
  void ShowLines();

  ui::SeamVerifyUi m_ui;
  BackupVerifyFlow m_flow;
  QPushButton* m_btnHandInvoice = nullptr;
  QPushButton* m_btnPrt = nullptr;
  QPushButton* m_btnOver = nullptr;
  QPushButton* m_btnClose = nullptr;
  QTableWidget* m_mainGrid = nullptr;
  QTableWidget* m_dtlGrid = nullptr;
  QLabel* m_footer = nullptr;
  ui::ShowOnce m_shown;
  bool m_isDone = false;
};

}  // namespace desk
