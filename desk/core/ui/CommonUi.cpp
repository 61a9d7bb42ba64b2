/*
 * Fixes the caption, buttons and icon of three standard message boxes and hands each to
 * ShowMessage; only the confirmation reads the answer, and anything but Yes counts as refusal.
 */
#include "core/ui/CommonUi.h"

#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

namespace desk::ui {

void InfoBox(const std::string& Text) { ShowMessage(Text, Buttons::Ok, DefaultCaption(), Icon::Information); }

void ErrorBox(const std::string& Text) {
  ShowMessage(MessageRequest{Text, base::text::Gbk("错误"), Buttons::Ok, Icon::Error, false});
}

bool ConfirmBox(const std::string& Text) {
  return ShowMessage(MessageRequest{Text, base::text::Gbk("确认"), Buttons::YesNo, Icon::Question, false}) ==
         Answer::Yes;
}

}  // namespace desk::ui
