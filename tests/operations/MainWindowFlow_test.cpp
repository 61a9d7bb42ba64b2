/*
 * Checks the small text helpers behind the main window, which turn stored or card values into what
 * the operator sees. Most tests run a table of input and expected text through one function, with
 * SCOPED_TRACE naming the failing row. The last one also needs a settings store, so it makes one
 * in a temporary directory.
 */
#include "operations/MainWindowFlow.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "config/Settings.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using namespace desk;

TEST(MainWindowFlow, LimitPanelShowsYuanInItsShortestForm) {
  const struct {
    const char* fen;
    const char* yuan;
  } kCases[] = {
      {"10000000", "100000"}, {"12345", "123.45"}, {"12340", "123.4"}, {"5", "0.05"}, {"0", "0"}, {"", ""}, {"12a", ""},
      {"-150", "-1.5"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fen);
    EXPECT_EQ(FenToYuanText(c.fen), c.yuan);
  }
}

TEST(MainWindowFlow, TaxRateKeepsDecimalsOnlyWhenThereAreAny) {
  const struct {
    const char* card;
    const char* stored;
  } kCases[] = {{"1300", "13"}, {"0650", "6.50"}, {"0005", "0.05"}, {"1700", "17"}, {"17", ""}};
  for (const auto& c : kCases) {
    // The card holds the rate in hundredths of a percent as four digits: "0650" is 6.50 and "1300"
    // is 13.00, shown as 13. The two-digit "17" gives an empty text.
    SCOPED_TRACE(c.card);
    EXPECT_EQ(TaxRateText(c.card), c.stored);
  }
}

TEST(MainWindowFlow, DatesUseTheProgramsOwnFormat) {
  // The whole part counts days from 1899-12-30 and the fraction is the time of day, so .75 (18:00)
  // must not show.
  EXPECT_EQ(ShortDateText(45000.75), "2023/03/15");
  EXPECT_EQ(ShortDateText(2.0), "1900/01/01");
}

TEST(MainWindowFlow, PrintTestNumberIsPaddedOrRefused) {
  k7test::TempDir dir;
  Settings settings(dir.Path().string() + "/");
  const struct {
    const char* setting;
    bool isNumber;
    const char* number;
  } kCases[] = {{"1", true, "00000001"}, {"12345678", true, "12345678"}, {"12a", false, "kept"}, {"", false, "kept"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.setting);
    ASSERT_TRUE(settings.Write(settings::kInvNO, c.setting));
    // The marker shows that a refused setting leaves the caller's number untouched.
    std::string number = "kept";
    EXPECT_EQ(GetTestInvNo(settings, number), c.isNumber);
    EXPECT_EQ(number, c.number);
  }
}

}  // namespace
