/*
 * Puts five dialogs on screen: the three-step device initialisation, the module self-test, the
 * department list with its edit dialog, and the unit editor. The dialogs hold no business rules
 * beyond field checks; a click gathers the widgets' text, turns it into GBK, hands it to the
 * dialog's flow object and then shows what came back. The first two talk to the user through a
 * seam object that their flow is built on, the department dialogs share one DepartmentFlow, and
 * the unit editor plugs its loading, storing and saving into the TEditForm framework. After each
 * command the view is refreshed from the flow, so the flow stays the source of truth.
 */
#include "device/ui/FrmDeviceForms.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/ui/GbkValidator.h"
#include "core/ui/CommonUi.h"
#include "core/ui/QtGbk.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/UiSeam.h"
#include "device/ui/SeamDeviceUi.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using ui::U;

}  // namespace

// ---- TFrm_InitMac ----

TFrm_InitMac::TFrm_InitMac(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_seam(ui::DeviceSeamFor(services)),
      m_flow(*services.Dm, *services.State, *m_seam, *services.Backup, services.DataRoot) {
  // m_flow is initialised from *m_seam, so the class has to declare m_seam before m_flow; swapping
  // the two members would dereference a pointer that is not set yet.
  setObjectName("TFrm_InitMac");
  setWindowTitle(U("初始化"));
  BtnInitMac = ui::MakeButton(this, "BtnInitMac", "初始化COM设备[&I]", ui::EnterPresses::AsQtDoes);
  BtnImportHID = ui::MakeButton(this, "BtnImportHID", "导入HID设备[&H]", ui::EnterPresses::AsQtDoes);
  BtnClearMAC = ui::MakeButton(this, "BtnClearMAC", "COM设备清机[&M]", ui::EnterPresses::AsQtDoes);
  BtnClose = ui::MakeButton(this, "BtnClose", "返回[&C]", ui::EnterPresses::AsQtDoes);
  lbinfo = new QLabel(this);
  lbinfo->setObjectName("lbinfo");
  lbinfo->setWordWrap(true);
  lbinfo->setMinimumHeight(48);
  auto* steps = new QGridLayout;
  steps->addWidget(new QLabel(U("第一步："), this), 0, 0);
  steps->addWidget(BtnInitMac, 0, 1);
  steps->addWidget(new QLabel(U("第二步："), this), 1, 0);
  steps->addWidget(BtnImportHID, 1, 1);
  steps->addWidget(new QLabel(U("第三步："), this), 2, 0);
  steps->addWidget(BtnClearMAC, 2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(steps);
  layout->addWidget(lbinfo);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(BtnClose);
  layout->addLayout(bottom);
  resize(420, 260);
  // setText alone only schedules a paint, and a step started by a click keeps the event loop
  // waiting until it returns. repaint draws each message at once, so the user can follow the step
  // while it runs.
  m_flow.OnInfo = [this](const std::string& text) {
    lbinfo->setText(ui::GbkToQString(text));
    lbinfo->repaint();
  };
  connect(BtnInitMac, &QPushButton::clicked, this, [this] { BtnInitMacClick(); });
  connect(BtnImportHID, &QPushButton::clicked, this, [this] { BtnImportHIDClick(); });
  connect(BtnClearMAC, &QPushButton::clicked, this, [this] { BtnClearMACClick(); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { reject(); });
}

// Qt can send show events again, for example when a minimised window is restored. The m_shown
// guard keeps those from calling m_flow.Show() a second time in the middle of the steps.
void TFrm_InitMac::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_shown.IsFirst()) return;
  FormShow();
}

// Compares the flow's step with 1, 2 and 3, so at most one button is enabled: step 2 leaves just
// BtnImportHID usable, and a value outside 1 to 3 disables all three. It has to run after every
// flow call that may move the step.
void TFrm_InitMac::EnableStep() {
  BtnInitMac->setEnabled(m_flow.Step() == 1);
  BtnImportHID->setEnabled(m_flow.Step() == 2);
  BtnClearMAC->setEnabled(m_flow.Step() == 3);
}

void TFrm_InitMac::FormShow() {
  m_flow.Show();
  EnableStep();
}

// The outcome is not looked at here. EnableStep reads the step again, so if the flow did not
// advance, the same button stays enabled and the step can be repeated.
void TFrm_InitMac::BtnInitMacClick() {
  m_flow.InitComDevice();
  EnableStep();
}

void TFrm_InitMac::BtnImportHIDClick() {
  m_flow.ImportHid();
  EnableStep();
}

void TFrm_InitMac::BtnClearMACClick() {
  m_flow.ClearCom();
  EnableStep();
}

// ---- TFrm_Test ----

TFrm_Test::TFrm_Test(const FormServices& services, QWidget* parent)
    : QDialog(parent), m_seam(ui::DeviceSeamFor(services)), m_flow(*services.State, *m_seam) {
  setObjectName("TFrm_Test");
  setWindowTitle(U("自检程序"));
  auto* group = new QGroupBox(U("选择检测模块"), this);
  group->setObjectName("rdCheck");
  rdCheck = new QButtonGroup(this);
  auto* items = new QVBoxLayout(group);
  // The button ids 0 to 4 are the numeric values of SelfTestModule. BitBtn1Click casts the checked
  // id straight back to the enum, so the enum's order and this range have to change together.
  for (int i = 0; i < 5; ++i) {
    auto* radio = new QRadioButton(ui::GbkToQString(SelfTestItemText(static_cast<SelfTestModule>(i))), group);
    radio->setObjectName(QString("rdCheck%1").arg(i));
    rdCheck->addButton(radio, i);
    items->addWidget(radio);
  }
  // One button is checked from the start and the group is exclusive, so checkedId() does not
  // answer -1 when the test is run.
  rdCheck->button(0)->setChecked(true);
  PanelSize = new QWidget(this);
  PanelSize->setObjectName("PanelSize");
  auto* grid = new QGridLayout(PanelSize);
  // Each row holds the caption, the object name of the edit and the unit. The row order is also
  // the index into StorageTexts: row 0, edDtlUse, receives storage[0] and row 7, edRepSize,
  // receives storage[7].
  static const char* const kRows[8][3] = {
      {"电子存根已用空间", "edDtlUse", "字节"}, {"电子存根剩余空间", "edDtlSize", "字节"},
      {"发票卷已用卷数", "edInvUse", "卷"},     {"发票卷剩余可用卷数", "edInvSize", "卷"},
      {"日记录已用天数", "edDayUse", "天"},     {"日记录剩余可用天数", "edDaySize", "天"},
      {"申报数据已用期数", "edRepUse", "期"},   {"申报数据剩余可用期数", "edRepSize", "期"}};
  for (int r = 0; r < 8; ++r) {
    boxes[static_cast<size_t>(r)] = new QLineEdit(PanelSize);
    boxes[static_cast<size_t>(r)]->setObjectName(kRows[r][1]);
    boxes[static_cast<size_t>(r)]->setReadOnly(true);
    boxes[static_cast<size_t>(r)]->setMinimumWidth(110);
    grid->addWidget(new QLabel(U(kRows[r][0]), PanelSize), r, 0);
    grid->addWidget(boxes[static_cast<size_t>(r)], r, 1);
    grid->addWidget(new QLabel(U(kRows[r][2]), PanelSize), r, 2);
  }
  // The setChecked call above does not emit idClicked, which reports clicks alone, so the panel's
  // starting state has to be set by hand.
  PanelSize->setVisible(false);
  BitBtn1 = ui::MakeButton(this, "BitBtn1", "确定[&O]", ui::EnterPresses::AsQtDoes);
  BitBtn1->setDefault(true);
  BitBtn2 = ui::MakeButton(this, "BitBtn2", "关闭[&C]", ui::EnterPresses::AsQtDoes);
  auto* top = new QHBoxLayout;
  top->addWidget(group);
  top->addWidget(PanelSize, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(BitBtn1);
  bottom->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);
  connect(rdCheck, &QButtonGroup::idClicked, this, [this](int) { rdCheckClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

// Hiding the panel does not clear its edits, so coming back to the storage test shows the figures
// of the last successful run again.
void TFrm_Test::rdCheckClick() {
  PanelSize->setVisible(rdCheck->checkedId() == static_cast<int>(SelfTestModule::Storage));
}

// Run gets the storage texts for every module, but they are copied to the edits just for a storage
// test that succeeded. After a failure the earlier figures stay as they were.
void TFrm_Test::BitBtn1Click() {
  StorageTexts storage;
  const auto module = static_cast<SelfTestModule>(rdCheck->checkedId());
  if (m_flow.Run(module, storage) && module == SelfTestModule::Storage) {
    for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->setText(ui::GbkToQString(storage[i]));
  }
}

// ---- TfrmDepartment ----

TfrmDepartment::TfrmDepartment(const FormServices& services, QWidget* parent) : QDialog(parent), m_flow(*services.Dm) {
  setObjectName("TfrmDepartment");
  setWindowTitle(U("部门管理"));
  grdData = new QTableWidget(this);
  grdData->setObjectName("grdData");
  grdData->setColumnCount(4);
  // The column order number, name, remark, parent is relied on by Reload, which fills the cells,
  // and by btnAddClick, which reads them back by index.
  grdData->setHorizontalHeaderLabels({U("部门编号"), U("部门名称"), U("备注"), U("上级部门")});
  // The parent number is hidden from the user but has to stay in the table, because btnAddClick
  // takes it from here to build the record for the edit dialog.
  grdData->setColumnHidden(3, true);
  grdData->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdData->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdData->setSelectionMode(QAbstractItemView::SingleSelection);
  grdData->horizontalHeader()->setStretchLastSection(true);
  grdData->verticalHeader()->setVisible(false);
  btnAdd = ui::MakeButton(this, "btnAdd", "增加(&A)", ui::EnterPresses::AsQtDoes);
  btnMod = ui::MakeButton(this, "btnMod", "修改(&E)", ui::EnterPresses::AsQtDoes);
  btnDel = ui::MakeButton(this, "btnDel", "删除(&D)", ui::EnterPresses::AsQtDoes);
  btnExit = ui::MakeButton(this, "btnExit", "退出(&C)", ui::EnterPresses::AsQtDoes);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {btnAdd, btnMod, btnDel}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnExit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grdData);
  layout->addLayout(buttons);
  resize(560, 400);
  // Adding and changing share one handler, told apart by the flag; a double click on a row counts
  // as a change.
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(true); });
  connect(btnMod, &QPushButton::clicked, this, [this] { btnAddClick(false); });
  connect(grdData, &QTableWidget::cellDoubleClicked, this, [this](int, int) { btnAddClick(false); });
  connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
  connect(btnExit, &QPushButton::clicked, this, [this] { reject(); });
  Reload();
}

// Replaces the whole table with what List returns. After a failure the error is shown first, and
// the table then holds whatever rows List delivered, none if it delivered nothing.
void TfrmDepartment::Reload() {
  std::vector<DepartmentEntry> rows;
  if (std::string error; !m_flow.List(rows, error)) ui::ErrorBox(error);
  // Read before setRowCount, since shrinking the table can move or drop the current row.
  const int current = grdData->currentRow();
  grdData->setRowCount(static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    const DepartmentEntry& d = rows[r];
    int c = 0;
    for (const std::string* text : {&d.deptNo, &d.name, &d.remark, &d.upDeptNo})
      grdData->setItem(static_cast<int>(r), c++, new QTableWidgetItem(ui::GbkToQString(*text)));
  }
  // Keeps the selection at the same position, not on the same department. Deleting the last of
  // five rows leaves current at 4 with four rows, which is clamped to 3; the first load has -1,
  // which becomes 0. An empty list is skipped because clamp needs an upper bound that is not below
  // the lower one.
  if (!rows.empty()) grdData->selectRow(std::clamp(current, 0, static_cast<int>(rows.size()) - 1));
}

void TfrmDepartment::btnAddClick(bool isAdding) {
  DepartmentEntry current;
  const int row = grdData->currentRow();
  if (!isAdding) {
    if (row < 0 || row >= grdData->rowCount()) return;
    // A cell without an item reads as an empty text instead of dereferencing null.
    auto cell = [&](int c) { return grdData->item(row, c) ? ui::QStringToGbk(grdData->item(row, c)->text()) : ""; };
    // DepartmentEntry takes the parent number before the remark, while the table has them the
    // other way round, hence cell(3) before cell(2).
    current = {cell(0), cell(1), cell(3), cell(2)};
  }
  ui::ShowFormModal([&]() -> std::unique_ptr<QDialog> {
    return std::make_unique<TfrmEdDept>(m_flow, isAdding ? nullptr : &current, this);
  });
  // Reloads even when the dialog was cancelled: in adding mode it stays open after each save and
  // is left by cancelling, so its result does not tell whether records were added.
  Reload();
}

void TfrmDepartment::btnDelClick() {
  const int row = grdData->currentRow();
  if (row < 0 || !grdData->item(row, 0)) return;
  const std::string number = ui::QStringToGbk(grdData->item(row, 0)->text());
  // The trimmed text serves the blank test alone; Remove gets the number exactly as the table
  // shows it.
  if (base::text::TrimSpaces(number).empty()) return;
  if (!ui::ConfirmBox(base::text::Gbk("确定要删除此部门记录吗？"))) return;
  std::string error;
  if (!m_flow.Remove(number, error)) ui::ErrorBox(error);
  Reload();
}

// ---- TfrmEdDept ----

TfrmEdDept::TfrmEdDept(DepartmentFlow& flow, const DepartmentEntry* original, QWidget* parent)
    : QDialog(parent), m_flow(flow), m_isAdding(original == nullptr) {
  setObjectName("TfrmEdDept");
  setWindowTitle(m_isAdding ? U("新增部门信息") : U("修改部门信息"));
  auto edit = [&](const char* name, size_t bytes) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    // The limits are byte counts, which QLineEdit's own maximum length cannot express because it
    // counts characters; a Chinese character takes two bytes in GBK.
    e->setValidator(new GbkValidator(e, bytes));
    e->installEventFilter(this);
    return e;
  };
  DBEdit1 = edit("DBEdit1", kDeptNoBytes);
  DBEdit2 = edit("DBEdit2", kDeptNameBytes);
  DBEdit3 = edit("DBEdit3", kDeptRemarkBytes);
  DBEdit4 = edit("DBEdit4", kDeptNoBytes);
  auto* fields = new QFormLayout;
  fields->addRow(U("部门编号："), DBEdit1);
  fields->addRow(U("部门名称："), DBEdit2);
  fields->addRow(U("备注："), DBEdit3);
  // DBEdit4 is in no layout and is never shown. It carries the parent number from the original
  // record to Save, so that changing a department does not blank its parent.
  DBEdit4->setVisible(false);
  BitBtn1 = ui::MakeButton(this, "BitBtn1", "确定[&O]", ui::EnterPresses::AsQtDoes);
  btnCancel = ui::MakeButton(this, "btnCancel", "取消[&C]", ui::EnterPresses::AsQtDoes);
  // With auto-default off, QDialog does not turn Enter into a click on one of these buttons. Enter
  // in the fields is handled by eventFilter.
  BitBtn1->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  if (original) {
    // Stays as loaded while the user edits DBEdit1. Save gets both numbers, so a changed number
    // can still be matched to its record; when adding it is empty.
    m_originalNo = original->deptNo;
    DBEdit1->setText(ui::GbkToQString(original->deptNo));
    DBEdit2->setText(ui::GbkToQString(original->name));
    DBEdit3->setText(ui::GbkToQString(original->remark));
    DBEdit4->setText(ui::GbkToQString(original->upDeptNo));
  }
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Sees the keys before the edits do; returning true swallows the key, so neither the edit nor the
// dialog acts on it again.
bool TfrmEdDept::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // The last field's Enter saves as "确定" does; the others move on.
      if (watched == DBEdit3) {
        BitBtn1->click();
      } else {
        focusNextChild();
      }
      return true;
    }
    // The number edits take digits only; Backspace and the editing keys pass.
    if ((watched == DBEdit1 || watched == DBEdit4) && !key->text().isEmpty() && key->text().at(0).isPrint() &&
        !IsDeptNumberChar(key->text().at(0).unicode()))
      return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmEdDept::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Saves through the flow, which decides whether the entry is acceptable. On refusal the dialog
