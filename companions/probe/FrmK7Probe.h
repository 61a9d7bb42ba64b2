#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <functional>

#include "ProbeFlow.h"
#include "core/ui/FormHelpers.h"

namespace k7probe {

// The check's window: it closes at once when both checks pass; otherwise it
// says why and leaves with the refusal's exit code however it is left.
class TK7PrbForm : public QDialog {
  Q_OBJECT

 public:
  explicit TK7PrbForm(ProbeChecks checks, QWidget* parent = nullptr);

  QLabel* lbInfo;
  QLabel* lbInfo2;
  QPushButton* BitBtn1;

  // Ends the program with an exit code; tests put their own in place.
  std::function<void(int)> Terminate;

  void FormShow();
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Leave();
  ProbeChecks m_checks;
  desk::ui::ShowOnce m_shown;
  bool m_hasLeft = false;
};

}  // namespace k7probe
