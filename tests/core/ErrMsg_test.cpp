/*
 * Runs error codes through the lookup and checks both the text handed back and the lines it leaves
 * in the send log. Codes up to 255, negative ones included, are looked up as they are, while
 * larger ones carry the code in the high half and a card status in the low half. Such a packed
 * code is logged twice, first alone and then with the status.
 */
#include "core/ErrMsg.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "TempDataRoot.h"
#include "log/SendLog.h"
#include "text/Gbk.h"

namespace {

// The texts after the send log's line prefix ("...,   "), in UTF-8.
std::vector<std::string> LoggedTexts(const TempDataRoot& root) {
  std::vector<std::string> texts;
  const std::string log = root.ReadFile(base::log::kSendLogFileName);
  size_t pos = 0;
  while (pos < log.size()) {
    // Only the \r\n pair ends a log line. The messages hold a lone \r before the code, so
    // splitting on that would tear one entry in two.
    size_t end = log.find("\r\n", pos);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(pos, end - pos);
    const size_t sep = line.find(",   ");
    // The separator is four characters long, a comma and three blanks, hence the 4. A line without
    // it is kept whole so that it shows up in the comparison.
    texts.push_back(base::text::GbkToUtf8(sep == std::string::npos ? line : line.substr(sep + 4)));
    pos = end + 2;
  }
  return texts;
}

struct ErrCase {
  const char* name;
  int32_t code;
  std::string text;
  std::vector<std::string> log;
};

TEST(GetErrMsg, GivesTheTextAndLogsTheCode) {
  const std::string undefined = "未定义错误";
  // 0x00B8826A splits into code B8 and low half 826A, whose low byte is written first, as 6A82.
  // 256 has a code part of 0 and so no text, yet its status 0001 is still logged. Negative codes
  // are logged in decimal, the others in hex with at least two digits.
  const ErrCase cases[] = {
      {"PlainCodeLogsHex", 52, "无符合条件记录", {"无符合条件记录\r错误号：34"}},
      {"ShiftedCodeLogsCardStatus",
       static_cast<int32_t>(0x00B8826A),
       "税控卡复位失败",
       {"税控卡复位失败\r错误号：B8", "税控卡复位失败\r错误号：B8（卡内返回：6A82）"}},
      {"ShiftedCodeWithZeroStatusBytes",
       0x00340000,
       "无符合条件记录",
       {"无符合条件记录\r错误号：34", "无符合条件记录\r错误号：34（卡内返回：0000）"}},
      {"ShiftedCodeOne",
       0x00010000,
       "税控卡上电错误,请插入税控卡",
       {"税控卡上电错误,请插入税控卡\r错误号：01", "税控卡上电错误,请插入税控卡\r错误号：01（卡内返回：0000）"}},
      {"TransportTimeOut", -1, "超时或其他错", {"超时或其他错\r错误号：-1"}},
      {"TransportBadData", -3, "收到无效数据", {"收到无效数据\r错误号：-3"}},
      {"TransportLinkFailure", -5, "通讯失败,请检查采集器是否连接", {"通讯失败,请检查采集器是否连接\r错误号：-5"}},
      {"TransportBadArguments", -7, "传入参数有误，请检查", {"传入参数有误，请检查\r错误号：-7"}},
      {"TransportCrc", -11, "Crc校验错", {"Crc校验错\r错误号：-11"}},
      {"TransportPort", -15, "端口打开失败，请检查采集器", {"端口打开失败，请检查采集器\r错误号：-15"}},
      {"MalformedRequestHasNoText", -13, undefined, {undefined + "\r错误号：-13"}},
      {"ZeroHasNoText", 0, undefined, {undefined + "\r错误号：0"}},
      {"GapInTableHasNoText", 130, undefined, {undefined + "\r错误号：82"}},
      {"LastDeviceCode", 224, "选择顾客标志", {"选择顾客标志\r错误号：E0"}},
      {"AboveTableHasNoText", 255, undefined, {undefined + "\r错误号：FF"}},
      {"StatusWithZeroCodePart",
       256,
       undefined,
       {undefined + "\r错误号：00", undefined + "\r错误号：00（卡内返回：0001）"}},
      {"TrailingBlanksKept", 43, "非法分户编号        ", {"非法分户编号        \r错误号：2B"}},
      {"RepeatedText", 182, "非法税控卡", {"非法税控卡\r错误号：B6"}},
      {"MostNegative", INT32_MIN, undefined, {undefined + "\r错误号：-2147483648"}},
  };
  for (const ErrCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row gets its own root, since the whole log is compared and lines from an earlier row
    // would break the match.
    TempDataRoot root;
    std::string text;
    desk::GetErrMsg(row.code, text);
    EXPECT_EQ(base::text::GbkToUtf8(text), row.text);
    EXPECT_EQ(LoggedTexts(root), row.log);
  }
}

// 255 is the last value taken as a plain code. In 0x1234ABCD the low half ABCD comes out
// byte-swapped as "CDAB".
TEST(SplitErrStatus, HighHalfIsTheCodeAboveTwoFiftyFive) {
  EXPECT_EQ(desk::SplitErrStatus(255).code, 255);
  EXPECT_EQ(desk::SplitErrStatus(255).cardStatus, "");
  EXPECT_EQ(desk::SplitErrStatus(0x1234ABCD).code, 0x1234);
  EXPECT_EQ(desk::SplitErrStatus(0x1234ABCD).cardStatus, "CDAB");
  EXPECT_EQ(desk::SplitErrStatus(-5).code, -5);
}

}  // namespace
