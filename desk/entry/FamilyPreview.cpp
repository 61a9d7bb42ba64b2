#include "entry/FamilyPreview.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/TradeTypeProfile.h"
#include "text/GbkText.h"
#include "core/Money.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/InvoiceStore.h"
#include "data/StagedFamilyColumns.h"
#include "data/StagedInvoiceStore.h"
#include "data/SystemValues.h"
#include "data/dmMain.h"
#include "entry/exportgoods/ExportGoodsRules.h"
#include "entry/vehicle/VehicleRules.h"
#include "issue/PreviewTexts.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using k7text::Gbk;
using k7text::TrimSpaces;

// One item of a row of the paper picture: a caption printed on the form, or a
// data label, over `span` grid columns.
struct Item {
  const char* caption;  // nullptr for a data label
  const char* name;     // nullptr for an anonymous caption
  int span = 1;
};
Item C(const char* caption, int span = 1) { return {caption, nullptr, span}; }
Item D(const char* name, int span = 1) { return {nullptr, name, span}; }
// A caption the form keeps under a name (titles, column headings).
Item N(const char* name, const char* caption, int span = 1) { return {caption, name, span}; }

using Rows = std::initializer_list<std::initializer_list<Item>>;

// Lays the rows out one grid row each, items left to right; the item lines go
// after row `linesAfter` with the given column names.
PreviewFamilyDesc Describe(PreviewFamily family, int tradeType, const char* suffix, const char* paperTitle,
                           int lineCount, std::initializer_list<const char*> lineColumns, size_t linesAfter,
                           Rows rows) {
  PreviewFamilyDesc d{family,
                      tradeType,
                      std::string("TFrm_ServPreview") + suffix,
                      std::string("Frm_ServPreview") + suffix,
                      paperTitle,
                      lineCount,
                      0,
                      {}};
  int row = 0;
  size_t index = 0;
  auto addLines = [&] {
    for (int line = 1; line <= lineCount; ++line, ++row) {
      int column = 0;
      for (const char* stem : lineColumns) {
        PreviewCell cell;
        cell.name = std::string(stem) + std::to_string(line);
        cell.row = row;
        cell.column = column++;
        cell.lineNo = line;
        d.cells.push_back(cell);
      }
    }
  };
  for (const auto& items : rows) {
    int column = 0;
    for (const Item& item : items) {
      PreviewCell cell;
      cell.name = item.name ? item.name : "";
      cell.caption = item.caption ? item.caption : "";
      cell.isFixed = item.caption != nullptr;
      cell.row = row;
      cell.column = column;
      cell.span = item.span;
      column += item.span;
      d.cells.push_back(cell);
    }
    d.columns = std::max(d.columns, column);
    ++row;
    if (++index == linesAfter) addLines();
  }
  return d;
}

const PreviewFamilyDesc& Purchase() {
  static const PreviewFamilyDesc d = Describe(
      PreviewFamily::Purchase, 5, "ZMSG", "收购发票", 6, {"lbItem", "LBUNIT", "labNum", "labPrice", "lbMoney"}, 8,
      {
          {N("lbTitle", "国家税务局通用机打发票", 6)},
          {N("lbSTitle", "通用机打发票", 6)},
          {C("收购类别"), D("lbSGLB"), D("lbInvDate"), D("lbPrtTest1", 3)},
          {C("机打号码"), D("lbPrtInvNo"), C("机器编号"), D("lbMacNo", 3)},
          {C("付款方名称"), D("lbCompname1", 5)},
          {C(""), D("lbCompname2", 5)},
          {C("付款方识别号"), D("lbTaxNo", 5)},
          {C("项目"), C("单    位"), N("lbNumber", "数量"), N("lbPrice", "单价"), C("金    额")},
          {C("合计金额(大写)"), D("lbTransMoney", 2), C("￥"), D("lbTotalMoney", 2)},
          {C("收款方名称"), D("lbPayUser1", 5)},
          {C(""), D("lbPayUser2", 5)},
          {C("收款方识别号"), D("lbTradeName", 3), D("lbNo", 2)},
          {C("防 伪 码"), D("lbCheckCode", 5)},
          {C("备注："), D("lbMark1", 5)},
          {C(""), D("lbmark2", 5)},
          {C("开票人"), D("lbUserName", 2), C("收款人"), D("LbPayee", 2)},
      });
  return d;
}

