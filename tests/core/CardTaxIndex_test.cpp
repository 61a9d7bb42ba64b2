#include "core/CardTaxIndex.h"

#include <gtest/gtest.h>

namespace {

using desk::CardTaxIndex;

// One index in both spellings: what the card hands over and Tax_Item keeps,
// and what an invoice line sends and the records give back.
TEST(CardTaxIndex, CardAndRecordSpellingsNameTheSameByte) {
  const struct {
    const char* card;
    const char* number;
    uint8_t byte;
  } kCases[] = {
      {"01", "01", 0x01}, {"09", "09", 0x09}, {"0A", "10", 0x0A},  {"0F", "15", 0x0F},
      {"10", "16", 0x10}, {"11", "17", 0x11}, {"FF", "255", 0xFF}, {"00", "00", 0x00},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.card);
    const auto fromCard = CardTaxIndex::FromCard(c.card);
    const auto fromNumber = CardTaxIndex::FromNumber(c.number);
    ASSERT_TRUE(fromCard && fromNumber);
    EXPECT_EQ(fromCard->Byte(), c.byte);
    EXPECT_EQ(fromNumber->Byte(), c.byte);
    EXPECT_EQ(fromCard->NumberText(), c.number);
    EXPECT_EQ(fromNumber->CardText(), c.card);
    EXPECT_EQ(desk::CardTextOfNumber(c.number), c.card);
    EXPECT_EQ(desk::NumberTextOfCard(c.card), c.number);
  }
}

// The spellings the stores and records hold besides the two-digit ones: a
// read-back line's plain decimal, a lower-case or one-digit card text,
// blanks around either.
TEST(CardTaxIndex, LooseSpellingsReadAsTheirByte) {
  const struct {
    const char* text;
    bool isCard;
    uint8_t byte;
  } kCases[] = {
      {"a", true, 0x0A},  {"0a", true, 0x0A}, {" 10 ", true, 0x10},
      {"1", false, 0x01}, {"016", false, 16}, {" 10", false, 10},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto index = c.isCard ? CardTaxIndex::FromCard(c.text) : CardTaxIndex::FromNumber(c.text);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->Byte(), c.byte);
  }
}

TEST(CardTaxIndex, TextsThatNameNoByteAreRefused) {
  for (const char* text : {"", "  ", "1G", "100", "-1", "0x1"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(CardTaxIndex::FromCard(text));
  }
  for (const char* text : {"", "0A", "256", "1000", "-1", "1 0"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(CardTaxIndex::FromNumber(text));
  }
  EXPECT_EQ(desk::CardTextOfNumber("0A"), "");
  EXPECT_EQ(desk::NumberTextOfCard("G1"), "");
}

// A stored index in any spelling an older row may hold reads as the card's
// item; it is stored again as the records' decimal of two digits at least.
// A text that names no index stays what it is.
TEST(CardTaxIndex, StoredIndexesReadAsTheCardsItemAndStoreInOneSpelling) {
  const struct {
    const char* stored;
    const char* shown;
    const char* storedAgain;
  } kCases[] = {
      {"1", "01", "01"},    {"01", "01", "01"}, {" 10 ", "0A", "10"}, {"16", "10", "16"},
      {"255", "FF", "255"}, {"", "", ""},       {" X1 ", "X1", "X1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(desk::ShownTaxIndex(c.stored), c.shown);
    EXPECT_EQ(desk::StoredTaxIndex(c.stored), c.storedAgain);
  }
}

}  // namespace
