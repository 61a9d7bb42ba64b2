#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text and number forms the invoice families' fixed fields share.
namespace desk {

// Largest value of the collector's 4-byte signed number fields (freight and
// insurance, the price without tax), in fen.
constexpr int64_t kMaxSignedFieldFen = 2147483647;

// Trimmed, cut to `widthBytes` without splitting a GBK character, then
// filled with blanks on the right to exactly `widthBytes`: what the
// collector stores in a text field of that width.
std::string FixedField(std::string_view text, size_t widthBytes);

// A plain decimal text in fen, rounded half away from zero on its digits
// ("12.345" gives 1235); nothing for an empty text, a lone point or any
// other text that is no number, or a value beyond 64 bits.
std::optional<int64_t> TextToFen(const std::string& text);

// Fen in general decimal notation: no trailing zeros, no trailing point
// (14530 gives "145.3", 300 gives "3", -1 gives "-0.01").
std::string FenGeneralText(int64_t fen);

}  // namespace desk
