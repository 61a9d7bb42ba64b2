#include "core/ui/CommonUi.h"

#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

namespace desk::ui {

void InfoBox(const std::string& Text) { ShowMessage(Text, Buttons::Ok, DefaultCaption(), Icon::Information); }

void ErrorBox(const std::string& Text) { ShowMessage(Text, Buttons::Ok, k7text::Gbk("错误"), Icon::Error); }

bool ConfirmBox(const std::string& Text) {
  return ShowMessage(Text, Buttons::YesNo, k7text::Gbk("确认"), Icon::Question) == Answer::Yes;
}

}  // namespace desk::ui
