/*
 * Changes the password of the operator named in the session state, through the form's three boxes
 * and its OK button. Each attempt ends in exactly one message box, and the dialog result tells
 * whether the change was made. The stored row is then read back to confirm the new password.
 */
#include "app/FrmPassword.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "FormServicesOf.h"
#include "app/DataUi.h"
#include "core/ui/UiSeam.h"
#include "operations/LoginState.h"
#include "operations/Operators.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

class FrmPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_dm.DataModuleCreate(), db::kDbOk) << m_dm.ErrorText();
    ASSERT_EQ(OperatorStore(m_dm).EnsureBuiltInOperator("580317"), db::kDbOk);
    m_state.window.CurOperatorName = "ADMIN";
  }
  k7test::TempDir m_dir;
  ui::UiDataPrompts m_prompts;
  TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
  SessionState m_state;
};

TEST_F(FrmPasswordTest, ChangeIsCheckedThenDoneForTheLoggedInOperator) {
  // The cases share one database, so the successful change comes last: the first case needs
  // "580317" to be still valid, and the second fails on the old password alone because its new
  // ones agree.
  const struct {
    const char* oldPwd;
    const char* new1;
    const char* new2;
    const char* message;
    ui::Icon icon;
    int result;
  } kCases[] = {
      {"580317", "a", "b", "两次口令不一致", ui::Icon::None, QDialog::Rejected},
      {"wrong", "a", "a", "旧口令不正确", ui::Icon::None, QDialog::Rejected},
      {"580317", "neu", "neu", "口令修改已经完成", ui::Icon::Information, QDialog::Accepted},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    ui::ScriptedUi script;
    script.QueueAnswer(ui::Answer::Ok);
    TFrm_Password form(k7test::FormServicesOf(m_dm, m_state));
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("修改密码"));
    form.show();
    form.edOld->setText(c.oldPwd);
    form.edNew1->setText(c.new1);
    form.edNew2->setText(c.new2);
    form.btnOk->click();
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].text, base::text::Gbk(c.message));
    EXPECT_EQ(script.Messages()[0].icon, c.icon);
    EXPECT_EQ(form.result(), c.result);
  }
  OperatorStore::Row row;
  ASSERT_TRUE(OperatorStore(m_dm).FindByName("admin", row));
  // The lookup ignores case: "admin" finds the row whose name reads "ADMIN", the spelling SetUp
  // gave the session.
  EXPECT_EQ(row.OperatorName, "ADMIN");
  EXPECT_TRUE(OperatorPwdMatches("neu", row.OperatorPwd));
}

TEST_F(FrmPasswordTest, UnknownOperatorCannotChangeAPassword) {
  m_state.window.CurOperatorName = "ghost";
  ui::ScriptedUi script;
  script.QueueAnswer(ui::Answer::Ok);
  TFrm_Password form(k7test::FormServicesOf(m_dm, m_state));
  form.show();
  // All three boxes are left empty, yet the only message is about the operator, so that check
  // comes before any on the passwords.
  form.btnOk->click();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, base::text::Gbk("未找到当前操作员，不能修改密码！"));
  EXPECT_EQ(script.Messages()[0].icon, ui::Icon::Warning);
}

}  // namespace
