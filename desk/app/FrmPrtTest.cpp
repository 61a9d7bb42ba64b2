/*
 * Builds the notice dialog and runs it. The first show event leads to FormShow, which lets
 * m_notice do its work, copies the lines it gathered into Memo1 and starts a one-second timer.
 * ShowCollectorClock, an override of the view m_notice is given, seeds the clock; Timer1Timer then
 * carries it on in the dialog's own counters, with the date kept in the shared session state.
 */
#include "app/FrmPrtTest.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "core/ui/RunGuarded.h"
#include "config/Settings.h"
#include "core/ui/QtGbk.h"
#include "text/Gbk.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {

namespace {

using ui::U;

// Day 0 of the TDateTime count, whose whole part is days: 45292.0 gives 2024-01-01.
const QDate kDayZero(1899, 12, 30);

}  // namespace

// The State, Dm, Business and Clock pointers are dereferenced here and must not be null. m_state
// is a reference, so the session state must outlive the dialog.
TFrm_PrtTest::TFrm_PrtTest(const FormServices& services, NoticeServices notice, QWidget* parent)
    : QDialog(parent),
      m_state(*services.State),
      m_dataRoot(services.DataRoot),
      m_notice(*services.Dm, *services.State, *services.Business, *services.Clock, std::move(notice), *this) {
  setObjectName("Frm_PrtTest");
  setWindowTitle(U("系统通知"));
  // A dialog without border icons: it closes through its button only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  resize(824, 630);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  TabSheet1 = new QWidget(PageControl1);
  TabSheet1->setObjectName("TabSheet1");
  PageControl1->addTab(TabSheet1, U("通知信息"));
  Memo1 = new QTextEdit(TabSheet1);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFont(QFont(U("宋体")));
  auto* sheet = new QVBoxLayout(TabSheet1);
  sheet->addWidget(Memo1);

  edDate = new QDateEdit(this);
  edDate->setObjectName("edDate");
  edDate->setDisplayFormat("yyyy-MM-dd");
  edDate->setEnabled(false);
  edTime = new QTimeEdit(this);
  edTime->setObjectName("edTime");
  edTime->setDisplayFormat("HH:mm:ss");
  edTime->setEnabled(false);

  InfoPanel = new QWidget(this);
  InfoPanel->setObjectName("InfoPanel");
  Memo2 = new QPlainTextEdit(InfoPanel);
  Memo2->setObjectName("Memo2");
  Memo2->setReadOnly(true);
  Memo2->setPlainText(U("升级内容：\n\n1. 没有正确读取到行业类型，则不可进行开票。"));
  CheckBox1 = new QCheckBox(U("下次不再显示升级信息"), InfoPanel);
  CheckBox1->setObjectName("CheckBox1");
  auto* info = new QVBoxLayout(InfoPanel);
  info->addWidget(Memo2);
  info->addWidget(CheckBox1);
  InfoPanel->setVisible(false);

  btnOk = new QPushButton(U("确定[&O]"), this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);

  auto* clockRow = new QHBoxLayout;
  clockRow->addWidget(new QLabel(U("采集器日期："), this));
  clockRow->addWidget(edDate);
  clockRow->addWidget(new QLabel(U("采集器时间："), this));
  clockRow->addWidget(edTime);
  clockRow->addStretch();
  clockRow->addWidget(btnOk);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addWidget(InfoPanel);
  layout->addLayout(clockRow);

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnOkClick(); }); });
}

void TFrm_PrtTest::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event again when a hidden dialog is shown once more; the notice runs at the
  // first one only.
  if (!m_shown.IsFirst()) return;
  ui::RunGuarded([this] { FormShow(); });
}

void TFrm_PrtTest::FormShow() {
  m_ticks = 0;
  PageControl1->setCurrentIndex(0);
  m_notice.FormShow();
  Memo1->clear();
  for (const std::string& line : m_notice.Lines()) Memo1->append(ui::GbkToQString(line));
  if (Settings(m_dataRoot).Read(settings::kUpdateInfo) == 0 && !Memo2->toPlainText().isEmpty()) {
    InfoPanel->setVisible(true);
  }
  Timer1->start();
}

void TFrm_PrtTest::ShowCollectorClock(TDateTime value) {
  const double day = std::floor(value);
  // 45292.75 leaves 0.75 of a day, 64800000 ms, that is 18:00:00.000. Rounding keeps a fraction
  // that falls just short of a whole second from losing that second.
  const auto ms = static_cast<long long>(std::llround((value - day) * 86400000.0));
  m_hour = static_cast<int>(ms / 3600000);
  m_minute = static_cast<int>(ms / 60000 % 60);
  m_second = static_cast<int>(ms / 1000 % 60);
  m_millisecond = static_cast<int>(ms % 1000);
  if (m_hour >= 24) m_hour = 23;
  edDate->setDate(kDayZero.addDays(static_cast<qint64>(day)));
  ShowCounters();
}

void TFrm_PrtTest::ShowCounters() { edTime->setTime(QTime(m_hour, m_minute, m_second, m_millisecond)); }

void TFrm_PrtTest::Timer1Timer() {
  ++m_second;
  ++m_ticks;
  if (m_second >= 60) {
    m_second = 0;
    ++m_minute;
  }
  if (m_minute >= 60) {
    m_minute = 0;
    ++m_hour;
  }
  if (m_hour >= 24) {
    m_hour = 0;
    // Past midnight the session's own date moves on one day, so whatever else reads m_state sees
    // it too.
    m_state.taxpayer.CollectorDateTime += 1.0;
  }
  edDate->setDate(kDayZero.addDays(static_cast<qint64>(std::floor(m_state.taxpayer.CollectorDateTime))));
  ShowCounters();
}

void TFrm_PrtTest::btnOkClick() {
  // Once stored, the 1 keeps InfoPanel hidden at the next FormShow, which shows it only for 0.
  if (CheckBox1->isChecked()) Settings(m_dataRoot).Write(settings::kUpdateInfo, 1);
  // Left running, the timer would tick on while the closed dialog object lives and go on changing
  // the session date.
  Timer1->stop();
  accept();
}

}  // namespace desk