const PreviewFamilyDesc& ExportGoods() {
  static const PreviewFamilyDesc d = Describe(
      PreviewFamily::ExportGoods, 4, "ZMHW", "出口商品发票", 4,
      {"LBPRODNO", "lbItem", "LBUNIT", "labNum", "labPrice", "lbMoney"}, 10,
      {
          {N("lbTitle", "国家税务局通用机打发票", 6)},
          {N("lbSTitle", "通用机打发票", 6)},
          {C("日期(Date)"), D("lbRQ"), D("lbInvDate"), D("lbPrtTest1", 3)},
          {C("机打号码"), D("lbPrtInvNo"), C("机器编号"), D("lbMacNo", 3)},
          {C("进口商(Importer)"), D("lbPayUser1", 5)},
          {C(""), D("lbPayUser2", 3), D("lbTradeName", 2)},
          {C("贸易方式(Terms of Trade)"), D("lbMYFS"), C("合同号(S/C No)"), D("lbHTNO"), C("币种(Currency)"),
           D("lbBZ")},
          {C("装船口岸(From)"), D("lbFrom", 2), C("目的地(To)"), D("lbTO", 2)},
          {C("唛头及编号"), C("品名及规格"), C("单 位"), N("LbNumber", "数量"), N("LbPrice", "单价"), C("金额")},
          {C("Marks & Nos"), C("Goods & Specifiction"), C("Unit"), N("LbNumber1", "Quantity"),
           N("LbPrice1", "Unit price"), C("Amount")},
          {C("运保费"), D("lbYBF", 2)},
          {C("(Insurance and Freight)")},
          {C("合计金额(大写)"), D("lbTransMoney", 3), D("lbTotalMoney", 2)},
          {C("销货方(Corporation name)"), D("lbCompname1", 5)},
          {C(""), D("lbCompname2", 5)},
          {C("纳税人识别号"), D("lbTaxNo", 2), C("防 伪 码"), D("lbCheckCode", 2)},
          {C("备注："), D("lbMark1", 5)},
          {C("开票人"), D("lbUserName", 2), C("收款人"), D("LbPayee", 2)},
      });
  return d;
}

// The motor-vehicle and used-car forms print their captions on the paper; the
// picture carries them and no label of the window is a caption.
const PreviewFamilyDesc& MotorVehicle() {
  static const PreviewFamilyDesc d =
      Describe(PreviewFamily::MotorVehicle, 6, "ZMJDC", "机动车销售统一发票", 0, {}, 0,
               {
                   {C("开票日期"), D("lbInvDate"), C("发票代码"), D("lbInvNo"), C("发票号码"), D("lbPrtInvNo")},
                   {C("机器编号"), D("lbMacNo"), C("税控码"), D("lbCheckCode", 2), D("lbPrtTest1", 2)},
                   {C("购货单位(人)"), D("lbPayUser", 3), C("身份证号码/组织机构代码"), D("lbPayUserID")},
                   {C("车辆类型"), D("lbCLLX"), C("厂牌型号"), D("lbCPXH"), C("产地"), D("lbCDXX")},
                   {C("合格证号"), D("lbHGZH"), C("进口证明书号"), D("lbJKZM"), C("商检单号"), D("lbSJDH")},
                   {C("发动机号码"), D("lbFDJH", 2), C("车辆识别代号/车架号码"), D("lbCJH", 2)},
                   {C("价税合计"), D("lbTransMoney", 3), C("小写"), D("lbMoney")},
                   {C("销货单位名称"), D("lbCompname", 3), C("电话"), D("lbTel")},
                   {C("纳税人识别号"), D("lbTaxNo", 3), C("账号"), D("lbAccount")},
                   {C("地址"), D("lbAddr", 3), C("开户银行"), D("lbBankInfo")},
                   {C("增值税税率或征收率"), D("lbZSL"), C("增值税税额"), D("lbZZS"), C("主管税务机关及代码"),
                    D("lbStationName")},
                   {C("不含税价"), D("lbBHSJ"), C("吨位"), D("lbDW"), C("限乘人数"), D("lbXCRS")},
                   {C("开票人"), D("lbUserName"), C(""), C(""), C(""), D("lbStationNo")},
               });
  return d;
}

