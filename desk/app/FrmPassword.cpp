/*
 * Takes the old password and the new one twice, passes them to OperatorStore::ChangePassword for
 * the operator named in the session, and turns the result into a message. The store makes the
 * checks; the dialog only decides where the focus goes. Success alone accepts the dialog, while
 * each refusal leaves it open for another try.
 */
#include "app/FrmPassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ui/RunGuarded.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "operations/LoginState.h"
#include "operations/OperatorPassword.h"
#include "operations/Operators.h"
#include "text/Gbk.h"

namespace desk {

namespace {

using ui::U;

}  // namespace

TFrm_Password::TFrm_Password(const FormServices& services, QWidget* parent)
    : QDialog(parent), m_operators(*services.Dm), m_state(*services.State) {
  setObjectName("Frm_Password");
  setWindowTitle(U("修改密码"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto makeEdit = [this](const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(static_cast<int>(kOperatorPwdMaxChars));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
  };
  edOld = makeEdit("edOld");
  edNew1 = makeEdit("edNew1");
  edNew2 = makeEdit("edNew2");
  btnOk = new QPushButton(U("确定[&O]"), this);
  btnOk->setObjectName("btnOk");
  // The boxes already click OK through returnPressed. As an auto-default button it could be
  // pressed a second time by the dialog's own handling of the same Enter.
  btnOk->setAutoDefault(false);
  btnCancel = new QPushButton(U("关闭[&C]"), this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  auto* fields = new QFormLayout;
  fields->addRow(U("旧密码"), edOld);
  fields->addRow(U("新密码"), edNew1);
  fields->addRow(U("确认新密码"), edNew2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(U("密码长度最多16位"), this));
  layout->addLayout(fields);
  layout->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnOkClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QLineEdit* edit : {edOld, edNew1, edNew2}) connect(edit, &QLineEdit::returnPressed, btnOk, &QPushButton::click);
}

void TFrm_Password::btnOkClick() {
  using C = OperatorStore::PwdChange;
  // The boxes hold Unicode and the store is given GBK, as in the operator form, so a password
  // typed in either place arrives as the same bytes. The operator name is read at the click, not
  // when the dialog is built.
  switch (m_operators.ChangePassword(m_state.window.CurOperatorName, ui::QStringToGbk(edOld->text()),
                                     ui::QStringToGbk(edNew1->text()), ui::QStringToGbk(edNew2->text()))) {
    case C::NoOperator:
      ui::ShowMessage(base::text::Gbk("未找到当前操作员，不能修改密码！"), ui::Buttons::Ok, ui::DefaultCaption(),
                      ui::Icon::Warning);
      return;
    case C::NewMismatch:
      ui::ShowMessage(base::text::Gbk("两次口令不一致"), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::None);
      // The texts stay in the boxes after a refusal; only the focus moves to the one to correct.
      edNew1->setFocus();
      return;
    case C::OldWrong:
      ui::ShowMessage(base::text::Gbk("旧口令不正确"), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::None);
      edOld->setFocus();
      return;
    case C::WriteFailed:
      ui::ShowDbFailure(base::text::Gbk("写数据库错误！"));
      return;
    case C::Done:
      break;
  }
  ui::ShowMessage(base::text::Gbk("口令修改已经完成"), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Information);
  accept();
}

}  // namespace desk
