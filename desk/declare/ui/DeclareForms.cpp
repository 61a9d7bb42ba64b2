/*
 * Builds the Qt dialogs of the declaration room and connects their controls to flow objects that
 * do the work. Each dialog with a flow first creates a FormDeclareUi, then hands it to the flow
 * together with the services from DeclareServicesOf, so the flow can ask questions, open other
 * forms and show progress without knowing Qt. A click reads the dates from the pickers, converts
 * them to Day, calls the flow inside Guarded and, in the hub, reloads the grids afterwards. The
 * hub and the period form also share the flow class's static modes, which are set before a form
 * opens and read when it is shown. RegisterDeclareForms puts the dialogs into the registry by
 * class name.
 */
#include "declare/ui/DeclareForms.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

#include "core/CardTaxIndex.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "declare/DeclarationReport.h"
#include "print/ui/FrmReportPreview.h"
#include "print/ReportFrame.h"
#include "text/Gbk.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {
namespace {

using ui::U;
// Message boxes and settings take GBK, while the literals here are UTF-8, so box texts pass
// through this first.
std::string G(std::string_view utf8) { return base::text::Gbk(utf8); }

// The copy animation under the form's fields, hidden until a long step runs.
QProgressBar* Animation(QWidget* form, QVBoxLayout* layout) {
  // The bar belongs to the form through Qt's parent link, so the returned pointer stays good for
  // FormDeclareUi as long as the form lives.
  auto* animation = new QProgressBar(form);
  animation->setObjectName("Animate1");
  animation->setTextVisible(false);
  animation->hide();
  layout->addWidget(animation);
  return animation;
}

// One entry for CommandRow. The button field points at the caller's own pointer variable, which
// CommandRow fills with the new button, so the variable is usable only after that call.
struct CommandButton {
  QPushButton** button;
  const char* name;
  const char* caption;
};

// The form's command buttons on the right of their row.
void CommandRow(QWidget* form, QVBoxLayout* layout, std::initializer_list<CommandButton> buttons) {
  auto* row = new QHBoxLayout;
  // The stretch comes before the buttons and takes up all spare width, which pushes them to the
  // right.
  row->addStretch();
  for (const CommandButton& b : buttons) {
    *b.button = ui::MakeButton(form, b.name, b.caption);
    row->addWidget(*b.button);
  }
  layout->addLayout(row);
}

// The way back from G: texts from the flows and the store are GBK and must be converted before a
// widget shows them.
QString Gq(const std::string& gbk) { return ui::GbkToQString(gbk); }

// Nothing a command throws reaches the event loop: it is shown and the
// command ends.
void Guarded(const std::function<void()>& work) noexcept {
  // Qt slots must not let exceptions out into the event loop, so the work runs entirely inside
  // this block. A throw abandons the rest of the command, including a Reload that would have
  // followed.
  try {
    work();
  } catch (const std::exception& e) {
    ui::ShowMessage(e.what(), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  } catch (...) {
    // Something thrown that is no std::exception carries no text to show, hence the bare question
    // mark.
    ui::ShowMessage("?", ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  }
}

// A default Day (0, 0, 0) becomes an invalid QDate, and QDateEdit::setDate ignores an invalid
// date, so the picker then keeps the value it had.
QDate ToQDate(const Day& d) { return QDate(d.year, d.month, d.day); }
Day FromQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

QDateEdit* DatePicker(QWidget* parent, const char* name) {
  auto* edit = new QDateEdit(parent);
  edit->setObjectName(name);
  // Capital MM is the month in Qt's format; small mm would mean minutes.
  edit->setDisplayFormat("yyyy/MM/dd");
  edit->setCalendarPopup(true);
  return edit;
}

// A command reached by its Alt key alone, as a button that is not shown.
void HiddenCommand(QDialog* form, const char* keys, std::function<void()> run) {
  // The shortcut is a child of the form and holds its own copy of the command, so a lambda that
  // captures the form cannot outlive it.
  auto* shortcut = new QShortcut(QKeySequence(U(keys)), form);
  QObject::connect(shortcut, &QShortcut::activated, form, [run] { Guarded(run); });
}

// The button is also the context object of the connection: when it is destroyed with its form, the
// connection and the stored command go too.
void Connect(QPushButton* button, std::function<void()> run) {
  QObject::connect(button, &QPushButton::clicked, button, [run] { Guarded(run); });
}

}  // namespace

// --- Boxes and forms.

FormDeclareUi::FormDeclareUi(QDialog* form, std::function<bool(const std::string&)> openForm, int normalHeight,
                             int workingHeight, QProgressBar* animation)
    : m_form(form),
      m_openForm(std::move(openForm)),
      m_normalHeight(normalHeight),
      m_workingHeight(workingHeight),
      m_animation(animation) {}

// Anything other than Yes or No, such as a box that is closed without a choice, counts as Cancel,
// so a flow never goes on by accident.
YesNoCancel FormDeclareUi::AskYesNoCancel(const std::string& textGbk) {
  switch (ui::ShowMessage(textGbk, ui::Buttons::YesNoCancel, G("确认"), ui::Icon::Question)) {
    case ui::Answer::Yes:
      return YesNoCancel::Yes;
    case ui::Answer::No:
      return YesNoCancel::No;
    default:
      return YesNoCancel::Cancel;
  }
}
// An empty opener gives false, the same answer as a form that is not registered.
bool FormDeclareUi::OpenForm(const std::string& className) { return m_openForm && m_openForm(className); }
// Shows or ends the working state by changing the bar and the form's height together. The hub
// passes no bar and the same height twice, so there the call amounts to a repaint.
void FormDeclareUi::SetWorking(bool isWorking) {
  if (m_animation) {
    m_animation->setVisible(isWorking);
    // Qt draws a bar with the range 0 to 0 as a moving busy indicator without a percentage; the
    // range 0 to 1 makes it an ordinary bar again.
    m_animation->setRange(0, isWorking ? 0 : 1);
  }
  if (m_form) {
    m_form->resize(m_form->width(), isWorking ? m_workingHeight : m_normalHeight);
    // repaint draws at once, whereas update would wait for the event loop, which does not run
    // while a flow is busy in the same call.
    m_form->repaint();
  }
}

// --- Services.

DeclareServices DeclareServicesOf(const FormServices& services, DeclareCollector* collector) {
  // Gathers what the flows need from the form services. A collector given by the caller takes
  // precedence over the one in the services, so a form can be run against another collector.
  DeclareServices s;
  s.collector = collector ? collector : services.DeclareLink;
  s.business = services.Business;
  s.uploader = services.Uploader;
  s.collectionServer = services.CollectionServer;
  s.loadUserMacInfo = services.LoadUserMacInfo;
  // The clock is a function, so the flows get the date at the moment they ask. Only year, month
  // and day go in, so the time of day is lost: 15:30 and 08:00 on one day give the same value.
  s.pcNow = [] {
    const QDate today = QDate::currentDate();
    return ToDateTime({today.year(), today.month(), today.day()});
  };
  s.dataRoot = services.DataRoot;
  return s;
}

// --- The hub.

TFrm_ReportTax::TFrm_ReportTax(const FormServices& services, DeclareCollector* collector, QWidget* parent)
    : QDialog(parent), m_services(services) {
  setObjectName("TFrm_ReportTax");
  setWindowTitle(U("申报"));
  resize(860, 560);
  // m_ui must exist before m_flow, because the flow's constructor is given *m_ui. State and Dm are
  // dereferenced just below, so both must be set in the services.
  m_ui = std::make_unique<FormDeclareUi>(this, m_services.OpenForm, 560, 560, nullptr);
  m_flow = std::make_unique<DeclareHubFlow>(*m_services.State, *m_services.Dm, *m_ui,
                                            DeclareServicesOf(m_services, collector));

  auto* layout = new QVBoxLayout(this);
  dxDBGrid1 = new QTableWidget(0, 8, this);
  dxDBGrid1->setObjectName("dxDBGrid1");
  // The eight captions stand in the order in which Reload builds its cells; a column added or
  // moved here must be changed there as well.
  dxDBGrid1->setHorizontalHeaderLabels({U("开始日期"), U("截止日期"), U("正常发票数"), U("正常发票总金额"), U("退票数"),
                                        U("退票总金额"), U("废票数"), U("状态字")});
  dxDBGrid2 = new QTableWidget(0, 6, this);
  dxDBGrid2->setObjectName("dxDBGrid2");
  // These six captions match the order of the cells in ShowLinesOf.
  dxDBGrid2->setHorizontalHeaderLabels(
      {U("开始日期"), U("截止日期"), U("税目索引号"), U("税种税目名称"), U("发票金额"), U("退票金额")});
  for (QTableWidget* grid : {dxDBGrid1, dxDBGrid2}) {
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->verticalHeader()->hide();
  }
  m_footer1 = new QLabel(this);
  m_footer1->setObjectName("footer1");
  m_footer2 = new QLabel(this);
  m_footer2->setObjectName("footer2");
  layout->addWidget(dxDBGrid1, 3);
  layout->addWidget(m_footer1);
  layout->addWidget(dxDBGrid2, 2);
  layout->addWidget(m_footer2);

  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(U("申报截止日期："), this));
  edEndDate = DatePicker(this, "edEndDate");
  row->addWidget(edEndDate);
  // The period combo and the year box are hidden and in no layout, yet they still work: their
  // change signals, connected below, pass the period and year to the flow.
  cbDeclareTaxNo = new QComboBox(this);
  cbDeclareTaxNo->setObjectName("cbDeclareTaxNo");
  cbDeclareTaxNo->hide();
  eYear = new QSpinBox(this);
  eYear->setObjectName("eYear");
  eYear->setRange(2000, 2099);
  eYear->hide();
  row->addStretch();
  layout->addLayout(row);

  auto* buttons = new QHBoxLayout;
  QPushButton* BtnReadData = ui::MakeButton(this, "BtnReadData", "上传申报[&S]");
  // The caption has no ampersand, so this button claims no Alt key and leaves Alt+P to BtnPrt.
  QPushButton* FlatButton3 = ui::MakeButton(this, "FlatButton3", "打印[P]");
  QPushButton* BtnYanjiu = ui::MakeButton(this, "BtnYanjiu", "验旧[&Y]");
  QPushButton* BtnReportTax = ui::MakeButton(this, "BtnReportTax", "申报[&W]");
  QPushButton* BtnReprotMonth = ui::MakeButton(this, "BtnReprotMonth", "自然月申报[&M]");
  QPushButton* BtnReprotDtl = ui::MakeButton(this, "BtnReprotDtl", "明细申报[&D]");
  QPushButton* BtnClose = ui::MakeButton(this, "BtnClose", "关闭[&C]");
  BtnPrt = ui::MakeButton(this, "BtnPrt", "打印[&P]");
  BtnReportTax->setToolTip(U("此操作将把报税期内的明细数据，日交易数据，汇总数据等申报到税局"));
  BtnReprotDtl->setToolTip(U("此操作将把期间内的明细数据申报到税局"));
  BtnReprotMonth->setToolTip(U("此操作将把到月底的明细数据，日交易数据，汇总数据等申报到税局"));
  for (QPushButton* b :
       {BtnReadData, FlatButton3, BtnYanjiu, BtnReportTax, BtnReprotMonth, BtnReprotDtl, BtnPrt, BtnClose})
    buttons->addWidget(b);
  layout->addLayout(buttons);
  // With this setting the print button is hidden but stays in the layout, where a hidden widget
  // takes no room.
  if (m_services.State->window.HideReportPrint) {
    BtnPrt->hide();
    // A hidden button takes no mnemonic: its Alt key runs it all the same.
    HiddenCommand(this, "Alt+P", [this] {
      SyncEndDate();
      m_flow->PrintTotals();
    });
  }

  Connect(BtnReadData, [this] {
    // The flow works with its own end date, so the picker's value has to be handed over before the
    // report is read. Reload comes last because the reading may have changed the stored rows.
    m_flow->SetEndDate(FromQDate(edEndDate->date()));
    m_flow->ReadPeriodReport();
    Reload();
  });
  Connect(FlatButton3, [this] { FlatButton3Click(); });
  Connect(BtnYanjiu, [this] { m_ui->OpenForm(kFormInvInfo); });
  Connect(BtnReportTax, [this] {
    SyncEndDate();
    // The three ways to declare differ only in the two flags: both are false here, the first is
    // true for the natural-month button, and the second is true for Alt+T.
    m_flow->Declare(false, false);
    Reload();
  });
  Connect(BtnReprotMonth, [this] {
    SyncEndDate();
    m_flow->Declare(true, false);
    Reload();
  });
  Connect(BtnReprotDtl, [this] { m_ui->OpenForm(kFormReportDtl); });
  Connect(BtnPrt, [this] {
    SyncEndDate();
    m_flow->PrintTotals();
  });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  // The commands without a visible button.
  HiddenCommand(this, "Alt+Z", [this] { m_flow->TempDeclare(); });
  HiddenCommand(this, "Alt+R", [this] {
    // CurrentModes gives access to state shared by the forms, which TFrm_ReportAll reads when it
    // is shown. Month mode is cleared before the completion form opens, so a value left by an
    // earlier command does not carry over.
    DeclareHubFlow::CurrentModes().month = false;
    m_ui->OpenForm(kFormControlOver);
  });
  HiddenCommand(this, "Alt+F", [this] {
    SyncEndDate();
    m_flow->SubAccountDeclare();
  });
  HiddenCommand(this, "Alt+T", [this] {
    SyncEndDate();
    m_flow->Declare(false, true);
    Reload();
  });
  connect(edEndDate, &QDateEdit::editingFinished, this, [] {});
  // WidgetShortcut limits the key to the time when the picker itself has the focus. Return then
  // acts as a click on BtnReportTax, so it takes the same guarded path, including the handover of
  // the date.
  auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), edEndDate, nullptr, nullptr, Qt::WidgetShortcut);
  connect(enter, &QShortcut::activated, BtnReportTax, &QPushButton::click);
  // The signal also comes when only the column changes, and with row -1 when no cell is current;
  // ShowLinesOf copes with both.
  connect(dxDBGrid1, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { Guarded([this, row] { ShowLinesOf(row); }); });
  // Reached only by a change from outside LoadPeriodCombo, which blocks this signal while it
  // refills the list.
  connect(cbDeclareTaxNo, &QComboBox::currentIndexChanged, this, [this](int index) { m_flow->SelectPeriod(index); });
  // The flow has to rebuild its period list first, because LoadPeriodCombo copies whatever list
  // the flow holds.
  connect(eYear, &QSpinBox::valueChanged, this, [this](int year) {
    m_flow->LoadPeriodList(year);
    LoadPeriodCombo();
  });
  // The end date leaves the hub with the picker's value.
}

