/*
 * Builds a dialog with one tab per small table, each held as a List with its data set, edits and,
 * except for the seller, a grid. One set of shared buttons serves the tabs: m_current points at
 * the list they act on, and SelectCurrentList moves it to the visible tab unless a row is being
 * edited. FormShow reads the lists afresh, picks the tabs by trade type and starts editing the
 * seller's row. A change then runs from Add or Edit, which set a bookmark, through StoreFields and
 * Post or through Cancel, to Reload and UpdateButtons. Buyers can also be written to a text file
 * or replaced from one, after which their list is reopened.
 */
#include "app/FrmAllInfo.h"

#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>

#include "app/DataUi.h"
#include "app/GbkValidator.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "data/BuyerStore.h"
#include "entry/IssuingDialogs.h"
#include "entry/vehicle/VehicleRules.h"
#include "operations/BuyerFile.h"
#include "text/Gbk.h"

namespace desk {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr char kSellerTable[] = "sys_UserInfo";
constexpr char kBuyerTable[] = "UserNameList";
constexpr char kLevyRateColumn[] = "ZSL";

QPushButton* MakeButton(const char* caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(U(caption), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// A cancelled dialog gives an empty path, which both the export and the import take as the sign to
// stop before opening a file.
std::string FileDialogPath(bool isSave) {
  const QString filter = U("*.txt (*.txt);;*.* (*)");
  const QString path = isSave ? QFileDialog::getSaveFileName(nullptr, {}, U("项目资料.txt"), filter)
                              : QFileDialog::getOpenFileName(nullptr, {}, {}, filter);
  return path.toStdString();
}

// Expects text already in GBK, unlike AskYesNo below, which takes UTF-8 and converts it. Serves
// for results as well as for failures.
void Warn(const std::string& textGbk) {
  ui::ShowMessage(textGbk, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
}

// Only an explicit Yes counts; closing the question in another way means no.
bool AskYesNo(const char* questionUtf8) {
  return ui::ShowMessage(k7text::Gbk(questionUtf8), ui::Buttons::YesNo, k7text::Gbk("确认"), ui::Icon::Question) ==
         ui::Answer::Yes;
}

}  // namespace

TFrm_AllInfo::TFrm_AllInfo(TDm_Tax& dm, SessionState& state, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_state(state) {
  setObjectName("Frm_AllInfo");
  setWindowTitle(U("常用信息管理"));
  AskFilePath = FileDialogPath;
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  // AddList returns references into this vector, m_current points into it, and seller is still
  // used after two more lists are added. Growth would move the elements and leave all of these
  // dangling. Seven lists fit into the eight places; raise the number before adding a ninth.
  m_lists.reserve(8);
  AddList("CPXH", "厂牌型号信息", "ID", {{"CPXH", "厂牌型号"}}, true);
  AddList("CLLX", "车辆类型信息", "ID", {{"CLLX", "车辆类型"}}, true);
  AddList("CDXX", "产地信息", "ID", {{"CDName", "产地信息"}}, true);
  List& buyers = AddList(
      kBuyerTable, "购货单位(人)信息", "UserName",
      {{"UserName", "单位(个人)名称"}, {"UserID", "身份证号码/组织机构代码"}, {"String1", "地址"}, {"String2", "电话"}},
      true);
  List& seller = AddList(kSellerTable, "销货单位信息", "",
                         {{"Tax_NO", "纳税识别号"},
                          {"Comp_Name", "纳税人名称"},
                          {"Tel", "电话"},
                          {"Addr", "地址"},
                          {"Bank", "开户银行"},
                          {"Account", "账号"},
                          {"Station_NO", "主管税务机关代码"},
                          {"StationName", "主管税务机关名称"},
                          {kLevyRateColumn, "征收税率"}},
                         false);
  AddList("CGS", "车管所信息", "ID", {{"CGS", "车管所"}}, true);
  AddList("JYDW", "经营/拍卖单位信息", "ID",
          {{"UserName", "经营/拍卖单位"},
           {"UserADDr", "经营单位地址"},
           {"UserID", "纳税人识别号"},
           {"UserZH", "开户银行/账号"},
           {"UserDH", "电话"}},
          true);

  // The seller's number, name and tax office come from the card: shown only.
  for (Field& field : seller.fields) {
    field.isReadOnly = field.column == "Tax_NO" || field.column == "Comp_Name" || field.column == "Station_NO";
    // The levy rate gets its own validator in place of the one AddList set. It lets "12.5" through
    // and stops "1.2.5", but it also accepts an empty text or a lone point, so the value itself is
    // checked later in DBEdit9Exit.
    if (field.column == kLevyRateColumn) {
      DBEdit9 = field.edit;
      DBEdit9->setObjectName("DBEdit9");
      // Digits and one point; a second point is swallowed.
      DBEdit9->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*\\.?[0-9]*"), DBEdit9));
      // Sends the edit's events through eventFilter, which handles Enter and the check on leaving.
      DBEdit9->installEventFilter(this);
    }
  }
  // The seller's navigator: edit, post and cancel only.
  auto* navigator = new QHBoxLayout;
  struct Nav {
    const char* name;
    const char* hint;
    void (TFrm_AllInfo::*handler)();
  } const navs[] = {{"nbEdit", "编辑", &TFrm_AllInfo::BtnEditClick},
                    {"nbPost", "保存", &TFrm_AllInfo::BtnSaveClick},
                    {"nbCancel", "取消", &TFrm_AllInfo::BtnCancelClick}};
  for (const Nav& nav : navs) {
    QPushButton* button = MakeButton(nav.hint, nav.name, seller.page);
    button->setToolTip(U(nav.hint));
    navigator->addWidget(button);
    // The handler is copied into the lambda because navs is a local array that is gone once the
    // constructor returns.
    connect(button, &QPushButton::clicked, this, [this, handler = nav.handler] {
      ui::RunGuarded([this, handler] {
        // The navigator belongs to the seller's row, whichever list the
        // shared buttons were on.
        if (!m_current || !IsEditing(*m_current)) m_current = ListOf(kSellerTable);
        (this->*handler)();
      });
    });
  }
  navigator->addStretch();
  // The cast relies on AddList giving each page a QVBoxLayout. Position 0 puts the navigator above
  // the fields.
  static_cast<QVBoxLayout*>(seller.page->layout())->insertLayout(0, navigator);

  FlatButton2 = MakeButton("导出数据[&R]", "FlatButton2", buyers.page);
  BtnLoadRecord = MakeButton("导入数据[&R]", "BtnLoadRecord", buyers.page);
  auto* fileButtons = new QHBoxLayout;
  fileButtons->addWidget(FlatButton2);
  fileButtons->addWidget(BtnLoadRecord);
  fileButtons->addStretch();
  static_cast<QVBoxLayout*>(buyers.page->layout())->addLayout(fileButtons);
  connect(FlatButton2, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { FlatButton2Click(); }); });
  connect(BtnLoadRecord, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BtnLoadRecordClick(); }); });

  auto* buttons = new QWidget(this);
  PBrowse = new QWidget(buttons);
  PSave = new QWidget(buttons);
  BtnSave = MakeButton("保存(&S)", "BtnSave", PSave);
  BtnCancel = MakeButton("取消(&C)", "BtnCancel", PSave);
  BtnAdd = MakeButton("添加(&A)", "BtnAdd", PBrowse);
  BtnEdit = MakeButton("编辑(&E)", "BtnEdit", PBrowse);
  BtnDelete = MakeButton("删除(&D)", "BtnDelete", PBrowse);
  BtnClose = MakeButton("关闭(&X)", "BtnClose", PBrowse);
  auto* saveLayout = new QHBoxLayout(PSave);
  saveLayout->addWidget(BtnSave);
  saveLayout->addWidget(BtnCancel);
  auto* browseLayout = new QHBoxLayout(PBrowse);
  for (QPushButton* b : {BtnAdd, BtnEdit, BtnDelete, BtnClose}) browseLayout->addWidget(b);
  auto* buttonLayout = new QHBoxLayout(buttons);
  buttonLayout->addStretch();
  buttonLayout->addWidget(PSave);
  buttonLayout->addWidget(PBrowse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addWidget(buttons);

  auto guarded = [this](void (TFrm_AllInfo::*handler)()) {
    return [this, handler] { ui::RunGuarded([this, handler] { (this->*handler)(); }); };
  };
  connect(BtnAdd, &QPushButton::clicked, this, guarded(&TFrm_AllInfo::BtnAddClick));
  connect(BtnEdit, &QPushButton::clicked, this, guarded(&TFrm_AllInfo::BtnEditClick));
  connect(BtnDelete, &QPushButton::clicked, this, guarded(&TFrm_AllInfo::BtnDeleteClick));
  connect(BtnSave, &QPushButton::clicked, this, guarded(&TFrm_AllInfo::BtnSaveClick));
  connect(BtnCancel, &QPushButton::clicked, this, guarded(&TFrm_AllInfo::BtnCancelClick));
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Connected last on purpose: a tab widget selects a current tab as soon as the first one is
  // added, and PageControl1Change needs the shared buttons to exist.
  connect(PageControl1, &QTabWidget::currentChanged, this, guarded(&TFrm_AllInfo::PageControl1Change));
  resize(760, 520);
}

