/*
 * Copies a staged invoice out of its two row sets into plain structs. The fields of all four
 * families are filled each time from the same shared columns, without asking which family the
 * invoice belongs to. A caller therefore has to read only the part of its own family: ToAddr
 * appears at once as a destination, a vehicle type and a seller's name.
 */
#include "data/StagedFamilyRows.h"

#include <utility>

#include "data/Dataset.h"

namespace desk {

StagedFamilyInvoice StagedFamilyRowsOf(const db::RowSet& head, const db::RowSet& lines) {
  StagedFamilyInvoice invoice;
  // Returns before the lines are looked at, so lines without a head are dropped.
  if (head.RowCount() == 0) return invoice;
  invoice.hasHead = true;
  // Only the first head row is read. The written return type keeps this a reference; a deduced one
  // would copy each value.
  const auto value = [&head](const char* column) -> const db::Value& { return head.At(0, column); };
  const auto text = [&value](const char* column) { return db::AsText(value(column)); };
  StagedFamilyHead& h = invoice.head;
  h.invoiceDate = text("Invoice_Date");
  h.checkCode = text("Check_Code");
  h.amountInWords = text("Trans_Money");
  h.moneyFen = db::AsFen(value("Invoice_Money"));
  // Any type other than 2 counts as not red-letter.
  h.isRedLetter = db::AsInt(value("Invoice_Type")) == 2;
  h.invCode = text("Inv_No");
  h.invoiceNo = text("Invoice_NO");
  h.macNo = text("MAC_NO");
  h.userName = text("UserName");
  h.payee = text("payee");
  h.taxNo = text("Tax_NO");
  h.compName = text("Comp_Name");
  h.customer = text("Customer");
  h.customerId = text("CustomerID");
  h.memo = text("Memo1");

  StagedPurchaseFields& purchase = h.purchase;
  purchase.categoryCode = text("UserDTLNO");
  purchase.customerIdRest = text("String9");
  purchase.partyId = text("String10");

  StagedExportFields& goods = h.exportGoods;
  goods.customerIdRest = text("String9");
  goods.termsOfTrade = text("MYFS");
  goods.contractNo = text("HTNo");
  goods.currency = text("BZ");
  goods.fromPort = text("FromAddr");
  goods.destination = text("ToAddr");
  goods.freightFen = db::AsFen(value("YBF"));
  goods.date = text("RQ");

  StagedMotorVehicleFields& motor = h.motorVehicle;
  motor.vehicleType = text("ToAddr");
  motor.brandModel = text("FromAddr");
  motor.origin = text("HTNo");
  motor.certificateNo = text("MYFS");
  motor.inspectionNo = text("String9");
  motor.importCertNo = text("String10");
  motor.ownPriceExclFen = db::AsFen(value("YBF"));
  motor.ownLevyRate = text("BZ");

  StagedUsedCarFields& car = h.usedCar;
  car.buyerName = text("String1");
  car.buyerAddr = text("String2");
  car.buyerTel = text("String3");
  car.sellerName = text("ToAddr");
  car.sellerAddr = text("FromAddr");
  car.sellerTel = text("String10");
  car.sellerId = text("MYFS");
  car.frameNo = text("String12");
  car.registrationNo = text("String13");
  car.plateNo = text("String14");
  car.vehicleType = text("String15");
  car.brandModel = text("HTNo");
  car.office = text("String9");

  for (size_t r = 0; r < lines.RowCount(); ++r) {
    const auto cell = [&lines, r](const char* column) -> const db::Value& { return lines.At(r, column); };
    StagedFamilyLine line;
    line.itemName = db::AsText(cell("ItemCName"));
    line.marks = db::AsText(cell("Product_NO"));
    line.unit = db::AsText(cell("Item_Unit"));
    // Item_Num is taken twice: as text to keep its stored form, and as a number to calculate with.
    line.numText = db::AsText(cell("Item_Num"));
    line.num = db::AsDouble(cell("Item_Num"));
    // The price is stored in yuan and the money in fen, so 12.5 here gives 1250, while a stored
    // 1250 in Item_Money stays 1250.
    line.priceFen = db::RealYuanToFen(cell("Item_Price"));
    line.moneyFen = db::AsFen(cell("Item_Money"));
    line.engineNo = db::AsText(cell("DtlString1"));
    line.frameNo = db::AsText(cell("DtlString2"));
    line.tonnage = db::AsText(cell("DtlString3"));
    line.passengers = db::AsText(cell("DtlString4"));
    invoice.lines.push_back(std::move(line));
  }
  return invoice;
}

}  // namespace desk