const PreviewFamilyDesc& UsedCar() {
  static const PreviewFamilyDesc d = Describe(
      PreviewFamily::UsedCar, 7, "ZMESC", "二手车销售统一发票", 0, {}, 0,
      {
          {C("开票日期"), D("lbInvDate"), C("发票代码"), D("lbInvNo"), C("发票号码"), D("lbPrtInvNo")},
          {C("机器编号"), D("lbMacNo"), C("税控码"), D("lbCheckCode", 2), D("lbPrtTest1", 2)},
          {C("买方单位/个人"), D("lbMFMC1", 3), C("单位代码/身份证号码"), D("lbSFZH1")},
          {C("买方单位/个人住址"), D("lbMFDZ1", 3), C("电话"), D("lbMFDH1")},
          {C("卖方单位/个人"), D("lbMFMC2", 3), C("单位代码/身份证号码"), D("lbSFZH2")},
          {C("卖方单位/个人住址"), D("lbMFDZ2", 3), C("电话"), D("lbMFDH2")},
          {C("车牌照号"), D("lbCPZH"), C("登记证号"), D("lbDJZH"), C("车辆类型"), D("lbCLLX")},
          {C("车架号/车辆识别代码"), D("lbCJH"), C("厂牌型号"), D("lbCPXH"), C("转入地车辆管理所名称"), D("lbCGS")},
          {C("车价合计(大写)"), D("lbTransMoney", 3), C("小写"), D("lbMoney")},
          {C("经营、拍卖单位"), D("lbPMDW", 3), C("纳税人识别号"), D("lbTaxNo2")},
          {C("经营、拍卖单位地址"), D("lbAddr2", 3), C("电话"), D("lbTel2")},
          {C("开户银行、账号"), D("lbBankInfo2", 5)},
          {C("二手车市场"), D("lbCompname1", 3), C("纳税人识别号"), D("lbTaxNo")},
          {C(""), D("lbCompname2", 3), C("电话"), D("lbTel")},
          {C("地址"), D("lbAddr", 3), C("开户银行、账号"), D("lbBankInfo")},
          {C("备注"), D("lbRemark", 5)},
          {C("开票人"), D("lbUserName", 5)},
      });
  return d;
}

std::string Printf(const char* format, int decimals, double value) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, decimals, value);
  return buf;
}

size_t DecimalsShown(const std::string& text) {
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : text.size() - point - 1;
}

std::string FirstBytes(std::string text, size_t count) {
  std::string head;
  TakeHeadWithin(static_cast<int>(count), text, head);
  return head;
}

std::string MacNoOfStaged(const std::string& macNo) { return macNo.size() > 4 ? macNo.substr(4, 12) : std::string(); }

// Plain bytes [from, to) of a fixed-width packing; what lies beyond the text
// is empty.
std::string Slice(const std::string& text, size_t from, size_t to) {
  if (from >= text.size()) return {};
  return text.substr(from, std::min(to, text.size()) - from);
}

// A name over two labels: the first `first` bytes, then `second` more (one
// more each where a character would be cut); the rest is not shown.
std::pair<std::string, std::string> TwoLines(std::string text, size_t first, size_t second) {
  std::string a = TakeHeadWhole(first, text);
  std::string b = TakeHeadWhole(second, text);
  return {k7text::TrimRightSpaces(a), k7text::TrimRightSpaces(b)};
}

