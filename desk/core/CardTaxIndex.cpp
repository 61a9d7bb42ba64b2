/*
 * Converts a one-byte tax item index between the card's hexadecimal text and the decimal text of
 * invoice lines and records. Both parsers trim blanks and yield nothing for text they refuse. The
 * free functions parse one spelling and write the other, or normalise it; the two key converters
 * turn refused text into an empty string, while the shown and stored forms hand it back trimmed.
 */
#include "core/CardTaxIndex.h"

#include <cstdio>

#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

std::optional<CardTaxIndex> CardTaxIndex::FromCard(std::string_view text) {
  const std::string t = base::text::TrimBlanks(text);
  // Two digits at most keep the value within 0xFF, so the cast below loses nothing; "0A" gives 0 *
  // 16 + 10 = 10.
  if (t.empty() || t.size() > 2) return std::nullopt;
  unsigned value = 0;
  for (char c : t) {
    const int digit = base::text::HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return CardTaxIndex(static_cast<uint8_t>(value));
}

std::optional<CardTaxIndex> CardTaxIndex::FromNumber(std::string_view text) {
  const std::string t = base::text::TrimBlanks(text);
  if (!base::text::IsAllDigits(t)) return std::nullopt;
  unsigned value = 0;
  for (char c : t) {
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so a long text cannot wrap round to a small index; "256" stops at
    // 25 * 10 + 6.
    if (value > 0xFF) return std::nullopt;
  }
  return CardTaxIndex(static_cast<uint8_t>(value));
}

std::string CardTaxIndex::CardText() const {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(m_byte));
  return text;
}

std::string CardTaxIndex::NumberText() const {
  char text[4];
  std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(m_byte));
  return text;
}

std::string CardTextOfNumber(std::string_view numberText) {
  const std::optional<CardTaxIndex> index = CardTaxIndex::FromNumber(numberText);
  return index ? index->CardText() : std::string();
}

std::string NumberTextOfCard(std::string_view cardText) {
  const std::optional<CardTaxIndex> index = CardTaxIndex::FromCard(cardText);
  return index ? index->NumberText() : std::string();
}

std::string ShownTaxIndex(std::string_view numberText) {
  const std::optional<CardTaxIndex> index = CardTaxIndex::FromNumber(numberText);
  // "16" reads "10", while "300" is out of range and stays "300".
  return index ? index->CardText() : base::text::TrimBlanks(numberText);
}

std::string StoredTaxIndex(std::string_view numberText) {
  const std::optional<CardTaxIndex> index = CardTaxIndex::FromNumber(numberText);
  return index ? index->NumberText() : base::text::TrimBlanks(numberText);
}

}  // namespace desk
