#pragma once

#include <QPushButton>
#include <QString>

// Small helpers the room's forms share.
namespace desk::device_ui {

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

inline QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(U(caption), parent);
  b->setObjectName(name);
  return b;
}

}  // namespace desk::device_ui
