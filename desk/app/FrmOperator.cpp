/*
 * Edits operator rows: the boxes are filled from the current row, and a save checks them, writes
 * them back and then hands over to the base form. LoadFields also remembers the row's name, number
 * and stored password, because BtnSaveClick needs the values from before the typing. Rights take
 * their own path, read into the check boxes by AfterScroll and written only by BtnSaveClick. The
 * built-in operator can be edited, but its row is never deleted from here and its rights are never
 * rewritten.
 */
#include "app/FrmOperator.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

#include "core/ui/CommonUi.h"
#include "core/ui/QtGbk.h"
#include "operations/OperatorPassword.h"
#include "operations/OperatorRights.h"
#include "operations/Operators.h"
#include "text/Gbk.h"

namespace desk {

namespace {

using ui::U;

}  // namespace

// services.Dm is dereferenced in the initializer list, so it must be set before the form is
// created.
Tfrm_Operator::Tfrm_Operator(const FormServices& services, QWidget* parent)
    : TEditForm(parent), m_operators(*services.Dm), m_rows(m_operators.Rows()) {
  setObjectName("frm_Operator");
  setWindowTitle(U("操作员与权限"));
  BtnClose->setText(U("关闭[&C]"));
  edUserNo = new QLineEdit(PData);
  edUserNo->setObjectName("edUserNo");
  // Three characters are enough for 255, the highest number the range message allows.
  edUserNo->setMaxLength(3);
  // Digits and Backspace only: a point or any other key is swallowed.
  edUserNo->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edUserNo));
  dxDBEdit1 = new QLineEdit(PData);
  dxDBEdit1->setObjectName("dxDBEdit1");
  Pass1 = new QLineEdit(PData);
  Pass1->setObjectName("Pass1");
  Pass2 = new QLineEdit(PData);
  Pass2->setObjectName("Pass2");
  for (QLineEdit* pass : {Pass1, Pass2}) {
    pass->setMaxLength(static_cast<int>(kOperatorPwdMaxChars));
    pass->setEchoMode(QLineEdit::Password);
  }
  // textEdited fires for typing only, not for setText or clear. LoadFields can therefore put the
  // mask into Pass1 without the flag being dropped.
  connect(Pass1, &QLineEdit::textEdited, this, [this] { m_isPass1Untouched = false; });
  GroupBox1 = new QGroupBox(U("权限"), PData);
  GroupBox1->setObjectName("GroupBox1");
  ckSys = new QCheckBox(U("系统管理"), GroupBox1);
  ckTax = new QCheckBox(U("税控管理"), GroupBox1);
  ckInv = new QCheckBox(U("发票操作"), GroupBox1);
  ckReport = new QCheckBox(U("查询/恢复"), GroupBox1);
  auto* rights = new QHBoxLayout(GroupBox1);
  for (QCheckBox* box : {ckSys, ckTax, ckInv, ckReport}) rights->addWidget(box);
  auto* fields = new QFormLayout(PData);
  Label5->setText(U("操作员名称："));
  fields->addRow(Label5, dbFirst);
  fields->addRow(U("操作员编号："), edUserNo);
  fields->addRow(U("描述："), dxDBEdit1);
  fields->addRow(U("密码："), Pass1);
  fields->addRow(U("确认密码："), Pass2);
  fields->addRow(GroupBox1);
  for (QLineEdit* edit : {dbFirst, dxDBEdit1, Pass1, Pass2, edUserNo}) edit->installEventFilter(this);

  using namespace listcol;
  Bind(m_rows.get(), {{kOperatorName, U("操作员名称")},
                      {kOperatorPwd, U("密码"), true},
                      {kOperatorNo, U("操作员编号")},
                      {kOperatorRemark, U("描述")}});
  resize(640, 480);
}

// Enter in a watched box saves when saving is possible; otherwise the key goes on to the base
// form. On focus-out the result of edUserNoExit is ignored, since the event has to continue either
// way.
bool Tfrm_Operator::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && BtnSave->isEnabled()) {
      BtnSave->click();
      return true;
    }
  }
  if (watched == edUserNo && event->type() == QEvent::FocusOut && IsEditing()) edUserNoExit();
  return TEditForm::eventFilter(watched, event);
}

// An empty number passes, because CheckSave has its own refusal for it. An accepted number is
// replaced by its padded form, so the box holds the text that will be stored and compared.
bool Tfrm_Operator::edUserNoExit() {
  std::string padded;
  switch (CheckUserNoText(ui::QStringToGbk(edUserNo->text()), padded)) {
    case UserNoCheck::Empty:
      return true;
    case UserNoCheck::Ok:
      edUserNo->setText(QString::fromStdString(padded));
      return true;
    case UserNoCheck::NotNumber:
      ui::InfoBox(base::text::Gbk("错误的操作员编号"));
      break;
    case UserNoCheck::OutOfRange:
      ui::InfoBox(base::text::Gbk("操作员编号必须在1——255之间"));
      break;
  }
  edUserNo->clear();
  edUserNo->setFocus();
  return false;
}

// False as well when there are no edited rows, so callers need no check of their own.
bool Tfrm_Operator::IsBuiltIn() {
  RowEditor* data = EditedRows();
  return data && data->Text(listcol::kOperatorType) == kBuiltInOperatorType;
}

