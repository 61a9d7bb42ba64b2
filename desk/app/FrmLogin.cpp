/*
 * Asks for operator and password and runs the login sequence of LoginFlow. The dialog is also the
 * view the flow is given, so SetInfo, SetVersionPanel, ShowGauge and SetGauge are its way to show
 * progress here. The first show fills the operator list; BtnOKClick then waits for the database
 * check, calls the flow and turns its result into a focus change, a reject or an accept. Names and
 * messages are GBK on the flow's side and are converted at the widgets.
 */
#include "app/FrmLogin.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "core/ui/RunGuarded.h"
#include "core/Common.h"
#include "platform/Version.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "operations/LoginState.h"
#include "text/Gbk.h"

using base::platform::kProgramVersion;
namespace settings = base::config::settings;

namespace desk {

namespace {

using ui::U;

// The wait handed to each round of BtnOKClick's loop. Events are handled between the rounds, so a
// larger value makes the dialog redraw less often.
constexpr int kStoreCheckPollMs = 50;

}  // namespace

// m_flow is handed m_settings, so m_settings has to stay declared before it in the class. It also
// gets *this while no widget exists yet: its constructor must not call the view methods.
TFrm_UserLogin::TFrm_UserLogin(const FormServices& services, LoginServices& login, QWidget* parent)
    : QDialog(parent),
      m_state(*services.State),
      m_settings(services.DataRoot),
      m_flow(*services.Dm, *services.State, m_settings, login, *this) {
  setObjectName("Frm_UserLogin");
  setWindowTitle(U("网络发票开票系统"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  edOperator_ID = new QComboBox(this);
  edOperator_ID->setObjectName("edOperator_ID");
  edOperator_ID->setEditable(true);
  edPassword = new QLineEdit(this);
  edPassword->setObjectName("edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  BtnOK = new QPushButton(U("登录[&O]"), this);
  BtnOK->setObjectName("BtnOK");
  // Push buttons in a QDialog are auto-default, so Return in a field could press one. This is
  // switched off because Return is wired for each box below.
  BtnOK->setAutoDefault(false);
  mrCancel = new QPushButton(U("取消[&C]"), this);
  mrCancel->setObjectName("mrCancel");
  mrCancel->setAutoDefault(false);
  BtnSetup = new QPushButton(U("设置[&S]"), this);
  BtnSetup->setObjectName("BtnSetup");
  BtnSetup->setVisible(false);
  lbinfo = new QLabel(this);
  lbinfo->setObjectName("lbinfo");
  lbinfo->setWordWrap(true);
  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setTextVisible(false);
  Gauge1->setVisible(false);
  rdPrtTest = new QRadioButton(U("测试票"), this);
  rdPrtTest->setObjectName("rdPrtTest");
  rdPrtFormal = new QRadioButton(U("正式发票"), this);
  rdPrtFormal->setChecked(true);
  auto* testGroup = new QGroupBox(this);
  auto* testLayout = new QHBoxLayout(testGroup);
  testLayout->addWidget(rdPrtTest);
  testLayout->addWidget(rdPrtFormal);
  testGroup->setVisible(false);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  m_versionPanel0 = new QLabel(StatusBar1);
  m_versionPanel1 = new QLabel(StatusBar1);
  StatusBar1->addWidget(m_versionPanel0, 1);
  StatusBar1->addWidget(m_versionPanel1, 1);
  PTimer1 = new QTimer(this);
  PTimer1->setInterval(1000);
  connect(PTimer1, &QTimer::timeout, this, [this] { ++m_seconds; });

  auto* fields = new QFormLayout;
  fields->addRow(U("开票人："), edOperator_ID);
  fields->addRow(U("密  码："), edPassword);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnOK);
  buttons->addWidget(mrCancel);
  buttons->addWidget(BtnSetup);
  // The status bar lies along the dialog's bottom edge, as wide as the
  // dialog: inside the margins it left a strip of the dialog below it.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* content = new QVBoxLayout;
  const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
  content->setContentsMargins(margin, margin, margin, margin);
  content->addLayout(fields);
  content->addWidget(lbinfo);
  content->addWidget(Gauge1);
  content->addWidget(testGroup);
  content->addLayout(buttons);
  layout->addLayout(content);
  layout->addWidget(StatusBar1);
  setMinimumWidth(420);

  connect(BtnOK, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BtnOKClick(); }); });
  connect(mrCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(BtnSetup, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BtnSetupClick(); }); });
  // Return here goes through the button's click, so it takes the same guarded path as the mouse
  // and does nothing while the button is disabled.
  connect(edPassword, &QLineEdit::returnPressed, BtnOK, &QPushButton::click);
  // Return in the operator box moves on to the password; the typed name is
  // not added to the list.
  edOperator_ID->setInsertPolicy(QComboBox::NoInsert);
  connect(edOperator_ID->lineEdit(), &QLineEdit::returnPressed, edPassword,
          [this] { edPassword->setFocus(Qt::TabFocusReason); });
  // Down in the operator box offers the operators.
  edOperator_ID->lineEdit()->installEventFilter(this);
  // Tab: operator, password, then the login button.
  setTabOrder(edOperator_ID, edPassword);
  setTabOrder(edPassword, BtnOK);
  setTabOrder(BtnOK, mrCancel);
}

