#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The outer frame around every request to the tax server and every answer,
// built and read as upper-case hex text:
//   length (4 bytes, big-endian: payload bytes + 3), segment number (0),
//   a zero byte, the frame type, the payload, and the CRC-16 of everything
//   before it, low byte first.
namespace desk {

// Frame types the workstation sends.
constexpr uint8_t kFrameCardNo = 0x01;           // card number: starts identity verification
constexpr uint8_t kFrameChallengeAnswer = 0x03;  // encrypted answer to the server's challenge
constexpr uint8_t kFrameBusiness = 0x06;         // encrypted business message

// Answer types as their two hex characters.
constexpr char kAnswerChallenge[] = "02";
constexpr char kAnswerVerified[] = "04";
constexpr char kAnswerRefused[] = "05";   // payload: the hex of a GBK error text
constexpr char kAnswerBusiness[] = "06";  // payload: the hex ciphertext of the answer

// Bytes around the payload: length, segment, zero byte, type and CRC.
constexpr size_t kFrameOverheadBytes = 9;
// Hex characters before the payload (length, segment, zero byte, type).
constexpr size_t kFrameHeadChars = 14;
constexpr size_t kFrameCrcChars = 4;

// Results of BuildOuterFrame besides 0.
constexpr int kFrameOddPayload = 4;
constexpr int kFrameNonHexPayload = 2;

// Frame = the outer frame of FrameType around Payload (hex, either case; the
// frame is upper case). 0 with Frame set; 4 for an odd number of payload
// characters; 2 for a character that is no hex digit. On 4 and 2 Frame is
// left as it was.
int BuildOuterFrame(uint8_t FrameType, std::string_view Payload, std::string& Frame);

// What does not hold in a received frame (hex, CRC included, surrounding
// blanks already trimmed): its length field against the bytes present, its
// CRC, or hex digits at all; empty when the frame is whole. The answer is
// read all the same (the servers' own framing is the reference, not our
// reading of it); the text only goes into the send log.
std::string AnswerFrameMismatch(std::string_view frameHex);
bool IsWholeAnswerFrame(std::string_view frameHex);

// The answer type (characters 13-14) of an answer frame without its CRC, and
// its payload (from character 15); empty when the answer is too short.
std::string AnswerType(std::string_view Answer);
std::string AnswerPayload(std::string_view Answer);

}  // namespace desk
