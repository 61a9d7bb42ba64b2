#pragma once

#include <gtest/gtest.h>

#include <string>

#include "text/HexText.h"

namespace k7test {

// The bytes a hex text of the test spells; a text that is not hex fails the
// test that wrote it.
inline std::string Bytes(const std::string& hex) {
  std::string out;
  EXPECT_TRUE(base::text::HexToBytes(hex, out)) << hex;
  return out;
}

}  // namespace k7test
