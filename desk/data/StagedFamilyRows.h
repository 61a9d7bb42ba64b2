#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The staged invoice (the TempInvoice row and its TempInvoice_Dtl lines) as
// the purchase, export-goods, motor-vehicle and used-car previews read it:
// the fields every family shows, and each family's own under the names of
// what its paper prints there. Texts GBK as stored; amounts in whole fen.
namespace desk {

namespace db {
class RowSet;
}

struct StagedFamilyLine {
  std::string itemName;  // ItemCName
  std::string marks;     // Product_NO: the export line's marks and numbers
  std::string unit;      // Item_Unit
  std::string numText;   // Item_Num as stored
  double num = 0;        // Item_Num
  int64_t priceFen = 0;  // Item_Price, taken to the fen
  int64_t moneyFen = 0;  // Item_Money, signed as staged
  // The motor vehicle of the invoice's line.
  std::string engineNo;    // DtlString1
  std::string frameNo;     // DtlString2
  std::string tonnage;     // DtlString3
  std::string passengers;  // DtlString4: the seats
};

struct StagedPurchaseFields {
  std::string categoryCode;    // UserDTLNO
  std::string customerIdRest;  // String9: the seller's number beyond CustomerID
  std::string partyId;         // String10
};

struct StagedExportFields {
  std::string customerIdRest;  // String9: the importer's number beyond CustomerID
  std::string termsOfTrade;    // MYFS
  std::string contractNo;      // HTNo
  std::string currency;        // BZ
  std::string fromPort;        // FromAddr
  std::string destination;     // ToAddr
  int64_t freightFen = 0;      // YBF: insurance and freight
  std::string date;            // RQ as stored
};

struct StagedMotorVehicleFields {
  std::string vehicleType;      // ToAddr
  std::string brandModel;       // FromAddr
  std::string origin;           // HTNo
  std::string certificateNo;    // MYFS
  std::string inspectionNo;     // String9
  std::string importCertNo;     // String10
  int64_t ownPriceExclFen = 0;  // YBF: the price without tax the invoice was issued with
  std::string ownLevyRate;      // BZ: its rate, as stored
};

struct StagedUsedCarFields {
  std::string buyerName;       // String1
  std::string buyerAddr;       // String2
  std::string buyerTel;        // String3
  std::string sellerName;      // ToAddr
  std::string sellerAddr;      // FromAddr
  std::string sellerTel;       // String10
  std::string sellerId;        // MYFS
  std::string frameNo;         // String12
  std::string registrationNo;  // String13
  std::string plateNo;         // String14
  std::string vehicleType;     // String15
  std::string brandModel;      // HTNo
  std::string office;          // String9: the vehicle office it moves to
};

struct StagedFamilyHead {
  std::string invoiceDate;  // Invoice_Date as stored
  std::string checkCode;
  std::string amountInWords;  // Trans_Money
  int64_t moneyFen = 0;       // Invoice_Money, signed as staged
  bool isRedLetter = false;   // Invoice_Type 2
  std::string invCode;        // Inv_No, the roll's code
  std::string invoiceNo;      // Invoice_NO
  std::string macNo;          // MAC_NO as stored
  std::string userName;
  std::string payee;
  std::string taxNo;       // Tax_NO
  std::string compName;    // Comp_Name, the taxpayer's name
  std::string customer;    // Customer
  std::string customerId;  // CustomerID
  std::string memo;        // Memo1
  StagedPurchaseFields purchase;
  StagedExportFields exportGoods;
  StagedMotorVehicleFields motorVehicle;
  StagedUsedCarFields usedCar;
};

struct StagedFamilyInvoice {
  bool hasHead = false;
  StagedFamilyHead head;
  std::vector<StagedFamilyLine> lines;  // in line order; none without a head
};

// The staged invoice of the row sets InvoiceStore::ReadTempInvoice answers;
// no head for an empty head row set. Money columns hold whole fen (a text
// is read as an amount); the price column holds yuan and is taken to the fen.
StagedFamilyInvoice StagedFamilyRowsOf(const db::RowSet& head, const db::RowSet& lines);

}  // namespace desk
