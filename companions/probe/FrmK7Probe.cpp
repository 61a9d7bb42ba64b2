/*
 * Shows a dialog that runs the checks when it appears and ends the application with their result.
 * A pass closes the dialog by itself; a refusal fills the labels and waits for the user. Closing
 * leads through closeEvent to Leave, which hands the exit code to Terminate.
 */
#include "FrmK7Probe.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include "core/ui/QtGbk.h"

namespace k7probe {

namespace {
using desk::ui::U;
}  // namespace

TK7PrbForm::TK7PrbForm(ProbeChecks checks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_checks(std::move(checks)) {
  setObjectName("K7PrbForm");
  setWindowTitle(U("正在搜索可用W730X型采集器，请稍候。。。"));
  setFixedSize(486, 230);
  lbInfo = new QLabel(U("."), this);
  lbInfo->setObjectName("lbInfo");
  lbInfo2 = new QLabel(U("."), this);
  lbInfo2->setObjectName("lbInfo2");
  for (QLabel* label : {lbInfo, lbInfo2}) {
    QPalette red = label->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(red);
    label->setWordWrap(true);
  }
  BitBtn1 = new QPushButton(U("确定"), this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  layout->addWidget(lbInfo);
  layout->addWidget(lbInfo2);
  layout->addStretch(1);
  layout->addWidget(BitBtn1, 0, Qt::AlignCenter);
  // The exit is posted to the event loop, so the close event that asked for it can finish first.
  Terminate = [](int code) { QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); }); };
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TK7PrbForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  FormShow();
}

void TK7PrbForm::FormShow() {
  const ProbeOutcome outcome = RunChecks(m_checks);
  if (!outcome.isRefused) {
    // Closing waits for the event loop, because this still runs inside the show event.
    QTimer::singleShot(0, this, [this] { close(); });
    return;
  }
  lbInfo->setText(QString::fromStdString(outcome.lbInfo));
  if (!outcome.lbInfo2.empty()) lbInfo2->setText(QString::fromStdString(outcome.lbInfo2));
  // Leave tells the outcome from this caption, so it must differ from the one set in the
  // constructor.
  BitBtn1->setText(U("退出"));
}

void TK7PrbForm::Leave() {
  if (m_hasLeft) return;
  // Set before Terminate, so a further close event sends no second exit code.
  m_hasLeft = true;
  // The installer reads the refusal from the exit code; nothing is ended by
  // name.
  Terminate(BitBtn1->text() == U("确定") ? kExitPassed : kExitRefused);
}

void TK7PrbForm::BitBtn1Click() { close(); }

void TK7PrbForm::closeEvent(QCloseEvent* event) {
  Leave();
  QDialog::closeEvent(event);
}

}  // namespace k7probe
