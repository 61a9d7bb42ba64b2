#pragma once

#include <cstdint>
#include <string>

namespace desk {

// A status split into the error code and, for a status above 255, the card's
// two status bytes as text (low byte's digits first).
struct SplitStatus {
  int32_t code = 0;
  std::string cardStatus;  // empty when the status carries none
};

// A status above 255 carries the error code in its high 16 bits and the
// card's status bytes in its low 16; any other value is the code itself.
SplitStatus SplitErrStatus(int32_t status);

// The operator's text (GBK) for an error code; "未定义错误" for a code
// without one.
std::string ErrText(int32_t code);

// Sets Text to the operator's text for the status a link export returned and
// writes the error to the send log (one line, two when the status carries card
// status bytes). A code without a text is no failure.
void GetErrMsg(int32_t Code, std::string& Text);

// The same, as a value: the operator's text for the status, logged as above.
inline std::string ErrMsgText(int32_t status) {
  std::string text;
  GetErrMsg(status, text);
  return text;
}

}  // namespace desk
