#include "core/ui/KeyboardRules.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Enter on a focused button did nothing: a clerk's Enter after Tab to the
// void form's 确认 or the paper dialog's 打印 was lost.
TEST(KeyboardRules, EnterPressesTheFocusedButtonOnly) {
  desk::ui::InstallKeyboardRules(*qApp);
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* edit = new QLineEdit(&dialog);
  auto* ok = new QPushButton(QString::fromUtf8("确认[&F]"), &dialog);
  auto* off = new QPushButton(QString::fromUtf8("关闭[&C]"), &dialog);
  for (QPushButton* b : {ok, off}) b->setAutoDefault(false);
  layout->addWidget(edit);
  layout->addWidget(ok);
  layout->addWidget(off);
  int okClicks = 0, offClicks = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
  QObject::connect(off, &QPushButton::clicked, [&] { ++offClicks; });
  dialog.show();
  QApplication::setActiveWindow(&dialog);

  auto press = [](QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
  };
  ok->setFocus();
  press(ok, Qt::Key_Return);
  press(ok, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(okClicks, 2);
  press(ok, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(okClicks, 2) << "Ctrl+Enter is no press";
  ok->setEnabled(false);
  press(ok, Qt::Key_Return);
  EXPECT_EQ(okClicks, 2) << "a disabled button is not pressed";
  edit->setFocus();
  press(edit, Qt::Key_Return);
  EXPECT_EQ(okClicks + offClicks, 2) << "Enter in an edit presses no button by this rule";
  // A preview that issues on its OK opts out: Enter there presses nothing.
  dialog.setProperty(desk::ui::kEnterPressesNoButton, true);
  off->setFocus();
  press(off, Qt::Key_Return);
  EXPECT_EQ(offClicks, 0);
}

// Closing the roll form with Alt+C over the entry form left a "c" in the
// payer box: the press no command took was typed as text.
TEST(KeyboardRules, AltWithALetterTypesNothingIntoABox) {
  desk::ui::InstallKeyboardRules(*qApp);
  QDialog window;
  auto* layout = new QVBoxLayout(&window);
  auto* payer = new QLineEdit(&window);
  layout->addWidget(payer);
  window.show();
  QApplication::setActiveWindow(&window);
  payer->setFocus();
  auto type = [payer](int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(payer, &event);
  };
  type(Qt::Key_C, "c", Qt::AltModifier);
  type(Qt::Key_C, "C", Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(payer->text(), "");
  type(Qt::Key_B, "b", Qt::NoModifier);
  type(Qt::Key_At, "@", Qt::ControlModifier | Qt::AltModifier);  // AltGr on some keyboards
  EXPECT_EQ(payer->text(), "b@");
}

}  // namespace