TFrm_ReportTax::~TFrm_ReportTax() = default;

void TFrm_ReportTax::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A form that is hidden and shown again stops here and keeps the operator's dates and selection.
  if (!m_shown.IsFirst()) return;
  // The zero timer lets the show event finish first, so the grids are loaded, and any error box
  // from Guarded appears, once control is back in the event loop.
  QTimer::singleShot(0, this, [this] { Guarded([this] { FormShow(); }); });
}

// Copies the picker's date into the flow. Commands that depend on the end date call this first;
// without it they would use the date of the previous handover.
void TFrm_ReportTax::SyncEndDate() { m_flow->SetEndDate(FromQDate(edEndDate->date())); }

// Fills the form for its first use. The combo and the picker come after m_flow->Show, since they
// display the period list and end date the flow holds by then.
void TFrm_ReportTax::FormShow() {
  Reload();
  m_flow->Show();
  {
    // Without the blocker, setting the year would fire valueChanged and make the flow load the
    // period list from here.
    const QSignalBlocker block(eYear);
    eYear->setValue(QDate::currentDate().year());
  }
  LoadPeriodCombo();
  edEndDate->setDate(ToQDate(m_flow->EndDate()));
}

void TFrm_ReportTax::LoadPeriodCombo() {
  // clear, the first addItem and setCurrentIndex can each emit currentIndexChanged. Unblocked, the
  // flow would be told to select -1 and then 0 in the middle of the refill, losing its own choice.
  const QSignalBlocker block(cbDeclareTaxNo);
  cbDeclareTaxNo->clear();
  for (const std::string& item : m_flow->Periods().items) cbDeclareTaxNo->addItem(Gq(item));
  // The flow's index is taken over as it is; -1 leaves the combo without a current item.
  cbDeclareTaxNo->setCurrentIndex(m_flow->Periods().selected);
}

