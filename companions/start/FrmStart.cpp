/*
 * Two independent timers drive a wait window: one moves a bar that measures no real work, the
 * other asks whether the lock under the data root is still held and ends the event loop when it is
 * not. Both are started in the constructor but fire only once events are processed, so the two
 * function members can still be replaced between construction and exec().
 */
#include "FrmStart.h"

#include <QApplication>
#include <QScreen>

#include "UpdateKit.h"
#include "core/ui/QtGbk.h"

namespace k7start {

namespace {
using desk::ui::U;
constexpr int kStepMs = 500;
constexpr int kWatchMs = 1000;
}  // namespace

// At 98 the result is 99 and at 99 it is 0, so the bar never shows 100; at 500 ms a step, one lap
// takes 50 seconds.
int NextProgress(int position) {
  const int next = position + 1;
  return next >= 100 ? 0 : next;
}

TK7DeskK7Start::TK7DeskK7Start(std::string dataRoot, QWidget* parent)
    // A tool window has no taskbar button; without a close hint the title
    // bar offers no close.
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_dataRoot(std::move(dataRoot)) {
  setObjectName("K7DeskK7Start");
  setWindowTitle(U("信息"));
  setFixedSize(509, 118);
  setAutoFillBackground(true);
  QPalette back = palette();
  back.setColor(QPalette::Window, QColor(0, 96, 160));
  setPalette(back);
  Label1 = new QLabel(U("正在读取数据，请耐心等待......          "), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(30, 14, 449, 22);
  QPalette black = Label1->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  Label1->setPalette(black);
  lbinfo = new QLabel(U("正在初始化系统，请耐心等待......          "), this);
  lbinfo->setObjectName("lbinfo");
  lbinfo->setGeometry(30, 42, 449, 22);
  lbinfo->setAttribute(Qt::WA_TranslucentBackground);
  QPalette white = lbinfo->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  lbinfo->setPalette(white);
  pb1 = new QProgressBar(this);
  pb1->setObjectName("pb1");
  pb1->setGeometry(30, 76, 449, 20);
  pb1->setRange(0, 100);
  pb1->setValue(0);
  pb1->setTextVisible(false);

  FindWorkstationProcess = [this] { return base::kit::IsDeskLockHeld(m_dataRoot); };
  // exit() has no effect before the event loop runs, so the call is queued and takes effect from
  // inside the loop.
  Terminate = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); };
  Timer1 = new QTimer(this);
  Timer1->setInterval(kStepMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer2 = new QTimer(this);
  Timer2->setInterval(kWatchMs);
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  Timer1->start();
  Timer2->start();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // rect().center() is (254, 58) only because the size was fixed above.
    move(screen->availableGeometry().center() - rect().center());
  }
}

void TK7DeskK7Start::Timer1Timer() {
  pb1->setValue(NextProgress(pb1->value()));
  pb1->repaint();
}

void TK7DeskK7Start::Timer2Timer() {
  // An empty check counts as a workstation that has ended. Terminate has no such test and must be
  // set.
  if (!FindWorkstationProcess || !FindWorkstationProcess()) Terminate();
}

// The operator cannot close the wait; the workstation ends it.
void TK7DeskK7Start::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace k7start
