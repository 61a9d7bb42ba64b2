/*
 * Turns a link status into the operator's GBK text and writes the error to the send log. GetErrMsg
 * splits the status first and looks up the text by the code alone; the card's status bytes reach
 * only the log.
 */
#include "core/ErrMsg.h"

#include <cstdio>
#include <string_view>

#include "K7K8CollectorStatus.h"
#include "K7K8LinkStatus.h"
#include "log/SendLog.h"
#include "text/Gbk.h"
#include "text/HexText.h"

using base::log::WriteSendLog;

namespace desk {
namespace {

constexpr char kUndefined[] = "未定义错误";

}  // namespace

SplitStatus SplitErrStatus(int32_t status) {
  SplitStatus split;
  if (status <= 255) {
    split.code = status;
    return split;
  }
  const std::string hex = base::text::UIntHex(static_cast<uint32_t>(status), 8);
  // Status 0x00059063 gives code 5 and card status "6390", the low byte's digits coming first.
  split.code = static_cast<int32_t>(static_cast<uint32_t>(status) >> 16);
  split.cardStatus = hex.substr(6, 2) + hex.substr(4, 2);
  return split;
}

std::string ErrText(int32_t code) {
  for (const k7link::LinkStatusText& e : k7link::kLinkStatusTexts) {
    // The link table is searched first, so its entry wins for a code in both tables; an entry with
    // a null text reads as undefined.
    if (e.code == code) return base::text::Gbk(e.textUtf8 != nullptr ? e.textUtf8 : kUndefined);
  }
  for (const k7link::CollectorStatusText& e : k7link::kCollectorStatusTexts) {
    if (e.code == code) return base::text::Gbk(e.textUtf8);
  }
  return base::text::Gbk(kUndefined);
}

void GetErrMsg(int32_t Code, std::string& Text) {
  const SplitStatus split = SplitErrStatus(Code);
  Text = ErrText(split.code);
  const std::string head = Text + "\r" + base::text::Gbk("错误号：");
  // The log line reads the code in decimal only for a status below 1; any
  // other status logs its (split) code in hex, even one whose code half is 0.
  if (Code < 1) {
    WriteSendLog(head + std::to_string(split.code));
    return;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(split.code));
  WriteSendLog(head + hex);
  if (!split.cardStatus.empty()) {
    WriteSendLog(head + hex + base::text::Gbk("（卡内返回：") + split.cardStatus + base::text::Gbk("）"));
  }
}

}  // namespace desk
