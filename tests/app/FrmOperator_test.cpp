/*
 * Works the operator form through its own buttons and boxes, then checks the outcome in the
 * database through OperatorStore or plain SQL rather than trusting the form. Each test starts with
 * one stored row, the built-in operator, and with the form already shown on it. Messages are
 * caught by a ui::ScriptedUi, which must have its answer queued before the click that raises the
 * box. Two tests open further forms on the same data module, to see what a newly opened form reads
 * back.
 */
#include "app/FrmOperator.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "TempDir.h"
#include "FormServicesOf.h"
#include "app/DataUi.h"
#include "app/FrmPassword.h"
#include "core/SessionState.h"
#include "core/ui/UiSeam.h"
#include "operations/Operators.h"
#include "text/Gbk.h"
#include "core/ui/QtGbk.h"

namespace {

using namespace desk;

using desk::ui::U;

class FrmOperatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_dm.DataModuleCreate(), db::kDbOk) << m_dm.ErrorText();
    // The built-in operator is stored before the form is created, so the grid has exactly this row
    // when a test begins.
    ASSERT_EQ(OperatorStore(m_dm).EnsureBuiltInOperator("580317"), db::kDbOk);
    m_form = std::make_unique<Tfrm_Operator>(k7test::FormServicesOf(m_dm, m_state));
    m_form->show();
  }
  // Fills the data panel of a row being added.
  void Fill(const char* name, const char* number, const char* p1, const char* p2) {
    m_form->dbFirst->setText(U(name));
    m_form->edUserNo->setText(U(number));
    m_form->Pass1->setText(U(p1));
    // QLineEdit::setText() does not emit textEdited, so the signal is sent by hand to make the
    // password count as typed by the user.
    emit m_form->Pass1->textEdited(m_form->Pass1->text());
    m_form->Pass2->setText(U(p2));
  }
  // Uses EXPECT because GoogleTest's ASSERT macros need a function returning void; when the name
  // is not found the test is marked failed and the row comes back unfilled.
  OperatorStore::Row Find(const char* name) {
    OperatorStore::Row row;
    EXPECT_TRUE(OperatorStore(m_dm).FindByName(name, row));
    return row;
  }

  k7test::TempDir m_dir;
  ui::UiDataPrompts m_prompts;
  TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
  SessionState m_state;
  // Declared last so that it is destroyed first, while the data module and session state it was
  // given still exist.
  std::unique_ptr<Tfrm_Operator> m_form;
};

TEST_F(FrmOperatorTest, GridShowsAMaskNotThePasswordLength) {
  EXPECT_EQ(m_form->windowTitle(), U("操作员与权限"));
  EXPECT_EQ(m_form->BtnClose->text(), U("关闭[&C]"));
  QAbstractItemModel* model = m_form->MainDbGrid->model();
  ASSERT_EQ(model->rowCount(), 1);
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), U("密码"));
  EXPECT_EQ(model->index(0, 1).data().toString(), "******");
  EXPECT_EQ(model->index(0, 0).data().toString(), "admin");
}

TEST_F(FrmOperatorTest, NewOperatorIsSavedWithPaddedNumberHashAndRights) {
  ui::ScriptedUi script;
  m_form->BtnAdd->click();
  // isVisibleTo() asks whether the panel would show if the form did, so the result depends on the
  // panel's own state and not on the window's.
  EXPECT_TRUE(m_form->PSave->isVisibleTo(m_form.get()));
  EXPECT_TRUE(m_form->GroupBox1->isEnabled());
  Fill("clerk", "7", "pw", "pw");
  // The four boxes are saved in this order as -1 for checked and 0 for unchecked, each followed by
  // a semicolon; with only the third checked the row holds "0;0;-1;0;".
  m_form->ckSys->setChecked(false);
  m_form->ckTax->setChecked(false);
  m_form->ckInv->setChecked(true);
  m_form->ckReport->setChecked(false);
  m_form->BtnSave->click();
  EXPECT_TRUE(script.Messages().empty());
  const OperatorStore::Row row = Find("clerk");
  // The typed "7" is padded with zeros to three digits.
  EXPECT_EQ(row.UserNo, "007");
  EXPECT_EQ(row.OperatorType, "1");
  EXPECT_EQ(row.OperatorRight, "0;0;-1;0;");
  EXPECT_TRUE(OperatorPwdMatches("pw", row.OperatorPwd));
  EXPECT_TRUE(m_form->PBrowse->isVisibleTo(m_form.get()));
}

