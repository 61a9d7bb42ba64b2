/*
 * Shows the payer list in an editable grid and passes changes to an EntryFlow of its own. Reopen
 * fills the grid from the flow and keeps each row's saved name beside the visible one; delete and
 * post use that saved name as the key. The grid is only a working copy: edits reach the flow when
 * PostClick runs, and Reopen throws the others away. The chosen name leaves through the pointer
 * given to SetChosenOut, written when the dialog is destroyed.
 */
#include "entry/ui/FrmFindUser.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>

#include "core/TradeTypeProfile.h"
#include "text/GbkText.h"
#include "core/SessionState.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "entry/IssuingDialogs.h"
#include "text/Gbk.h"
#include "text/HexText.h"

using base::text::ReadGbkTextFile;

namespace desk {

namespace {

using ui::U;

}  // namespace

// m_flow is given m_ui, so m_ui has to be constructed first, which the order of the members in the
// class ensures.
TFrm_FindUser::TFrm_FindUser(TDm_Tax& dm, SessionState& state, QWidget* parent)
    : QDialog(parent), m_state(state), m_ui(nullptr), m_flow(dm, state, m_ui, nullptr, nullptr, nullptr) {
  setObjectName("Frm_FindUser");
  setWindowTitle(U("数据维护"));
  AskFilePath = ui::TextFileDialogPath;
  auto* layout = new QVBoxLayout(this);
  auto* navigator = new QHBoxLayout;
  struct NavButton {
    const char* name;
    const char* hint;
    // A null handler marks the edit button, which opens the current cell instead of calling a
    // method.
    void (TFrm_FindUser::*handler)();
  } const navButtons[] = {{"nbInsert", "增加", &TFrm_FindUser::InsertClick},
                          {"nbDelete", "删除", &TFrm_FindUser::DeleteClick},
                          {"nbEdit", "修改", nullptr},
                          {"nbPost", "保存", &TFrm_FindUser::PostClick},
                          {"nbCancel", "放弃", &TFrm_FindUser::CancelClick}};
  for (const auto& nav : navButtons) {
    QPushButton* button = ui::MakeButton(this, nav.name, nav.hint, ui::EnterPresses::No, nav.hint);
    navigator->addWidget(button);
    if (nav.handler != nullptr) {
      connect(button, &QPushButton::clicked, this, nav.handler);
    } else {
      connect(button, &QPushButton::clicked, this, [this] {
        if (auto* item = m_grid->currentItem()) m_grid->editItem(item);
      });
    }
  }
  layout->addLayout(navigator);
  m_grid = new QTableWidget(0, 2, this);
  m_grid->setObjectName("dxDBGrid1");
  m_grid->setHorizontalHeaderLabels({U("付款单位名称"), U("纳税识别号")});
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  m_grid->horizontalHeader()->setStretchLastSection(true);
  m_grid->setColumnWidth(0, 300);
  layout->addWidget(m_grid);
  auto* buttons = new QHBoxLayout;
  struct Button {
    const char* name;
    const char* caption;
  } const bottom[] = {{"btnOk", "确定[&O]"},
                      {"BitBtn1", "关闭[&C]"},
                      {"FlatButton2", "导出数据[&T]"},
                      {"BtnLoadRecord", "导入数据[&R]"}};
  for (const auto& b : bottom) buttons->addWidget(ui::MakeButton(this, b.name, b.caption));
  layout->addLayout(buttons);
  connect(findChild<QPushButton*>("btnOk"), &QPushButton::clicked, this, &QDialog::accept);
  connect(findChild<QPushButton*>("BitBtn1"), &QPushButton::clicked, this, &QDialog::reject);
  connect(findChild<QPushButton*>("FlatButton2"), &QPushButton::clicked, this, &TFrm_FindUser::FlatButton2Click);
  connect(findChild<QPushButton*>("BtnLoadRecord"), &QPushButton::clicked, this, &TFrm_FindUser::BtnLoadRecordClick);
  // A double click picks the row; the navigator's edit button opens a cell.
  m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed);
  connect(m_grid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
  resize(600, 420);
  Reopen();
}

TFrm_FindUser::~TFrm_FindUser() {
  // Runs for a cancelled dialog too, so the caller has to look at the dialog's result before using
  // the name. The grid is still alive here, because child widgets are deleted after this body.
  if (m_chosenOut != nullptr) *m_chosenOut = CurrentUserName();
}

void TFrm_FindUser::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrm_FindUser::FormShow() {
  // The values are loaded at the first show only; a later show keeps them.
  if (!m_shown.IsFirst()) return;
  Reopen();
  if (FamilyRowOfType(m_state.taxpayer.CurTradeType).isPayeeList)
    m_grid->horizontalHeaderItem(0)->setText(U("收款方名称"));
}

void TFrm_FindUser::Reopen() {
  // Emptied before the read, so a failed one shows no rows rather than old ones.
  m_grid->setRowCount(0);
  std::vector<PayerRow> payers;
  if (m_flow.ListPayers(payers) < 0) return;
  for (const PayerRow& payer : payers) {
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto* name = new QTableWidgetItem(ui::GbkToQString(payer.UserName));
    name->setData(Qt::UserRole, name->text());  // the stored key of the row
    m_grid->setItem(row, 0, name);
    m_grid->setItem(row, 1, new QTableWidgetItem(ui::GbkToQString(payer.UserID)));
  }
  // Makes the first row current, so accepting at once picks it.
  if (m_grid->rowCount() > 0) m_grid->setCurrentCell(0, 0);
}

// Gives the name as it stands in the cell, even when edited but not posted; empty without a
// current row.
std::string TFrm_FindUser::CurrentUserName() const {
  const int row = m_grid->currentRow();
  if (row < 0 || m_grid->item(row, 0) == nullptr) return {};
  return ui::QStringToGbk(m_grid->item(row, 0)->text());
}

void TFrm_FindUser::InsertClick() {
  const int row = m_grid->rowCount();
  m_grid->insertRow(row);
  // Both cells need an item, since PostClick reads them without a null test. No saved key is set,
  // which marks the row as new.
  m_grid->setItem(row, 0, new QTableWidgetItem);
  m_grid->setItem(row, 1, new QTableWidgetItem);
  m_grid->setCurrentCell(row, 0);
  m_grid->editItem(m_grid->item(row, 0));
}

void TFrm_FindUser::DeleteClick() {
  const int row = m_grid->currentRow();
  if (row < 0) return;
  const std::string key = ui::QStringToGbk(m_grid->item(row, 0)->data(Qt::UserRole).toString());
  // A row that was never posted has an empty key: RemovePayer isn't called, and Reopen alone makes
  // the row vanish.
  if (!key.empty() && m_flow.RemovePayer(key) < 0) {
    ui::WarnBox(base::text::Gbk("数据删除出错，请检查数据库后重试！未能删除的名称是") + key);
  }
  Reopen();
}

void TFrm_FindUser::PostClick() {
  const int row = m_grid->currentRow();
  if (row < 0) return;
  // Key and name differ once the name was edited: a row loaded as A and changed to B calls
  // ModifyPayer with key A and name B. A new row passes an empty key.
  const std::string key = ui::QStringToGbk(m_grid->item(row, 0)->data(Qt::UserRole).toString());
  const std::string name = base::text::TrimBlanks(ui::QStringToGbk(m_grid->item(row, 0)->text()));
  const std::string id = base::text::TrimBlanks(ui::QStringToGbk(m_grid->item(row, 1)->text()));
  // An unnamed row stays in the grid for further typing, as Reopen isn't reached.
  if (name.empty()) return;
  if (!m_flow.ModifyPayer(key, name, id)) {
    ui::WarnBox(base::text::Gbk("数据保存出错，请确认导入文件格式无误！引发错误的名称是") + name);
  }
  // Reading again sets the new keys; unposted edits in other rows and, after a failure, in this
  // one are dropped.
  Reopen();
}

void TFrm_FindUser::CancelClick() { Reopen(); }

void TFrm_FindUser::BtnLoadRecordClick() {
  if (!ui::AskYesNo("确认要导入新的数据文件吗，此操作将覆盖原有数据？？？")) return;
  ui::BusyCursor busy;
  // Without a file chooser the path is empty, which counts as cancelled.
  const std::string path = AskFilePath ? AskFilePath(false) : std::string();
  if (path.empty()) {
    Reopen();
    return;
  }
  // A file of another encoding, or too large, is refused before anything
  // is stored.
  std::string contents, fault;
  if (!ReadGbkTextFile(path, contents, fault)) {
    ui::WarnBox(fault);
    Reopen();
    return;
  }
  const PayerImportResult result = m_flow.ImportPayers(contents);
  ui::WarnBox(result.MessageGbk);
  Reopen();
}

void TFrm_FindUser::FlatButton2Click() {
  if (!ui::AskYesNo("确认要将数据导出到文本文件么？？？")) return;
  const std::string path = AskFilePath ? AskFilePath(true) : std::string();
  if (path.empty()) return;
  size_t lines = 0;
  const std::string text = m_flow.ExportPayers(lines);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so the test below also catches a write that fails only at the end,
  // such as on a full disk. Binary mode keeps the line ends as ExportPayers made them.
  out.close();
  if (!out) {
    ui::WarnBox(base::text::Gbk("无法写入文件：") + ui::QStringToGbk(QString::fromStdString(path)));
  } else {
    ui::ShowMessage(ExportDoneMessage(lines), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Information);
  }
  Reopen();
}

}  // namespace desk
