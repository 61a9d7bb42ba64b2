/*
 * Checks the operator's boxes, the busy scope and the button helper. For the boxes a ScriptedUi
 * takes the operator's place: answers are queued first, calls through SeamOperatorUi use them up
 * in order, and each box is recorded for the checks. BusyScope is watched through a small recorder
 * instead, and MakeButton is tried on real dialogs that are never shown.
 */
#include "core/ui/SeamOperatorUi.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/ui/FormHelpers.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using desk::BoxIcon;
using desk::ui::Answer;
using desk::ui::Icon;

// Pairs what a caller passes with what the script should record. The icon crosses from BoxIcon to
// Icon on the way, so both are spelled out.
struct BoxCase {
  BoxIcon asked;
  const char* caption;  // UTF-8; empty: none given
  Icon shown;
  const char* shownCaption;
};

// A neutral text, so that the seam keeps the icon the box asked for.
TEST(SeamOperatorUi, BoxShowsItsIconAndCaptionWithTheDefaultCaptionWhenNoneIsGiven) {
  const BoxCase cases[] = {
      {BoxIcon::Information, "", Icon::Information, "温馨提示"},
      {BoxIcon::Warning, "警告框", Icon::Warning, "警告框"},
      {BoxIcon::Error, "错误", Icon::Error, "错误"},
      {BoxIcon::None, "", Icon::None, "温馨提示"},
  };
  for (const BoxCase& c : cases) {
    // A new script for each case makes Messages()[0] the box of that case.
    desk::ui::ScriptedUi script;
    script.QueueAnswer(Answer::Ok);
    desk::ui::SeamOperatorUi<> ui;
    ui.Box(Gbk("请插入用户卡"), Gbk(c.caption), c.asked);
    ASSERT_EQ(script.Messages().size(), 1u) << c.caption;
    EXPECT_EQ(script.Messages()[0].buttons, desk::ui::Buttons::Ok);
    EXPECT_EQ(script.Messages()[0].icon, c.shown) << c.caption;
    EXPECT_EQ(script.Messages()[0].caption, Gbk(c.shownCaption)) << c.caption;
  }
}

TEST(SeamOperatorUi, WarnAndInformAreBoxesWithTheirIcons) {
  desk::ui::ScriptedUi script;
  script.QueueAnswer(Answer::Ok);
  script.QueueAnswer(Answer::Ok);
  desk::ui::SeamOperatorUi<> ui;
  ui.Warn(Gbk("请插入用户卡"));
  ui.Inform(Gbk("请插入用户卡"), Gbk("提示"));
  ASSERT_EQ(script.Messages().size(), 2u);
  EXPECT_EQ(script.Messages()[0].icon, Icon::Warning);
  // Warn was given no caption, so the default one must be filled in.
  EXPECT_EQ(script.Messages()[0].caption, desk::ui::DefaultCaption());
  EXPECT_EQ(script.Messages()[1].icon, Icon::Information);
  EXPECT_EQ(script.Messages()[1].caption, Gbk("提示"));
}

// Only Yes is a Yes; No and a box closed without an answer are not.
TEST(SeamOperatorUi, AskIsTrueOnlyOnYes) {
  desk::ui::ScriptedUi script;
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::No);
  desk::ui::SeamOperatorUi<> ui;
  EXPECT_TRUE(ui.Ask(Gbk("确认继续么？"), Gbk("确认")));
  EXPECT_FALSE(ui.Ask(Gbk("确认继续么？"), Gbk("确认")));
  // Both queued answers are used up by now. The third question is still recorded, gets false as
  // the cautious answer and is what UnexpectedCount reports below.
  EXPECT_FALSE(ui.Ask(Gbk("确认继续么？"), Gbk("确认")));
  ASSERT_EQ(script.Messages().size(), 3u);
  EXPECT_EQ(script.Messages()[0].buttons, desk::ui::Buttons::YesNo);
  EXPECT_EQ(script.Messages()[0].icon, Icon::Question);
  EXPECT_EQ(script.Messages()[0].caption, Gbk("确认"));
  EXPECT_EQ(script.UnexpectedCount(), 1);
}

// Writes busy changes as words into a public list. A leave step can add to the same list, so one
// comparison shows the order of both.
class BusyRecorder : public desk::OperatorUi {
 public:
  void Box(const std::string&, const std::string&, BoxIcon) override {}
  bool Ask(const std::string&, const std::string&) override { return false; }
  void SetBusy(bool isBusy) override { steps.push_back(isBusy ? "busy" : "idle"); }
  std::vector<std::string> steps;
};

// The room's leave step (a progress text cleared, an animation stopped) comes
// before the cursor is given back, on a throw too.
TEST(BusyScope, LeaveStepRunsBeforeTheCursorIsGivenBackOnEveryWayOut) {
  BusyRecorder ui;
  try {
    desk::BusyScope busy(ui, [&ui] { ui.steps.push_back("leave"); });
    // Unwinding destroys the scope before the handler is entered, so "leave" and "idle" are
    // recorded although the block never reaches its end.
    throw std::runtime_error("link lost");
  } catch (const std::runtime_error&) {
  }
  { desk::BusyScope busy(ui); }
  // The first three steps come from the scope left by the throw, the last two from the scope
  // without a leave step.
  EXPECT_EQ(ui.steps, (std::vector<std::string>{"busy", "leave", "idle", "busy", "idle"}));
}

TEST(MakeButton, EnterPressesTheButtonOnlyWhenTold) {
  QDialog dialog;
  QPushButton* plain = desk::ui::MakeButton(&dialog, "BtnSave", "保存(&S)");
  // Qt turns autoDefault on for a push button inside a dialog, so Enter could press it. MakeButton
  // turns that off unless AsQtDoes is passed.
  QPushButton* pressed = desk::ui::MakeButton(&dialog, "BtnQuery", "查询[&F]", desk::ui::EnterPresses::AsQtDoes);
  EXPECT_EQ(plain->objectName(), "BtnSave");
  EXPECT_EQ(plain->text(), QString::fromUtf8("保存(&S)"));
  // The dialog owns its buttons and deletes them, so the test must not.
  EXPECT_EQ(plain->parent(), &dialog);
  EXPECT_FALSE(plain->autoDefault());
  EXPECT_TRUE(pressed->autoDefault());
}

TEST(MakeButton, HintBecomesTheTooltipOnlyWhenGiven) {
  QDialog dialog;
  QPushButton* plain = desk::ui::MakeButton(&dialog, "BtnSave", "保存(&S)");
  // The hint follows the Enter choice in the argument list, so No has to be written out to give
  // one; the last check shows the hint leaves that choice alone.
  QPushButton* hinted =
      desk::ui::MakeButton(&dialog, "btnInv", "发票管理", desk::ui::EnterPresses::No, "进入发票管理模块");
  EXPECT_TRUE(plain->toolTip().isEmpty());
  EXPECT_EQ(hinted->toolTip(), QString::fromUtf8("进入发票管理模块"));
  EXPECT_EQ(hinted->text(), QString::fromUtf8("发票管理"));
  EXPECT_FALSE(hinted->autoDefault());
}

}  // namespace
