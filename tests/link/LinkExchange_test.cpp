#include <gtest/gtest.h>

#include <memory>

#include "CollectorSim.h"
#include "SimCollectorFixture.h"
#include "FakeHid.h"
#include "K7K8Link.h"
#include "PtyCollector.h"
#include "TempDir.h"
#include "text/Crc16.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace {

using k7sim::CollectorSim;
using k7sim::Reply;
using k7sim::Script;

using k7test::Link;

constexpr uint8_t kEchoCmd = 0x7E;  // a command the tests give their own handler

std::string Hex(std::string_view bytes) { return base::text::BytesToHex(bytes); }

std::string Digest(std::string_view payload) {
  uint16_t crc = base::text::Crc16(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
  return std::to_string(payload.size()) + ":" + base::text::UInt16Hex(crc);
}

// One simulated collector per test, reached over the link under test.
class LinkTest : public k7test::SimLinkTest {
 protected:
  void SetUp() override {
    k7test::SimLinkTest::SetUp();
    // Answers the request's size and CRC, which fit any answer.
    m_sim->On(kEchoCmd, [](const k7sim::Request& r, k7sim::SimDevice&) { return Reply::Ok(Digest(r.payload)); });
  }
};

TEST_P(LinkTest, HandshakeAnswersZero) {
  EXPECT_EQ(Handshake(), 0);
  EXPECT_EQ(m_sim->State()->handshakes, 1u);
  EXPECT_NE(Log().find("发送数据：1B1000000006CF8C"), std::string::npos);
}

TEST_P(LinkTest, AnswerOutcomes) {
  struct Case {
    const char* name;
    Script script;
    int expected;
  } cases[] = {
      {"wait answers, then OK", Script{.waits = 3}, 0},
      {"ER with a plain code", Script{.reply = Reply::Er(0x86)}, 0x86},
      {"ER with a shifted code", Script{.reply = Reply::Er(0x00340000)}, 0x00340000},
      {"ER with code 0 is no success", Script{.reply = Reply::Er(0)}, -1},
      {"damaged CRC", Script{.damageCrcPart = 1}, -11},
      {"unknown status", Script{.raw = CollectorSim::AnswerPart("XY", 0, "")}, -1},
      {"answer in pieces", Script{.chunks = 4, .chunkGapMs = 30}, 0},
      {"late answer", Script{.delayMs = 300}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script s = c.script;
    s.cmd = 0x00;
    m_sim->Push(s);
    EXPECT_EQ(Handshake(), c.expected);
  }
}

TEST_P(LinkTest, WaitIsLoggedOnceAndTheOkAnswerReturned) {
  m_sim->Push(Script{.waits = 2});
  EXPECT_EQ(Handshake(), 0);
  std::string log = Log();
  size_t first = log.find("收到一次WT");
  ASSERT_NE(first, std::string::npos);
  if (IsSerial()) {
    EXPECT_EQ(log.find("收到一次WT", first + 1), std::string::npos);
  }
}

TEST_P(LinkTest, SilenceEndsAfterTheTimeOut) {
  ASSERT_EQ(SetTimeOut(300), 0);
  m_sim->Push(Script{.silent = true});
  EXPECT_EQ(Handshake(), -1);
}

// Every WT is a sign of life: the time-out bounds each read, not the wait.
TEST_P(LinkTest, WaitStormLongerThanTheTimeOutSucceeds) {
  ASSERT_EQ(SetTimeOut(5000), 0);
  m_sim->Push(Script{.waits = 20, .waitGapMs = 1000, .delayMs = 1000});
  EXPECT_EQ(Handshake(), 0);
}

TEST_P(LinkTest, SilenceInsideAWaitStormEndsAfterOneTimeOut) {
  ASSERT_EQ(SetTimeOut(300), 0);
  m_sim->Push(Script{.waits = 3, .waitGapMs = 50, .raw = std::string()});
  EXPECT_EQ(Handshake(), -1);
}

// A multi-part answer that never ends is cut off at the largest answer any
// command decodes, long before the exchange's cap.
TEST_P(LinkTest, NeverEndingMultiPartAnswerEndsAsADamagedAnswer) {
  m_sim->Push(Script{.cmd = 0x00, .partBytes = 60000, .endlessParts = true});
  EXPECT_EQ(Handshake(), -11);
  EXPECT_GT(m_sim->NextPacketRequests(), 100u);
  // The link is fit for the next request.
  EXPECT_EQ(Handshake(), 0);
}

// Every packet the collector asks for restarts the read time-out: a request
// that takes several time-outs to cross the link still arrives whole.
TEST_P(LinkTest, RequestTakingSeveralTimeOutsToCrossArrivesWhole) {
  size_t bytes = IsSerial() ? 130000 : 20000;
  std::string payload;
  for (size_t i = 0; i < bytes; ++i) payload += static_cast<char>(i * 5 + 1);
  // The HID link paces 10 ms after every full report: about 1.3 s a packet.
  ASSERT_EQ(SetTimeOut(IsSerial() ? 2000 : 400), 0);
  std::string frame = Hex(payload), answer;
  ASSERT_EQ(PortCheck(kEchoCmd, frame, answer), 0);
  ASSERT_FALSE(m_sim->Received().empty());
  EXPECT_EQ(m_sim->Received().back().payload, payload);
}

TEST_P(LinkTest, TwoPartAnswerJoinsTheDataBehindOneHeader) {
  m_sim->Push(Script{.reply = Reply::Ok("ABCDEFGH"), .partBytes = 4});
  std::string frame, answer;
  ASSERT_EQ(PortCheck(kEchoCmd, frame, answer), 0);
  EXPECT_EQ(answer, "4F4B010009" + Hex("ABCD") + Hex("EFGH"));
  EXPECT_EQ(m_sim->NextPacketRequests(), 1u);
}

TEST_P(LinkTest, ErInASecondPartReplacesTheAnswer) {
  m_sim->Push(Script{.reply = Reply::Ok("ABCDEFGH"), .partBytes = 4, .erPart = 2, .erPartCode = 0x00340000});
  std::string frame, answer;
  ASSERT_EQ(PortCheck(kEchoCmd, frame, answer), 0);
  std::string er = Hex(CollectorSim::ErPart(0x00340000));
  EXPECT_EQ(answer.substr(0, er.size()), er);

  m_sim->Push(Script{.reply = Reply::Ok("ABCDEFGH"), .partBytes = 4, .erPart = 2, .erPartCode = 0x00340000});
  EXPECT_EQ(Handshake(), 0x00340000);
}

// The serial read used to stop at a WT part's length field: a WT saying 0
// left its CRC on the line, which then spoiled the read of the OK after it.
TEST_P(LinkTest, WaitWithLengthZeroThenALateOkSucceeds) {
  m_sim->Push(Script{.cmd = 0x00, .waits = 1, .waitGapMs = 800, .waitLength = 0});
  EXPECT_EQ(Handshake(), 0);
  m_sim->Push(Script{.cmd = 0x00, .waits = 2, .waitGapMs = 50, .waitLength = 0xFFFF});
  EXPECT_EQ(Handshake(), 0);
}

// A stray byte behind a part used to be read as the head of the next part.
TEST_P(LinkTest, StrayByteBetweenPartsDoesNotFailTheCommandOrTheNextOne) {
  m_sim->Push(Script{.reply = Reply::Ok("ABCDEFGH"), .partBytes = 3, .strayAfterParts = "\xA5"});
  std::string frame, answer;
  ASSERT_EQ(PortCheck(kEchoCmd, frame, answer), 0);
  EXPECT_EQ(answer, "4F4B010008" + Hex("ABCDEFGH"));
  EXPECT_EQ(Handshake(), 0);
}

TEST_P(LinkTest, DamagedSecondPartIsACrcFailure) {
  m_sim->Push(Script{.reply = Reply::Ok("ABCDEFGH"), .partBytes = 4, .damageCrcPart = 2});
  EXPECT_EQ(Handshake(), -11);
}

TEST_P(LinkTest, MultiPacketRequestArrivesIntactThroughNextPacketAnswers) {
  // Larger than two packets of either link.
  size_t bytes = IsSerial() ? 130000 : 20000;
  std::string payload;
  for (size_t i = 0; i < bytes; ++i) payload += static_cast<char>(i * 7 + 3);
  std::string frame = Hex(payload);
  std::string answer;
  ASSERT_EQ(PortCheck(kEchoCmd, frame, answer), 0);
  std::vector<k7sim::Request> received = m_sim->Received();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back().packets, 3u);
  EXPECT_EQ(received.back().payload, payload);
  EXPECT_EQ(answer.substr(10), Hex(Digest(payload)));
}

TEST_P(LinkTest, PortCheckSendsARawCommandAndReturnsTheWholeAnswer) {
  std::string frame, answer;
  ASSERT_EQ(PortCheck(0x00, frame, answer), 0);
  EXPECT_EQ(frame, "1B1000000006CF8C");
  EXPECT_EQ(answer, "4F4B000005");

  frame = "abc";
  answer = "unchanged";
  EXPECT_EQ(PortCheck(0x00, frame, answer), -13);
  EXPECT_EQ(frame, "");
  EXPECT_EQ(answer, "unchanged");

  // An ER answer is a success for a raw command.
  m_sim->Push(Script{.reply = Reply::Er(0x86)});
  frame = "";
  ASSERT_EQ(PortCheck(0x00, frame, answer), 0);
  EXPECT_EQ(answer.substr(0, 4), "4552");
}

TEST_P(LinkTest, SigningDataAndPinsNeverReachTheLog) {
  m_sim->On(0x46, [](const k7sim::Request&, k7sim::SimDevice&) { return Reply::Ok("SIGNATURE-SECRET"); });
  std::string frame = "0123456789ABCDEF0123", answer;
  ASSERT_EQ(PortCheck(0x46, frame, answer), 0);
  frame = "1234567800";
  ASSERT_EQ(PortCheck(0x6B, frame, answer), 0);
  std::string log = Log();
  EXPECT_EQ(log.find("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(log.find("12345678"), std::string::npos);
  EXPECT_EQ(log.find(Hex("SIGNATURE")), std::string::npos);
  EXPECT_NE(log.find("发送数据：1B104600"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, LinkTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

// ---- serial only ----

class SerialLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = std::make_unique<k7test::DataRoot>(m_dir.Path());
    m_pty = std::make_unique<k7sim::PtyCollector>(m_sim);
    ASSERT_TRUE(m_pty->IsOpen());
    SetCommType(0);
  }
  void TearDown() override {
    for (const char* name : {"K7_COM3", "K7_COM44", "K7_COM5", "K7_COM12"}) ::unsetenv(name);
  }
  k7test::TempDir m_dir;
  std::unique_ptr<k7test::DataRoot> m_root;
  CollectorSim m_sim;
  std::unique_ptr<k7sim::PtyCollector> m_pty;
};

TEST_F(SerialLinkTest, MissingPortIsAnOpenFailure) {
  ::setenv("K7_COM5", (m_dir.Path() / "no-such-tty").c_str(), 1);
  EXPECT_FALSE(InitReader(5));
  EXPECT_EQ(Handshake(), -15);
  EXPECT_EQ(SetTimeOut(1000), -15);
}

TEST_F(SerialLinkTest, PortNumbersAreTakenModulo256AndRefusedBeyond99) {
  ::setenv("K7_COM44", m_pty->SlavePath().c_str(), 1);
  ASSERT_TRUE(InitReader(300));  // 300 AND 0xFF = 44
  EXPECT_EQ(Handshake(), 0);
  // Port 123 must not quietly open port 12.
  ::setenv("K7_COM12", m_pty->SlavePath().c_str(), 1);
  EXPECT_FALSE(InitReader(123));
  EXPECT_EQ(Handshake(), -15);
  EXPECT_FALSE(InitReader(0));
}

TEST_F(SerialLinkTest, LengthFieldBeyondTheBytesReceivedIsACrcFailure) {
  ::setenv("K7_COM3", m_pty->SlavePath().c_str(), 1);
  ASSERT_TRUE(InitReader(3));
  ASSERT_EQ(SetTimeOut(600), 0);
  m_sim.Push(Script{.raw = std::string("OK\x00\x01\x00\x12\x34", 7)});
  EXPECT_EQ(Handshake(), -11);
}

TEST_F(SerialLinkTest, SlowCommandAnswerInPiecesIsJoined) {
  ::setenv("K7_COM3", m_pty->SlavePath().c_str(), 1);
  ASSERT_TRUE(InitReader(3));
  // Pieces further apart than the read interval: each read brings one, and
  // the slow commands read up to three times. The first piece is shorter
  // than the header, so the length is not yet known.
  m_sim.On(0x30, [](const k7sim::Request&, k7sim::SimDevice&) { return Reply::Ok("XYZ"); });
  m_sim.Push(Script{.chunks = 3, .chunkGapMs = 700});
  std::string frame, answer;
  ASSERT_EQ(PortCheck(0x30, frame, answer), 0);
  EXPECT_EQ(answer, "4F4B000008" + Hex("XYZ"));
}

// ---- HID only ----

class HidLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = std::make_unique<k7test::DataRoot>(m_dir.Path());
    m_bus = std::make_shared<k7sim::FakeHidBus>(m_sim);
    k7sim::PlugFakeHid(m_bus);
  }
  void TearDown() override {
    SetCommType(0);
    k7sim::PlugFakeHid(nullptr);
  }
  k7test::TempDir m_dir;
  std::unique_ptr<k7test::DataRoot> m_root;
  CollectorSim m_sim;
  std::shared_ptr<k7sim::FakeHidBus> m_bus;
};

TEST_F(HidLinkTest, AnswerReportsFollowTheLengthField) {
  ASSERT_EQ(SetCommType(1), 0);
  ASSERT_TRUE(InitReader(0));
  struct Case {
    const char* name;
    size_t dataBytes;
    size_t reports;
  } cases[] = {
      {"64 bytes with the CRC: one report", 57, 1},
      {"65 bytes: two reports", 58, 2},
      {"an empty OK answer: one report", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_sim.Push(Script{.reply = Reply::Ok(std::string(c.dataBytes, 'd'))});
    size_t before = m_bus->ReportsRead();
    EXPECT_EQ(Handshake(), 0);
    EXPECT_EQ(m_bus->ReportsRead() - before, c.reports);
  }
}

TEST_F(HidLinkTest, RequestReportsFollowTheFrameLength) {
  ASSERT_EQ(SetCommType(1), 0);
  ASSERT_TRUE(InitReader(0));
  struct Case {
    const char* name;
    size_t frameBytes;
    size_t reports;
  } cases[] = {{"64-byte frame", 64, 1}, {"65-byte frame", 65, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string frame(2 * (c.frameBytes - 8), 'A'), answer;
    size_t before = m_bus->ReportsWritten();
    ASSERT_EQ(PortCheck(kEchoCmd, frame, answer), 0);
    EXPECT_EQ(m_bus->ReportsWritten() - before, c.reports);
  }
}

TEST_F(HidLinkTest, NoCollectorPluggedAnswersMinusOne) {
  m_bus->SetCollectorPresent(false);
  m_bus->AddOtherDevice(0x046D, 0xC52B);
  ASSERT_EQ(SetCommType(1), 0);
  EXPECT_FALSE(InitReader(0));
  EXPECT_EQ(SetTimeOut(1000), -5);
  EXPECT_EQ(Handshake(), -1);
  std::string answer = "unchanged";
  EXPECT_EQ(GetNextPack(answer), 65535);
  EXPECT_EQ(answer, "unchanged");
}

TEST_F(HidLinkTest, FailedEnumerationMakesSetCommTypeAnswerMinusOne) {
  m_bus->FailEnumeration(true);
  EXPECT_EQ(SetCommType(1), -1);
  EXPECT_FALSE(InitReader(0));
  m_bus->FailEnumeration(false);
  EXPECT_EQ(SetCommType(1), 0);
  EXPECT_TRUE(InitReader(0));
}

TEST_F(HidLinkTest, FailedReportWritesAndReadsAreLinkFailures) {
  ASSERT_EQ(SetCommType(1), 0);
  ASSERT_TRUE(InitReader(0));
  m_bus->FailWrites(true);
  EXPECT_EQ(Handshake(), -5);
  m_bus->FailWrites(false);
  m_bus->FailReads(true);
  EXPECT_EQ(Handshake(), -5);
  m_bus->FailReads(false);
  EXPECT_EQ(Handshake(), 0);
}

TEST_F(HidLinkTest, GetNextPackReturnsTheRawAnswer) {
  ASSERT_EQ(SetCommType(1), 0);
  ASSERT_TRUE(InitReader(0));
  std::string answer;
  // The simulator has no further part waiting and refuses.
  EXPECT_EQ(GetNextPack(answer), 0);
  EXPECT_EQ(answer.substr(0, 4), "4552");
}

}  // namespace
