/*
 * Builds four small settings dialogs: link kind and port, port choice after login, network type,
 * and clock confirmation. Each constructor creates and wires its widgets, and the first show event
 * calls FormShow to fill them. The link dialogs pass what the operator chose to functions of the
 * settings flow, which work on the shared taxpayer part of the session state. A DialogEnd::Close
 * result from the two port dialogs' apply functions closes the dialog; otherwise it stays open.
 * The session state is held by reference, so it must outlive these dialogs.
 */
#include "settings/ui/LinkDialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "core/Common.h"
#include "core/ui/QtGbk.h"
#include "core/ui/SeamOperatorUi.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {

namespace {

using ui::U;

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression. The object name is what QObject::findChild looks up.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// The dialogs' boxes through the seam, their status bar and result label.
class SeamSettingsUi : public ui::SeamOperatorUi<SettingsUi> {
 public:
  // Both pointers may be null and the function may be empty: each override tests its target first
  // and otherwise does nothing. The widgets are borrowed, not owned.
  SeamSettingsUi(QStatusBar* status, QLabel* info, std::function<void()> endProgram)
      : m_status(status), m_info(info), m_endProgram(std::move(endProgram)) {}
  void Status(const std::string& textGbk) override {
    if (m_status) m_status->showMessage(ui::GbkToQString(textGbk));
  }
  void Info(const std::string& textGbk) override {
    if (m_info) m_info->setText(ui::GbkToQString(textGbk));
  }
  void EndProgram() override {
    if (m_endProgram) m_endProgram();
  }

 private:
  QStatusBar* m_status;
  QLabel* m_info;
  std::function<void()> m_endProgram;
};

std::vector<std::string> SerialPorts() {
  std::vector<std::string> ports;
  ListAllSerialPorts(ports);
  return ports;
}

// The box is emptied first, so that a second fill would not double the entries. Items keep the
// order of `ports`, which makes an index computed from the same vector valid for the box.
void FillPorts(QComboBox* box, const std::vector<std::string>& ports) {
  box->clear();
  for (const std::string& port : ports) box->addItem(QString::fromStdString(port));
}

}  // namespace

// A read-only QLineEdit still gets mouse events and lets the operator select and copy the text; a
// disabled one would do neither.
AddressEdit::AddressEdit(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

void AddressEdit::mousePressEvent(QMouseEvent* event) {
  // The base class handles the press first, so the cursor is already placed when a slot of
  // clicked() runs.
  QLineEdit::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) emit clicked();
}

// Qt delivers a normal press before the double click event, so a double click emits clicked() once
// and then doubleClicked() once. A slot connected to both would run twice.
void AddressEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit doubleClicked();
}

void OpenAddress(const std::string& url) {
  // QUrl turns the scheme into lower case, so "HTTP" passes the test below as well. An address
  // without a scheme has an empty one and is dropped silently.
  const QUrl address(QString::fromStdString(url));
  // Only web addresses leave the program; anything else in the box is text.
  if (address.scheme() != "http" && address.scheme() != "https") return;
  QDesktopServices::openUrl(address);
}

// ---------------------------------------------------------------- TFrm_CommSet