// "YYYY/MM/DD" of a date text in either order of separators ("2026/12/05",
// "2026-12-05 10:00:00"); empty for anything else.
std::string SlashDate(const std::string& text) {
  int y = 0, m = 0, d = 0;
  const std::string t = TrimSpaces(text);
  if (std::sscanf(t.c_str(), "%4d%*[-/]%2d%*[-/]%2d", &y, &m, &d) != 3) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y, m, d);
  return buf;
}

std::string CategoryText(const std::string& userDtlNo) {
  long long n = -1;
  if (!k7text::ParseWholeNumber(TrimSpaces(userDtlNo), n)) return {};
  static const char* const kTexts[] = {"粮食收购", "农产品收购", "废旧物资收购"};
  return n >= 0 && n <= 2 ? Gbk(kTexts[n]) : std::string();
}

std::string LevyRateText(const Decimal& rate) { return DecimalText(rate) + "%"; }

int64_t Magnitude(int64_t fen) { return fen < 0 ? -fen : fen; }

// A signed amount as the vehicle forms show a red-letter one: "-" and the
// absolute value in shortest text.
std::string Negated(int64_t fen) { return "-" + FenGeneralText(Magnitude(fen)); }

// The quantity of a line about to be issued; the export form keeps the
// line's own decimals where the purchase form shows the shortest text.
std::string ConfirmQuantity(const TInvoiceDTL& line, bool isLineDecimals) {
  const double q = RecordQuantity(line.ItemNum, line.NumDec);
  if (q <= 0.00001) return FixedEight(q);
  if (DecimalsShown(GeneralNumber(q)) >= 2) {
    return isLineDecimals ? Printf("%.*f", std::max(0, std::atoi(line.NumDec.c_str())), q) : GeneralNumber(q);
  }
  return FixedTwo(q);
}

void ConfirmLines(PreviewFamily family, const IssuedInvoice& invoice, LabelTexts& t) {
  const TrecordIn& r = invoice.Record;
  const int lineCount = FamilyDesc(family).lineCount;
  const size_t count = static_cast<size_t>(std::max(0, std::atoi(r.LineCount.c_str())));
  const bool isExport = family == PreviewFamily::ExportGoods;
  for (size_t i = 1; i <= count && i <= static_cast<size_t>(lineCount) && i <= r.Lines.size(); ++i) {
    const TInvoiceDTL& line = r.Lines[i - 1];
    const std::string n = std::to_string(i);
    t["lbItem" + n] = FirstBytes(TrimSpaces(line.ItemName), 40);
    if (RecordFen(line.ItemMoney) == 0) continue;
    t["labNum" + n] = ConfirmQuantity(line, isExport);
    t["labPrice" + n] = RecordFenText(line.ItemPrice);
    t["LBUNIT" + n] = TrimSpaces(line.ItemUnit);
    t["lbMoney" + n] = (invoice.RedLetter ? "-" : "") + RecordFenText(line.ItemMoney);
    if (isExport) t["LBPRODNO" + n] = FirstBytes(TrimSpaces(MarksCellText(line.ProductNo)), 20);
  }
  PreviewDiscountRow discount;
  if (!r.Lines.empty() && MakeDiscountRow(r.Lines[0], invoice.RedLetter, discount)) {
    t["lbItem2"] = Gbk("折扣");
    t["labNum2"] = discount.rate;
    t["labPrice2"] = discount.amount;
    t["lbMoney2"] = discount.amount;
  }
}

void StagedLines(PreviewFamily family, const std::vector<StagedFamilyLine>& lines, LabelTexts& t) {
  const size_t lineCount = static_cast<size_t>(FamilyDesc(family).lineCount);
  for (size_t i = 0; i < lines.size() && i < lineCount; ++i) {
    const StagedFamilyLine& line = lines[i];
    const std::string n = std::to_string(i + 1);
    t["lbItem" + n] = FirstBytes(line.itemName, 40);
    if (family == PreviewFamily::ExportGoods) t["LBPRODNO" + n] = FirstBytes(MarksCellText(line.marks), 20);
    if (line.moneyFen == 0) continue;
    t["labNum" + n] = StagedQuantityText(line.numText, line.num);
    t["labPrice" + n] = FenText(line.priceFen);
    t["LBUNIT" + n] = line.unit;
    t["lbMoney" + n] = FenText(line.moneyFen);
  }
}

