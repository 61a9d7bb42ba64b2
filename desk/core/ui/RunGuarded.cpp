#include "core/ui/RunGuarded.h"

#include "core/ui/UiSeam.h"

namespace desk::ui {

void ShowDbFailure(const std::string& textGbk) {
  try {
    ShowMessage(textGbk, Buttons::Ok, DefaultCaption(), Icon::Warning);
  } catch (...) {
    // Nothing more can be shown; the handler still ends quietly.
  }
}

}  // namespace desk::ui
