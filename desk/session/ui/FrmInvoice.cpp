/*
 * Shows the invoice rolls in a modal dialog and passes the operator's commands to m_logic, which
 * in turn calls this form for its questions, dialogs and progress. Most commands take the grid's
 * current row, run in m_logic and then call Reload, which refills the model, restores the
 * selection and redraws the totals. The first showing rebuilds the roll table and selects the roll
 * in use or the next suitable one. The roll's kind decides which group of trade types appears, and
 * the item checked there goes along when a roll is taken into use. Closing runs the logic's Close
 * once.
 */
#include "session/ui/FrmInvoice.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "session/CommonSession.h"
#include "session/ui/RollDialogs.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace desk {

namespace {

using ui::U;

// The order must match kCaptions in headerData; kColumns is the number of columns.
enum Column { kCode, kBegin, kEnd, kOver, kInUse, kColumns };

}  // namespace

// The reset makes attached views drop their selection and current index. Reload therefore notes
// the current roll before it calls this.
void RollTableModel::SetRows(std::vector<RollRow> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

int RollTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means a cell, and cells of a flat table have no children, hence 0.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RollTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant RollTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const RollRow& roll = m_rows[static_cast<size_t>(index.row())];
  // The two flag columns are drawn as check boxes and have no text. This must stand before the
  // DisplayRole test, which would otherwise return an empty value for them.
  if (role == Qt::CheckStateRole && (index.column() == kOver || index.column() == kInUse)) {
    const bool isSet = index.column() == kOver ? roll.Is_Over : roll.Is_CurrUser;
    return isSet ? Qt::Checked : Qt::Unchecked;
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case kCode:
      return ui::GbkToQString(roll.Invoice_NO);
    case kBegin:
      return ui::GbkToQString(roll.Inv_Begin_NO);
    case kEnd:
      return ui::GbkToQString(roll.Inv_End_NO);
    default:
      return {};
  }
}

QVariant RollTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kCaptions[] = {"发票代码", "发票开始号", "发票结束号", "用完发票段", "在用发票段"};
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kColumns) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return U(kCaptions[section]);
}

