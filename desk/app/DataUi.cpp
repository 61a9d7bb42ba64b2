/*
 * Turns the data module's prompts into boxes; only an Ok answer to a question returns true, so
 * every other answer counts as a refusal.
 */
#include "app/DataUi.h"

#include "core/ui/SeamOperatorUi.h"
#include "core/ui/UiSeam.h"

namespace desk::ui {

bool UiDataPrompts::AskOkCancel(const std::string& textGbk, const std::string& captionGbk) {
  return ShowMessage(textGbk, Buttons::OkCancel, captionGbk, Icon::Question) == Answer::Ok;
}

void UiDataPrompts::Warn(const std::string& textGbk, const std::string& captionGbk) {
  SeamBox(textGbk, captionGbk, BoxIcon::Warning);
}

}  // namespace desk::ui
