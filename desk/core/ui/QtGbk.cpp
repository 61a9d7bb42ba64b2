/*
 * Converts between GBK bytes and QString by way of UTF-8, passing explicit lengths so that neither
 * direction stops at an embedded zero byte.
 */
#include "core/ui/QtGbk.h"

#include <QByteArray>

#include "text/Gbk.h"

namespace desk::ui {

QString GbkToQString(std::string_view gbk) {
  const std::string utf8 = base::text::GbkToUtf8(gbk);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string QStringToGbk(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return base::text::Utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace desk::ui
