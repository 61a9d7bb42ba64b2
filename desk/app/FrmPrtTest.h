#pragma once

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTimer>

#include <string>

#include "core/ui/FormHelpers.h"
#include "core/ui/FormServices.h"
#include "core/ui/SeamOperatorUi.h"
#include "core/ui/UiSeam.h"
#include "operations/PostLoginNotice.h"

namespace desk {

// The notice after a formal login ("系统通知"): the checks and the server's
// notice run while it opens, then it lists the workstation's state.
class TFrm_PrtTest : public QDialog, private ui::SeamOperatorUi<NoticeView> {
  Q_OBJECT

 public:
  // From `services`: the data module, the session values, the business
  // commands, the clock and the data root (which holds UpdateInfo.ini).
  TFrm_PrtTest(const FormServices& services, NoticeServices notice, QWidget* parent = nullptr);

  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QTextEdit* Memo1;
  QDateEdit* edDate;
  QTimeEdit* edTime;
  QWidget* InfoPanel;
  QPlainTextEdit* Memo2;
  QCheckBox* CheckBox1;
  QPushButton* btnOk;
  QTimer* Timer1;

  bool IsProgramEnding() const { return m_notice.IsProgramEnding(); }

  void FormShow();
  void Timer1Timer();
  void btnOkClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowCollectorClock(TDateTime value) override;
  void ShowCounters();

  SessionState& m_state;
  std::string m_dataRoot;
  PostLoginNotice m_notice;
  ui::ShowOnce m_shown;
  int m_hour = 0;
  int m_minute = 0;
  int m_second = 0;
  int m_millisecond = 0;
  int m_ticks = 0;
};

}  // namespace desk