TFrm_CommSet::TFrm_CommSet(const FormServices& services, QWidget* parent)
    : QDialog(parent), m_dm(*services.Dm), m_state(*services.State) {
  setObjectName("TFrm_CommSet");
  setWindowTitle(U("端口设置/网络测试"));
  rdComType = Named(new QGroupBox(U("通信类型"), this), "rdComType");
  // The two radio buttons share the group box as parent, which makes them exclude each other.
  // LinkIndex relies on this when it looks at rbHid alone.
  rbCom = Named(new QRadioButton("COM", rdComType), "rbCom");
  rbHid = Named(new QRadioButton("HID", rdComType), "rbHid");
  auto* typeLayout = new QHBoxLayout(rdComType);
  typeLayout->addWidget(rbCom);
  typeLayout->addWidget(rbHid);
  Label1 = Named(new QLabel(U("采集器端口："), this), "Label1");
  CbPort = Named(new QComboBox(this), "CbPort");
  btnOK = Named(new QPushButton(U("确定[&O]"), this), "btnOK");
  BtnCancel = Named(new QPushButton(U("关闭[&C]"), this), "BtnCancel");
  suiButton4 = Named(new QPushButton(U("网络测试[&N]"), this), "suiButton4");
  lbInfo = Named(new QLabel(this), "lbInfo");
  FlatEdit1 = Named(new AddressEdit(this), "FlatEdit1");
  StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
  StatusBar1->setSizeGripEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rdComType);
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(Label1);
  portRow->addWidget(CbPort, 1);
  layout->addLayout(portRow);
  auto* netRow = new QHBoxLayout;
  netRow->addWidget(suiButton4);
  netRow->addWidget(lbInfo, 1);
  layout->addLayout(netRow);
  auto* note1 = Named(new QLabel(U("注意：如果专网下载升级不成功，请从互联网上下载开票软件包，"), this), "Label11");
  auto* note2 = Named(new QLabel(U("软件包所在网址如下，请在其上面双击鼠标左键......"), this), "Label2");
  layout->addWidget(note1);
  layout->addWidget(note2);
  layout->addWidget(FlatEdit1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(BtnCancel);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar1);
  resize(440, 300);

  // This must follow the creation of StatusBar1 and lbInfo, because the object keeps their plain
  // pointers. As a member it is destroyed before QWidget deletes the child widgets. The empty
  // function means that EndProgram does nothing in this dialog.
  m_ui = std::make_unique<SeamSettingsUi>(StatusBar1, lbInfo, std::function<void()>{});
  // One connection covers both buttons: choosing either of them flips rbCom, since they exclude
  // each other.
  connect(rbCom, &QRadioButton::toggled, this, [this] { rdComTypeClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(suiButton4, &QPushButton::clicked, this, [this] { suiButton4Click(); });
  connect(FlatEdit1, &AddressEdit::clicked, this, [this] { FlatEdit1Click(); });
}

TFrm_CommSet::~TFrm_CommSet() = default;

void TFrm_CommSet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show event can come again, for instance after hide and show. Filling the fields a second
  // time would overwrite what the operator has chosen.
  if (!m_shown.IsFirst()) return;
  FormShow();
}

void TFrm_CommSet::FormShow() {
  // The ports are listed once, so that the box and CommSetStart work on the same list and
  // view.portIndex points at the right item.
  const std::vector<std::string> ports = SerialPorts();
  FillPorts(CbPort, ports);
  Settings settings;
  TaxpayerLink& link = m_state.taxpayer;
  // The stored values go into the session first, even if the operator later cancels; CommSetStart
  // then chooses the view from them.
  link.ComPortNo = settings.Read(settings::kCommPort);
  link.CollectorCommType = settings.Read(settings::kCommType);
  const CommSetView view = CommSetStart(ports, link.CollectorCommType, link.ComPortNo);
  (view.linkIndex == 1 ? rbHid : rbCom)->setChecked(true);
  // The explicit call is needed for a HID start: rbCom was unchecked and stays so, toggled is not
  // emitted, and the port row would remain visible.
  rdComTypeClick();
  // This comes after rdComTypeClick, which also sets the enabled state, so that the answer of
  // CommSetStart has the last word. An index of -1 on the next line would leave the box without a
  // selection.
  CbPort->setEnabled(view.isPortEnabled);
  CbPort->setCurrentIndex(view.portIndex);
  // The addresses are filled into the server state before UrlCodeRar is read from it for the box.
  FillUpdateAddresses(m_dm, m_state.server);
  FlatEdit1->setText(QString::fromStdString(m_state.server.UrlCodeRar));
}

// Hides and disables the port row for HID. The box keeps its current item while hidden, so
// btnOKClick still passes that port text along with link index 1.
void TFrm_CommSet::rdComTypeClick() {
  const bool isCom = rbCom->isChecked();
  CbPort->setEnabled(isCom);
  CbPort->setVisible(isCom);
  Label1->setEnabled(isCom);
  Label1->setVisible(isCom);
}

void TFrm_CommSet::btnOKClick() {
  ui::BusyCursor busy;
  Settings settings;
  // Without a serial port the box has no current item and the text is empty; CommSetApply gets it
  // as it is. If it does not answer Close, the dialog stays open for another choice.
  const std::string port = ui::QStringToGbk(CbPort->currentText());
  if (CommSetApply(LinkIndex(), port, m_state.taxpayer, settings, *m_ui) == DialogEnd::Close) accept();
}

