#pragma once

#include <gtest/gtest.h>

#include <string>

namespace k7test {

// The two links a simulated collector is plugged in over: the serial port
// (a pseudo-terminal) and the in-process HID bus.
enum class Link { Serial, Hid };

// The name of a test run over `info.param`: "Serial" or "Hid".
inline std::string LinkName(const ::testing::TestParamInfo<Link>& info) {
  return info.param == Link::Serial ? "Serial" : "Hid";
}

}  // namespace k7test
