#pragma once

#include <QLabel>
#include <QWidget>

#include <map>
#include <string>

#include "print/ui/PreviewStage.h"

namespace k7test {

// What a preview shows as the clerk reads it: each data label's text
// (UTF-8, by object name) with its blanks and line breaks taken out, so that
// a value shown over several lines reads as one, as the PDF's text does.
inline std::map<std::string, std::string> PreviewLabelTexts(const QWidget& preview) {
  std::map<std::string, std::string> shown;
  for (const QLabel* label : preview.findChildren<QLabel*>()) {
    if (label->property("tag").toInt() == desk::ui::kFixedTag || label->objectName().isEmpty()) continue;
    std::string text = label->text().toStdString();
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    shown[label->objectName().toStdString()] = text;
  }
  return shown;
}

}  // namespace k7test
