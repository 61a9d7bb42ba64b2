/*
 * Shows seven master-data lists as tabs of one dialog and lets the operator edit a row with a
 * shared set of buttons. Each List ties a tab, its edits and an optional grid to a RowEditor from
 * MasterDataFlow; LoadFields copies the current row into the edits and StoreFields copies the
 * edits back before Post. m_current is the list the buttons act on, and it stays put while its row
 * is being edited even if another tab is opened. After a change UpdateButtons sets the buttons,
 * edits and grids from the editing state.
 */
#include "masterdata/ui/FrmAllInfo.h"

#include <QEvent>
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

#include "core/TradeTypeProfile.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/GbkValidator.h"
#include "core/ui/QtGbk.h"
#include "core/ui/RunGuarded.h"
#include "core/ui/UiSeam.h"
#include "entry/IssuingDialogs.h"
#include "entry/vehicle/VehicleRules.h"
#include "text/Gbk.h"

namespace desk {

namespace {

using ui::U;

}  // namespace

TFrm_AllInfo::TFrm_AllInfo(const FormServices& services, QWidget* parent)
    : QDialog(parent), m_flow(*services.Dm), m_state(*services.State) {
  setObjectName("Frm_AllInfo");
  setWindowTitle(U("常用信息管理"));
  // A replaceable function, asked with true for an export path and with false for an import path;
  // an empty path ends the action.
  AskFilePath = ui::TextFileDialogPath;
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  // AddList returns references into m_lists, and m_current points into it, so the vector must not
  // grow past this room. Seven lists are added; more than eight need a larger reserve.
  m_lists.reserve(8);
  using namespace listcol;
  AddList(EditedList::VehicleModels, "厂牌型号信息", {{kSingleText, "厂牌型号"}}, true);
  AddList(EditedList::VehicleTypes, "车辆类型信息", {{kSingleText, "车辆类型"}}, true);
  AddList(EditedList::Origins, "产地信息", {{kSingleText, "产地信息"}}, true);
  List& buyers = AddList(EditedList::Buyers, "购货单位(人)信息",
                         {{kBuyerName, "单位(个人)名称"},
                          {kBuyerId, "身份证号码/组织机构代码"},
                          {kBuyerAddress, "地址"},
                          {kBuyerPhone, "电话"}},
                         true);
  List& seller = AddList(EditedList::Seller, "销货单位信息",
                         {{kSellerTaxNo, "纳税识别号"},
                          {kSellerName, "纳税人名称"},
                          {kSellerPhone, "电话"},
                          {kSellerAddress, "地址"},
                          {kSellerBank, "开户银行"},
                          {kSellerAccount, "账号"},
                          {kSellerOfficeCode, "主管税务机关代码"},
                          {kSellerOfficeName, "主管税务机关名称"},
                          {kSellerLevyRate, "征收税率"}},
                         false);
  AddList(EditedList::VehicleOffices, "车管所信息", {{kSingleText, "车管所"}}, true);
  AddList(EditedList::Dealers, "经营/拍卖单位信息",
          {{kDealerName, "经营/拍卖单位"},
           {kDealerAddress, "经营单位地址"},
           {kDealerTaxNo, "纳税人识别号"},
           {kDealerBankAccount, "开户银行/账号"},
           {kDealerPhone, "电话"}},
          true);

  // The seller's number, name and tax office come from the card: shown only.
  for (Field& field : seller.fields) {
    field.isReadOnly = field.column == kSellerTaxNo || field.column == kSellerName || field.column == kSellerOfficeCode;
    // The levy rate is the one edit checked on leaving. It gets a number validator in place of the
    // width validator from AddList, and the event filter that leads to DBEdit9Exit.
    if (field.column == kSellerLevyRate) {
      DBEdit9 = field.edit;
      DBEdit9->setObjectName("DBEdit9");
      // Digits and one point; a second point is swallowed.
      DBEdit9->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*\\.?[0-9]*"), DBEdit9));
      DBEdit9->installEventFilter(this);
    }
  }
  // The seller's row is edited, saved and cancelled with the shared buttons
  // below, as every list is: a navigator of its own on the tab showed a
  // second save and cancel, and it was not clear which one saved.

  FlatButton2 = ui::MakeButton(buyers.page, "FlatButton2", "导出数据[&T]");
  BtnLoadRecord = ui::MakeButton(buyers.page, "BtnLoadRecord", "导入数据[&R]");
  auto* fileButtons = new QHBoxLayout;
  fileButtons->addWidget(FlatButton2);
  fileButtons->addWidget(BtnLoadRecord);
  fileButtons->addStretch();
  // The cast holds because AddList gives every page a QVBoxLayout.
  static_cast<QVBoxLayout*>(buyers.page->layout())->addLayout(fileButtons);
  connect(FlatButton2, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { FlatButton2Click(); }); });
  connect(BtnLoadRecord, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BtnLoadRecordClick(); }); });

  auto* buttons = new QWidget(this);
  // Both panels sit in the same row, and UpdateButtons shows one of them at a time: save and
  // cancel while a row is edited, the others otherwise.
  PBrowse = new QWidget(buttons);
  PSave = new QWidget(buttons);
  BtnSave = ui::MakeButton(PSave, "BtnSave", "保存(&S)");
  BtnCancel = ui::MakeButton(PSave, "BtnCancel", "取消(&C)");
  BtnAdd = ui::MakeButton(PBrowse, "BtnAdd", "添加(&A)");
  BtnEdit = ui::MakeButton(PBrowse, "BtnEdit", "编辑(&E)");
  BtnDelete = ui::MakeButton(PBrowse, "BtnDelete", "删除(&D)");
  BtnClose = ui::MakeButton(PBrowse, "BtnClose", "关闭(&X)");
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

  // Turns a handler into a slot that runs inside RunGuarded, so each button does not need its own
  // wrapper.
  auto guarded = [this](void (TFrm_AllInfo::*handler)()) {
    return [this, handler] { ui::RunGuarded([this, handler] { (this->*handler)(); }); };
  };
  connect(BtnAdd, &QPushButton::clicked, this, guarded(&TFrm_AllInfo::BtnAddClick));
  connect(BtnEdit, &QPushButton::clicked, this, guarded(&TFrm_AllInfo::BtnEditClick));
  connect(BtnDelete, &QPushButton::clicked, this, guarded(&TFrm_AllInfo::BtnDeleteClick));
  connect(BtnSave, &QPushButton::clicked, this, guarded(&TFrm_AllInfo::BtnSaveClick));
  connect(BtnCancel, &QPushButton::clicked, this, guarded(&TFrm_AllInfo::BtnCancelClick));
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Connected after the tabs are in: the first addTab changes the current tab, and
  // PageControl1Change would otherwise run during construction.
  connect(PageControl1, &QTabWidget::currentChanged, this, guarded(&TFrm_AllInfo::PageControl1Change));
  resize(760, 520);
}

