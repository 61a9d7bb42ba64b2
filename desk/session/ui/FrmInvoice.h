#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

#include "core/SessionState.h"
#include "data/RollStore.h"

class QTableView;

namespace desk {

class CollectorSession;
class TDm_Tax;

// "发票管理": the collector's invoice rolls. Showing it rebuilds the main
// database's roll table from the collector and marks the roll that holds the
// current number as the one in use; the rolls are listed.
// The rolls as the grid shows them: code, first and last number, in use,
// used up.
class RollTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit RollTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void SetRows(std::vector<RollRow> rows);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<RollRow> m_rows;
};

class TFrm_Invoice : public QDialog {
  Q_OBJECT
 public:
  TFrm_Invoice(TDm_Tax& dm, CollectorSession& session, QWidget* parent = nullptr);

  void FormShow();
  QTableView* Rolls() const { return m_rolls; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TDm_Tax& m_dm;
  CollectorSession& m_session;
  SessionState& m_state;
  bool m_isShown = false;
  RollTableModel* m_model = nullptr;
  QTableView* m_rolls = nullptr;
};

}  // namespace desk
