#pragma once

#include <QString>

#include <string>
#include <string_view>

// The one crossing between the program's GBK texts and Qt's strings; every
// widget text passes through this pair.
namespace desk::ui {

QString GbkToQString(std::string_view gbk);
std::string QStringToGbk(const QString& text);

}  // namespace desk::ui