// Builds one tab from a column table: the first of each pair is the column's index in the
// RowEditor, the second its label. The grid takes its columns from the same pairs, so edits and
// grid show the same columns in the same order. Without a grid, `grid` and `model` are not set
// here, and their users test them first.
TFrm_AllInfo::List& TFrm_AllInfo::AddList(EditedList id, const char* caption,
                                          const std::vector<std::pair<size_t, const char*>>& columns, bool hasGrid) {
  List& list = m_lists.emplace_back();
  list.id = id;
  list.data = m_flow.Rows(id);
  list.name = list.data->ListName();
  const QString name = QString::fromStdString(list.name);
  list.page = new QWidget(PageControl1);
  list.page->setObjectName("ts" + name);
  auto* pageLayout = new QVBoxLayout(list.page);
  auto* fields = new QFormLayout;
  std::vector<GridColumn> gridColumns;
  for (const auto& [column, label] : columns) {
    const std::string columnName = list.data->ColumnName(column);
    auto* edit = new QLineEdit(list.page);
    edit->setObjectName("ed" + name + "_" + QString::fromStdString(columnName));
    edit->setValidator(new GbkValidator(edit, list.data->ColumnWidth(column)));
    fields->addRow(U(label), edit);
    list.fields.push_back({column, columnName, edit, false});
    gridColumns.push_back({column, U(label)});
  }
  if (hasGrid) {
    list.grid = new QTableView(list.page);
    list.grid->setObjectName("grid" + name);
    list.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    list.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    list.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.grid->horizontalHeader()->setStretchLastSection(true);
    list.model = new ListGridModel(list.grid);
    list.model->SetColumns(std::move(gridColumns));
    list.grid->setModel(list.model);
    pageLayout->addWidget(list.grid, 1);
    // The slot keeps the index and looks the list up each time, so it does not depend on a
    // reference into the vector.
    const size_t index = m_lists.size() - 1;
    connect(list.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, index](const QModelIndex& current) {
              List& l = m_lists[index];
              // While a row is edited the move is dropped, because LoadFields would write over the
              // typed text.
              if (!l.data || IsEditing(l) || !current.isValid()) return;
              l.data->MoveTo(static_cast<size_t>(current.row()));
              LoadFields(l);
            });
  }
  pageLayout->addLayout(fields);
  if (!hasGrid) pageLayout->addStretch();
  PageControl1->addTab(list.page, U(caption));
  return list;
}

