#include "core/ui/UiSeam.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/ui/CommonUi.h"
#include "core/ui/QtGbk.h"
#include "core/ui/SeamOperatorUi.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using desk::ui::Answer;

class TestForm : public QDialog {
 public:
  explicit TestForm(QWidget* parent) : QDialog(parent), edit(new QLineEdit(this)) { setObjectName("TFrm_Test"); }
  QLineEdit* edit;
};

TEST(UiSeam, ScriptedMessageBoxIsAnsweredAndRecorded) {
  desk::ui::ScriptedUi script;
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);
  script.QueueAnswer(Answer::Ok);
  EXPECT_TRUE(desk::ui::ConfirmBox(Gbk("确认要退出本系统吗？？？")));
  desk::ui::InfoBox(Gbk("网络通畅！"));
  desk::ui::ErrorBox(Gbk("写数据库错误！"));
  ASSERT_EQ(script.Messages().size(), 3u);
  EXPECT_EQ(script.Messages()[0].caption, Gbk("确认"));
  EXPECT_EQ(script.Messages()[0].text, Gbk("确认要退出本系统吗？？？"));
  EXPECT_EQ(script.Messages()[0].buttons, desk::ui::Buttons::YesNo);
  EXPECT_EQ(script.Messages()[1].caption, Gbk("温馨提示"));
  EXPECT_EQ(script.Messages()[1].icon, desk::ui::Icon::Information);
  EXPECT_TRUE(script.Messages()[1].isOwned);
  EXPECT_EQ(script.Messages()[2].caption, Gbk("错误"));
  EXPECT_EQ(script.Messages()[2].icon, desk::ui::Icon::Error);
  EXPECT_FALSE(script.Messages()[2].isOwned);
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

// Success boxes (export, compaction, detail declaration) came with the
// warning icon their callers asked for, and failure boxes with the
// information icon: the seam gives every OK box the icon of what it says.
TEST(UiSeam, SuccessBoxesCarryTheInformationIconAndFailureBoxesTheWarningIcon) {
  using desk::ui::Buttons;
  using desk::ui::Icon;
  const struct {
    const char* text;
    Buttons buttons;
    Icon asked;
    Icon shown;
  } cases[] = {
      {"明细数据申报成功！", Buttons::Ok, Icon::Warning, Icon::Information},
      {"数据压缩并修复成功！", Buttons::Ok, Icon::Warning, Icon::Information},
      {"数据保存成功！共导出3条数据。", Buttons::Ok, Icon::Warning, Icon::Information},
      {"数据导出到EXCEL文件完成！", Buttons::Ok, Icon::Warning, Icon::Information},
      {"网络通畅，请求服务器响应失败！", Buttons::Ok, Icon::Information, Icon::Warning},
      {"发票作废成功！发票上传失败！", Buttons::Ok, Icon::Information, Icon::Warning},
      {"采集器软件上次升级未成功。", Buttons::Ok, Icon::Information, Icon::Warning},
      {"采集器已完成本期申报，请稍后重新上传。", Buttons::Ok, Icon::Warning, Icon::Warning},
      {"请选择一种发票作废方式.", Buttons::Ok, Icon::Information, Icon::Information},
      {"写数据库错误！", Buttons::Ok, Icon::Error, Icon::Error},
      {"保存成功吗？", Buttons::YesNo, Icon::Question, Icon::Question},
  };
  desk::ui::ScriptedUi script;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(desk::ui::IconOfBox(Gbk(c.text), c.buttons, c.asked), c.shown);
  }
  desk::ui::ShowMessage(Gbk("明细数据申报成功！"), Buttons::Ok, desk::ui::DefaultCaption(), Icon::Warning);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].icon, Icon::Information) << "what a box is shown with";
}

TEST(UiSeam, UnscriptedBoxIsCountedAndAnsweredCautiously) {
  desk::ui::ScriptedUi script;
  EXPECT_FALSE(desk::ui::ConfirmBox(Gbk("删除？")));
  EXPECT_EQ(desk::ui::ShowMessage("x", desk::ui::Buttons::OkCancel), Answer::Cancel);
  EXPECT_EQ(script.UnexpectedCount(), 2);
}

TEST(UiSeam, ScriptedFormIsDrivenAndFreed) {
  desk::ui::ScriptedUi script;
  QPointer<QDialog> shown;
  QString typed;
  script.QueueForm([&](QDialog& form) {
    shown = &form;
    auto& f = static_cast<TestForm&>(form);
    f.edit->setText(QStringLiteral("ok"));
    typed = f.edit->text();
    return int(QDialog::Accepted);
  });
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  EXPECT_TRUE(desk::ui::ShowFormModal<TestForm>());
  EXPECT_EQ(typed, QStringLiteral("ok"));
  EXPECT_TRUE(shown.isNull());  // freed after closing
  EXPECT_FALSE(desk::ui::ShowFormModal<TestForm>());
  EXPECT_EQ(script.FormsShown(), (std::vector<std::string>{"TFrm_Test", "TFrm_Test"}));
}