// stays open with the typed text, apart from the number when the flow asks to clear it, and the
// focus moves to the field the flow names.
void TfrmEdDept::BitBtn1Click() {
  const DepartmentEntry entry{ui::QStringToGbk(DBEdit1->text()), ui::QStringToGbk(DBEdit2->text()),
                              ui::QStringToGbk(DBEdit4->text()), ui::QStringToGbk(DBEdit3->text())};
  const DeptSaveResult result = m_flow.Save(entry, m_originalNo, m_isAdding);
  if (!result.isSaved) {
    ui::ErrorBox(result.errorGbk);
    if (result.clearNumber) DBEdit1->clear();
    if (result.focus == DeptField::Name) {
      DBEdit2->setFocus();
    } else if (result.focus == DeptField::Number) {
      DBEdit1->setFocus();
    }
    return;
  }
  ++m_saved;
  // Repeated entry depends on the window title, which the constructor chooses from m_isAdding.
  // Rewording the title without this test would close the dialog after the first new department.
  if (windowTitle().contains(U("新增"))) {
    // Repeated entry: the next department starts on empty edits.
    for (QLineEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4}) e->clear();
    DBEdit1->setFocus();
    return;
  }
  accept();
}

// ---- Tfrm_TaxDate ----

Tfrm_TaxDate::Tfrm_TaxDate(const FormServices& services, QWidget* parent)
    : TEditForm(parent), m_units(*services.Dm), m_rows(m_units.Rows()) {
  setObjectName("Tfrm_TaxDate");
  setWindowTitle(U("单位管理"));
  BtnClose->setText(U("退出(&C)"));
  edUnitName = new QLineEdit(PData);
  edUnitName->setObjectName("edUnitName");
  edUnitName->setMaxLength(8);
  auto* fields = new QFormLayout(PData);
  Label5->setText(U("单位编号："));
  fields->addRow(Label5, dbFirst);
  fields->addRow(U("单位名称："), edUnitName);
  // Bind receives a plain pointer while m_rows keeps ownership. The column keys are the same ones
  // LoadFields and StoreFields use.
  Bind(m_rows.get(), {{listcol::kUnitNo, U("单位编号")}, {listcol::kUnitName, U("单位名称")}});
  // Enter in the number moves to the name; Enter in the name saves as
  // "保存" does.
  dbFirst->installEventFilter(this);
  edUnitName->installEventFilter(this);
  resize(420, 380);
}