// Reads the period rows again and rebuilds the upper grid, both footers and the lower grid. m_rows
// and the grid must have the same order, because ShowLinesOf uses the grid's row number as an
// index into m_rows.
void TFrm_ReportTax::Reload() {
  // Remembered before the refill, which may shorten the table and move the current row.
  const int current = dxDBGrid1->currentRow();
  m_rows = m_flow->PeriodReports();
  int64_t counts[3] = {0, 0, 0};
  int64_t money[2] = {0, 0};
  {
    // Without the blocker, currentCellChanged could run ShowLinesOf while the table is half
    // filled. The price is that ShowLinesOf has to be called explicitly at the end.
    const QSignalBlocker block(dxDBGrid1);
    dxDBGrid1->setRowCount(static_cast<int>(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
      const PeriodReportRow& r = m_rows[i];
      // Counts are shown as plain numbers, while amounts are held in fen and go through FenText;
      // the sums below are also kept in fen, so no rounding creeps in.
      const QStringList cells = {Gq(r.BeginDate),
                                 Gq(r.EndDate),
                                 QString::number(r.InvoiceNum),
                                 Gq(FenText(r.InvoiceMoneyFen)),
                                 QString::number(r.RetreatNum),
                                 Gq(FenText(r.RetreatMoneyFen)),
                                 QString::number(r.InvalidNum),
                                 QString::number(r.Status)};
      // The table takes ownership of each item and deletes the one it replaces, so repeated
      // reloads do not pile up items.
      for (int c = 0; c < cells.size(); ++c) dxDBGrid1->setItem(static_cast<int>(i), c, new QTableWidgetItem(cells[c]));
      counts[0] += r.InvoiceNum;
      counts[1] += r.RetreatNum;
      counts[2] += r.InvalidNum;
      money[0] += r.InvoiceMoneyFen;
      money[1] += r.RetreatMoneyFen;
    }
    // The period selected before stays selected; at first the first one.
    const int rows = static_cast<int>(m_rows.size());
    // The selection is kept by row number. With row 4 current, a reload to 6 rows keeps 4, and one
    // to 3 rows falls back to 0. On the first load the current row is -1, which gives 0, and an
    // empty table gives -1.
    dxDBGrid1->setCurrentCell(rows == 0 ? -1 : (current >= 0 && current < rows ? current : 0), 0);
  }
  // Each arg call fills the lowest marker still left, so the order of the calls, counts and
  // amounts in turn, has to follow the text.
  m_footer1->setText(U("合计：正常发票数 %1  正常发票总金额 %2  退票数 %3  退票总金额 %4  废票数 %5")
                         .arg(counts[0])
                         .arg(Gq(FenText(money[0])))
                         .arg(counts[1])
                         .arg(Gq(FenText(money[1])))
                         .arg(counts[2]));
  ShowLinesOf(dxDBGrid1->currentRow());
}

// Shows the tax lines of one period in the lower grid with their totals. A row outside m_rows,
// such as -1 for an empty upper grid, is no error: it leaves the grid empty and the totals at
// zero.
void TFrm_ReportTax::ShowLinesOf(int row) {
  std::vector<DeclareTaxLine> lines;
  std::string begin, end;
  if (row >= 0 && row < static_cast<int>(m_rows.size())) {
    const PeriodReportRow& r = m_rows[static_cast<size_t>(row)];
    lines = r.lines;
    begin = r.BeginDate;
    end = r.EndDate;
  }
  dxDBGrid2->setRowCount(static_cast<int>(lines.size()));
  int64_t lineMoney[2] = {0, 0};
  for (size_t d = 0; d < lines.size(); ++d) {
    const DeclareTaxLine& l = lines[d];
    // The dates belong to the period and not to the line, so they are repeated on every line.
    const QStringList line = {Gq(begin),
                              Gq(end),
                              Gq(ShownTaxIndex(l.TaxItemIndex)),
                              Gq(l.ItemCName),
                              Gq(FenText(l.InvoiceMoneyFen)),
                              Gq(FenText(l.RetreatMoneyFen))};
    for (int c = 0; c < line.size(); ++c) dxDBGrid2->setItem(static_cast<int>(d), c, new QTableWidgetItem(line[c]));
    lineMoney[0] += l.InvoiceMoneyFen;
    lineMoney[1] += l.RetreatMoneyFen;
  }
  m_footer2->setText(U("合计：发票金额 %1  退票金额 %2").arg(Gq(FenText(lineMoney[0]))).arg(Gq(FenText(lineMoney[1]))));
}

// Prints the declaration data: the flow collects the rows, BuildDeclarationReport turns head and
// rows into a report, and the laid-out pages go to the preview.
void TFrm_ReportTax::FlatButton3Click() {
  SyncEndDate();
  std::vector<PeriodReportRow> rows;
  // A false result ends the command without a preview.
  if (!m_flow->ReportData(rows)) return;
  const TUserMacTime& u = m_services.State->taxpayer.CurrUserMacTime;
  DeclarationReportHead head;
  head.taxNoGbk = u.TaxNo;
  head.taxNameGbk = u.CompName;
  // The heading runs from the start of the first row to the end date chosen by the operator, not
  // to the end of the last row. front() requires at least one row, so a true result from
  // ReportData must come with a filled list.
  head.fromGbk = rows.front().BeginDate;
  head.toGbk = SlashText(m_flow->EndDate());
  head.printDateGbk = ui::QStringToGbk(QDate::currentDate().toString("yyyy/MM/dd"));
  const print::ReportLayout layout = print::LayoutReport(BuildDeclarationReport(head, rows));
  print::ui::PreviewReport(m_services.DataRoot, layout, "TFrm_PrtRepData", U("申报数据报表"), U("申报数据报表"));
}

// --- The period declaration.

TFrm_ReportAll::TFrm_ReportAll(const FormServices& services, DeclareCollector* collector, QWidget* parent)
    : QDialog(parent), m_services(services) {
  setObjectName("TFrm_ReportAll");
  setWindowTitle(U("申报"));
  resize(420, 300);
  auto* layout = new QVBoxLayout(this);
  auto* way = new QGroupBox(U("请选择数据申报方式"), this);
  way->setObjectName("rdRepType");
  auto* wayRow = new QHBoxLayout(way);
  auto* card = new QRadioButton(U("卡申报"), way);
  auto* net = new QRadioButton(U("网络申报"), way);
  net->setChecked(true);
  wayRow->addWidget(card);
  wayRow->addWidget(net);
  // The group is disabled with the network way checked, so it only informs the operator; the
  // choice is not passed to the flow, and the two radio buttons are therefore plain locals.
  way->setEnabled(false);
  layout->addWidget(way);
  auto* group = new QGroupBox(U("请输入要申报截止日期："), this);
  auto* groupRow = new QHBoxLayout(group);
  groupRow->addWidget(new QLabel(U("截止日期"), group));
  edEndDate = DatePicker(group, "edEndDate");
  groupRow->addWidget(edEndDate);
  layout->addWidget(group);
  lbState = new QLabel(this);
  lbState->setObjectName("lbState");
  layout->addWidget(lbState);
  QProgressBar* animation = Animation(this, layout);
  QPushButton* BtnReportAll = nullptr;
  QPushButton* BtnClose = nullptr;
  // CommandRow writes the new buttons into the two pointers, so it has to run before they are
  // connected below.
  CommandRow(this, layout, {{&BtnReportAll, "BtnReportAll", "数据申报[&D]"}, {&BtnClose, "BtnClose", "关闭[&C]"}});
  // The form grows from 300 to 380 while a step runs, to make room for the bar.
  m_ui = std::make_unique<FormDeclareUi>(this, m_services.OpenForm, 300, 380, animation);
  m_flow = std::make_unique<PeriodDeclareFlow>(*m_services.State, *m_services.Dm, *m_ui,
                                               DeclareServicesOf(m_services, collector));
  Connect(BtnReportAll, [this] {
    lbState->clear();
    // Draws the emptied label at once; Declare runs within this same click, before the event loop
    // could paint it.
    repaint();
    m_flow->Declare(FromQDate(edEndDate->date()));
  });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_ReportAll::~TFrm_ReportAll() = default;

void TFrm_ReportAll::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  // Put off until the show event is over, as in the hub, so that what the flow does in Show
  // happens from the event loop.
  QTimer::singleShot(0, this, [this] { Guarded([this] { FormShow(); }); });
}

void TFrm_ReportAll::FormShow() {
  // A copy of the shared modes as the opening command left them; the flow decides by them which
  // end date to offer and whether it may be changed.
  const DeclareHubFlow::Modes modes = DeclareHubFlow::CurrentModes();
  const PeriodDeclareFlow::ShowResult shown = m_flow->Show(modes.month, modes.repeat);
  edEndDate->setDate(ToQDate(shown.endDate));
  edEndDate->setEnabled(shown.isEditable);
  // An empty caption keeps the title set in the constructor.
  if (!shown.captionGbk.empty()) setWindowTitle(Gq(shown.captionGbk));
}

// --- The detail declaration.

TFrm_ReportDtl::TFrm_ReportDtl(const FormServices& services, DeclareCollector* collector, QWidget* parent)
    : QDialog(parent), m_services(services) {
  setObjectName("TFrm_ReportDtl");
  setWindowTitle(U(" 发票明细数据上传"));
  resize(440, 315);
  auto* layout = new QVBoxLayout(this);
  auto* target = new QGroupBox(U("申报目标"), this);
  target->setObjectName("rdPC");
  rdPC = target;
  // The group gives each radio button the id 0, 1 or 2, its place in the names array. The click
  // handler below translates these ids, so a change in the order of the names must be followed
  // there.
  m_targets = new QButtonGroup(this);
  auto* targetRow = new QHBoxLayout(target);
  const char* names[] = {"税局服务器", "采集服务器", "同时上传"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(U(names[i]), target);
    radio->setObjectName(QString("rdPC%1").arg(i));
    m_targets->addButton(radio, i);
    targetRow->addWidget(radio);
  }
  // The tax server is preselected. When FormShow hides the group, this choice stays in force and
  // the declaration goes there.
  m_targets->button(0)->setChecked(true);
  layout->addWidget(target);
  BtnIP = ui::MakeButton(this, "BtnIP", "设定采集服务器IP[&D]");
  layout->addWidget(BtnIP);
  auto* group = new QGroupBox(U("请输入要上传发票明细数据时间段"), this);
  auto* groupRow = new QHBoxLayout(group);
  groupRow->addWidget(new QLabel(U("开始日期"), group));
  edbeginDate = DatePicker(group, "edbeginDate");
  groupRow->addWidget(edbeginDate);
  groupRow->addWidget(new QLabel(U("结束日期"), group));
  edEndDate = DatePicker(group, "edEndDate");
  groupRow->addWidget(edEndDate);
  layout->addWidget(group);
  QProgressBar* animation = Animation(this, layout);
  QPushButton* BtnReportDtl = nullptr;
  QPushButton* BtnClose = nullptr;
  CommandRow(this, layout, {{&BtnReportDtl, "BtnReportDtl", "明细上传[&D]"}, {&BtnClose, "BtnClose", "关闭[&C]"}});
  m_ui = std::make_unique<FormDeclareUi>(this, m_services.OpenForm, 315, 380, animation);
  m_flow = std::make_unique<DetailDeclareFlow>(*m_services.State, *m_services.Dm, *m_ui,
                                               DeclareServicesOf(m_services, collector));
  Connect(BtnIP, [this] { m_ui->OpenForm(kFormCJFWQIP); });
  Connect(BtnReportDtl, [this] {
    const int id = m_targets->checkedId();
    // Id 1 is the collection server and 2 is both; everything else, including -1 for no checked
    // button, becomes the tax server.
    const DetailTarget t = id == 1   ? DetailTarget::CollectionServer
                           : id == 2 ? DetailTarget::Both
                                     : DetailTarget::TaxServer;
    m_flow->Declare(FromQDate(edbeginDate->date()), FromQDate(edEndDate->date()), t);
  });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_ReportDtl::~TFrm_ReportDtl() = default;

void TFrm_ReportDtl::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  // Called directly and not through a timer, so the target group is hidden or kept and the dates
  // are set before the form is first painted.
  FormShow();
}

// Offers the target choice and the address button only when the flow has a collection server to
// offer, and starts both pickers on the same day, a span of one day.
void TFrm_ReportDtl::FormShow() {
  const bool offers = m_flow->OffersCollectionServer();
  rdPC->setVisible(offers);
  BtnIP->setVisible(offers);
  const Day day = m_flow->ShowDay();
  edbeginDate->setDate(ToQDate(day));
  edEndDate->setDate(ToQDate(day));
}

// --- The collection server's address.

TFrm_CJFWQIP::TFrm_CJFWQIP(const FormServices& services, QWidget* parent)
    : QDialog(parent), m_dataRoot(services.DataRoot) {
  setObjectName("TFrm_CJFWQIP");
  setWindowTitle(U("设定采集服务器IP地址和端口"));
  auto* layout = new QVBoxLayout(this);
  auto* ipRow = new QHBoxLayout;
  ipRow->addWidget(new QLabel(U("IP： "), this));
  edIP = new QLineEdit(this);
  edIP->setObjectName("edIP");
  // Fifteen characters are the longest dotted address: four numbers of three digits and three
  // dots.
  edIP->setMaxLength(15);
  // The pattern restricts only the characters, so "1..2" can be typed; whether it is an address is
  // checked by eventFilter when the field loses the focus.
  edIP->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), edIP));
  edIP->installEventFilter(this);
  ipRow->addWidget(edIP);
  layout->addLayout(ipRow);
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(new QLabel(U("Port： "), this));
  edPort = new QLineEdit(U("201"), this);
  edPort->setObjectName("edPort");
  edPort->setMaxLength(4);
  edPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edPort));
  portRow->addWidget(edPort);
  layout->addLayout(portRow);
  auto* buttons = new QHBoxLayout;
  QPushButton* save = ui::MakeButton(this, "BtnReportDtl", "确定[&S]");
  QPushButton* close = ui::MakeButton(this, "BtnClose", "关闭[&C]");
  buttons->addWidget(save);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  Connect(save, [this] { BtnSaveClick(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_CJFWQIP::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs on every show, unlike in the other forms, so reopening discards unsaved entries and shows
  // the stored settings again.
  FormShow();
}

void TFrm_CJFWQIP::FormShow() {
  const Settings settings(m_dataRoot);
  edIP->setText(Gq(settings.Read(settings::kCJIPShown)));
  edPort->setText(Gq(settings.Read(settings::kCJPort)));
}

bool TFrm_CJFWQIP::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edIP && event->type() == QEvent::FocusOut) {
    const std::string text = ui::QStringToGbk(edIP->text());
    if (!text.empty() && !IsValidIP(text)) {
      ui::ShowMessage(G("输入的IP地址错误，请重新输入。"), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
      // The focus is still moving during FocusOut, so it is fetched back only after this event is
      // done. With edIP as context, the timer does nothing if the field is gone by then.
      QTimer::singleShot(0, edIP, [this] { edIP->setFocus(); });
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrm_CJFWQIP::BtnSaveClick() {
  Settings settings(m_dataRoot);
  // The port is written only after the address has been stored, and one message covers a failure
  // of either. Success gives no message and leaves the form open.
  if (!settings.Write(settings::kCJIP, ui::QStringToGbk(edIP->text())) ||
      !settings.Write(settings::kCJPort, ui::QStringToGbk(edPort->text()))) {
    ui::ShowMessage(G("采集服务器地址保存失败！"), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
  }
}

// --- Tax completion.

TFrm_ControlOver::TFrm_ControlOver(const FormServices& services, DeclareCollector* collector, QWidget* parent)
    : QDialog(parent), m_services(services) {
  setObjectName("TFrm_ControlOver");
  setWindowTitle(U("完税处理"));
  resize(400, 300);
  auto* layout = new QVBoxLayout(this);
  auto* way = new QGroupBox(U("请选择数据完税方式"), this);
  way->setObjectName("rdRepType");
  auto* wayRow = new QHBoxLayout(way);
  auto* card = new QRadioButton(U("卡完税"), way);
  card->setObjectName("rdCard");
  // Kept as a member because the click handler reads it. The two buttons share a parent, so Qt
  // keeps them exclusive and "not network" means the card.
  m_network = new QRadioButton(U("网络完税"), way);
  m_network->setObjectName("rdNet");
  m_network->setChecked(true);
  wayRow->addWidget(card);
  wayRow->addWidget(m_network);
  layout->addWidget(way);
  QProgressBar* animation = Animation(this, layout);
  QPushButton* BtnReportAll = nullptr;
  QPushButton* BtnClose = nullptr;
  CommandRow(this, layout, {{&BtnReportAll, "BtnReportAll", "完税[&D]"}, {&BtnClose, "BtnClose", "关闭[&C]"}});
  m_ui = std::make_unique<FormDeclareUi>(this, m_services.OpenForm, 300, 380, animation);
  m_flow = std::make_unique<TaxCompletionFlow>(*m_services.State, *m_services.Dm, *m_ui,
                                               DeclareServicesOf(m_services, collector));
  Connect(BtnReportAll, [this] { m_flow->Complete(m_network->isChecked()); });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_ControlOver::~TFrm_ControlOver() = default;

// --- The audit card.

TFrm_CheckCard::TFrm_CheckCard(const FormServices& services, DeclareCollector* collector, QWidget* parent)
    : QDialog(parent), m_services(services) {
  setObjectName("TFrm_CheckCard");
  setWindowTitle(U("稽查写卡"));
  resize(380, 239);
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(U("请输入要稽查的时间段："), this);
  auto* groupRow = new QHBoxLayout(group);
  groupRow->addWidget(new QLabel(U("开始日期"), group));
  StartDate = DatePicker(group, "StartDate");
  groupRow->addWidget(StartDate);
  groupRow->addWidget(new QLabel(U("截止日期"), group));
  EndDate = DatePicker(group, "EndDate");
  groupRow->addWidget(EndDate);
  layout->addWidget(group);
  auto* lbPIN = new QLabel(U("用户PIN"), this);
  lbPIN->setObjectName("lbPIN");
  edUserPin = new QLineEdit(this);
  edUserPin->setObjectName("edUserPin");
  edUserPin->setMaxLength(8);
  edUserPin->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edUserPin));
  // The PIN comes from the settings and its field is hidden, but BtnOkClick still reads it from
  // there, so the field has to stay even though nobody sees it.
  edUserPin->setText(Gq(Settings(m_services.DataRoot).Read(settings::kCardPin)));
  lbPIN->hide();
  edUserPin->hide();
  layout->addWidget(lbPIN);
  layout->addWidget(edUserPin);
  QProgressBar* animation = Animation(this, layout);
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  CommandRow(this, layout, {{&btnOk, "btnOk", "确定[&O]"}, {&btnCancel, "btnCancel", "关闭[&C]"}});
  m_ui = std::make_unique<FormDeclareUi>(this, m_services.OpenForm, 239, 315, animation);
  m_flow = std::make_unique<AuditCardFlow>(*m_services.State, *m_services.Dm, *m_ui,
                                           DeclareServicesOf(m_services, collector));
  Connect(btnOk, [this] { BtnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QDateEdit* edit : {StartDate, EndDate}) {
    // Return in either picker clicks btnOk and so takes the same guarded path as the mouse.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), edit, nullptr, nullptr, Qt::WidgetShortcut);
    connect(enter, &QShortcut::activated, btnOk, &QPushButton::click);
  }
}

TFrm_CheckCard::~TFrm_CheckCard() = default;

void TFrm_CheckCard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  FormShow();
}

void TFrm_CheckCard::FormShow() {
  // The audit card refuses the collector's own day as end date, so the form starts with the day
  // before, by the PC's clock. On 1 March 2024 both pickers show 29 February.
  const QDate yesterday = QDate::currentDate().addDays(-1);
  StartDate->setDate(yesterday);
  EndDate->setDate(yesterday);
}

void TFrm_CheckCard::BtnOkClick() {
  // Only a successful write closes the form; otherwise it stays open with the dates as entered,
  // ready for another try.
  if (m_flow->Write(FromQDate(StartDate->date()), FromQDate(EndDate->date()), ui::QStringToGbk(edUserPin->text()))) {
    accept();
  }
}

// --- Registration.

void RegisterDeclareForms(FormRegistry& forms, const FormServices& services) {
  // Each factory holds its own copy of the services, so the caller's object need not outlive the
  // registry, but what its pointers refer to must. This form uses only the data root and is
  // therefore registered even without a collector.
  forms["TFrm_CJFWQIP"] = [services] { return std::unique_ptr<QDialog>(new TFrm_CJFWQIP(services)); };
  // The other forms work with the collector.
  if (!services.DeclareLink) return;
  // The keys are the class names that OpenForm is asked for. Without a collector these entries are
  // missing from here, and a lookup by name finds none of them.
  forms["TFrm_ReportTax"] = [services] { return std::unique_ptr<QDialog>(new TFrm_ReportTax(services)); };
  forms["TFrm_ReportAll"] = [services] { return std::unique_ptr<QDialog>(new TFrm_ReportAll(services)); };
  forms["TFrm_ReportDtl"] = [services] { return std::unique_ptr<QDialog>(new TFrm_ReportDtl(services)); };
  forms["TFrm_ControlOver"] = [services] { return std::unique_ptr<QDialog>(new TFrm_ControlOver(services)); };
  forms["TFrm_CheckCard"] = [services] { return std::unique_ptr<QDialog>(new TFrm_CheckCard(services)); };
}

}  // namespace desk
