/*
 * Computes the CRC a byte at a time from a table built at compile time. Raw bytes and hex digits
 * go through the same step, so both forms of one message give one value, and a long message can be
 * fed in pieces by passing the last CRC back in.
 */
#include "text/Crc16.h"

#include <array>

#include "text/HexText.h"

namespace base::text {
namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x8005) : static_cast<uint16_t>(crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

void UpdateCrc16(const uint8_t* bytes, size_t count, uint16_t& crc) {
  uint16_t c = crc;
  for (size_t i = 0; i < count; ++i) {
    // The register's top byte and the new byte pick the entry: from 0, byte 0x01 picks kTable[1],
    // which is 0x8005.
    c = static_cast<uint16_t>((c << 8) ^ kTable[((c >> 8) ^ bytes[i]) & 0xFF]);
  }
  crc = c;
}

uint16_t Crc16(const uint8_t* bytes, size_t count) {
  uint16_t crc = 0;
  UpdateCrc16(bytes, count, crc);
  return crc;
}

uint16_t Crc16OfHex(std::string_view hex, uint16_t crc) {
  // The bound i + 1 leaves an odd last digit out.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    // A non-hex digit reads as some nibble; callers validate first.
    uint8_t b = static_cast<uint8_t>((HexDigitValue(hex[i]) & 0x0F) << 4 | (HexDigitValue(hex[i + 1]) & 0x0F));
    crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ b) & 0xFF]);
  }
  return crc;
}

std::string CrcHex(std::string_view hex) { return UInt16Hex(Crc16OfHex(hex)); }

}  // namespace base::text
