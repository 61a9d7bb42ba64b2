/*
 * Describes the export-goods paper and fills its labels from two sources: an invoice about to be
 * confirmed and an invoice already staged. The description names the labels, and both fillers
 * write their texts under those names. Each filler runs the shared line and common fillers first
 * and then sets the export fields. The staged filler also derives the print columns from the
 * labels it has just set, so paper and preview split long names alike. ExportGoodsPreview hands
 * all of this out as one object.
 */
#include "entry/exportgoods/ExportGoodsPreview.h"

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

// Built on the first call and kept for the life of the program. Renaming a label here means
// renaming it in ExportConfirm and ExportStaged too, which address labels by these strings.
const PreviewFamilyDesc& ExportGoodsDesc() {
  static const PreviewFamilyDesc d = Describe(
      InvoiceFamily::ExportGoods, 4, "ZMHW", "出口商品发票", 4,
      {"LBPRODNO", "lbItem", "LBUNIT", "labNum", "labPrice", "lbMoney"}, 10,
      {
          {N("lbTitle", "国家税务局通用机打发票", 6)},
          {N("lbSTitle", "通用机打发票", 6)},
          {C("日期(Date)"), D("lbRQ", 1, "RQ"), D("lbInvDate"), D("lbPrtTest1", 3)},
          {C("机打号码"), D("lbPrtInvNo"), C("机器编号"), D("lbMacNo", 3)},
          {C("进口商(Importer)"), D("lbPayUser1", 5, "String1")},
          {C(""), D("lbPayUser2", 3, "String2"), D("lbTradeName", 2)},
          {C("贸易方式(Terms of Trade)"), D("lbMYFS", 1, "MYFS"), C("合同号(S/C No)"), D("lbHTNO", 1, "HTNo"),
           C("币种(Currency)"), D("lbBZ", 1, "BZ")},
          {C("装船口岸(From)"), D("lbFrom", 2, "FromAddr"), C("目的地(To)"), D("lbTO", 2, "ToAddr")},
          {C("唛头及编号"), C("品名及规格"), C("单 位"), N("LbNumber", "数量"), N("LbPrice", "单价"), C("金额")},
          {C("Marks & Nos"), C("Goods & Specifiction"), C("Unit"), N("LbNumber1", "Quantity"),
           N("LbPrice1", "Unit price"), C("Amount")},
          {C("运保费"), D("lbYBF", 2)},
          {C("(Insurance and Freight)")},
          {C("合计金额(大写)"), D("lbTransMoney", 3, "Trans_Money"), D("lbTotalMoney", 2)},
          {C("销货方(Corporation name)"), D("lbCompname1", 5, "String4")},
          {C(""), D("lbCompname2", 5, "String5")},
          {C("纳税人识别号"), D("lbTaxNo", 2, "Tax_NO"), C("防 伪 码"), D("lbCheckCode", 2, "Check_Code")},
          {C("备注："), D("lbMark1", 5, "String11")},
          {C("开票人"), D("lbUserName", 2, "UserName"), C("收款人"), D("LbPayee", 2, "payee")},
      });
  return d;
}

// The first text belongs to LbNumber1 and the second to LbPrice1, named after their place on the
// paper and not their content: when swapped, LbNumber1 reads "Unit price".
std::pair<std::string, std::string> EnglishCaptions(bool isSwapped) {
  return isSwapped ? std::pair<std::string, std::string>{"Unit price", "Quantity"}
                   : std::pair<std::string, std::string>{"Quantity", "Unit price"};
}

