/*
 * Builds the dialog, checks its fields as the focus leaves them and asks the tax server when OK is
 * clicked. One event filter on the six inputs turns Enter into a step to the next field and sends
 * a loss of focus to that field's exit rule. The code, number and machine number rules work on a
 * GBK copy of the text and write it back. btnOkClick collects the fields afresh for RunAuthCheck
 * and shows its outcome in one box without closing the dialog.
 */
#include "taxserver/ui/FrmCheckInv.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "taxserver/AuthCheck.h"
#include "text/Gbk.h"

namespace desk {

namespace {

using ui::U;

void Warn(const char* utf8) {
  ui::ShowMessage(base::text::Gbk(utf8), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // Zero sets no limit of its own, as for the amount, and leaves QLineEdit's default in place.
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

}  // namespace

Tfrm_CheckInv::Tfrm_CheckInv(const FormServices& services, QWidget* parent)
    : QDialog(parent), m_business(*services.Business), m_state(*services.State) {
  setObjectName("frm_CheckInv");
  setWindowTitle(U("发票真伪鉴别"));
  edInvNO = MakeEdit(this, "edInvNO", 20);
  edInvoiceNO = MakeEdit(this, "edInvoiceNO", 8);
  edMacNo = MakeEdit(this, "edMacNo", 16);
  edInvDate = new QDateEdit(this);
  edInvDate->setObjectName("edInvDate");
  edInvDate->setCalendarPopup(true);
  edInvDate->setDisplayFormat("yyyy-MM-dd");
  edInvMoney = MakeEdit(this, "edInvMoney", 0);
  edCheckCode = MakeEdit(this, "edCheckCode", 20);
  btnOk = ui::MakeButton(this, "btnOk", "确定[&O]");
  BtnCancel = ui::MakeButton(this, "BtnCancel", "关闭[&C]");
  BitBtn1 = ui::MakeButton(this, "BitBtn1", "清空重填[&L]");

  auto* fields = new QFormLayout;
  fields->addRow(U("发票代码："), edInvNO);
  fields->addRow(U("发票号码："), edInvoiceNO);
  fields->addRow(U("机器编号："), edMacNo);
  fields->addRow(U("开票日期："), edInvDate);
  fields->addRow(U("开票金额："), edInvMoney);
  fields->addRow(U("防伪码："), edCheckCode);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {btnOk, BitBtn1, BtnCancel}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  // Key and focus events go to the input that has the focus, not to the dialog, so each input
  // needs the filter. The date has no exit rule and is listed for the Enter key.
  for (QWidget* w : std::initializer_list<QWidget*>{edInvNO, edInvoiceNO, edMacNo, edInvDate, edInvMoney, edCheckCode})
    w->installEventFilter(this);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 300);
}

void Tfrm_CheckInv::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show event comes each time the dialog is made visible; without this guard, showing it again
  // would put a chosen date back to today.
  if (!m_shown.IsFirst()) return;
  FormShow();
}

void Tfrm_CheckInv::FormShow() { edInvDate->setDate(QDate::currentDate()); }

bool Tfrm_CheckInv::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      // Swallowing the key keeps QDialog from taking Enter as a click on its default button, which
      // would send a half-filled form.
      return true;
    }
  }
  if (event->type() == QEvent::FocusOut) {
    if (watched == edInvNO) edInvNOExit();
    if (watched == edInvoiceNO) edInvoiceNOExit();
    if (watched == edMacNo) edMacNoExit();
    if (watched == edInvMoney || watched == edCheckCode) edInvMoneyExit(static_cast<QLineEdit*>(watched));
  }
  // A focus loss is passed on after its exit rule has run, so the widget still does its own
  // handling of it.
  return QDialog::eventFilter(watched, event);
}

bool Tfrm_CheckInv::edInvNOExit() {
  std::string text = ui::QStringToGbk(edInvNO->text());
  const bool isTaken = InvoiceCodeExit(text);
  if (!isTaken) {
    Warn("请输入正确的发票代码！");
    edInvNO->setFocus();
  }
  // Written back after a refusal too, so the field shows whatever the rule left in the text.
  edInvNO->setText(ui::GbkToQString(text));
  return isTaken;
}

bool Tfrm_CheckInv::edInvoiceNOExit() {
  std::string text = ui::QStringToGbk(edInvoiceNO->text());
  const bool isTaken = InvoiceNumberExit(text);
  if (!isTaken) {
    Warn("请输入正确的票号！");
    edInvoiceNO->setFocus();
  }
  edInvoiceNO->setText(ui::GbkToQString(text));
  return isTaken;
}

void Tfrm_CheckInv::edMacNoExit() {
  std::string text = ui::QStringToGbk(edMacNo->text());
  MachineNumberExit(text);
  edMacNo->setText(ui::GbkToQString(text));
}

// Serves both the amount and the tax-control code, which is why the field is passed in. It only
// tests the text and leaves it as typed.
bool Tfrm_CheckInv::edInvMoneyExit(QLineEdit* edit) {
  if (AuthNumberTextOk(ui::QStringToGbk(edit->text()))) return true;
  Warn("请输入正确的金额！");
  edit->setFocus();
  return false;
}

void Tfrm_CheckInv::btnOkClick() {
  // The filter drops the exit rules' answers, so nothing here knows of an earlier refusal. The
  // texts are read again, and a field refused by RunAuthCheck comes back as IsFieldRefused.
  AuthCheckInput input;
  input.InvoiceCode = ui::QStringToGbk(edInvNO->text());
  input.InvoiceNo = ui::QStringToGbk(edInvoiceNO->text());
  input.MachineNo = ui::QStringToGbk(edMacNo->text());
  input.CheckCode = ui::QStringToGbk(edCheckCode->text());
  input.AmountText = ui::QStringToGbk(edInvMoney->text());
  // Eight digits without separators, unlike the form the field displays.
  input.InvDate = edInvDate->date().toString("yyyyMMdd").toStdString();
  const AuthCheckOutcome outcome = RunAuthCheck(m_business, m_state.server, m_state.taxpayer.CurrUserMacTime, input);
  // A refused field is a warning like its exit rule; the server's answers
  // and failures are information.
  ui::ShowMessage(outcome.TextGbk, ui::Buttons::Ok, ui::DefaultCaption(),
                  outcome.IsFieldRefused ? ui::Icon::Warning : ui::Icon::Information);
}

void Tfrm_CheckInv::BitBtn1Click() {
  for (QLineEdit* edit : {edInvNO, edInvoiceNO, edMacNo, edCheckCode}) edit->clear();
  edInvDate->setDate(QDate::currentDate());
  // The amount goes back to "0" rather than to empty, so it is left out of the loop above.
  edInvMoney->setText("0");
}

}  // namespace desk
