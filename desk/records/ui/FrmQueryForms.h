#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "records/DayRecordFlow.h"
#include "core/ui/FormServices.h"
#include "records/QueryFlows.h"
#include "records/ui/RecordGrid.h"
#include "records/ui/SeamRecordsUi.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The day records, the roll usage query and the two sales queries: each
// form lays out its controls, copies their values into its flow and shows
// what the flow answers. They work over the services' data module, session
// values and data root; the day records over its collector session too,
// which must be there.
namespace desk {

class CollectorSession;
struct SessionState;
class TDm_Tax;

// "日交易记录": the collector's day records of completed days.
class TFrm_DayRecord : public QDialog {
  Q_OBJECT

 public:
  explicit TFrm_DayRecord(const FormServices& services, QWidget* parent = nullptr);

  void FormShow();
  void BtnDayRecordClick();
  void FlatButton1Click();
  void ShowDays();
  void ShowItemsOfCurrentDay();

  QDateEdit* StartDate() const { return edStartDate; }
  QDateEdit* EndDate() const { return edEndDate; }
  QTableView* Days() const { return m_daysGrid; }
  QTableView* Items() const { return m_itemsGrid; }

 private:
  ui::SeamRecordsUi m_ui;
  DayRecordFlow m_flow;
  std::vector<DayRecordRow> m_days;
  QDateEdit* edStartDate = nullptr;
  QDateEdit* edEndDate = nullptr;
  QPushButton* BtnDayRecord = nullptr;
  ui::RecordGridModel* m_daysModel = nullptr;
  ui::RecordGridModel* m_itemsModel = nullptr;
  QTableView* m_daysGrid = nullptr;
  QTableView* m_itemsGrid = nullptr;
  QLabel* m_daySums = nullptr;
  QLabel* m_itemSums = nullptr;
};

// "发票卷使用数据查询": a roll's usage totals, kept once it is used up.
class TFrm_QueryInvoice : public QDialog {
  Q_OBJECT

 public:
  explicit TFrm_QueryInvoice(const FormServices& services, QWidget* parent = nullptr);

  void FormShow();
  void BtnHandInvoiceClick();
  void ShowTotals();

  QLineEdit* BeginNo() const { return edBeginNo; }
  QLineEdit* InvNo() const { return edInv_No; }
  QTableView* Totals() const { return m_grid; }

 private:
  ui::SeamRecordsUi m_ui;
  QueryInvoiceFlow m_flow;
  QLineEdit* edBeginNo = nullptr;
  QLineEdit* edInv_No = nullptr;
  ui::RecordGridModel* m_model = nullptr;
  QTableView* m_grid = nullptr;
};

// "部门销售查询" and "商品销售查询".
class TFrm_QuerySales : public QDialog {
  Q_OBJECT

 public:
  TFrm_QuerySales(const FormServices& services, bool isByDepartment, QWidget* parent = nullptr);

  void FormShow();
  void BtnQueryClick();
  void BtnPrintClick();

  QDateEdit* StartDate() const { return edStartDate; }
  QDateEdit* EndDate() const { return edEndDate; }
  QTableView* Grid() const { return m_grid; }

 private:
  ui::SeamRecordsUi m_ui;
  SalesFlow m_flow;
  QDateEdit* edStartDate = nullptr;
  QDateEdit* edEndDate = nullptr;
  ui::RecordGridModel* m_model = nullptr;
  QTableView* m_grid = nullptr;
};

class TFrm_QueryDEPT : public TFrm_QuerySales {
  Q_OBJECT
 public:
  explicit TFrm_QueryDEPT(const FormServices& services, QWidget* parent = nullptr)
      : TFrm_QuerySales(services, true, parent) {}
};

class TFrm_QueryPLU : public TFrm_QuerySales {
  Q_OBJECT
 public:
  explicit TFrm_QueryPLU(const FormServices& services, QWidget* parent = nullptr)
      : TFrm_QuerySales(services, false, parent) {}
};

}  // namespace desk