// Builds all widgets in code. Session and Dm in `services` are dereferenced, so neither may be
// null. m_logic receives this form before any widget exists and must not call back while it is
// being constructed.
TFrm_Invoice::TFrm_Invoice(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_session(*services.Session),
      m_state(m_session.State()),
      m_logic(*services.Dm, m_session, *this, services.Business, services.Uploader, services.DataRoot) {
  setObjectName("TFrm_Invoice");
  setWindowTitle(U("发票管理"));
  auto* layout = new QHBoxLayout(this);

  auto* left = new QVBoxLayout;
  m_model = new RollTableModel(this);
  m_grid = new QTableView(this);
  m_grid->setObjectName("dxDBGrid1");
  m_grid->setModel(m_model);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->horizontalHeader()->setStretchLastSection(true);
  // Has to follow setModel, because the header has no sections to hide before that. The model
  // still delivers the column.
  m_grid->setColumnHidden(kOver, true);
  // Lets eventFilter see the Enter key before the grid handles it.
  m_grid->installEventFilter(this);
  connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& index) { ShowRollKindOfRow(index.row()); });
  left->addWidget(m_grid, 1);
  m_footer = new QLabel(this);
  m_footer->setObjectName("dxDBGrid1Footer");
  left->addWidget(m_footer);
  // The seven columns correspond to the seven cells ShowTotals fills.
  m_totals = new QTableWidget(0, 7, this);
  m_totals->setObjectName("dxDBGrid2");
  m_totals->setHorizontalHeaderLabels(
      {U("开始日期"), U("截止日期"), U("正常发票数"), U("正常发票总金额"), U("退票数"), U("退票总金额"), U("废票数")});
  m_totals->setVisible(false);
  left->addWidget(m_totals);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName("pb1");
  m_progress->setValue(0);
  left->addWidget(m_progress);
  auto* current = new QHBoxLayout;
  auto* label1 = new QLabel(U("当前发票号"), this);
  label1->setObjectName("Label1");
  m_edInvNo = new QLineEdit(this);
  m_edInvNo->setObjectName("ed_Inv_NO");
  label1->setVisible(false);
  m_edInvNo->setVisible(false);
  current->addWidget(label1);
  current->addWidget(m_edInvNo);
  left->addLayout(current);
  layout->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  m_radio1 = new QGroupBox(this);
  m_radio1->setObjectName("RadioGroup1");
  m_radio1->setStyleSheet("QGroupBox { border: 2px solid red; }");
  m_items1 = new QButtonGroup(this);
  auto* radio1Layout = new QVBoxLayout(m_radio1);
  // The ids count from 0 in the order of the captions and are the item numbers TradeTypeOfItem and
  // TakeIntoUse expect. Changing the order of the captions changes the trade type chosen.
  int id = 0;
  for (const char* caption : {"通用机打发票", "收购业机打发票"}) {
    auto* item = new QRadioButton(U(caption), m_radio1);
    m_items1->addButton(item, id++);
    radio1Layout->addWidget(item);
  }
  m_radio2 = new QGroupBox(this);
  m_radio2->setObjectName("RadioGroup2");
  m_radio2->setStyleSheet("QGroupBox { border: 2px solid red; }");
  m_items2 = new QButtonGroup(this);
  auto* radio2Layout = new QVBoxLayout(m_radio2);
  // The second group counts from 0 again; group and item together identify a trade type.
  id = 0;
  for (const char* caption : {"机动车", "二手车", "货物出口"}) {
    auto* item = new QRadioButton(U(caption), m_radio2);
    m_items2->addButton(item, id++);
    radio2Layout->addWidget(item);
  }
  m_radio1->setVisible(false);
  m_radio2->setVisible(false);
  // idClicked comes from a click and not from setChecked, so the presets made by ChooseTradeItem
  // do not set off this handler.
  connect(m_items1, &QButtonGroup::idClicked, this,
          [this](int item) { ShowTemplatePicture(TradeTypeOfItem(1, item)); });
  connect(m_items2, &QButtonGroup::idClicked, this,
          [this](int item) { ShowTemplatePicture(TradeTypeOfItem(2, item)); });
  right->addWidget(m_radio1);
  right->addWidget(m_radio2);
  m_label2 = new QLabel(this);
  m_label2->setObjectName("Label2");
  right->addWidget(m_label2);
  m_image = new QLabel(this);
  m_image->setObjectName("Image1");
  m_image->setMinimumSize(240, 150);
  m_image->setScaledContents(true);
  right->addWidget(m_image, 1);

  struct ButtonDef {
    const char* name;
    const char* caption;
    const char* hint;
    void (TFrm_Invoice::*click)();
  };
  const ButtonDef buttons[] = {
      {"BtnSelectInv", "启用发票[&S]", "此操作将开票器内要启用的发票号段信息写入税控卡内",
       &TFrm_Invoice::BtnSelectInvClick},
      {"BtnResume", "恢复[&H]", "此操作将会从开票器内将发票号段信息恢复出来!", &TFrm_Invoice::BtnResumeClick},
      {"btnDownloadFP", "下载发票[&F]", "此操作将购票信息从税局网站下载到开票器内", &TFrm_Invoice::btnDownloadFPClick},
      // Alt+F belongs to the download; the surrender (btnDel) has Alt+D.
      {"btnDel", "缴销[&D]", "此操作将缴销电子发票号段,使其不能使用.", &TFrm_Invoice::btnDelClick},
      {"BtnHandInvoice", "分发[&F]", "", &TFrm_Invoice::BtnHandInvoiceClick},
      {"BtnReport", "验旧[&R]", "", &TFrm_Invoice::BtnReportClick},
  };
  auto* buttonRow = new QGridLayout;
  int column = 0;
  for (const ButtonDef& def : buttons) {
    auto* button = new QPushButton(U(def.caption), this);
    button->setObjectName(def.name);
    button->setAutoDefault(false);
    button->setFlat(true);
    if (*def.hint) button->setToolTip(U(def.hint));
    // The member pointer is copied into the lambda, since the table of buttons is gone once the
    // constructor returns.
    connect(button, &QPushButton::clicked, this, [this, click = def.click] { (this->*click)(); });
    // Two buttons to a row: the fifth button, with column 4, lands in row 2 at the left.
    buttonRow->addWidget(button, column / 2, column % 2);
    ++column;
    // Two buttons carry the mnemonic F: the visible download owns Alt+F,
    // the hand-out has its own shortcut below; the surrender takes Alt+D.
    if (std::string(def.name) == "BtnHandInvoice") button->setShortcut(QKeySequence());
    // The two pointers are kept because these buttons are hidden after the loop.
    if (std::string(def.name) == "BtnHandInvoice") m_btnHandInvoice = button;
    if (std::string(def.name) == "BtnReport") m_btnReport = button;
  }
  auto* close = new QPushButton(U("关闭[&C]"), this);
  close->setObjectName("BtnClose");
  close->setAutoDefault(false);
  close->setFlat(true);
  // Closing here counts as OK. In the set-up of a restored machine the form then returns as long
  // as the collector has no current number, whereas leaving with Escape is a refusal.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttonRow->addWidget(close, column / 2, column % 2);
  m_btnHandInvoice->setVisible(false);
  m_btnReport->setVisible(false);
  right->addLayout(buttonRow);
  layout->addLayout(right);

  // The commands no visible control reaches.
  auto* handOut = new QShortcut(QKeySequence("Ctrl+Alt+F"), this);
  // A hidden button does not react to its own shortcut, so the form needs separate ones that call
  // the same handlers.
  connect(handOut, &QShortcut::activated, this, [this] { BtnHandInvoiceClick(); });
  auto* report = new QShortcut(QKeySequence("Alt+R"), this);
  connect(report, &QShortcut::activated, this, [this] { BtnReportClick(); });
  auto* totals = new QShortcut(QKeySequence("Ctrl+Alt+D"), this);
  connect(totals, &QShortcut::activated, this, [this] { BtnReadDataClick(); });
  resize(760, 380);
}