// Creates one tab from a column table that feeds both the edits and the grid headers, so the two
// stay in the same order. The tab order is the order of the calls. The returned reference holds
// only while m_lists does not reallocate.
TFrm_AllInfo::List& TFrm_AllInfo::AddList(const char* table, const char* caption, const char* orderBy,
                                          const std::vector<std::pair<const char*, const char*>>& columns,
                                          bool hasGrid) {
  List& list = m_lists.emplace_back();
  list.table = table;
  list.orderBy = orderBy;
  list.data = m_dm.Table(table);
  list.page = new QWidget(PageControl1);
  list.page->setObjectName(QString("ts") + table);
  auto* pageLayout = new QVBoxLayout(list.page);
  auto* fields = new QFormLayout;
  std::vector<GridColumn> gridColumns;
  for (const auto& [column, label] : columns) {
    auto* edit = new QLineEdit(list.page);
    edit->setObjectName(QString("ed") + table + "_" + column);
    // Stays 0 when the table has no data set or the column is not defined in it; otherwise it is
    // the column's defined width.
    size_t limit = 0;
    if (list.data) {
      if (const db::ColumnDef* def = list.data->Table().Column(column)) limit = static_cast<size_t>(def->width);
    }
    edit->setValidator(new GbkListValidator(edit, limit));
    fields->addRow(U(label), edit);
    list.fields.push_back({column, edit, false});
    gridColumns.push_back({column, U(label)});
  }
  if (hasGrid) {
    list.grid = new QTableView(list.page);
    list.grid->setObjectName(QString("grid") + table);
    list.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    list.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    list.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.grid->horizontalHeader()->setStretchLastSection(true);
    list.model = new DatasetGridModel(list.grid);
    list.model->SetColumns(std::move(gridColumns));
    list.grid->setModel(list.model);
    pageLayout->addWidget(list.grid, 1);
    // The handler keeps the list's position and looks it up when the signal comes, so it does not
    // depend on the element's address.
    const size_t index = m_lists.size() - 1;
    connect(list.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, index](const QModelIndex& current) {
              List& l = m_lists[index];
              // Moving the data set during an edit would leave the row being edited, so the signal
              // is ignored then.
              if (!l.data || IsEditing(l) || !current.isValid()) return;
              l.data->MoveTo(static_cast<size_t>(current.row()));
              LoadFields(l);
            });
  }
  pageLayout->addLayout(fields);
  // With no grid to take the spare height, the stretch keeps the fields together at the top.
  if (!hasGrid) pageLayout->addStretch();
  PageControl1->addTab(list.page, U(caption));
  return list;
}

