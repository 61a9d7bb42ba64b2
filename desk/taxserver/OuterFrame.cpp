/*
 * Builds request frames and takes answer frames apart, as hex text and without shared state.
 * Building and checking use the same CRC helper, so both agree on its byte order. The type and
 * payload readers expect the CRC to be cut off already and do not check the frame themselves.
 */
#include "taxserver/OuterFrame.h"

#include "text/Crc16.h"
#include "text/HexText.h"

namespace desk {
namespace {

bool AllHexDigits(std::string_view text) {
  for (char c : text) {
    if (!base::text::IsHexDigit(c)) return false;
  }
  return true;
}

// The frame's CRC goes on the wire low byte first.
std::string CrcLowFirst(std::string_view frameHex) {
  // A CRC of "1234" becomes "3412".
  const std::string crc = base::text::CrcHex(frameHex);
  return crc.substr(2, 2) + crc.substr(0, 2);
}

}  // namespace

int BuildOuterFrame(uint8_t FrameType, std::string_view Payload, std::string& Frame) {
  // Parity is tested first: "XYZ" gives 4, "XY" gives 2. An empty payload passes and gives length
  // 3.
  if (Payload.size() % 2 != 0) return kFrameOddPayload;
  if (!AllHexDigits(Payload)) return kFrameNonHexPayload;
  const uint64_t payloadBytes = Payload.size() / 2;
  // Payload "AABB" is 2 bytes, so the length field is "00000005".
  std::string frame = base::text::UIntHex(payloadBytes + 3, 8);
  frame += "0000";
  frame += base::text::UIntHex(FrameType, 2);
  frame += base::text::ToUpperAscii(Payload);
  frame += CrcLowFirst(frame);
  Frame = std::move(frame);
  return 0;
}

std::string AnswerFrameMismatch(std::string_view frameHex) {
  // At least 18 characters must be present, or the subtraction of 6 bytes below could wrap around.
  if (frameHex.size() % 2 != 0 || frameHex.size() < 2 * kFrameOverheadBytes) {
    return "frame of " + std::to_string(frameHex.size()) + " chars";
  }
  if (!AllHexDigits(frameHex)) return "frame not hex";
  uint64_t length = 0;
  for (char c : frameHex.substr(0, 8)) length = length * 16 + static_cast<uint64_t>(base::text::HexDigitValue(c));
  std::string mismatch;
  // Length counts the payload and the three bytes of segment, zero and type.
  const uint64_t expected = frameHex.size() / 2 - 6;
  if (length != expected) {
    mismatch = "length " + std::to_string(length) + " expected " + std::to_string(expected);
  }
  const std::string_view body = frameHex.substr(0, frameHex.size() - kFrameCrcChars);
  const std::string crc = base::text::ToUpperAscii(frameHex.substr(body.size()));
  const std::string computed = CrcLowFirst(body);
  if (crc != computed) {
    if (!mismatch.empty()) mismatch += ", ";
    mismatch += "CRC " + crc + " expected " + computed;
  }
  return mismatch;
}

bool IsWholeAnswerFrame(std::string_view frameHex) { return AnswerFrameMismatch(frameHex).empty(); }

std::string AnswerType(std::string_view Answer) {
  if (Answer.size() < kFrameHeadChars) return {};
  return std::string(Answer.substr(kFrameHeadChars - 2, 2));
}

std::string AnswerPayload(std::string_view Answer) {
  // A CRC still attached would be returned as the payload's last four characters.
  if (Answer.size() <= kFrameHeadChars) return {};
  return std::string(Answer.substr(kFrameHeadChars));
}

}  // namespace desk
