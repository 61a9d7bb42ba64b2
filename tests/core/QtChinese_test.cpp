/*
 * Loads the Chinese translations into the running application, then reads the standard button
 * labels back from boxes built afterwards, without showing them.
 */
#include "core/ui/QtChinese.h"
#include "core/ui/QtGbk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace {

using desk::ui::U;

// The standard buttons said Yes, No, OK and Cancel in a Chinese program.
TEST(QtChineseTranslations, MessageBoxButtonsSpeakChinese) {
  // The application object must already exist, since instance() is dereferenced.
  ASSERT_TRUE(desk::ui::LoadQtChineseTranslations(*QCoreApplication::instance()));
  QMessageBox box(QMessageBox::Question, U("确认"), U("是否继续？"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
  const struct {
    QMessageBox::StandardButton button;
    const char* text;
  } cases[] = {{QMessageBox::Yes, "是(&Y)"},
               {QMessageBox::No, "否(&N)"},
               {QMessageBox::Ok, "确定"},
               {QMessageBox::Cancel, "取消"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Stops the test before the next line would use a null button.
    ASSERT_NE(box.button(c.button), nullptr);
    EXPECT_EQ(box.button(c.button)->text(), U(c.text));
  }
  // A second widget class shows that the translations reach beyond message boxes.
  QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Save);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), U("打开"));
}

}  // namespace
