#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Money.h"

// The text and number forms the invoice families' fixed fields share.
namespace desk {

// Largest value of the collector's 4-byte signed number fields (freight and
// insurance, the price without tax), in fen.
constexpr int64_t kMaxSignedFieldFen = 2147483647;

// Trimmed, cut to `widthBytes` without splitting a GBK character, then
// filled with blanks on the right to exactly `widthBytes`: what the
// collector stores in a text field of that width.
std::string FixedField(std::string_view text, size_t widthBytes);

}  // namespace desk
