#pragma once

class QApplication;

namespace desk::ui {

// The keyboard as a counter uses it, for every window of the program: Enter
// (or the keypad's Enter) on a focused push button presses it, as the space
// bar does. Dialogs keep their own default buttons and Enter handling. Alt
// with a letter types nothing into a text box: it is a command or nothing.
void InstallKeyboardRules(QApplication& app);

// A window where Enter must press nothing (a preview that issues or voids on
// its OK) says so with this property set to true.
inline constexpr char kEnterPressesNoButton[] = "enterPressesNoButton";

}  // namespace desk::ui
