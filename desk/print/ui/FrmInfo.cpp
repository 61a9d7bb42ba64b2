/*
 * Asks a question that answers itself when nobody does. Showing the dialog starts two timers: a
 * one-second timer moves the bar on, and a ten-second one stops both and presses OK. Whoever runs
 * the dialog sees only accepted or rejected, and a timeout looks the same as the operator's own
 * OK.
 */
#include "print/ui/FrmInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace desk {

TFrm_Info::TFrm_Info(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_Info");
  setWindowTitle(QString::fromUtf8("提示框"));
  // No title-bar buttons: the box is answered only by its own buttons or time.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  m_label1 = new QLabel(QString::fromUtf8("打印任务未完成，系统在10秒钟后将继续等待打印！"), this);
  m_label1->setObjectName("Label1");
  m_label2 = new QLabel(QString::fromUtf8("如果要中断打印请点击<放弃>按钮！"), this);
  m_label2->setObjectName("Label2");
  m_pb1 = new QProgressBar(this);
  m_pb1->setObjectName("Pb1");
  m_pb1->setValue(0);
  m_btnOk = new QPushButton(QString::fromUtf8("确定[&O]"), this);
  m_btnOk->setObjectName("btnOk");
  m_bitBtn1 = new QPushButton(QString::fromUtf8("取消[&C]"), this);
  m_bitBtn1->setObjectName("BitBtn1");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_btnOk);
  buttons->addWidget(m_bitBtn1);
  layout->addWidget(m_label1);
  layout->addWidget(m_label2);
  layout->addWidget(m_pb1);
  layout->addLayout(buttons);
  connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_bitBtn1, &QPushButton::clicked, this, &QDialog::reject);

  m_timer1 = new QTimer(this);
  m_timer1->setInterval(10000);
  m_timer2 = new QTimer(this);
  m_timer2->setInterval(1000);
  connect(m_timer1, &QTimer::timeout, this, &TFrm_Info::Timer1Timer);
  connect(m_timer2, &QTimer::timeout, this, &TFrm_Info::Timer2Timer);
  // One tick a second must fill the bar just as the time runs out, so the range comes from the
  // timeout: 10000 / 1000 gives 0 to 10.
  m_pb1->setRange(0, m_timer1->interval() / 1000);
}

void TFrm_Info::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrm_Info::FormShow() {
  m_pb1->setRange(0, m_timer1->interval() / 1000);
  m_timer1->start();
  m_timer2->start();
}

void TFrm_Info::Timer2Timer() {
  if (m_pb1->value() < m_pb1->maximum()) m_pb1->setValue(m_pb1->value() + 1);
}

void TFrm_Info::Timer1Timer() {
  // Both timers repeat, so they are stopped before the click closes the box.
  m_timer1->stop();
  m_timer2->stop();
  // Pressing the button keeps one path to accept for the operator and the timeout.
  m_btnOk->click();
}

}  // namespace desk