// What the purchase and the export form show alike of the invoice about to
// be issued.
void ConfirmCommon(const SessionState& state, const IssuedInvoice& invoice, LabelTexts& t) {
  t["lbTitle"] = InvoiceTitle(state.invoice.RegionTitle);
  t["lbSTitle"] = InvoiceShortTitle(state.invoice.RegionTitle);
  t["lbInvDate"] = MacDateText(state.taxpayer.CurrUserMacTime.MacTime);
  t["lbTransMoney"] = invoice.AmountInWords;
  t["lbTotalMoney"] = FenText(invoice.TotalFen);
  t["lbPrtInvNo"] = invoice.InvNo;
  t["lbTaxNo"] = state.taxpayer.TaxNo;
  t["lbMacNo"] = k7text::LastTwelve(state.taxpayer.MachineNo);
  t["lbUserName"] = invoice.DrawerName;
  t["LbPayee"] = invoice.PayeeName;
  t["lbTradeName"] = TrimSpaces(invoice.Record.CustomerID) + TrimSpaces(invoice.Record.String9);
}

// `customerIdRest`: the customer's number beyond CustomerID, as the family
// keeps it.
void StagedCommon(const StagedFamilyHead& h, const std::string& customerIdRest, LabelTexts& t) {
  t["lbInvDate"] = SlashDate(h.invoiceDate);
  t["lbCheckCode"] = h.checkCode;
  t["lbTransMoney"] = h.amountInWords;
  t["lbTotalMoney"] = FenText(h.moneyFen);
  t["lbPrtInvNo"] = h.invoiceNo;
  t["lbTaxNo"] = h.taxNo;
  t["lbMacNo"] = MacNoOfStaged(h.macNo);
  t["lbUserName"] = h.userName;
  t["LbPayee"] = h.payee;
  t["lbTradeName"] = TrimSpaces(h.customerId) + TrimSpaces(customerIdRest);
}

// The vehicle forms' total including tax, shown only when not 0.
std::string VehicleMoney(int64_t fen, bool isRed) {
  if (fen == 0) return {};
  return (isRed ? "-" : "") + FenText(Magnitude(fen));
}

void ConfirmVehicleCommon(const SessionState& state, const IssuedInvoice& invoice, LabelTexts& t) {
  const TrecordIn& r = invoice.Record;
  long long flag = 0;
  const bool isRed = k7text::ParseWholeNumber(TrimSpaces(r.IssueFlag), flag) && flag == 2;
  t["lbMoney"] = VehicleMoney(r.Lines.empty() ? 0 : RecordFen(r.Lines[0].ItemMoney), isRed);
  t["lbTransMoney"] = invoice.AmountInWords;
  t["lbInvDate"] = MacDateText(state.taxpayer.CurrUserMacTime.MacTime);
  t["lbInvNo"] = invoice.InvCode;
  t["lbPrtInvNo"] = invoice.InvNo;
  t["lbMacNo"] = k7text::LastTwelve(state.taxpayer.MachineNo);
  t["lbUserName"] = invoice.DrawerName;
}

void StagedVehicleCommon(const StagedFamilyHead& h, LabelTexts& t) {
  t["lbMoney"] = VehicleMoney(h.moneyFen, h.isRedLetter);
  t["lbTransMoney"] = h.amountInWords;
  t["lbInvDate"] = SlashDate(h.invoiceDate);
  t["lbCheckCode"] = h.checkCode;
  t["lbInvNo"] = h.invCode;
  t["lbPrtInvNo"] = h.invoiceNo;
  t["lbMacNo"] = MacNoOfStaged(h.macNo);
  t["lbUserName"] = h.userName;
}

