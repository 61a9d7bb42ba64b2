#include "entry/vehicle/VehiclePreview.h"

#include <tuple>
#include <utility>

#include "core/Money.h"
#include "data/StagedFamilyColumns.h"
#include "entry/vehicle/VehicleRules.h"
#include "issue/PreviewTexts.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using base::text::Gbk;
using base::text::TrimSpaces;
using namespace preview;

// The motor-vehicle form prints its captions on the paper; the picture
// carries them and no label of the window is a caption. The tax office's
// code stands beside its name, in the last column, as on the entry form;
// the test mark of row 2 reaches that column too.
const PreviewFamilyDesc& VehicleDesc() {
  static const PreviewFamilyDesc d = Describe(
      InvoiceFamily::MotorVehicle, 6, "ZMJDC", "机动车销售统一发票", 0, {}, 0,
      {
          {C("开票日期"), D("lbInvDate"), C("发票代码"), D("lbInvNo"), C("发票号码"), D("lbPrtInvNo")},
          {C("机器编号"), D("lbMacNo"), C("税控码"), D("lbCheckCode", 2, "Check_Code"), D("lbPrtTest1", 2)},
          {C("购货单位(人)"), D("lbPayUser", 3, "Customer"), C("身份证号码/组织机构代码"),
           D("lbPayUserID", 1, "CustomerID")},
          {C("车辆类型"), D("lbCLLX", 1, "ToAddr"), C("厂牌型号"), D("lbCPXH", 1, "FromAddr"), C("产地"),
           D("lbCDXX", 1, "HTNo")},
          {C("合格证号"), D("lbHGZH", 1, "MYFS"), C("进口证明书号"), D("lbJKZM", 1, "String10"), C("商检单号"),
           D("lbSJDH", 1, "String9")},
          {C("发动机号码"), D("lbFDJH", 2, "DtlString1"), C("车辆识别代号/车架号码"), D("lbCJH", 2, "DtlString2")},
          {C("价税合计"), D("lbTransMoney", 3, "Trans_Money"), C("小写"), D("lbMoney")},
          {C("销货单位名称"), D("lbCompname", 3, "Comp_Name"), C("电话"), D("lbTel", 1, "String5")},
          {C("纳税人识别号"), D("lbTaxNo", 3, "Tax_NO"), C("账号"), D("lbAccount", 1, "String6")},
          {C("地址"), D("lbAddr", 3, "String8"), C("开户银行"), D("lbBankInfo", 1, "String7")},
          {C("增值税税率或征收率"), D("lbZSL", 1, "String1"), C("增值税税额"), D("lbZZS"), C("主管税务机关及代码"),
           D("lbStationName", 1, "String11"), D("lbStationNo", 1, "StationNO")},
          {C("不含税价"), D("lbBHSJ"), C("吨位"), D("lbDW", 1, "DtlString3"), C("限乘人数"),
           D("lbXCRS", 1, "DtlString4")},
          {C("开票人"), D("lbUserName", 1, "UserName"), C(""), C(""), C("")},
      });
  return d;
}

std::string LevyRateText(const Decimal& rate) { return DecimalText(rate) + "%"; }

// The record and the staged row hold the texts padded with blanks to their
// fields' widths (the buyer's 200 bytes); the paper shows them as typed, so
// that a label is only as wide as its text.
LabelTexts AsTyped(LabelTexts t) {
  for (auto& [name, text] : t) text = TrimSpaces(text);
  return t;
}

// A red-letter amount in the vehicle forms: "-" and its absolute value in
// shortest text.
std::string ConfirmVehicleAmount(const std::string& text, bool isRed) {
  return isRed ? Negated(TextToFen(text).value_or(0)) : text;
}

LabelTexts MotorConfirm(const SessionState& state, const IssuedInvoice& invoice) {
  LabelTexts t;
  const TaxpayerLink& p = state.taxpayer;
  const TrecordIn& r = invoice.Record;
  ConfirmVehicleCommon(state, invoice, t);
  t["lbTaxNo"] = p.TaxNo;
  t["lbBankInfo"] = p.CompBank;
  t["lbAddr"] = p.CompAddr;
  t["lbTel"] = p.CompTel;
  t["lbAccount"] = p.CompAccount;
  t["lbStationNo"] = p.StationNo;
  t["lbStationName"] = p.TaxStationName;
  if (!r.Lines.empty()) {
    t["lbFDJH"] = r.Lines[0].ProductNo;
    t["lbCJH"] = r.Lines[0].DtlString2;
    t["lbDW"] = r.Lines[0].ItemUnit;
    t["lbXCRS"] = r.Lines[0].ItemCode;
  }
  t["lbCLLX"] = r.ToAddr;
  t["lbCPXH"] = r.FromAddr;
  t["lbCDXX"] = r.HTNo;
  t["lbHGZH"] = r.MYFS;
  t["lbSJDH"] = r.String9;
  t["lbJKZM"] = r.String10;
  t["lbZSL"] = LevyRateText(p.LevyRate);
  t["lbBHSJ"] = ConfirmVehicleAmount(invoice.PreviewTexts.PriceExclTax, invoice.RedLetter);
  t["lbZZS"] = ConfirmVehicleAmount(invoice.PreviewTexts.VatAmount, invoice.RedLetter);
  t["lbPayUserID"] = r.CustomerID;
  t["lbPayUser"] = r.Customer;
  t["lbCompname"] = p.TaxpayerName;
  return AsTyped(std::move(t));
}