TEST_F(FrmOperatorTest, SavingRefusalsKeepTheRowInEditing) {
  // Each case breaks one rule and keeps the other values acceptable. Number "1" counts as a
  // duplicate because the built-in operator, the only stored row, already has it.
  const struct {
    const char* name;
    const char* number;
    const char* p1;
    const char* p2;
    const char* message;
  } kCases[] = {
      {"", "5", "", "", "操作员名称不能为空"},   {"li", "", "", "", "操作员编号不能为空"},
      {"li", "1", "", "", "操作员编号不能重复"}, {"admin", "5", "", "", "操作员名称不能重复"},
      {"li", "5", "a", "b", "口令未被确认"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    // A new script for each case keeps the message count at one per refusal instead of adding up
    // over the loop.
    ui::ScriptedUi script;
    script.QueueAnswer(ui::Answer::Ok);
    m_form->BtnAdd->click();
    Fill(c.name, c.number, c.p1, c.p2);
    m_form->BtnSave->click();
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].text, base::text::Gbk(c.message));
    // The refused row is still being added, so Cancel has to drop it before the next case can
    // press Add again.
    EXPECT_EQ(m_form->EditedRows()->GetMode(), RowEditor::Mode::Append);
    m_form->BtnCancel->click();
  }
  EXPECT_EQ(m_form->MainDbGrid->model()->rowCount(), 1);
}

TEST_F(FrmOperatorTest, NumberOutOfRangeIsClearedWhenTheBoxIsLeft) {
  // 0 and 256 lie just outside the allowed range 1 to 255 and empty the box; 7 is accepted and
  // rewritten as "007". A null message marks the case that must raise no box.
  const struct {
    const char* typed;
    const char* message;
    const char* kept;
  } kCases[] = {
      {"0", "操作员编号必须在1——255之间", ""}, {"256", "操作员编号必须在1——255之间", ""}, {"7", nullptr, "007"}};
  m_form->BtnAdd->click();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    ui::ScriptedUi script;
    if (c.message) script.QueueAnswer(ui::Answer::Ok);
    m_form->edUserNo->setText(c.typed);
    // The handler is called directly, without moving the focus; it returns true only when the
    // number was accepted.
    EXPECT_EQ(m_form->edUserNoExit(), c.message == nullptr);
    EXPECT_EQ(m_form->edUserNo->text(), c.kept);
    if (c.message) {
      ASSERT_EQ(script.Messages().size(), 1u);
      EXPECT_EQ(script.Messages()[0].text, base::text::Gbk(c.message));
    }
  }
}

TEST_F(FrmOperatorTest, BuiltInOperatorKeepsItsRightsAndCannotBeDeleted) {
  ui::ScriptedUi script;
  m_form->BtnDelete->click();
  EXPECT_TRUE(script.Messages().empty()) << "no question for the built-in operator";
  EXPECT_EQ(m_form->MainDbGrid->model()->rowCount(), 1);
  m_form->BtnEdit->click();
  EXPECT_FALSE(m_form->GroupBox1->isEnabled());
  Fill("boss", "1", "new", "new");
  // setChecked() works even inside a disabled group, so this tries to take a right away behind the
  // form's back; the saved row must still read "-1;-1;-1;-1;".
  m_form->ckSys->setChecked(false);
  m_form->BtnSave->click();
  EXPECT_TRUE(script.Messages().empty());
  // The search uses the new name, which also shows that the built-in operator may be renamed and
  // given another password.
  const OperatorStore::Row row = Find("boss");
  EXPECT_EQ(row.OperatorRight, "-1;-1;-1;-1;");
  EXPECT_TRUE(OperatorPwdMatches("new", row.OperatorPwd));
}