LabelTexts ExportConfirm(const SessionState& state, const IssuedInvoice& invoice, bool isSwapped) {
  LabelTexts t;
  const TrecordIn& r = invoice.Record;
  // The shared fillers go first, so where they set a label that is also set below, the export
  // value is the one that remains.
  ConfirmLines(ExportGoodsDesc(), true, invoice, t);
  ConfirmCommon(state, invoice, t);
  // std::tie holds both references at once, so LabelTexts must keep the first one valid while the
  // second label is inserted.
  std::tie(t["LbNumber"], t["LbPrice"]) = ColumnCaptions(isSwapped);
  std::tie(t["LbNumber1"], t["LbPrice1"]) = EnglishCaptions(isSwapped);
  t["lbMark1"] = invoice.RemarkLines[0];
  // The widths 40 and 50 here, and 35 and 60 for the taxpayer below, are the ones ExportPrint uses
  // for the print fields; change them together or the preview breaks lines elsewhere than the
  // print.
  std::tie(t["lbPayUser1"], t["lbPayUser2"]) = TwoLines(r.Customer, 40, 50);
  t["lbFrom"] = TrimSpaces(r.FromAddr);
  t["lbTO"] = TrimSpaces(r.ToAddr);
  t["lbBZ"] = TrimSpaces(r.BZ);
  t["lbHTNO"] = TrimSpaces(r.HTNo);
  // The record carries freight as a text of fen, as FillExportFields writes it, whereas the staged
  // row below holds a number; hence the two different conversions.
  t["lbYBF"] = RecordFenText(r.YBF);
  t["lbRQ"] = SlashDate(r.RQ);
  t["lbMYFS"] = TrimSpaces(r.MYFS);
  std::tie(t["lbCompname1"], t["lbCompname2"]) = TwoLines(state.taxpayer.TaxpayerName, 35, 60);
  return t;
}

StagedTexts ExportStaged(const StagedFamilyInvoice& staged, bool isSwapped) {
  StagedTexts s;
  // An alias into the result: whatever is written to t is returned with s.
  LabelTexts& t = s.labels;
  const StagedFamilyHead& h = staged.head;
  const StagedExportFields& x = h.exportGoods;
  StagedLines(ExportGoodsDesc(), true, staged.lines, t);
  StagedCommon(h, x.customerIdRest, t);
  std::tie(t["LbNumber"], t["LbPrice"]) = ColumnCaptions(isSwapped);
  std::tie(t["LbNumber1"], t["LbPrice1"]) = EnglishCaptions(isSwapped);
  t["lbMark1"] = h.memo;
  std::tie(t["lbPayUser1"], t["lbPayUser2"]) = TwoLines(h.customer, 40, 50);
  t["lbFrom"] = x.fromPort;
  t["lbTO"] = x.destination;
  t["lbBZ"] = x.currency;
  t["lbHTNO"] = x.contractNo;
  t["lbYBF"] = FenGeneralText(x.freightFen);
  t["lbRQ"] = SlashDate(x.date);
  t["lbMYFS"] = x.termsOfTrade;
  std::tie(t["lbCompname1"], t["lbCompname2"]) = TwoLines(h.compName, 35, 60);
  std::string price = Gbk("单价Price"), quantity = Gbk("数量Qty");
  // After the swap the variable price holds the quantity caption. priceCaption therefore means the
  // caption at the price column's place, the same sense as String3 in ExportPrint.
  if (isSwapped) std::swap(price, quantity);
  StagedExportPrint print;
  print.hasRemark = true;
  // Reads back labels set above, so this block has to stay after them; moved up, it would stage
  // empty texts.
  print.remark = t["lbMark1"];
  print.importer = {t["lbPayUser1"], t["lbPayUser2"]};
  print.taxpayer = {t["lbCompname1"], t["lbCompname2"]};
  print.priceCaption = price;
  print.numberCaption = quantity;
  s.columns = ExportPrintColumnsOf(print);
  return s;
}

}  // namespace

const FamilyPreview& ExportGoodsPreview() {
  // The lambda only adapts the signature: a staged invoice already carries what its labels need,
  // so the session state and the payer row are dropped.
  static const FamilyPreview preview{&ExportGoodsDesc, &ExportConfirm,
                                     [](const StagedFamilyInvoice& staged, const SessionState&, const TaxpayerRow&,
                                        bool isNumPriceSwapped) { return ExportStaged(staged, isNumPriceSwapped); }};
  return preview;
}

}  // namespace desk
