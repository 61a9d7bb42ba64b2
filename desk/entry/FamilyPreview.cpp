#include "entry/FamilyPreview.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/TradeTypeProfile.h"
#include "text/GbkText.h"
#include "core/Money.h"
#include "data/Dataset.h"
#include "data/InvoiceStore.h"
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

// Money columns come from the database in whole fen; the price column holds
// yuan as a real number, taken to the fen where it is read.
int64_t FenOf(const db::Value& v) {
  if (const int64_t* fen = std::get_if<int64_t>(&v)) return *fen;
  if (const std::string* text = std::get_if<std::string>(&v)) return TextToFen(*text).value_or(0);
  return YuanToFen(db::AsDouble(v));
}

class Row {
 public:
  Row(const db::RowSet& rows, size_t index) : m_rows(rows), m_index(index) {}
  std::string Text(const char* column) const { return db::AsText(m_rows.At(m_index, column)); }
  std::string Trim(const char* column) const { return TrimSpaces(Text(column)); }
  int64_t Fen(const char* column) const { return FenOf(m_rows.At(m_index, column)); }
  const db::Value& Value(const char* column) const { return m_rows.At(m_index, column); }

 private:
  const db::RowSet& m_rows;
  size_t m_index;
};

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

void ConfirmLines(PreviewFamily family, const SessionState& state, LabelTexts& t) {
  const TrecordIn& r = state.invoice.CurRecordIn;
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
    t["lbMoney" + n] = (state.invoice.RedInvoiceMode ? "-" : "") + RecordFenText(line.ItemMoney);
    if (isExport) t["LBPRODNO" + n] = FirstBytes(TrimSpaces(MarksCellText(line.ProductNo)), 20);
  }
  PreviewDiscountRow discount;
  if (!r.Lines.empty() && MakeDiscountRow(r.Lines[0], state.invoice.RedInvoiceMode, discount)) {
    t["lbItem2"] = Gbk("折扣");
    t["labNum2"] = discount.rate;
    t["labPrice2"] = discount.amount;
    t["lbMoney2"] = discount.amount;
  }
}

void StagedLines(PreviewFamily family, const db::RowSet& lines, LabelTexts& t) {
  const size_t lineCount = static_cast<size_t>(FamilyDesc(family).lineCount);
  for (size_t i = 0; i < lines.RowCount() && i < lineCount; ++i) {
    const Row line(lines, i);
    const std::string n = std::to_string(i + 1);
    t["lbItem" + n] = FirstBytes(line.Text("ItemCName"), 40);
    if (family == PreviewFamily::ExportGoods) t["LBPRODNO" + n] = FirstBytes(MarksCellText(line.Text("Product_NO")), 20);
    const int64_t moneyFen = line.Fen("Item_Money");
    if (moneyFen == 0) continue;
    const db::Value& num = line.Value("Item_Num");
    t["labNum" + n] = StagedQuantityText(db::AsText(num), db::AsDouble(num));
    t["labPrice" + n] = FenText(line.Fen("Item_Price"));
    t["LBUNIT" + n] = line.Text("Item_Unit");
    t["lbMoney" + n] = FenText(moneyFen);
  }
}

// What the purchase and the export form show alike of the invoice about to
// be issued.
void ConfirmCommon(const SessionState& state, LabelTexts& t) {
  const IssuingInvoice& inv = state.invoice;
  t["lbTitle"] = InvoiceTitle(inv.RegionTitle);
  t["lbSTitle"] = InvoiceShortTitle(inv.RegionTitle);
  t["lbInvDate"] = MacDateText(state.taxpayer.CurrUserMacTime.MacTime);
  t["lbTransMoney"] = inv.AmountInWords;
  t["lbTotalMoney"] = FenText(inv.InvTotalMoney);
  t["lbPrtInvNo"] = inv.CurInvNo;
  t["lbTaxNo"] = state.taxpayer.TaxNo;
  t["lbMacNo"] = k7text::LastTwelve(state.taxpayer.MachineNo);
  t["lbUserName"] = inv.DrawerName;
  t["LbPayee"] = inv.PayeeName;
  t["lbTradeName"] = TrimSpaces(inv.CurRecordIn.CustomerID) + TrimSpaces(inv.CurRecordIn.String9);
}

