#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/ui/FormHelpers.h"
#include "core/ui/FormServices.h"
#include "records/RecordDtlFlow.h"
#include "records/ui/RecordGrid.h"
#include "records/ui/SeamRecordsUi.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace desk {

class CollectorSession;
struct SessionState;
class TDm_Tax;

// "发票明细---双击或右键可以补打发票": reads the invoices the collector issued
// by dates or numbers into both databases and lists the stored ones, one tab
// per family; double-click or the context menu reprints, Alt+P prints the
// electronic stub report. The flow does the work; the form copies values.
class TFrm_RecordDTL : public QDialog {
  Q_OBJECT

 public:
  // Over the services' data module, session values, collector session
  // (which must be there) and data root; "发票明细上传[&D]" opens the detail
  // declaration through their OpenForm.
  explicit TFrm_RecordDTL(const FormServices& services, QWidget* parent = nullptr);
  ~TFrm_RecordDTL() override;

  void FormShow();
  void rdGetTypeClick();
  void BtnDayRecordClick();
  void FlatButton1Click();
  // "导出Excel文件[&E]": the active tab's invoices to a workbook.
  void FlatButton2Click();
  // The workbook's path; empty when the operator cancelled. Tests put their
  // own here.
  std::function<QString()> ChooseExportFile;
  // "发票明细上传[&D]" opens the detail declaration by its class name
  // through this; the button stays disabled while none is set.
  void SetOpenForm(std::function<bool(const std::string&)> openForm);
  void BtnReprotDtlClick();
  void N_RePrintClick();
  void ShowTradeTypeTabs();
  void ShowTabForTradeType(int tradeType);
  void OpenInvoiceList(int tradeType);
  void PageControl1Change();

  // For the tests and the screenshots.
  QTabWidget* Pages() const { return m_pages; }
  QTableView* InvoiceGrid(int tabTradeType) const;
  const RecordTable& ListShown() const;
  RecordDtlFlow& Flow() { return m_flow; }
  ui::SeamRecordsUi& Ui() { return m_ui; }
  // The grid of the active tab; null when no tab is shown.
  QTableView* ActiveGrid() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  struct Tab {
    int tradeType = 0;
    std::vector<RecordInvoiceRow> rows;  // as the grid shows them
    QWidget* page = nullptr;
    ui::RecordGridModel* model = nullptr;
    QTableView* grid = nullptr;
    ui::RecordGridModel* lineModel = nullptr;  // general and purchase tabs
    QTableView* lineGrid = nullptr;
    QLabel* lineSum = nullptr;
  };
  Tab* TabOf(int tradeType);
  Tab* ActiveTab() const;
  void ShowLinesOfCurrent();
  RecordRange RangeOfEdits() const;
  // The tab's grids over its columns; `lineGridName` null: no line grid.
  void BuildTab(Tab& tab, const char* objectName, const char* caption, const char* gridName, const char* lineGridName);

  TDm_Tax& m_dm;
  SessionState& m_state;
  SystemClock& m_clock;
  ui::SeamRecordsUi m_ui;
  RecordDtlFlow m_flow;
  std::unique_ptr<ui::BarProgress> m_progress;
  ui::ShowOnce m_shown;
  std::function<bool(const std::string&)> m_openForm;

  QRadioButton* m_byDates = nullptr;
  QRadioButton* m_byNumbers = nullptr;
  QWidget* m_datePanel = nullptr;
  QWidget* m_numberPanel = nullptr;
  QDateEdit* edStartDate = nullptr;
  QDateEdit* edEndDate = nullptr;
  QLineEdit* edStartNo = nullptr;
  QLineEdit* edEndNo = nullptr;
  QLineEdit* edInv_no = nullptr;
  QPushButton* BtnDayRecord = nullptr;
  QPushButton* BtnClose = nullptr;
  QPushButton* BtnReprotDtl = nullptr;
  QPushButton* FlatButton2 = nullptr;
  QPushButton* FlatButton1 = nullptr;
  QLabel* LbInfo = nullptr;
  QProgressBar* Pb1 = nullptr;
  QTabWidget* m_pages = nullptr;
  std::array<Tab, 5> m_tabs;  // in page order
};

}  // namespace desk
