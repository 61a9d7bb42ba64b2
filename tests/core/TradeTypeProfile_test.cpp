#include "core/TradeTypeProfile.h"

#include <gtest/gtest.h>

#include <vector>

#include <optional>

namespace {

using desk::PrinterRule;

// The rows as the workstation's rules state them, written out independently
// of the table so that a changed cell shows here.
struct Expected {
  int tradeType;
  std::optional<int> lines;
  std::optional<int> width;
  PrinterRule printer;
  int rollPaperKind;     // roll types only
  int setupPaperChoice;  // roll types only
  bool isNarrow;
  bool hasExtendedPart;
  bool hasPageSetup;
  bool forcesLineItems;
};

constexpr PrinterRule kRoll = PrinterRule::Roll;
constexpr PrinterRule kPage = PrinterRule::Page;
constexpr PrinterRule kFirmware = PrinterRule::FirmwareRule;

const Expected kRows[] = {
    {0, 6, 6, kRoll, 0, 0, false, false, false, false},
    {1, 6, 6, kRoll, 1, 1, false, false, false, false},
    {2, 4, 6, kRoll, 2, 2, false, false, false, false},
    {3, 6, 6, kFirmware, 0, 0, false, false, true, true},
    {4, 4, 20, kPage, 0, 0, false, true, true, true},
    {5, 6, 6, kPage, 0, 0, false, false, true, true},
    {6, 1, 6, kPage, 0, 0, false, true, true, false},
    {7, 1, 6, kPage, 0, 0, false, true, true, false},
    {8, std::nullopt, std::nullopt, kPage, 0, 0, false, false, false, false},
    {9, std::nullopt, std::nullopt, kPage, 0, 0, false, false, false, false},
    {10, std::nullopt, std::nullopt, kPage, 0, 0, false, false, false, false},
    {11, 6, 6, kRoll, 3, 3, true, false, false, false},
    {12, 6, 6, kRoll, 4, 4, false, false, false, false},
    {13, 6, 6, kPage, 0, 0, false, false, true, true},
    // The session lays trade type 14 out as the 57 mm variable roll (5); the
    // print setup, which has no such choice, shows the variable roll (1).
    {14, 6, 6, kRoll, 5, 1, true, false, false, false},
};

TEST(TradeTypeProfile, EveryKnownTypeHasTheRowItsRulesGive) {
  for (const Expected& row : kRows) {
    SCOPED_TRACE(row.tradeType);
    const desk::TradeTypeProfile* p = desk::FindTradeTypeProfile(row.tradeType);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->tradeType, row.tradeType);
    EXPECT_EQ(p->lineCount, row.lines);
    EXPECT_EQ(p->productNoWidth, row.width);
    EXPECT_EQ(p->printer, row.printer);
    if (row.printer == kRoll) {
      EXPECT_EQ(p->rollPaperKind, row.rollPaperKind);
      EXPECT_EQ(p->setupPaperChoice, row.setupPaperChoice);
    }
    EXPECT_EQ(p->isNarrowRoll, row.isNarrow);
    EXPECT_EQ(p->hasExtendedPart, row.hasExtendedPart);
    EXPECT_EQ(p->hasPageSetup, row.hasPageSetup);
    EXPECT_EQ(p->forcesLineItems, row.forcesLineItems);
  }
}

// Trade type 13's small page limits the lines and remarks; the purchase
// paper (5) has two remark lines.
TEST(TradeTypeProfile, OnlyTradeTypeThirteenLimitsTheEntryLinesAndPurchaseHasTwoRemarks) {
  for (const Expected& row : kRows) {
    SCOPED_TRACE(row.tradeType);
    const desk::TradeTypeProfile& p = desk::TradeTypeProfileOf(row.tradeType);
    EXPECT_EQ(p.entryLines, row.tradeType == 13 ? 3 : 0);
    EXPECT_EQ(p.entryRemarks, row.tradeType == 13 ? 1 : row.tradeType == 5 ? 2 : 0);
  }
}

// The page print shows trade type 8's quantities with three decimals; every
// other type, known or not, prints the usual quantity text.
TEST(TradeTypeProfile, OnlyTradeTypeEightFixesTheQuantityDecimals) {
  for (int t : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(desk::TradeTypeProfileOf(t).quantityDecimals, t == 8 ? 3 : 0);
  }
}

