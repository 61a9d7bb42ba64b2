#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ui/FormHelpers.h"
#include "core/ui/FormServices.h"
#include "print/MicroPrinterPort.h"
#include "print/PrintSetup.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTabWidget;
class QTableView;
class QWidget;

namespace desk {

class TDm_Tax;
class CollectorSession;
struct SessionState;

// The item grid: the PrintItemInfo rows of the trade type.
class PrintItemModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { FieldName, FieldDescript, TopMargin, LeftMargin, FieldWidth, FontSize, IsPrint, Prefix, ColumnCount };
  explicit PrintItemModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void SetRows(std::vector<PrintItemRow>* rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
  bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

 private:
  std::vector<PrintItemRow>* m_rows = nullptr;
};

// The print setup dialog "网络发票打印机设置", as the main window's printer
// command and the entry form's print-setup button open it. It reads the
// collector's trade type through the session's ReadTradeType when it is
// shown and the current invoice code through the collector session (none
// without one) at OK; it starts from the running program's print values in
// the session state. Once it closes after a successful OK its values are the
// running program's, so the next invoice uses them.
class TFrm_PrintSetup : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_PrintSetup(const FormServices& services, QWidget* parent = nullptr);
  ~TFrm_PrintSetup() override;

  // The session values after the last successful OK; closing the form hands
  // them to the session state.
  const PrinterSessionValues& SessionValues() const { return m_session; }
  bool IsSaved() const { return m_isSaved; }
  int CurTradeType() const { return m_tradeType; }

  // The handlers, public so that a test drives them as the buttons do.
  void FormShow();
  void btnOKClick();
  void BtnCancelClick();
  void BtnCloseClick();
  void rdPrintTypeClick();
  void rdCalcClick();
  void edPrtPortChange();
  void BackLenEditExit();
  void TuiZhiClick();
  void DeleteItemClick();
  void InsertItemClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void LoadControls();
  void ReadControls();
  void Warn(const std::string& textGbk);

  // The collector's current invoice code, or nothing when it cannot be read.
  std::optional<std::string> ReadInvoiceCode() const;
  void ApplyToSession();

  TDm_Tax& m_dm;
  SessionState& m_state;
  std::string m_dataRoot;
  CollectorSession* m_collector;
  std::function<int(uint8_t&)> m_readTradeType;
  std::string m_collectorVersion;
  PrinterSessionValues m_session;
  int m_tradeType;
  std::unique_ptr<PrintSetup> m_setup;
  ui::ShowOnce m_shown;
  bool m_isSaved = false;

  QTabWidget* m_tabs = nullptr;
  QWidget* m_tab1 = nullptr;
  QWidget* m_tab2 = nullptr;
  QWidget* m_tab3 = nullptr;
  QGroupBox* m_groupBox2 = nullptr;
  QComboBox* m_edPrtPort = nullptr;
  QLabel* m_lbName = nullptr;
  QComboBox* m_edConfig = nullptr;
  QLineEdit* m_backLenEdit = nullptr;
  QPushButton* m_tuiZhi = nullptr;
  QGroupBox* m_rdPrintLenBox = nullptr;
  QButtonGroup* m_rdPrintLen = nullptr;
  QGroupBox* m_rdGMTypeBox = nullptr;
  QButtonGroup* m_rdGMType = nullptr;
  QGroupBox* m_rdPrintTypeBox = nullptr;
  QButtonGroup* m_rdPrintType = nullptr;
  QGroupBox* m_rdLimitTypeBox = nullptr;
  QButtonGroup* m_rdLimitType = nullptr;
  QGroupBox* m_rdYJPrintBox = nullptr;
  QButtonGroup* m_rdYJPrint = nullptr;
  QLineEdit* m_edIP = nullptr;
  QLineEdit* m_edPort = nullptr;
  QWidget* m_panel2 = nullptr;
  QComboBox* m_cbPrinter = nullptr;
  QSpinBox* m_edTopMargin = nullptr;
  QSpinBox* m_edLeftMargin = nullptr;
  QSpinBox* m_ednum = nullptr;
  QGroupBox* m_rdNumPriceBox = nullptr;
  QButtonGroup* m_rdNumPrice = nullptr;
  QGroupBox* m_rdCalcBox = nullptr;
  QButtonGroup* m_rdCalc = nullptr;
  QTableView* m_grid = nullptr;
  PrintItemModel* m_model = nullptr;
  QSortFilterProxyModel* m_sorted = nullptr;
};

}  // namespace desk
