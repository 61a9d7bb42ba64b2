#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The field rules of the used-car invoice (trade type 7): the buyer block and
// the six fixed columns of the memo, written so that every column starts at
// its own byte whatever was typed, and read back at those bytes.
namespace desk {

// Remark, dealer or auction company, its address, tax number, bank account and
// telephone: widths in bytes, starting at bytes 1, 81, 161, 201, 221, 271.
inline constexpr std::array<size_t, 6> kUsedCarMemoWidths{80, 80, 40, 20, 50, 20};
constexpr size_t kUsedCarMemoBytes = 290;

using UsedCarMemoColumns = std::array<std::string, 6>;

// Each value trimmed, cut to its column without splitting a GBK character,
// filled with blanks to it: always 290 bytes.
std::string UsedCarMemo(const UsedCarMemoColumns& values);
// The columns of a stored memo at their bytes, untrimmed; a short memo gives
// empty or short tail columns.
UsedCarMemoColumns SplitUsedCarMemo(std::string_view memo);

// The record's Customer: the buyer's name trimmed, "##", the address in 60
// bytes and the telephone in 20, each cut to its width first. The name is
// cut so that the whole fits the 200-byte field.
std::string UsedCarCustomer(std::string_view name, std::string_view address, std::string_view telephone);
// The buyer's name the database keeps: the part before "##".
std::string UsedCarCustomerName(std::string_view customer);

}  // namespace desk
