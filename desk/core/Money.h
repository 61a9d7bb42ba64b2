#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/SessionState.h"

namespace desk {

// --- Amounts (yuan, double).

// The amount in Chinese capital numerals with 元/角/分 or 元整, the sign
// dropped; led by "(退)" in red-letter mode (the invoice being issued's, or
// the one given). Zero gives an empty text.
void MoneyToChinese(std::string& Result, double Amount, const IssuingInvoice& invoice);
void MoneyToChinese(std::string& Result, double Amount, bool isRedLetter);

// X rounded half away from zero to -Digits decimals (the program passes -2).
// The decision is taken on the decimal digits of X as it is written (its
// shortest round-trip form), so 1.005 gives 1.01 and 2.675 gives 2.68 on every
// platform, whatever the binary value lies next to.
double RoundHalfUp(int8_t Digits, double X);

// An amount in yuan as whole fen, rounded half away from zero: 9.99 yuan is
// 999 fen, never 998.
int64_t YuanToFen(double yuan);

// Decimal yuan text ("12.5", "-0.005", ".5") in whole fen, rounded half up
// once at the fen on its digits, without floating point. False for empty
// text, text that is no plain decimal number, or more than 15 digits of yuan.
bool DecimalTextToFenHalfUp(std::string_view text, int64_t& fen);

}  // namespace desk