TEST(UiSeam, FailingFactoryRestoresTheCursor) {
  desk::ui::ScriptedUi script;
  EXPECT_THROW(desk::ui::ShowFormModal([]() -> std::unique_ptr<QDialog> { throw std::runtime_error("no table"); }),
               std::runtime_error);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Without a script the real box and the real exec() run; the event loop they
// start presses the button, as an operator would.
TEST(UiSeam, RealMessageBoxAndFormRunWithoutAScript) {
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8("确认"));
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_TRUE(desk::ui::ConfirmBox(Gbk("继续？")));

  QTimer::singleShot(0, [] {
    auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    form->accept();
  });
  EXPECT_TRUE(desk::ui::ShowFormModal<TestForm>());
}

// The catalogue's delete box offered 确定 and 取消 without Alt keys, where
// the Yes/No boxes had theirs: every box's buttons carry them.
TEST(UiSeam, RealBoxesButtonsCarryTheirAltKeys) {
  const struct {
    desk::ui::Buttons buttons;
    std::vector<std::pair<QMessageBox::StandardButton, const char*>> keys;
  } cases[] = {
      {desk::ui::Buttons::OkCancel, {{QMessageBox::Ok, "Alt+O"}, {QMessageBox::Cancel, "Alt+C"}}},
      {desk::ui::Buttons::YesNo, {{QMessageBox::Yes, "Alt+Y"}, {QMessageBox::No, "Alt+N"}}},
      {desk::ui::Buttons::Ok, {{QMessageBox::Ok, "Alt+O"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> seen, expected;
    for (const auto& [which, key] : c.keys) expected.push_back(key);
    QTimer::singleShot(0, [&seen, &c] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      for (const auto& [which, key] : c.keys) {
        QAbstractButton* button = box->button(which);
        seen.push_back(button ? QKeySequence::mnemonic(button->text()).toString().toStdString() : "none");
      }
      box->reject();
    });
    desk::ui::ShowMessage(Gbk("确认删除当前记录吗？"), c.buttons, Gbk("确认"), desk::ui::Icon::Question);
    EXPECT_EQ(seen, expected);
  }
}

// The batch run's "发票打印成功" box was narrower than its title bar wanted
// and showed its caption cut ("温… 示"): a box is wide enough for its caption
// beside the title bar's icon and buttons.
TEST(UiSeam, ShortBoxIsWideEnoughForItsCaption) {
  int width = 0, wanted = 0;
  QTimer::singleShot(0, [&width, &wanted] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    width = box->width();
    wanted = box->fontMetrics().horizontalAdvance(box->windowTitle()) + desk::ui::kTitleBarControlsPx;
    box->accept();
  });
  desk::ui::ShowMessage(Gbk("发票打印成功"), desk::ui::Buttons::Ok, desk::ui::DefaultCaption(),
                        desk::ui::Icon::Warning);
  EXPECT_GE(width, wanted);
}

// Before a step that destroys data the real question has 否(N) as its default
// button: Enter, pressed out of habit, keeps the data.
TEST(UiSeam, QuestionBeforeDeletingAnswersNoOnEnter) {
  bool isNoDefault = false;
  QTimer::singleShot(0, [&isNoDefault] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    isNoDefault = box->defaultButton() == box->button(QMessageBox::No);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
  });
  desk::ui::SeamOperatorUi<> ui;
  EXPECT_FALSE(ui.AskToDelete(Gbk("数据删除后将无法恢复！！！"), Gbk("确认")));
  EXPECT_TRUE(isNoDefault);
  // Any other question keeps 是(Y) as its default.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
  });
  EXPECT_TRUE(ui.Ask(Gbk("继续？"), Gbk("确认")));
}

// A box stands over the dialog that runs, also before the window system has
// made that dialog the active window again (right after an earlier box of
// the same press closed, as on the taxpayer form's "变更限额"). Owned by the
// window active then, the box opened behind the dialog, which stays on top:
// the program waited for an answer to a box no one could see.
TEST(UiSeam, RealBoxIsOwnedByTheRunningDialogBeforeItIsActive) {
  QWidget mainWindow;
  mainWindow.show();
  QApplication::processEvents();
  QDialog dialog(&mainWindow);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  // The activation of the dialog is still on its way: no events were handled.
  if (QApplication::activeWindow() == &dialog) GTEST_SKIP() << "this platform activates a window as it is shown";
  QPointer<QWidget> owner;
  QTimer::singleShot(0, [&owner] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    owner = box->parentWidget();
    box->button(QMessageBox::Ok)->click();
  });
  desk::ui::InfoBox(Gbk("税局核定的单张发票限额与采集器中的相同，无需变更。"));
  EXPECT_EQ(owner.data(), &dialog);
}

TEST(QtGbk, RoundTripsThroughQString) {
  const std::string gbk = Gbk("温馨提示 ABC 丂");
  const QString q = desk::ui::GbkToQString(gbk);
  EXPECT_EQ(q, QString::fromUtf8("温馨提示 ABC 丂"));
  EXPECT_EQ(desk::ui::QStringToGbk(q), gbk);
}

}  // namespace