LabelTexts PurchaseConfirm(const SessionState& state, const IssuedInvoice& invoice, bool isSwapped) {
  LabelTexts t;
  const TrecordIn& r = invoice.Record;
  ConfirmLines(PreviewFamily::Purchase, invoice, t);
  ConfirmCommon(state, invoice, t);
  std::tie(t["lbNumber"], t["lbPrice"]) = ColumnCaptions(isSwapped);
  t["lbSGLB"] = CategoryText(r.UserDTLNO);
  t["lbNo"] = r.String10;
  t["lbMark1"] = invoice.RemarkLines[0];
  t["lbmark2"] = invoice.RemarkLines[1];
  std::tie(t["lbPayUser1"], t["lbPayUser2"]) = TwoLines(r.Customer, 40, 55);
  std::tie(t["lbCompname1"], t["lbCompname2"]) = TwoLines(state.taxpayer.TaxpayerName, 40, 55);
  return t;
}

StagedTexts PurchaseStaged(const StagedFamilyInvoice& staged, bool isSwapped) {
  StagedTexts s;
  LabelTexts& t = s.labels;
  const StagedFamilyHead& h = staged.head;
  StagedLines(PreviewFamily::Purchase, staged.lines, t);
  StagedCommon(h, h.purchase.customerIdRest, t);
  std::tie(t["lbNumber"], t["lbPrice"]) = ColumnCaptions(isSwapped);
  t["lbSGLB"] = CategoryText(h.purchase.categoryCode);
  t["lbNo"] = h.purchase.partyId;
  std::tie(t["lbMark1"], t["lbmark2"]) = TwoLines(h.memo, 80, 80);
  std::tie(t["lbPayUser1"], t["lbPayUser2"]) = TwoLines(h.customer, 40, 55);
  std::tie(t["lbCompname1"], t["lbCompname2"]) = TwoLines(h.compName, 40, 55);
  StagedPurchasePrint print;
  print.categoryText = t["lbSGLB"];
  print.hasPageTexts = true;
  print.remarks = {t["lbMark1"], t["lbmark2"]};
  print.seller = {t["lbPayUser1"], t["lbPayUser2"]};
  print.taxpayer = {t["lbCompname1"], t["lbCompname2"]};
  print.numberCaption = t["lbNumber"];
  print.priceCaption = t["lbPrice"];
  s.columns = PurchasePrintColumnsOf(print);
  return s;
}

std::pair<std::string, std::string> EnglishCaptions(bool isSwapped) {
  return isSwapped ? std::pair<std::string, std::string>{"Unit price", "Quantity"}
                   : std::pair<std::string, std::string>{"Quantity", "Unit price"};
}

LabelTexts ExportConfirm(const SessionState& state, const IssuedInvoice& invoice, bool isSwapped) {
  LabelTexts t;
  const TrecordIn& r = invoice.Record;
  ConfirmLines(PreviewFamily::ExportGoods, invoice, t);
  ConfirmCommon(state, invoice, t);
  std::tie(t["LbNumber"], t["LbPrice"]) = ColumnCaptions(isSwapped);
  std::tie(t["LbNumber1"], t["LbPrice1"]) = EnglishCaptions(isSwapped);
  t["lbMark1"] = invoice.RemarkLines[0];
  std::tie(t["lbPayUser1"], t["lbPayUser2"]) = TwoLines(r.Customer, 40, 50);
  t["lbFrom"] = TrimSpaces(r.FromAddr);
  t["lbTO"] = TrimSpaces(r.ToAddr);
  t["lbBZ"] = TrimSpaces(r.BZ);
  t["lbHTNO"] = TrimSpaces(r.HTNo);
  t["lbYBF"] = RecordFenText(r.YBF);
  t["lbRQ"] = SlashDate(r.RQ);
  t["lbMYFS"] = TrimSpaces(r.MYFS);
  std::tie(t["lbCompname1"], t["lbCompname2"]) = TwoLines(state.taxpayer.TaxpayerName, 35, 60);
  return t;
}

