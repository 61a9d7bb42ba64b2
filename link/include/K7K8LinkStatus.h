#pragma once

// The link library's own statuses (its negative answers) and the operator's
// text of each. A new status and its text land here together; the
// workstation's error texts read this table. Texts are UTF-8 source text:
// the workstation turns them into GBK where it shows them.

#include <cstdint>

namespace k7link {

constexpr int kLinkOk = 0;
// The answer was neither OK nor ER (silence included), or a text field of
// the answer could not be decoded.
constexpr int kNoAnswer = -1;
// The data of an OK answer could not be decoded.
constexpr int kBadAnswer = -3;
// A write to or a read from the link failed.
constexpr int kLinkIoFailed = -5;
// The arguments cannot form a request (the invoice, the data to sign).
constexpr int kBadArguments = -7;
// An answer failed its CRC or length test.
constexpr int kBadCrc = -11;
// The request frame was empty or malformed; nothing was sent.
constexpr int kBadRequest = -13;
// The serial port cannot be opened.
constexpr int kPortNotOpened = -15;

struct LinkStatusText {
  int32_t code;
  const char* textUtf8;  // nullptr: the operator sees the text of an undefined error
};

// The operator has never had a text of its own for kBadRequest: it stays
// the undefined error.
constexpr LinkStatusText kLinkStatusTexts[] = {
    {kNoAnswer, "超时或其他错"},
    {kBadAnswer, "收到无效数据"},
    {kLinkIoFailed, "通讯失败,请检查采集器是否连接"},
    {kBadArguments, "传入参数有误，请检查"},
    {kBadCrc, "Crc校验错"},
    {kBadRequest, nullptr},
    {kPortNotOpened, "端口打开失败，请检查采集器"},
};

}  // namespace k7link