StagedTexts MotorStaged(const StagedFamilyInvoice& staged, const SessionState& state) {
  StagedTexts s;
  LabelTexts& t = s.labels;
  const TaxpayerLink& p = state.taxpayer;
  const StagedFamilyHead& h = staged.head;
  const StagedMotorVehicleFields& v = h.motorVehicle;
  StagedVehicleCommon(h, t);
  t["lbTaxNo"] = h.taxNo;
  t["lbBankInfo"] = p.CompBank;
  t["lbAddr"] = p.CompAddr;
  t["lbTel"] = p.CompTel;
  t["lbAccount"] = p.CompAccount;
  t["lbStationNo"] = p.StationNo;
  t["lbStationName"] = p.TaxStationName;
  if (!staged.lines.empty()) {
    const StagedFamilyLine& line = staged.lines[0];
    t["lbFDJH"] = line.engineNo;
    t["lbCJH"] = line.frameNo;
    t["lbDW"] = line.tonnage;
    t["lbXCRS"] = line.passengers;
  }
  t["lbCLLX"] = v.vehicleType;
  t["lbCPXH"] = v.brandModel;
  t["lbCDXX"] = v.origin;
  t["lbHGZH"] = v.certificateNo;
  t["lbSJDH"] = v.inspectionNo;
  t["lbJKZM"] = v.importCertNo;
  t["lbZSL"] = LevyRateText(p.LevyRate);
  // The total includes the tax: the price is the total over (1 + rate), the
  // VAT what is left, both in whole fen.
  const int64_t totalFen = Magnitude(h.moneyFen);
  auto [priceFen, vatFen] = SplitLevy(totalFen, p.LevyRate);
  // An invoice that carries its own price without tax and rate shows those:
  // the paper says what the collector was sent, whatever the rate is now.
  const int64_t ownPriceFen = Magnitude(v.ownPriceExclFen);
  if (ownPriceFen != 0 && ownPriceFen <= totalFen) {
    priceFen = ownPriceFen;
    vatFen = totalFen - ownPriceFen;
    if (!TrimSpaces(v.ownLevyRate).empty()) t["lbZSL"] = TrimSpaces(v.ownLevyRate) + "%";
  }
  if (h.isRedLetter) {
    t["lbBHSJ"] = Negated(priceFen);
    t["lbZZS"] = Negated(vatFen);
  } else {
    t["lbBHSJ"] = FenText(priceFen);
    t["lbZZS"] = FenText(vatFen);
  }
  t["lbPayUserID"] = h.customerId;
  t["lbPayUser"] = h.customer;
  t["lbCompname"] = h.compName;
  StagedMotorVehiclePrint print;
  print.levyRateText = t["lbZSL"];
  print.priceExclTaxText = t["lbBHSJ"] + Gbk("元");
  print.vatText = t["lbZZS"] + Gbk("元");
  print.compTel = p.CompTel;
  print.compAccount = p.CompAccount;
  print.compBank = p.CompBank;
  print.compAddr = p.CompAddr;
  print.taxStationName = p.TaxStationName;
  s.columns = MotorVehiclePrintColumnsOf(print);
  s.labels = AsTyped(std::move(s.labels));
  return s;
}

}  // namespace

const FamilyPreview& MotorVehiclePreview() {
  static const FamilyPreview preview{
      &VehicleDesc,
      [](const SessionState& state, const IssuedInvoice& invoice, bool) { return MotorConfirm(state, invoice); },
      [](const StagedFamilyInvoice& staged, const SessionState& state, const TaxpayerRow&, bool) {
        return MotorStaged(staged, state);
      }};
  return preview;
}

std::pair<int64_t, int64_t> SplitLevy(int64_t totalFen, const Decimal& levyRatePercent) {
  // The rate on its digits as the entry form holds it, the total divided by
  // it exactly and rounded half up once; the VAT is what is left.
  const auto split = SplitVehiclePrice(totalFen, DecimalText(levyRatePercent));
  const int64_t priceFen = split ? split->priceExclFen : totalFen;
  return {priceFen, totalFen - priceFen};
}

}  // namespace desk
