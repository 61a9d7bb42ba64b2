/*
 * Checks the adapter that carries the tax server client's boxes, busy cursor, identity timer and
 * wait screen to the desktop. Boxes are caught by ScriptedUi, the cursor is read back from Qt, and
 * the timer and wait screen are two callbacks given to the constructor, wait screen first.
 */
#include "taxserver/ui/SeamServerUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>

#include <vector>

#include "text/Gbk.h"

namespace {

TEST(SeamServerUi, BoxesGoThroughTheSeamWithTheDefaultCaption) {
  desk::ui::ScriptedUi script;
  script.QueueAnswer(desk::ui::Answer::Ok);
  script.QueueAnswer(desk::ui::Answer::Ok);
  desk::SeamServerUi ui({}, {});
  ui.Box(base::text::Gbk("网络通畅！"), {}, desk::BoxIcon::Information);
  ui.Box("card", {}, desk::BoxIcon::Warning);
  ASSERT_EQ(script.Messages().size(), 2u);
  EXPECT_EQ(script.Messages()[0].caption, desk::ui::DefaultCaption());
  EXPECT_EQ(script.Messages()[0].icon, desk::ui::Icon::Information);
  EXPECT_EQ(script.Messages()[1].icon, desk::ui::Icon::Warning);
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

TEST(SeamServerUi, BusyCursorIsRestoredByItsOff) {
  desk::SeamServerUi ui({}, {});
  ui.SetBusy(true);
  // Qt stacks override cursors, so a second push would survive the single switch-off below and
  // leave the wait cursor showing. Repeated calls with true must therefore add one cursor only.
  ui.SetBusy(true);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.SetBusy(false);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(SeamServerUi, TimerAndWaitScreenReachTheirOwners) {
  std::vector<bool> timer;
  int closed = 0;
  desk::SeamServerUi ui([&closed] { ++closed; }, [&timer](bool on) { timer.push_back(on); });
  ui.SetIdentityTimerEnabled(false);
  ui.SetIdentityTimerEnabled(true);
  ui.CloseWaitScreen();
  EXPECT_EQ(timer, (std::vector<bool>{false, true}));
  EXPECT_EQ(closed, 1);
  // Either callback may be empty; calling an empty std::function would throw, so the adapter has
  // to check first.
  desk::SeamServerUi bare({}, {});
  bare.SetIdentityTimerEnabled(false);
  bare.CloseWaitScreen();
}

// The client's boxes opened under the always-on-top wait screen of the login.
TEST(SeamServerUi, EveryBoxEndsTheWaitScreenBeforeItOpens) {
  int closed = 0;
  struct Watch : desk::ui::ScriptedUi {
    // A local struct cannot use the enclosing function's variables, hence the pointer to the
    // counter.
    int* closed = nullptr;
    std::vector<int> closedAtBox;
    desk::ui::Answer AnswerMessage(const desk::ui::MessageRequest& request) override {
      // Noted at the moment the box is answered: 1 and then 2 mean the wait screen was closed
      // before each box, not after it.
      closedAtBox.push_back(*closed);
      return ScriptedUi::AnswerMessage(request);
    }
  } script;
  script.closed = &closed;
  desk::SeamServerUi ui([&closed] { ++closed; }, {});
  ui.Box("one", {}, desk::BoxIcon::Information);
  ui.Box("two", {}, desk::BoxIcon::Warning);
  EXPECT_EQ(script.closedAtBox, (std::vector<int>{1, 2}));
}

}  // namespace
