/*
 * Checks that a simulated collector keeps its state when saved as text and loaded again, and that
 * damaged text is refused. A round trip saves one SimDevice and loads the text into a second,
 * freshly built one, so a value lost on the way shows up as that device's default. Some tests go
 * through a file in a temporary directory, others hand text straight to LoadDeviceText. The last
 * test feeds raw frames to a CollectorSim and saves from its after-request callback.
 */
#include <gtest/gtest.h>

#include "CollectorSim.h"
#include "SimState.h"
#include "TempDir.h"
#include "text/Crc16.h"
#include "text/HexText.h"

namespace {

using k7sim::SimDevice;

// Builds one state line. The value goes in as hex, so Line("connType", "9") gives "connType=39"
// and a newline, and no separator inside a value can end the line early.
std::string Line(const char* key, std::string_view value) {
  return std::string(key) + "=" + base::text::BytesToHex(value) + "\n";
}

TEST(SimState, ACollectorChangedByItsCommandsIsTheSameAfterSaveAndLoad) {
  k7test::TempDir dir;
  SimDevice changed;
  // Minus 400 days and 17 seconds, -34560017 in all: both the sign and the odd seconds have to
  // come back.
  changed.clockOffsetSec = -86400 * 400 - 17;
  changed.connType = 3;
  // The length 3 is needed because the literal holds a NUL byte; without it the string would stop
  // after the first byte.
  changed.macInfo = std::string("\x01\x00\xFF", 3) + std::string(40, '\x5A');
  changed.compNameGbk = "\xD0\xC2\xC3\xFB";
  // The second item has an empty GBK name and a comma in its English name. Commas also part the
  // values of an item, so the names have to be coded to come back whole.
  changed.taxItems = {{7, 0x0A0B0C0D, 1700, "\xC9\xCC", ""}, {8, 1, 0, "", "X,Y"}};
  changed.subAccounts = {};
  // The largest 32-bit value, which a signed 32-bit read would refuse or turn negative.
  changed.invMoney = 4294967295u;
  changed.handshakes = 12;
  // Stops the test on a failed save: a missing file loads as a fresh collector and answers true,
  // so the checks below would then point at the wrong cause.
  ASSERT_TRUE(k7sim::SaveDeviceFile(changed, dir.File("collector.state")));

  SimDevice loaded;
  ASSERT_TRUE(k7sim::LoadDeviceFile(dir.File("collector.state"), loaded));
  EXPECT_EQ(loaded.clockOffsetSec, changed.clockOffsetSec);
  EXPECT_EQ(loaded.connType, 3);
  EXPECT_EQ(loaded.macInfo, changed.macInfo);
  EXPECT_EQ(loaded.compNameGbk, changed.compNameGbk);
  ASSERT_EQ(loaded.taxItems.size(), 2u);
  EXPECT_EQ(loaded.taxItems[0].number, 0x0A0B0C0Du);
  EXPECT_EQ(loaded.taxItems[0].rate, 1700);
  EXPECT_EQ(loaded.taxItems[0].nameGbk, "\xC9\xCC");
  EXPECT_EQ(loaded.taxItems[1].englishName, "X,Y");
  EXPECT_TRUE(loaded.subAccounts.empty());
  EXPECT_EQ(loaded.invMoney, 4294967295u);
  EXPECT_EQ(loaded.handshakes, 12u);
}

// A collector that issued, voided and took its trade type comes back with
// the same rolls, invoices (bodies and marks included), voids and clock.
TEST(SimState, RollsInvoicesAndTradeTypeAreTheSameAfterSaveAndLoad) {
  k7test::TempDir dir;
  SimDevice changed;
  k7sim::ResetToBlankCollector(changed);
  changed.tradeTypeByte = 0x46;
  changed.tradeTypeSet = true;
  changed.taxControl.registered = true;
  changed.taxControl.registeredOn = k7sim::SimDay{std::chrono::year{2008} / 1 / 1};
  // Holds just the numbers 1 and 2, so the two issues below use it up and IsUsedUp must still be
  // true after the load.
  changed.taxControl.rolls.push_back({"00000144001000000123", 1, 2, 0x2F, 1, 6, true, 1, 0});
  changed.taxControl.rolls.push_back({"00000144001000000124", 3, 100});
  changed.taxControl.currentRoll = 0;
  // With the clock held at 09:00 on 3 January 2008, the issue and void times do not depend on when
  // the test runs, and clockHeldAt has a value to bring back.
  k7sim::HoldClock(changed, std::chrono::sys_days{std::chrono::year{2008} / 1 / 3} + std::chrono::hours{9});
  k7sim::SimInvoice* issued = k7sim::IssueOnCurrentRoll(changed, k7sim::SimInvoiceKind::RedLetter, 5, 4294967295u);
  ASSERT_NE(issued, nullptr);
  // The pointer leads to the invoice in the collector's own list. Finish the changes made through
  // it before the next issue, which adds to that list and could move its elements.
  issued->oldNumber = 77;
  // A request whose texts hold the state file's own separators.
  k7sim::SimInvoiceFields fields;
  fields.head["Customer"] = std::string("\x00;,=\n\xFF", 6);
  fields.lines.push_back({{"ItemName", std::string(80, ',')}, {"ProductNo", std::string(20, '\n')}});
  // Only the body is set here, not issued->fields, so the checks on red.fields below need the load
  // to rebuild the fields from the body.
  issued->body = k7sim::EncodeIssueBody(fields);
  issued->verified = true;
  ASSERT_NE(k7sim::IssueOnCurrentRoll(changed, k7sim::SimInvoiceKind::Void, 1, 0), nullptr);
  changed.voidList.push_back({"00000144001000000123", 2, k7sim::CollectorNow(changed)});
  ASSERT_TRUE(k7sim::SaveDeviceFile(changed, dir.File("collector.state")));

  SimDevice loaded;
  ASSERT_TRUE(k7sim::LoadDeviceFile(dir.File("collector.state"), loaded));
  EXPECT_EQ(loaded.tradeTypeByte, 0x46);
  EXPECT_TRUE(loaded.tradeTypeSet);
  EXPECT_TRUE(loaded.taxControl.registered);
  EXPECT_EQ(loaded.taxControl.registeredOn, changed.taxControl.registeredOn);
  EXPECT_EQ(loaded.clockHeldAt, changed.clockHeldAt);
  ASSERT_EQ(loaded.taxControl.rolls.size(), 2u);
  // Index 0 is a roll in use; a collector without one holds no value here, which the blank
  // collector test checks.
  EXPECT_EQ(loaded.taxControl.currentRoll, 0u);
  const k7sim::SimRoll& roll = loaded.taxControl.rolls[0];
  EXPECT_EQ(roll.code, "00000144001000000123");
  EXPECT_EQ(roll.mac, 0x2Fu);
  EXPECT_EQ(roll.tradeType, 6);
  EXPECT_TRUE(roll.IsUsedUp());
  EXPECT_FALSE(loaded.taxControl.rolls[1].started);
  ASSERT_EQ(loaded.taxControl.invoices.size(), 2u);
  const k7sim::SimInvoice& red = loaded.taxControl.invoices[0];
  EXPECT_EQ(red.number, 1u);
  EXPECT_EQ(red.issuedAt, changed.taxControl.invoices[0].issuedAt);
  EXPECT_EQ(red.kind, k7sim::SimInvoiceKind::RedLetter);
  EXPECT_EQ(red.taxItem, 5);
  EXPECT_EQ(red.amountFen, 4294967295u);
  EXPECT_EQ(red.oldNumber, 77u);
  EXPECT_EQ(red.tradeType, 6);
  EXPECT_EQ(red.body, changed.taxControl.invoices[0].body);
  // The fields the read-back is built from come back with it.
  EXPECT_EQ(red.fields.head.at("Customer"), std::string("\x00;,=\n\xFF", 6));
  ASSERT_EQ(red.fields.lines.size(), 1u);
  EXPECT_EQ(red.fields.lines[0].at("ProductNo"), std::string(20, '\n'));
  EXPECT_TRUE(red.verified);
  EXPECT_FALSE(red.declared);
  EXPECT_EQ(loaded.taxControl.invoices[1].kind, k7sim::SimInvoiceKind::Void);
  ASSERT_EQ(loaded.voidList.size(), 1u);
  EXPECT_EQ(loaded.voidList[0].number, 2u);
  EXPECT_EQ(loaded.voidList[0].at, changed.voidList[0].at);
}

// A blank collector saved is blank when loaded over the starting one.
TEST(SimState, ABlankCollectorStaysBlank) {
  SimDevice blank;
  k7sim::ResetToBlankCollector(blank);
  SimDevice loaded;
  // The save has to write empty lists and unset values out as well, since a key left out would
  // keep what the starting collector holds.
  ASSERT_TRUE(k7sim::LoadDeviceText(k7sim::SaveDeviceText(blank), loaded));
  EXPECT_TRUE(loaded.taxControl.rolls.empty());
  EXPECT_FALSE(loaded.taxControl.currentRoll);
  EXPECT_FALSE(loaded.taxControl.registered);
  EXPECT_FALSE(loaded.taxControl.registeredOn);
  EXPECT_FALSE(loaded.tradeTypeSet);
  EXPECT_FALSE(loaded.clockHeldAt);
}

TEST(SimState, MissingFileIsAFreshCollectorAndUnknownKeysAreIgnored) {
  k7test::TempDir dir;
  SimDevice device;
  EXPECT_TRUE(k7sim::LoadDeviceFile(dir.File("none.state"), device));
  EXPECT_EQ(device.taxItems.size(), SimDevice().taxItems.size());
  // The unknown key comes first, so connType becomes 9 only if reading goes on past it.
  EXPECT_TRUE(k7sim::LoadDeviceText(Line("fieldOfALaterBuild", "1") + Line("connType", "9"), device));
  EXPECT_EQ(device.connType, 9);
}

// The cases break one rule each, such as 300 for a byte or 70000 for two bytes, whose limit is
// 65535. The taxNo line is written out by hand because Line would turn its value into valid hex.
TEST(SimState, RefusedValuesFailTheLoad) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"a byte value beyond 255", Line("connType", "300")},
      {"a number with letters", Line("invMoney", "12a")},
      {"a value that is no hex", "taxNo=XYZ\n"},
      {"a tax item without its rate", Line("taxItems", "1,2")},
      {"a sub-account beyond two bytes", Line("subAccounts", "1,70000")},
      {"a roll code of 19 digits", Line("rolls", "0000014400100000012,1,2,0,0,0,1,1,0")},
      {"a roll whose first number is above its last", Line("rolls", "00000144001000000123,5,2,0,0,0,0,0,0")},
      {"a roll in use the collector does not hold", Line("rolls", "") + Line("currentRoll", "0")},
      {"an invoice of kind 4", Line("invoices", "00000144001000000123,1,0,4,1,0,0,0,,0,0")},
      {"an invoice body that is no hex", Line("invoices", "00000144001000000123,1,0,1,1,0,0,0,XY,0,0")},
      {"a trade type mark of 2", Line("tradeTypeSet", "2")},
      {"a void without its time", Line("voidList", "00000144001000000123,1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new collector for each case, as a refused load leaves the fields read before it set.
    SimDevice device;
    EXPECT_FALSE(k7sim::LoadDeviceText(c.text, device));
  }
}

TEST(SimState, TheStateFileFollowsEveryAnsweredRequest) {
  k7test::TempDir dir;
  std::string path = dir.File("collector.state");
  k7sim::CollectorSim sim;
  // ASSERT_TRUE returns from this lambda only, so a failed save is reported but the test goes on
  // to the next request.
  sim.SetAfterRequest([&](const SimDevice& d) { ASSERT_TRUE(k7sim::SaveDeviceFile(d, path)); });
  // A handshake and a connection type 5, as the host frames them.
  sim.Feed(std::string("\x1B\x10\x00\x00\x00\x06\xCF\x8C", 8));
  // Command B7 with the one payload byte 05, which its handler stores as connType. The checksum is
  // worked out over the hex text and added before the whole is turned into bytes.
  std::string hex = "1B10B700000705";
  std::string frame = base::text::HexToBytesLoose(hex + base::text::CrcHex(hex));
  sim.Feed(frame);

  SimDevice loaded;
  ASSERT_TRUE(k7sim::LoadDeviceFile(path, loaded));
  EXPECT_EQ(loaded.handshakes, 1u);
  EXPECT_EQ(loaded.connType, 5);
}

}  // namespace
