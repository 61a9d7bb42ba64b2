/*
 * Builds the preview of a purchase invoice from either an issued invoice with its session state or
 * a staged row. One static layout names the labels; each path runs the shared line and common
 * fillers first, then sets the purchase labels by those names. The staged path also derives the
 * print columns from the finished labels. The accessor at the end hands out the layout with both
 * builders.
 */
#include "entry/purchase/PurchasePreview.h"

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

// Both builders write their texts under the label names given here, so renaming one means changing
// it in them too, down to the lower-case m of lbmark2.
const PreviewFamilyDesc& PurchaseDesc() {
  static const PreviewFamilyDesc d = Describe(
      InvoiceFamily::Purchase, 5, "ZMSG", "收购发票", 6, {"lbItem", "LBUNIT", "labNum", "labPrice", "lbMoney"}, 8,
      {
          {N("lbTitle", "国家税务局通用机打发票", 6)},
          {N("lbSTitle", "通用机打发票", 6)},
          {C("收购类别"), D("lbSGLB", 1, "String13"), D("lbInvDate"), D("lbPrtTest1", 3)},
          {C("机打号码"), D("lbPrtInvNo"), C("机器编号"), D("lbMacNo", 3)},
          {C("付款方名称"), D("lbCompname1", 5, "Comp_Name")},
          {C(""), D("lbCompname2", 5)},
          {C("付款方识别号"), D("lbTaxNo", 5, "Tax_NO")},
          {C("项目"), C("单    位"), N("lbNumber", "数量"), N("lbPrice", "单价"), C("金    额")},
          {C("合计金额(大写)"), D("lbTransMoney", 2, "Trans_Money"), C("￥"), D("lbTotalMoney", 2)},
          {C("收款方名称"), D("lbPayUser1", 5, "Customer")},
          {C(""), D("lbPayUser2", 5)},
          {C("收款方识别号"), D("lbTradeName", 3), D("lbNo", 2, "String10")},
          {C("防 伪 码"), D("lbCheckCode", 5, "Check_Code")},
          {C("备注："), D("lbMark1", 5, "String11")},
          {C(""), D("lbmark2", 5, "String12")},
          {C("开票人"), D("lbUserName", 2, "UserName"), C("收款人"), D("LbPayee", 2, "payee")},
      });
  return d;
}

std::string CategoryText(const std::string& userDtlNo) {
  long long n = -1;
  if (!base::text::ParseWholeNumber(TrimSpaces(userDtlNo), n)) return {};
  static const char* const kTexts[] = {"粮食收购", "农产品收购", "废旧物资收购"};
  // "0001" gives index 1, the second text. A number outside the list gives an empty text rather
  // than a failure, and the bounds must change along with kTexts.
  return n >= 0 && n <= 2 ? Gbk(kTexts[n]) : std::string();
}

LabelTexts PurchaseConfirm(const SessionState& state, const IssuedInvoice& invoice, bool isSwapped) {
  LabelTexts t;
  const TrecordIn& r = invoice.Record;
  ConfirmLines(PurchaseDesc(), false, invoice, t);
  ConfirmCommon(state, invoice, t);
  // Set after the shared fillers, so whatever those put under the same names is replaced.
  std::tie(t["lbNumber"], t["lbPrice"]) = ColumnCaptions(isSwapped);
  t["lbSGLB"] = CategoryText(r.UserDTLNO);
  t["lbNo"] = r.String10;
  t["lbMark1"] = invoice.RemarkLines[0];
  t["lbmark2"] = invoice.RemarkLines[1];
  // The seller and the taxpayer print whole, each in its one item.
  t["lbPayUser1"] = base::text::TrimRightSpaces(r.Customer);
  t["lbCompname1"] = base::text::TrimRightSpaces(state.taxpayer.TaxpayerName);
  return t;
}

StagedTexts PurchaseStaged(const StagedFamilyInvoice& staged, bool isSwapped) {
  StagedTexts s;
  LabelTexts& t = s.labels;
  const StagedFamilyHead& h = staged.head;
  StagedLines(PurchaseDesc(), false, staged.lines, t);
  StagedCommon(h, h.purchase.customerIdRest, t);
  std::tie(t["lbNumber"], t["lbPrice"]) = ColumnCaptions(isSwapped);
  t["lbSGLB"] = CategoryText(h.purchase.categoryCode);
  t["lbNo"] = h.purchase.partyId;
  // The memo arrives as one string, unlike the issued invoice's ready-made remark lines, so it is
  // split here.
  std::tie(t["lbMark1"], t["lbmark2"]) = TwoLines(h.memo, 80, 80);
  // The staged row keeps both names over two lines for layouts that print
  // them so; the page prints them whole, and so does the preview.
  t["lbPayUser1"] = base::text::TrimRightSpaces(h.customer);
  t["lbCompname1"] = base::text::TrimRightSpaces(h.compName);
  StagedPurchasePrint print;
  // Reads labels set above, so this block has to stay below them; category, remarks and captions
  // are then identical in the print columns and the preview.
  print.categoryText = t["lbSGLB"];
  print.hasPageTexts = true;
  print.remarks = {t["lbMark1"], t["lbmark2"]};
  std::tie(print.seller.first, print.seller.second) = TwoLines(h.customer, 40, 55);
  std::tie(print.taxpayer.first, print.taxpayer.second) = TwoLines(h.compName, 40, 55);
  print.numberCaption = t["lbNumber"];
  print.priceCaption = t["lbPrice"];
  s.columns = PurchasePrintColumnsOf(print);
  return s;
}

}  // namespace

const FamilyPreview& PurchasePreview() {
  // Built on the first call and shared afterwards, so the returned reference stays valid. The
  // lambda drops the session and taxpayer arguments because the staged head already carries the
  // taxpayer's name.
  static const FamilyPreview preview{&PurchaseDesc, &PurchaseConfirm,
                                     [](const StagedFamilyInvoice& staged, const SessionState&, const TaxpayerRow&,
                                        bool isNumPriceSwapped) { return PurchaseStaged(staged, isNumPriceSwapped); }};
  return preview;
}

}  // namespace desk