void Tfrm_Operator::LoadFields() {
  RowEditor* data = EditedRows();
  if (!data) return;
  using namespace listcol;
  dbFirst->setText(ui::GbkToQString(data->Text(kOperatorName)));
  edUserNo->setText(ui::GbkToQString(data->Text(kOperatorNo)));
  dxDBEdit1->setText(ui::GbkToQString(data->Text(kOperatorRemark)));
  m_storedPwd = data->Text(kOperatorPwd);
  // The stored form is a hash: the box shows a mask for it, and the mask
  // kept in both boxes keeps the password.
  Pass1->setText(m_storedPwd.empty() ? QString() : U(kPasswordMask));
  // Without a stored password there is no mask in Pass1, so its empty text counts as real input.
  m_isPass1Untouched = !m_storedPwd.empty();
  // Pass2 stays empty even beside a mask; a save learns from m_isPass1Untouched that Pass1 holds
  // no typed password.
  Pass2->clear();
  m_originalName = data->Text(kOperatorName);
  m_originalUserNo = data->Text(kOperatorNo);
}

// Writes the three plain text columns only; password, rights and type need decisions that
// BtnSaveClick makes. The edited rows must exist, which BtnSaveClick checks before calling.
void Tfrm_Operator::StoreFields() {
  RowEditor* data = EditedRows();
  data->SetText(listcol::kOperatorName, ui::QStringToGbk(dbFirst->text()));
  data->SetText(listcol::kOperatorNo, ui::QStringToGbk(edUserNo->text()));
  data->SetText(listcol::kOperatorRemark, ui::QStringToGbk(dxDBEdit1->text()));
}

void Tfrm_Operator::AfterScroll() {
  RowEditor* data = EditedRows();
  if (!data || !data->HasCurrent()) return;
  const std::string right = data->Text(listcol::kOperatorRight);
  if (right.empty()) return;
  const OperatorRights r = ParseOperatorRight(right);
  ckSys->setChecked(r.system);
  ckTax->setChecked(r.functions);
  ckInv->setChecked(r.invoices);
  ckReport->setChecked(r.queries);
}

void Tfrm_Operator::BtnAddClick() {
  TEditForm::BtnAddClick();
  // Editing the built-in operator may have left the group disabled, and a new operator needs it.
  GroupBox1->setEnabled(true);
}

void Tfrm_Operator::BtnEditClick() {
  TEditForm::BtnEditClick();
  // The built-in operator keeps every right, so nobody can lock it out.
  GroupBox1->setEnabled(!IsBuiltIn());
}

void Tfrm_Operator::BtnDeleteClick() {
  if (IsBuiltIn()) return;
  TEditForm::BtnDeleteClick();
}

// A refusal returns before the base save, so the form stays in edit mode and the operator can
// correct the input.
void Tfrm_Operator::BtnSaveClick() {
  RowEditor* data = EditedRows();
  if (!data || !IsEditing()) return;
  // If the number box has the focus, this sends its FocusOut through eventFilter. The direct call
  // below is still needed, because only it can stop the save.
  BtnSave->setFocus();
  if (!edUserNoExit()) return;
  StoreFields();
  OperatorSaveInput input;
  input.isAppend = data->GetMode() == RowEditor::Mode::Append;
  input.name = ui::QStringToGbk(dbFirst->text());
  input.userNo = ui::QStringToGbk(edUserNo->text());
  input.originalName = m_originalName;
  input.originalUserNo = m_originalUserNo;
  input.pass1 = ui::QStringToGbk(Pass1->text());
  input.pass2 = ui::QStringToGbk(Pass2->text());
  input.isPass1Untouched = m_isPass1Untouched;
  const OperatorRefusal refusal = m_operators.CheckSave(input);
  if (refusal != OperatorRefusal::None) {
    ui::InfoBox(OperatorRefusalText(refusal));
    switch (refusal) {
      case OperatorRefusal::NameEmpty:
      case OperatorRefusal::NameDuplicate:
        dbFirst->setFocus();
        break;
      case OperatorRefusal::UserNoEmpty:
        edUserNo->setFocus();
        break;
      case OperatorRefusal::UserNoRange:
      case OperatorRefusal::UserNoDuplicate:
        edUserNo->clear();
        edUserNo->setFocus();
        break;
      case OperatorRefusal::PasswordMismatch:
        Pass1->clear();
        Pass2->clear();
        // clear() emits no textEdited, so the flag is dropped by hand. Otherwise the next save
        // would report the emptied box as an untouched mask.
        m_isPass1Untouched = false;
        Pass1->setFocus();
        break;
      case OperatorRefusal::None:
        break;
    }
    return;
  }
  // Takes the remembered stored form too, since an untouched Pass1 holds only the mask and not the
  // password.
  const std::string pwd = OperatorPwdToStore(input, m_storedPwd);
  if (pwd.empty()) {
    data->SetEmpty(listcol::kOperatorPwd);
  } else {
    data->SetText(listcol::kOperatorPwd, pwd);
  }
  if (!IsBuiltIn()) {
    // The flags go by position: system, functions, invoices, queries. AfterScroll reads them back
    // into the same boxes, so both places must change together.
    data->SetText(listcol::kOperatorRight, FormatOperatorRight({ckSys->isChecked(), ckTax->isChecked(),
                                                                ckInv->isChecked(), ckReport->isChecked()}));
  }
  // Only a new row gets a type; an edited one keeps its own, which IsBuiltIn depends on.
  if (input.isAppend) data->SetText(listcol::kOperatorType, kAddedOperatorType);
  TEditForm::BtnSaveClick();
}

}  // namespace desk