StagedTexts ExportStaged(const StagedFamilyInvoice& staged, bool isSwapped) {
  StagedTexts s;
  LabelTexts& t = s.labels;
  const StagedFamilyHead& h = staged.head;
  const StagedExportFields& x = h.exportGoods;
  StagedLines(PreviewFamily::ExportGoods, staged.lines, t);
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
  if (isSwapped) std::swap(price, quantity);
  StagedExportPrint print;
  print.hasRemark = true;
  print.remark = t["lbMark1"];
  print.importer = {t["lbPayUser1"], t["lbPayUser2"]};
  print.taxpayer = {t["lbCompname1"], t["lbCompname2"]};
  print.priceCaption = price;
  print.numberCaption = quantity;
  s.columns = ExportPrintColumnsOf(print);
  return s;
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
  return t;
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
  return s;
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

const PreviewFamilyDesc& FamilyDesc(PreviewFamily family) {
  switch (family) {
    case PreviewFamily::Purchase:
      return Purchase();
    case PreviewFamily::ExportGoods:
      return ExportGoods();
    case PreviewFamily::MotorVehicle:
      return MotorVehicle();
    case PreviewFamily::UsedCar:
      break;
  }
  return UsedCar();
}

std::optional<PreviewFamily> FamilyOfTradeType(int tradeType) {
  switch (TradeTypeProfileOf(tradeType).family) {
    case InvoiceFamily::ExportGoods:
      return PreviewFamily::ExportGoods;
    case InvoiceFamily::Purchase:
      return PreviewFamily::Purchase;
    case InvoiceFamily::MotorVehicle:
      return PreviewFamily::MotorVehicle;
    case InvoiceFamily::UsedCar:
      return PreviewFamily::UsedCar;
    case InvoiceFamily::General:
    case InvoiceFamily::None:
      break;
  }
  return std::nullopt;
}

LabelTexts ConfirmTexts(PreviewFamily family, const SessionState& state, const IssuedInvoice& invoice,
                        bool isNumPriceSwapped) {
  switch (family) {
    case PreviewFamily::Purchase:
      return PurchaseConfirm(state, invoice, isNumPriceSwapped);
    case PreviewFamily::ExportGoods:
      return ExportConfirm(state, invoice, isNumPriceSwapped);
    case PreviewFamily::MotorVehicle:
      return MotorConfirm(state, invoice);
    case PreviewFamily::UsedCar:
      break;
  }
  return UsedCarConfirm(state, invoice);
}

StagedTexts StagedInvoiceTexts(PreviewFamily family, const StagedFamilyInvoice& staged, const SessionState& state,
                               const TaxpayerRow& taxpayer, bool isNumPriceSwapped) {
  if (!staged.hasHead) return {};
  switch (family) {
    case PreviewFamily::Purchase:
      return PurchaseStaged(staged, isNumPriceSwapped);
    case PreviewFamily::ExportGoods:
      return ExportStaged(staged, isNumPriceSwapped);
    case PreviewFamily::MotorVehicle:
      return MotorStaged(staged, state);
    case PreviewFamily::UsedCar:
      break;
  }
  return UsedCarStaged(staged.head, taxpayer);
}

int StageFamilyTexts(TDm_Tax& dm, PreviewFamily family, const SessionState& state, bool isNumPriceSwapped,
                     LabelTexts& labels) {
  labels.clear();
  db::RowSet head, lines;
  if (InvoiceStore(dm).ReadTempInvoice(head, lines) != 1) return db::kDbNotOpen;
  UserInfoRow user;
  SystemValues(dm).ReadUserInfo(user);
  StagedTexts staged = StagedInvoiceTexts(family, StagedFamilyRowsOf(head, lines), state,
                                          {user.Bank, user.Account, user.Addr, user.Tel}, isNumPriceSwapped);
  labels = std::move(staged.labels);
  return StagedInvoiceStore(dm).WritePreviewColumns(staged.columns);
}

std::pair<int64_t, int64_t> SplitLevy(int64_t totalFen, const Decimal& levyRatePercent) {
  // The rate on its digits as the entry form holds it, the total divided by
  // it exactly and rounded half up once; the VAT is what is left.
  const auto split = SplitVehiclePrice(totalFen, DecimalText(levyRatePercent));
  const int64_t priceFen = split ? split->priceExclFen : totalFen;
  return {priceFen, totalFen - priceFen};
}

}  // namespace desk
