/*
 * Runs the main window and the data module's prompts with no user present: a ui::ScriptedUi holds
 * answers queued beforehand and records each box and form for checking afterwards. Showing the
 * window brings up the login form, so the window tests queue a rejecting handler before show() and
 * give SetTerminate a callback of their own to receive the end of the program. The dataset tests
 * create no window and work through the fixture's data module alone.
 */
#include "app/FrmMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QStatusBar>
#include <QApplication>

#include <filesystem>

#include "TempDir.h"
#include "TestPicture.h"
#include "app/DataUi.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

using base::platform::CurrentPlatform;
using base::platform::ProgramDir;

namespace {

using namespace desk;

class FrmMainTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test runs on a data
  // module that failed to open.
  void SetUp() override { ASSERT_EQ(m_dm.DataModuleCreate(), db::kDbOk) << m_dm.ErrorText(); }
  // Declaration order matters: the directory and the prompts are built before m_dm, which takes
  // both, and are destroyed after it.
  k7test::TempDir m_dir;
  ui::UiDataPrompts m_prompts;
  TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
  SessionState m_state;
};

TEST_F(FrmMainTest, MainWindowShowsOverTheDataModuleAndEndsWhenTheLoginIsCancelled) {
  ui::ScriptedUi script;
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  DeskServices services(m_dm, m_state, ProgramDir());
  TFrm_Main frm(services);
  int terminations = 0;
  frm.SetTerminate([&] { ++terminations; });
  frm.show();
  EXPECT_TRUE(frm.isVisible());
  EXPECT_EQ(frm.objectName(), "Frm_Main");
  EXPECT_EQ(&frm.Dm(), &m_dm);
  // The size is asserted, not just expected, because the next line indexes the first element.
  ASSERT_EQ(script.FormsShown().size(), 1u);
  EXPECT_EQ(script.FormsShown()[0], "Frm_UserLogin");
  EXPECT_EQ(terminations, 1);
  EXPECT_TRUE(frm.IsEnding());
  EXPECT_FALSE(frm.Timer1->isActive()) << "nothing runs after the end of the program";
  EXPECT_FALSE(frm.Timer2->isActive());
}

// The status bar's fixed panel widths left the versions cut at 1024x768.
TEST_F(FrmMainTest, StatusBarShowsEveryPanelWholeAtTheSmallScreen) {
  ui::ScriptedUi script;
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });  // the login
  DeskServices services(m_dm, m_state, ProgramDir());
  TFrm_Main frm(services);
  frm.SetTerminate([] {});
  frm.show();
  QApplication::processEvents();
  const char* const texts[] = {"当前日期：2026-12-17", "", "单张发票限额：9999999.99元", "状态:正式发票",
                               "开票软件版本：1.0.0； 采集器版本：0600"};
  for (int i = 0; i < 5; ++i) frm.StatusPanel(i)->setText(QString::fromUtf8(texts[i]));
  frm.resize(1024, 700);
  // Qt only posts a layout request when a label's text changes, so the events are processed before
  // any width is read.
  QApplication::processEvents();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(texts[i]);
    QLabel* panel = frm.StatusPanel(i);
    EXPECT_GE(panel->width(), panel->sizeHint().width()) << "the text is cut";
    EXPECT_LE(panel->geometry().right(), frm.statusBar()->width()) << "beyond the bar's end";
  }
  k7test::LeavePicture(frm, "MainWindow1024.png");
}

TEST_F(FrmMainTest, DeleteQuestionGoesThroughTheSeam) {
  ui::ScriptedUi script;
  // The answers are used in the order queued: Cancel makes the first Delete return kDbAborted and
  // leaves the row, so the second Delete still has a row to remove on Ok.
  script.QueueAnswer(ui::Answer::Cancel);
  script.QueueAnswer(ui::Answer::Ok);
  db::Dataset* ds = m_dm.Table("CGS");
  ASSERT_GE(ds->Open(), 0);
  ASSERT_EQ(ds->Append(), db::kDbOk);
  ASSERT_EQ(ds->Post(), db::kDbOk);
  EXPECT_EQ(ds->Delete(), db::kDbAborted);
  EXPECT_EQ(ds->Delete(), db::kDbOk);
  ASSERT_EQ(script.Messages().size(), 2u);
  const auto& box = script.Messages()[0];
  EXPECT_EQ(box.text, base::text::Gbk("确认删除当前记录吗？"));
  EXPECT_EQ(box.caption, base::text::Gbk("确认"));
  EXPECT_EQ(box.buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(box.icon, ui::Icon::Question);
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

TEST_F(FrmMainTest, BatchWarningGoesThroughTheSeam) {
  ui::ScriptedUi script;
  script.QueueAnswer(ui::Answer::Ok);
  db::Dataset& ds = m_dm.TmpBatchInv();
  ASSERT_GE(ds.Open(), 0);
  ASSERT_EQ(ds.Append(), db::kDbOk);
  // The row is posted straight after Append with no field filled in; the refusal comes back as
  // kDbAborted and reaches the user as a single warning.
  EXPECT_EQ(ds.Post(), db::kDbAborted);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].icon, ui::Icon::Warning);
  EXPECT_EQ(script.Messages()[0].caption, base::text::Gbk("温馨提示"));
}

// The help command with no help file beside the program says so, naming
// the file, instead of doing nothing.
TEST_F(FrmMainTest, HelpWithoutItsFileSaysWhichFileIsMissing) {
  ui::ScriptedUi script;
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });  // the login
  DeskServices services(m_dm, m_state, ProgramDir());
  TFrm_Main frm(services);
  frm.SetTerminate([] {});
  frm.show();
  const std::string helpFile = CurrentPlatform().ExecutableDir() + "help_Help.exe";
  // Guards the premise: with a help file beside the executable the missing-file message could not
  // be tested.
  ASSERT_FALSE(std::filesystem::exists(helpFile));
  QAction* help = frm.MenuItem("N_Help");
  ASSERT_NE(help, nullptr);
  // QAction::trigger() does nothing on a disabled action, so the item is enabled first whatever
  // state the rejected login left it in.
  help->setEnabled(true);
  script.QueueAnswer(ui::Answer::Ok);
  help->trigger();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].icon, ui::Icon::Warning);
  // Message texts are GBK bytes, so the path is converted before it is searched for.
  EXPECT_NE(script.Messages()[0].text.find(base::text::Gbk(helpFile)), std::string::npos);
  EXPECT_NE(script.Messages()[0].text.find(base::text::Gbk("没有找到帮助文件")), std::string::npos);
}

TEST(RunGuarded, ThrownErrorIsShownAndStopsAtTheBoundary) {
  ui::ScriptedUi script;
  script.QueueAnswer(ui::Answer::Ok);
  // The lambda's exception must not leave RunGuarded: its what() text becomes the box text and the
  // result is false.
  const bool isDone = ui::RunGuarded([] { throw std::runtime_error("disk I/O error"); });
  EXPECT_FALSE(isDone);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, "disk I/O error");
}

}  // namespace
