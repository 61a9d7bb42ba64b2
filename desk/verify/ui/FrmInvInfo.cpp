/*
 * Shows two verification dialogs, one listing stored verifications and one listing backup invoices
 * with their lines. The forms only display and pass on clicks: the work is done by each form's
 * flow object, and after a step the form redraws from the flow's state. Grid row i stands for
 * element i of the flow's list, so the grid must be refilled when that list changes and must not
 * be sorted on its own. Data is loaded on the first show, not in the constructor. In the backup
 * dialog the flow's stage decides which action button is visible and whether the dialog may close.
 */
#include "verify/ui/FrmInvInfo.h"

#include "core/SystemClock.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/SystemClock.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "print/ReportFrame.h"

namespace desk {

namespace {

// A handler's work; what it throws is shown and ends the handler only.
template <typename Work>
void Guarded(Work&& work) noexcept {
  // Exceptions must not pass from a slot into Qt's event loop, so they end here as a message. The
  // function is noexcept: an exception thrown while the message itself is shown would terminate
  // the program.
  try {
    work();
  } catch (const std::exception& e) {
    ui::ShowMessage(e.what(), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  } catch (...) {
    ui::ShowMessage("?", ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  }
}

// The table owns the item once setItem takes it. Only the editable flag is removed, so the cell
// can still be selected.
QTableWidgetItem* Cell(const std::string& textGbk) {
  auto* item = new QTableWidgetItem(ui::GbkToQString(textGbk));
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

// Takes the date part and changes its separators: "2024-03-05 10:20" gives "2024/03/05". A text
// shorter than ten characters is used whole, and an empty one stays empty.
QString ShortDate(const std::string& iso) { return QString::fromStdString(iso.substr(0, 10)).replace('-', '/'); }

QPlainTextEdit* Memo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  memo->setMaximumHeight(70);
  return memo;
}

}  // namespace

// --- The online verification.

TFrm_InvInfo::TFrm_InvInfo(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_ui(services.DataRoot),
      m_flow(*services.Dm, *services.Session, *services.Business, services.Uploader, m_ui, services.DataRoot,
             ClockOrHost(services.Clock)) {
  // `Dm`, `Session` and `Business` are dereferenced in the initialisers above and so must not be
  // null when the form is created.
  setObjectName("TFrm_InvInfo");
  setWindowTitle(QString::fromUtf8("发票验旧---右键或双击主数据表可重复打印"));
  auto* layout = new QVBoxLayout(this);
  m_grid = new QTableWidget(0, 8, this);
  m_grid->setObjectName("dxDBGrid2");
  m_grid->setHorizontalHeaderLabels({QString::fromUtf8("开始日期"), QString::fromUtf8("截止日期"),
                                     QString::fromUtf8("正常发票数"), QString::fromUtf8("正常发票总金额"),
                                     QString::fromUtf8("废票数"), QString::fromUtf8("红字发票数"),
                                     QString::fromUtf8("红字发票总金额"), QString::fromUtf8("补打验旧表")});
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Makes the grid emit customContextMenuRequested, which the handler below needs to open its own
  // menu.
  m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(m_grid, 1);
  // The lambda is called on the spot, so `memoLabel` is the finished label and not a function.
  auto* memoLabel = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); }("发票号段");
  layout->addWidget(memoLabel);
  m_dbMemo1 = Memo(this, "DBMemo1");
  layout->addWidget(m_dbMemo1);
  layout->addWidget(new QLabel(QString::fromUtf8("废票号码"), this));
  // The void numbers stand above the red-letter ones on the form, so memo 3 is created before memo
  // 2. ShowMemos fills them by name, not by position.
  m_dbMemo3 = Memo(this, "DBMemo3");
  layout->addWidget(m_dbMemo3);
  layout->addWidget(new QLabel(QString::fromUtf8("红字发票号码"), this));
  m_dbMemo2 = Memo(this, "DBMemo2");
  layout->addWidget(m_dbMemo2);
  m_lbinfo = new QLabel(this);
  m_lbinfo->setObjectName("lbinfo");
  layout->addWidget(m_lbinfo);
  // Hands the label over before the flow first runs, so that progress texts have a place to
  // appear.
  m_ui.SetInfoLabel(m_lbinfo);
  auto* buttons = new QHBoxLayout();
  m_btnHandInvoice = ui::MakeButton(this, "BtnHandInvoice", "验旧[&F]", ui::EnterPresses::AsQtDoes);
  m_btnPrt = ui::MakeButton(this, "BtnPrt", "打印[&P]", ui::EnterPresses::AsQtDoes);
  m_btnPrt->hide();
  m_btnClose = ui::MakeButton(this, "BtnClose", "关闭[&C]", ui::EnterPresses::AsQtDoes);
  buttons->addStretch();
  buttons->addWidget(m_btnHandInvoice);
  buttons->addWidget(m_btnPrt);
  buttons->addWidget(m_btnClose);
  layout->addLayout(buttons);
  resize(760, 520);

  connect(m_btnHandInvoice, &QPushButton::clicked, this, [this] { Guarded([this] { BtnHandInvoiceClick(); }); });
  connect(m_btnPrt, &QPushButton::clicked, this, [this] { Guarded([this] { BtnPrtClick(); }); });
  connect(m_btnClose, &QPushButton::clicked, this, &TFrm_InvInfo::BtnCloseClick);
  connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { Guarded([this] { N_RePrintClick(); }); });
  // The cells of the last column act as buttons: a single click there reprints, while in the other
  // columns it only selects.
  connect(m_grid, &QTableWidget::cellClicked, this, [this](int, int column) {
    if (column == 7) Guarded([this] { N_RePrintClick(); });
  });
  connect(m_grid, &QTableWidget::itemSelectionChanged, this, &TFrm_InvInfo::ShowMemos);
  connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName("PopupMenu1");
    QAction* again = menu.addAction(QString::fromUtf8("再次打印"));
    again->setObjectName("N_RePrint");
    // exec() returns null when the menu is dismissed, so nothing is printed then. The position
    // comes in viewport coordinates and is therefore mapped from the viewport, not from the grid,
    // whose header would shift it.
    if (menu.exec(m_grid->viewport()->mapToGlobal(at)) == again) Guarded([this] { N_RePrintClick(); });
  });
}