void TFrm_CommSet::suiButton4Click() {
  lbInfo->clear();
  // Lets the cleared label repaint before PingHost holds up this thread. User input is kept
  // waiting, so a second click cannot enter this handler again from inside the call.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  std::string host = m_state.server.ServerHost;
  // The host in the session goes first; the stored setting is read only when the session has none.
  if (host.empty()) host = Settings().Read(settings::kTaxServerHost);
  lbInfo->setText(PingHost(host) ? U("网络通畅！") : U("网络不能连通，请确认！"));
}

// The box shows the private network's package; its click opens the Internet
// one its note promises for when that download fails.
void TFrm_CommSet::FlatEdit1Click() { OpenAddress(InternetPackageAddress(Settings())); }

// ---------------------------------------------------------------- TFrm_IniPort

TFrm_IniPort::TFrm_IniPort(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_state(*services.State),
      m_deps(IniPortDeps{services.ReadTradeType, services.Business, services.Clock}) {
  setObjectName("TFrm_IniPort");
  setWindowTitle(U("选择端口"));
  GroupBox1 = Named(new QGroupBox(U("请选择端口"), this), "GroupBox1");
  CbPort = Named(new QComboBox(GroupBox1), "CbPort");
  auto* groupLayout = new QVBoxLayout(GroupBox1);
  groupLayout->addWidget(CbPort);
  btnOk = Named(new QPushButton(U("确定[&O]"), this), "btnOk");
  btnCancel = Named(new QPushButton(U("关闭[&C]"), this), "btnCancel");
  StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar1);
  resize(320, 160);
  // This dialog has no result label, so Info texts are dropped. Unlike in TFrm_CommSet, EndProgram
  // is wired here, because IniPortApply receives this object and may ask for the end of the
  // program.
  m_ui = std::make_unique<SeamSettingsUi>(StatusBar1, nullptr, services.EndProgram);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_IniPort::~TFrm_IniPort() = default;

void TFrm_IniPort::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  FormShow();
}

void TFrm_IniPort::FormShow() {
  const std::vector<std::string> ports = SerialPorts();
  FillPorts(CbPort, ports);
  // The stored port replaces the one in the session before IniPortStart looks for it in the list
  // just read.
  m_state.taxpayer.ComPortNo = Settings().Read(settings::kCommPort);
  CbPort->setCurrentIndex(IniPortStart(ports, m_state.taxpayer.ComPortNo));
}

void TFrm_IniPort::btnOkClick() {
  ui::BusyCursor busy;
  Settings settings;
  const std::string port = ui::QStringToGbk(CbPort->currentText());
  // The session, the settings and the services kept in m_deps all go to IniPortApply. The dialog
  // closes only on its Close answer, so a failed attempt can be repeated with another port.
  if (IniPortApply(port, m_state.taxpayer, settings, *m_ui, m_deps) == DialogEnd::Close) accept();
}

// ---------------------------------------------------------------- TFrm_SetNet

TFrm_SetNet::TFrm_SetNet(const FormServices& services, QWidget* parent) : QDialog(parent), m_state(*services.State) {
  setObjectName("TFrm_SetNet");
  setWindowTitle(U("网络设定"));
  Label3 = Named(new QLabel(U("系统设定的网络是:"), this), "Label3");
  Label3->setStyleSheet("color: red; font-weight: bold;");
  rdType = Named(new QGroupBox(U("请选择"), this), "rdType");
  rbNet = Named(new QRadioButton(U("网络"), rdType), "rbNet");
  rbSpare = Named(new QRadioButton(U("备用"), rdType), "rbSpare");
  m_items = new QButtonGroup(this);
  // The ids 0 and 1 are what ItemIndex returns and what ConnTypeOfItem receives, so they must stay
  // in step with the indexes FormShow compares.
  m_items->addButton(rbNet, 0);
  m_items->addButton(rbSpare, 1);
  auto* typeLayout = new QVBoxLayout(rdType);
  typeLayout->addWidget(rbNet);
  typeLayout->addWidget(rbSpare);
  btnOK = Named(new QPushButton(U("确定[&O]"), this), "btnOK");
  BtnCancel = Named(new QPushButton(U("关闭[&C]"), this), "BtnCancel");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label3);
  layout->addWidget(rdType);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(BtnCancel);
  layout->addLayout(buttons);
  resize(300, 180);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_SetNet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  FormShow();
}

