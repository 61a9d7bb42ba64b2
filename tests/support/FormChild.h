#pragma once

#include <gtest/gtest.h>

#include <QWidget>

namespace k7test {

// A named child of a form; a missing one fails the test where it is looked up.
template <typename W>
W* Find(QWidget& form, const char* name) {
  W* w = form.findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

}  // namespace k7test