// Qt sends this event each time the dialog is shown again; the guard keeps a later show from
// reopening the flow and losing the selection.
void TFrm_InvInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  Guarded([this] { FormShow(); });
}

void TFrm_InvInfo::FormShow() {
  m_flow.Open();
  ShowRows();
  // Starts on the last row of the list. Selecting it also fills the memos through the selection
  // signal.
  if (m_grid->rowCount() > 0) m_grid->selectRow(m_grid->rowCount() - 1);
}

// Rebuilds the whole grid from the flow's list; setItem deletes the item it replaces, so repeated
// calls do not pile up items.
void TFrm_InvInfo::ShowRows() {
  const auto& rows = m_flow.Rows();
  m_grid->setRowCount(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const InvInfoRow& r = rows[i];
    const int row = static_cast<int>(i);
    m_grid->setItem(row, 0, new QTableWidgetItem(ShortDate(r.Begin_Date)));
    m_grid->setItem(row, 1, new QTableWidgetItem(ShortDate(r.End_Date)));
    m_grid->setItem(row, 2, Cell(std::to_string(r.InvoiceNum)));
    m_grid->setItem(row, 3, Cell(FenText(r.InvoiceMoneyFen)));
    m_grid->setItem(row, 4, Cell(std::to_string(r.InvalidNum)));
    m_grid->setItem(row, 5, Cell(std::to_string(r.RetreatNum)));
    m_grid->setItem(row, 6, Cell(FenText(r.RetreatMoneyFen)));
    m_grid->setItem(row, 7, new QTableWidgetItem(QString::fromUtf8("补打验旧表")));
    for (int c : {2, 3, 4, 5, 6}) m_grid->item(row, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Called directly because refilling cells does not change the selection: if the same row stays
  // selected, no signal comes although its texts may be new.
  ShowMemos();
}

void TFrm_InvInfo::ShowMemos() {
  const int row = CurrentRow();
  const auto& rows = m_flow.Rows();
  // The signal can arrive while the grid and the list differ in length, or with no row chosen
  // (-1). Both cases empty the memos instead of reading past the list.
  const bool has = row >= 0 && static_cast<size_t>(row) < rows.size();
  m_dbMemo1->setPlainText(has ? ui::GbkToQString(rows[static_cast<size_t>(row)].InvInfo) : QString());
  m_dbMemo3->setPlainText(has ? ui::GbkToQString(rows[static_cast<size_t>(row)].FeiInfo) : QString());
  m_dbMemo2->setPlainText(has ? ui::GbkToQString(rows[static_cast<size_t>(row)].TuiInfo) : QString());
}

// Prefers the selected row and falls back to the row with the focus; the result is -1 when there
// is neither, which callers must check.
int TFrm_InvInfo::CurrentRow() const {
  const auto selected = m_grid->selectionModel()->selectedRows();
  if (!selected.isEmpty()) return selected.front().row();
  return m_grid->currentRow();
}

// Redraws first, since a row must be in the grid before it can be selected. The flow's current
// index is used when it is not negative, otherwise the last row; with an empty grid that gives -1
// and nothing is selected. If Verify throws, Guarded ends the handler and the grid keeps its old
// content.
void TFrm_InvInfo::BtnHandInvoiceClick() {
  m_flow.Verify();
  ShowRows();
  const int current = m_flow.CurrentIndex() >= 0 ? m_flow.CurrentIndex() : m_grid->rowCount() - 1;
  if (current >= 0) m_grid->selectRow(current);
}

void TFrm_InvInfo::BtnPrtClick() {
  const int row = CurrentRow();
  if (row >= 0) m_flow.Print(static_cast<size_t>(row));
}

// Double click, a click in the last column and the menu all end here. The row passed on is the
// selected one, not one worked out from the mouse position, and without a row nothing happens.
void TFrm_InvInfo::N_RePrintClick() {
  const int row = CurrentRow();
  if (row >= 0) m_flow.Reprint(static_cast<size_t>(row));
}

// --- The verification from the backup database.

TFrm_BKInvInfo::TFrm_BKInvInfo(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_ui(services.DataRoot),
      m_flow(*services.Dm, *services.Session, *services.Business, m_ui, services.DataRoot,
             ClockOrHost(services.Clock)) {
  // As in the online form, the three services dereferenced above must not be null; this flow is
  // given no uploader.
  setObjectName("TFrm_BKInvInfo");
  setWindowTitle(QString::fromUtf8("发票验旧"));
  auto* layout = new QVBoxLayout(this);
  m_mainGrid = new QTableWidget(0, 9, this);
  m_mainGrid->setObjectName("dxDBMainGrid1");
  m_mainGrid->setHorizontalHeaderLabels(
      {QString::fromUtf8("发票代码"), QString::fromUtf8("发票号"), QString::fromUtf8("开票时间"),
       QString::fromUtf8("发票类型"), QString::fromUtf8("开票金额"), QString::fromUtf8("付款单位（个人）"),
       QString::fromUtf8("收款方识别号"), QString::fromUtf8("防伪码"), QString::fromUtf8("对应的正数发票号码")});
  m_mainGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_mainGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_mainGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(m_mainGrid, 2);
  m_dtlGrid = new QTableWidget(0, 5, this);
  m_dtlGrid->setObjectName("dxDBDTLGrid1");
  m_dtlGrid->setHorizontalHeaderLabels({QString::fromUtf8("编号"), QString::fromUtf8("品名及规格"),
                                        QString::fromUtf8("数量"), QString::fromUtf8("单价"),
                                        QString::fromUtf8("金额")});
  m_dtlGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(m_dtlGrid, 1);
  m_footer = new QLabel(this);
  m_footer->setObjectName("DtlFooter");
  m_footer->setAlignment(Qt::AlignRight);
  layout->addWidget(m_footer);
  auto* buttons = new QHBoxLayout();
  m_btnHandInvoice = ui::MakeButton(this, "BtnHandInvoice", "验旧[&F]", ui::EnterPresses::AsQtDoes);
  m_btnPrt = ui::MakeButton(this, "BtnPrt", "打印[&P]", ui::EnterPresses::AsQtDoes);
  m_btnOver = ui::MakeButton(this, "btnOver", "完成[&F]", ui::EnterPresses::AsQtDoes);
  m_btnClose = ui::MakeButton(this, "BtnClose", "关闭[&C]", ui::EnterPresses::AsQtDoes);
  buttons->addStretch();
  for (QPushButton* b : {m_btnHandInvoice, m_btnPrt, m_btnOver, m_btnClose}) buttons->addWidget(b);
  layout->addLayout(buttons);
  resize(900, 560);
  // All the action buttons have been added to the layout, so this hides those that do not fit the
  // flow's initial stage before the dialog is first seen.
  ShowStage();

  connect(m_btnHandInvoice, &QPushButton::clicked, this, [this] { Guarded([this] { BtnHandInvoiceClick(); }); });
  connect(m_btnPrt, &QPushButton::clicked, this, [this] { Guarded([this] { BtnPrtClick(); }); });
  connect(m_btnOver, &QPushButton::clicked, this, [this] { Guarded([this] { btnOverClick(); }); });
  connect(m_btnClose, &QPushButton::clicked, this, &TFrm_BKInvInfo::BtnCloseClick);
  connect(m_mainGrid, &QTableWidget::itemSelectionChanged, this, &TFrm_BKInvInfo::ShowLines);
}

void TFrm_BKInvInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  Guarded([this] { FormShow(); });
}

// Opens the flow before reading its invoices. The grid is filled only here, so its rows match the
// flow's list for as long as that list stays unchanged after Open.
void TFrm_BKInvInfo::FormShow() {
  m_flow.Open();
  const auto& invoices = m_flow.Invoices();
  m_mainGrid->setRowCount(static_cast<int>(invoices.size()));
  for (size_t i = 0; i < invoices.size(); ++i) {
    const BackupInvoice& inv = invoices[i];
    const int row = static_cast<int>(i);
    m_mainGrid->setItem(row, 0, Cell(inv.Inv_No));
    m_mainGrid->setItem(row, 1, Cell(std::to_string(inv.Invoice_NO)));
    m_mainGrid->setItem(row, 2, Cell(inv.Invoice_Date));
    m_mainGrid->setItem(row, 3, Cell(std::to_string(inv.Invoice_Type)));
    m_mainGrid->setItem(row, 4, Cell(FenText(inv.Invoice_MoneyFen)));
    m_mainGrid->setItem(row, 5, Cell(inv.Customer));
    m_mainGrid->setItem(row, 6, Cell(inv.String10));
    m_mainGrid->setItem(row, 7, Cell(inv.Check_Code));
    m_mainGrid->setItem(row, 8, Cell(inv.Old_Inv_No));
  }
  if (!invoices.empty()) m_mainGrid->selectRow(0);
  // Selecting a row already shows its lines through the signal; the direct call is needed for an
  // empty list, where it clears the line grid and the footer.
  ShowLines();
  // Repeated after the constructor's call because Open may have changed the stage.
  ShowStage();
}

// Runs on each selection change and shows the lines of the selected invoice. Unlike CurrentRow in
// the other form, it has no fallback to the focused row: without a selection, lines and footer are
// cleared.
void TFrm_BKInvInfo::ShowLines() {
  const auto selected = m_mainGrid->selectionModel()->selectedRows();
  const auto& invoices = m_flow.Invoices();
  const int row = selected.isEmpty() ? -1 : selected.front().row();
  if (row < 0 || static_cast<size_t>(row) >= invoices.size()) {
    m_dtlGrid->setRowCount(0);
    m_footer->clear();
    return;
  }
  const auto& lines = invoices[static_cast<size_t>(row)].lines;
  m_dtlGrid->setRowCount(static_cast<int>(lines.size()));
  // Adds up the lines in whole fen, so no rounding occurs: lines of 1250 and 350 fen give 1600.
  // The footer is thus the total of the lines shown, not the amount stored with the invoice.
  int64_t sum = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int r = static_cast<int>(i);
    m_dtlGrid->setItem(r, 0, Cell(lines[i].Product_No));
    m_dtlGrid->setItem(r, 1, Cell(lines[i].ItemCName));
    m_dtlGrid->setItem(r, 2, Cell(lines[i].Item_Num));
    m_dtlGrid->setItem(r, 3, Cell(FenText(lines[i].Item_PriceFen)));
    m_dtlGrid->setItem(r, 4, Cell(FenText(lines[i].Item_MoneyFen)));
    sum += lines[i].Item_MoneyFen;
  }
  m_footer->setText(ui::GbkToQString(FenText(sum)));
}

// At most one of the three action buttons is visible, and none in a stage not named here. The
// close button is not touched. Call this after each step that can move the stage.
void TFrm_BKInvInfo::ShowStage() {
  const BackupVerifyStage stage = m_flow.Stage();
  m_btnHandInvoice->setVisible(stage == BackupVerifyStage::Start);
  m_btnPrt->setVisible(stage == BackupVerifyStage::Print);
  m_btnOver->setVisible(stage == BackupVerifyStage::Complete);
}

// Verify reports no result here; whether it got further shows in the stage, which brings up the
// next button or leaves this one for another try.
void TFrm_BKInvInfo::BtnHandInvoiceClick() {
  m_flow.Verify();
  ShowStage();
}

void TFrm_BKInvInfo::BtnPrtClick() {
  m_flow.Print();
  ShowStage();
}

void TFrm_BKInvInfo::btnOverClick() {
  if (m_flow.Complete()) {
    // Set before accept(), so that closing a finished dialog no longer asks MayClose. When
    // Complete returns false, the dialog stays open and only the buttons are refreshed.
    m_isDone = true;
    ShowStage();
    accept();
    return;
  }
  ShowStage();
}

// Handles closing by the window itself. Ignoring the event keeps the dialog open when the flow
// does not allow it to close.
void TFrm_BKInvInfo::closeEvent(QCloseEvent* event) {
  if (!m_isDone && !m_flow.MayClose()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// The Escape key leads here without passing closeEvent first, so the same check is needed again.
// Returning without calling the base class leaves the dialog open.
void TFrm_BKInvInfo::reject() {
  if (!m_isDone && !m_flow.MayClose()) return;
  QDialog::reject();
}

}  // namespace desk
