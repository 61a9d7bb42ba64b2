#pragma once

#include <QString>

#include <string>
#include <string_view>

// The one crossing between the program's GBK texts and Qt's strings; every
// widget text passes through this pair.
namespace desk::ui {

QString GbkToQString(std::string_view gbk);
std::string QStringToGbk(const QString& text);

// A UTF-8 text of the source (a literal, a caption of a list) as a widget text.
inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString U(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace desk::ui
