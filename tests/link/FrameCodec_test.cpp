#include <gtest/gtest.h>

#include "text/Crc16.h"
#include "text/HexText.h"
#include "wire/FrameCodec.h"
#include "HexBytes.h"

namespace {

using namespace k7wire;

using k7test::Bytes;

TEST(BuildRequestFrame, HandshakeIsTheEightKnownBytes) {
  std::string frame;
  ASSERT_EQ(BuildRequestFrame(0x00, "", 60000, frame), 0);
  EXPECT_EQ(frame, "1B1000000006CF8C");
}

TEST(BuildRequestFrame, NextPacketRequestsCarryTheirCrc) {
  EXPECT_EQ(base::text::BytesToHex(kNextPacketRequest), "4E50000500C2CB");
  EXPECT_EQ(base::text::CrcHex("4E50000700"), "4EC8");
}

TEST(BuildRequestFrame, SplitsAtThePacketSize) {
  constexpr int kP = 4;
  struct Case {
    const char* name;
    size_t payloadBytes;
    std::vector<std::string> headers;  // flag and length of every packet
  } cases[] = {
      {"exactly P bytes: one last packet", kP, {"00000A"}},
      {"P+1 bytes: a full packet and one byte", kP + 1, {"10000A", "000007"}},
      {"2P bytes: two full packets and an empty last one", 2 * kP, {"10000A", "10000A", "000006"}},
      {"empty payload", 0, {"000006"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string payload;
    for (size_t i = 0; i < c.payloadBytes; ++i) payload += base::text::UIntHex(i + 1, 2);
    std::string frame;
    ASSERT_EQ(BuildRequestFrame(0x7E, payload, kP, frame), 0);
    std::string bytes = Bytes(frame);
    std::vector<std::string_view> packets = SplitPackets(bytes);
    ASSERT_EQ(packets.size(), c.headers.size());
    std::string joined;
    for (size_t i = 0; i < packets.size(); ++i) {
      std::string hex = base::text::BytesToHex(packets[i]);
      EXPECT_EQ(hex.substr(0, 6), "1B107E");
      EXPECT_EQ(hex.substr(6, 6), c.headers[i]);
      EXPECT_EQ(base::text::CrcHex(hex.substr(0, hex.size() - 4)), hex.substr(hex.size() - 4));
      joined += hex.substr(12, hex.size() - 16);
    }
    EXPECT_EQ(joined, payload);
  }
}

TEST(BuildRequestFrame, RejectsOddAndNonHexPayloads) {
  std::string frame = "untouched";
  EXPECT_EQ(BuildRequestFrame(0x10, "ABC", 60000, frame), 4);
  EXPECT_EQ(BuildRequestFrame(0x10, "ABCG", 60000, frame), 2);
  EXPECT_EQ(frame, "untouched");
}

TEST(BuildRequestFrame, LowerCaseDigitsAreAccepted) {
  std::string lower, upper;
  ASSERT_EQ(BuildRequestFrame(0x10, "abcd", 60000, lower), 0);
  ASSERT_EQ(BuildRequestFrame(0x10, "ABCD", 60000, upper), 0);
  EXPECT_EQ(base::text::ToUpperAscii(lower.substr(0, lower.size() - 4)), upper.substr(0, upper.size() - 4));
}

TEST(AnswerParts, StatusLengthAndCrc) {
  std::string ok = Bytes("4F4B00000641");
  ok += Bytes(base::text::CrcHex("4F4B00000641"));
  EXPECT_EQ(StatusOf(ok), AnswerStatus::Ok);
  EXPECT_EQ(AnswerLength(ok), 6u);
  EXPECT_TRUE(HasWholePart(ok));
  EXPECT_EQ(CheckAnswerPart(ok), 0);

  std::string damaged = ok;
  damaged.back() ^= 1;
  EXPECT_EQ(CheckAnswerPart(damaged), -11);

  EXPECT_EQ(StatusOf(Bytes("5754")), AnswerStatus::Wait);
  EXPECT_EQ(StatusOf(Bytes("4E50")), AnswerStatus::NextPacket);
  EXPECT_EQ(StatusOf(Bytes("4552")), AnswerStatus::Er);
  EXPECT_EQ(StatusOf(""), AnswerStatus::None);
}

struct PartCase {
  const char* name;
  std::string bytes;
  size_t start;
  size_t whole;  // bytes of the part from `start`, 0 while more must come
};

// The read used to stop at a WT or NP part's length field (a WT whose field
// says 0 left its CRC on the line for the next read) and to take a stray
// byte for the head of the next part.
TEST(AnswerParts, WaitAndNextPacketAreTakenByStatusAndStraysAreSkipped) {
  const std::string ok = Bytes("4F4B00000641") + Bytes(base::text::CrcHex("4F4B00000641"));
  const PartCase cases[] = {
      {"WaitWithLengthZero", Bytes("57540000001234"), 0, 7},
      {"WaitWithHugeLength", Bytes("575400FFFF0000"), 0, 7},
      {"NextPacketWithAnyLength", Bytes("4E500012340000") + ok, 0, 7},
      {"WaitNotYetWhole", Bytes("575400000012"), 0, 0},
      {"StrayByteBeforeAPart", Bytes("A5") + ok, 1, 8},
      {"StrayBytesThatLookLikeALeadLetter", Bytes("4F00") + ok, 2, 8},
      {"LastByteMayBeginAStatus", Bytes("A54F"), 1, 0},
      {"NothingButStrays", Bytes("A5A6A7"), 3, 0},
      {"OkCutShortWaits", ok.substr(0, 6), 0, 0},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PartStart(c.bytes), c.start);
    EXPECT_EQ(WholePartBytes(std::string_view(c.bytes).substr(PartStart(c.bytes))), c.whole);
    EXPECT_EQ(HasWholePart(c.bytes), c.whole > 0);
  }
}

TEST(AnswerParts, LengthBeyondTheBytesReceivedIsACrcFailure) {
  // The length field claims 0x0100 bytes; only seven arrived. Nothing past
  // them may be read.
  std::string shortAnswer = Bytes("4F4B000100AAAA");
  EXPECT_FALSE(HasWholePart(shortAnswer));
  EXPECT_EQ(CheckAnswerPart(shortAnswer), -11);
  // A length below the header itself is as wrong.
  EXPECT_EQ(CheckAnswerPart(Bytes("4F4B000003AAAA")), -11);
}

TEST(SplitPackets, FramesAreCutByTheirOwnLengthFields) {
  // Built with a small packet size; whatever size is in force later, the
  // frame is sent in the steps it was built in.
  std::string frame;
  ASSERT_EQ(BuildRequestFrame(0x10, std::string(20, 'A'), 4, frame), 0);
  std::string bytes = Bytes(frame);
  std::vector<std::string_view> packets = SplitPackets(bytes);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0].size(), 12u);
  EXPECT_EQ(packets[1].size(), 12u);
  EXPECT_EQ(packets[2].size(), 10u);
  EXPECT_EQ(SplitPackets(kNextPacketRequest).size(), 1u);
}

}  // namespace
