/*
 * Checks the rules behind the roll dialogs as plain functions, with no window, database or
 * collector. Inputs are numbers as text, and most checks answer with a GBK message that is empty
 * when the input is accepted. Some also change their arguments, padding a number or filling a
 * list, so the tests compare both the message and the values left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/RollDialogRules.h"
#include "text/Gbk.h"

namespace {

using namespace desk;
using base::text::Gbk;

// Fills in just the code and the range; other fields keep their defaults.
RollRow Row(const char* code, const char* first, const char* last) {
  RollRow row;
  row.Invoice_NO = code;
  row.Inv_Begin_NO = first;
  row.Inv_End_NO = last;
  return row;
}

// The roll runs from 101 to 150. On surrender, a loaded current number inside it, such as 125,
// becomes the first number, while 151 falls back to 101. On a restored machine, the newest backup
// invoice 120 gives 121, provided that its code and the end of its holding roll match this roll.
TEST(RangePresetTest, FirstNumberFollowsTheMode) {
  struct Case {
    const char* name;
    bool isSurrender;
    bool isRestored;
    bool isCurrentLoaded;
    const char* currentNo;
    const char* newestCode;  // empty: the backup holds no invoice
    const char* newestNo;
    const char* holdingCode;  // empty: no backup roll holds the newest invoice
    const char* holdingEnd;
    const char* beginNo;
    bool isRefused;
    bool isInfoVisible;
  };
  const Case cases[] = {
      {"plain roll", false, false, false, "", "", "", "", "", "00000101", false, false},
      {"surrender of the roll in use", true, false, true, "00000125", "", "", "", "", "00000125", false, true},
      {"surrender, current number outside", true, false, true, "00000151", "", "", "", "", "00000101", false, true},
      {"surrender, current number unread", true, false, false, "00000125", "", "", "", "", "00000101", false, true},
      {"current number only counts in surrender", false, false, true, "00000125", "", "", "", "", "00000101", false,
       false},
      {"restored, newest invoice in this roll", false, true, false, "", "144001103100", "00000120", "144001103100",
       "00000150", "00000121", false, true},
      {"restored, newest invoice in another code", false, true, false, "", "144001103199", "00000120", "144001103199",
       "00000150", "0", true, true},
      {"restored, holding roll ends elsewhere", false, true, false, "", "144001103100", "00000120", "144001103100",
       "00000200", "0", true, true},
      {"restored, no backup invoice", false, true, false, "", "", "", "", "", "00000101", false, true},
      {"restored, newest invoice before this roll", false, true, false, "", "144001103100", "00000050", "", "",
       "00000101", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RangePresetInput in;
    in.row = Row("144001103100", "00000101", "00000150");
    in.isSurrender = c.isSurrender;
    in.isRestored = c.isRestored;
    in.isCurrentLoaded = c.isCurrentLoaded;
    in.currentNo = c.currentNo;
    in.hasNewestInvoice = *c.newestCode != '\0';
    in.newestCode = c.newestCode;
    in.newestNo = c.newestNo;
    in.hasHoldingRoll = *c.holdingCode != '\0';
    // The holding roll varies in code and last number; its first number is the same in each case.
    in.holdingRoll = Row(c.holdingCode, "00000101", c.holdingEnd);
    const RangePreset out = PresetRange(in);
    EXPECT_EQ(out.beginNo, c.beginNo);
    EXPECT_EQ(out.isRefused, c.isRefused);
    // A refusal puts "0" in both fields, so no part of the roll's range is offered.
    EXPECT_EQ(out.endNo, c.isRefused ? "0" : "00000150");
    EXPECT_EQ(out.isInfoVisible, c.isInfoVisible);
  }
}

TEST(RangePresetTest, SurrenderInfoTextAsksForConfirmation) {
  RangePresetInput in;
  in.row = Row("144001103100", "00000101", "00000150");
  in.isSurrender = true;
  EXPECT_EQ(PresetRange(in).infoText, Gbk("确认要将该段发票缴销么？缴销后将不能使用！"));
  // Cleared so that the second text comes from the restored mode alone.
  in.isSurrender = false;
  in.isRestored = true;
  EXPECT_EQ(PresetRange(in).infoText, Gbk("更换新机，请确认发票开始号码输入正确！如有疑问，请联系客服人员！"));
}

// The pair 9 and 10 shows that the order is judged by value, since as text "9" sorts after "10".
// Equal numbers form a valid range of one.
TEST(RollDialogChecksTest, RangeOrderAndPadding) {
  struct Case {
    const char* beginNo;
    const char* endNo;
    bool isAccepted;
  };
  for (const Case& c : {Case{"00000101", "00000150", true}, Case{"00000150", "00000150", true},
                        Case{"00000151", "00000150", false}, Case{"9", "10", true}}) {
    SCOPED_TRACE(std::string(c.beginNo) + "-" + c.endNo);
    EXPECT_EQ(CheckRangeOrder(c.beginNo, c.endNo).empty(), c.isAccepted);
  }
  EXPECT_EQ(CheckRangeOrder("2", "1"), Gbk("开始票号不能大于结束票号"));

  std::string text = "125";
  ASSERT_TRUE(PadWhole(text, 8));
  EXPECT_EQ(text, "00000125");
  text = "";
  // Empty text is accepted and stays empty rather than becoming zeros; text with a letter is
  // refused and left as it was.
  ASSERT_TRUE(PadWhole(text, 8));
  EXPECT_EQ(text, "");
  text = "12a";
  EXPECT_FALSE(PadWhole(text, 8));
  EXPECT_EQ(text, "12a");
}

// The upper limit of 100 applies only while the code is visible: 150 passes without it and fails
// with it, and 100 itself still passes.
TEST(RollDialogChecksTest, RollCount) {
  struct Case {
    const char* text;
    bool isCodeVisible;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"1", false, ""},   {"0", false, "卷数必须大于1！"},    {"", false, "卷数必须大于1！"},
      {"150", false, ""}, {"150", true, "卷数不能超过100！"}, {"100", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.isCodeVisible ? " with code" : ""));
    // Starts at -1 so that an accepted count must really have been written.
    int count = -1;
    EXPECT_EQ(CheckRollCount(c.text, c.isCodeVisible, count), Gbk(c.error));
    if (*c.error == '\0') {
      EXPECT_EQ(count, std::stoi(c.text));
    }
  }
}

TEST(RollDialogChecksTest, ReportInputAndCollectorDate) {
  struct Case {
    const char* name;
    const char* pin;
    // Dates as day numbers: with the collector at 110, an end of 110 passes and 111 is refused.
    int64_t start, end, collector;
    const char* error;
  };
  const Case cases[] = {
      {"end on the collector's date", "39170582", 100, 110, 110, ""},
      {"end one day after the collector's date", "39170582", 100, 111, 110, "截止日期不能大于当前日期！"},
      {"end before start", "39170582", 100, 99, 110, "截止日期不能小于开始日期！"},
      {"short PIN", "3917058", 100, 100, 110, "用户PIN长度必须是8位！"},
      {"long PIN", "391705821", 100, 100, 110, "用户PIN长度必须是8位！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error = CheckReportInput(c.pin, c.start, c.end);
    // Asked only after the input check has passed, so the first error found is the one compared.
    if (error.empty()) error = CheckReportEndDay(c.end, c.collector);
    EXPECT_EQ(error, Gbk(c.error));
  }
}

// The eighth digit of the code decides: 3 is a roll kind, whose missing last number becomes
// 00000000, while 1 and 2 are page kinds, which need one above zero. Padding happens even when the
// row is then refused, as with first number 51 and last number 50.
TEST(NetRangeChecksTest, LastNumberByRollKind) {
  struct Case {
    const char* name;
    NetRangeRow row;
    const char* endAfter;
    const char* error;
  };
  const Case cases[] = {
      {"roll kind gets no last number", {"144001130100", "00000001", ""}, "00000000", ""},
      {"page kind needs a last number", {"144001110100", "00000001", ""}, "", "请输入正确的发票结束号码."},
      {"page kind with zero last number",
       {"144001110100", "00000001", "00000000"},
       "00000000",
       "请输入正确的发票结束号码."},
      {"page kind re-padded", {"144001120100", "00000001", "50"}, "00000050", ""},
      {"first beyond last", {"144001110100", "00000051", "50"}, "00000050", "发票开始号码不能大于发票结束号码！"},
      {"empty first number clears the last", {"144001110100", "", "50"}, "", ""},
      {"empty code is skipped", {"", "00000001", "7"}, "7", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy is used because the check rewrites the last number in place.
    NetRangeRow row = c.row;
    EXPECT_EQ(CheckNetRowEnd(row), Gbk(c.error));
    EXPECT_EQ(row.endNo, c.endAfter);
  }
}

// The last number is filled in before the rows are compared, so a roll row left blank matches a
// confirmation of 00000000. An empty message does not mean that there is a range: rows without a
// code or first number pass and add none, so a caller must look at the list as well.
TEST(NetRangeChecksTest, OkNeedsTheSameRangeTwice) {
  struct Case {
    const char* name;
    NetRangeRow row1, confirm;
    const char* error;
    size_t ranges;
  };
  const Case cases[] = {
      {"same range", {"144001110100", "00000001", "00000050"}, {"144001110100", "00000001", "00000050"}, "", 1},
      {"roll kind confirmed with zero last number",
       {"144001130100", "00000001", ""},
       {"144001130100", "00000001", "00000000"},
       "",
       1},
      {"different first number",
       {"144001110100", "00000001", "00000050"},
       {"144001110100", "00000002", "00000050"},
       "两次输入的内容不一致,请核对!",
       0},
      {"empty row 1 closes with no range", {"", "", ""}, {"", "", ""}, "", 0},
      {"code without first number", {"144001110100", "", ""}, {"", "", ""}, "", 0},
      {"bad last number",
       {"144001110100", "00000001", ""},
       {"144001110100", "00000001", ""},
       "请输入正确的发票结束号码.",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<NetRangeRow> ranges;
    EXPECT_EQ(CheckNetRanges(c.row1, c.confirm, ranges), Gbk(c.error));
    EXPECT_EQ(ranges.size(), c.ranges);
  }
}

}  // namespace
