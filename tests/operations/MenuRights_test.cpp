/*
 * Checks how the main menu's enabled and visible flags follow from four inputs: the operator's
 * rights, test mode, the trade type and which forms exist. Each test fills a MenuContext, passes
 * it to MenuStates and looks items up by name in the result. The parameterized test covers every
 * mix of rights in both modes, and the later ones pin single rules. The last test checks the menu
 * table itself instead of the computed states.
 */
#include "operations/MenuRights.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace desk;

// Reports every form as built, so that only rights, mode and trade type can decide the outcome.
MenuContext AllFormsContext(OperatorRights rights, bool isTest, int tradeType = 0) {
  return {rights, isTest, tradeType, [](std::string_view) { return true; }};
}

// Every combination of the four rights, in formal and in test mode.
class RightsCombination : public ::testing::TestWithParam<int> {};

TEST_P(RightsCombination, MenusFollowRightsAndTestMode) {
  const int bits = GetParam();
  // One bit stands for each right: 5 is binary 0101 and gives system and invoices, without
  // functions and queries.
  const OperatorRights r{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
  for (const bool isTest : {false, true}) {
    SCOPED_TRACE(isTest ? "test mode" : "formal mode");
    const auto states = MenuStates(AllFormsContext(r, isTest));
    // N_Inv is the one row joined with "or": it goes dark only in test mode without the invoice
    // right. Its items N_HandOutInv, N_RetInv and N_ResInv need both the right and formal mode.
    const struct {
      const char* item;
      bool isEnabled;
    } kExpected[] = {
        {"N_Sys", r.system},
        {"N_Tax", r.functions && !isTest},
        {"N_Inv", r.invoices || !isTest},
        {"N_HandOutInv", r.invoices && !isTest},
        {"N_RetInv", r.invoices && !isTest},
        {"N_ResInv", r.invoices && !isTest},
        {"N_Invoice", true},
        {"N8", true},
        {"N_Report", r.queries && !isTest},
        {"N_Right", !isTest},
        {"N_DataBackup", !isTest},
        {"N_ChagePass", true},
        {"N_Exit", true},
    };
    for (const auto& e : kExpected) {
      SCOPED_TRACE(e.item);
      // at() throws for an unknown name, so an item missing from the result fails the test instead
      // of passing as disabled.
      EXPECT_EQ(states.at(e.item).isEnabled, e.isEnabled);
    }
    // These items stay invisible under every mix of rights and in both modes.
    for (const char* hidden : {"N_InvoiceUser", "N_InitMac", "N_Read", "N_DayRecord", "N_CheckInv", "N_UpdateSoft",
                               "N_SetNet", "N_SelectType", "N_Test", "N_CheckCard", "N_TaxInfo", "N_StockIn", "N10",
                               "N_DepQuery", "N_PLUQuery", "N11", "N14"}) {
      SCOPED_TRACE(hidden);
      EXPECT_FALSE(states.at(hidden).isVisible);
    }
  }
}

// Range leaves out its end, so the values are 0 to 15, the 16 combinations of four bits.
INSTANTIATE_TEST_SUITE_P(AllRights, RightsCombination, ::testing::Range(0, 16));

TEST(MenuRights, InvoiceRightOnlyEnablesTheInvoiceMenuAlone) {
  // The flags stand in the order system, functions, invoices, queries; here invoices alone is set,
  // in formal mode.
  const auto states = MenuStates(AllFormsContext({false, false, true, false}, false));
  for (const char* item : {"N_Inv", "N_HandOutInv", "N_RetInv", "N_ResInv"}) EXPECT_TRUE(states.at(item).isEnabled);
  for (const char* item : {"N_Sys", "N_Tax", "N_Report"}) EXPECT_FALSE(states.at(item).isEnabled);
}

TEST(MenuRights, WithoutTheInvoiceRightIssuingStaysButManagementRedAndVoidGo) {
  for (const bool isTest : {false, true}) {
    SCOPED_TRACE(isTest ? "test mode" : "formal mode");
    const auto states = MenuStates(AllFormsContext({true, true, false, true}, isTest));
    EXPECT_EQ(states.at("N_Inv").isEnabled, !isTest);
    for (const char* item : {"N_HandOutInv", "N_RetInv", "N_ResInv"}) {
      SCOPED_TRACE(item);
      EXPECT_FALSE(states.at(item).isEnabled);
    }
    for (const char* item : {"N_Invoice", "N8"}) {
      SCOPED_TRACE(item);
      EXPECT_TRUE(states.at(item).isEnabled);
    }
  }
}

TEST(MenuRights, TradeTypeShowsItsItems) {
  // Trade types 0 and 9 show none of the three items, and both 6 and 7 show N_AllInfo.
  const struct {
    int tradeType;
    bool department, currency, allInfo;
  } kCases[] = {{0, false, false, false}, {2, true, false, false}, {4, false, true, false},
                {6, false, false, true},  {7, false, false, true}, {9, false, false, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tradeType);
    const auto states = MenuStates(AllFormsContext({true, true, true, true}, false, c.tradeType));
    EXPECT_EQ(states.at("N_Department").isVisible, c.department);
    EXPECT_EQ(states.at("N9").isVisible, c.currency);
    EXPECT_EQ(states.at("N_AllInfo").isVisible, c.allInfo);
  }
}

TEST(MenuRights, ItemWhoseFormIsNotBuiltStaysDisabledWhateverTheRights) {
  // All rights are granted and a single form is reported as built, so a disabled item can be
  // blamed on its missing form.
  MenuContext context{
      {true, true, true, true}, false, 0, [](std::string_view form) { return form == "TFrm_Password"; }};
  const auto states = MenuStates(context);
  EXPECT_TRUE(states.at("N_ChagePass").isEnabled);
  EXPECT_TRUE(states.at("N_Exit").isEnabled) << "an item without a form needs none";
  for (const char* item : {"N_Right", "N_HandOutInv", "N_Invoice", "N_ProdItem", "N_About"}) {
    SCOPED_TRACE(item);
    EXPECT_FALSE(states.at(item).isEnabled);
  }
}

TEST(MenuRights, EveryItemHangsUnderAMenuOfTheBar) {
  for (const MenuEntry& entry : MainMenuEntries()) {
    SCOPED_TRACE(entry.name);
    if (std::string(entry.parent).empty()) continue;
    const MenuEntry* parent = FindMenuEntry(entry.parent);
    // Must be fatal, because the parent is dereferenced on the next line. That the parent has no
    // parent of its own keeps the menu two levels deep.
    ASSERT_NE(parent, nullptr);
    EXPECT_STREQ(parent->parent, "");
  }
}

}  // namespace
