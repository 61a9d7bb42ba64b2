#include "entry/usedcar/UsedCarEntry.h"

#include "text/GbkText.h"
#include "data/StagedInvoiceStore.h"
#include "entry/InvoiceLines.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::text::TakeHeadDBCS;

namespace desk {

namespace {

using base::text::TrimBlanks;

bool IsBlank(const std::string& text) { return TrimBlanks(text).empty(); }

}  // namespace

std::string UsedCarBuyerOnExit(const std::string& typedGbk) {
  return IsBlank(typedGbk) ? base::text::Gbk("个人") : typedGbk;
}

std::vector<UsedCarCheck> UsedCarChecks(const UsedCarFields& f, const std::string& marketAddrGbk) {
  return {
      {!IsBlank(f.Buyer), "买方单位（人）不能为空！", "CBMFMC1"},
      {!IsBlank(f.Seller), "卖方单位（人）不能为空！", "CBMFMC2"},
      {!IsBlank(f.VehicleType), "车辆类型不能为空！", "cbCLLX"},
      {!IsBlank(f.Model), "厂牌型号不能为空！", "cbCPXH"},
      {!IsBlank(f.Frame), "车架号码不能为空！", "edCJHM"},
      {!IsBlank(f.Plate), "车牌照号不能为空！", "edCPZH"},
      {!IsBlank(f.Registration), "等级证号号不能为空！", "edDJZH"},
      {!IsBlank(marketAddrGbk), UsedCarMarketAddressMessage(), "edAddr"},
  };
}

const char* UsedCarMarketAddressMessage() { return "二手车市场地址不能为空，请先维护二手车市场资料！"; }

UsedCarMarket UsedCarMarketFrom(const std::string& bank, const std::string& account, const std::string& addr,
                                const std::string& tel) {
  return {TrimBlanks(bank) + " " + TrimBlanks(account), addr, tel};
}

namespace {

// The buyer and the market as the record carries them: the buyer's name
// before the mark, its address and telephone in their fixed widths, the
// market (the dealer) in the memo's columns.
FamilyPreviewTexts UsedCarPartiesOf(const TrecordIn& record) {
  FamilyPreviewTexts shown;
  shown.BuyerName = TrimBlanks(UsedCarCustomerName(record.Customer));
  const size_t mark = record.Customer.find("##");
  const std::string block = mark == std::string::npos ? std::string() : record.Customer.substr(mark + 2);
  shown.BuyerAddr = TrimBlanks(block.substr(0, std::min<size_t>(60, block.size())));
  shown.BuyerTel = block.size() > 60 ? TrimBlanks(block.substr(60, 20)) : std::string();
  const UsedCarMemoColumns memo = SplitUsedCarMemo(record.Memo);
  shown.MarketName = TrimBlanks(memo[1]);
  shown.MarketAddr = TrimBlanks(memo[2]);
  shown.MarketTaxNo = TrimBlanks(memo[3]);
  shown.MarketAccount = TrimBlanks(memo[4]);
  shown.MarketTel = TrimBlanks(memo[5]);
  return shown;
}

}  // namespace

void SetUsedCarSessionValues(const TrecordIn& record, const UsedCarFields& f, const UsedCarMarket& market,
                             SessionState& state, IssuedInvoice& invoice) {
  IssuingInvoice& inv = state.invoice;
  TaxpayerLink& p = state.taxpayer;
  invoice.DrawerName = f.Drawer;
  p.CompBank = market.BankInfo;
  p.CompAddr = market.Addr;
  p.CompTel = market.Tel;
  FamilyPreviewTexts& shown = invoice.PreviewTexts;
  shown = UsedCarPartiesOf(record);
  const UsedCarMemoColumns memo = SplitUsedCarMemo(record.Memo);
  invoice.RemarkLines = {TrimBlanks(memo[0]), std::string(), std::string()};
  invoice.LineItemNames.fill(std::string());
  invoice.LineAmounts.fill(std::string());
  if (!record.Lines.empty()) {
    invoice.LineItemNames[0] = TrimBlanks(record.Lines[0].ItemNameFull);
    invoice.LineAmounts[0] = TrimBlanks(f.Price);
  }
  inv.RemarkLines = invoice.RemarkLines;
}

StagedColumns UsedCarPrintColumns(const TrecordIn& record, const std::string& stagedCompName, const TaxpayerLink& p) {
  const FamilyPreviewTexts parties = UsedCarPartiesOf(record);
  std::string rest = stagedCompName, head1, head2;
  TakeHeadDBCS(30, rest, head1);
  TakeHeadDBCS(30, rest, head2);
  StagedUsedCarPrint print;
  print.parties = {head1,     head2,         parties.BuyerName, parties.BuyerAddr, parties.BuyerTel,
                   p.CompTel, p.CompAccount, p.CompBank,        p.CompAddr};
  print.marketName = parties.MarketName;
  print.marketAddr = parties.MarketAddr;
  print.marketTaxNo = parties.MarketTaxNo;
  print.marketAccount = parties.MarketAccount;
  print.marketTel = parties.MarketTel;
  print.remark = TrimBlanks(SplitUsedCarMemo(record.Memo)[0]);
  if (!record.Lines.empty()) {
    const TInvoiceDTL& l = record.Lines[0];
    print.hasVehicle = true;
    print.frameNo = TrimBlanks(l.DtlString2);
    print.registrationNo = TrimBlanks(l.ProductNo);
    print.plateNo = TrimBlanks(l.ItemNameFull);
    print.vehicleType = TrimBlanks(l.ItemUnit);
  }
  return UsedCarPrintColumnsOf(print);
}

UsedCarOriginal UsedCarFromOriginal(const StoredVehicleFields& x, const std::string& invCode,
                                    const std::string& returnNo) {
  UsedCarOriginal o;
  UsedCarFields& f = o.fields;
  f.Buyer = base::text::LastTwelve(invCode) + " " + TrimBlanks(returnNo);
  f.Drawer = x.UserName;
  f.BuyerId = TrimBlanks(x.CustomerID);
  f.BuyerAddress = TrimBlanks(x.String2);
  f.BuyerTelephone = TrimBlanks(x.String3);
  f.Seller = TrimBlanks(x.ToAddr);
  f.SellerAddress = TrimBlanks(x.FromAddr);
  f.SellerTelephone = TrimBlanks(x.String10);
  f.SellerId = TrimBlanks(x.MYFS);
  o.TaxNo = TrimBlanks(x.Tax_No);
  o.CompName = TrimBlanks(x.Comp_Name);
  f.Memo = SplitUsedCarMemo(x.Memo1);
  f.Plate = TrimBlanks(x.String14);
  f.Registration = TrimBlanks(x.String13);
  f.Frame = TrimBlanks(x.String12);
  f.VehicleType = TrimBlanks(x.String15);
  f.Model = TrimBlanks(x.HTNO);
  f.Office = TrimBlanks(x.String9);
  const int64_t invoiceFen = x.Invoice_MoneyFen < 0 ? x.Invoice_MoneyFen : -x.Invoice_MoneyFen;
  o.priceText = FenText(invoiceFen);
  f.Price = o.priceText;
  o.totalFen = x.Item_MoneyFen < 0 ? x.Item_MoneyFen : -x.Item_MoneyFen;
  return o;
}

}  // namespace desk