TFrm_Invoice::~TFrm_Invoice() = default;

void TFrm_Invoice::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event each time the dialog becomes visible again, but the roll table is to be
  // rebuilt on the first one alone.
  if (m_shown.IsFirst()) {
    FormShow();
  }
}

bool TFrm_Invoice::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_grid && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      BtnSelectInvClick();
      // Returning true consumes the key, so neither the grid nor the dialog acts on Enter a second
      // time.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The Close button, Escape and the window's close box all end up here. The flag keeps Close from
// running twice if done is called again.
void TFrm_Invoice::done(int result) {
  if (!m_isClosed) {
    m_isClosed = true;
    m_logic.Close();
  }
  QDialog::done(result);
}

void TFrm_Invoice::Reload() {
  // Taken as a copy before SetRows, which replaces the rows and clears the current index.
  const RollRow keep = CurrentRow();
  m_model->SetRows(m_logic.Rolls());
  m_footer->setText(QString::number(m_model->rowCount()));
  // The roll is searched by its code and first number, as its row may have moved or vanished. If
  // it is gone the first row is selected; an empty table stays without a selection.
  if (!SelectRoll(keep.Invoice_NO, keep.Inv_Begin_NO) && m_model->rowCount() > 0) m_grid->selectRow(0);
  ShowTotals();
}

bool TFrm_Invoice::SelectRoll(const std::string& code, const std::string& beginNo) {
  const std::vector<RollRow>& rows = m_model->Rows();
  for (size_t r = 0; r < rows.size(); ++r) {
    // Rolls of one code differ in their first number, so both have to match.
    if (rows[r].Invoice_NO == code && rows[r].Inv_Begin_NO == beginNo) {
      m_grid->selectRow(static_cast<int>(r));
      // CurrentRow reads the current index and not the selection, so the index is set explicitly.
      m_grid->setCurrentIndex(m_model->index(static_cast<int>(r), 0));
      return true;
    }
  }
  return false;
}

RollRow TFrm_Invoice::CurrentRow() const {
  const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
  const std::vector<RollRow>& rows = m_model->Rows();
  // Without a current row the result is an empty RollRow. ShowTotals recognises it by its empty
  // code.
  if (row < 0 || row >= static_cast<int>(rows.size())) return {};
  return rows[static_cast<size_t>(row)];
}

