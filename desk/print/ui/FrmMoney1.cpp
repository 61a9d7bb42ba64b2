/*
 * Asks the operator to confirm the total, invoice code and number before printing. All of it comes
 * from the shared session state, which is read when the dialog is first shown. If that state says
 * a roll was activated, a number box appears and its content must pass a check against the current
 * number before the dialog accepts. Accepting clears the roll flag, while cancelling leaves it
 * set.
 */
#include "print/ui/FrmMoney1.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/Common.h"
#include "core/SessionState.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "entry/InvoiceLines.h"
#include "entry/IssuingDialogs.h"
#include "session/CommonSession.h"

namespace desk {

namespace {
using ui::U;
}  // namespace

TFrm_Money1::TFrm_Money1(SessionState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), m_state(state) {
  setObjectName("Frm_Money1");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(U("请在打印机中放入与发票号码一致的实物发票"), this));
  auto* grid = new QGridLayout;
  m_lbMoney = new QLabel(this);
  m_lbMoney->setObjectName("lbMoney");
  m_lbInvNo = new QLabel(this);
  m_lbInvNo->setObjectName("lbInvNo");
  m_label2 = new QLabel(U("发票号码："), this);
  m_label2->setObjectName("Label2");
  m_lbInvoiceNo = new QLabel(this);
  m_lbInvoiceNo->setObjectName("lbInvoiceNo");
  m_edInvoiceNO = new QLineEdit(this);
  m_edInvoiceNO->setObjectName("edInvoiceNO");
  m_edInvoiceNO->setMaxLength(8);
  // Together with the length limit this admits up to eight digits. An empty box also matches, so
  // leaving it empty still runs the padding.
  m_edInvoiceNO->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_edInvoiceNO));
  m_edInvoiceNO->hide();
  grid->addWidget(new QLabel(U("总 金 额："), this), 0, 0);
  grid->addWidget(m_lbMoney, 0, 1);
  grid->addWidget(new QLabel(U("发票代码："), this), 1, 0);
  grid->addWidget(m_lbInvNo, 1, 1);
  grid->addWidget(m_label2, 2, 0);
  grid->addWidget(m_lbInvoiceNo, 2, 1);
  grid->addWidget(m_edInvoiceNO, 2, 2);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(U("打印[&O]"), this);
  ok->setObjectName("btnOk");
  auto* cancel = new QPushButton(U("取消[&C]"), this);
  cancel->setObjectName("btnCancel");
  // A QDialog presses an auto-default button on Enter. With that off, Enter in the number box
  // reaches btnOkClick only through returnPressed.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TFrm_Money1::btnOkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_edInvoiceNO, &QLineEdit::editingFinished, this, &TFrm_Money1::edInvoiceNOExit);
  // Enter in the number box prints, as the print button does.
  connect(m_edInvoiceNO, &QLineEdit::returnPressed, this, &TFrm_Money1::btnOkClick);
  // The whole eight-digit number shows.
  m_edInvoiceNO->setMinimumWidth(m_edInvoiceNO->fontMetrics().horizontalAdvance(QString(10, '0')) + 12);
}

void TFrm_Money1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A second show keeps what the operator has typed.
  if (!m_isShown) FormShow();
}

void TFrm_Money1::FormShow() {
  m_isShown = true;
  m_lbMoney->setText(QString::fromStdString(FenText(m_state.invoice.InvTotalMoney)));
  m_lbInvoiceNo->setText(ui::GbkToQString(m_state.invoice.CurInvNo));
  m_lbInvNo->setText(ui::GbkToQString(LastChars(m_state.invoice.CurInvCode, 12)));
  if (m_state.window.RollActivated) {
    m_lbInvoiceNo->hide();
    m_label2->setText(U("请输入发票号码"));
    m_edInvoiceNO->show();
    m_edInvoiceNO->setFocus();
  }
}

void TFrm_Money1::edInvoiceNOExit() {
  m_edInvoiceNO->setText(QString::fromStdString(PadInvoiceNo(m_edInvoiceNO->text().toStdString())));
}

void TFrm_Money1::btnOkClick() {
  // The box is unhidden only for an activated roll, so its hidden state decides whether a number
  // must be checked.
  if (!m_edInvoiceNO->isHidden()) {
    // QLineEdit sends returnPressed before editingFinished, so on Enter the number is not padded
    // yet. It is padded here to make the check see the full form.
    edInvoiceNOExit();
    const std::string refusal = CheckPhysicalInvoiceNo(m_edInvoiceNO->text().toStdString(), m_state.invoice.CurInvNo);
    if (!refusal.empty()) {
      ui::ShowMessage(refusal, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
      return;
    }
  }
  // Cleared only after the number passed. After a refusal or a cancel the next dialog asks for the
  // number again.
  m_state.window.RollActivated = false;
  accept();
}

}  // namespace desk
