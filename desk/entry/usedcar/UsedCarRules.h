#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "K7K8Link.h"

// The field rules of the used-car invoice (trade type 7): the buyer block and
// the six fixed columns of the memo, written so that every column starts at
// its own byte whatever was typed, and read back at those bytes.
namespace desk {

// Remark, dealer or auction company, its address, tax number, bank account and
// telephone: widths in bytes, starting at bytes 1, 81, 161, 201, 221, 271.
inline constexpr std::array<size_t, 6> kUsedCarMemoWidths{80, 80, 40, 20, 50, 20};
constexpr size_t kUsedCarMemoBytes = 290;

using UsedCarMemoColumns = std::array<std::string, 6>;

// Each value trimmed, cut to its column without splitting a GBK character,
// filled with blanks to it: always 290 bytes.
std::string UsedCarMemo(const UsedCarMemoColumns& values);
// The columns of a stored memo at their bytes, untrimmed; a short memo gives
// empty or short tail columns. The print and the red-letter copy take the
// dealer's values from here, so that they show what the row and the
// collector keep.
UsedCarMemoColumns SplitUsedCarMemo(std::string_view memo);

// The record's Customer: the buyer's name trimmed, "##", the address in 60
// bytes and the telephone in 20, each cut to its width first. The name is
// cut so that the whole fits the 200-byte field.
std::string UsedCarCustomer(std::string_view name, std::string_view address, std::string_view telephone);
// The buyer's name the database keeps: the part before "##".
std::string UsedCarCustomerName(std::string_view customer);

// What the used-car form holds when it builds the invoice (texts as typed).
struct UsedCarFields {
  std::string Buyer, BuyerId, BuyerAddress, BuyerTelephone;            // CBMFMC1, cbSFZH1, cbMFDZ1, cbMFDH1
  std::string Seller, SellerId, SellerAddress, SellerTelephone;        // CBMFMC2, cbSFZH2, cbMFDZ2, cbMFDH2
  std::string Plate, Registration, VehicleType, Frame, Model, Office;  // edCPZH, edDJZH, cbCLLX, edCJHM, cbCPXH, cbCGS
  UsedCarMemoColumns Memo;   // edRemark, cbPMDW, edPMDZ, edPMSFZH, edPMZH, edPMDH
  std::string Drawer;        // edUserName
  std::string Price;         // edmoney1
  std::string TaxItemIndex;  // the card's, as Tax_Item keeps it
  std::string OldInvCode, OldInvNo;
  int Year = 0, Month = 0, Day = 0;
};

// Builds the record of one used car (one line): the buyer block and the memo
// in their fixed columns, the price bounded by the invoice ceiling. Empty
// when built, else the refusal to show (`record` then unchanged).
std::string FillUsedCarRecord(const UsedCarFields& fields, bool isRedLetter, TrecordIn& record);

}  // namespace desk
