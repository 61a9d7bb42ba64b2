#include "entry/FieldText.h"

#include "issue/GbkLimit.h"
#include "entry/InvoiceLines.h"
#include "text/TextRules.h"

namespace desk {

std::string FixedField(std::string_view text, size_t widthBytes) {
  std::string field = GbkHeadWithin(k7text::TrimBlanks(text), widthBytes);
  field.append(widthBytes - field.size(), ' ');
  return field;
}

std::optional<int64_t> TextToFen(const std::string& text) {
  const auto rounded = RoundDecimalText(text, 2);
  if (!rounded) return std::nullopt;
  std::string digits = *rounded;
  const bool isNegative = !digits.empty() && digits[0] == '-';
  if (isNegative) digits.erase(0, 1);
  digits.erase(digits.find('.'), 1);
  if (digits.size() > 18) return std::nullopt;
  const int64_t fen = std::stoll(digits);
  return isNegative ? -fen : fen;
}

std::string FenGeneralText(int64_t fen) {
  std::string text = FenText(fen);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace desk