void TFrm_Invoice::FormShow() {
  // The collector is asked only when the reader is open and linked. A number such as "123" is then
  // padded to "00000123".
  if (m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked &&
      m_session.GetCurInvNo12(m_state.invoice.CurInvNo, m_state.invoice.CurInvCode) == 0) {
    m_state.invoice.CurInvNo = base::text::PadStr(m_state.invoice.CurInvNo, "0", "L", 8);
  }
  // Must come before Reload, which lists what the rebuilt roll table holds.
  m_logic.RebuildRollTable();
  Reload();
  const std::vector<RollRow>& rows = m_model->Rows();
  const auto inUse = std::find_if(rows.begin(), rows.end(), [](const RollRow& r) { return r.Is_CurrUser; });
  if (inUse != rows.end()) {
    SelectRoll(inUse->Invoice_NO, inUse->Inv_Begin_NO);
    uint8_t type = 0;
    // If the collector does not answer, the trade type already in the session state stays valid.
    if (m_session.ReadTradeType(type) == 0) m_state.taxpayer.CurTradeType = type;
    ApplyKind(m_logic.ShowRollKind(inUse->Invoice_NO, inUse->Inv_Begin_NO));
    // ApplyKind has just shown the picture for the type derived from the roll. The type in use
    // takes precedence, so its picture is set afterwards.
    ShowTemplatePicture(m_state.taxpayer.CurTradeType);
  } else {
    // A roll that ran out leaves none in use: offer the next roll of the
    // paper the trade type prints on, not the first code of the list.
    const std::optional<size_t> next = NextRollOfPaper(rows, m_state.taxpayer.CurTradeType);
    // If no listed roll suits the trade type, the first row selected by Reload stays current.
    if (next) SelectRoll(rows[*next].Invoice_NO, rows[*next].Inv_Begin_NO);
    if (m_grid->currentIndex().isValid()) ShowRollKindOfRow(m_grid->currentIndex().row());
  }
  m_btnHandInvoice->setVisible(false);
}

void TFrm_Invoice::ShowRollKindOfRow(int row) {
  const std::vector<RollRow>& rows = m_model->Rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const RollRow& roll = rows[static_cast<size_t>(row)];
  ApplyKind(m_logic.ShowRollKind(roll.Invoice_NO, roll.Inv_Begin_NO));
  ShowTotals();
}

void TFrm_Invoice::ChooseTradeItem(int group, int item) {
  QButtonGroup* items = group == 1 ? m_items1 : m_items2;
  // An exclusive group does not let its checked button be unchecked. With the rule lifted for a
  // moment, item -1 can clear all buttons, since the ids start at 0.
  items->setExclusive(false);
  for (QAbstractButton* button : items->buttons()) button->setChecked(items->id(button) == item);
  items->setExclusive(true);
}

int TFrm_Invoice::CheckedItem(int group) const {
  const QButtonGroup* items = group == 1 ? m_items1 : m_items2;
  // Gives -1 when nothing is checked. A hidden group still reports the item it was last given.
  return items->checkedId();
}

void TFrm_Invoice::ApplyKind(const RollKindView& view) {
  // Both groups are hidden first, so no more than one is visible afterwards, and none for a roll
  // without a choice.
  m_radio1->setVisible(false);
  m_radio2->setVisible(false);
  m_label2->setText(ui::GbkToQString(view.kindText));
  if (view.group != 0) {
    ChooseTradeItem(view.group, view.presetItem);
    (view.group == 1 ? m_radio1 : m_radio2)->setVisible(view.isGroupVisible);
  }
  ShowTemplatePicture(view.tradeType);
}

void TFrm_Invoice::ShowTemplatePicture(int tradeType) {
  const std::string path = m_logic.TemplatePicture(tradeType);
  QPixmap picture;
  if (path.empty() || !picture.load(QString::fromStdString(path))) {
    // Without a usable file the picture is removed; otherwise the one of the previous roll would
    // stay beside the new roll.
    m_image->clear();
    return;
  }
  m_image->setPixmap(picture);
}

void TFrm_Invoice::ShowTotals() {
  const RollRow row = CurrentRow();
  RollTotals totals;
  // Emptied before the test, so a roll without totals shows no figures from the roll before it.
  m_totals->setRowCount(0);
  if (row.Invoice_NO.empty() || !m_logic.FindTotals(row.Invoice_NO, row.Inv_Begin_NO, totals)) return;
  // Amounts are kept in fen, and -1205 is shown as "-12.05". The sign is written separately
  // because the whole part of -5 fen is 0 and would lose it; the result is "-0.05".
  auto yuan = [](int64_t fen) {
    return QString("%1%2.%3")
        .arg(fen < 0 ? "-" : "")
        .arg(std::llabs(fen) / 100)
        .arg(std::llabs(fen) % 100, 2, 10, QChar('0'));
  };
  m_totals->setRowCount(1);
  const QString cells[] = {ui::GbkToQString(totals.Begin_Date), ui::GbkToQString(totals.End_Date),
                           ui::GbkToQString(totals.InvoiceNum), yuan(totals.InvoiceMoneyFen),
                           ui::GbkToQString(totals.RetreatNum), yuan(totals.RetreatMoneyFen),
                           ui::GbkToQString(totals.InvalidNum)};
  // The table takes ownership of the items and deletes them when its rows are removed.
  for (int c = 0; c < 7; ++c) m_totals->setItem(0, c, new QTableWidgetItem(cells[c]));
}