bool TFrm_UserLogin::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edOperator_ID->lineEdit() && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Down with a modifier, or with an empty list, keeps its usual handling. Otherwise the key is
    // consumed, so the box does not also step to the next operator.
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && edOperator_ID->count() > 0) {
      edOperator_ID->showPopup();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrm_UserLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog gets a show event each time it appears again; filling it then would overwrite what
  // the operator has typed.
  if (!m_shown.IsFirst()) return;
  ui::RunGuarded([this] { FormShow(); });
}

void TFrm_UserLogin::FormShow() {
  GetOSName();
  std::vector<std::string> names;
  std::string last;
  m_flow.FormShow(names, last);
  edOperator_ID->clear();
  for (const std::string& name : names) edOperator_ID->addItem(ui::GbkToQString(name));
  // The operator who logged in last, chosen in the list; on a fresh
  // workstation the first operator, so the box never starts empty.
  const int lastAt = last.empty() ? -1 : edOperator_ID->findText(ui::GbkToQString(last));
  // Three cases. With operators A and B in the list, a last login of B selects index 1; a last
  // login of C, no longer listed, is put in as plain text; no last login selects index 0.
  if (lastAt >= 0) {
    edOperator_ID->setCurrentIndex(lastAt);
  } else if (!last.empty()) {
    edOperator_ID->setEditText(ui::GbkToQString(last));
  } else if (edOperator_ID->count() > 0) {
    edOperator_ID->setCurrentIndex(0);
  }
  // The operator is normally filled in by now, so typing can start with the password.
  edPassword->setFocus();
  m_versionPanel0->setText(U("开票软件版本：") + U(kProgramVersion));
}

void TFrm_UserLogin::BtnSetupClick() {
  // The session takes the stored port before the dialog opens, so both agree when it starts.
  m_state.taxpayer.ComPortNo = m_settings.Read(settings::kCommPort);
  if (MakeCommSetForm) ui::ShowFormModal(MakeCommSetForm);
  // The dialog may have stored another port.
  m_state.taxpayer.ComPortNo = m_settings.Read(settings::kCommPort);
}

void TFrm_UserLogin::BtnOKClick() {
  // The main database's check may still run: the login goes on once it has
  // ended, the dialog drawn meanwhile.
  if (!m_flow.WaitForStoreCheck(0)) {
    ui::BusyCursor busy;
    SetInfo(base::text::Gbk("正在检查数据库，请稍候..."));
    while (!m_flow.WaitForStoreCheck(kStoreCheckPollMs)) {
      // User input is held back, not lost: a second press of the login button cannot enter this
      // method again from inside the loop.
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    SetInfo({});
    // The events handled during the wait may have closed the dialog; no login is tried then.
    if (!isVisible()) return;
  }
  // Spaces around the name are dropped, while the password is taken exactly as typed.
  const std::string name = ui::QStringToGbk(edOperator_ID->currentText().trimmed());
  const std::string password = ui::QStringToGbk(edPassword->text());
  m_seconds = 0;
  PTimer1->start();
  const LoginFlow::OkResult result = m_flow.BtnOKClick(name, password, rdPrtTest->isChecked());
  PTimer1->stop();
  // A wrong name, a wrong password and a failed connection leave the dialog open for another try;
  // the first two also put the focus on the box to correct.
  switch (result) {
    case LoginFlow::OkResult::WrongOperator:
      edOperator_ID->setFocus();
      return;
    case LoginFlow::OkResult::WrongPassword:
      edPassword->setFocus();
      return;
    case LoginFlow::OkResult::ConnectFailed:
      return;
    case LoginFlow::OkResult::ProgramEnds:
      m_isProgramEnding = true;
      // Called before reject(), whose result alone looks like Cancel. The caller learns the
      // difference even if the dialog is gone when the modal call returns.
      if (OnProgramEnding) OnProgramEnding();
      reject();
      return;
    case LoginFlow::OkResult::LoggedIn:
      break;
  }
  // A test login never gets as far as the notice, and an empty ShowNotice counts as nothing to
  // show. A true answer ends the program in the same way as ProgramEnds above.
  if (!m_state.invoice.TestInvoiceMode && ShowNotice && ShowNotice()) {
    m_isProgramEnding = true;
    if (OnProgramEnding) OnProgramEnding();
    reject();
    return;
  }
  accept();
}

void TFrm_UserLogin::SetInfo(const std::string& textGbk) {
  lbinfo->setText(ui::GbkToQString(textGbk));
  // repaint() draws at once. A plain update would wait for the event loop, which does not run
  // while the flow keeps this thread busy.
  lbinfo->repaint();
}

void TFrm_UserLogin::SetVersionPanel(const std::string& textGbk) {
  m_versionPanel1->setText(ui::GbkToQString(textGbk));
}

void TFrm_UserLogin::ShowGauge(bool isShown) {
  Gauge1->setVisible(isShown);
  Gauge1->repaint();
}

void TFrm_UserLogin::SetGauge(int maximum, int position) {
  // The range is set only when the total changes: a first call with 5000 replaces the bar's
  // default of 100, and later ones just move the value. A total of 0 gives the range 0 to 0, which
  // Qt shows as a busy bar.
  if (Gauge1->maximum() != maximum) Gauge1->setRange(0, maximum);
  Gauge1->setValue(position);
  // The download runs on this thread: let the gauge draw itself.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace desk