// QButtonGroup::checkedId gives -1 when no button is checked, which btnOkClick uses to refuse.
int TFrm_SetNet::ItemIndex() const { return m_items->checkedId(); }

void TFrm_SetNet::FormShow() {
  uint8_t connType = 0;
  // On a failed read the session keeps its earlier type. The status goes along to ConnTypeChoice,
  // so that it can tell a failure from a type that really is 0.
  const int status = m_collector.GetConnType(connType);
  if (status == 0) m_state.taxpayer.NetConnType = connType;
  const ConnTypeView view = ConnTypeChoice(status, connType);
  // An exclusive group does not let its checked button be unchecked. Lifting the rule for a moment
  // allows an index other than 0 and 1 to leave both buttons clear.
  m_items->setExclusive(false);
  rbNet->setChecked(view.index == 0);
  rbSpare->setChecked(view.index == 1);
  m_items->setExclusive(true);
  Label3->setText(U("系统设定的网络是:") + " " + ui::GbkToQString(view.name));
}

void TFrm_SetNet::btnOkClick() {
  // Without a choice there is no type to send.
  if (ItemIndex() < 0) {
    ui::ShowMessage(base::text::Gbk("请选择网络类型！"), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
    return;
  }
  // The choice only reaches the session here. RunSetNetCommand passes the same taxpayer data on to
  // SetNetCommand.
  m_state.taxpayer.NetConnType = ConnTypeOfItem(ItemIndex());
  accept();
}

// ---------------------------------------------------------------- TFrm_Time

TFrm_Time::TFrm_Time(QWidget* parent) : QDialog(parent) {
  setObjectName("TFrm_Time");
  setWindowTitle(U("设置时间"));
  GroupBox1 = Named(new QGroupBox(U("你将要将时间设置成"), this), "GroupBox1");
  // The positions are fixed, without a layout: the box ends at 10 + 150 = 160, the buttons start
  // at 170 and end at 200, inside the fixed height of 210. Changing one of these means checking
  // the others.
  GroupBox1->setGeometry(10, 10, 300, 150);
  QFont big = font();
  big.setPointSize(18);
  big.setBold(true);
  lbDate = Named(new QLabel(GroupBox1), "lbDate");
  lbTime = Named(new QLabel(GroupBox1), "lbTime");
  for (QLabel* label : {lbDate, lbTime}) {
    label->setFont(big);
    label->setStyleSheet("color: red;");
    label->setAlignment(Qt::AlignCenter);
  }
  lbDate->setGeometry(10, 30, 280, 40);
  lbTime->setGeometry(10, 90, 280, 40);
  btnOk = Named(new QPushButton(U("确定[&O]"), this), "btnOk");
  BitBtn1 = Named(new QPushButton(U("取消[&C]"), this), "BitBtn1");
  btnOk->setDefault(true);
  btnOk->setGeometry(120, 170, 90, 30);
  BitBtn1->setGeometry(220, 170, 90, 30);
  setFixedSize(320, 210);
  // OK only reports the confirmation through the dialog's result; no clock is written here.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_Time::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  FormShow();
}

namespace {

// A text property: GBK bytes or a string.
QString TextProperty(const QObject& object, const char* name) {
  // A property that was not set gives an invalid QVariant, whose toString is empty, so a missing
  // date is treated like an empty one.
  const QVariant value = object.property(name);
  // QVariant's own conversion would read the bytes as UTF-8 and garble GBK text, hence the
  // separate path for QByteArray.
  if (value.typeId() == QMetaType::QByteArray) return ui::GbkToQString(value.toByteArray().toStdString());
  return value.toString();
}

}  // namespace

// Reads the two properties once, at the first show, so the caller must set them before that; later
// changes do not reach the labels.
void TFrm_Time::FormShow() {
  const QString date = TextProperty(*this, "SetClockDate");
  const bool hasDate = !date.trimmed().isEmpty();
  lbDate->setVisible(hasDate);
  if (hasDate) {
    lbDate->setText(date);
  } else {
    // Without a date the time label moves up from 90 to 55. With its height of 40 its middle is
    // then at 75, half of the box's 150.
    lbTime->move(lbTime->x(), 55);
  }
  lbTime->setText(TextProperty(*this, "SetClockTime"));
}

}  // namespace desk
