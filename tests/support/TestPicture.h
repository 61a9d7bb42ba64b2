#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

// Leaves a picture of `widget` as it stands in the build tree's folder
// `pictures` (beside the test programs' `bin`), for a person to look at; no
// test reads it back.
namespace k7test {

inline void LeavePicture(QWidget& widget, const char* fileName) {
  const QString folder = QCoreApplication::applicationDirPath() + "/../pictures";
  if (!QDir().mkpath(folder)) return;
  widget.grab().save(folder + "/" + QString::fromUtf8(fileName));
}

}  // namespace k7test