bool Tfrm_TaxDate::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == dbFirst || watched == edUnitName) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter in the name is swallowed even while BtnSave is disabled, so outside editing it does
      // nothing.
      if (watched == dbFirst) {
        edUnitName->setFocus();
      } else if (BtnSave->isEnabled()) {
        BtnSave->click();
      }
      return true;
    }
  }
  return TEditForm::eventFilter(watched, event);
}

// The rows are opened before the base class's FormShow, so that it starts from an open row set.
void Tfrm_TaxDate::FormShow() {
  if (RowEditor* data = EditedRows()) data->Open();
  TEditForm::FormShow();
}

// When appending, both edits and m_originalNo become empty; otherwise they take the current row's
// values. m_originalNo is the baseline BtnSaveClick compares the typed number with.
void Tfrm_TaxDate::LoadFields() {
  RowEditor* data = EditedRows();
  if (!data) return;
  const bool isAppend = data->GetMode() == RowEditor::Mode::Append;
  const std::string number = !isAppend ? data->Text(listcol::kUnitNo) : std::string();
  const std::string name = !isAppend ? data->Text(listcol::kUnitName) : std::string();
  dbFirst->setText(ui::GbkToQString(number));
  edUnitName->setText(ui::GbkToQString(name));
  m_originalNo = number;
}

