#pragma once

#include <string>

// Unit Common's message boxes, all through the user-interface seam.
namespace desk::ui {

// Information box: caption "温馨提示", OK.
void InfoBox(const std::string& Text);
// Error box: caption "错误", OK.
void ErrorBox(const std::string& Text);
// Question box: caption "确认", Yes and No; true on Yes.
bool ConfirmBox(const std::string& Text);

}  // namespace desk::ui