void TFrm_Invoice::BtnSelectInvClick() {
  // A copy, because Reload replaces the model's rows while this roll is still needed to select it
  // again.
  const RollRow selected = CurrentRow();
  const bool isClosing = m_logic.TakeIntoUse(selected, CheckedItem(1), CheckedItem(2));
  if (m_state.window.RollActivated) m_edInvNo->setText(ui::GbkToQString(m_state.invoice.CurInvNo));
  Reload();
  SelectRoll(selected.Invoice_NO, selected.Inv_Begin_NO);
  // Only the text is refreshed. ApplyKind would also set the trade type items back to their preset
  // and undo the operator's choice.
  m_label2->setText(
      ui::GbkToQString(m_logic.ShowRollKind(CurrentRow().Invoice_NO, CurrentRow().Inv_Begin_NO).kindText));
  // Comes last, so that the grid and the labels are up to date before the dialog closes.
  if (isClosing) accept();
}

void TFrm_Invoice::BtnResumeClick() {
  m_logic.Restore();
  Reload();
}

void TFrm_Invoice::btnDownloadFPClick() {
  const std::optional<RollRow> next = m_logic.Download();
  m_progress->setValue(0);
  Reload();
  // After a download that leaves the collector without a roll in use, the suggested roll is taken
  // into use without a further click. If the reloaded grid does not list it, nothing more happens.
  if (next && SelectRoll(next->Invoice_NO, next->Inv_Begin_NO)) {
    // Needed before the next call: it presets the trade type items for this roll, which
    // BtnSelectInvClick reads through CheckedItem.
    ShowRollKindOfRow(m_grid->currentIndex().row());
    BtnSelectInvClick();
  }
}

void TFrm_Invoice::btnDelClick() {
  m_logic.Surrender(CurrentRow());
  Reload();
}

void TFrm_Invoice::BtnHandInvoiceClick() {
  m_logic.HandOut();
  Reload();
}

void TFrm_Invoice::BtnReportClick() { m_logic.ShowReport(); }

void TFrm_Invoice::BtnReadDataClick() {
  // The totals are read for the current roll and just their table is redrawn; the grid and its
  // selection stay untouched.
  m_logic.ReadTotals(CurrentRow());
  ShowTotals();
}

// ---- the questions of the roll commands ----

bool TFrm_Invoice::AskOkCancel(const std::string& textGbk, const std::string& captionGbk) {
  return ui::ShowMessage(textGbk, ui::Buttons::OkCancel, captionGbk, ui::Icon::Question) == ui::Answer::Ok;
}

bool TFrm_Invoice::ConfirmRange(const RangePreset& preset, std::string& beginNo, std::string& endNo) {
  // The dialog works directly on the caller's two strings, so the numbers entered need no copying
  // back.
  return ui::ShowFormModal(
      [&]() -> std::unique_ptr<QDialog> { return std::make_unique<TFrm_InputInv>(preset, m_state, beginNo, endNo); });
}

bool TFrm_Invoice::EnterNetRanges(std::vector<NetRangeRow>& ranges) {
  const std::vector<RollRow> pending = m_logic.PendingRolls();
  // The last 12 characters of the current code are offered, which drops the leading zeros of a
  // code padded to 20 places. Without a current code the selected roll's code is used.
  const std::string code =
      m_state.invoice.CurInvCode.empty() ? CurrentRow().Invoice_NO : LastChars(m_state.invoice.CurInvCode, 12);
  return ui::ShowFormModal(
      [&]() -> std::unique_ptr<QDialog> { return std::make_unique<TFrm_InputNetInv>(pending, code, ranges); });
}

bool TFrm_Invoice::AskRollCount(int& count, std::string& code) {
  return ui::ShowFormModal([&]() -> std::unique_ptr<QDialog> { return std::make_unique<TFrm_RollNum>(count, code); });
}

void TFrm_Invoice::ShowReport() {
  ui::ShowFormModal([this]() -> std::unique_ptr<QDialog> { return std::make_unique<TFrm_ReportInv>(m_logic); });
}

void TFrm_Invoice::Progress(int value, int maximum) {
  // The maximum is set first because QProgressBar ignores a value outside its range: with the
  // default maximum of 100, a value of 200 out of 250 would be dropped.
  m_progress->setMaximum(maximum);
  m_progress->setValue(value);
}

}  // namespace desk