// Needs an existing row editor, since the pointer is used without a test.
void Tfrm_TaxDate::StoreFields() {
  RowEditor* data = EditedRows();
  data->SetText(listcol::kUnitNo, ui::QStringToGbk(dbFirst->text()));
  data->SetText(listcol::kUnitName, ui::QStringToGbk(edUnitName->text()));
}

// Checks for an empty number, an empty name and a duplicate number, in that order, and reaches the
// base class's save just when all three pass. A rejected field gets the focus and editing goes on.
void Tfrm_TaxDate::BtnSaveClick() {
  RowEditor* data = EditedRows();
  if (!data || !IsEditing()) return;
  const std::string number = ui::QStringToGbk(dbFirst->text());
  if (number.empty()) {
    ui::InfoBox(base::text::Gbk("编号不能为空！"));
    dbFirst->setFocus();
    return;
  }
  if (edUnitName->text().isEmpty()) {
    ui::InfoBox(base::text::Gbk("名称不能为空！"));
    edUnitName->setFocus();
    return;
  }
  const bool isAppend = data->GetMode() == RowEditor::Mode::Append;
  // An unchanged number is not counted, because the row would find itself. Renaming unit 05 gives
  // 0 and saves; renumbering it to an existing 06 gives at least 1 and is refused. An appended row
  // is always counted.
  const int found = isAppend || number != m_originalNo ? m_units.CountNumber(number) : 0;
  if (found < 0) {
    // A number that could not be looked up is not known to be free.
    ui::ErrorBox(base::text::Gbk("计量单位读取失败：") + m_units.LastErrorText());
    return;
  }
  if (found > 0) {
    ui::InfoBox(base::text::Gbk("编号不能重复！"));
    dbFirst->setFocus();
    return;
  }
  TEditForm::BtnSaveClick();
}

}  // namespace desk