TFrm_AllInfo::List* TFrm_AllInfo::ListOf(const std::string& name) {
  for (List& list : m_lists) {
    if (list.name == name) return &list;
  }
  return nullptr;
}

// Names are compared exactly; null when no list has the name, which FieldEdit, Grid and Page pass
// on as a null widget.
const TFrm_AllInfo::List* TFrm_AllInfo::ListOf(const std::string& name) const {
  for (const List& list : m_lists) {
    if (list.name == name) return &list;
  }
  return nullptr;
}

TFrm_AllInfo::List* TFrm_AllInfo::ListOf(EditedList id) {
  for (List& list : m_lists) {
    if (list.id == id) return &list;
  }
  return nullptr;
}

QWidget* TFrm_AllInfo::Page(EditedList id) {
  const List* list = ListOf(id);
  return list ? list->page : nullptr;
}

bool TFrm_AllInfo::IsEditing(const List& list) { return list.data && list.data->IsEditing(); }

std::string TFrm_AllInfo::CurrentListName() const { return m_current ? m_current->name : std::string(); }

QLineEdit* TFrm_AllInfo::FieldEdit(const std::string& table, const std::string& column) const {
  const List* list = ListOf(table);
  if (!list) return nullptr;
  for (const Field& field : list->fields) {
    if (field.name == column) return field.edit;
  }
  return nullptr;
}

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
  // Only the first showing opens the lists; a later one keeps the rows, tab and buttons as they
  // are.
  if (!m_shown.IsFirst()) return;
  ui::RunGuarded([this] { FormShow(); });
}

// Accept, reject and the window's close all come through here, so a row still in editing is
// cancelled however the dialog ends. Typed text not saved by then is lost.
void TFrm_AllInfo::done(int result) {
  ui::RunGuarded([this] {
    for (List& list : m_lists) {
      if (IsEditing(list)) list.data->Cancel();
    }
  });
  QDialog::done(result);
}

