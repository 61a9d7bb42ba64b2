#include <gtest/gtest.h>

#include <cmath>

#include "time/DateTime.h"
#include "commands/DeviceCommands.h"
#include "text/HexText.h"

using base::time::EncodeDateTime;

namespace {

using namespace k7cmd;

std::string Hex(std::string_view bytes) { return base::text::BytesToHex(bytes); }
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}
std::string Padded(std::string_view text, size_t width, char fill = '\0') {
  std::string out(text);
  out.resize(width, fill);
  return out;
}

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  TDateTime v = 0;
  EXPECT_TRUE(EncodeDateTime(y, mo, d, h, mi, s, v));
  return v;
}

void ExpectSameTime(TDateTime actual, TDateTime expected) { EXPECT_NEAR(actual, expected, 0.5 / 86400); }

// The card and taxpayer bytes 0-272 as the collector sends them.
struct UserAnswer {
  std::string name = Padded("ABC", 200);
  std::string taxNo = Padded("110105600000001", 20);
  std::string clock = Bytes({0x08, 0x05, 0x12, 0x09, 0x30});

  std::string Head() const {
    return Bytes({0x53, 0x10, 0, 0, 0x12, 0x34, 0x56, 0x78}) + std::string(8, '\x11') +
           Bytes({0x20, 0x26, 0x01, 0x01}) + Bytes({0x20, 0x30, 0x12, 0x31}) + name +
           Bytes({0, 0, 0x11, 0x01, 0x05, 0, 0, 0x01}) + taxNo + Bytes({0x11, 0x01, 0x05, 0x00}) + Bytes({0x02}) +
           Bytes({0x20, 0x27, 0x01, 0x15}) + Bytes({0, 0x98, 0x96, 0x80}) + Bytes({0x1D, 0xCD, 0x65, 0x00}) +
           Bytes({0, 0, 0x27, 0x10});
  }
  std::string MacTime() const { return Head() + Bytes({0, 0, 0, 0, 0x20, 0x26, 0, 0x01}) + clock; }
};

TEST(UserMacTimeDecoding, DecodesEveryFieldOfTheLoginRecord) {
  UserAnswer a;
  ASSERT_EQ(a.MacTime().size(), 286u);
  TUserMacTime info;
  ASSERT_EQ(DecodeUserMacTime(Hex(a.MacTime()), info), 0);
  EXPECT_EQ(info.CardNo, "5310000012345678");
  EXPECT_EQ(info.CardPwd, "1111111111111111");
  ExpectSameTime(info.AppStartDate, At(2026, 1, 1));
  ExpectSameTime(info.AppEffectDate, At(2030, 12, 31));
  EXPECT_EQ(info.CompName, "ABC");
  EXPECT_EQ(info.CompNo, "0000110105000001");
  EXPECT_EQ(info.TaxNo, "110105600000001");
  EXPECT_EQ(info.StationNo, "11010500");
  EXPECT_EQ(info.ReportType, "2");
  ExpectSameTime(info.NextTaxDate, At(2027, 1, 15));
  EXPECT_EQ(info.InvMoney, "10000000");
  EXPECT_EQ(info.TotalMoney, "500000000");
  EXPECT_EQ(info.RetTolMoney, "10000");
  EXPECT_EQ(info.MacNo, "0000000020260001");
  // The clock 08 05 12 09 30 is 12 May 2008, 09:30:00.
  ExpectSameTime(info.MacTime, At(2008, 5, 12, 9, 30, 0));
}

TEST(UserMacTimeDecoding, NamesAreTrimmedForLoginButKeptWhole) {
  UserAnswer a;
  a.name = Padded("  ABC ", 200);
  a.taxNo = Padded(" 1101 ", 20, ' ');
  TUserMacTime login;
  ASSERT_EQ(DecodeUserMacTime(Hex(a.MacTime()), login), 0);
  EXPECT_EQ(login.CompName, "ABC");
  EXPECT_EQ(login.TaxNo, "1101");

  TCurrentUserInfo user;
  ASSERT_EQ(DecodeCurrUserInfo(Hex(a.Head() + std::string(8, '\0')), user), 0);
  EXPECT_EQ(user.CompName, "  ABC ");
  EXPECT_EQ(user.TaxNo, Padded(" 1101 ", 20, ' '));
}

