#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "K7K8Link.h"

// The field rules of the motor-vehicle invoice (trade type 6) that also bind
// the common information lists: the levy rate and the split of the price
// including VAT into the price without tax and the VAT, in exact fen.
namespace desk {

// The collector's field for the levy rate (the record's BZ) holds 8 bytes.
constexpr size_t kLevyRateBytes = 8;

// The rate in general decimal notation, rounded half away from zero on its
// digits to the most decimals that fit 8 bytes ("17", "3.333333" for
// 3.3333333333); nothing when it is no number or its whole part alone is too
// long. This text is what the record carries and what a red-letter copy reads
// back, so every split is computed from it.
std::optional<std::string> LevyRateText(const std::string& typed);

struct LevyRateExit {
  std::string text;        // the edit's text afterwards
  bool isRefused = false;  // "征收率不能小于0！": the focus goes back
};
// Leaving the levy rate of the common lists: empty becomes "0" without a
// message; a rate not greater than 0 (or no number) is refused; any other is
// rewritten as LevyRateText.
LevyRateExit CheckLevyRateExit(const std::string& typed);

struct VehicleSplit {
  int64_t priceExclFen = 0;  // edBHSJ
  int64_t vatFen = 0;        // edZZS
};
// The price including VAT split by the rate in percent: the price without tax
// is total / (rate / 100 + 1) and the VAT total minus that unrounded price,
// each rounded half away from zero to the fen on its own (so 0.25 at 100 gives
// 0.13 and 0.13). A negative total (red-letter) gives negative parts. Nothing
// when the rate is no number or not above -100.
std::optional<VehicleSplit> SplitVehiclePrice(int64_t totalFen, const std::string& rateText);

enum class VehicleYbfCheck { Ok, TooLarge };
// The record's YBF: the price without tax in fen, negative for a red-letter
// invoice, bounded by the 4-byte signed field.
VehicleYbfCheck VehicleYbf(int64_t priceExclFen, bool isRedLetter, std::string& ybf);
// The box for a price without tax beyond the field.
std::string VehicleYbfRefusalText();

struct VehicleOriginal {
  std::string rateText;      // edZSL
  int64_t priceExclFen = 0;  // negative: edBHSJ of the red-letter copy
  int64_t vatFen = 0;        // negative: edZZS
};
// A red-letter copy's split from its original invoice: the stored YBF (fen)
// and BZ when YBF is not 0, else the current rate over the invoice amount.
// Nothing when the rate read is no number.
std::optional<VehicleOriginal> OriginalVehicleSplit(int64_t storedYbfFen, const std::string& storedBz,
                                                    int64_t invoiceMoneyFen, const std::string& currentRate);

struct VehiclePrintFields {
  std::string String1;  // the rate and "%"
  std::string String2;  // the price without tax and "元"
  std::string String4;  // the VAT and "元"
};
// A red-letter invoice prints "-" and the size in general notation; an
// ordinary one the price without tax as shown (two decimals) and the VAT in
// general notation.
VehiclePrintFields VehiclePrint(const std::string& rateText, const VehicleSplit& split, bool isRedLetter);

// The tax office number as the seller block shows it: "0000" when blank,
// else the stored hexadecimal number in decimal ("0A01" gives "2561"); a
// text that is no hexadecimal number is shown as stored.
std::string StationNoText(const std::string& stationNo);

// The stored levy rate when the vehicle form loads it: empty is "0" and
// taken; a rate not greater than 0 sends the operator to the common lists.
bool IsStoredLevyRateUsable(const std::string& stored);

// What the vehicle form holds when it builds the invoice (texts as typed).
struct VehicleFields {
  std::string Buyer;         // cbGHDW
  std::string BuyerId;       // cbSFZH
  std::string VehicleType;   // cbCLLX
  std::string Model;         // cbCPXH: also the line's name
  std::string Origin;        // cbCDXX
  std::string Conformity;    // edHGZH
  std::string ImportCert;    // edJKZM
  std::string Inspection;    // edSJDH
  std::string Engine;        // edFDJHM
  std::string Chassis;       // edCJHM
  std::string Tonnage;       // edDW
  std::string Seats;         // edXCRS
  std::string Drawer;        // edUserName
  std::string Price;         // edmoney1, the price including VAT
  std::string Rate;          // edZSL
  std::string TaxItemIndex;  // FirstTaxItemIndex, the card's spelling
  std::string OldInvCode;    // red-letter: the original's code and number
  std::string OldInvNo;
  int Year = 0, Month = 0, Day = 0;  // today
};

// Builds the record of one vehicle (one line) with every amount bounded by
// its field: the price by the invoice ceiling, the price without tax by the
// signed YBF field, the rate by BZ's 8 bytes. Empty when built, else the
// refusal to show (`record` then unchanged).
std::string FillVehicleRecord(const VehicleFields& fields, bool isRedLetter, TrecordIn& record,
                              VehicleSplit* split = nullptr);

// Lays the header and line fields of a vehicle family's record (motor
// vehicle or used car) over the record the issue sequence built from the
// same price; the line's amounts stay the sequence's. The memo, the drawer
// and the line's full name differ per family and are left to the caller.
void TakeVehicleRecord(const TrecordIn& built, TrecordIn& record);

}  // namespace desk