void StagedCommon(const Row& h, LabelTexts& t) {
  t["lbInvDate"] = SlashDate(h.Text("Invoice_Date"));
  t["lbCheckCode"] = h.Text("Check_Code");
  t["lbTransMoney"] = h.Text("Trans_Money");
  t["lbTotalMoney"] = FenText(h.Fen("Invoice_Money"));
  t["lbPrtInvNo"] = h.Text("Invoice_NO");
  t["lbTaxNo"] = h.Text("Tax_NO");
  t["lbMacNo"] = MacNoOfStaged(h.Text("MAC_NO"));
  t["lbUserName"] = h.Text("UserName");
  t["LbPayee"] = h.Text("payee");
  t["lbTradeName"] = h.Trim("CustomerID") + h.Trim("String9");
}

// The vehicle forms' total including tax, shown only when not 0.
std::string VehicleMoney(int64_t fen, bool isRed) {
  if (fen == 0) return {};
  return (isRed ? "-" : "") + FenText(Magnitude(fen));
}

void ConfirmVehicleCommon(const SessionState& state, LabelTexts& t) {
  const IssuingInvoice& inv = state.invoice;
  const TrecordIn& r = inv.CurRecordIn;
  long long flag = 0;
  const bool isRed = k7text::ParseWholeNumber(TrimSpaces(r.IssueFlag), flag) && flag == 2;
  t["lbMoney"] = VehicleMoney(r.Lines.empty() ? 0 : RecordFen(r.Lines[0].ItemMoney), isRed);
  t["lbTransMoney"] = inv.AmountInWords;
  t["lbInvDate"] = MacDateText(state.taxpayer.CurrUserMacTime.MacTime);
  t["lbInvNo"] = inv.CurInvCode;
  t["lbPrtInvNo"] = inv.CurInvNo;
  t["lbMacNo"] = k7text::LastTwelve(state.taxpayer.MachineNo);
  t["lbUserName"] = inv.DrawerName;
}

void StagedVehicleCommon(const Row& h, LabelTexts& t) {
  const bool isRed = db::AsInt(h.Value("Invoice_Type")) == 2;
  t["lbMoney"] = VehicleMoney(h.Fen("Invoice_Money"), isRed);
  t["lbTransMoney"] = h.Text("Trans_Money");
  t["lbInvDate"] = SlashDate(h.Text("Invoice_Date"));
  t["lbCheckCode"] = h.Text("Check_Code");
  t["lbInvNo"] = h.Text("Inv_No");
  t["lbPrtInvNo"] = h.Text("Invoice_NO");
  t["lbMacNo"] = MacNoOfStaged(h.Text("MAC_NO"));
  t["lbUserName"] = h.Text("UserName");
}

LabelTexts PurchaseConfirm(const SessionState& state, bool isSwapped) {
  LabelTexts t;
  const TrecordIn& r = state.invoice.CurRecordIn;
  ConfirmLines(PreviewFamily::Purchase, state, t);
  ConfirmCommon(state, t);
  std::tie(t["lbNumber"], t["lbPrice"]) = ColumnCaptions(isSwapped);
  t["lbSGLB"] = CategoryText(r.UserDTLNO);
  t["lbNo"] = r.String10;
  t["lbMark1"] = state.invoice.RemarkLines[0];
  t["lbmark2"] = state.invoice.RemarkLines[1];
  std::tie(t["lbPayUser1"], t["lbPayUser2"]) = TwoLines(r.Customer, 40, 55);
  std::tie(t["lbCompname1"], t["lbCompname2"]) = TwoLines(state.taxpayer.TaxpayerName, 40, 55);
  return t;
}

StagedTexts PurchaseStaged(const Row& h, const db::RowSet& lines, bool isSwapped) {
  StagedTexts s;
  LabelTexts& t = s.labels;
  StagedLines(PreviewFamily::Purchase, lines, t);
  StagedCommon(h, t);
  std::tie(t["lbNumber"], t["lbPrice"]) = ColumnCaptions(isSwapped);
  t["lbSGLB"] = CategoryText(h.Text("UserDTLNO"));
  t["lbNo"] = h.Text("String10");
  std::tie(t["lbMark1"], t["lbmark2"]) = TwoLines(h.Text("Memo1"), 80, 80);
  std::tie(t["lbPayUser1"], t["lbPayUser2"]) = TwoLines(h.Text("Customer"), 40, 55);
  std::tie(t["lbCompname1"], t["lbCompname2"]) = TwoLines(h.Text("Comp_Name"), 40, 55);
  s.columns = {{"String11", t["lbMark1"]},   {"String12", t["lbmark2"]},    {"String1", t["lbPayUser1"]},
               {"String2", t["lbPayUser2"]}, {"String4", t["lbCompname1"]}, {"String5", t["lbCompname2"]},
               {"String13", t["lbSGLB"]},    {"String8", t["lbNumber"]},    {"String3", t["lbPrice"]}};
  return s;
}

