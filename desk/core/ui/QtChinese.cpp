#include "core/ui/QtChinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace desk::ui {

bool LoadQtChineseTranslations(QCoreApplication& app) {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  bool isLoaded = false;
  // qtbase carries the widgets' texts; the "qt" catalogue, where a system
  // ships it whole, the rest of the modules'.
  for (const char* catalogue : {"qtbase_zh_CN", "qt_zh_CN"}) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QString::fromLatin1(catalogue), dir) && QCoreApplication::installTranslator(translator)) {
      isLoaded = true;
    } else {
      delete translator;
    }
  }
  return isLoaded;
}

}  // namespace desk::ui
