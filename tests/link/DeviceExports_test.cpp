#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "CollectorSim.h"
#include "FakeHid.h"
#include "K7K8Link.h"
#include "PtyCollector.h"
#include "SimCollectorFixture.h"
#include "TempDir.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace {

using k7sim::CollectorSim;
using k7sim::Reply;
using k7sim::Script;

using k7test::Link;

constexpr uint8_t kEchoCmd = 0x7E;  // a command the tests give their own handler

std::string Hex(std::string_view bytes) { return base::text::BytesToHex(bytes); }

// Days since 1899-12-30 of a civil date-time, for comparing with records.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  std::time_t t = ::timegm(&tm);
  return static_cast<double>(t) / 86400.0 + 25569.0 + (h * 3600 + mi * 60 + s) / 86400.0;
}

constexpr double kOneSecond = 1.0 / 86400.0;

class DeviceExportsTest : public k7test::SimLinkTest {
 protected:
  void SetUp() override {
    k7test::SimLinkTest::SetUp();
    m_sim->On(kEchoCmd, [](const k7sim::Request&, k7sim::SimDevice&) { return Reply::Ok(); });
    ASSERT_EQ(SetTimeOut(5000), 0);
  }

  int LinkPacketSize() const { return IsSerial() ? 60000 : 8192; }
  k7sim::Locked<k7sim::SimDevice> Device() { return m_sim->State(); }
  size_t RequestsReceived() const { return m_sim->Received().size(); }
  k7sim::Request LastRequest() const { return m_sim->Received().back(); }

  // The packet sizes the link frames a request of `bytes` payload bytes in.
  std::vector<size_t> PacketsOfAnEcho(size_t bytes) {
    std::string frame(bytes * 2, 'A'), answer;
    EXPECT_EQ(PortCheck(kEchoCmd, frame, answer), 0);
    return LastRequest().packetPayloadBytes;
  }
};

TEST_P(DeviceExportsTest, LoginRecordCarriesTheCollectorsCardTaxpayerAndMachine) {
  TUserMacTime info;
  ASSERT_EQ(GetUserMacTime(info), 0);
  EXPECT_EQ(info.CardNo, Hex(Device()->cardNo));
  EXPECT_EQ(info.CompName, Device()->compNameGbk);
  EXPECT_EQ(base::text::GbkToUtf8(info.CompName), "示范商贸有限公司");
  EXPECT_EQ(info.TaxNo, Device()->taxNo);
  EXPECT_EQ(info.StationNo, Hex(Device()->stationNo));
  EXPECT_EQ(info.InvMoney, std::to_string(Device()->invMoney));
  EXPECT_EQ(info.MacNo, Hex(Device()->macNo));
  EXPECT_NEAR(info.AppStartDate, At(2026, 1, 1), kOneSecond);

  TCurrentUserInfo user;
  ASSERT_EQ(GetCurrUserInfo(user), 0);
  EXPECT_EQ(user.CardNo, info.CardNo);
  EXPECT_EQ(user.ExtMoney2, "0");
}

TEST_P(DeviceExportsTest, OlderCollectorsShortUserAnswerLeavesExtMoney2) {
  Device()->userInfoHasExtMoney2 = false;
  Device()->extMoney1 = 1234;
  TCurrentUserInfo user;
  user.ExtMoney2 = "as passed in";
  ASSERT_EQ(GetCurrUserInfo(user), 0);
  EXPECT_EQ(user.ExtMoney1, "1234");
  EXPECT_EQ(user.ExtMoney2, "as passed in");
}

TEST_P(DeviceExportsTest, ClockSetIsTheClockRead) {
  TDateTime set = At(2026, 5, 12, 9, 30, 15);
  ASSERT_EQ(SetDateTime(set), 0);
  TDateTime read = 0;
  ASSERT_EQ(GetDateTime(read), 0);
  // The simulated clock runs on from the moment it was set.
  EXPECT_NEAR(read, set, 3 * kOneSecond);
  TUserMacTime info;
  ASSERT_EQ(GetUserMacTime(info), 0);
  EXPECT_NEAR(info.MacTime, At(2026, 5, 12, 9, 30, 0), 3 * kOneSecond);

  ASSERT_EQ(SetTime("235958"), 0);
  ASSERT_EQ(GetDateTime(read), 0);
  EXPECT_NEAR(read, At(2026, 5, 12, 23, 59, 58), 3 * kOneSecond);
}