std::pair<std::string, std::string> EnglishCaptions(bool isSwapped) {
  return isSwapped ? std::pair<std::string, std::string>{"Unit price", "Quantity"}
                   : std::pair<std::string, std::string>{"Quantity", "Unit price"};
}

LabelTexts ExportConfirm(const SessionState& state, bool isSwapped) {
  LabelTexts t;
  const TrecordIn& r = state.invoice.CurRecordIn;
  ConfirmLines(PreviewFamily::ExportGoods, state, t);
  ConfirmCommon(state, t);
  std::tie(t["LbNumber"], t["LbPrice"]) = ColumnCaptions(isSwapped);
  std::tie(t["LbNumber1"], t["LbPrice1"]) = EnglishCaptions(isSwapped);
  t["lbMark1"] = state.invoice.RemarkLines[0];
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

StagedTexts ExportStaged(const Row& h, const db::RowSet& lines, bool isSwapped) {
  StagedTexts s;
  LabelTexts& t = s.labels;
  StagedLines(PreviewFamily::ExportGoods, lines, t);
  StagedCommon(h, t);
  std::tie(t["LbNumber"], t["LbPrice"]) = ColumnCaptions(isSwapped);
  std::tie(t["LbNumber1"], t["LbPrice1"]) = EnglishCaptions(isSwapped);
  t["lbMark1"] = h.Text("Memo1");
  std::tie(t["lbPayUser1"], t["lbPayUser2"]) = TwoLines(h.Text("Customer"), 40, 50);
  t["lbFrom"] = h.Text("FromAddr");
  t["lbTO"] = h.Text("ToAddr");
  t["lbBZ"] = h.Text("BZ");
  t["lbHTNO"] = h.Text("HTNo");
  t["lbYBF"] = FenGeneralText(h.Fen("YBF"));
  t["lbRQ"] = SlashDate(h.Text("RQ"));
  t["lbMYFS"] = h.Text("MYFS");
  std::tie(t["lbCompname1"], t["lbCompname2"]) = TwoLines(h.Text("Comp_Name"), 35, 60);
  std::string price = Gbk("单价Price"), quantity = Gbk("数量Qty");
  if (isSwapped) std::swap(price, quantity);
  s.columns = {{"String11", t["lbMark1"]},    {"String1", t["lbPayUser1"]},  {"String2", t["lbPayUser2"]},
               {"String4", t["lbCompname1"]}, {"String5", t["lbCompname2"]}, {"String3", price},
               {"String8", quantity}};
  return s;
}

// A red-letter amount in the vehicle forms: "-" and its absolute value in
// shortest text.
std::string ConfirmVehicleAmount(const std::string& text, bool isRed) {
  return isRed ? Negated(TextToFen(text).value_or(0)) : text;
}

LabelTexts MotorConfirm(const SessionState& state) {
  LabelTexts t;
  const TaxpayerLink& p = state.taxpayer;
  const TrecordIn& r = state.invoice.CurRecordIn;
  ConfirmVehicleCommon(state, t);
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
  t["lbBHSJ"] = ConfirmVehicleAmount(state.invoice.JdcPriceExclTax, state.invoice.RedInvoiceMode);
  t["lbZZS"] = ConfirmVehicleAmount(state.invoice.JdcVatAmount, state.invoice.RedInvoiceMode);
  t["lbPayUserID"] = r.CustomerID;
  t["lbPayUser"] = r.Customer;
  t["lbCompname"] = p.TaxpayerName;
  return t;
}

StagedTexts MotorStaged(const Row& h, const db::RowSet& lines, const SessionState& state) {
  StagedTexts s;
  LabelTexts& t = s.labels;
  const TaxpayerLink& p = state.taxpayer;
  StagedVehicleCommon(h, t);
  t["lbTaxNo"] = h.Text("Tax_NO");
  t["lbBankInfo"] = p.CompBank;
  t["lbAddr"] = p.CompAddr;
  t["lbTel"] = p.CompTel;
  t["lbAccount"] = p.CompAccount;
  t["lbStationNo"] = p.StationNo;
  t["lbStationName"] = p.TaxStationName;
  if (lines.RowCount() > 0) {
    const Row line(lines, 0);
    t["lbFDJH"] = line.Text("DtlString1");
    t["lbCJH"] = line.Text("DtlString2");
    t["lbDW"] = line.Text("DtlString3");
    t["lbXCRS"] = line.Text("DtlString4");
  }
  t["lbCLLX"] = h.Text("ToAddr");
  t["lbCPXH"] = h.Text("FromAddr");
  t["lbCDXX"] = h.Text("HTNo");
  t["lbHGZH"] = h.Text("MYFS");
  t["lbSJDH"] = h.Text("String9");
  t["lbJKZM"] = h.Text("String10");
  t["lbZSL"] = LevyRateText(p.LevyRate);
  // The total includes the tax: the price is the total over (1 + rate), the
  // VAT what is left, both in whole fen.
  const int64_t totalFen = Magnitude(h.Fen("Invoice_Money"));
  auto [priceFen, vatFen] = SplitLevy(totalFen, p.LevyRate);
  // An invoice that carries its own price without tax and rate shows those:
  // the paper says what the collector was sent, whatever the rate is now.
  const int64_t ownPriceFen = Magnitude(h.Fen("YBF"));
  if (ownPriceFen != 0 && ownPriceFen <= totalFen) {
    priceFen = ownPriceFen;
    vatFen = totalFen - ownPriceFen;
    if (!h.Trim("BZ").empty()) t["lbZSL"] = h.Trim("BZ") + "%";
  }
  if (db::AsInt(h.Value("Invoice_Type")) == 2) {
    t["lbBHSJ"] = Negated(priceFen);
    t["lbZZS"] = Negated(vatFen);
  } else {
    t["lbBHSJ"] = FenText(priceFen);
    t["lbZZS"] = FenText(vatFen);
  }
  t["lbPayUserID"] = h.Text("CustomerID");
  t["lbPayUser"] = h.Text("Customer");
  t["lbCompname"] = h.Text("Comp_Name");
  s.columns = {{"String1", t["lbZSL"]}, {"String2", t["lbBHSJ"] + Gbk("元")}, {"String4", t["lbZZS"] + Gbk("元")},
               {"String5", p.CompTel},  {"String6", p.CompAccount},           {"String7", p.CompBank},
               {"String8", p.CompAddr}, {"String11", p.TaxStationName}};
  return s;
}

LabelTexts UsedCarConfirm(const SessionState& state) {
  LabelTexts t;
  const TaxpayerLink& p = state.taxpayer;
  const IssuingInvoice& inv = state.invoice;
  const TrecordIn& r = inv.CurRecordIn;
  ConfirmVehicleCommon(state, t);
  t["lbTaxNo"] = p.TaxNo;
  t["lbBankInfo"] = p.CompBank;
  t["lbAddr"] = p.CompAddr;
  t["lbTel"] = p.CompTel;
  t["lbMFMC1"] = inv.EscBuyerName;
  t["lbMFDZ1"] = inv.EscBuyerAddr;
  t["lbMFDH1"] = inv.EscBuyerTel;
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
  t["lbPMDW"] = inv.EscMarketName;
  t["lbTaxNo2"] = inv.EscMarketTaxNo;
  t["lbBankInfo2"] = inv.EscMarketAccount;
  t["lbAddr2"] = inv.EscMarketAddr;
  t["lbTel2"] = inv.EscMarketTel;
  t["lbRemark"] = inv.RemarkLines[0];
  std::tie(t["lbCompname1"], t["lbCompname2"]) = TwoLines(p.TaxpayerName, 30, 30);
  return t;
}

StagedTexts UsedCarStaged(const Row& h, const TaxpayerRow& taxpayer) {
  StagedTexts s;
  LabelTexts& t = s.labels;
  const std::string memo = h.Text("Memo1");
  const std::string bank = TrimSpaces(taxpayer.Bank) + " " + TrimSpaces(taxpayer.Account);
  std::pair<std::string, std::string> name = TwoLines(h.Text("Comp_Name"), 30, 30);
  // The entry form packs the remark and the market's data into the memo as
  // fixed-width fields; the layout prints them from columns of their own.
  s.columns = {{"String11", Slice(memo, 0, 80)},
               {"String18", Slice(memo, 80, 160)},
               {"String20", Slice(memo, 160, 200)},
               {"String19", Slice(memo, 200, 220)},
               {"String4", Slice(memo, 220, 270)},
               {"String17", Slice(memo, 270, 290)},
               {"String5", taxpayer.Tel},
               {"String7", bank},
               {"String8", taxpayer.Addr},
               {"String21", name.first},
               {"String22", name.second}};
  auto written = [&](const char* column) {
    for (const auto& [c, v] : s.columns)
      if (c == column) return TrimSpaces(v);
    return std::string();
  };
  StagedVehicleCommon(h, t);
  t["lbTaxNo"] = h.Trim("Tax_NO");
  t["lbBankInfo"] = bank;
  t["lbAddr"] = taxpayer.Addr;
  t["lbTel"] = taxpayer.Tel;
  t["lbMFMC1"] = h.Trim("String1");
  t["lbMFDZ1"] = h.Trim("String2");
  t["lbMFDH1"] = h.Trim("String3");
  t["lbSFZH1"] = h.Trim("CustomerID");
  t["lbMFMC2"] = h.Trim("ToAddr");
  t["lbMFDZ2"] = h.Trim("FromAddr");
  t["lbMFDH2"] = h.Trim("String10");
  t["lbSFZH2"] = h.Trim("MYFS");
  t["lbCPZH"] = h.Trim("String14");
  t["lbDJZH"] = h.Trim("String13");
  t["lbCJH"] = h.Trim("String12");
  t["lbCLLX"] = h.Trim("String15");
  t["lbCPXH"] = h.Trim("HTNo");
  t["lbCGS"] = h.Trim("String9");
  t["lbPMDW"] = written("String18");
  t["lbTaxNo2"] = written("String19");
  t["lbBankInfo2"] = written("String4");
  t["lbAddr2"] = written("String20");
  t["lbTel2"] = written("String17");
  t["lbRemark"] = written("String11");
  t["lbCompname1"] = name.first;
  t["lbCompname2"] = name.second;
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

LabelTexts ConfirmTexts(PreviewFamily family, const SessionState& state, bool isNumPriceSwapped) {
  switch (family) {
    case PreviewFamily::Purchase:
      return PurchaseConfirm(state, isNumPriceSwapped);
    case PreviewFamily::ExportGoods:
      return ExportConfirm(state, isNumPriceSwapped);
    case PreviewFamily::MotorVehicle:
      return MotorConfirm(state);
    case PreviewFamily::UsedCar:
      break;
  }
  return UsedCarConfirm(state);
}

StagedTexts StagedInvoiceTexts(PreviewFamily family, const db::RowSet& head, const db::RowSet& lines,
                               const SessionState& state, const TaxpayerRow& taxpayer, bool isNumPriceSwapped) {
  if (head.RowCount() == 0) return {};
  const Row h(head, 0);
  switch (family) {
    case PreviewFamily::Purchase:
      return PurchaseStaged(h, lines, isNumPriceSwapped);
    case PreviewFamily::ExportGoods:
      return ExportStaged(h, lines, isNumPriceSwapped);
    case PreviewFamily::MotorVehicle:
      return MotorStaged(h, lines, state);
    case PreviewFamily::UsedCar:
      break;
  }
  return UsedCarStaged(h, taxpayer);
}

int StageFamilyTexts(TDm_Tax& dm, PreviewFamily family, const SessionState& state, bool isNumPriceSwapped,
                     LabelTexts& labels) {
  labels.clear();
  db::RowSet head, lines;
  if (InvoiceStore(dm).ReadTempInvoice(head, lines) != 1) return db::kDbNotOpen;
  UserInfoRow user;
  SystemValues(dm).ReadUserInfo(user);
  StagedTexts staged =
      StagedInvoiceTexts(family, head, lines, state, {user.Bank, user.Account, user.Addr, user.Tel}, isNumPriceSwapped);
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