// Table names are compared exactly, and an unknown one gives null. The pointer leads into m_lists
// and is what m_current holds.
TFrm_AllInfo::List* TFrm_AllInfo::ListOf(const std::string& table) {
  for (List& list : m_lists) {
    if (list.table == table) return &list;
  }
  return nullptr;
}

const TFrm_AllInfo::List* TFrm_AllInfo::ListOf(const std::string& table) const {
  for (const List& list : m_lists) {
    if (list.table == table) return &list;
  }
  return nullptr;
}

bool TFrm_AllInfo::IsEditing(const List& list) {
  return list.data &&
         (list.data->GetState() == db::Dataset::State::Edit || list.data->GetState() == db::Dataset::State::Insert);
}

std::string TFrm_AllInfo::CurrentListName() const { return m_current ? m_current->table : std::string(); }

QLineEdit* TFrm_AllInfo::FieldEdit(const std::string& table, const std::string& column) const {
  const List* list = ListOf(table);
  if (!list) return nullptr;
  for (const Field& field : list->fields) {
    if (field.column == column) return field.edit;
  }
  return nullptr;
}

// Null has two meanings here: there is no such table, or the table is the seller's, which has no
// grid.
QTableView* TFrm_AllInfo::Grid(const std::string& table) const {
  const List* list = ListOf(table);
  return list ? list->grid : nullptr;
}

