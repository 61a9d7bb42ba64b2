#include "core/ui/KeyboardRules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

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

}  // namespace

void InstallKeyboardRules(QApplication& app) { app.installEventFilter(new EnterOnButtons(&app)); }

}  // namespace desk::ui
