/*
 * Makes text exactly as wide as a fixed field.
 */
#include "entry/FieldText.h"

#include "issue/GbkLimit.h"
#include "entry/InvoiceLines.h"
#include "text/TextRules.h"

namespace desk {

std::string FixedField(std::string_view text, size_t widthBytes) {
  std::string field = GbkHeadWithin(base::text::TrimBlanks(text), widthBytes);
  // The unsigned difference relies on the head being no longer than the width.
  field.append(widthBytes - field.size(), ' ');
  return field;
}

}  // namespace desk
