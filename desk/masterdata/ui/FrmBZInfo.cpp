/*
 * Edits the currencies one row at a time, adding a code and a name edit to the base form's grid
 * and buttons. LoadFields copies the current row into the edits and remembers its code and name.
 * BtnSaveClick checks the edits against those remembered values and against the table before it
 * hands over to the base save, and StoreFields turns the edits back into GBK text for the row.
 */
#include "masterdata/ui/FrmBZInfo.h"

#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>

#include "core/ui/CommonUi.h"
#include "core/ui/GbkValidator.h"
#include "core/ui/QtGbk.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using ui::U;

// Counted in bytes: GBK takes two for a Chinese character, so 40 bytes hold 20 of them.
constexpr size_t kCurrencyNameBytes = 40;

}  // namespace

// m_rows is made from m_flow, so m_flow must stay declared before it in the class.
TFrm_BZInfo::TFrm_BZInfo(const FormServices& services, QWidget* parent)
    : TEditForm(parent), m_flow(*services.Dm), m_rows(m_flow.Rows(EditedList::Currency)) {
  setObjectName("Frm_BZInfo");
  setWindowTitle(U("币种资料维护"));
  BtnClose->setText(U("返回[&C]"));
  dbedName = new QLineEdit(PData);
  dbedName->setObjectName("dbedName");
  dbFirst->setValidator(new GbkValidator(dbFirst, 0));
  dbedName->setValidator(new GbkValidator(dbedName, kCurrencyNameBytes));
  auto* fields = new QFormLayout(PData);
  Label5->setText(U("币种简称"));
  fields->addRow(Label5, dbFirst);
  fields->addRow(U("币种名称"), dbedName);
  setTabOrder(dbFirst, dbedName);
  for (QLineEdit* edit : {dbFirst, dbedName}) edit->installEventFilter(this);
  Bind(m_rows.get(), {{listcol::kCurrencyCode, U("币种简写")}, {listcol::kCurrencyName, U("币种")}});
  resize(480, 400);
}

// Enter moves on to the next control. Returning true swallows the key, which would otherwise reach
// the dialog and could press its default button.
bool TFrm_BZInfo::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == dbFirst || watched == dbedName)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return TEditForm::eventFilter(watched, event);
}

void TFrm_BZInfo::FormShow() {
  // The table is read fresh first; then the default currency is current when
  // there is one, else the first row.
  TEditForm::FormShow();
  RowEditor* data = EditedRows();
  if (data && data->IsOpen()) {
    if (!data->Locate(listcol::kCurrencyCode, MasterDataFlow::DefaultCurrencyCode())) data->First();
    // The current row was moved after the base had shown the form, so the grid and the buttons are
    // brought up to it again.
    ReloadGrid();
    UpdateButtons();
  }
}

void TFrm_BZInfo::LoadFields() {
  RowEditor* data = EditedRows();
  if (!data) return;
  const std::string code = data->Text(listcol::kCurrencyCode);
  const std::string name = data->Text(listcol::kCurrencyName);
  dbFirst->setText(ui::GbkToQString(code));
  dbedName->setText(ui::GbkToQString(name));
  // An appended row has no values before the edit.
  const bool isAppend = data->GetMode() == RowEditor::Mode::Append;
  m_originalCode = isAppend ? std::string() : code;
  m_originalName = isAppend ? std::string() : name;
}

void TFrm_BZInfo::StoreFields() {
  RowEditor* data = EditedRows();
  data->SetText(listcol::kCurrencyCode, ui::QStringToGbk(dbFirst->text()));
  data->SetText(listcol::kCurrencyName, ui::QStringToGbk(dbedName->text()));
}

void TFrm_BZInfo::BtnSaveClick() {
  RowEditor* data = EditedRows();
  if (!data || !IsEditing()) return;
  const std::string code = ui::QStringToGbk(dbFirst->text());
  const std::string name = ui::QStringToGbk(dbedName->text());
  // Trimming serves this test alone: a code of blanks is refused, but blanks around a real code
  // are stored as typed.
  if (base::text::TrimSpaces(code).empty()) {
    ui::InfoBox(base::text::Gbk("简称不能为空！"));
    dbFirst->setFocus();
    return;
  }
  if (base::text::TrimSpaces(name).empty()) {
    ui::InfoBox(base::text::Gbk("名称不能为空！"));
    dbedName->setFocus();
    return;
  }
  // Code and name are tested separately. If "USD" is edited and just its name changes, the code
  // query is skipped and the name is still counted; changing the code to an existing "RMB" gives a
  // count above zero and is refused.
  const bool isAppend = data->GetMode() == RowEditor::Mode::Append;
  // A row saved with its own code or name unchanged is no duplicate of itself.
  if ((isAppend || code != m_originalCode) && m_flow.CountCurrencyCode(code) != 0) {
    ui::InfoBox(base::text::Gbk("简称不能重复！"));
    dbFirst->setFocus();
    return;
  }
  if ((isAppend || name != m_originalName) && m_flow.CountCurrencyName(name) != 0) {
    ui::InfoBox(base::text::Gbk("名称不能重复！"));
    dbedName->setFocus();
    return;
  }
  TEditForm::BtnSaveClick();
}

}  // namespace desk
