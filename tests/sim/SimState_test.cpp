#include <gtest/gtest.h>

#include "CollectorSim.h"
#include "SimState.h"
#include "TempDir.h"
#include "text/Crc16.h"
#include "text/HexText.h"

namespace {

using k7sim::SimDevice;

std::string Line(const char* key, std::string_view value) {
  return std::string(key) + "=" + k7text::BytesToHex(value) + "\n";
}

TEST(SimState, ACollectorChangedByItsCommandsIsTheSameAfterSaveAndLoad) {
  k7test::TempDir dir;
  SimDevice changed;
  changed.clockOffsetSec = -86400 * 400 - 17;
  changed.connType = 3;
  changed.macInfo = std::string("\x01\x00\xFF", 3) + std::string(40, '\x5A');
  changed.compNameGbk = "\xD0\xC2\xC3\xFB";
  changed.taxItems = {{7, 0x0A0B0C0D, 1700, "\xC9\xCC", ""}, {8, 1, 0, "", "X,Y"}};
  changed.subAccounts = {};
  changed.invMoney = 4294967295u;
  changed.handshakes = 12;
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

TEST(SimState, MissingFileIsAFreshCollectorAndUnknownKeysAreIgnored) {
  k7test::TempDir dir;
  SimDevice device;
  EXPECT_TRUE(k7sim::LoadDeviceFile(dir.File("none.state"), device));
  EXPECT_EQ(device.taxItems.size(), SimDevice().taxItems.size());
  EXPECT_TRUE(k7sim::LoadDeviceText(Line("fieldOfALaterBuild", "1") + Line("connType", "9"), device));
  EXPECT_EQ(device.connType, 9);
}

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimDevice device;
    EXPECT_FALSE(k7sim::LoadDeviceText(c.text, device));
  }
}

TEST(SimState, TheStateFileFollowsEveryAnsweredRequest) {
  k7test::TempDir dir;
  std::string path = dir.File("collector.state");
  k7sim::CollectorSim sim;
  sim.SetAfterRequest([&](const SimDevice& d) { ASSERT_TRUE(k7sim::SaveDeviceFile(d, path)); });
  // A handshake and a connection type 5, as the host frames them.
  sim.Feed(std::string("\x1B\x10\x00\x00\x00\x06\xCF\x8C", 8));
  std::string hex = "1B10B700000705";
  std::string frame = k7text::HexToBytesLoose(hex + k7text::CrcHex(hex));
  sim.Feed(frame);

  SimDevice loaded;
  ASSERT_TRUE(k7sim::LoadDeviceFile(path, loaded));
  EXPECT_EQ(loaded.handshakes, 1u);
  EXPECT_EQ(loaded.connType, 5);
}

}  // namespace
