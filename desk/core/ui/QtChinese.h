#pragma once

class QCoreApplication;

namespace desk::ui {

// Qt's own Chinese texts (the standard buttons of message boxes, the file
// dialogs, the context menus of the edits), from the translation files the
// system's Qt installs. Loaded once at start, before any window opens; false
// when the files are not there, and the program goes on in Qt's English.
bool LoadQtChineseTranslations(QCoreApplication& app);

}  // namespace desk::ui
