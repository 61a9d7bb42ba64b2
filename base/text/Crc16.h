#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base::text {

// CRC-16 as the collector and the tax server frame it: polynomial 0x8005,
// most significant bit first, initial value 0, no final XOR. "123456789"
// gives 0xFEE8.
void UpdateCrc16(const uint8_t* bytes, size_t count, uint16_t& crc);
uint16_t Crc16(const uint8_t* bytes, size_t count);

// CRC-16 (initial 0) of the bytes a hex text spells, as four upper-case hex
// digits. Characters that are not hex pairs count as 0 nibbles.
std::string CrcHex(std::string_view hex);
// The same CRC, folded straight from the hex digits without a byte copy.
uint16_t Crc16OfHex(std::string_view hex, uint16_t crc = 0);

}  // namespace base::text