TEST_F(FrmOperatorTest, EditWithoutRetypingThePasswordIsRefusedAndKeepingTheMaskKeepsIt) {
  m_form->BtnEdit->click();
  {
    ui::ScriptedUi script;
    script.QueueAnswer(ui::Answer::Ok);
    // Entering edit leaves the two password boxes different, so a save without touching them fails
    // the confirmation check.
    m_form->BtnSave->click();
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].text, base::text::Gbk("口令未被确认"));
  }
  m_form->BtnCancel->click();
  m_form->BtnEdit->click();
  // The mask is copied without emitting textEdited, unlike in Fill, so the boxes agree but no new
  // password was typed; the stored one must stay and the mask itself must not be saved.
  m_form->Pass2->setText(m_form->Pass1->text());
  m_form->BtnSave->click();
  EXPECT_TRUE(OperatorPwdMatches("580317", Find("admin").OperatorPwd));
}

// The operator form used to edit the copy of the table read at login, so
// saving a remark wrote the old password back over the one just changed.
TEST_F(FrmOperatorTest, PasswordChangedSinceLoginSurvivesAnEditOfTheRemark) {
  // The fixture's form is destroyed first, so the password is changed with no operator form
  // holding rows read earlier.
  m_form.reset();
  ASSERT_EQ(OperatorStore(m_dm).EnsureBuiltInOperator("580317"), db::kDbOk);  // the login's step
  SessionState state;
  state.window.CurOperatorName = "admin";
  {
    ui::ScriptedUi script;
    script.QueueAnswer(ui::Answer::Ok);
    TFrm_Password password(k7test::FormServicesOf(m_dm, state));
    password.show();
    password.edOld->setText("580317");
    password.edNew1->setText("newpass");
    password.edNew2->setText("newpass");
    password.btnOk->click();
    ASSERT_EQ(password.result(), QDialog::Accepted);
  }
  Tfrm_Operator form(k7test::FormServicesOf(m_dm, m_state));
  form.show();
  form.BtnEdit->click();
  form.dxDBEdit1->setText(U("换班"));
  form.Pass2->setText(form.Pass1->text());  // the mask kept in both boxes
  {
    ui::ScriptedUi script;
    // No answer is queued because this save must raise no box.
    form.BtnSave->click();
    EXPECT_TRUE(script.Messages().empty());
  }
  form.close();
  // What the login checks: the operator found by name and the password typed.
  const OperatorStore::Row row = Find("admin");
  EXPECT_TRUE(OperatorPwdMatches("newpass", row.OperatorPwd));
  // Both directions are checked: the new password must match and the old one must not have come
  // back with the remark.
  EXPECT_FALSE(OperatorPwdMatches("580317", row.OperatorPwd));
  Tfrm_Operator again(k7test::FormServicesOf(m_dm, m_state));
  again.show();
  EXPECT_EQ(again.dxDBEdit1->text(), U("换班"));
}

TEST_F(FrmOperatorTest, EmptyPasswordInBothBoxesStoresNull) {
  m_form->BtnAdd->click();
  Fill("nopw", "9", "", "");
  m_form->BtnSave->click();
  // The column is read with plain SQL so that a NULL can be told apart from an empty string or a
  // stored hash of one.
  ASSERT_EQ(m_dm.OpenSQL("SELECT OperatorPwd FROM Operator WHERE OperatorName = ?", {std::string("nopw")}), 1);
  EXPECT_TRUE(db::IsNull(m_dm.Run_Query.At(0, 0)));
}

TEST_F(FrmOperatorTest, RowWithTwoFlagsShowsTheLastTwoUnchecked) {
  m_form->reject();  // closing the form closes its table
  // Only two flags are stored here instead of four; the form must take the missing third and
  // fourth as not granted.
  ASSERT_EQ(m_dm.ExeSQL("UPDATE Operator SET OperatorRight = '-1;-1;'"), 1);
  Tfrm_Operator form(k7test::FormServicesOf(m_dm, m_state));
  form.show();
  EXPECT_TRUE(form.ckSys->isChecked());
  EXPECT_TRUE(form.ckTax->isChecked());
  EXPECT_FALSE(form.ckInv->isChecked());
  EXPECT_FALSE(form.ckReport->isChecked());
}

}  // namespace
