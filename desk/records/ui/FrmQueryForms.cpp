/*
 * Runs three dialogs over the day records, the roll usage and the sales. Each constructor builds
 * its widgets, connects the buttons and ends with FormShow; a click then hands the dates or
 * numbers entered to the form's flow, and the rows that come back go into a grid model. Clicks
 * that reach a flow run inside RunRecordsGuarded. In the day form m_days is shared state: the day
 * grid, its sums and the item grid are all drawn from it, so it must match the rows on screen.
 */
#include "records/ui/FrmQueryForms.h"

#include <QDate>
#include <QDateEdit>
#include <QPointer>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

#include "time/DateTime.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"
#include "print/ReportFrame.h"
#include "records/RecordDtlFlow.h"
#include "records/RecordReports.h"
#include "records/ui/Guarded.h"
#include "text/Gbk.h"

namespace desk {

namespace {

using ui::U;

// The pickers hold a QDate while the flows take a TDateTime; EncodeDate writes its result into
// `t`.
TDateTime PickedDay(const QDate& date) {
  TDateTime t = 0;
  base::time::EncodeDate(date.year(), date.month(), date.day(), t);
  return t;
}

QDateEdit* MakePicker(QWidget* parent, const char* name) {
  auto* e = new QDateEdit(parent);
  e->setObjectName(name);
  e->setCalendarPopup(true);
  // Quoted parts are literal, and a single M or d is not padded, so 5 March 2024 shows as
  // 2024年3月5日.
  e->setDisplayFormat(U("yyyy'年'M'月'd'日'"));
  return e;
}

// Enter in a picker runs the read.
class EnterFilter : public QObject {
 public:
  // The form passes the watched picker as `parent`, which ties the filter's life to the picker's.
  EnterFilter(QObject* parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Return and the keypad's Enter are separate keys in Qt. Returning true ends the event here,
      // so the press does not also reach the picker or a default button of the dialog.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_action();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> m_action;
};

}  // namespace

// --- Day records.

TFrm_DayRecord::TFrm_DayRecord(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_ui(*services.Dm, *services.State, services.DataRoot),
      m_flow(*services.Dm, *services.State, *services.Session, m_ui) {
  setObjectName("TFrm_DayRecord");
  setWindowTitle(U("日交易记录"));
  resize(820, 560);
  auto* top = new QHBoxLayout;
  edStartDate = MakePicker(this, "edStartDate");
  edEndDate = MakePicker(this, "edEndDate");
  top->addWidget(new QLabel(U("开始日期"), this));
  top->addWidget(edStartDate);
  top->addWidget(new QLabel(U("截止日期"), this));
  top->addWidget(edEndDate);
  BtnDayRecord = ui::MakeButton(this, "BtnDayRecord", "日记录读取[&C]", ui::EnterPresses::AsQtDoes);
  auto* print = ui::MakeButton(this, "FlatButton1", "打印[&P]", ui::EnterPresses::AsQtDoes);
  // Alt+C runs the read; the close has a key of its own.
  auto* close = ui::MakeButton(this, "BtnClose", "关闭[&X]", ui::EnterPresses::AsQtDoes);
  top->addWidget(BtnDayRecord);
  top->addWidget(print);
  top->addStretch();
  top->addWidget(close);

  m_daysModel = new ui::RecordGridModel(DayRecordFlow::DayColumns(), this);
  m_daysGrid = ui::MakeRecordGrid(this, m_daysModel, "dxDBGridMain");
  m_daySums = new QLabel(this);
  m_daySums->setAlignment(Qt::AlignRight);
  m_itemsModel = new ui::RecordGridModel(DayRecordFlow::ItemColumns(), this);
  m_itemsGrid = ui::MakeRecordGrid(this, m_itemsModel, "dxDBGridDtl");
  m_itemSums = new QLabel(this);
  m_itemSums->setAlignment(Qt::AlignRight);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  // Spare height is shared two to one between the days and the items.
  layout->addWidget(m_daysGrid, 2);
  layout->addWidget(m_daySums);
  layout->addWidget(m_itemsGrid, 1);
  layout->addWidget(m_itemSums);

  connect(BtnDayRecord, &QPushButton::clicked, this,
          [this] { ui::RunRecordsGuarded([this] { BtnDayRecordClick(); }); });
  connect(print, &QPushButton::clicked, this, [this] { ui::RunRecordsGuarded([this] { FlatButton1Click(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The start box loses its focus also while the form is being destroyed,
  // after the end box has gone.
  connect(edStartDate, &QDateEdit::editingFinished, this,
          [start = QPointer<QDateEdit>(edStartDate), end = QPointer<QDateEdit>(edEndDate)] {
            // Leaving the start box makes the range a single day again. With an end of 5 March
            // already picked, leaving the start box at 1 March sets the end to 1 March too, so a
            // longer range needs its end picked last. A QPointer turns null when its box is
            // destroyed, which is what the test relies on.
            if (start && end) end->setDate(start->date());
          });
  for (QDateEdit* e : {edStartDate, edEndDate}) {
    // Enter takes the same guarded path as the button, from either box.
    e->installEventFilter(new EnterFilter(e, [this] { ui::RunRecordsGuarded([this] { BtnDayRecordClick(); }); }));
  }
  // A view gets a new selection model whenever it is given another model. This connection
  // therefore needs m_daysModel to stay in the grid and be refilled through SetTable, not
  // replaced.
  connect(m_daysGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { ShowItemsOfCurrentDay(); });
  const QDate yesterday = QDate::currentDate().addDays(-1);
  edStartDate->setDate(yesterday);
  edEndDate->setDate(yesterday);
  // Comes last because it fills the models and labels made above.
  FormShow();
}

void TFrm_DayRecord::FormShow() { ShowDays(); }

void TFrm_DayRecord::BtnDayRecordClick() {
  // The button is off while the flow reads, so a second click cannot start another read. The list
  // is shown again afterwards without looking at how the read went.
  BtnDayRecord->setEnabled(false);
  m_flow.Read(PickedDay(edStartDate->date()), PickedDay(edEndDate->date()));
  BtnDayRecord->setEnabled(true);
  ShowDays();
}

// The range printed is the one in the pickers, not the day selected in the grid.
void TFrm_DayRecord::FlatButton1Click() { m_flow.Print(PickedDay(edStartDate->date()), PickedDay(edEndDate->date())); }

void TFrm_DayRecord::ShowDays() {
  // m_days is refilled before the grid gets its table, because a change of row calls
  // ShowItemsOfCurrentDay, which looks the day up in m_days by row number.
  m_flow.ListDays(m_days);
  long long invoices = 0, retreats = 0, invalids = 0;
  for (const auto& d : m_days) {
    invoices += d.invoiceNum;
    // These counts are texts, and atoll reads an empty one as 0, so "3" and "" add up to 3.
    retreats += std::atoll(d.retreatNum.c_str());
    invalids += std::atoll(d.invalidNum.c_str());
  }
  m_daysModel->SetTable(DayRecordFlow::DaysTable(m_days));
  m_daySums->setText(U("正常发票数：%1    退票数：%2    废票数：%3").arg(invoices).arg(retreats).arg(invalids));
  if (!m_days.empty()) m_daysGrid->selectRow(0);
  // Called outright as well, since an empty list selects no row and the items of an earlier day
  // would otherwise stay on show.
  ShowItemsOfCurrentDay();
}

void TFrm_DayRecord::ShowItemsOfCurrentDay() {
  // Stays empty when no row is current or the row lies past the list; that clears the item grid
  // and brings both sums to zero.
  DayRecordRow day;
  const QModelIndex current = m_daysGrid->currentIndex();
  if (current.isValid() && static_cast<size_t>(current.row()) < m_days.size()) {
    day = m_days[static_cast<size_t>(current.row())];
  }
  int64_t invoiceFen = 0, retreatFen = 0;
  for (const auto& item : day.items) {
    invoiceFen += item.invoiceMoneyFen;
    retreatFen += item.retreatMoneyFen;
  }
  m_itemsModel->SetTable(DayRecordFlow::ItemsTable(day));
  m_itemSums->setText(U("发票金额：") + QString::fromStdString(FenText(invoiceFen)) + U("    退票金额：") +
                      QString::fromStdString(FenText(retreatFen)));
}

// --- Roll usage.

TFrm_QueryInvoice::TFrm_QueryInvoice(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_ui(*services.Dm, *services.State, services.DataRoot),
      m_flow(*services.Dm, *services.State, m_ui) {
  setObjectName("TFrm_QueryInvoice");
  setWindowTitle(U("发票卷使用数据查询"));
  resize(900, 480);
  auto* top = new QHBoxLayout;
  edBeginNo = new QLineEdit(this);
  edBeginNo->setObjectName("edBeginNo");
  edBeginNo->setMaxLength(8);
  edInv_No = new QLineEdit(this);
  edInv_No->setObjectName("edInv_No");
  edInv_No->setMaxLength(20);
  for (QLineEdit* e : {edBeginNo, edInv_No}) {
    // The pattern also accepts an empty box. QLineEdit emits editingFinished only for input its
    // validator accepts, so a box left blank still reaches the normalising below.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  }
  top->addWidget(new QLabel(U("请输入发票卷开始号"), this));
  top->addWidget(edBeginNo);
  top->addWidget(new QLabel(U("发票卷代码"), this));
  top->addWidget(edInv_No);
  auto* read = ui::MakeButton(this, "BtnHandInvoice", "读取发票卷[&F]", ui::EnterPresses::AsQtDoes);
  auto* close = ui::MakeButton(this, "BtnClose", "关闭[&C]", ui::EnterPresses::AsQtDoes);
  top->addWidget(read);
  top->addStretch();
  top->addWidget(close);
  m_model = new ui::RecordGridModel(QueryInvoiceFlow::Columns(), this);
  m_grid = ui::MakeRecordGrid(this, m_model, "dxDBGrid2");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_grid, 1);
  connect(read, &QPushButton::clicked, this, [this] { ui::RunRecordsGuarded([this] { BtnHandInvoiceClick(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(edBeginNo, &QLineEdit::editingFinished, this, [this] {
    // setText does not emit editingFinished, so writing the normalised number back does not call
    // this handler again.
    edBeginNo->setText(ui::GbkToQString(QueryInvoiceFlow::NormaliseBeginNo(ui::QStringToGbk(edBeginNo->text()))));
  });
  connect(edInv_No, &QLineEdit::editingFinished, this,
          [this] { edInv_No->setText(ui::GbkToQString(m_flow.NormaliseInvCode(ui::QStringToGbk(edInv_No->text())))); });
  FormShow();
}

void TFrm_QueryInvoice::FormShow() { ShowTotals(); }

void TFrm_QueryInvoice::BtnHandInvoiceClick() {
  const auto outcome = m_flow.ReadRoll(ui::QStringToGbk(edBeginNo->text()), ui::QStringToGbk(edInv_No->text()));
  // A refused start number puts the cursor back in its box. The totals are listed again whatever
  // the outcome.
  if (outcome == QueryInvoiceFlow::Outcome::RefusedAtBeginNo) edBeginNo->setFocus();
  ShowTotals();
}

void TFrm_QueryInvoice::ShowTotals() {
  RecordTable table;
  m_flow.ListTotals(table);
  m_model->SetTable(std::move(table));
}

// --- Sales.

TFrm_QuerySales::TFrm_QuerySales(const FormServices& services, bool isByDepartment, QWidget* parent)
    : QDialog(parent),
      m_ui(*services.Dm, *services.State, services.DataRoot),
      m_flow(*services.Dm, *services.State, m_ui, isByDepartment) {
  // One class serves both sales forms: the flag picks the name and title here, and the flow, given
  // the same flag, supplies the grid's columns.
  setObjectName(isByDepartment ? "TFrm_QueryDEPT" : "TFrm_QueryPLU");
  setWindowTitle(U(isByDepartment ? "部门销售查询" : "商品销售查询"));
  resize(860, 520);
  auto* top = new QHBoxLayout;
  edStartDate = MakePicker(this, "edStartDate");
  edEndDate = MakePicker(this, "edEndDate");
  top->addWidget(new QLabel(U("开始日期"), this));
  top->addWidget(edStartDate);
  top->addWidget(new QLabel(U("截止日期"), this));
  top->addWidget(edEndDate);
  auto* query = ui::MakeButton(this, "BtnQuery", "查询[&F]", ui::EnterPresses::AsQtDoes);
  auto* print = ui::MakeButton(this, "BtnPrint", "打印[&P]", ui::EnterPresses::AsQtDoes);
  auto* close = ui::MakeButton(this, "BtnClose", "关闭[&C]", ui::EnterPresses::AsQtDoes);
  top->addWidget(query);
  top->addWidget(print);
  top->addStretch();
  top->addWidget(close);
  m_model = new ui::RecordGridModel(m_flow.Columns(), this);
  m_grid = ui::MakeRecordGrid(this, m_model, "dxDBGridMain");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_grid, 1);
  connect(query, &QPushButton::clicked, this, [this] { ui::RunRecordsGuarded([this] { BtnQueryClick(); }); });
  connect(print, &QPushButton::clicked, this, [this] { ui::RunRecordsGuarded([this] { BtnPrintClick(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The start box loses its focus also while the form is being destroyed,
  // after the end box has gone.
  connect(edStartDate, &QDateEdit::editingFinished, this,
          [start = QPointer<QDateEdit>(edStartDate), end = QPointer<QDateEdit>(edEndDate)] {
            // As in the day form, the end date follows the start each time the start box is left.
            if (start && end) end->setDate(start->date());
          });
  FormShow();
}

void TFrm_QuerySales::FormShow() {
  // Both boxes are set by hand because setDate does not emit editingFinished, so the start would
  // not carry over to the end. The grid begins empty, and no query runs until a button is pressed.
  edStartDate->setDate(QDate::currentDate());
  edEndDate->setDate(QDate::currentDate());
  m_model->SetTable({});
}

void TFrm_QuerySales::BtnQueryClick() {
  std::vector<SalesRow> rows;
  // An unsuccessful query empties the grid, so rows of an earlier range do not stay beside the new
  // dates.
  if (!m_flow.RunSalesQuery(PickedDay(edStartDate->date()), PickedDay(edEndDate->date()), rows)) rows.clear();
  m_model->SetTable(m_flow.SalesTable(rows));
}

void TFrm_QuerySales::BtnPrintClick() {
  // One query serves the grid and the report, so an empty range or a
  // database error is told once.
  const TDateTime start = PickedDay(edStartDate->date());
  const TDateTime end = PickedDay(edEndDate->date());
  std::vector<SalesRow> rows;
  const bool isFound = m_flow.RunSalesQuery(start, end, rows);
  if (!isFound) rows.clear();
  m_model->SetTable(m_flow.SalesTable(rows));
  // Without a successful query no report is opened, though the grid has been cleared all the same.
  if (isFound) m_flow.ShowSalesReport(rows, start, end);
}

}  // namespace desk
