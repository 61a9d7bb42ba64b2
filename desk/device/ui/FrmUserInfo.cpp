/*
 * Shows the collector, card and taxpayer data in read-only boxes and passes the operator's actions
 * on to m_flow. The constructor builds and connects the controls without reading anything; the
 * first show event runs FormShow, which has the flow fill m_view and then copies it to the boxes.
 * Re-reading, changing the limit and renaming work on that same m_view, and each handler repaints
 * what it covers. Texts are GBK in the view and the flow and are converted at the boxes. Closing
 * goes through done, which closes the flow before the dialog ends.
 */
#include "device/ui/FrmUserInfo.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "core/ui/QtGbk.h"
#include "device/ui/SeamDeviceUi.h"

namespace desk {

namespace {

using ui::U;

// A TDateTime counts days from 1899-12-30, so 25569 is 1970-01-01: 25569.5 gives 0.5 * 86400000 =
// 43200000 ms, noon of that day. UTC is used only to keep the clock digits as they are; a local
// zone would shift them.
QDateTime FromDateTime(TDateTime value) {
  const qint64 ms = std::llround((value - 25569.0) * 86400000.0);
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The inverse of FromDateTime, and it must use the same UTC reading: 1970-01-02 06:00 is 108000000
// ms, or 1.25 days, giving 25570.25.
TDateTime ToDateTime(const QDate& date, const QTime& time) {
  const QDateTime at(date, time, Qt::UTC);
  return static_cast<double>(at.toMSecsSinceEpoch()) / 86400000.0 + 25569.0;
}

}  // namespace

// Dm, State and Business must be set, as they are dereferenced here. The flow is given the object
// m_seam owns, so m_seam has to stay declared before m_flow: members are built in that order and
// destroyed in reverse.
TFrm_userInfo::TFrm_userInfo(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_seam(ui::DeviceSeamFor(services)),
      m_flow(*services.Dm, *services.State, *m_seam, *services.Business) {
  setObjectName("TFrm_userInfo");
  setWindowTitle(U("纳税人基本信息"));
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* fields = new QFormLayout;
  // Rows appear in the order of these calls. The dialog is the parent and so deletes the boxes.
  auto edit = [&](const char* name, const char* label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setMinimumWidth(260);
    fields->addRow(U(label), e);
    return e;
  };
  edCardMacNO = edit("edCardMacNO", "税控卡编号");
  edMacNO = edit("edMacNO", "采集器编号");
  edProdDate = edit("edProdDate", "生产日期");
  edAppStartDate = edit("edAppStartDate", "应用启用日期");
  edAppEffectDate = edit("edAppEffectDate", "应用有效日期");
  edCompNo = edit("edCompNo", "纳税人编码");
  edCardTaxNO = edit("edCardTaxNO", "税号");
  edCompName = edit("edCompName", "纳税人名称");
  edStationNO = edit("edStationNO", "主管分局代码");
  edNextTaxDate = edit("edNextTaxDate", "开票截止日期");
  edLimit = edit("edLimit", "单张发票限额");
  edDate = new QDateEdit(this);
  edDate->setObjectName("edDate");
  edDate->setDisplayFormat("yyyy/MM/dd");
  // The enabled state is also an input: btnSetTimeClick hands it to the flow.
  edDate->setEnabled(false);
  edTime = new QTimeEdit(this);
  edTime->setObjectName("edTime");
  edTime->setDisplayFormat("HH:mm:ss");
  edTime->setEnabled(false);
  auto* clock = new QHBoxLayout;
  clock->addWidget(edDate);
  clock->addWidget(edTime);
  fields->addRow(U("采集器时间"), clock);

  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(U(caption), this);
    b->setObjectName(name);
    return b;
  };
  BtnUpdateCtl = button("BtnUpdateCtl", "变更限额[&G]");
  BtnRename = button("BtnRename", "变更纳税人名称[&N]");
  BtnGetUserInfo = button("BtnGetUserInfo", "变更纳税人名称[&I]");
  BtnGetUserInfo->setVisible(false);
  BtnClose = button("BtnClose", "关闭[&C]");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BtnUpdateCtl);
  buttons->addWidget(BtnRename);
  buttons->addWidget(BtnGetUserInfo);
  buttons->addStretch();
  buttons->addWidget(BtnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  connect(BtnClose, &QPushButton::clicked, this, [this] { reject(); });
  connect(BtnUpdateCtl, &QPushButton::clicked, this, [this] { BtnUpdateCtlClick(); });
  connect(BtnRename, &QPushButton::clicked, this, [this] { BtnRenameClick(); });
  connect(BtnGetUserInfo, &QPushButton::clicked, this, [this] { BtnGetUserInfoClick(); });
}

// Qt sends a show event again whenever a hidden dialog is shown, so without this guard the data
// would be read anew and overwrite the boxes.
void TFrm_userInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  FormShow();
}

// Accepting, rejecting and closing the visible window all end here, so the flow is closed
// whichever way the operator leaves.
void TFrm_userInfo::done(int result) {
  m_flow.Close();
  QDialog::done(result);
}

// Leaves the collector number, production date and limit standing.
void TFrm_userInfo::ClearCardFields() {
  for (QLineEdit* e :
       {edCardMacNO, edAppStartDate, edAppEffectDate, edCompNo, edCardTaxNO, edCompName, edStationNO, edNextTaxDate})
    e->clear();
}

void TFrm_userInfo::ShowView() {
  edMacNO->setText(ui::GbkToQString(m_view.macNo));
  edProdDate->setText(ui::GbkToQString(m_view.prodDate));
  ClearCardFields();
  edCardMacNO->setText(ui::GbkToQString(m_view.cardNo));
  edAppStartDate->setText(ui::GbkToQString(m_view.appStartDate));
  edAppEffectDate->setText(ui::GbkToQString(m_view.appEffectDate));
  edCompNo->setText(ui::GbkToQString(m_view.compNo));
  edCardTaxNO->setText(ui::GbkToQString(m_view.taxNo));
  edCompName->setText(ui::GbkToQString(m_view.compName));
  edStationNO->setText(ui::GbkToQString(m_view.stationNo));
  edNextTaxDate->setText(ui::GbkToQString(m_view.nextTaxDate));
  edLimit->setText(ui::GbkToQString(m_view.limit));
}

// Zero means no clock was read, and the computer's own time is shown instead of 1899-12-30.
void TFrm_userInfo::ShowClock(TDateTime clock) {
  const QDateTime at = clock != 0 ? FromDateTime(clock) : QDateTime::currentDateTime();
  edDate->setDate(at.date());
  edTime->setTime(at.time());
}

// The computer's time is put in first, so when Show fails it stays there and the data boxes are
// not touched.
void TFrm_userInfo::FormShow() {
  BtnRename->setVisible(m_flow.ShowsChanges());
  BtnUpdateCtl->setVisible(m_flow.ShowsChanges());
  ShowClock(0);
  if (!m_flow.Show(m_view)) return;
  ShowView();
  ShowClock(m_view.clock);
}

void TFrm_userInfo::BtnGetUserInfoClick() {
  if (m_flow.ReadAgain(m_view)) ShowView();
}

// The box is repainted whatever the outcome, from the limit the flow left in m_view.
void TFrm_userInfo::BtnUpdateCtlClick() {
  m_flow.ChangeLimit(m_view);
  edLimit->setText(ui::GbkToQString(m_view.limit));
}

void TFrm_userInfo::BtnRenameClick() {
  m_flow.Rename(m_view);
  edCompName->setText(ui::GbkToQString(m_view.compName));
}

void TFrm_userInfo::btnReadTimeClick() {
  TDateTime clock = 0;
  if (m_flow.ReadClock(clock)) ShowClock(clock);
}

// The constructor leaves the date box disabled, so the first argument is false unless other code
// enables it.
void TFrm_userInfo::btnSetTimeClick() {
  m_flow.SetClock(edDate->isEnabled(), ToDateTime(edDate->date(), edTime->time()));
}

void TFrm_userInfo::btnMacInfoClick() {
  // The link check only: it tells the operator when the port is not open.
  m_flow.CheckLink();
}

// The code toggled is the one in the box, not m_view.stationNo, so repeated presses build on each
// other; m_view keeps its value.
void TFrm_userInfo::SpeedButton1Click() {
  edStationNO->setText(ui::GbkToQString(m_flow.ToggleStation(ui::QStringToGbk(edStationNO->text()))));
}

}  // namespace desk