QWidget* TFrm_AllInfo::Page(const std::string& table) const {
  const List* list = ListOf(table);
  return list ? list->page : nullptr;
}

void TFrm_AllInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_isShown) return;
  m_isShown = true;
  ui::RunGuarded([this] { FormShow(); });
}

// FormShow puts the seller's row into editing, so closing without saving normally meets an open
// edit; it is dropped here. The data sets themselves stay open, and Reopen closes them before it
// reads again.
void TFrm_AllInfo::done(int result) {
  ui::RunGuarded([this] {
    for (List& list : m_lists) {
      if (IsEditing(list)) list.data->Cancel();
    }
  });
  QDialog::done(result);
}

// Handles two events of the levy rate edit. Enter moves to the next control and is consumed, so
// the dialog does not act on it as well. Losing the focus checks the rate, but only while the
// seller's row is being edited; the event itself still goes on to the edit.
bool TFrm_AllInfo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBEdit9) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        focusNextChild();
        return true;
      }
    }
    if (event->type() == QEvent::FocusOut && m_current && m_current->table == kSellerTable && IsEditing(*m_current)) {
      ui::RunGuarded([this] { DBEdit9Exit(); });
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Reads the table anew in the order cancel, close, open. It throws away an edit in progress, which
// is why the import and the export test IsEditing before calling it.
void TFrm_AllInfo::Reopen(List& list) {
  if (!list.data) return;
  if (IsEditing(list)) list.data->Cancel();
  if (list.data->IsOpen()) list.data->Close();
  list.data->Open({}, {}, list.orderBy);
  Reload(list);
}

void TFrm_AllInfo::Reload(List& list) {
  if (!list.data) return;
  // The seller's list has no model, so for it only the edits are refreshed.
  if (list.model) {
    list.model->Reload(*list.data);
    if (list.data->RecordCount() > 0) {
      // Blocked because selectRow would otherwise raise currentRowChanged and move the data set
      // and load the fields a second time.
      list.grid->selectionModel()->blockSignals(true);
      list.grid->selectRow(static_cast<int>(list.data->RecNo()));
      list.grid->selectionModel()->blockSignals(false);
    }
  }
  LoadFields(list);
}

void TFrm_AllInfo::LoadFields(List& list) {
  // An appended row counts as a row even when the table is empty, so the editing state is tested
  // before the end of the data. With no row at all the edits are cleared, leaving nothing of the
  // previous row on show.
  const bool hasRow = list.data && (IsEditing(list) || !list.data->Eof());
  for (Field& field : list.fields) {
    field.edit->setText(hasRow ? ui::GbkToQString(db::AsText(list.data->Field(field.column))) : QString());
  }
}

// The data set must exist and be in editing, which BtnSaveClick checks first. Read-only fields are
// skipped, so their stored values are not rewritten from the screen.
void TFrm_AllInfo::StoreFields(List& list) {
  for (const Field& field : list.fields) {
    if (!field.isReadOnly) list.data->SetField(field.column, ui::QStringToGbk(field.edit->text()));
  }
}

void TFrm_AllInfo::FormShow() {
  for (const char* table : {kBuyerTable, kSellerTable, "CDXX", "CLLX", "CPXH", "CGS", "JYDW"}) {
    if (List* list = ListOf(table)) Reopen(*list);
  }
  m_current = ListOf(kSellerTable);
  // Trade type 6 shows CDXX and hides CGS and JYDW, type 7 does the opposite, and any other type
  // hides all three. The remaining four tabs are shown in each case.
  const int tradeType = m_state.taxpayer.CurTradeType;
  const bool isUsedCar = tradeType == 7;
  PageControl1->setTabVisible(PageControl1->indexOf(Page("CDXX")), tradeType == 6);
  PageControl1->setTabVisible(PageControl1->indexOf(Page("CGS")), isUsedCar);
  PageControl1->setTabVisible(PageControl1->indexOf(Page("JYDW")), isUsedCar);
  PageControl1->setTabText(PageControl1->indexOf(Page(kBuyerTable)),
                           U(isUsedCar ? "买卖方单位/个人信息" : "购货单位(人)信息"));
  PageControl1->setTabText(PageControl1->indexOf(Page(kSellerTable)), U(isUsedCar ? "二手车市场信息" : "销货单位信息"));
  // m_current is already set to the seller, so the tab change need not run PageControl1Change.
  PageControl1->blockSignals(true);
  PageControl1->setCurrentWidget(Page(kSellerTable));
  PageControl1->blockSignals(false);
  // click() does nothing on a disabled button, so BtnEdit must first get its state for the
  // seller's list. If the seller's table has no row, the button is disabled here and the dialog
  // opens in browsing.
  UpdateButtons();
  // The seller's row opens ready for editing.
  BtnEdit->click();
  UpdateButtons();
}

// Keeps m_current during an edit even if another tab is opened. With a buyer being edited and the
// CLLX tab in front, Save and Cancel still act on the buyer's row.
void TFrm_AllInfo::SelectCurrentList() {
  if (m_current && IsEditing(*m_current)) return;
  QWidget* page = PageControl1->currentWidget();
  for (List& list : m_lists) {
    if (list.page == page) m_current = &list;
  }
}

// The shared buttons follow m_current, while the edits and grids follow the state of their own
// list, so switching tabs during an edit does not open a second list for input. The seller's list
// allows neither adding nor deleting.
void TFrm_AllInfo::UpdateButtons() {
  const bool isEditing = m_current && IsEditing(*m_current);
  const bool hasRows = m_current && m_current->data && m_current->data->RecordCount() > 0;
  const bool isSeller = m_current && m_current->table == kSellerTable;
  PBrowse->setVisible(!isEditing);
  PSave->setVisible(isEditing);
  BtnSave->setEnabled(isEditing);
  BtnCancel->setEnabled(isEditing);
  BtnEdit->setEnabled(!isEditing && hasRows);
  BtnAdd->setEnabled(!isEditing && !isSeller);
  BtnDelete->setEnabled(!isEditing && hasRows && !isSeller);
  // Only the row being edited takes input; the grids move while nothing is.
  for (List& list : m_lists) {
    const bool isListEditing = IsEditing(list);
    for (Field& field : list.fields) field.edit->setReadOnly(!isListEditing || field.isReadOnly);
    if (list.grid) list.grid->setEnabled(!isListEditing);
  }
}

void TFrm_AllInfo::PageControl1Change() {
  // Comes first because UpdateButtons reads m_current.
  SelectCurrentList();
  UpdateButtons();
}

void TFrm_AllInfo::BtnAddClick() {
  SelectCurrentList();
  // The seller is refused here as well as by the disabled button, since this public method can
  // also be called directly.
  if (!m_current || !m_current->data || m_current->table == kSellerTable) return;
  db::Dataset& data = *m_current->data;
  if (!data.IsOpen()) data.Open({}, {}, m_current->orderBy);
  // Taken before Append, so that cancelling can return to the row that was current.
  m_current->bookmark = data.RecNo();
  if (data.Append() == db::kDbOk) LoadFields(*m_current);
  UpdateButtons();
  if (!m_current->fields.empty()) m_current->fields.front().edit->setFocus();
}

void TFrm_AllInfo::BtnEditClick() {
  SelectCurrentList();
  if (!m_current || !m_current->data) return;
  db::Dataset& data = *m_current->data;
  if (!data.IsOpen()) data.Open({}, {}, m_current->orderBy);
  // An empty table has no row to edit, and the bookmark is left as it was.
  if (data.RecordCount() == 0) return;
  m_current->bookmark = data.RecNo();
  if (data.Edit() == db::kDbOk) LoadFields(*m_current);
  UpdateButtons();
}

void TFrm_AllInfo::BtnDeleteClick() {
  SelectCurrentList();
  if (!m_current || !m_current->data || m_current->table == kSellerTable || m_current->data->RecordCount() == 0) return;
  if (ui::ShowMessage(k7text::Gbk("确认删除当前记录吗？"), ui::Buttons::OkCancel, k7text::Gbk("确认"),
                      ui::Icon::Question) == ui::Answer::Ok) {
    // The data module asks once more before a row of these lists goes.
    const int rc = m_current->data->Delete();
    // A deletion called off at that second question comes back as kDbAborted, which is the
    // operator's choice and not reported as a failure.
    if (rc != db::kDbOk && rc != db::kDbAborted) ui::ShowDbFailure(k7text::Gbk("写数据库错误！"));
  }
  // Runs after either answer and after a failure, so the grid shows what the table now holds.
  Reload(*m_current);
  UpdateButtons();
  if (BtnAdd->isEnabled()) BtnAdd->setFocus();
}

// Called both when the focus leaves the levy rate and before saving. An accepted rate is written
// back to the edit in the form CheckLevyRateExit returns, and that text is what StoreFields later
// reads. A refused one is reported, gets the focus back and, through the false result, stops the
// save.
bool TFrm_AllInfo::DBEdit9Exit() {
  const LevyRateExit checked = CheckLevyRateExit(ui::QStringToGbk(DBEdit9->text()));
  if (checked.isRefused) {
    ui::ShowMessage(k7text::Gbk("征收率不能小于0！"), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
    DBEdit9->setFocus();
    return false;
  }
  DBEdit9->setText(ui::GbkToQString(checked.text));
  return true;
}

void TFrm_AllInfo::BtnSaveClick() {
  SelectCurrentList();
  if (!m_current || !IsEditing(*m_current)) return;
  // Must come before StoreFields, so that a rate saved without leaving the edit is checked too.
  if (m_current->table == kSellerTable && !DBEdit9Exit()) return;
  db::Dataset& data = *m_current->data;
  StoreFields(*m_current);
  // Noted before Post, because it decides the row to show afterwards: the last one after an
  // append, the bookmarked one after an edit.
  const bool wasAppend = data.GetState() == db::Dataset::State::Insert;
  if (data.Post() != db::kDbOk) {
    // The row stays in editing; the operator is told, not left guessing.
    Warn(k7text::Gbk("写数据库错误！"));
    return;
  }
  if (wasAppend) {
    data.Last();
  } else {
    data.MoveTo(m_current->bookmark);
  }
  Reload(*m_current);
  UpdateButtons();
  if (BtnAdd->isEnabled()) BtnAdd->setFocus();
}

void TFrm_AllInfo::BtnCancelClick() {
  SelectCurrentList();
  if (!m_current || !m_current->data) return;
  m_current->data->Cancel();
  // After cancelling an append to an empty list there is no row to move to.
  if (m_current->data->RecordCount() > 0) m_current->data->MoveTo(m_current->bookmark);
  Reload(*m_current);
  UpdateButtons();
}

void TFrm_AllInfo::FlatButton2Click() {
  if (!AskYesNo("确认要将付款单位信息导出到文本文件么？？？")) return;
  ui::BusyCursor busy;
  const std::string path = AskFilePath ? AskFilePath(true) : std::string();
  if (path.empty()) return;
  std::vector<BuyerRow> rows;
  // Only a negative result is a failure, so an empty list is exported as well. The rows are read
  // before the file is opened, and a failed read therefore leaves an existing file untouched.
  if (BuyerStore(m_dm).List(rows) < 0) {
    Warn(k7text::Gbk("写数据库错误！"));
    return;
  }
  // Binary mode writes the bytes of FormatBuyerFile as they are, with no line end conversion.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << FormatBuyerFile(rows);
  // Closed before the test because closing flushes the buffer, and a full disk may show only then.
  // A failed open or write also leaves the stream in error, so the single check below covers all
  // three.
  out.close();
  if (!out) {
    Warn(k7text::Gbk("导出文件写入失败！"));
    return;
  }
  Warn(ExportDoneMessage(rows.size()));
  // Reopen would cancel an edit in progress, so a buyer being edited is left alone and the list is
  // not refreshed.
  if (List* buyers = ListOf(kBuyerTable); buyers && !IsEditing(*buyers)) Reopen(*buyers);
}

void TFrm_AllInfo::BtnLoadRecordClick() {
  if (!AskYesNo("确认要导入新的付款单位数据文件吗，此操作将覆盖原有数据？？？")) return;
  ui::BusyCursor busy;
  const std::string path = AskFilePath ? AskFilePath(false) : std::string();
  if (path.empty()) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // An unreadable file is no empty list: nothing is replaced.
    Warn(k7text::Gbk("导入文件打开失败！"));
    return;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. The whole file is in memory before the store is handed over.
  const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BuyerStore store(m_dm);
  const BuyerImportResult result = ImportBuyerFile(store, contents);
  // The import words its own outcome, good or bad, and the list is reopened either way to show
  // what the table holds now.
  Warn(result.MessageGbk);
  if (List* buyers = ListOf(kBuyerTable); buyers && !IsEditing(*buyers)) Reopen(*buyers);
}

}  // namespace desk
