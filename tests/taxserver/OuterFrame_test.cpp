/*
 * Checks the text form of the outer frame in both directions, building it for a request and
 * reading it from an answer, against fixed byte strings. A frame is hex digits: four bytes of
 * length, two zero bytes, one type byte, the payload and a two-byte CRC. The simulator's own frame
 * code is run over the same rows, so workstation and simulator cannot drift apart unnoticed.
 * Reading works on an answer whose CRC has already been cut off, while the mismatch check needs
 * the whole frame.
 */
#include "taxserver/OuterFrame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TaxServerSim.h"
#include "text/HexText.h"

namespace {

struct FrameCase {
  const char* name;
  uint8_t type;
  const char* payload;
  const char* frame;  // with the CRC, low byte first
};

// Worked out by hand from the CRC-16 (0x8005, initial 0) of the frame bytes.
const FrameCase kFrames[] = {
    {"empty payload is nine bytes with length 3", 0x01, "", "0000000300000105BC"},
    {"card number", 0x01, "1234567890ABCDEF", "0000000B0000011234567890ABCDEF6F33"},
    {"lower-case payload is sent upper case", 0x03, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
     "0000002300000300112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF44EA"},
    {"business message", 0x06, "FF", "00000004000006FFE197"},
    {"challenge answer type", 0x02, "", "000000030000020FBC"},
    {"verified answer type", 0x04, "", "000000030000041BBC"},
    {"refusal with a text", 0x05, "CDA7B0DC", "00000007000005CDA7B0DC863F"},
};

TEST(OuterFrame, BuildsEachTypeByteForByte) {
  for (const FrameCase& row : kFrames) {
    SCOPED_TRACE(row.name);
    std::string frame;
    ASSERT_EQ(desk::BuildOuterFrame(row.type, row.payload, frame), 0);
    EXPECT_EQ(frame, row.frame);
    // The server side reads back what the workstation built.
    uint8_t type = 0;
    std::string payload;
    ASSERT_TRUE(k7sim::TaxServerSim::CheckFrame(frame, type, payload));
    EXPECT_EQ(type, row.type);
    EXPECT_EQ(payload, base::text::ToUpperAscii(row.payload));
  }
}

TEST(OuterFrame, ReadsEachTypeByteForByte) {
  for (const FrameCase& row : kFrames) {
    SCOPED_TRACE(row.name);
    const std::string frame = row.frame;
    EXPECT_TRUE(desk::IsWholeAnswerFrame(frame));
    // The last four digits are the CRC; AnswerType and AnswerPayload expect them gone, or they
    // would be taken for payload.
    const std::string answer = frame.substr(0, frame.size() - 4);
    // Two hex digits and the terminating zero.
    char type[3];
    std::snprintf(type, sizeof type, "%02X", row.type);
    EXPECT_EQ(desk::AnswerType(answer), type);
    EXPECT_EQ(desk::AnswerPayload(answer), base::text::ToUpperAscii(row.payload));
    EXPECT_EQ(k7sim::TaxServerSim::Frame(row.type, row.payload), frame);
  }
}

TEST(OuterFrame, RefusedPayloadLeavesFrameAsItWas) {
  struct Case {
    const char* name;
    const char* payload;
    int expected;
  } cases[] = {
      {"odd length", "123", desk::kFrameOddPayload},
      {"odd length wins over a bad digit", "12G", desk::kFrameOddPayload},
      {"non-hex digit", "12G4", desk::kFrameNonHexPayload},
      {"blank inside", "12 4", desk::kFrameNonHexPayload},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The marker text shows that a refused payload is rejected before the output is written.
    std::string frame = "untouched";
    EXPECT_EQ(desk::BuildOuterFrame(0x06, row.payload, frame), row.expected);
    EXPECT_EQ(frame, "untouched");
  }
}

// A damaged answer is still read (its mismatch only goes into the send log);
// the mismatch names what does not hold.
TEST(OuterFrame, DamagedAnswerFramesNameTheirMismatch) {
  struct Case {
    const char* name;
    const char* frame;
    const char* mismatch;  // the start of the text
  } cases[] = {
      {"CRC bytes swapped", "0000000B0000011234567890ABCDEF336F", "CRC 336F expected 6F33"},
      {"payload digit changed", "0000000B0000011234567890ABCDEE6F33", "CRC 6F33 expected "},
      {"one byte missing", "0000000B0000011234567890ABCD6F33", "length 11 expected 10"},
      {"length field too small", "0000000A0000011234567890ABCDEF6F33", "length 10 expected 11"},
      {"length counting the whole frame", "000000110000011234567890ABCDEF6F33", "length 17 expected 11"},
      {"odd number of digits", "0000000300000105BC0", "frame of 19 chars"},
      {"shorter than a frame", "00000003000001", "frame of 14 chars"},
      {"not hex", "0000000300000105BZ", "frame not hex"},
      {"empty", "", "frame of 0 chars"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(desk::IsWholeAnswerFrame(row.frame));
    // rfind with position 0 tests for a prefix, so the rest of the text may vary.
    EXPECT_EQ(desk::AnswerFrameMismatch(row.frame).rfind(row.mismatch, 0), 0u) << desk::AnswerFrameMismatch(row.frame);
  }
}

TEST(OuterFrame, ShortAnswerHasNoTypeOrPayload) {
  // The type stands in digits 13 and 14. Ten digits end before it; fourteen end right after it and
  // leave an empty payload.
  EXPECT_EQ(desk::AnswerType("0000000300"), "");
  EXPECT_EQ(desk::AnswerPayload("00000003000002"), "");
}

}  // namespace
