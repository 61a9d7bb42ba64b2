#pragma once

class QApplication;

namespace desk::ui {

// The keyboard as a counter uses it, for every window of the program: Enter
// (or the keypad's Enter) on a focused push button presses it, as the space
// bar does. Dialogs keep their own default buttons and Enter handling.
void InstallKeyboardRules(QApplication& app);

}  // namespace desk::ui
