#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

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

// What the print setup needs of the collector; the session supplies these.
struct PrintSetupDeps {
  // The collector's trade type, or nothing when it cannot be read (the
  // routine shows its own message then and the previous one stays).
  std::function<std::optional<int>()> ReadTradeType;
  // The collector's current invoice code, or nothing when it cannot be read.
  std::function<std::optional<std::string>()> ReadInvoiceCode;
  std::string CollectorVersion;
  int PreviousTradeType = 0;
  PrinterDevices Devices;  // where the paper test finds the roll printer
};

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

// The print setup dialog "网络发票打印机设置".
class TFrm_PrintSetup : public QDialog {
  Q_OBJECT
 public:
  TFrm_PrintSetup(TDm_Tax& dm, PrintSetupDeps deps, PrinterSessionValues current, QWidget* parent = nullptr);
  ~TFrm_PrintSetup() override;

  // The session values after the last successful OK; the caller hands them
  // to the session.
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

  TDm_Tax& m_dm;
  PrintSetupDeps m_deps;
  PrinterSessionValues m_session;
  int m_tradeType;
  std::unique_ptr<PrintSetup> m_setup;
  bool m_isShown = false;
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

// The print setup as the main window's printer command and the entry form's
// print-setup button open it: the collector through the session, the running
// program's values in `state`. Once it closes after a successful OK its values
// are the running program's, so the next invoice uses them.
std::unique_ptr<QDialog> MakePrintSetupForm(TDm_Tax& dm, SessionState& state, CollectorSession* session);

// Registers TFrm_PrintSetup (MakePrintSetupForm over `services`) with the
// main window's forms.
void RegisterPrintForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
