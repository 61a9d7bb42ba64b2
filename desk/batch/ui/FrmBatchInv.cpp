/*
 * Runs a dialog that imports invoice rows from a text or workbook file, lets the operator edit and
 * mark them in a grid, and issues the marked rows or the current one. The rows are stored behind
 * m_flow. m_rows is a copy of them in grid order, refilled by ReloadGrid, so handlers write
 * through m_flow and then reload. A run reaches the form through two adapters, one for boxes,
 * status text and printing and one for progress and pauses. Pauses pump events, so slots can fire
 * in mid-run, and m_isRunning is what makes them return at once.
 */
#include "batch/ui/FrmBatchInv.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "text/GbkText.h"
#include "config/Settings.h"
#include "core/ui/SeamOperatorUi.h"
#include "core/ui/UiSeam.h"
#include "batch/BatchImport.h"
#include "batch/BatchIssue.h"
#include "batch/SheetFiles.h"
#include "entry/ui/FormIssueEnv.h"
#include "print/PrintSetup.h"
#include "print/ui/PrinterChoice.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/TextRules.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"

using base::config::Settings;
using base::text::ReadGbkTextFile;
namespace settings = base::config::settings;

namespace desk {
namespace {

using ui::U;
// Batch rows hold GBK text while Qt and the literals here are UTF-8. These two helpers are the
// crossing point for grid cells.
QString FromGbk(const std::string& gbk) { return QString::fromStdString(base::text::GbkToUtf8(gbk)); }
std::string ToGbk(const QString& text) { return base::text::Utf8ToGbk(text.toStdString()); }

// Takes UTF-8 and converts it for the box. Text that is already GBK must be converted back first,
// as CellChanged does, or go straight to ui::ShowMessage, or it would be encoded twice.
void Warn(const std::string& utf8) {
  ui::ShowMessage(base::text::Gbk(utf8), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
}

// A grid column's index is also its index in this list. ReloadGrid and CellChanged both rely on
// that to find the field behind a cell.
const std::vector<BatchGridColumn>& Columns() { return BatchFlow::GridColumns(); }
int ColumnCount() { return static_cast<int>(Columns().size()); }

const char kFormatFault[] = "数据保存出错，请确认导入文件格式无误！";
// A batch run with no row marked: said instead of a success for nothing.
const char kNothingMarked[] = "没有勾选要打印的发票，请先在“是否打印”一栏中勾选要打印的发票！";

}  // namespace

// The batch form's boxes: each with the warning icon, the information
// boxes of the issue sequence included.
class BatchBoxes : public ui::SeamOperatorUi<> {
 public:
  // The icon asked for by the caller is dropped on purpose.
  void Box(const std::string& textGbk, const std::string& captionGbk, BoxIcon) override {
    ui::SeamBox(textGbk, captionGbk, BoxIcon::Warning);
  }
};

// The sequence's environment on this form: its boxes, its status bar and
// the printers the entry forms use.
class FormBatchEnv : public BatchIssueEnv {
 public:
  FormBatchEnv(TFrm_BatchInv& form, TDm_Tax& dm, CollectorSession& session, InvoiceStore& store, SessionUi& ui,
               std::string dataRoot)
      : BatchIssueEnv(dm, session, store, ui, std::move(dataRoot)), m_form(form) {}

  bool PrinterPresent() override { return ui::PagePrinterPresent(m_dataRoot); }
  OperatorUi& Operator() override { return m_boxes; }
  // Panel 1 is the middle status label and panel 0 the invoice number; the run writes to both
  // while the form is locked.
  void SetInfo(const std::string& utf8) override { m_form.m_panels[1]->setText(QString::fromStdString(utf8)); }
  void ShowCurInvNo(const std::string& invNo) override {
    m_form.m_panels[0]->setText(U("当前票号：") + QString::fromStdString(invNo));
  }
  // The path of a PDF is kept only when printing returned 0 and a file was really made. The return
  // code goes back to the run unchanged.
  int Print(const IssuedInvoice& invoice) override {
    QString pdf;
    const int rc = PrintStagedInvoice(m_dm, invoice, CurrentPrinterSessionValues(m_state), m_dataRoot, &pdf);
    if (rc == 0 && !pdf.isEmpty()) m_form.m_pdfPaths.push_back(pdf);
    return rc;
  }

