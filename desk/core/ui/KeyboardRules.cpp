#include "core/ui/KeyboardRules.h"

#include <QApplication>
#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace desk::ui {

namespace {

class EnterOnButtons : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button == nullptr || !button->hasFocus() || !button->isEnabled() || !button->isVisible()) return false;
    if (button->window()->property(kEnterPressesNoButton).toBool()) return false;
    button->click();
    return true;
  }
};

// Alt with a letter is a command, never text. A press that no command of
// the window took (the Alt+C that closed the roll form over the entry form)
// would otherwise type its letter into the box that has the focus beneath.
class AltTypesNothing : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    // Ctrl+Alt is AltGr on some keyboards and types its character.
    if (!(modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier)) return false;
    if (key->text().isEmpty() || !key->text().at(0).isPrint()) return false;
    return qobject_cast<QLineEdit*>(watched) != nullptr || qobject_cast<QTextEdit*>(watched) != nullptr ||
           qobject_cast<QPlainTextEdit*>(watched) != nullptr || qobject_cast<QAbstractSpinBox*>(watched) != nullptr;
  }
};

}  // namespace

void InstallKeyboardRules(QApplication& app) {
  app.installEventFilter(new EnterOnButtons(&app));
  app.installEventFilter(new AltTypesNothing(&app));
}

}  // namespace desk::ui