bool TFrm_AllInfo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBEdit9) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Moving the focus raises FocusOut, which runs the rate check below. The key is swallowed,
        // since the dialog would otherwise press its default button on Enter.
        focusNextChild();
        return true;
      }
    }
    // Checked only while the seller's row is being edited, so leaving the read-only edit never
    // brings up the warning.
    if (event->type() == QEvent::FocusOut && m_current && m_current->id == EditedList::Seller &&
        IsEditing(*m_current)) {
      ui::RunGuarded([this] { DBEdit9Exit(); });
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrm_AllInfo::Reopen(List& list) {
  if (!list.data) return;
  list.data->Open();
  Reload(list);
}

void TFrm_AllInfo::Reload(List& list) {
  if (!list.data) return;
  if (list.model) {
    list.model->Reload(*list.data);
    if (list.data->RowCount() > 0) {
      // Selecting the row would fire currentRowChanged and with it MoveTo and LoadFields; the row
      // is current already and LoadFields follows below.
      list.grid->selectionModel()->blockSignals(true);
      list.grid->selectRow(static_cast<int>(list.data->Current()));
      list.grid->selectionModel()->blockSignals(false);
    }
  }
  LoadFields(list);
}

void TFrm_AllInfo::LoadFields(List& list) {
  for (Field& field : list.fields) {
    field.edit->setText(list.data ? ui::GbkToQString(list.data->Text(field.column)) : QString());
  }
}

void TFrm_AllInfo::StoreFields(List& list) {
  for (const Field& field : list.fields) {
    // The read-only fields hold the card's values and are left out, so a save never sets them from
    // the edits.
    if (!field.isReadOnly) list.data->SetText(field.column, ui::QStringToGbk(field.edit->text()));
  }
}

void TFrm_AllInfo::FormShow() {
  for (EditedList id : {EditedList::Buyers, EditedList::Seller, EditedList::Origins, EditedList::VehicleTypes,
                        EditedList::VehicleModels, EditedList::VehicleOffices, EditedList::Dealers}) {
    if (List* list = ListOf(id)) Reopen(*list);
  }
  // Set by hand, since the tab change signal is blocked below; UpdateButtons and the click on
  // BtnEdit depend on it.
  m_current = ListOf(EditedList::Seller);
  const FamilyRow& family = FamilyRowOfType(m_state.taxpayer.CurTradeType);
  const bool isUsedCar = family.hasUsedCarLists;
  // Tabs are hidden, not removed, so each list keeps its page and is opened above whatever the
  // trade type.
  PageControl1->setTabVisible(PageControl1->indexOf(Page(EditedList::Origins)), family.hasOriginList);
  PageControl1->setTabVisible(PageControl1->indexOf(Page(EditedList::VehicleOffices)), isUsedCar);
  PageControl1->setTabVisible(PageControl1->indexOf(Page(EditedList::Dealers)), isUsedCar);
  PageControl1->setTabText(PageControl1->indexOf(Page(EditedList::Buyers)),
                           U(isUsedCar ? "买卖方单位/个人信息" : "购货单位(人)信息"));
  PageControl1->setTabText(PageControl1->indexOf(Page(EditedList::Seller)),
                           U(isUsedCar ? "二手车市场信息" : "销货单位信息"));
  PageControl1->blockSignals(true);
  PageControl1->setCurrentWidget(Page(EditedList::Seller));
  PageControl1->blockSignals(false);
  // Has to run before the click that follows: click() does nothing on a disabled button, and this
  // call enables BtnEdit when the seller's list has a row. With no row the form stays in browsing.
  UpdateButtons();
  // The seller's row opens ready for editing.
  BtnEdit->click();
  UpdateButtons();
}

void TFrm_AllInfo::SelectCurrentList() {
  // An open edit pins m_current: with the tab changed, save and cancel still go to the row being
  // edited.
  if (m_current && IsEditing(*m_current)) return;
  QWidget* page = PageControl1->currentWidget();
  for (List& list : m_lists) {
    if (list.page == page) m_current = &list;
  }
}

void TFrm_AllInfo::UpdateButtons() {
  const bool isEditing = m_current && IsEditing(*m_current);
  const bool hasRows = m_current && m_current->data && m_current->data->RowCount() > 0;
  const bool isSeller = m_current && m_current->id == EditedList::Seller;
  PBrowse->setVisible(!isEditing);
  PSave->setVisible(isEditing);
  BtnSave->setEnabled(isEditing);
  BtnCancel->setEnabled(isEditing);
  BtnEdit->setEnabled(!isEditing && hasRows);
  // The seller's list can be edited but not added to or deleted from. Adding works on an empty
  // list, while BtnEdit and BtnDelete also need a row to act on.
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
  SelectCurrentList();
  UpdateButtons();
}

void TFrm_AllInfo::BtnAddClick() {
  SelectCurrentList();
  if (!m_current || !m_current->data || m_current->id == EditedList::Seller) return;
  RowEditor& data = *m_current->data;
  if (!data.IsOpen()) data.Open();
  // The row to go back to when the append is cancelled; it must be taken before Append moves to
  // the new row.
  m_current->bookmark = data.Current();
  if (data.Append() == RowEditor::Result::Done) LoadFields(*m_current);
  UpdateButtons();
  if (!m_current->fields.empty()) m_current->fields.front().edit->setFocus();
}

void TFrm_AllInfo::BtnEditClick() {
  SelectCurrentList();
  if (!m_current || !m_current->data) return;
  RowEditor& data = *m_current->data;
  if (!data.IsOpen()) data.Open();
  if (data.RowCount() == 0) return;
  m_current->bookmark = data.Current();
  if (data.Edit() == RowEditor::Result::Done) LoadFields(*m_current);
  UpdateButtons();
}

void TFrm_AllInfo::BtnDeleteClick() {
  SelectCurrentList();
  if (!m_current || !m_current->data || m_current->id == EditedList::Seller || m_current->data->RowCount() == 0) return;
  if (ui::ShowMessage(base::text::Gbk("确认删除当前记录吗？"), ui::Buttons::OkCancel, base::text::Gbk("确认"),
                      ui::Icon::Question) == ui::Answer::Ok) {
    // The data module asks once more before a row of these lists goes.
    if (m_current->data->Delete() == RowEditor::Result::Failed) ui::ShowDbFailure(base::text::Gbk("写数据库错误！"));
  }
  // Runs after a declined question, a failure and a delete alike, so the grid and the edits show
  // what the data holds now.
  Reload(*m_current);
  UpdateButtons();
  if (BtnAdd->isEnabled()) BtnAdd->setFocus();
}

// Checks the rate and puts the text CheckLevyRateExit returns into the edit. False when it is
// refused: the operator gets the warning, the focus goes back to the edit and a save in progress
// stops.
bool TFrm_AllInfo::DBEdit9Exit() {
  const LevyRateExit checked = CheckLevyRateExit(ui::QStringToGbk(DBEdit9->text()));
  if (checked.isRefused) {
    ui::ShowMessage(base::text::Gbk("征收率不能小于0！"), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
    DBEdit9->setFocus();
    return false;
  }
  DBEdit9->setText(ui::GbkToQString(checked.text));
  return true;
}

void TFrm_AllInfo::BtnSaveClick() {
  SelectCurrentList();
  if (!m_current || !IsEditing(*m_current)) return;
  // Checked again here because the check on FocusOut cannot stop the click that follows it. It
  // also comes before StoreFields, which then takes the rate as the check left it.
  if (m_current->id == EditedList::Seller && !DBEdit9Exit()) return;
  RowEditor& data = *m_current->data;
  StoreFields(*m_current);
  // Read before Post, which ends the append when it succeeds.
  const bool wasAppend = data.GetMode() == RowEditor::Mode::Append;
  if (data.Post() != RowEditor::Result::Done) {
    // The row stays in editing; the operator is told, not left guessing.
    ui::WarnBox(base::text::Gbk("写数据库错误！"));
    return;
  }
  // After an append the last row becomes current, after an edit the row that was edited.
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
  // Cancelling an add to a list without rows leaves it empty, and then there is no row to go back
  // to.
  if (m_current->data->RowCount() > 0) m_current->data->MoveTo(m_current->bookmark);
  Reload(*m_current);
  UpdateButtons();
}

void TFrm_AllInfo::FlatButton2Click() {
  if (!ui::AskYesNo("确认要将付款单位信息导出到文本文件么？？？")) return;
  ui::BusyCursor busy;
  const std::string path = AskFilePath ? AskFilePath(true) : std::string();
  if (path.empty()) return;
  size_t count = 0;
  switch (m_flow.ExportBuyers(path, count)) {
    case MasterDataFlow::FileResult::ReadFailed:
      ui::WarnBox(base::text::Gbk("写数据库错误！"));
      return;
    case MasterDataFlow::FileResult::WriteFailed:
      ui::WarnBox(base::text::Gbk("导出文件写入失败！"));
      return;
    case MasterDataFlow::FileResult::Done:
      break;
  }
  ui::WarnBox(ExportDoneMessage(count));
  if (List* buyers = ListOf(EditedList::Buyers); buyers && !IsEditing(*buyers)) Reopen(*buyers);
}

void TFrm_AllInfo::BtnLoadRecordClick() {
  if (!ui::AskYesNo("确认要导入新的付款单位数据文件吗，此操作将覆盖原有数据？？？")) return;
  ui::BusyCursor busy;
  const std::string path = AskFilePath ? AskFilePath(false) : std::string();
  if (path.empty()) return;
  // The text comes back for success and for failure alike, so the box is shown either way, and the
  // list is then opened again unless one of its rows is being edited.
  ui::WarnBox(m_flow.ImportBuyersFrom(path));
  if (List* buyers = ListOf(EditedList::Buyers); buyers && !IsEditing(*buyers)) Reopen(*buyers);
}

}  // namespace desk
