#include "session/ui/FrmInvoice.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/SessionState.h"
#include "core/ui/QtGbk.h"
#include "data/dmMain.h"
#include "session/CommonSession.h"
#include "text/HexText.h"

namespace desk {

TFrm_Invoice::TFrm_Invoice(TDm_Tax& dm, CollectorSession& session, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_session(session), m_state(session.State()) {
  setObjectName("TFrm_Invoice");
  setWindowTitle(QString::fromUtf8("发票管理"));
  auto* layout = new QVBoxLayout(this);
  m_rolls = new QTableWidget(0, 5, this);
  m_rolls->setObjectName("DBGrid1");
  m_rolls->setHorizontalHeaderLabels({QString::fromUtf8("发票代码"), QString::fromUtf8("起始号码"),
                                      QString::fromUtf8("终止号码"), QString::fromUtf8("当前使用"),
                                      QString::fromUtf8("已用完")});
  m_rolls->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_rolls->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(m_rolls);
  auto* close = new QPushButton(QString::fromUtf8("关闭[&C]"), this);
  close->setObjectName("BtnClose");
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close);
  resize(560, 260);
}

void TFrm_Invoice::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_isShown) {
    m_isShown = true;
    FormShow();
  }
}

void TFrm_Invoice::FormShow() {
  if (m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked) {
    if (m_session.GetCurInvNo12(m_state.invoice.CurInvNo, m_state.invoice.CurInvCode) == 0)
      m_state.invoice.CurInvNo = k7text::PadStr(m_state.invoice.CurInvNo, "0", "L", 8);
    m_session.RebuildMainInvoiceArea();
  }
  const int count = m_dm.OpenSQL(
      "Select Invoice_NO, Inv_Begin_NO, Inv_End_NO, Is_CurrUser, Is_Over From Invoice_Area Order By Invoice_NO, "
      "Inv_Begin_NO");
  m_rolls->setRowCount(std::max(count, 0));
  for (int r = 0; r < count; ++r) {
    for (int c = 0; c < 5; ++c) {
      const db::Value& v = m_dm.Run_Query.At(static_cast<size_t>(r), static_cast<size_t>(c));
      const QString text = c < 3 ? ui::GbkToQString(db::AsText(v))
                                 : QString::fromUtf8(db::AsBool(v) ? "是" : "");
      m_rolls->setItem(r, c, new QTableWidgetItem(text));
    }
  }
}

}  // namespace desk
