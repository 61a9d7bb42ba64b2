/*
 * Derives the printer settings from the 8th and 9th characters of an invoice code, by a range test
 * and a small table.
 */
#include "core/PrinterKind.h"

namespace desk {
namespace {

struct RollCodeRow {
  std::string_view digits;
  int kind;
};

// Pairs not listed keep kNoRollPaperKind, as do all codes with 5 or 6 in the 8th place.
constexpr RollCodeRow kRollCodes[] = {
    {"32", 3}, {"34", 2}, {"35", 0}, {"36", 4}, {"41", 5}, {"42", 5}, {"43", 1}, {"44", 1},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool PrinterKindByCode(std::string_view code, int& useRollPrinter, int& printGMType, int& rollPaperKind) {
  if (code.size() < 9 || !IsDigit(code[7]) || !IsDigit(code[8])) return false;
  const int d8 = code[7] - '0';
  rollPaperKind = kNoRollPaperKind;
  if (d8 < 3 || d8 > 6) {
    useRollPrinter = 0;
    return true;
  }
  useRollPrinter = 1;
  // A code with "42" there gives roll printer 1, name flag 0 and paper kind 5.
  printGMType = d8 == 5 || d8 == 6 ? 1 : 0;
  for (const RollCodeRow& row : kRollCodes) {
    if (code.substr(7, 2) == row.digits) rollPaperKind = row.kind;
  }
  return true;
}

}  // namespace desk
