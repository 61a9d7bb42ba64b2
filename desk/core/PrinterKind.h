#pragma once

#include <string_view>

namespace desk {

constexpr int kNoRollPaperKind = 99;

// The printer an invoice code calls for, by its 8th and 9th digits: codes
// whose 8th digit is 3 to 6 print on the roll printer (5 and 6 with the
// buyer's name), with a paper kind by both digits; any other code prints on
// the page printer. Only the values the rule sets are written: the name flag
// stays as it was for a page-printer code. False, with nothing written, when
// the code has fewer than nine characters or those two are not digits.
bool PrinterKindByCode(std::string_view code, int& useRollPrinter, int& printGMType, int& rollPaperKind);

}  // namespace desk
