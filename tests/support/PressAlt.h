#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace k7test {

// Presses Alt+`key` on `form` and waits until the accelerator's animated
// click has ended in its button's click, however long a busy machine takes
// to fire the click's timer.
inline void PressAlt(QWidget& form, Qt::Key key) {
  QTest::keyClick(&form, key, Qt::AltModifier);
  const auto noButtonDown = [&form] {
    for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
      if (button->isDown()) return false;
    }
    return true;
  };
  EXPECT_TRUE(QTest::qWaitFor(noButtonDown, 600000)) << "the accelerator's click never ended";
  QApplication::processEvents();
}

}  // namespace k7test