TEST(UserMacTimeDecoding, UndecodableFieldsFailWithEarlierFieldsFilled) {
  struct Case {
    const char* name;
    std::string answer;
    int expected;
  } cases[] = {
      {"answer one byte short", UserAnswer().MacTime().substr(0, 285), -3},
      {"clock month 13", UserAnswer().Head() + std::string(8, '\0') + Bytes({0x08, 0x13, 0x12, 0x09, 0x30}), -3},
      {"clock digit beyond 9", UserAnswer().Head() + std::string(8, '\0') + Bytes({0x08, 0x05, 0x1A, 0x09, 0x30}), -3},
      {"no data at all", "", -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TUserMacTime info;
    EXPECT_EQ(DecodeUserMacTime(Hex(c.answer), info), c.expected);
    if (!c.answer.empty()) {
      EXPECT_EQ(info.CardNo, "5310000012345678");
    }
  }
}

TEST(CurrUserInfoDecoding, TakesTheFullLengthAnswerAndLeavesExtMoney2WhenShort) {
  std::string head = UserAnswer().Head();
  TCurrentUserInfo full;
  ASSERT_EQ(DecodeCurrUserInfo(Hex(head + Bytes({0, 0, 0x01, 0x00}) + Bytes({0, 0, 0x02, 0x00})), full), 0);
  EXPECT_EQ(full.ExtMoney1, "256");
  EXPECT_EQ(full.ExtMoney2, "512");
  EXPECT_EQ(full.CompName, "ABC");

  TCurrentUserInfo shorter;
  shorter.ExtMoney2 = "as passed in";
  ASSERT_EQ(DecodeCurrUserInfo(Hex(head + Bytes({0, 0, 0x01, 0x00})), shorter), 0);
  EXPECT_EQ(shorter.ExtMoney1, "256");
  EXPECT_EQ(shorter.ExtMoney2, "as passed in");

  TCurrentUserInfo truncated;
  EXPECT_EQ(DecodeCurrUserInfo(Hex(head + Bytes({0, 0})), truncated), -3);
}

std::string TaxEntry(int index, uint32_t number, std::string rate, std::string_view cname, std::string_view ename) {
  std::string out(1, static_cast<char>(index));
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(number >> shift & 0xFF);
  return out + rate + Padded(cname, 20) + Padded(ename, 20);
}

TEST(TaxItemDecoding, RatesAreFourDigitTextsAndNamesLoseTheirNuls) {
  std::string answer = Bytes({2}) + TaxEntry(1, 0x01010001, Bytes({0x05, 0x14}), "ITEM", "COMMERCE") +
                       TaxEntry(0x12, 0xABCDEF01, Bytes({0, 0}), "FREE", "");
  TTaxItem items;
  ASSERT_EQ(DecodeTaxItems(Hex(answer), items), 0);
  EXPECT_EQ(items.Count, "2");
  ASSERT_EQ(items.Items.size(), 2u);
  EXPECT_EQ(items.Items[0].TaxItemIndex, "01");
  EXPECT_EQ(items.Items[0].TaxItemNO, "01010001");
  EXPECT_EQ(items.Items[0].TaxRate, "1300");
  EXPECT_EQ(items.Items[0].ItemCName, "ITEM");
  EXPECT_EQ(items.Items[0].ItemEName, "COMMERCE");
  EXPECT_EQ(items.Items[1].TaxItemIndex, "12");
  EXPECT_EQ(items.Items[1].TaxItemNO, "ABCDEF01");
  EXPECT_EQ(items.Items[1].TaxRate, "0000");
  EXPECT_EQ(items.Items[1].ItemEName, "");
}

TEST(TaxItemDecoding, CountLimitsAndShortAnswers) {
  auto entries = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += TaxEntry(i + 1, i, Bytes({0x02, 0x58}), "N", "E");
    return out;
  };
  struct Case {
    const char* name;
    std::string answer;
    int expected;
    std::string count;
    size_t items;
  } cases[] = {
      {"no items", Bytes({0}), 0, "0", 0},
      {"twenty items, the most the answer holds", Bytes({20}) + entries(20), 0, "20", 20},
      {"a count above twenty", Bytes({21}) + entries(21), -3, "21", 21},
      {"fewer entries than counted", Bytes({2}) + entries(1), -3, "2", 2},
      {"an entry cut short", Bytes({1}) + entries(1).substr(0, 46), -3, "1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTaxItem items;
    EXPECT_EQ(DecodeTaxItems(Hex(c.answer), items), c.expected);
    EXPECT_EQ(items.Count, c.count);
    EXPECT_EQ(items.Items.size(), c.items);
  }
  TTaxItem none;
  EXPECT_EQ(DecodeTaxItems("", none), -3);
}

TEST(MacDataDecoding, ProductionDateThatIsNoDateGivesZero) {
  std::string tail = Padded("V1.60", 18) + Padded("TEXT", 18);
  std::string macNo = Bytes({0, 0, 0, 0, 0x20, 0x26, 0, 0x01});
  TMacData data;
  data.MakeDate = 123;
  ASSERT_EQ(DecodeMacData(Hex(macNo + Bytes({0, 0, 0, 0}) + tail), data), 0);
  EXPECT_EQ(data.MakeDate, 0);
  EXPECT_EQ(data.MacNo, "0000000020260001");
  EXPECT_EQ(data.MacVer, "V1.60");
  EXPECT_EQ(data.MacText, "TEXT");

  ASSERT_EQ(DecodeMacData(Hex(macNo + Bytes({0x20, 0x25, 0x06, 0x01}) + tail), data), 0);
  ExpectSameTime(data.MakeDate, At(2025, 6, 1));
  EXPECT_EQ(DecodeMacData(Hex(macNo + Bytes({0x20, 0x25, 0x06, 0x01}) + tail.substr(0, 30)), data), -3);
}

TEST(FlashUsageDecoding, FiguresAreSignedBigEndian) {
  std::string answer = Bytes({0, 0, 0x10, 0x00}) + Bytes({0xFF, 0xFF, 0xFF, 0xFF}) + Bytes({0x7F, 0xFF, 0xFF, 0xFF});
  answer += std::string(16, '\0') + Bytes({0, 0, 0, 7});
  TFlashUsage usage;
  ASSERT_EQ(DecodeFlashUsage(Hex(answer), usage), 0);
  EXPECT_EQ(usage.DtlUse, 4096);
  EXPECT_EQ(usage.DtlSize, -1);
  EXPECT_EQ(usage.InvUse, 2147483647);
  EXPECT_EQ(usage.RepSize, 7);
  // An erased flash reads all ones.
  ASSERT_EQ(DecodeFlashUsage(Hex(std::string(32, '\xFF')), usage), 0);
  EXPECT_EQ(usage.DtlUse, -1);
  EXPECT_EQ(usage.RepSize, -1);
  EXPECT_EQ(DecodeFlashUsage(Hex(answer.substr(0, 31)), usage), -3);
}

TEST(SmallAnswers, ByteAndDigitValues) {
  struct Case {
    const char* name;
    std::string answer;
    int expected;
    int value;
  } fci[] = {
      {"0x25 reads as 25", Bytes({0x25}), 0, 25},
      {"0x09 reads as 9", Bytes({0x09}), 0, 9},
      {"0x1A is no decimal", Bytes({0x1A}), -3, -7},
      {"no byte", "", -3, -7},
  };
  for (const Case& c : fci) {
    SCOPED_TRACE(c.name);
    int value = -7;
    EXPECT_EQ(DecodeDecimalByte(Hex(c.answer), value), c.expected);
    EXPECT_EQ(value, c.value);
  }
  std::string report;
  ASSERT_EQ(DecodeLeadingHex(Hex(Bytes({1, 2, 3, 4, 5, 6})), 5, report), 0);
  EXPECT_EQ(report, "0102030405");
  EXPECT_EQ(DecodeLeadingHex(Hex(Bytes({1, 2, 3, 4})), 5, report), -3);
}

TEST(UserDetailDecoding, CountThenTwoByteNumbers) {
  TUserDetail detail;
  detail.Items = {"kept"};
  ASSERT_EQ(DecodeUserDetail(Hex(Bytes({0, 0})), detail), 0);
  EXPECT_EQ(detail.Count, 0);
  EXPECT_EQ(detail.Items, std::vector<std::string>{"kept"});

  ASSERT_EQ(DecodeUserDetail(Hex(Bytes({0, 2, 0, 1, 0x01, 0x00})), detail), 0);
  EXPECT_EQ(detail.Count, 2);
  EXPECT_EQ(detail.Items, (std::vector<std::string>{"1", "256"}));
  EXPECT_EQ(DecodeUserDetail(Hex(Bytes({0, 2, 0, 1})), detail), -3);
}

TEST(DateTimeCoding, CollectorDateTimeBothWays) {
  TDateTime value = 0;
  ASSERT_EQ(DecodeDateTime(Hex(Bytes({0x20, 0x26, 0x12, 0x15, 0x23, 0x59, 0x58})), value), 0);
  ExpectSameTime(value, At(2026, 12, 15, 23, 59, 58));
  value = 42;
  EXPECT_EQ(DecodeDateTime(Hex(Bytes({0x20, 0x26, 0x02, 0x30, 0, 0, 0})), value), -3);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(DecodeDateTime(Hex(Bytes({0x20, 0x26, 0x12})), value), -3);

  std::string payload;
  ASSERT_TRUE(BuildDateTimePayload(At(2026, 3, 4, 5, 6, 7), payload));
  EXPECT_EQ(payload, "260304050607");
  ASSERT_TRUE(BuildDateTimePayload(At(2008, 5, 12, 23, 59, 59), payload));
  EXPECT_EQ(payload, "080512235959");
  EXPECT_FALSE(BuildDateTimePayload(NAN, payload));
  EXPECT_FALSE(BuildDateTimePayload(-1e9, payload));
}

TEST(RequestBuilding, HexArgumentsAndIndexMustFit) {
  std::string payload;
  ASSERT_TRUE(BuildReadMacDataPayload(0x1F, "AB", "cd01", payload));
  EXPECT_EQ(payload, "1FABcd01");
  EXPECT_FALSE(BuildReadMacDataPayload(256, "", "", payload));
  EXPECT_FALSE(BuildReadMacDataPayload(-1, "", "", payload));
  EXPECT_FALSE(BuildReadMacDataPayload(1, "ABC", "", payload));
  EXPECT_FALSE(BuildReadMacDataPayload(1, "", "XY", payload));
  EXPECT_EQ(BuildConnTypePayload(0x1FF), "FF");
  EXPECT_TRUE(IsHexText(""));
  EXPECT_TRUE(IsHexText("00aF"));
  EXPECT_FALSE(IsHexText("0"));
  EXPECT_FALSE(IsHexText("0G"));
}

}  // namespace
