#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "core/ui/SeamOperatorUi.h"
#include "session/RollManagement.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;

namespace desk {

class CollectorSession;

// The rolls as the grid shows them: code, first and last number, used up
// (a hidden column) and in use.
class RollTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit RollTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void SetRows(std::vector<RollRow> rows);
  const std::vector<RollRow>& Rows() const { return m_rows; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<RollRow> m_rows;
};

// "发票管理": the collector's invoice rolls, re-read from the collector at
// every show and after every roll command; taking a roll into use, the
// restore, the download of bought rolls and the surrender. The commands
// themselves are RollManagement's; the form answers their questions.
class TFrm_Invoice : public QDialog, private ui::SeamOperatorUi<RollUi> {
  Q_OBJECT
 public:
  // Over the services' collector session (which must be there) and data
  // module; the business commands and the uploader reach the tax server
  // (the download and the surrender; null for none); the data root holds
  // the template pictures and the settings.
  explicit TFrm_Invoice(const FormServices& services, QWidget* parent = nullptr);
  ~TFrm_Invoice() override;

  void FormShow();
  void BtnSelectInvClick();
  void BtnResumeClick();
  void btnDownloadFPClick();
  void btnDelClick();
  void BtnHandInvoiceClick();
  void BtnReportClick();
  void BtnReadDataClick();
  void ShowRollKindOfRow(int row);
  void ShowTemplatePicture(int tradeType);
  // Selects the grid row of a roll; false when the grid has none.
  bool SelectRoll(const std::string& code, const std::string& beginNo);

  QTableView* Rolls() const { return m_grid; }
  const std::vector<RollRow>& RollRows() const { return m_model->Rows(); }
  QGroupBox* TradeGroup(int group) const { return group == 1 ? m_radio1 : m_radio2; }
  void ChooseTradeItem(int group, int item);
  QLabel* Picture() const { return m_image; }
  QLabel* KindLabel() const { return m_label2; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // RollUi
  bool AskOkCancel(const std::string& textGbk, const std::string& captionGbk) override;
  bool ConfirmRange(const RangePreset& preset, std::string& beginNo, std::string& endNo) override;
  bool EnterNetRanges(std::vector<NetRangeRow>& ranges) override;
  bool AskRollCount(int& count, std::string& code) override;
  void ShowReport() override;
  using SeamOperatorUi<RollUi>::Progress;
  void Progress(int value, int maximum) override;

  void Reload();
  RollRow CurrentRow() const;
  int CheckedItem(int group) const;
  void ApplyKind(const RollKindView& view);
  void ShowTotals();

  CollectorSession& m_session;
  SessionState& m_state;
  RollManagement m_logic;
  ui::ShowOnce m_shown;
  bool m_isClosed = false;
  RollTableModel* m_model = nullptr;
  QTableView* m_grid = nullptr;
  QLabel* m_footer = nullptr;
  QTableWidget* m_totals = nullptr;
  QLabel* m_label2 = nullptr;
  QGroupBox* m_radio1 = nullptr;
  QGroupBox* m_radio2 = nullptr;
  QButtonGroup* m_items1 = nullptr;
  QButtonGroup* m_items2 = nullptr;
  QLabel* m_image = nullptr;
  QLineEdit* m_edInvNo = nullptr;
  QProgressBar* m_progress = nullptr;
  QPushButton* m_btnHandInvoice = nullptr;
  QPushButton* m_btnReport = nullptr;
};

}  // namespace desk
