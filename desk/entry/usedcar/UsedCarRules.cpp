#include "entry/usedcar/UsedCarRules.h"

#include <cstdio>

#include "core/CardTaxIndex.h"
#include "entry/FieldText.h"
#include "issue/GbkLimit.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

constexpr size_t kCustomerBytes = 200;
constexpr size_t kBuyerAddressBytes = 60;
constexpr size_t kBuyerTelephoneBytes = 20;
constexpr char kBlockMark[] = "##";

}  // namespace

std::string UsedCarMemo(const UsedCarMemoColumns& values) {
  std::string memo;
  for (size_t i = 0; i < values.size(); ++i) memo += FixedField(values[i], kUsedCarMemoWidths[i]);
  return memo;
}

UsedCarMemoColumns SplitUsedCarMemo(std::string_view memo) {
  UsedCarMemoColumns columns;
  size_t start = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (start < memo.size()) columns[i] = std::string(memo.substr(start, kUsedCarMemoWidths[i]));
    start += kUsedCarMemoWidths[i];
  }
  return columns;
}

std::string UsedCarCustomer(std::string_view name, std::string_view address, std::string_view telephone) {
  const size_t nameBytes = kCustomerBytes - (sizeof kBlockMark - 1) - kBuyerAddressBytes - kBuyerTelephoneBytes;
  return GbkHeadWithin(base::text::TrimBlanks(name), nameBytes) + kBlockMark + FixedField(address, kBuyerAddressBytes) +
         FixedField(telephone, kBuyerTelephoneBytes);
}

std::string UsedCarCustomerName(std::string_view customer) {
  return std::string(customer.substr(0, customer.find(kBlockMark)));
}

std::string FillUsedCarRecord(const UsedCarFields& f, bool isRedLetter, TrecordIn& record) {
  constexpr int64_t kCeilingFen = 4294967295;
  const auto priceFen = TextToFen(f.Price);
  if (!priceFen) return base::text::Gbk("金额输入错误！");
  const int64_t magnitude = *priceFen < 0 ? -*priceFen : *priceFen;
  if (magnitude > kCeilingFen) return base::text::Gbk("输入金额不能超过42949672.95元，请重新输入！");
  char date[16];
  std::snprintf(date, sizeof date, "%04d/%02d/%02d", f.Year, f.Month, f.Day);

  TrecordIn r;
  r.OldInvNo = isRedLetter ? base::text::TrimBlanks(f.OldInvNo) : "0";
  r.OldInvCode = isRedLetter ? base::text::TrimBlanks(f.OldInvCode) : "000000000000";
  r.UserDTLNO = "0000";
  r.Customer = UsedCarCustomer(f.Buyer, f.BuyerAddress, f.BuyerTelephone);
  r.Memo = UsedCarMemo(f.Memo);
  r.UserName = FixedField(f.Drawer, 10);
  r.LineCount = "1";
  r.CustomerID = FixedField(f.BuyerId, 20);
  r.String9 = FixedField(f.Office, 20);
  r.String10 = FixedField(f.SellerTelephone, 20);
  r.FromAddr = FixedField(f.SellerAddress, 60);
  r.ToAddr = FixedField(f.Seller, 40);
  r.YBF = "0";
  r.BZ = std::string(8, ' ');
  r.HTNo = FixedField(f.Model, 20);
  r.RQ = date;
  r.MYFS = FixedField(f.SellerId, 20);
  r.IssueFlag = isRedLetter ? "2" : "0";
  TInvoiceDTL line;
  line.ItemName = FixedField(f.Plate, 200);
  line.NumDec = "2";
  line.ItemNum = "100";
  // The card's index as the line sends it, in decimal.
  line.TaxItemIndex = NumberTextOfCard(f.TaxItemIndex);
  line.ItemMoney = std::to_string(magnitude);
  line.ItemPrice = line.ItemMoney;
  line.ItemCode = "0";
  line.ProductNo = f.Registration;
  line.DtlString2 = f.Frame;
  line.ItemUnit = f.VehicleType;
  line.ItemNameFull = line.ItemName;
  line.Discount = "0";
  r.Lines = {line};
  record = std::move(r);
  return {};
}

}  // namespace desk
