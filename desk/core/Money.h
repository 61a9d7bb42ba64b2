#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/SessionState.h"

namespace desk {

// --- Amounts. Money is whole fen (1 yuan is 100 fen) in a signed 64-bit
// number everywhere in the program; yuan exist only as text.
using Fen = int64_t;

// The largest amount a yuan text may spell: fifteen digits of yuan.
inline constexpr Fen kMaxTextFen = 99'999'999'999'999'999;

// What a text with digits beyond the fen becomes.
enum class SubFen {
  RoundHalfUp,  // rounded half away from zero, once, on the digits
  Refuse,       // refused: an amount that is never cut or rounded unseen
};

// Decimal yuan text ("12.5", "-0.005", ".5", "+3") in whole fen, without
// floating point: blanks around it are ignored, digits beyond the fen are
// rounded half away from zero on the written digits (or refused, as asked).
// Nothing for an empty text, a lone sign or point, any text that is no plain
// decimal number, or an amount whose magnitude is beyond `maxMagnitudeFen`
// (the field's bound).
std::optional<Fen> TextToFen(std::string_view text, Fen maxMagnitudeFen = kMaxTextFen,
                             SubFen subFen = SubFen::RoundHalfUp);

// Fen as yuan with two decimals, the sign before the digits: 1250 is "12.50",
// -5 is "-0.05"; exact for every 64-bit amount.
std::string FenText(Fen fen);

// Fen as yuan in general notation, no trailing zeros and no bare point: 14530
// is "145.3", 300 is "3", -1 is "-0.01".
std::string FenGeneralText(Fen fen);

// The amount in Chinese capital numerals with 元/角/分 or 元整, the sign
// dropped; led by "(退)" in red-letter mode (the invoice being issued's, or
// the one given). Zero gives an empty text.
void MoneyToChinese(std::string& Result, Fen amount, const IssuingInvoice& invoice);
void MoneyToChinese(std::string& Result, Fen amount, bool isRedLetter);

// X rounded half away from zero to -Digits decimals (the program passes -2).
// The decision is taken on the decimal digits of X as it is written (its
// shortest round-trip form), so 1.005 gives 1.01 and 2.675 gives 2.68 on every
// platform, whatever the binary value lies next to.
double RoundHalfUp(int8_t Digits, double X);

// An amount in yuan as whole fen, rounded half away from zero: 9.99 yuan is
// 999 fen, never 998.
int64_t YuanToFen(double yuan);

}  // namespace desk
