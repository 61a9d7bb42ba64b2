#include "entry/ui/frmZhekou.h"
#include "core/ui/QtGbk.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace desk {

namespace {
using ui::U;
}  // namespace

Tfrm_Zhekou::Tfrm_Zhekou(QWidget* parent) : QDialog(parent) {
  setObjectName("frm_Zhekou");
  setWindowTitle(U("折扣/折让额输入框"));
  auto* layout = new QVBoxLayout(this);
  m_gb1 = new QGroupBox(this);
  m_gb1->setObjectName("Gb1");
  auto* grid = new QGridLayout(m_gb1);
  m_radio1 = new QRadioButton(U("折扣（%）"), m_gb1);
  m_radio1->setObjectName("RadioButton1");
  m_radio1->setChecked(true);
  m_radio2 = new QRadioButton(U("折让（元）"), m_gb1);
  m_radio2->setObjectName("RadioButton2");
  m_edit1 = new QSpinBox(m_gb1);
  m_edit1->setObjectName("Edit1");
  m_edit1->setRange(0, 100);
  m_edit1->setValue(0);
  m_edit2 = new QLineEdit("0", m_gb1);
  m_edit2->setObjectName("Edit2");
  m_edit2->setEnabled(false);
  // Digits and points only, as the allowance is typed.
  m_edit2->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), m_edit2));
  grid->addWidget(m_radio1, 0, 0);
  grid->addWidget(m_edit1, 0, 1);
  grid->addWidget(m_radio2, 1, 0);
  grid->addWidget(m_edit2, 1, 1);
  layout->addWidget(m_gb1);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(U("确定[&O]"), this);
  ok->setObjectName("btnOK");
  auto* cancel = new QPushButton(U("退出[&C]"), this);
  cancel->setObjectName("BtnCancel");
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_radio1, &QRadioButton::clicked, this, [this] { RadioClick(0); });
  connect(m_radio2, &QRadioButton::clicked, this, [this] { RadioClick(1); });
  connect(m_edit2, &QLineEdit::returnPressed, this, &QDialog::accept);
}

Tfrm_Zhekou::~Tfrm_Zhekou() {
  if (m_out != nullptr) *m_out = ZhekouValues{RateText(), AllowanceText()};
}

void Tfrm_Zhekou::RadioClick(int tag) {
  if (tag == m_discountKind) return;
  m_discountKind = tag;
  m_edit1->setValue(0);
  m_edit2->setText("0");
  m_edit1->setEnabled(tag == 0);
  m_edit2->setEnabled(tag == 1);
  (tag == 0 ? m_radio1 : m_radio2)->setChecked(true);
}

QString Tfrm_Zhekou::RateText() const { return QString::number(m_edit1->value()); }
QString Tfrm_Zhekou::AllowanceText() const { return m_edit2->text(); }

void Tfrm_Zhekou::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_edit1->isEnabled()) {
    m_edit1->setFocus(Qt::OtherFocusReason);
    m_edit1->selectAll();
  } else {
    m_edit2->setFocus(Qt::OtherFocusReason);
    m_edit2->selectAll();
  }
}

void Tfrm_Zhekou::keyPressEvent(QKeyEvent* event) {
  // Enter on the dialog confirms it, as its OK button would.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace desk
