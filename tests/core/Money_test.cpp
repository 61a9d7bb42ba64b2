#include "core/Money.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using desk::Fen;
using desk::SubFen;
using desk::TextToFen;

// Every amount box and file the program reads goes through this one parser:
// the digits decide, never a binary fraction, and the half fen rounds up once.
TEST(TextToFen, RoundsHalfUpOnceOnTheWrittenDigits) {
  const struct {
    const char* text;
    std::optional<Fen> fen;
  } cases[] = {
      {"12.34", 1234},
      {"12.5", 1250},
      {" 7 ", 700},
      {".5", 50},
      {"5.", 500},
      {"+3", 300},
      {"-12.34", -1234},
      {"1.005", 101},
      {"2.675", 268},
      {"1.0049999", 100},
      {"0.125", 13},
      {"-0.005", -1},
      {"-0.004", 0},
      {"9.995", 1000},
      {"0.29", 29},
      {"42949672.95", 4294967295},
      {"00012.30", 1230},
      {"999999999999999.99", 99999999999999999},
      {"1000000000000000", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"-.", std::nullopt},
      {"1e3", std::nullopt},
      {"1,5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"--1", std::nullopt},
      {"12a", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToFen(c.text), c.fen);
  }
}

TEST(TextToFen, RefusesAnAmountBeyondTheFieldsBound) {
  const Fen bound = 2147483647;
  EXPECT_EQ(TextToFen("21474836.47", bound), 2147483647);
  EXPECT_EQ(TextToFen("-21474836.47", bound), -2147483647);
  EXPECT_EQ(TextToFen("21474836.48", bound), std::nullopt);
  // The bound is on the rounded amount: the half fen that rounds past it is refused.
  EXPECT_EQ(TextToFen("21474836.465", bound), 2147483647);
  EXPECT_EQ(TextToFen("21474836.475", bound), std::nullopt);
}

TEST(TextToFen, RefusesDigitsBeyondTheFenWhenAskedNeverCutsThem) {
  EXPECT_EQ(TextToFen("1.005", desk::kMaxTextFen, SubFen::Refuse), std::nullopt);
  EXPECT_EQ(TextToFen("1.001", desk::kMaxTextFen, SubFen::Refuse), std::nullopt);
  EXPECT_EQ(TextToFen("1.0500", desk::kMaxTextFen, SubFen::Refuse), 105);
  EXPECT_EQ(TextToFen("-12.340", desk::kMaxTextFen, SubFen::Refuse), -1234);
}

// The two ways an amount is written, exact for every 64-bit amount.
TEST(FenText, WritesTwoDecimalsOrTheShortestFormWithItsSign) {
  const struct {
    Fen fen;
    const char* fixed;
    const char* general;
  } cases[] = {
      {0, "0.00", "0"},
      {5, "0.05", "0.05"},
      {-5, "-0.05", "-0.05"},
      {1250, "12.50", "12.5"},
      {300, "3.00", "3"},
      {-14530, "-145.30", "-145.3"},
      {INT64_MAX, "92233720368547758.07", "92233720368547758.07"},
      {INT64_MIN, "-92233720368547758.08", "-92233720368547758.08"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    EXPECT_EQ(desk::FenText(c.fen), c.fixed);
    EXPECT_EQ(desk::FenGeneralText(c.fen), c.general);
    if (c.fen != INT64_MIN && c.fen != INT64_MAX) {
      EXPECT_EQ(TextToFen(desk::FenText(c.fen)), c.fen);
    }
  }
}

}  // namespace
