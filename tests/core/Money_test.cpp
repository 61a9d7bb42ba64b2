#include "core/Money.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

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

// Rates and quantities keep the digits they were written with: what is read
// is written back the same, and what is no plain decimal is refused.
TEST(ParseDecimal, KeepsTheWrittenDigitsExactly) {
  const struct {
    const char* text;
    std::optional<const char*> general;  // DecimalText of what was read
  } cases[] = {
      {"17", "17"},
      {" 3.50 ", "3.5"},
      {".25", "0.25"},
      {"+2.", "2"},
      {"-0.025", "-0.025"},
      {"-0", "0"},
      {"0.1", "0.1"},
      {"000123456789012345678", "123456789012345678"},
      {"1234567890123456789", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"17%", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = desk::ParseDecimal(c.text);
    ASSERT_EQ(d.has_value(), c.general.has_value());
    if (d) {
      EXPECT_EQ(desk::DecimalText(*d), std::string(*c.general));
    }
  }
}

TEST(ScaledRoundHalfUp, RoundsHalfAwayFromZeroOnTheDigits) {
  const struct {
    desk::Decimal value;
    int decimals;
    std::optional<int64_t> scaled;
  } cases[] = {
      {{123456785, 8}, 6, 1234568},
      {{-123456785, 8}, 6, -1234568},
      {{123456749, 8}, 6, 1234567},
      {{9, 1}, 6, 900000},
      {{5, 0}, -1, 1},
      {{1, 40}, 6, 0},
      {{1, 0}, 19, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(desk::DecimalText(c.value));
    EXPECT_EQ(desk::ScaledRoundHalfUp(c.value, c.decimals), c.scaled);
  }
}

// The split every vehicle amount goes through: each part is the exact
// quotient rounded half up once, where a binary quotient lands on either
// side of the half (0.36 at 60% is 0.225 without tax, 1.17 at 4% leaves
// 0.045 of VAT).
TEST(SplitByRate, RoundsEachPartOfTheExactQuotientHalfUpOnce) {
  const struct {
    Fen totalFen;
    const char* rate;
    std::optional<std::pair<Fen, Fen>> split;
  } cases[] = {
      {11700, "17", std::pair<Fen, Fen>{10000, 1700}}, {36, "60", std::pair<Fen, Fen>{23, 14}},
      {117, "4", std::pair<Fen, Fen>{113, 5}},         {-117, "4", std::pair<Fen, Fen>{-113, -5}},
      {25, "100", std::pair<Fen, Fen>{13, 13}},        {10000, "3.333333", std::pair<Fen, Fen>{9677, 323}},
      {10000, "0", std::pair<Fen, Fen>{10000, 0}},     {10000, "-100", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rate) + " of " + std::to_string(c.totalFen));
    const auto split = desk::SplitByRate(c.totalFen, *desk::ParseDecimal(c.rate));
    ASSERT_EQ(split.has_value(), c.split.has_value());
    if (!split) continue;
    EXPECT_EQ(split->priceExclFen, c.split->first);
    EXPECT_EQ(split->vatFen, c.split->second);
  }
}

TEST(ShareLeftText, RoundsTheExactShareHalfUpWithItsSign) {
  const struct {
    Fen amountFen;
    Fen allowanceFen;
    const char* share;
  } cases[] = {
      {10000, 3000, "0.70"}, {40000, 17000, "0.58"}, {20000, 1, "1.00"}, {-10000, -1000, "0.90"},
      {100, 300, "-2.00"},   {1000, 1004, "0.00"},   {0, 500, "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.amountFen) + " less " + std::to_string(c.allowanceFen));
    EXPECT_EQ(desk::ShareLeftText(c.amountFen, c.allowanceFen), c.share);
  }
}

}  // namespace
