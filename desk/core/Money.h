#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Decimal.h"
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

// --- Exact decimals (core/Decimal.h holds the type).

// A plain decimal text ("17", "-3.5", ".25", "+2.") exactly, blanks around it
// ignored. Nothing for an empty text, a lone sign or point, any text that is
// no plain decimal number, or one of more than 18 digits after its leading
// zeros.
std::optional<Decimal> ParseDecimal(std::string_view text);
// The decimal digits of a whole number of zero or more.
std::string Int128Text(__int128 v);

// In general notation, no trailing zeros and no bare point: {1700, 2} is
// "17", {-25, 3} is "-0.025", zero is "0".
std::string DecimalText(const Decimal& value);

// The value rounded half away from zero to `decimals` places, as that many
// hundredths, thousandths...: {123456785, 8} at 6 decimals is 1234568.
// Nothing when the result does not fit 64 bits.
std::optional<int64_t> ScaledRoundHalfUp(const Decimal& value, int decimals);

// The price including VAT split by a rate in percent: the price without tax
// is total * 100 / (100 + rate) and the VAT total * rate / (100 + rate),
// each rounded half away from zero to the fen once, on the exact quotient
// (so 0.25 at 100% gives 0.13 and 0.13). A negative total gives negative
// parts. Nothing when the rate is not above -100.
struct PriceSplit {
  Fen priceExclFen = 0;
  Fen vatFen = 0;
};
std::optional<PriceSplit> SplitByRate(Fen totalFen, const Decimal& ratePercent);

// What is left of an amount after an allowance, as a share of it with two
// decimals, rounded half away from zero on the exact quotient: 100.00 less
// 30.00 is "0.70", 200.00 less 0.01 "1.00"; "0.00" for an amount of 0.
std::string ShareLeftText(Fen amountFen, Fen allowanceFen);

// X rounded half away from zero to -Digits decimals (the program passes -2).
// The decision is taken on the decimal digits of X as it is written (its
// shortest round-trip form), so 1.005 gives 1.01 and 2.675 gives 2.68 on every
// platform, whatever the binary value lies next to.
double RoundHalfUp(int8_t Digits, double X);

// An amount in yuan as whole fen, rounded half away from zero: 9.99 yuan is
// 999 fen, never 998.
int64_t YuanToFen(double yuan);

}  // namespace desk
