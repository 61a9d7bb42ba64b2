#pragma once

#include <exception>
#include <string>
#include <utility>

// A form's database failures and the guard of its handlers, shown through
// the user-interface seam.
namespace desk::ui {

// A database failure in a box captioned "温馨提示" with a warning icon.
void ShowDbFailure(const std::string& textGbk);

// Runs one handler's work so that nothing it throws reaches the event loop:
// a thrown error is shown and the handler ends. True when the work finished.
template <typename Work>
bool RunGuarded(Work&& work) noexcept {
  try {
    std::forward<Work>(work)();
    return true;
  } catch (const std::exception& e) {
    ShowDbFailure(e.what());
  } catch (...) {
    ShowDbFailure("?");
  }
  return false;
}

}  // namespace desk::ui
