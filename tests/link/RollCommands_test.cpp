/*
 * Checks how roll commands become request payloads and how hex answers become roll structs again,
 * without a link or a device. The Build functions return whether a request can be made and fill a
 * CmdRequest with command byte and hex payload. The Decode functions return 0 or -3 and fill the
 * caller's struct. Many checks concern what is left in that struct when an answer is short, blank
 * or malformed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "time/DateTime.h"
#include "commands/RollCommands.h"
#include "CommandTestData.h"

namespace {

using k7test::Day;

using k7cmd::CmdRequest;

constexpr const char* kCode = "00000144001000000123";  // 20 digits, raw in answers

// One roll entry of a roll list: code, first and last number, four roll
// bytes and the property byte.
std::string Entry(const char* code, const char* first, const char* last, const char* mac = "0A0B0C0D",
                  const char* property = "01") {
  // With the default arguments this is 20 + 8 + 8 + 8 + 2 = 46 hex digits, or 23 bytes. Lengths
  // are not checked, so a test can pass a short or non-hex part to get a broken entry.
  return std::string(code) + first + last + mac + property;
}

// Only the first number tells the entries apart: 100, 200, 300 and so on, each up to 500 (0x1F4).
// BeginNo therefore shows which entry landed in which slot.
std::string RollEntries(int entries) {
  std::string hex;
  for (int i = 0; i < entries; ++i) {
    char first[9];
    std::snprintf(first, sizeof first, "%08X", 100 * (i + 1));
    hex += Entry(kCode, first, "000001F4");
  }
  return hex;
}

// Kind "2" asks for the whole list with no payload; kind "0" asks from an index sent as two bytes,
// so 5 becomes 0005 and 65535 is the last that fits. The kind is compared as it stands: " 2" is
// refused, not trimmed.
TEST(RollRequests, GetInvTotalKindPicksTheCommand) {
  struct Case {
    const char* name;
    const char* kind;
    int index;
    bool built;
    uint8_t cmd;
    const char* payload;
  } cases[] = {
      {"all rolls", "2", 0, true, 0x64, ""},
      {"all rolls ignore the index", "2", 9, true, 0x64, ""},
      {"rolls from an index", "0", 5, true, 0x63, "0005"},
      {"largest index", "0", 65535, true, 0x63, "FFFF"},
      {"index beyond two bytes", "0", 65536, false, 0, ""},
      {"negative index", "0", -1, false, 0, ""},
      {"kind 1 is no kind", "1", 0, false, 0, ""},
      {"empty kind", "", 0, false, 0, ""},
      {"kind with blanks", " 2", 0, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CmdRequest r;
    ASSERT_EQ(k7cmd::BuildGetInvTotal(c.kind, c.index, r), c.built);
    if (!c.built) continue;
    EXPECT_EQ(r.cmd, c.cmd);
    EXPECT_EQ(r.payloadHex, c.payload);
  }
}

// The code is filled up with leading zeros to 20 digits, and the decimal numbers become four bytes
// each: 500 is 000001F4, and 4294967296, 2 to the 32nd, is the first that no longer fits. Flag "0"
// appends the fourth field, read as a decimal from 0 to 255. The other flags here, even "00",
// select the delete command, which does not read that field, so raw roll bytes in it do not stop a
// delete.
TEST(RollRequests, SetInvStartNoFlagZeroTakesTheRollWithItsByte) {
  struct Case {
    const char* name;
    THandoutInvoice roll;
    const char* flag;
    bool built;
    uint8_t cmd;
    std::string payload;
  } cases[] = {
      {"take into use",
       {"144001000000123", "1", "500", "3", "", ""},
       "0",
       true,
       0x6C,
       std::string(kCode) + "00000001000001F4" + "03"},
      {"largest byte",
       {kCode, "1", "500", "255", "", ""},
       "0",
       true,
       0x6C,
       std::string(kCode) + "00000001000001F4" + "FF"},
      {"byte beyond 255", {kCode, "1", "500", "256", "", ""}, "0", false, 0, ""},
      {"raw roll bytes are no number", {kCode, "1", "500", "0A0B0C0D", "", ""}, "0", false, 0, ""},
      {"delete leaves the byte out",
       {kCode, "1", "500", "0A0B0C0D", "", ""},
       "1",
       true,
       0xBA,
       std::string(kCode) + "00000001000001F4"},
      {"flag compared exactly",
       {kCode, "1", "500", "3", "", ""},
       "00",
       true,
       0xBA,
       std::string(kCode) + "00000001000001F4"},
      {"first number not decimal", {kCode, "1a", "500", "3", "", ""}, "1", false, 0, ""},
      {"signed number", {kCode, "+1", "500", "3", "", ""}, "1", false, 0, ""},
      {"empty last number", {kCode, "1", "", "3", "", ""}, "1", false, 0, ""},
      {"number beyond four bytes", {kCode, "1", "4294967296", "3", "", ""}, "1", false, 0, ""},
      {"code of 21 digits", {"100000144001000000123", "1", "500", "3", "", ""}, "1", false, 0, ""},
      {"code with a letter", {"0000014400100000012A", "1", "500", "3", "", ""}, "1", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CmdRequest r;
    ASSERT_EQ(k7cmd::BuildSetInvStartNo(c.roll, c.flag, r), c.built);
    if (!c.built) continue;
    EXPECT_EQ(r.cmd, c.cmd);
    EXPECT_EQ(r.payloadHex, c.payload);
  }
}

TEST(RollRequests, NumberAndCodeArguments) {
  CmdRequest r;
  ASSERT_TRUE(k7cmd::BuildGetInvTotalData("1", "123", r));
  EXPECT_EQ(r.cmd, 0x3C);
  EXPECT_EQ(r.payloadHex,
            "00000001"
            "00000000000000000123");
  EXPECT_FALSE(k7cmd::BuildGetInvTotalData("", kCode, r));
  EXPECT_FALSE(k7cmd::BuildGetInvTotalData("-1", kCode, r));

  ASSERT_TRUE(k7cmd::BuildNetInvSuccess(kCode, "501", r));
  EXPECT_EQ(r.cmd, 0xAB);
  EXPECT_EQ(r.payloadHex, std::string(kCode) + "000001F5");
  EXPECT_FALSE(k7cmd::BuildNetInvSuccess(kCode, "5O1", r));

  // Unlike the roll list kind, the user number may have blanks around it: " 7 " becomes 07.
  struct UserNo {
    const char* text;
    bool built;
    const char* payload;
  } userNos[] = {{"0", true, "00"},  {"255", true, "FF"}, {" 7 ", true, "07"},
                 {"256", false, ""}, {"", false, ""},     {"x", false, ""}};
  for (const UserNo& u : userNos) {
    SCOPED_TRACE(u.text);
    ASSERT_EQ(k7cmd::BuildSetUserNo(u.text, r), u.built);
    if (u.built) {
      EXPECT_EQ(r.payloadHex, u.payload);
    }
  }

  // The added 0.75 is 18:00, and only the day reaches the payload. NaN and a day number of a
  // billion have no date in eight digits, so they build no request.
  ASSERT_TRUE(k7cmd::BuildSetMakeDate(Day(2008, 4, 30) + 0.75, r));
  EXPECT_EQ(r.payloadHex, "20080430");
  EXPECT_FALSE(k7cmd::BuildSetMakeDate(std::nan(""), r));
  EXPECT_FALSE(k7cmd::BuildSetMakeDate(1e9, r));
}

// The text must be whole bytes of hex digits but is not rewritten: lower case stays lower case,
// and an empty text is a valid empty payload.
TEST(RollRequests, HexArgumentsTravelUnchangedOrNotAtAll) {
  struct Case {
    const char* hex;
    bool built;
  } cases[] = {{"", true}, {"00ff10", true}, {"ABC", false}, {"0G", false}, {"00 11", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    CmdRequest r;
    ASSERT_EQ(k7cmd::BuildHexRequest(0xAA, c.hex, r), c.built);
    if (c.built) {
      EXPECT_EQ(r.payloadHex, c.hex);
    }
  }
}

// The two-byte count sets the least number of rolls listed, and at most one entry beyond it is
// taken: count 2 with four entries gives 3. An entry that is present but broken gives -3 after the
// list has been sized, so Count is 1 in those cases. Without a complete count it stays 0.
TEST(RollListDecoding, CountAndEntries) {
  struct Case {
    const char* name;
    std::string data;
    int status;
    int count;  // rolls listed
  } cases[] = {
      {"count as the entries", "0002" + RollEntries(2), 0, 2},
      {"one entry more than the count is taken", "0002" + RollEntries(3), 0, 3},
      {"only one entry more is ever taken", "0002" + RollEntries(4), 0, 3},
      {"no rolls", "0000", 0, 0},
      {"count beyond the entries: the missing ones stay empty", "0003" + RollEntries(2), 0, 3},
      {"count far beyond the entries", "0005", 0, 5},
      {"entry cut short", "0001" + RollEntries(1).substr(0, 40), -3, 1},
      {"number that is no hex", "0001" + Entry(kCode, "0000000G", "000001F4"), -3, 1},
      {"no count", "00", -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TInvTotal rolls;
    EXPECT_EQ(k7cmd::DecodeInvTotal(c.data, rolls), c.status);
    EXPECT_EQ(rolls.Count, c.count);
    EXPECT_EQ(rolls.Items.size(), static_cast<size_t>(c.count));
  }
}

TEST(RollListDecoding, EntriesTheAnswerDoesNotHoldAreLeftAsTheyWere) {
  TInvTotal rolls;
  rolls.Items.resize(3);
  rolls.Items[2].InvCode = "the caller's";
  ASSERT_EQ(k7cmd::DecodeInvTotal("0003" + RollEntries(2), rolls), 0);
  EXPECT_EQ(rolls.Items[1].BeginNo, "200");
  EXPECT_EQ(rolls.Items[2].InvCode, "the caller's");
  EXPECT_EQ(rolls.Items[2].BeginNo, "");
  // Blanks where an entry should be count as no entry.
  TInvTotal blank;
  // The 46 blanks are exactly one entry wide, so the answer is long enough for two rolls and the
  // second still gets nothing.
  ASSERT_EQ(k7cmd::DecodeInvTotal("0002" + RollEntries(1) + std::string(46, ' '), blank), 0);
  EXPECT_EQ(blank.Items[1].BeginNo, "");
}

TEST(RollListDecoding, EntryFieldsAndTheRollsBeforeAFailure) {
  TInvTotal rolls;
  rolls.Items.resize(1);
  // Shows that a slot which receives an entry has this field emptied, in contrast to slots the
  // answer does not reach.
  rolls.Items[0].Reserved = "left by the caller";
  ASSERT_EQ(k7cmd::DecodeInvTotal("0001" + Entry(kCode, "000001F5", "000003E8", "0000002F", "8C"), rolls), 0);
  const THandoutInvoice& roll = rolls.Items[0];
  EXPECT_EQ(roll.InvCode, kCode);
  EXPECT_EQ(roll.BeginNo, "501");
  EXPECT_EQ(roll.EndNo, "1000");
  EXPECT_EQ(roll.InvMac, "0000002F");
  EXPECT_EQ(roll.InvProperty, "8C");
  EXPECT_EQ(roll.Reserved, "");

  TInvTotal partial;
  // The second entry is broken twice, by a G in its first number and a last number of one digit.
  // The roll decoded before it stays in the list.
  EXPECT_EQ(k7cmd::DecodeInvTotal("0002" + RollEntries(1) + Entry(kCode, "0000000G", "1"), partial), -3);
  EXPECT_EQ(partial.Items[0].BeginNo, "100");
}

TEST(RollDecoding, CurrentRollAndCurrentNumber) {
  TInvTotal rolls;
  rolls.Items.resize(1);
  // This answer ends after the last number, so it has nothing for these two fields and they must
  // keep the caller's values.
  rolls.Items[0].InvMac = "mine";
  rolls.Items[0].InvProperty = "p";
  ASSERT_EQ(k7cmd::DecodeOneInvTotal(std::string(kCode) + "00000001"
                                                          "000001F4",
                                     rolls),
            0);
  EXPECT_EQ(rolls.Count, 1);
  EXPECT_EQ(rolls.Items[0].InvCode, kCode);
  EXPECT_EQ(rolls.Items[0].EndNo, "500");
  EXPECT_EQ(rolls.Items[0].InvMac, "mine");
  EXPECT_EQ(rolls.Items[0].InvProperty, "p");
  EXPECT_EQ(k7cmd::DecodeOneInvTotal(kCode, rolls), -3);

  std::string no = "unchanged", code = "unchanged";
  ASSERT_EQ(k7cmd::DecodeCurrInvNo("000001F5" + std::string(kCode), no, code), 0);
  EXPECT_EQ(no, "501");
  EXPECT_EQ(code, kCode);
  std::string no2 = "unchanged", code2 = "unchanged";
  // The number is complete, but the code has 4 of its 20 digits. The number is then not handed out
  // either.
  EXPECT_EQ(k7cmd::DecodeCurrInvNo("000001F5"
                                   "0000",
                                   no2, code2),
            -3);
  EXPECT_EQ(no2, "unchanged");
}

// The three count bytes decide whether the dates are read. If all are zero the dates are skipped
// and the caller's values stay; a single void, 000001, is enough to make both dates required.
TEST(RollDecoding, UsageTotalsKeepTheDatesOfAnUnusedRoll) {
  const std::string head = std::string(kCode) +
                           "00000001"
                           "000001F4";
  const std::string amounts =
      "00002710"
      "000003E8";
  struct Case {
    const char* name;
    std::string data;
    int status;
    const char* counts;  // normal, red-letter, void
    TDateTime begin;
    TDateTime end;
  } cases[] = {
      {"no invoice issued",
       head + "000000" + amounts +
           "00000000"
           "00000000",
       0, "0/0/0", 1.5, 2.5},
      {"invoices issued",
       head + "050102" + amounts +
           "20081201"
           "20081215",
       0, "5/1/2", Day(2008, 12, 1), Day(2008, 12, 15)},
      {"one void invoice is a use",
       head + "000001" + amounts +
           "20081201"
           "20081201",
       0, "0/0/1", Day(2008, 12, 1), Day(2008, 12, 1)},
      {"issued but dates missing", head + "010000" + amounts, -3, "1/0/0", 1.5, 2.5},
      {"issued but dates no dates",
       head + "010000" + amounts +
           "00000000"
           "00000000",
       -3, "1/0/0", 1.5, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TInvTotData t;
    t.BeginDate = 1.5;
    t.EndDate = 2.5;
    t.RollCount = "untouched";
    EXPECT_EQ(k7cmd::DecodeInvTotalData(c.data, t), c.status);
    // Checked for the -3 cases too: code, numbers, counts and amounts are stored even when the
    // dates that follow them fail.
    EXPECT_EQ(t.InvoiceNum + "/" + t.RetreatNum + "/" + t.InvalidNum, c.counts);
    EXPECT_EQ(t.InvCode, kCode);
    EXPECT_EQ(t.EndNo, "500");
    EXPECT_EQ(t.InvoiceMoney, "10000");
    EXPECT_EQ(t.RetreatMoney, "1000");
    EXPECT_EQ(t.RollCount, "untouched");
    EXPECT_DOUBLE_EQ(t.BeginDate, c.begin);
    EXPECT_DOUBLE_EQ(t.EndDate, c.end);
  }
}

}  // namespace
