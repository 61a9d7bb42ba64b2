#include "entry/usedcar/UsedCarPreview.h"

#include <tuple>

#include "core/Money.h"
#include "data/StagedFamilyColumns.h"
#include "issue/PreviewTexts.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using base::text::Gbk;
using base::text::TrimSpaces;
using namespace preview;

// The used-car form prints its captions on the paper, as the motor-vehicle
// form does; the picture carries them and no label of the window is a caption.
const PreviewFamilyDesc& UsedCarDesc() {
  static const PreviewFamilyDesc d = Describe(
      InvoiceFamily::UsedCar, 7, "ZMESC", "二手车销售统一发票", 0, {}, 0,
      {
          {C("开票日期"), D("lbInvDate"), C("发票代码"), D("lbInvNo"), C("发票号码"), D("lbPrtInvNo")},
          {C("机器编号"), D("lbMacNo"), C("税控码"), D("lbCheckCode", 2, "Check_Code"), D("lbPrtTest1", 2)},
          {C("买方单位/个人"), D("lbMFMC1", 3, "String1"), C("单位代码/身份证号码"), D("lbSFZH1", 1, "CustomerID")},
          {C("买方单位/个人住址"), D("lbMFDZ1", 3, "String2"), C("电话"), D("lbMFDH1", 1, "String3")},
          {C("卖方单位/个人"), D("lbMFMC2", 3, "ToAddr"), C("单位代码/身份证号码"), D("lbSFZH2", 1, "MYFS")},
          {C("卖方单位/个人住址"), D("lbMFDZ2", 3, "FromAddr"), C("电话"), D("lbMFDH2", 1, "String10")},
          {C("车牌照号"), D("lbCPZH", 1, "String14"), C("登记证号"), D("lbDJZH", 1, "String13"), C("车辆类型"),
           D("lbCLLX", 1, "String15")},
          {C("车架号/车辆识别代码"), D("lbCJH", 1, "String12"), C("厂牌型号"), D("lbCPXH", 1, "HTNo"),
           C("转入地车辆管理所名称"), D("lbCGS", 1, "String9")},
          {C("车价合计(大写)"), D("lbTransMoney", 3, "Trans_Money"), C("小写"), D("lbMoney")},
          {C("经营、拍卖单位"), D("lbPMDW", 3, "String18"), C("纳税人识别号"), D("lbTaxNo2", 1, "String19")},
          {C("经营、拍卖单位地址"), D("lbAddr2", 3, "String20"), C("电话"), D("lbTel2", 1, "String17")},
          {C("开户银行、账号"), D("lbBankInfo2", 5, "String4")},
          {C("二手车市场"), D("lbCompname1", 3, "String21"), C("纳税人识别号"), D("lbTaxNo", 1, "Tax_NO")},
          {C(""), D("lbCompname2", 3, "String22"), C("电话"), D("lbTel", 1, "String5")},
          {C("地址"), D("lbAddr", 3, "String8"), C("开户银行、账号"), D("lbBankInfo", 1, "String7")},
          {C("备注"), D("lbRemark", 5, "String11")},
          {C("开票人"), D("lbUserName", 5, "UserName")},
      });
  return d;
}

LabelTexts UsedCarConfirm(const SessionState& state, const IssuedInvoice& invoice) {
  LabelTexts t;
  const TaxpayerLink& p = state.taxpayer;
  const FamilyPreviewTexts& shown = invoice.PreviewTexts;
  const TrecordIn& r = invoice.Record;
  ConfirmVehicleCommon(state, invoice, t);
  t["lbTaxNo"] = p.TaxNo;
  t["lbBankInfo"] = p.CompBank;
  t["lbAddr"] = p.CompAddr;
  t["lbTel"] = p.CompTel;
  t["lbMFMC1"] = shown.BuyerName;
  t["lbMFDZ1"] = shown.BuyerAddr;
  t["lbMFDH1"] = shown.BuyerTel;
  t["lbSFZH1"] = r.CustomerID;
  t["lbMFMC2"] = TrimSpaces(r.ToAddr);
  t["lbMFDZ2"] = TrimSpaces(r.FromAddr);
  t["lbMFDH2"] = TrimSpaces(r.String10);
  t["lbSFZH2"] = TrimSpaces(r.MYFS);
  if (!r.Lines.empty()) {
    t["lbCPZH"] = TrimSpaces(r.Lines[0].ItemNameFull);
    t["lbDJZH"] = r.Lines[0].ProductNo;
    t["lbCJH"] = r.Lines[0].DtlString2;
    t["lbCLLX"] = r.Lines[0].ItemUnit;
  }
  t["lbCPXH"] = TrimSpaces(r.HTNo);
  t["lbCGS"] = TrimSpaces(r.String9);
  t["lbPMDW"] = shown.MarketName;
  t["lbTaxNo2"] = shown.MarketTaxNo;
  t["lbBankInfo2"] = shown.MarketAccount;
  t["lbAddr2"] = shown.MarketAddr;
  t["lbTel2"] = shown.MarketTel;
  t["lbRemark"] = invoice.RemarkLines[0];
  std::tie(t["lbCompname1"], t["lbCompname2"]) = TwoLines(p.TaxpayerName, 30, 30);
  return t;
}