TEST_P(DeviceExportsTest, DeviceValuesReadAsTheCollectorHoldsThem) {
  std::string ver;
  ASSERT_EQ(GetSoftVer(ver), 0);
  EXPECT_EQ(ver.size(), 20u);
  EXPECT_EQ(ver.substr(0, 4), Device()->softVersion);
  EXPECT_EQ(ver.substr(4), Hex(Device()->macNo)) << "the machine number follows the version";

  TMacData data;
  ASSERT_EQ(GetMacData(data), 0);
  EXPECT_EQ(data.MacNo, Hex(Device()->macNo));
  EXPECT_NEAR(data.MakeDate, At(2025, 6, 1), kOneSecond);
  EXPECT_EQ(data.MacVer, Device()->macVer);

  TTaxItem items;
  ASSERT_EQ(GetTaxItem(items), 0);
  EXPECT_EQ(items.Count, std::to_string(Device()->taxItems.size()));
  ASSERT_EQ(items.Items.size(), 5u);
  EXPECT_EQ(items.Items[0].TaxRate, "1300");
  EXPECT_EQ(items.Items[1].TaxRate, "0600");
  EXPECT_EQ(base::text::GbkToUtf8(items.Items[2].ItemCName), "建筑业");
  // The card's index comes as the byte's two hexadecimal digits.
  EXPECT_EQ(items.Items[2].TaxItemIndex, "03");
  EXPECT_EQ(items.Items[3].TaxItemIndex, "0A");
  EXPECT_EQ(items.Items[4].TaxItemIndex, "10");

  ASSERT_EQ(SetConnType(0x102), 0);
  uint8_t conn = 0;
  ASSERT_EQ(GetConnType(conn), 0);
  EXPECT_EQ(conn, 2);

  int fci = 0;
  ASSERT_EQ(GetUserCardFCI(fci), 0);
  EXPECT_EQ(fci, 25);

  TUserDetail detail;
  ASSERT_EQ(GetUserDetail(detail), 0);
  EXPECT_EQ(detail.Count, 2);
  EXPECT_EQ(detail.Items, (std::vector<std::string>{"1", "2"}));

  TFlashUsage usage;
  ASSERT_EQ(CheckFlash(usage), 0);
  EXPECT_EQ(usage.DtlUse, Device()->flash[0]);
  EXPECT_EQ(usage.RepSize, Device()->flash[7]);

  std::string report;
  ASSERT_EQ(TestReport(report), 0);
  EXPECT_EQ(report, "0101010100");
}

TEST_P(DeviceExportsTest, MachineInformationBlockRoundTrips) {
  std::string block;
  ASSERT_EQ(GetMacInfo(block), 0);
  ASSERT_GE(block.size(), 672u);
  EXPECT_EQ(block.substr(0, 16), Hex(Device()->cardNo));
  EXPECT_EQ(block.substr(664, 8), Device()->multiTradeCode);

  // A restore writes the backed-up block with the period of another month.
  std::string restored = block.substr(0, 16) + "01" + "20260301000000" + "20260331235959" + "00" + block.substr(48);
  std::string answer;
  ASSERT_EQ(SetMacInfo(restored, answer), 0);
  EXPECT_EQ(answer, Hex(Device()->macNo));
  std::string again;
  ASSERT_EQ(GetMacInfo(again), 0);
  EXPECT_EQ(again, restored);

  std::string row;
  ASSERT_EQ(ReadMacData(0, "", "", row), 0);
  EXPECT_EQ(row, restored.substr(0, 32));
}