// The families by their papers: the general invoice on every roll and on
// both pages, each family paper of its own, no invoice for types 8 to 10 or
// an unknown type. Only the family trades have a name of their own, and only
// trade type 13 prints on the small page.
TEST(TradeTypeProfile, EachTypeBelongsToTheFamilyOfItsPaper) {
  using desk::InvoiceFamily;
  const struct {
    int tradeType;
    InvoiceFamily family;
    const char* tradeName;
    bool isSmallPage;
  } cases[] = {
      {0, InvoiceFamily::General, nullptr, false},        {1, InvoiceFamily::General, nullptr, false},
      {2, InvoiceFamily::General, nullptr, false},        {3, InvoiceFamily::General, nullptr, false},
      {4, InvoiceFamily::ExportGoods, "货物出口", false}, {5, InvoiceFamily::Purchase, "收购业", false},
      {6, InvoiceFamily::MotorVehicle, "机动车", false},  {7, InvoiceFamily::UsedCar, "二手车", false},
      {8, InvoiceFamily::None, nullptr, false},           {9, InvoiceFamily::None, nullptr, false},
      {10, InvoiceFamily::None, nullptr, false},          {11, InvoiceFamily::General, nullptr, false},
      {12, InvoiceFamily::General, nullptr, false},       {13, InvoiceFamily::General, nullptr, true},
      {14, InvoiceFamily::General, nullptr, false},       {15, InvoiceFamily::None, nullptr, false},
      {-1, InvoiceFamily::None, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tradeType);
    const desk::TradeTypeProfile& p = desk::TradeTypeProfileOf(c.tradeType);
    EXPECT_EQ(p.family, c.family);
    if (c.tradeName == nullptr) {
      EXPECT_EQ(p.tradeNameUtf8, nullptr);
    } else {
      ASSERT_NE(p.tradeNameUtf8, nullptr);
      EXPECT_STREQ(p.tradeNameUtf8, c.tradeName);
    }
    EXPECT_EQ(p.isSmallPage, c.isSmallPage);
  }
  // The records window gives these types a tab each and the rest the general tab.
  EXPECT_EQ(desk::OwnFamilyTradeTypes(), (std::vector<int>{4, 5, 6, 7}));
}

TEST(TradeTypeProfile, UnknownTypeKeepsTheLayoutAndPrintsOnPages) {
  for (int t : {-1, 15, 30, 63}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(desk::FindTradeTypeProfile(t), nullptr);
    const desk::TradeTypeProfile& p = desk::TradeTypeProfileOf(t);
    EXPECT_FALSE(p.lineCount.has_value());
    EXPECT_FALSE(p.productNoWidth.has_value());
    EXPECT_EQ(p.printer, kPage);
    EXPECT_FALSE(p.hasExtendedPart);
    EXPECT_FALSE(p.hasPageSetup);
  }
}

TEST(TradeTypeProfile, TradeTypeThreeFollowsTheSettingsUpToFirmware523) {
  struct Case {
    const char* version;
    bool fromSettings;
  } const cases[] = {
      {"0523", true},
      {"0524", false},
      {"0600abc", false},
      {"0100", true},
      // A version that is no number counts as an old collector.
      {"", true},
      {"ab12", true},
      {" 600", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(desk::IsPrinterKindFromSettings(3, c.version), c.fromSettings);
  }
  EXPECT_FALSE(desk::IsPrinterKindFromSettings(0, "0100"));
  EXPECT_FALSE(desk::IsPrinterKindFromSettings(5, "0100"));
}

TEST(TradeTypeProfile, FirmwareNumberReadsTheFirstFourDigits) {
  EXPECT_EQ(desk::FirmwareNumber("05231234"), 523);
  EXPECT_EQ(desk::FirmwareNumber("52"), 52);
  EXPECT_EQ(desk::FirmwareNumber("05x3"), -1);
  EXPECT_EQ(desk::FirmwareNumber(""), -1);
}

}  // namespace

TEST(TradeTypeProfile, InvoiceCommandsOpenTheFamilyFormOfTheTradeType) {
  const struct {
    int tradeType;
    const char* form;
  } cases[] = {
      {0, "TFrm_ServInvZMTY"},
      {3, "TFrm_ServInvZMTY"},
      {13, "TFrm_ServInvZMTY"},
      {14, "TFrm_ServInvZMTY"},
      {4, "TFrm_ServInvZMHW"},
      {5, "TFrm_ServInvZMSG"},
      {6, "TFrm_ServInvZMJDC"},
      {7, "TFrm_ServInvZMESC"},
      {8, nullptr},
      {10, nullptr},
      {15, nullptr},
      {-1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tradeType);
    const char* form = desk::TradeTypeProfileOf(c.tradeType).entryForm;
    if (c.form == nullptr) {
      EXPECT_EQ(form, nullptr);
    } else {
      ASSERT_NE(form, nullptr);
      EXPECT_STREQ(form, c.form);
    }
  }
}
