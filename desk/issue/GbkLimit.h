#pragma once

// The entry forms' field limits, in GBK bytes: the collector's record fields
// and the print layouts count bytes, and a Chinese character takes two. A
// value longer than its field would be cut on the collector and kept whole
// in the database and on paper, so it is refused while typing and cut here
// for values that arrive another way (the settings file, a pasted list).
#include <cstddef>
#include <string>
#include <string_view>

namespace desk {

constexpr size_t kPayerBytes = 200;
constexpr size_t kPartyIdBytes = 20;
constexpr size_t kItemBytes = 80;
constexpr size_t kRemarkBytes = 80;
constexpr size_t kDrawerBytes = 10;
constexpr size_t kPayeeBytes = 10;
constexpr size_t kTradeNameBytes = 40;
constexpr size_t kUnitBytes = 8;

inline bool FitsGbkBytes(std::string_view gbk, size_t limitBytes) { return gbk.size() <= limitBytes; }

// The longest head of the text within the limit that splits no double-byte
// character.
inline std::string GbkHeadWithin(std::string_view gbk, size_t limitBytes) {
  size_t i = 0;
  while (i < gbk.size()) {
    const auto byte = static_cast<unsigned char>(gbk[i]);
    const size_t width = (byte >= 0x81 && byte <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
    if (i + width > limitBytes) break;
    i += width;
  }
  return std::string(gbk.substr(0, i));
}

}  // namespace desk