TEST_P(DeviceExportsTest, ArgumentsThatCannotFormARequestAreNotSent) {
  size_t before = RequestsReceived();
  std::string out = "unchanged";
  struct Case {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"APDU of odd length", [&] { return SendAPDUCmd("DA00A", out); }},
      {"APDU with a letter beyond F", [&] { return SendAPDUCmd("DA00G0", out); }},
      {"time of odd length", [] { return SetTime("23595"); }},
      {"machine block of odd length", [&] { return SetMacInfo("ABC", out); }},
      {"index beyond one byte", [&] { return ReadMacData(256, "", "", out); }},
      {"network card data not hex", [] { return TestNetCard("ZZ"); }},
      {"empty firmware image", [] { return UpdateSoftFromFile(""); }},
      {"firmware image of odd length", [] { return UpdateSoftFromFile("ABC"); }},
      {"empty character library", [] { return LoadZKFromFile(""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), -13);
  }
  EXPECT_EQ(RequestsReceived(), before);
  EXPECT_EQ(out, "unchanged");
}

TEST_P(DeviceExportsTest, CardCommandsAnsweredEr) {
  constexpr uint32_t kNoCard = 0x00B86F00;
  struct Case {
    const char* name;
    uint8_t cmd;
    uint32_t code;
    std::function<int()> call;
    int expected;
  } cases[] = {
      {"power on passes no code on", 0xA4, kNoCard, [] { return CardTurnOn(); }, -1},
      {"power on, a code with its top bit set", 0xA4, 0x80010000, [] { return CardTurnOn(); }, -1},
      {"power off passes no code on", 0xA5, kNoCard, [] { return CardTurnOff(); }, -1},
      {"reset passes the code on", 0xA2, kNoCard,
       [] {
         std::string r;
         return SendResetCmd(r);
       },
       0x00B86F00},
      {"APDU passes the code on", 0xA3, kNoCard,
       [] {
         std::string r;
         return SendAPDUCmd("DA00A4000000", r);
       },
       0x00B86F00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_sim->Push(Script{.cmd = c.cmd, .reply = Reply::Er(c.code)});
    EXPECT_EQ(c.call(), c.expected);
  }
  m_sim->Push(Script{.cmd = 0x90, .reply = Reply::Er(kNoCard)});
  TUserDetail detail;
  detail.Count = 5;
  EXPECT_EQ(GetUserDetail(detail), 0x00B86F00);
  EXPECT_EQ(detail.Count, 0);
}

TEST_P(DeviceExportsTest, CardApduReachesTheCardButNeverTheLog) {
  ASSERT_EQ(CardTurnOn(), 0);
  std::string atr;
  ASSERT_EQ(SendResetCmd(atr), 0);
  EXPECT_EQ(atr, Hex(Device()->cardAtr));

  // VERIFY with the user card's PIN 12345678.
  std::string response;
  ASSERT_EQ(SendAPDUCmd("DA002000000412345678", response), 0);
  EXPECT_EQ(response, "9000");
  ASSERT_EQ(SendAPDUCmd("DA002000000487654321", response), 0);
  EXPECT_EQ(response, "63C2");
  ASSERT_FALSE(Device()->apdusReceived.empty());
  EXPECT_EQ(Hex(Device()->apdusReceived.front()), "DA002000000412345678");

  std::string log = Log();
  EXPECT_NE(log.find("发送数据：1B10A300"), std::string::npos);
  EXPECT_EQ(log.find("12345678"), std::string::npos);
  EXPECT_EQ(log.find("87654321"), std::string::npos);

  ASSERT_EQ(CardTurnOff(), 0);
  EXPECT_EQ(SendAPDUCmd("DA00A4000000", response), 0x00B80000);
}

TEST_P(DeviceExportsTest, RequestsCarryingCardPinsKeepOnlyTheirHeadersInTheLog) {
  m_sim->On(0x85, [](const k7sim::Request&, k7sim::SimDevice&) { return Reply::Ok(); });
  struct Case {
    const char* name;
    uint8_t cmd;
    std::string payload;
    std::string header;
  } cases[] = {
      {"card APDU", 0xA3,
       "DA0020000004"
       "24681357",
       "1B10A300"},
      {"audit write with the card PIN", 0x85,
       "2026010120260131"
       "13572468",
       "1B108500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string frame = c.payload, answer;
    ASSERT_EQ(PortCheck(c.cmd, frame, answer), 0);
    std::string log = Log();
    EXPECT_NE(log.find("发送数据：" + c.header), std::string::npos);
    EXPECT_EQ(log.find(c.payload.substr(c.payload.size() - 8)), std::string::npos);
  }
}

TEST_P(DeviceExportsTest, StatusOnlyCommandsSendTheirOwnCodes) {
  struct Case {
    const char* name;
    int (*call)();
    uint8_t cmd;
  } cases[] = {
      {"CheckMySelf", CheckMySelf, 0x65},
      {"CheckCPU", CheckCPU, 0x6E},
      {"CheckROM", CheckROM, 0x6F},
      {"CheckRAM", CheckRAM, 0x70},
      {"CheckCycle", CheckCycle, 0x72},
      {"TestUsb", TestUsb, 0x9C},
      {"TestUcard", TestUcard, 0x9D},
      {"TestScard", TestScard, 0x9E},
      {"TestBatt", TestBatt, 0x9F},
      {"TestPort", TestPort, 0xAD},
      {"ImportData", ImportData, 0xB0},
      {"ExportData", ExportData, 0xB1},
      {"UpdateSoftWare", UpdateSoftWare, 0xAE},
      {"LoadZK", LoadZK, 0xC2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), 0);
    k7sim::Request r = LastRequest();
    EXPECT_EQ(r.cmd, c.cmd);
    EXPECT_TRUE(r.payload.empty());
    m_sim->Push(Script{.cmd = c.cmd, .reply = Reply::Er(0x34)});
    EXPECT_EQ(c.call(), 0x34);
  }
  EXPECT_EQ(TestNetCard("0102"), 0);
  EXPECT_EQ(LastRequest().payload, std::string("\x01\x02", 2));
}

TEST_P(DeviceExportsTest, FirmwareImageArrivesWholeInPacketsOfTheLinkSize) {
  std::string image;
  for (size_t i = 0; i < 20 * 1024; ++i) image += static_cast<char>((i * 31 + 7) & 0xFF);
  ASSERT_EQ(UpdateSoftWare(), 0);
  ASSERT_EQ(UpdateSoftFromFile(Hex(image)), 0);
  EXPECT_EQ(Device()->firmwareImage, image);
  k7sim::Request r = LastRequest();
  EXPECT_EQ(r.cmd, 0xAF);
  if (IsSerial()) {
    EXPECT_EQ(r.packetPayloadBytes, std::vector<size_t>{20480});
  } else {
    EXPECT_EQ(r.packetPayloadBytes, (std::vector<size_t>{8192, 8192, 4096}));
  }
  // The collector takes no image it was not prepared for.
  EXPECT_EQ(UpdateSoftFromFile(Hex(image)), 0x00AE0000);
}

TEST_P(DeviceExportsTest, CharacterLibraryTravelsIn2048BytePacketsAndTheLinkSizeStays) {
  std::string data;
  for (size_t i = 0; i < 5000; ++i) data += static_cast<char>(i & 0xFF);
  ASSERT_EQ(LoadZK(), 0);
  ASSERT_EQ(LoadZKFromFile(Hex(data)), 0);
  EXPECT_EQ(Device()->charLibrary, data);
  EXPECT_EQ(LastRequest().packetPayloadBytes, (std::vector<size_t>{2048, 2048, 904}));

  // The next request is framed with the link's own packet size again.
  size_t size = static_cast<size_t>(LinkPacketSize());
  EXPECT_EQ(PacketsOfAnEcho(size + 1), (std::vector<size_t>{size, 1}));

  // Also when the collector refused the data.
  m_sim->Push(Script{.cmd = 0xC3, .reply = Reply::Er(0x00AE0000)});
  EXPECT_EQ(LoadZKFromFile(Hex(data)), 0x00AE0000);
  EXPECT_EQ(PacketsOfAnEcho(size + 1), (std::vector<size_t>{size, 1}));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, DeviceExportsTest, ::testing::Values(Link::Serial, Link::Hid),
                         [](const auto& info) { return info.param == Link::Serial ? "Serial" : "Hid"; });

}  // namespace