StagedTexts UsedCarStaged(const StagedFamilyHead& h, const TaxpayerRow& taxpayer) {
  StagedTexts s;
  LabelTexts& t = s.labels;
  const StagedUsedCarFields& car = h.usedCar;
  const std::string& memo = h.memo;
  // The entry form packs the remark and the market's data into the memo as
  // fixed-width fields; the layout prints them from columns of their own.
  StagedUsedCarPreview preview;
  preview.remark = Slice(memo, 0, 80);
  preview.marketName = Slice(memo, 80, 160);
  preview.marketAddr = Slice(memo, 160, 200);
  preview.marketTaxNo = Slice(memo, 200, 220);
  preview.marketAccount = Slice(memo, 220, 270);
  preview.marketTel = Slice(memo, 270, 290);
  preview.compTel = taxpayer.Tel;
  preview.compBankAccount = TrimSpaces(taxpayer.Bank) + " " + TrimSpaces(taxpayer.Account);
  preview.compAddr = taxpayer.Addr;
  std::tie(preview.compNameFirst, preview.compNameSecond) = TwoLines(h.compName, 30, 30);
  s.columns = UsedCarPreviewColumnsOf(preview);
  StagedVehicleCommon(h, t);
  t["lbTaxNo"] = TrimSpaces(h.taxNo);
  t["lbBankInfo"] = preview.compBankAccount;
  t["lbAddr"] = taxpayer.Addr;
  t["lbTel"] = taxpayer.Tel;
  t["lbMFMC1"] = TrimSpaces(car.buyerName);
  t["lbMFDZ1"] = TrimSpaces(car.buyerAddr);
  t["lbMFDH1"] = TrimSpaces(car.buyerTel);
  t["lbSFZH1"] = TrimSpaces(h.customerId);
  t["lbMFMC2"] = TrimSpaces(car.sellerName);
  t["lbMFDZ2"] = TrimSpaces(car.sellerAddr);
  t["lbMFDH2"] = TrimSpaces(car.sellerTel);
  t["lbSFZH2"] = TrimSpaces(car.sellerId);
  t["lbCPZH"] = TrimSpaces(car.plateNo);
  t["lbDJZH"] = TrimSpaces(car.registrationNo);
  t["lbCJH"] = TrimSpaces(car.frameNo);
  t["lbCLLX"] = TrimSpaces(car.vehicleType);
  t["lbCPXH"] = TrimSpaces(car.brandModel);
  t["lbCGS"] = TrimSpaces(car.office);
  t["lbPMDW"] = TrimSpaces(preview.marketName);
  t["lbTaxNo2"] = TrimSpaces(preview.marketTaxNo);
  t["lbBankInfo2"] = TrimSpaces(preview.marketAccount);
  t["lbAddr2"] = TrimSpaces(preview.marketAddr);
  t["lbTel2"] = TrimSpaces(preview.marketTel);
  t["lbRemark"] = TrimSpaces(preview.remark);
  t["lbCompname1"] = preview.compNameFirst;
  t["lbCompname2"] = preview.compNameSecond;
  return s;
}

}  // namespace

const FamilyPreview& UsedCarPreview() {
  static const FamilyPreview preview{
      &UsedCarDesc,
      [](const SessionState& state, const IssuedInvoice& invoice, bool) { return UsedCarConfirm(state, invoice); },
      [](const StagedFamilyInvoice& staged, const SessionState&, const TaxpayerRow& taxpayer, bool) {
        return UsedCarStaged(staged.head, taxpayer);
      }};
  return preview;
}

}  // namespace desk
