/*
 * Builds the invoice detail dialog and ties its controls to a RecordDtlFlow, which does the
 * reading, listing and reprinting. The edits are gathered into a RecordRange; after a read or a
 * stub report the form asks the flow which tabs to show and lists the active one again. Each tab
 * keeps the rows behind its grid, and a grid row number serves as the index into them for the line
 * list and the reprint. Page order and the order of m_tabs must agree, because the active tab is
 * found by page index. Text crosses between Qt strings and GBK at the edges of the form.
 */
#include "records/ui/FrmRecordDtl.h"

#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

#include "core/SystemClock.h"
#include "core/TradeTypeProfile.h"
#include "time/DateTime.h"
#include "print/ReportFrame.h"
#include "text/TextRules.h"
#include "core/Money.h"
#include "records/ui/Guarded.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"

namespace desk {

namespace {

using ui::U;

// Passes year, month and day separately because QDate and TDateTime count their days from
// different origins.
TDateTime DateOf(const QDate& date) {
  TDateTime t = 0;
  base::time::EncodeDate(date.year(), date.month(), date.day(), t);
  return t;
}

}  // namespace

// Dm, State and Session are dereferenced here, so all three must be set. m_ui is handed to
// m_flow's constructor, so the class must go on declaring m_ui before m_flow: members are built in
// declaration order.
TFrm_RecordDTL::TFrm_RecordDTL(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_dm(*services.Dm),
      m_state(*services.State),
      m_clock(ClockOrHost(services.Clock)),
      m_ui(*services.Dm, *services.State, services.DataRoot),
      m_flow(*services.Dm, *services.State, *services.Session, m_ui) {
  setObjectName("TFrm_RecordDTL");
  setWindowTitle(U("发票明细---双击或右键可以补打发票"));
  resize(1000, 640);

  auto* top = new QHBoxLayout;
  auto* rdGetType = new QGroupBox(this);
  rdGetType->setObjectName("rdGetType");
  auto* typeBox = new QHBoxLayout(rdGetType);
  m_byDates = new QRadioButton(U("按起止日期"), rdGetType);
  m_byDates->setObjectName("rdByDates");
  m_byNumbers = new QRadioButton(U("按起止票号"), rdGetType);
  m_byNumbers->setObjectName("rdByNumbers");
  // Checked before the toggled signal is connected, so rdGetTypeClick does not run for it; the
  // number panel is therefore hidden by hand below.
  m_byDates->setChecked(true);
  typeBox->addWidget(m_byDates);
  typeBox->addWidget(m_byNumbers);
  top->addWidget(rdGetType);

  m_datePanel = new QWidget(this);
  auto* dates = new QHBoxLayout(m_datePanel);
  dates->setContentsMargins(0, 0, 0, 0);
  edStartDate = new QDateEdit(m_datePanel);
  edStartDate->setObjectName("edStartDate");
  edEndDate = new QDateEdit(m_datePanel);
  edEndDate->setObjectName("edEndDate");
  for (QDateEdit* e : {edStartDate, edEndDate}) {
    e->setCalendarPopup(true);
    e->setDisplayFormat(U("yyyy'年'M'月'd'日'"));
  }
  dates->addWidget(new QLabel(U("开始日期"), m_datePanel));
  dates->addWidget(edStartDate);
  dates->addWidget(new QLabel(U("截止日期"), m_datePanel));
  dates->addWidget(edEndDate);
  top->addWidget(m_datePanel);

  m_numberPanel = new QWidget(this);
  auto* numbers = new QHBoxLayout(m_numberPanel);
  numbers->setContentsMargins(0, 0, 0, 0);
  edStartNo = new QLineEdit(m_numberPanel);
  edStartNo->setObjectName("edStartNo");
  edEndNo = new QLineEdit(m_numberPanel);
  edEndNo->setObjectName("edEndNo");
  edInv_no = new QLineEdit(m_numberPanel);
  edInv_no->setObjectName("edInv_no");
  // Digits only; the edits take no other key.
  for (QLineEdit* e : {edStartNo, edEndNo, edInv_no}) {
    // The pattern also accepts an empty text, so a field can be cleared. The edit is the
    // validator's parent and deletes it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  }
  edStartNo->setMaxLength(8);
  edEndNo->setMaxLength(8);
  edInv_no->setMaxLength(12);
  numbers->addWidget(new QLabel(U("开始票号"), m_numberPanel));
  numbers->addWidget(edStartNo);
  numbers->addWidget(new QLabel(U("结束票号"), m_numberPanel));
  numbers->addWidget(edEndNo);
  numbers->addWidget(new QLabel(U("发票代码"), m_numberPanel));
  numbers->addWidget(edInv_no);
  m_numberPanel->hide();
  top->addWidget(m_numberPanel);
  top->addStretch();

  auto* buttons = new QHBoxLayout;
  BtnDayRecord = new QPushButton(U("读取数据[&C]"), this);
  BtnDayRecord->setObjectName("BtnDayRecord");
  BtnDayRecord->setToolTip(U("按选择的日期或票号范围将发票数据从开票器中读出来."));
  BtnReprotDtl = new QPushButton(U("发票明细上传[&D]"), this);
  BtnReprotDtl->setObjectName("BtnReprotDtl");
  BtnReprotDtl->setToolTip(U("此操作将把期间内的明细数据申报到税局"));
  BtnReprotDtl->setEnabled(static_cast<bool>(services.OpenForm));
  m_openForm = services.OpenForm;
  FlatButton2 = new QPushButton(U("导出Excel文件[&E]"), this);
  FlatButton2->setObjectName("FlatButton2");
  FlatButton2->setToolTip(U("将上面看到的发票数据导入Excel文件中"));
  FlatButton1 = new QPushButton(U("打印电子存根[&P]"), this);
  FlatButton1->setObjectName("FlatButton1");
  FlatButton1->hide();
  // Alt+C runs the read; the close has a key of its own.
  BtnClose = new QPushButton(U("关闭[&X]"), this);
  BtnClose->setObjectName("BtnClose");
  buttons->addWidget(BtnDayRecord);
  buttons->addWidget(BtnReprotDtl);
  buttons->addWidget(FlatButton2);
  buttons->addWidget(FlatButton1);
  buttons->addStretch();
  buttons->addWidget(BtnClose);

  LbInfo = new QLabel(this);
  LbInfo->setObjectName("LbInfo");
  QFont big = LbInfo->font();
  big.setPointSize(14);
  big.setBold(true);
  LbInfo->setFont(big);
  LbInfo->setStyleSheet("color: red;");
  Pb1 = new QProgressBar(this);
  Pb1->setObjectName("Pb1");
  Pb1->hide();
  // The form owns the progress object while m_ui holds only a bare pointer to it, so m_progress
  // must not be replaced without calling SetProgress again.
  m_progress = std::make_unique<ui::BarProgress>(Pb1);
  m_ui.SetProgress(m_progress.get());

  m_pages = new QTabWidget(this);
  m_pages->setObjectName("PageControl1");
  m_pages->setTabPosition(QTabWidget::South);
  // BuildTab appends its page, so these calls must run in index order: m_tabs[1] is page 1, and
  // ActiveTab relies on that. tradeType has to be set before each call, since BuildTab picks the
  // columns and the double-click rule by it.
  m_tabs[0].tradeType = 0;
  BuildTab(m_tabs[0], "TabSheet1", "通用发票", "dxDBMainGrid1", "dxDBDTLGrid1");
  m_tabs[1].tradeType = 4;
  BuildTab(m_tabs[1], "TabSheet4", "货物出口", "dxDBMainGrid4", nullptr);
  m_tabs[2].tradeType = 6;
  BuildTab(m_tabs[2], "TabSheet6", "机动车", "dxDBGridmain6", nullptr);
  m_tabs[3].tradeType = 7;
  BuildTab(m_tabs[3], "TabSheet7", "二手车", "dxDBGridmain7", nullptr);
  m_tabs[4].tradeType = 5;
  BuildTab(m_tabs[4], "TabSheet5", "收购业", "dxDBMainGrid5", "dxDBDTLGrid5");

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  layout->addWidget(LbInfo);
  layout->addWidget(Pb1);
  layout->addWidget(m_pages, 1);

  // The two radio buttons share a parent and exclude each other, so this one signal fires for a
  // change in either direction and the second button needs no connection.
  connect(m_byDates, &QRadioButton::toggled, this, [this] { rdGetTypeClick(); });
  connect(BtnDayRecord, &QPushButton::clicked, this,
          [this] { ui::RunRecordsGuarded([this] { BtnDayRecordClick(); }); });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(FlatButton1, &QPushButton::clicked, this, [this] { ui::RunRecordsGuarded([this] { FlatButton1Click(); }); });
  connect(FlatButton2, &QPushButton::clicked, this, [this] { ui::RunRecordsGuarded([this] { FlatButton2Click(); }); });
  connect(BtnReprotDtl, &QPushButton::clicked, this,
          [this] { ui::RunRecordsGuarded([this] { BtnReprotDtlClick(); }); });
  // A hidden button's accelerator still prints the stub report.
  auto* stub = new QShortcut(QKeySequence("Alt+P"), this);
  connect(stub, &QShortcut::activated, this, [this] { ui::RunRecordsGuarded([this] { FlatButton1Click(); }); });
  // Connected only after the pages are built; adding the first page changes the current index and
  // would otherwise start a listing from inside the constructor.
  connect(m_pages, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  // Finishing the start number also overwrites the end number, so a single invoice needs one entry
  // and a range needs its end typed afterwards. setText does not emit editingFinished, so the
  // copied value does not pass through NormaliseEndNo here.
  connect(edStartNo, &QLineEdit::editingFinished, this, [this] {
    edStartNo->setText(ui::GbkToQString(NormaliseStartNo(ui::QStringToGbk(edStartNo->text()), m_ui)));
    edEndNo->setText(edStartNo->text());
  });
  connect(edEndNo, &QLineEdit::editingFinished, this,
          [this] { edEndNo->setText(ui::GbkToQString(NormaliseEndNo(ui::QStringToGbk(edEndNo->text()), m_ui))); });
  connect(edInv_no, &QLineEdit::editingFinished, this,
          [this] { edInv_no->setText(ui::GbkToQString(NormaliseInvCode(ui::QStringToGbk(edInv_no->text()), m_ui))); });
}

TFrm_RecordDTL::~TFrm_RecordDTL() = default;

// Creates one page with its invoice grid, reprint menu and, if lineGridName is given, a line grid
// with a sum label below it. Without that name lineModel stays null, which is how
// ShowLinesOfCurrent knows the tab has no lines to show.
void TFrm_RecordDTL::BuildTab(Tab& tab, const char* objectName, const char* caption, const char* gridName,
                              const char* lineGridName) {
  tab.page = new QWidget(m_pages);
  tab.page->setObjectName(objectName);
  auto* box = new QVBoxLayout(tab.page);
  tab.model = new ui::RecordGridModel(RecordDtlFlow::InvoiceColumns(tab.tradeType), tab.page);
  tab.grid = ui::MakeRecordGrid(tab.page, tab.model, gridName);
  auto* menu = new QMenu(tab.grid);
  menu->setObjectName("PopupMenu1");
  QAction* reprint = menu->addAction(U("发票补打"));
  reprint->setObjectName("N_RePrint");
  connect(reprint, &QAction::triggered, this, [this] { ui::RunRecordsGuarded([this] { N_RePrintClick(); }); });
  // A scroll area reports the menu position in viewport coordinates, so it is mapped through the
  // viewport and not the grid. The grid pointer is captured by value because the handler outlives
  // this call.
  connect(tab.grid, &QWidget::customContextMenuRequested, this,
          [grid = tab.grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
  // The export-goods grid reprints only through the menu.
  if (FamilyRowOfType(tab.tradeType).reprintsOnDoubleClick) {
    connect(tab.grid, &QTableView::doubleClicked, this,
            [this] { ui::RunRecordsGuarded([this] { N_RePrintClick(); }); });
  }
  if (lineGridName == nullptr) {
    box->addWidget(tab.grid);
  } else {
    auto* split = new QSplitter(Qt::Vertical, tab.page);
    split->addWidget(tab.grid);
    auto* lines = new QWidget(split);
    auto* linesBox = new QVBoxLayout(lines);
    linesBox->setContentsMargins(0, 0, 0, 0);
    tab.lineModel = new ui::RecordGridModel(RecordDtlFlow::LineColumns(tab.tradeType), lines);
    tab.lineGrid = ui::MakeRecordGrid(lines, tab.lineModel, lineGridName);
    tab.lineSum = new QLabel(lines);
    // Gives the label a name derived from its grid, such as dxDBDTLGrid1Sum for dxDBDTLGrid1.
    tab.lineSum->setObjectName(QString(lineGridName) + "Sum");
    tab.lineSum->setAlignment(Qt::AlignRight);
    linesBox->addWidget(tab.lineGrid);
    linesBox->addWidget(tab.lineSum);
    split->addWidget(lines);
    // The invoices take two thirds of the height, their lines the rest.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 1);
    box->addWidget(split);
    // The selection model exists only once the grid has its model, and setting another model would
    // replace it and drop this connection. New lists must therefore go in through SetTable on the
    // same model.
    connect(tab.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ShowLinesOfCurrent(); });
  }
  m_pages->addTab(tab.page, U(caption));
}

// A dialog can receive several show events, for instance when it is hidden and shown again. Only
// the first runs FormShow, so later ones keep the operator's dates and lists.
void TFrm_RecordDTL::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  ui::RunRecordsGuarded([this] { FormShow(); });
}

void TFrm_RecordDTL::FormShow() {
  // The computer's day as the workstation's clock reads it.
  const QDate today = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(m_clock.Now())));
  edStartDate->setDate(today);
  edEndDate->setDate(today);
  edInv_no->setText(ui::GbkToQString(m_state.invoice.CurInvCode));
  // All tabs are hidden first because ShowTradeTypeTabs only ever reveals tabs. While none is
  // visible ActiveTab answers null, so a page change raised by the hiding lists nothing once the
  // last tab is gone.
  for (int i = 0; i < m_pages->count(); ++i) m_pages->setTabVisible(i, false);
  ShowTradeTypeTabs();
  // Skipped in test invoice mode and when the session state says the user information is already
  // loaded.
  if (!m_state.invoice.TestInvoiceMode && !m_state.taxpayer.UserInfoLoaded) m_flow.LoadUserMacInfo();
}

// Keeps exactly one of the two range panels visible, following the checked radio button.
void TFrm_RecordDTL::rdGetTypeClick() {
  const bool isByDates = m_byDates->isChecked();
  m_datePanel->setVisible(isByDates);
  m_numberPanel->setVisible(!isByDates);
}

// Fills both the dates and the numbers whichever panel is visible; isByNumbers tells the flow
// which of them the operator chose.
RecordRange TFrm_RecordDTL::RangeOfEdits() const {
  RecordRange range;
  range.isByNumbers = m_byNumbers->isChecked();
  range.startDate = DateOf(edStartDate->date());
  range.endDate = DateOf(edEndDate->date());
  range.startNo = ui::QStringToGbk(edStartNo->text());
  range.endNo = ui::QStringToGbk(edEndNo->text());
  range.invCode = ui::QStringToGbk(edInv_no->text());
  return range;
}

void TFrm_RecordDTL::BtnDayRecordClick() {
  BtnDayRecord->setEnabled(false);
  // The destructor puts the button and the bar back on every way out: the early return, the normal
  // end, and an exception on its way to RunRecordsGuarded.
  struct Restore {
    TFrm_RecordDTL* form;
    ~Restore() {
      form->BtnDayRecord->setEnabled(true);
      form->Pb1->hide();
    }
  } restore{this};
  Pb1->setValue(0);
  Pb1->show();
  const RecordReadOutcome outcome = m_flow.Read(RangeOfEdits());
  // A read that did not run leaves the info text and the lists as they were.
  if (!outcome.hasRun) return;
  LbInfo->setText(ui::GbkToQString(outcome.infoText));
  // Paints at once instead of waiting for the event loop, before the tabs are listed again.
  repaint();
  ShowTradeTypeTabs();
}

// Takes the same range as the read and blocks the read button while the report runs. Unlike
// BtnDayRecordClick it refreshes the tabs even when the flow reports that nothing ran.
void TFrm_RecordDTL::FlatButton1Click() {
  const RecordRange range = RangeOfEdits();
  BtnDayRecord->setEnabled(false);
  struct Restore {
    TFrm_RecordDTL* form;
    ~Restore() {
      form->BtnDayRecord->setEnabled(true);
      form->Pb1->hide();
    }
  } restore{this};
  const RecordReadOutcome outcome = m_flow.PrintStubReport(range);
  if (outcome.hasRun) LbInfo->setText(ui::GbkToQString(outcome.infoText));
  ShowTradeTypeTabs();
}

// Compares with the tab's own type, without the mapping that TabOf applies, so a type that merely
// belongs to a tab's family gives null.
QTableView* TFrm_RecordDTL::InvoiceGrid(int tabTradeType) const {
  for (const Tab& t : m_tabs) {
    if (t.tradeType == tabTradeType) return t.grid;
  }
  return nullptr;
}

// Maps the trade type to its tab's type first, so types may share a tab. OpenInvoiceList passes a
// tab's own type through here, so TabOfTradeType must map that type to itself.
TFrm_RecordDTL::Tab* TFrm_RecordDTL::TabOf(int tradeType) {
  for (Tab& t : m_tabs) {
    if (t.tradeType == TabOfTradeType(tradeType)) return &t;
  }
  return nullptr;
}

// The page control can keep a current index whose tab is hidden, so visibility is tested as well.
// The index goes straight into m_tabs, hence the need for matching page order.
TFrm_RecordDTL::Tab* TFrm_RecordDTL::ActiveTab() const {
  const int index = m_pages->currentIndex();
  if (index < 0 || !m_pages->isTabVisible(index)) return nullptr;
  return const_cast<Tab*>(&m_tabs[static_cast<size_t>(index)]);
}

QTableView* TFrm_RecordDTL::ActiveGrid() const {
  const Tab* tab = ActiveTab();
  return tab ? tab->grid : nullptr;
}

const RecordTable& TFrm_RecordDTL::ListShown() const {
  // Static, so the returned reference stays valid when no tab is active.
  static const RecordTable kEmpty;
  const Tab* tab = ActiveTab();
  return tab ? tab->model->Table() : kEmpty;
}

void TFrm_RecordDTL::ShowTradeTypeTabs() {
  for (int tab : m_flow.TabsToShow()) ShowTabForTradeType(tab);
  // Called directly because the current page may not have changed, in which case no signal would
  // reload its list.
  PageControl1Change();
}

void TFrm_RecordDTL::ShowTabForTradeType(int tradeType) {
  Tab* tab = TabOf(tradeType);
  if (tab == nullptr) return;
  const int index = m_pages->indexOf(tab->page);
  // Without a visible tab the page control shows none; the first one made
  // visible becomes the active one, as the page control's rule has it.
  bool hasVisible = false;
  for (int i = 0; i < m_pages->count(); ++i) hasVisible = hasVisible || m_pages->isTabVisible(i);
  // Must follow the check above; otherwise this tab would count itself as already visible and
  // would not be made current.
  m_pages->setTabVisible(index, true);
  if (!hasVisible) m_pages->setCurrentIndex(index);
}

void TFrm_RecordDTL::PageControl1Change() {
  const Tab* tab = ActiveTab();
  if (tab == nullptr) return;
  OpenInvoiceList(tab->tradeType);
}

void TFrm_RecordDTL::OpenInvoiceList(int tradeType) {
  Tab* tab = TabOf(tradeType);
  if (tab == nullptr) return;
  // The grid must show tab->rows in this same order, because the line list and the reprint use the
  // grid's row number as an index into it. Sorting only the view would pair a row with another
  // invoice's key.
  m_flow.ListTab(tab->tradeType, tab->rows);
  tab->model->SetTable(InvoiceListTable(tab->rows));
  tab->grid->resizeColumnsToContents();
  if (tab->model->rowCount() > 0) tab->grid->selectRow(0);
  // Needed for an empty list: no row is selected then, so no row change arrives to clear the lines
  // of the previous list.
  ShowLinesOfCurrent();
}

// Works on the active tab and does nothing where it has no line grid. Without a current row the
// lines stay empty, so the grid is cleared and the sum is that of no lines, 0 fen.
void TFrm_RecordDTL::ShowLinesOfCurrent() {
  Tab* tab = ActiveTab();
  if (tab == nullptr || tab->lineModel == nullptr) return;
  std::vector<RecordLineRow> lines;
  const QModelIndex current = tab->grid->currentIndex();
  if (current.isValid() && static_cast<size_t>(current.row()) < tab->rows.size()) {
    m_flow.ListLines(tab->rows[static_cast<size_t>(current.row())].key, lines);
  }
  // Adds whole fen as integers, so nothing is rounded: lines of 1050 and 250 fen give 1300, which
  // FenText then turns into text.
  int64_t sumFen = 0;
  for (const RecordLineRow& line : lines) sumFen += line.moneyFen;
  tab->lineModel->SetTable(LineTable(lines));
  tab->lineSum->setText(U("金额合计：") + QString::fromStdString(FenText(sumFen)));
}

// Replaces the opener and lets the button follow it; passing an empty function disables the
// button.
void TFrm_RecordDTL::SetOpenForm(std::function<bool(const std::string&)> openForm) {
  m_openForm = std::move(openForm);
  BtnReprotDtl->setEnabled(static_cast<bool>(m_openForm));
}

void TFrm_RecordDTL::BtnReprotDtlClick() {
  // Calling an empty std::function would throw, and this method is public, so the disabled button
  // alone does not rule that out.
  if (!m_openForm) return;
  ui::BusyCursor busy;
  m_openForm("TFrm_ReportDtl");
}

void TFrm_RecordDTL::N_RePrintClick() {
  const Tab* tab = ActiveTab();
  const QModelIndex current = tab ? tab->grid->currentIndex() : QModelIndex();
  if (!current.isValid() || static_cast<size_t>(current.row()) >= tab->rows.size()) {
    // With no usable row the flow is still called, with a null key, so the answer to that case is
    // the flow's and not the form's.
    m_flow.Reprint(nullptr);
    return;
  }
  // A copy, so the pointer given to Reprint stays valid even if tab->rows is refilled while it
  // runs.
  const InvoiceKey key = tab->rows[static_cast<size_t>(current.row())].key;
  m_flow.Reprint(&key);
}

// Accepting, rejecting and closing the window end up here, so the flow is closed on each of these
// ways out. The guard keeps an error from Close from stopping the dialog itself from finishing.
void TFrm_RecordDTL::done(int result) {
  ui::RunRecordsGuarded([this] { m_flow.Close(); });
  QDialog::done(result);
}

}  // namespace desk
