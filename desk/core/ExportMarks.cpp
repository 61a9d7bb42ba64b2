/*
 * Tells free marks text from an all-digit catalogue number; the digit test reads the untrimmed
 * text, so "12 " counts as marks.
 */
#include "core/ExportMarks.h"

#include "text/TextRules.h"

namespace desk {

bool IsMarksText(const std::string& text) {
  if (base::text::TrimBlanks(text).empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return true;
  }
  return false;
}

std::string MarksCellText(const std::string& productNo) { return IsMarksText(productNo) ? productNo : std::string(); }

}  // namespace desk
