#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/IssueCommands.h"
#include "text/HexText.h"
#include "time/DateTime.h"

// What the tests of several command units build their requests and answers
// from.
namespace k7test {

// The record layouts: a plain collector, a motor-vehicle one, and a plain
// one whose records carry the extended part.
inline constexpr k7cmd::LinkLayout kPlain{0, false};
inline constexpr k7cmd::LinkLayout kMotorVehicle{6, false};
inline constexpr k7cmd::LinkLayout kPlainExtended{0, true};

inline TDateTime Day(int y, int m, int d) {
  TDateTime t = 0;
  EXPECT_TRUE(base::time::EncodeDate(y, m, d, t));
  return t;
}

// A text field as the collector carries it: blank-padded to its bytes, in hex.
inline std::string TextHex(std::string_view text, size_t bytes) {
  std::string padded(text);
  padded.resize(bytes, ' ');
  return base::text::BytesToHex(padded);
}

}  // namespace k7test
