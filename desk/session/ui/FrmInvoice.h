#pragma once

#include <QDialog>

#include "core/SessionState.h"

class QTableWidget;

namespace desk {

class CollectorSession;
class TDm_Tax;

// "发票管理": the collector's invoice rolls. Showing it rebuilds the main
// database's roll table from the collector and marks the roll that holds the
// current number as the one in use; the rolls are listed.
class TFrm_Invoice : public QDialog {
  Q_OBJECT
 public:
  TFrm_Invoice(TDm_Tax& dm, CollectorSession& session, QWidget* parent = nullptr);

  void FormShow();
  QTableWidget* Rolls() const { return m_rolls; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TDm_Tax& m_dm;
  CollectorSession& m_session;
  SessionState& m_state;
  bool m_isShown = false;
  QTableWidget* m_rolls = nullptr;
};

}  // namespace desk