 private:
  TFrm_BatchInv& m_form;
  BatchBoxes m_boxes;
};

// The grid and the progress bar follow the run; the pauses keep the form
// answering so that the stop button can be pressed.
class BatchGridProgress : public BatchProgress {
 public:
  explicit BatchGridProgress(TFrm_BatchInv& form) : m_form(form) {}
  // The order matters: ReloadGrid refills m_rows, and SelectRow then searches those fresh rows for
  // the one just issued. AfterInvoice is an optional hook and may be empty.
  void RowIssued(int64_t listNo, int) override {
    m_form.Pb1->setValue(m_form.Pb1->value() + 1);
    m_form.ReloadGrid();
    m_form.SelectRow(listNo);
    if (m_form.AfterInvoice) m_form.AfterInvoice(listNo);
  }
  // The number passed in is not used; the label is refreshed from m_state, the same source that is
  // read outside a run.
  void CurInvNoChanged(const std::string&) override { m_form.ShowCurInvNo(); }
  bool PauseAndCheckStop(int ms) override { return m_form.PausePumping(ms); }

 private:
  TFrm_BatchInv& m_form;
};

// State and Dm are dereferenced here and must not be null. Session, Store, SessionBoxes and
// Uploader may be null: the form then still imports and edits, but has no run.
TFrm_BatchInv::TFrm_BatchInv(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_state(*services.State),
      m_dataRoot(services.DataRoot),
      m_session(services.Session),
      m_flow(*services.Dm, *services.State) {
  if (services.MakeForm) {
    // The factory is copied into the closure, so it does not depend on the services argument after
    // construction. If there is none, m_makeRollForm stays empty and FlatButton1 stays disabled.
    m_makeRollForm = [makeForm = services.MakeForm]() -> std::unique_ptr<QDialog> { return makeForm("TFrm_Invoice"); };
  }
  setObjectName("Frm_BatchInv");
  setWindowTitle(U("批量开票"));
  resize(979, 569);

  auto* top = new QWidget(this);
  top->setObjectName("Panel1");
  auto* topRow = new QHBoxLayout(top);
  Label1 = new QLabel(U("本次打印"), top);
  Label1->setObjectName("Label1");
  SpinEdit1 = new QSpinBox(top);
  SpinEdit1->setObjectName("SpinEdit1");
  // A provisional range until the first show, when FormShow sets the maximum to the number of
  // unissued rows.
  SpinEdit1->setRange(0, 1);
  SpinEdit1->setValue(1);
  Label2 = new QLabel(U("份"), top);
  Label2->setObjectName("Label2");
  Pb1 = new QProgressBar(top);
  Pb1->setObjectName("Pb1");
  Pb1->setRange(0, 1);
  Pb1->setValue(0);
  CheckBox1 = new QCheckBox(U("打印全部"), top);
  CheckBox1->setObjectName("CheckBox1");
  BtnStop = new QPushButton(U("停止[&S]"), top);
  BtnStop->setObjectName("BtnStop");
  BtnStop->setToolTip(U("开完当前这张发票后停止批量打印"));
  BtnStop->setEnabled(false);
  DBNavigator1 = new QWidget(top);
  DBNavigator1->setObjectName("DBNavigator1");
  auto* navigator = new QHBoxLayout(DBNavigator1);
  navigator->setContentsMargins(0, 0, 0, 0);
  auto* remove = new QToolButton(DBNavigator1);
  remove->setObjectName("NavDelete");
  remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  remove->setToolTip(U("删除"));
  navigator->addWidget(remove);
  connect(remove, &QToolButton::clicked, this, [this] { DeleteCurrentRow(); });
  for (QWidget* w : std::initializer_list<QWidget*>{Label1, SpinEdit1, Label2, Pb1, DBNavigator1, CheckBox1, BtnStop})
    topRow->addWidget(w);

  dxDBGrid2 = new QTableWidget(0, ColumnCount(), this);
  dxDBGrid2->setObjectName("dxDBGrid2");
  for (int c = 0; c < ColumnCount(); ++c) {
    const BatchGridColumn& column = Columns()[static_cast<size_t>(c)];
    // A column with an empty caption is hidden rather than left out, so grid indexes still match
    // Columns(). Its header carries the column name instead.
    const bool isHidden = column.captionUtf8[0] == '\0';
    dxDBGrid2->setHorizontalHeaderItem(c, new QTableWidgetItem(isHidden ? U(column.column) : U(column.captionUtf8)));
    dxDBGrid2->setColumnHidden(c, isHidden);
  }
  dxDBGrid2->verticalHeader()->setVisible(false);
  dxDBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
  dxDBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
  // itemChanged also fires when the program fills or alters a cell, not just on an operator's
  // edit. CellChanged therefore has to ignore changes made while m_isLoading is set.
  connect(dxDBGrid2, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { CellChanged(item); });

  auto* bottom = new QWidget(this);
  bottom->setObjectName("Panel2");
  auto* bottomColumn = new QVBoxLayout(bottom);
  auto* buttons = new QHBoxLayout();
  // The helper captures locals by reference and is used only inside this constructor. The
  // connection it makes outlives it, and so captures just this and the handler, by value.
  auto button = [&](const char* name, const char* caption, void (TFrm_BatchInv::*handler)()) {
    auto* b = new QPushButton(U(caption), bottom);
    b->setObjectName(name);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
  };
  BtnLoadRecord = button("BtnLoadRecord", "导入TXT[&R]", &TFrm_BatchInv::BtnLoadRecordClick);
  BtnLoadRecord->setToolTip(U("将文件内的发票数据导入到数据库中"));
  FlatButton2 = button("FlatButton2", "导入Excel[&E]", &TFrm_BatchInv::FlatButton2Click);
  FlatButton2->setToolTip(U("将文件内的发票数据导入到数据库中"));
  BtnPrint = button("BtnPrint", "批量打印[&P]", &TFrm_BatchInv::BtnPrintClick);
  FlatButton3 = button("FlatButton3", "打印当前[&Q]", &TFrm_BatchInv::FlatButton3Click);
  FlatButton1 = button("FlatButton1", "发票录入[&L]", &TFrm_BatchInv::FlatButton1Click);
  FlatButton1->setEnabled(static_cast<bool>(m_makeRollForm));
  BtnClose = new QPushButton(U("关闭[&X]"), bottom);
  BtnClose->setObjectName("BtnClose");
  buttons->addWidget(BtnClose);
  // reject is virtual, so this connection reaches the override below, which refuses to close
  // during a run.
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  bottomColumn->addLayout(buttons);
  auto* status = new QWidget(bottom);
  status->setObjectName("StatusBar1");
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(0, 0, 0, 0);
  const int widths[] = {200, 300, 50};
  for (int i = 0; i < 3; ++i) {
    m_panels[i] = new QLabel(status);
    m_panels[i]->setMinimumWidth(widths[i]);
    statusRow->addWidget(m_panels[i], i == 2 ? 1 : 0);
  }
  bottomColumn->addWidget(status);
  // clicked, unlike toggled, is not sent when code changes the box, so only the operator's own
  // press marks or unmarks all rows.
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  connect(BtnStop, &QPushButton::clicked, this, [this] { BtnStopClick(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(top);
  layout->addWidget(dxDBGrid2, 1);
  layout->addWidget(bottom);

  // A run needs all four services. The environment and the progress object are made first because
  // MakeRun is given references to them; they have to live as long as m_run is used.
  if (services.Session != nullptr && services.Store != nullptr && services.SessionBoxes != nullptr &&
      services.Uploader != nullptr) {
    m_env = std::make_unique<FormBatchEnv>(*this, *services.Dm, *services.Session, *services.Store,
                                           *services.SessionBoxes, m_dataRoot);
    m_progress = std::make_unique<BatchGridProgress>(*this);
    m_run = m_flow.MakeRun(*m_env, *services.Uploader, *m_progress);
  }
  BtnPrint->setEnabled(m_run != nullptr);
  FlatButton3->setEnabled(m_run != nullptr);
}

TFrm_BatchInv::~TFrm_BatchInv() = default;

void TFrm_BatchInv::SetWriteTimeOut(int ms) {
  // Does nothing without a run environment, and a zero or negative time leaves the present setting
  // alone.
  if (m_env != nullptr && ms > 0) m_env->SetWriteTimeOut(ms);
}

void TFrm_BatchInv::SetPauses(int firstMs, int laterMs) {
  if (m_run != nullptr) m_run->SetPauses(firstMs, laterMs);
}

void TFrm_BatchInv::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  // The form is centred at each show, but its data is loaded only at the first one.
  if (!m_shown.IsFirst()) return;
  FormShow();
}

void TFrm_BatchInv::FormShow() {
  if (!m_flow.HasTaxItems()) {
    Warn("税种税目数据无数据，不能打印");
    // The close is queued with a zero timer so that it happens once the event loop is back, not
    // from inside the show event. The rest of this method still runs before that.
    QTimer::singleShot(0, this, &QDialog::reject);
  }
  ReloadGrid();
  if (m_session != nullptr && !m_session->LoadCurInvNo()) return;
  const Settings settings(m_dataRoot);
  m_state.invoice.DrawerName = settings.Read(settings::kUserNameBatch);
  m_state.invoice.PayeeName = settings.Read(settings::kPayeeBatch);
  ShowCurInvNo();
  const int count = m_flow.CountUnissued();
  // A count below zero is treated like an empty table: both -1 and 0 give a maximum of 0, while 7
  // gives 7.
  SpinEdit1->setMaximum(count > 0 ? count : 0);
  SpinEdit1->setValue(count > 0 ? count : 0);
}

void TFrm_BatchInv::ShowCurInvNo() {
  m_panels[0]->setText(U("当前票号：") + QString::fromStdString(m_state.invoice.CurInvNo));
}

void TFrm_BatchInv::ReloadGrid() {
  // Filling the cells below sends itemChanged for them. Without this flag each would be taken for
  // an edit and written back, and CellChanged would call this method again.
  m_isLoading = true;
  m_rows = m_flow.Rows();
  dxDBGrid2->setRowCount(static_cast<int>(m_rows.size()));
  const QColor issued = palette().color(QPalette::Button), open = palette().color(QPalette::Base);
  for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
    const BatchRow& row = m_rows[static_cast<size_t>(r)];
    for (int c = 0; c < ColumnCount(); ++c) {
      auto* item = new QTableWidgetItem();
      Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
      const int field = Columns()[static_cast<size_t>(c)].field;
      switch (field) {
        case kBatchGridCanprint:
          item->setCheckState(row.Canprint ? Qt::Checked : Qt::Unchecked);
          // The mark can be changed only while the row is unissued. The printed column shows a
          // check state too but never gets the checkable flag, so the operator cannot alter it.
          if (!row.Isprint) flags |= Qt::ItemIsUserCheckable;
          break;
        case kBatchGridIsprint:
          item->setCheckState(row.Isprint ? Qt::Checked : Qt::Unchecked);
          break;
        case kBatchGridListNo:
          item->setText(QString::number(row.ListNO));
          break;
        default:
          item->setText(FromGbk(BatchFieldText(row, static_cast<size_t>(field))));
          // An issued row is part of an invoice in the collector.
          if (!row.Isprint) flags |= Qt::ItemIsEditable;
          break;
      }
      item->setFlags(flags);
      item->setBackground(row.Isprint ? issued : open);
      // The table takes ownership of the new item and deletes the one it replaces. No item pointer
      // may be kept across a reload.
      dxDBGrid2->setItem(r, c, item);
    }
  }
  ui::FitColumnsToText(*dxDBGrid2);
  m_isLoading = false;
}

// Looks the row up by its list number, since its position may differ after a reload. Returns false
// and leaves the selection alone when the number is not in m_rows.
bool TFrm_BatchInv::SelectRow(int64_t listNo) {
  for (size_t r = 0; r < m_rows.size(); ++r) {
    if (m_rows[r].ListNO == listNo) {
      dxDBGrid2->setCurrentCell(static_cast<int>(r), 2);
      return true;
    }
  }
  return false;
}

void TFrm_BatchInv::CellChanged(QTableWidgetItem* item) {
  if (m_isLoading || item == nullptr) return;
  if (m_isRunning) {
    // An edit that slipped in during the run is undone on the grid.
    ReloadGrid();
    return;
  }
  const int r = item->row(), c = item->column();
  if (r < 0 || static_cast<size_t>(r) >= m_rows.size()) return;
  // The edit is made on a copy, so a refused value never reaches m_rows. Each refusal below
  // reloads the grid, which puts the old text back.
  BatchRow row = m_rows[static_cast<size_t>(r)];
  if (row.Isprint) return;
  const int field = Columns()[static_cast<size_t>(c)].field;
  if (field == kBatchGridCanprint) {
    m_flow.SetCanprint(row.ListNO, item->checkState() == Qt::Checked);
    // A mark changes just one flag, so the copy in m_rows is adjusted by hand in place of a full
    // reload.
    m_rows[static_cast<size_t>(r)].Canprint = item->checkState() == Qt::Checked;
    return;
  }
  if (field < 0) return;
  // Two checks follow each other: the text must fit the field at all, then the whole changed row
  // must pass the batch rules. Only then is it stored.
  if (!SetBatchField(row, static_cast<size_t>(field), ToGbk(item->text()))) {
    Warn(base::text::GbkToUtf8(BatchFieldCaption(static_cast<size_t>(field))) + "不是有效的数字！");
    ReloadGrid();
    return;
  }
  const std::string warning = BatchRowWarning(row);
  if (!warning.empty()) {
    Warn(base::text::GbkToUtf8(warning));
    ReloadGrid();
    return;
  }
  // A negative result means the row was not stored. The reload after it shows what the table
  // really holds, in either case.
  if (m_flow.Update(row) < 0) Warn(kFormatFault);
  ReloadGrid();
}

void TFrm_BatchInv::CheckBox1Click() {
  if (m_isRunning) return;
  m_flow.SetCanprintAll(CheckBox1->isChecked());
  ReloadGrid();
}

void TFrm_BatchInv::DeleteCurrentRow() {
  if (m_isRunning) return;
  const int current = dxDBGrid2->currentRow();
  if (current < 0 || static_cast<size_t>(current) >= m_rows.size()) return;
  if (ui::ShowMessage(base::text::Gbk("确认删除当前记录吗？"), ui::Buttons::OkCancel, base::text::Gbk("确认"),
                      ui::Icon::Question) != ui::Answer::Ok)
    return;
  // The row is removed by its list number, not by its grid position.
  if (m_flow.Remove(m_rows[static_cast<size_t>(current)].ListNO) < 0) Warn(kFormatFault);
  ReloadGrid();
  const int count = m_flow.CountUnissued();
  // Lowering the maximum also pulls down a larger value: with 5 in the box and 4 rows left, it
  // becomes 4.
  SpinEdit1->setMaximum(count > 0 ? count : 0);
}

void TFrm_BatchInv::BtnStopClick() {
  // This only raises a flag. PausePumping reports it to the run at the next pause, so the invoice
  // in hand is not cut short.
  if (m_isRunning) m_stopAsked = true;
}

bool TFrm_BatchInv::PausePumping(int ms) {
  // The pause lets the printer finish its page; the form keeps answering so
  // that a stop can be asked for, which the run honours after this invoice.
  QElapsedTimer clock;
  clock.start();
  // The body runs at least once, so even a pause of 0 ms handles waiting events and can notice a
  // press of the stop button. In that case there is no sleep.
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (m_stopAsked) break;
    // processEvents returns at once when nothing is queued: without a nap
    // the pause would keep a processor busy for its whole length.
    if (clock.elapsed() < ms) QThread::msleep(10);
  } while (clock.elapsed() < ms);
  // The flag is not cleared here. It stays set for later pauses until EndOfRun or the start of the
  // next batch run resets it.
  return m_stopAsked;
}

// Both imports ask here before a file is chosen. The wording depends on whether unissued rows
// would be lost, and anything but Yes abandons the import.
bool TFrm_BatchInv::ConfirmImport() {
  // The invoice in doubt names its batch row by number: the rows stay as
  // they are until it is settled.
  if (m_flow.IssuePending()) {
    Warn("上次开具的发票尚未确认是否已开具，请先批量打印或在开票界面按预览确认后再导入。");
    return false;
  }
  const std::string question = m_flow.CountUnissued() > 0 ? "还有未打印成功的数据,确认删除旧数据并导入新的数据么！"
                                                          : "确认要导入新的发票数据文件吗？？？";
  return ui::ShowMessage(base::text::Gbk(question), ui::Buttons::YesNo, base::text::Gbk("确认"), ui::Icon::Question) ==
         ui::Answer::Yes;
}

QString TFrm_BatchInv::PickFile() {
  const QString filter = U("*.txt;*.csv;*.xls;*.xlsx (*.txt *.csv *.xls *.xlsx);;*.* (*)");
  const QString start = QString::fromStdString(m_dataRoot);
  // A chooser that has been set replaces the file dialog and gets the same filter and start
  // folder. An empty result from either counts as cancelled.
  if (m_chooseFile) return m_chooseFile(filter, start);
  return QFileDialog::getOpenFileName(this, QString(), start, filter);
}

// Both arguments are already GBK and so bypass Warn. A broken rule gets a box of its own first,
// then a second box gives the place and the general format fault.
void TFrm_BatchInv::ShowImportFault(const std::string& ruleWarning, const std::string& place) {
  if (!ruleWarning.empty()) ui::ShowMessage(ruleWarning, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  ui::ShowMessage(place + "\r" + base::text::Gbk(kFormatFault), ui::Buttons::Ok, ui::DefaultCaption(),
                  ui::Icon::Warning);
}

void TFrm_BatchInv::FinishImport(const std::vector<BatchRow>& rows) {
  if (!m_flow.Replace(rows)) {
    Warn(kFormatFault);
    ReloadGrid();
    return;
  }
  ReloadGrid();
  const int count = static_cast<int>(rows.size());
  // The maximum must be raised before the value is set, because a spin box cuts a value down to
  // its current maximum.
  SpinEdit1->setMaximum(count);
  // The operator's count starts at every row imported.
  SpinEdit1->setValue(count);
  Warn("数据保存成功！共导出" + std::to_string(count) + "条数据。");
}

void TFrm_BatchInv::BtnLoadRecordClick() {
  if (m_isRunning) return;
  if (!ConfirmImport()) return;
  const QString path = PickFile();
  if (path.isEmpty()) return;
  ui::BusyCursor busy;
  // A file of another encoding, or too large, is refused with its name
  // before the rows are touched.
  std::string bytes, refusal;
  if (!ReadGbkTextFile(path.toStdString(), bytes, refusal)) {
    ui::ShowMessage(refusal, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
    return;
  }
  std::vector<BatchRow> rows;
  BatchImportFault fault;
  // The whole file is parsed into a local list first. A fault anywhere in it leaves the stored
  // rows as they were, since only FinishImport replaces them.
  if (!ParseBatchText(bytes, rows, fault)) {
    ShowImportFault(fault.RuleWarning, fault.Place);
    return;
  }
  FinishImport(rows);
}

void TFrm_BatchInv::FlatButton2Click() {
  if (m_isRunning) return;
  if (!ConfirmImport()) return;
  const QString path = PickFile();
  if (path.isEmpty()) return;
  ui::BusyCursor busy;
  SheetRows sheet;
  std::string refusal;
  const SheetReadResult read = ReadFirstSheet(path.toStdString(), sheet, &refusal);
  // This refusal is UTF-8 and goes through Warn, whereas the one from ReadGbkTextFile is shown
  // without conversion. It completes a sentence that starts with the file's path.
  if (read == SheetReadResult::TooLarge) {
    Warn("文件“" + path.toStdString() + "”" + refusal + "，不能导入！");
    return;
  }
  if (read != SheetReadResult::Ok) {
    ui::ShowMessage(base::text::Gbk("请选择EXCEL电子表格!"), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::None);
    return;
  }
  std::vector<BatchRow> rows;
  BatchImportFault fault;
  if (!RowsFromSheet(sheet, rows, fault)) {
    ShowImportFault(fault.RuleWarning, fault.Place);
    return;
  }
  FinishImport(rows);
}

// Checks what both kinds of run need. The callers do this before LockForRun, so a failure can
// simply return with nothing to unlock.
bool TFrm_BatchInv::ReadyToIssue() {
  if (m_run == nullptr) return false;
  if (!(m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked)) {
    Warn("串口尚未初始化或未联机！");
    return false;
  }
  if (!m_env->LoadUserMacInfo()) return false;
  if (!m_flow.HasTaxItems()) {
    Warn("税种税目数据无数据，不能打印");
    return false;
  }
  return true;
}

// Common end of both runs, reached on every return after the lock, even when nothing was issued.
// It brings count, number and grid up to date and then unlocks the form.
void TFrm_BatchInv::EndOfRun() {
  const int count = m_flow.CountUnissued();
  SpinEdit1->setMaximum(count > 0 ? count : 0);
  if (SpinEdit1->value() > SpinEdit1->maximum()) SpinEdit1->setValue(SpinEdit1->maximum());
  ShowCurInvNo();
  ReloadGrid();
  m_stopAsked = false;
  LockForRun(false);
}

void TFrm_BatchInv::LockForRun(bool isRunning) {
  m_isRunning = isRunning;
  for (QWidget* w :
       std::initializer_list<QWidget*>{BtnLoadRecord, FlatButton2, BtnClose, DBNavigator1, CheckBox1, SpinEdit1})
    w->setEnabled(!isRunning);
  BtnPrint->setEnabled(!isRunning && m_run != nullptr);
  FlatButton3->setEnabled(!isRunning && m_run != nullptr);
  FlatButton1->setEnabled(!isRunning && static_cast<bool>(m_makeRollForm));
  if (isRunning) {
    // The grid's edit triggers are saved here and put back on unlocking; a negative value means
    // none were saved yet. Locking twice in a row would save NoEditTriggers and leave the grid
    // read-only, which the m_isRunning checks in the callers prevent.
    m_editTriggers = static_cast<int>(dxDBGrid2->editTriggers());
    dxDBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  } else if (m_editTriggers >= 0) {
    dxDBGrid2->setEditTriggers(QAbstractItemView::EditTriggers(m_editTriggers));
  }
  BtnStop->setEnabled(isRunning);
}

void TFrm_BatchInv::reject() {
  // Escape, the close button and the window's own close all end up here. The form must stay while
  // a run is on the stack, because the run's adapters hold references to it.
  if (m_isRunning) return;
  QDialog::reject();
}

void TFrm_BatchInv::BtnPrintClick() {
  struct RunEnd {
    TFrm_BatchInv& form;
    ~RunEnd() { form.EndOfRun(); }
  };
  // One run at a time: a press during a run's pause starts nothing.
  if (m_isRunning) return;
  ui::BusyCursor busy;
  if (!ReadyToIssue()) return;
  LockForRun(true);
  // Made right after the lock, so its destructor calls EndOfRun on every return below, including a
  // refusal by the operator.
  RunEnd end{*this};
  const int recCount = m_flow.CountUnissued();
  SpinEdit1->setMaximum(recCount > 0 ? recCount : 0);
  if (SpinEdit1->value() > SpinEdit1->maximum()) SpinEdit1->setValue(SpinEdit1->maximum());
  if (recCount <= 0) {
    Warn("数据表内没有尚未打印的数据");
    return;
  }
  // A run passes over every row not marked: with none marked it would issue
  // nothing, so it is not offered as a run at all.
  const int marked = m_flow.CountMarked();
  // A negative count is a failed read and gets its own message, apart from zero, which means that
  // no row is marked.
  if (marked < 0) {
    Warn("读取批量开票数据失败！");
    return;
  }
  if (marked == 0) {
    Warn(kNothingMarked);
    return;
  }
  // The operator's count, at most the rows still to issue.
  const int n = SpinEdit1->value();
  const std::string question = "确认现在开始批量打印发票么？？？\r本次需要打印共" + std::to_string(n) + "张发票！";
  if (ui::ShowMessage(base::text::Gbk(question), ui::Buttons::YesNo, base::text::Gbk("确认"), ui::Icon::Question) !=
      ui::Answer::Yes)
    return;
  ReloadGrid();
  // A progress bar with the range 0 to 0 shows an endless busy display, so a count of 0 gets the
  // range 0 to 1.
  Pb1->setRange(0, n > 0 ? n : 1);
  Pb1->setValue(0);
  // The page layout matters only for page printing; with UseRollPrinter at 1 the check is passed
  // over.
  if (m_state.printer.UseRollPrinter != 1) {
    if (!m_flow.HasPageLayout()) {
      Warn("未设置该行业的发票打印参数，请设置后再打印！");
      return;
    }
  }
  // A stop asked for before this point must not end the new run at its first pause.
  m_stopAsked = false;
  BtnStop->setEnabled(true);
  const BatchResult result = m_run->IssueMarked(n);
  // For example, Issued 0 with Settled 1 still counts as success. Ends other than Done and Stopped
  // get no box here.
  if (result.End == BatchEnd::Done && (result.Issued > 0 || result.Settled > 0)) {
    // A marked row settled from an earlier run is issued too.
    Warn("发票打印成功");
  } else if (result.End == BatchEnd::Done) {
    // Rows were marked when the run began: the box names none only when
    // none is left marked.
    if (m_flow.CountMarked() == 0) Warn(kNothingMarked);
  } else if (result.End == BatchEnd::Stopped) {
    Warn("批量打印已停止，本次已开具" + std::to_string(result.Issued) + "张发票。");
  }
}

// Issues the row under the cursor whether or not it is marked, and without asking first. Locking
// and clean-up are the same as for the batch run.
void TFrm_BatchInv::FlatButton3Click() {
  struct RunEnd {
    TFrm_BatchInv& form;
    ~RunEnd() { form.EndOfRun(); }
  };
  // One run at a time: a press during a run's pause starts nothing.
  if (m_isRunning) return;
  ui::BusyCursor busy;
  if (!ReadyToIssue()) return;
  LockForRun(true);
  RunEnd end{*this};
  const int recCount = m_flow.CountUnissued();
  SpinEdit1->setMaximum(recCount > 0 ? recCount : 0);
  if (recCount <= 0) {
    Warn("数据表内没有尚未打印的数据");
    return;
  }
  Pb1->setRange(0, 1);
  Pb1->setValue(0);
  if (m_state.printer.UseRollPrinter != 1) {
    if (!m_flow.HasPageLayout()) {
      Warn("未设置该行业的发票打印参数，请设置后再打印！");
      return;
    }
  }
  const int current = dxDBGrid2->currentRow();
  if (current < 0 || static_cast<size_t>(current) >= m_rows.size()) return;
  // This refers into m_rows, which ReloadGrid refills when RowIssued is reported during the run.
  // It must not be read once IssueOne has been called.
  const BatchRow& row = m_rows[static_cast<size_t>(current)];
  if (row.Isprint) return;
  const BatchResult result = m_run->IssueOne(row.ListNO);
  if (result.Issued == 1 && result.End == BatchEnd::Done) Warn("发票打印成功");
}

void TFrm_BatchInv::FlatButton1Click() {
  if (m_isRunning) return;
  if (m_makeRollForm) ui::ShowFormModal(m_makeRollForm);
  // The invoice number is loaded again after the entry form closes, since an invoice issued there
  // would have moved it on.
  if (m_session != nullptr) m_session->LoadCurInvNo();
  ShowCurInvNo();
}

void RegisterBatchForms(FormRegistry& forms, const FormServices& services) {
  // The services are copied into the factory, but the objects they point to are not. Those must
  // outlive any form made from this entry.
  forms["TFrm_BatchInv"] = [services] { return std::unique_ptr<QDialog>(new TFrm_BatchInv(services)); };
}

}  // namespace desk
