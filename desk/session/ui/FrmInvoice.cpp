#include "session/ui/FrmInvoice.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/SessionState.h"
#include "core/ui/QtGbk.h"
#include "data/dmMain.h"
#include "session/CommonSession.h"
#include "text/HexText.h"

namespace desk {

void RollTableModel::SetRows(std::vector<RollRow> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

int RollTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RollTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant RollTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  const RollRow& roll = m_rows[static_cast<size_t>(index.row())];
  switch (index.column()) {
    case 0:
      return ui::GbkToQString(roll.Invoice_NO);
    case 1:
      return ui::GbkToQString(roll.Inv_Begin_NO);
    case 2:
      return ui::GbkToQString(roll.Inv_End_NO);
    case 3:
      return QString::fromUtf8(roll.Is_CurrUser ? "是" : "");
    case 4:
      return QString::fromUtf8(roll.Is_Over ? "是" : "");
  }
  return {};
}

QVariant RollTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kCaptions[] = {"发票代码", "起始号码", "终止号码", "当前使用", "已用完"};
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= 5) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return QString::fromUtf8(kCaptions[section]);
}

TFrm_Invoice::TFrm_Invoice(TDm_Tax& dm, CollectorSession& session, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_session(session), m_state(session.State()) {
  setObjectName("TFrm_Invoice");
  setWindowTitle(QString::fromUtf8("发票管理"));
  auto* layout = new QVBoxLayout(this);
  m_model = new RollTableModel(this);
  m_rolls = new QTableView(this);
  m_rolls->setObjectName("DBGrid1");
  m_rolls->setModel(m_model);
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
  std::vector<RollRow> rolls;
  RollStore(m_dm.ADOConnect()).List(rolls);
  m_model->SetRows(std::move(rolls));
}

}  // namespace desk
