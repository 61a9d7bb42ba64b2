#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "core/ui/SeamOperatorUi.h"
#include "declare/DeclareFlow.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

// The declaration room's forms: the hub "申报", the period declaration, the
// detail declaration with the collection server's address, tax completion
// and the audit card. They lay out and copy values; the flows do the work.
// Each form takes the window's services, the collector and the collection
// server among them; a collector given to a form stands in for the window's.
namespace desk {

class TDm_Tax;
class TaxBusiness;
class InvoiceUploader;

// Adds TFrm_ReportTax, TFrm_ReportAll, TFrm_ReportDtl, TFrm_CJFWQIP,
// TFrm_ControlOver and TFrm_CheckCard to the registry, over the window's
// collector; only TFrm_CJFWQIP without one.
void RegisterDeclareForms(FormRegistry& forms, const FormServices& services);

// The DeclareUi of the forms: boxes through the seam, forms by name.
class FormDeclareUi : public ui::SeamOperatorUi<DeclareUi> {
 public:
  FormDeclareUi(QDialog* form, std::function<bool(const std::string&)> openForm, int normalHeight, int workingHeight,
                QProgressBar* animation);
  YesNoCancel AskYesNoCancel(const std::string& textGbk) override;
  bool OpenForm(const std::string& className) override;
  void SetWorking(bool isWorking) override;

 private:
  QDialog* m_form;
  std::function<bool(const std::string&)> m_openForm;
  int m_normalHeight;
  int m_workingHeight;
  QProgressBar* m_animation;
};

// The flows' services from the window's: the collector (null: the window's
// link to the library's exports), the client's commands and the collection
// server.
DeclareServices DeclareServicesOf(const FormServices& services, DeclareCollector* collector);

class TFrm_ReportTax : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_ReportTax(const FormServices& services, DeclareCollector* collector = nullptr,
                          QWidget* parent = nullptr);
  ~TFrm_ReportTax() override;
  void FormShow();
  void Reload();
  DeclareHubFlow& Flow() { return *m_flow; }
  // The report's layout of the last preview.
  void FlatButton3Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void LoadPeriodCombo();
  void SyncEndDate();
  // The lower grid: the tax-item lines of the period at `row` of the upper
  // one (none for -1) and their sums.
  void ShowLinesOf(int row);

  const FormServices m_services;
  std::unique_ptr<FormDeclareUi> m_ui;
  std::unique_ptr<DeclareHubFlow> m_flow;
  QTableWidget* dxDBGrid1 = nullptr;
  QTableWidget* dxDBGrid2 = nullptr;
  QLabel* m_footer1 = nullptr;
  QLabel* m_footer2 = nullptr;
  QDateEdit* edEndDate = nullptr;
  QComboBox* cbDeclareTaxNo = nullptr;
  QSpinBox* eYear = nullptr;
  QPushButton* BtnPrt = nullptr;
  std::vector<PeriodReportRow> m_rows;
  ui::ShowOnce m_shown;
};

class TFrm_ReportAll : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_ReportAll(const FormServices& services, DeclareCollector* collector = nullptr,
                          QWidget* parent = nullptr);
  ~TFrm_ReportAll() override;
  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const FormServices m_services;
  std::unique_ptr<FormDeclareUi> m_ui;
  std::unique_ptr<PeriodDeclareFlow> m_flow;
  QDateEdit* edEndDate = nullptr;
  QLabel* lbState = nullptr;
  ui::ShowOnce m_shown;
};

class TFrm_ReportDtl : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_ReportDtl(const FormServices& services, DeclareCollector* collector = nullptr,
                          QWidget* parent = nullptr);
  ~TFrm_ReportDtl() override;
  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const FormServices m_services;
  std::unique_ptr<FormDeclareUi> m_ui;
  std::unique_ptr<DetailDeclareFlow> m_flow;
  QWidget* rdPC = nullptr;
  QButtonGroup* m_targets = nullptr;
  QPushButton* BtnIP = nullptr;
  QDateEdit* edbeginDate = nullptr;
  QDateEdit* edEndDate = nullptr;
  ui::ShowOnce m_shown;
};

class TFrm_CJFWQIP : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_CJFWQIP(const FormServices& services, QWidget* parent = nullptr);
  void FormShow();
  void BtnSaveClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string m_dataRoot;
  QLineEdit* edIP = nullptr;
  QLineEdit* edPort = nullptr;
};

class TFrm_ControlOver : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_ControlOver(const FormServices& services, DeclareCollector* collector = nullptr,
                            QWidget* parent = nullptr);
  ~TFrm_ControlOver() override;

 private:
  const FormServices m_services;
  std::unique_ptr<FormDeclareUi> m_ui;
  std::unique_ptr<TaxCompletionFlow> m_flow;
  QRadioButton* m_network = nullptr;
};

class TFrm_CheckCard : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_CheckCard(const FormServices& services, DeclareCollector* collector = nullptr,
                          QWidget* parent = nullptr);
  ~TFrm_CheckCard() override;
  void FormShow();
  void BtnOkClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const FormServices m_services;
  std::unique_ptr<FormDeclareUi> m_ui;
  std::unique_ptr<AuditCardFlow> m_flow;
  QDateEdit* StartDate = nullptr;
  QDateEdit* EndDate = nullptr;
  QLineEdit* edUserPin = nullptr;
  ui::ShowOnce m_shown;
};

}  // namespace desk
