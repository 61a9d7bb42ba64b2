/*
 * Builds request frames as hex text and takes raw answer bytes apart. On the way out,
 * BuildRequestFrame cuts a payload into packets, and SplitPackets finds the same packets again
 * once the frame has become bytes. On the way in, PartStart and WholePartBytes find a complete
 * part in a byte stream, and CheckAnswerPart then judges its length and CRC. The functions keep no
 * state; the caller holds the buffers.
 */
#include "wire/FrameCodec.h"

#include <algorithm>

#include "text/Crc16.h"
#include "text/HexText.h"

namespace k7wire {
namespace {

// Lengths are in bytes while the text holds two digits per byte: payload "0102" gives 4 / 2 + 6 =
// 8, written "0008". The two CRC bytes are not counted.
void AppendPacket(std::string& frame, uint8_t cmd, bool more, std::string_view payloadHex) {
  size_t len = payloadHex.size() / 2 + kRequestHeaderBytes;
  size_t start = frame.size();
  frame += "1B10";
  frame += base::text::UIntHex(cmd, 2);
  frame += more ? "10" : "00";
  frame += base::text::UIntHex(len, 4);
  frame.append(payloadHex);
  // Starts at this packet's own first digit, so packets already in the frame do not enter its CRC.
  frame += base::text::UInt16Hex(base::text::Crc16OfHex(std::string_view(frame).substr(start)));
}

uint8_t Byte(std::string_view bytes, size_t i) { return static_cast<uint8_t>(bytes[i]); }

}  // namespace

// The explicit 7 is needed: the bytes include zeros, and a view made from the bare literal would
// end after 4E 50.
const std::string_view kNextPacketRequest("\x4E\x50\x00\x05\x00\xC2\xCB", 7);

int BuildRequestFrame(uint8_t cmd, std::string_view payloadHex, int packetSize, std::string& frameHex) {
  if (payloadHex.size() % 2 != 0) return 4;
  int bad = 0;
  // A negative digit value sets the sign bit, which OR never clears, so one test after the loop
  // catches a bad digit anywhere.
  for (char c : payloadHex) bad |= base::text::HexDigitValue(c);
  if (bad < 0) return 2;
  size_t n = payloadHex.size() / 2;
  if (packetSize <= 0 && n > 0) return 1;
  std::string frame;
  if (n <= static_cast<size_t>(packetSize > 0 ? packetSize : 0)) {
    frame.reserve(payloadHex.size() + 16);
    AppendPacket(frame, cmd, false, payloadHex);
  } else {
    size_t chunkDigits = static_cast<size_t>(packetSize) * 2;
    // With packetSize 4, a 10-byte payload gives two full packets and a last one of 2 bytes. An
    // 8-byte payload also gives two full packets, then an empty last one, because only the closing
    // packet carries flag 00.
    size_t full = payloadHex.size() / chunkDigits;
    frame.reserve(payloadHex.size() + (full + 1) * 16);
    for (size_t k = 0; k < full; ++k) {
      AppendPacket(frame, cmd, true, payloadHex.substr(k * chunkDigits, chunkDigits));
    }
    AppendPacket(frame, cmd, false, payloadHex.substr(full * chunkDigits));
  }
  frameHex = std::move(frame);
  return 0;
}

std::vector<std::string_view> SplitPackets(std::string_view frame) {
  std::vector<std::string_view> packets;
  size_t pos = 0;
  while (pos < frame.size()) {
    std::string_view rest = frame.substr(pos);
    bool isRequest = rest.size() >= kRequestHeaderBytes && Byte(rest, 0) == 0x1B && Byte(rest, 1) == 0x10;
    if (!isRequest) {
      packets.push_back(rest);
      break;
    }
    size_t len = (static_cast<size_t>(Byte(rest, 4)) << 8 | Byte(rest, 5)) + 2;
    // A length field that claims more than is left is cut to the rest. The added 2 keeps `len`
    // above zero, so the loop moves on even for a zero length field.
    if (len > rest.size()) len = rest.size();
    packets.push_back(rest.substr(0, len));
    pos += len;
  }
  return packets;
}

AnswerStatus StatusOf(std::string_view answer) {
  if (answer.size() < 2) return AnswerStatus::None;
  std::string_view s = answer.substr(0, 2);
  if (s == "OK") return AnswerStatus::Ok;
  if (s == "ER") return AnswerStatus::Er;
  if (s == "WT") return AnswerStatus::Wait;
  if (s == "NP") return AnswerStatus::NextPacket;
  return AnswerStatus::None;
}

size_t AnswerLength(std::string_view answer) {
  if (answer.size() < kAnswerHeaderBytes) return 0;
  return static_cast<size_t>(Byte(answer, 3)) << 8 | Byte(answer, 4);
}

size_t PartStart(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i + 1 == bytes.size()) {
      const char c = bytes[i];
      // A lone first letter of a status is kept, since its second letter may come with the next
      // read.
      return c == 'O' || c == 'E' || c == 'W' || c == 'N' ? i : bytes.size();
    }
    if (StatusOf(bytes.substr(i, 2)) != AnswerStatus::None) return i;
  }
  return bytes.size();
}

size_t WholePartBytes(std::string_view bytes) {
  switch (StatusOf(bytes)) {
    case AnswerStatus::Wait:
    case AnswerStatus::NextPacket:
      return bytes.size() >= kStatusOnlyPartBytes ? kStatusOnlyPartBytes : 0;
    case AnswerStatus::Ok:
    case AnswerStatus::Er: {
      if (bytes.size() < kAnswerHeaderBytes) return 0;
      // A length field of 0 would give 2 bytes; taking at least the header removes the damaged
      // part, which CheckAnswerPart then refuses.
      const size_t whole = std::max(AnswerLength(bytes) + 2, kAnswerHeaderBytes);
      return bytes.size() >= whole ? whole : 0;
    }
    case AnswerStatus::None:
      break;
  }
  return 0;
}

bool HasWholePart(std::string_view bytes) { return WholePartBytes(bytes.substr(PartStart(bytes))) > 0; }

int CheckAnswerPart(std::string_view answer) {
  size_t len = AnswerLength(answer);
  // Must come before the CRC is read, as it keeps both CRC bytes inside `answer`. Bytes behind the
  // CRC are allowed, such as the zero padding of HID reports.
  if (len < kAnswerHeaderBytes || len + 2 > answer.size()) return -11;
  uint16_t crc = base::text::Crc16(reinterpret_cast<const uint8_t*>(answer.data()), len);
  uint16_t sent = static_cast<uint16_t>(Byte(answer, len) << 8 | Byte(answer, len + 1));
  return crc == sent ? 0 : -11;
}

}  // namespace k7wire
