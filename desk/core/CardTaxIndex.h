#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace desk {

// The index of a tax item registered on the fiscal card: one byte, read in
// two bases. The card hands it over as two hexadecimal characters, and
// Tax_Item and the product catalogue keep it so ("0A"); an invoice line sends
// it to the collector as a decimal number, and the collector's invoice
// records, day records and period reports give it back as one ("10"). Both
// spellings agree only below 10, so every place where the index moves from one
// side to the other goes through here.
class CardTaxIndex {
 public:
  // The card's spelling: one or two hexadecimal digits, blanks around them
  // ignored ("0A", "a", " 10"). Nothing for any other text.
  static std::optional<CardTaxIndex> FromCard(std::string_view text);
  // A line's or a record's spelling: decimal digits up to 255, blanks around
  // them ignored ("10", "016", "7"). Nothing for any other text.
  static std::optional<CardTaxIndex> FromNumber(std::string_view text);

  uint8_t Byte() const { return m_byte; }
  // The card's spelling as Tax_Item keeps it: two upper-case hexadecimal
  // digits ("0A").
  std::string CardText() const;
  // The spelling an invoice line sends and the records give back: decimal,
  // two digits at least ("10", "01", "255").
  std::string NumberText() const;

  friend bool operator==(CardTaxIndex a, CardTaxIndex b) { return a.m_byte == b.m_byte; }

 private:
  explicit CardTaxIndex(uint8_t byte) : m_byte(byte) {}
  uint8_t m_byte = 0;
};

// The Tax_Item key of a line's or record's index ("10" is "0A"); empty for a
// text that is no index. An index 0 (a record's empty entry) gives "00".
std::string CardTextOfNumber(std::string_view numberText);

// The number an invoice line sends for a Tax_Item key ("0A" is "10"); empty
// for a text that is no card index.
std::string NumberTextOfCard(std::string_view cardText);

// What a person reads for a line's or record's index, on every paper, grid
// and box: the card's spelling, so that the index names the same item as the
// catalogue ("10" reads "0A"). A text that is no index reads as it stands,
// trimmed, so an odd old row still shows what it holds.
std::string ShownTaxIndex(std::string_view numberText);

// How an invoice line's index is stored, whichever path wrote it: the
// record's decimal, two digits at least ("1" and "01" are "01"). A text that
// is no index is kept as it stands, trimmed.
std::string StoredTaxIndex(std::string_view numberText);

}  // namespace desk
