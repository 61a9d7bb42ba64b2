#include "data/PrintLayouts.h"

#include <span>

#include "core/TradeTypeProfile.h"
#include "text/Gbk.h"

namespace desk::db {

namespace {

// One printed item of the default layout; texts in UTF-8.
struct DefaultItem {
  const char* fieldName;
  const char* descript;
  double topMm;
  double leftMm;
  int fieldWidth;  // GBK bytes
  int fontSize;    // points
  bool isDetail;
  bool isLeft;
  const char* prefix;
};

// The small page's items (trade type 13, the 191 x 112 mm form): the header
// block, the totals below its three item lines and the line columns, each
// item's box inside the page.
constexpr DefaultItem kCommonItems[] = {
    {"测试票，不可报销！", "测试票标记", 8, 70, 0, 12, false, true, ""},
    {"Invoice_NO", "发票号码", 15, 150, 8, 10, false, true, ""},
    {"Invoice_Date", "开票日期", 22, 30, 20, 10, false, true, ""},
    {"MAC_NO", "机器编号", 22, 130, 12, 10, false, true, ""},
    {"Customer", "付款单位", 30, 30, 60, 10, false, true, ""},
    {"Trans_Money", "合计金额(大写)", 68, 40, 60, 10, false, true, ""},
    {"Invoice_Money", "合计金额(小写)", 68, 146, 20, 10, false, false, ""},
    {"Comp_Name", "收款单位", 76, 30, 60, 10, false, true, ""},
    {"Tax_NO", "税务登记号", 84, 30, 30, 10, false, true, ""},
    {"Check_Code", "防伪码", 92, 110, 30, 10, false, true, ""},
    {"UserName", "开票人", 100, 110, 20, 10, false, true, "开票人："},
    {"ItemCName", "项目名称", 42, 15, 40, 10, true, true, ""},
    {"Item_Unit", "单位", 42, 87, 8, 10, true, true, ""},
    {"Item_Num", "数量", 42, 101, 12, 10, true, false, ""},
    {"Item_Price", "单价", 42, 123, 12, 10, true, false, ""},
    {"Item_Money", "金额", 42, 146, 20, 10, true, false, ""},
};

// Where those items stood while the small page was taken for 241 x 139.7 mm:
// the last rows lay below the form's edge. A layout still wholly so is moved
// to the form (MendSmallPage).
constexpr DefaultItem kWideSmallPageItems[] = {
    {"测试票，不可报销！", "测试票标记", 8, 90, 0, 12, false, true, ""},
    {"Invoice_NO", "发票号码", 15, 180, 8, 10, false, true, ""},
    {"Invoice_Date", "开票日期", 22, 30, 20, 10, false, true, ""},
    {"MAC_NO", "机器编号", 22, 150, 12, 10, false, true, ""},
    {"Customer", "付款单位", 30, 30, 60, 10, false, true, ""},
    {"Trans_Money", "合计金额(大写)", 90, 40, 60, 10, false, true, ""},
    {"Invoice_Money", "合计金额(小写)", 90, 170, 20, 10, false, false, ""},
    {"Comp_Name", "收款单位", 100, 30, 60, 10, false, true, ""},
    {"Tax_NO", "税务登记号", 108, 30, 30, 10, false, true, ""},
    {"Check_Code", "防伪码", 115, 150, 30, 10, false, true, ""},
    {"UserName", "开票人", 122, 150, 20, 10, false, true, "开票人："},
    {"ItemCName", "项目名称", 45, 20, 40, 10, true, true, ""},
    {"Item_Unit", "单位", 45, 90, 8, 10, true, true, ""},
    {"Item_Num", "数量", 45, 105, 12, 10, true, false, ""},
    {"Item_Price", "单价", 45, 130, 12, 10, true, false, ""},
    {"Item_Money", "金额", 45, 165, 20, 10, true, false, ""},
    {"Memo1", "备注", 100, 120, 40, 9, false, true, "备注："},
};

// The same items placed for the roll-sized pages (57 and 76 mm wide): one
// column of header lines, the item lines in narrow columns. The wide
// positions would fall beyond the paper's edge there.
constexpr DefaultItem kNarrowItems[] = {
    {"测试票，不可报销！", "测试票标记", 4, 5, 0, 9, false, true, ""},
    {"Invoice_NO", "发票号码", 10, 5, 8, 9, false, true, "发票号码："},
    {"Invoice_Date", "开票日期", 15, 5, 20, 9, false, true, "开票日期："},
    {"MAC_NO", "机器编号", 20, 5, 12, 9, false, true, "机器编号："},
    {"Customer", "付款单位", 25, 5, 40, 9, false, true, "付款单位："},
    {"Trans_Money", "合计金额(大写)", 75, 5, 40, 9, false, true, "合计(大写)："},
    {"Invoice_Money", "合计金额(小写)", 80, 5, 12, 9, false, true, "合计(小写)："},
    {"Comp_Name", "收款单位", 85, 5, 40, 9, false, true, "收款单位："},
    {"Tax_NO", "税务登记号", 90, 5, 20, 9, false, true, "税号："},
    {"Check_Code", "防伪码", 95, 5, 24, 9, false, true, "税控码："},
    {"UserName", "开票人", 100, 5, 20, 9, false, true, "开票人："},
    {"ItemCName", "项目名称", 35, 2, 12, 9, true, true, ""},
    {"Item_Unit", "单位", 35, 22, 4, 9, true, true, ""},
    {"Item_Num", "数量", 35, 28, 6, 9, true, false, ""},
    {"Item_Price", "单价", 35, 38, 7, 9, true, false, ""},
    {"Item_Money", "金额", 35, 50, 9, 9, true, false, ""},
};
// Pages narrower than this take the narrow items.
constexpr double kNarrowPageMm = 100;

// The small page (trade type 13) takes the common items, its remark and
// what its preview shows beside them: the trade name's two parts on the
// row above the date, the payee left of the drawer.
constexpr DefaultItem kThirteenItems[] = {
    {"Memo1", "备注", 84, 110, 40, 9, false, true, "备注："},
    {"CustomerID", "行业分类", 15, 30, 20, 9, false, true, ""},
    {"String9", "行业名称", 15, 65, 30, 9, false, true, ""},
    {"payee", "收款人", 100, 30, 20, 10, false, true, "收款人："},
};

// The page families print what their previews show, each item in the box its
// paper has for it. Items are 9 point, so a GBK byte takes about 1.6 mm: the
// widths below keep every item's box clear of its neighbours'.

// General invoice on the 210 x 139.7 mm form.
constexpr DefaultItem kGeneralItems[] = {
    {"测试票，不可报销！", "测试票标记", 6, 80, 0, 12, false, true, ""},
    {"Inv_No", "发票代码", 12, 150, 12, 9, false, true, ""},
    {"Invoice_NO", "发票号码", 17, 150, 8, 9, false, true, ""},
    {"Invoice_Date", "开票日期", 22, 25, 20, 9, false, true, ""},
    {"CustomerID", "行业分类", 22, 62, 20, 9, false, true, ""},
    {"String9", "行业名称", 22, 97, 30, 9, false, true, ""},
    {"MAC_NO", "机器编号", 22, 150, 12, 9, false, true, ""},
    {"Customer", "付款单位", 29, 25, 100, 9, false, true, ""},
    {"Trans_Money", "合计金额(大写)", 82, 40, 60, 9, false, true, ""},
    {"Invoice_Money", "合计金额(小写)", 82, 145, 20, 9, false, false, ""},
    {"Comp_Name", "收款单位", 89, 25, 100, 9, false, true, ""},
    {"Tax_NO", "纳税人识别号", 95, 25, 30, 9, false, true, ""},
    {"Check_Code", "防伪码", 101, 25, 30, 9, false, true, ""},
    {"String11", "备注1", 95, 85, 70, 9, false, true, ""},
    {"String12", "备注2", 100, 85, 70, 9, false, true, ""},
    {"String13", "备注3", 105, 85, 70, 9, false, true, ""},
    {"UserName", "开票人", 113, 25, 20, 9, false, true, "开票人："},
    {"payee", "收款人", 113, 110, 20, 9, false, true, "收款人："},
    {"ItemCName", "项目名称", 38, 15, 40, 9, true, true, ""},
    {"Item_Unit", "单位", 38, 81, 8, 9, true, true, ""},
    {"Item_Num", "数量", 38, 96, 12, 9, true, false, ""},
    {"Item_Price", "单价", 38, 118, 12, 9, true, false, ""},
    {"Item_Money", "金额", 38, 140, 20, 9, true, false, ""},
};

// Purchase invoice on the 210 x 139.7 mm form: the buyer is the taxpayer,
// the seller the person the goods are bought from, with their numbers.
constexpr DefaultItem kPurchaseItems[] = {
    {"测试票，不可报销！", "测试票标记", 6, 80, 0, 12, false, true, ""},
    {"String13", "收购类别", 12, 25, 20, 9, false, true, ""},
    {"Invoice_Date", "开票日期", 12, 70, 20, 9, false, true, ""},
    {"Inv_No", "发票代码", 12, 150, 12, 9, false, true, ""},
    {"Invoice_NO", "发票号码", 17, 150, 8, 9, false, true, ""},
    {"MAC_NO", "机器编号", 22, 150, 12, 9, false, true, ""},
    {"Comp_Name", "付款方名称", 27, 25, 100, 9, false, true, ""},
    {"Tax_NO", "付款方识别号", 32, 25, 30, 9, false, true, ""},
    {"Trans_Money", "合计金额(大写)", 84, 40, 60, 9, false, true, ""},
    {"Invoice_Money", "合计金额(小写)", 84, 145, 20, 9, false, false, ""},
    {"Customer", "收款方名称", 90, 25, 100, 9, false, true, ""},
    {"CustomerID", "收款方识别号", 96, 25, 20, 9, false, true, ""},
    {"String9", "收款方识别号2", 96, 60, 20, 9, false, true, ""},
    {"String10", "收款方证件号码", 96, 95, 30, 9, false, true, ""},
    {"Check_Code", "防伪码", 102, 25, 30, 9, false, true, ""},
    {"String11", "备注1", 108, 25, 80, 9, false, true, ""},
    {"String12", "备注2", 113, 25, 80, 9, false, true, ""},
    {"UserName", "开票人", 121, 25, 20, 9, false, true, "开票人："},
    {"payee", "收款人", 121, 110, 20, 9, false, true, "收款人："},
    {"ItemCName", "项目", 40, 15, 40, 9, true, true, ""},
    {"Item_Unit", "单位", 40, 81, 8, 9, true, true, ""},
    {"Item_Num", "数量", 40, 96, 12, 9, true, false, ""},
    {"Item_Price", "单价", 40, 118, 12, 9, true, false, ""},
    {"Item_Money", "金额", 40, 140, 20, 9, true, false, ""},
};

// Export-goods invoice on the 241 x 177.8 mm form.
constexpr DefaultItem kExportItems[] = {
    {"测试票，不可报销！", "测试票标记", 6, 95, 0, 12, false, true, ""},
    {"Inv_No", "发票代码", 12, 180, 12, 9, false, true, ""},
    {"Invoice_NO", "发票号码", 17, 180, 8, 9, false, true, ""},
    {"RQ", "日期", 22, 25, 20, 9, false, true, ""},
    {"Invoice_Date", "开票日期", 22, 62, 20, 9, false, true, ""},
    {"MAC_NO", "机器编号", 22, 180, 12, 9, false, true, ""},
    {"String1", "进口商1", 29, 25, 40, 9, false, true, ""},
    {"String2", "进口商2", 34, 25, 50, 9, false, true, ""},
    {"CustomerID", "行业分类", 34, 110, 20, 9, false, true, ""},
    {"String9", "行业名称", 34, 145, 30, 9, false, true, ""},
    {"MYFS", "贸易方式", 41, 25, 20, 9, false, true, ""},
    {"HTNo", "合同号", 41, 80, 20, 9, false, true, ""},
    {"BZ", "币种", 41, 130, 10, 9, false, true, ""},
    {"FromAddr", "装船口岸", 48, 25, 30, 9, false, true, ""},
    {"ToAddr", "目的地", 48, 80, 30, 9, false, true, ""},
    {"YBF", "运保费", 48, 150, 16, 9, false, false, ""},
    {"Trans_Money", "合计金额(大写)", 95, 40, 60, 9, false, true, ""},
    {"Invoice_Money", "合计金额(小写)", 95, 160, 20, 9, false, false, ""},
    {"String4", "销货方1", 103, 25, 35, 9, false, true, ""},
    {"String5", "销货方2", 108, 25, 60, 9, false, true, ""},
    {"Tax_NO", "纳税人识别号", 113, 25, 30, 9, false, true, ""},
    {"Check_Code", "防伪码", 118, 25, 30, 9, false, true, ""},
    {"String11", "备注", 125, 25, 120, 9, false, true, ""},
    {"UserName", "开票人", 135, 25, 20, 9, false, true, "开票人："},
    {"payee", "收款人", 135, 120, 20, 9, false, true, "收款人："},
    {"Product_NO", "唛头及编号", 57, 10, 20, 9, true, true, ""},
    {"ItemCName", "品名及规格", 57, 44, 40, 9, true, true, ""},
    {"Item_Unit", "单位", 57, 110, 8, 9, true, true, ""},
    {"Item_Num", "数量", 57, 125, 12, 9, true, false, ""},
    {"Item_Price", "单价", 57, 147, 12, 9, true, false, ""},
    {"Item_Money", "金额", 57, 169, 20, 9, true, false, ""},
};

// Motor-vehicle sales invoice on the 241 x 177.8 mm form: one vehicle, its
// numbers on the first line's row.
constexpr DefaultItem kVehicleItems[] = {
    {"测试票，不可报销！", "测试票标记", 6, 95, 0, 12, false, true, ""},
    {"Invoice_Date", "开票日期", 12, 25, 20, 9, false, true, ""},
    {"Inv_No", "发票代码", 12, 180, 12, 9, false, true, ""},
    {"Invoice_NO", "发票号码", 17, 180, 8, 9, false, true, ""},
    {"Check_Code", "防伪码", 22, 25, 30, 9, false, true, ""},
    {"MAC_NO", "机器编号", 22, 180, 12, 9, false, true, ""},
    {"Customer", "购货单位(人)", 30, 25, 60, 9, false, true, ""},
    {"CustomerID", "身份证号码/组织机构代码", 30, 140, 22, 9, false, true, ""},
    {"ToAddr", "车辆类型", 37, 25, 40, 9, false, true, ""},
    {"FromAddr", "厂牌型号", 37, 100, 40, 9, false, true, ""},
    {"HTNo", "产地", 37, 170, 20, 9, false, true, ""},
    {"MYFS", "合格证号", 44, 25, 30, 9, false, true, ""},
    {"String10", "进口证明书号", 44, 85, 30, 9, false, true, ""},
    {"String9", "商检单号", 44, 140, 30, 9, false, true, ""},
    {"Trans_Money", "价税合计(大写)", 60, 40, 60, 9, false, true, ""},
    {"Invoice_Money", "价税合计(小写)", 60, 160, 20, 9, false, false, ""},
    {"String1", "增值税税率或征收率", 67, 25, 10, 9, false, true, ""},
    {"String4", "增值税税额", 67, 60, 20, 9, false, true, ""},
    {"String2", "不含税价", 67, 130, 20, 9, false, true, ""},
    {"Comp_Name", "销货单位名称", 74, 25, 60, 9, false, true, ""},
    {"Tax_NO", "纳税人识别号", 74, 140, 30, 9, false, true, ""},
    {"String5", "电话", 81, 25, 20, 9, false, true, ""},
    {"String6", "账号", 81, 70, 30, 9, false, true, ""},
    {"String8", "地址", 88, 25, 60, 9, false, true, ""},
    {"String7", "开户银行", 88, 130, 40, 9, false, true, ""},
    {"String11", "主管税务机关", 95, 25, 40, 9, false, true, ""},
    {"StationNO", "主管税务机关代码", 95, 130, 20, 9, false, true, ""},
    {"UserName", "开票人", 105, 25, 20, 9, false, true, "开票人："},
    {"DtlString1", "发动机号码", 51, 25, 30, 9, true, true, ""},
    {"DtlString2", "车辆识别代号/车架号码", 51, 85, 30, 9, true, true, ""},
    {"DtlString3", "吨位", 51, 140, 12, 9, true, true, ""},
    {"DtlString4", "限乘人数", 51, 165, 8, 9, true, true, ""},
};

// Used-car sales invoice on the 241 x 177.8 mm form: buyer, seller, the car,
// the dealer or auction house and the market that issues.
constexpr DefaultItem kUsedCarItems[] = {
    {"测试票，不可报销！", "测试票标记", 6, 95, 0, 12, false, true, ""},
    {"Invoice_Date", "开票日期", 12, 25, 20, 9, false, true, ""},
    {"Inv_No", "发票代码", 12, 180, 12, 9, false, true, ""},
    {"Invoice_NO", "发票号码", 17, 180, 8, 9, false, true, ""},
    {"Check_Code", "防伪码", 18, 25, 30, 9, false, true, ""},
    {"MAC_NO", "机器编号", 22, 180, 12, 9, false, true, ""},
    {"String1", "买方单位/个人", 28, 25, 40, 9, false, true, ""},
    {"CustomerID", "买方单位代码/身份证号码", 28, 100, 22, 9, false, true, ""},
    {"String2", "买方单位/个人住址", 33, 25, 60, 9, false, true, ""},
    {"String3", "买方电话", 33, 130, 20, 9, false, true, ""},
    {"ToAddr", "卖方单位/个人", 39, 25, 40, 9, false, true, ""},
    {"MYFS", "卖方单位代码/身份证号码", 39, 100, 22, 9, false, true, ""},
    {"FromAddr", "卖方单位/个人住址", 44, 25, 60, 9, false, true, ""},
    {"String10", "卖方电话", 44, 130, 20, 9, false, true, ""},
    {"String14", "车牌照号", 50, 25, 20, 9, false, true, ""},
    {"String13", "登记证号", 50, 65, 20, 9, false, true, ""},
    {"String15", "车辆类型", 50, 105, 20, 9, false, true, ""},
    {"String12", "车架号/车辆识别代码", 55, 25, 20, 9, false, true, ""},
    {"HTNo", "厂牌型号", 55, 65, 30, 9, false, true, ""},
    {"String9", "转入地车辆管理所名称", 55, 120, 30, 9, false, true, ""},
    {"Trans_Money", "车价合计(大写)", 62, 40, 60, 9, false, true, ""},
    {"Invoice_Money", "车价合计(小写)", 62, 160, 20, 9, false, false, ""},
    {"String18", "经营、拍卖单位", 69, 25, 40, 9, false, true, ""},
    {"String19", "经营、拍卖单位纳税人识别号", 69, 100, 20, 9, false, true, ""},
    {"String20", "经营、拍卖单位地址", 74, 25, 40, 9, false, true, ""},
    {"String17", "经营、拍卖单位电话", 74, 100, 20, 9, false, true, ""},
    {"String4", "经营、拍卖单位开户银行、账号", 79, 25, 50, 9, false, true, ""},
    {"String21", "二手车市场1", 86, 25, 30, 9, false, true, ""},
    {"String22", "二手车市场2", 86, 80, 30, 9, false, true, ""},
    {"Tax_NO", "二手车市场纳税人识别号", 86, 140, 30, 9, false, true, ""},
    {"String8", "二手车市场地址", 91, 25, 40, 9, false, true, ""},
    {"String5", "二手车市场电话", 91, 100, 20, 9, false, true, ""},
    {"String7", "二手车市场开户银行、账号", 96, 25, 50, 9, false, true, ""},
    {"String11", "备注", 103, 25, 80, 9, false, true, ""},
    {"UserName", "开票人", 110, 25, 20, 9, false, true, "开票人："},
};

// The items of a trade type's default layout: each family's paper its own,
// the general invoice's full page the general items, the rolls the narrow
// ones and the small page the common ones.
// Each family's own paper, a row per family.
struct FamilyItems {
  InvoiceFamily family;
  std::span<const DefaultItem> items;
};
constexpr FamilyItems kFamilyItems[] = {
    {InvoiceFamily::ExportGoods, kExportItems},
    {InvoiceFamily::Purchase, kPurchaseItems},
    {InvoiceFamily::MotorVehicle, kVehicleItems},
    {InvoiceFamily::UsedCar, kUsedCarItems},
};

std::span<const DefaultItem> ItemsOf(int tradeType, bool isNarrow) {
  const TradeTypeProfile& profile = TradeTypeProfileOf(tradeType);
  for (const FamilyItems& row : kFamilyItems) {
    if (row.family == profile.family) return row.items;
  }
  if (FamilyRowOf(profile.family).issuesInvoices && profile.hasPageSetup && !profile.isSmallPage) return kGeneralItems;
  return isNarrow ? std::span<const DefaultItem>(kNarrowItems) : std::span<const DefaultItem>(kCommonItems);
}

// The page of each trade type: the general and purchase forms are
// 210 x 139.7 mm, the export-goods, motor-vehicle and used-car forms
// 241 x 177.8 mm, trade type 13 the 191 x 112 mm continuous form; the roll
// trade types keep a page row of their roll's size for the previews.
struct DefaultPage {
  int tradeType;
  double pageLengthMm;
  double pageWidthMm;
  int rowHeightMm;
  int moneyFormat;
  int dateFormat;
  int dateStringNum;
  int moneyNum;
};
// Every page writes its dates in the short date format "yyyy/mm/dd", as the
// previews show them.
constexpr DefaultPage kPages[] = {
    {0, 152.7, 76, 5, 0, 0, 2, 10},  {1, 152.7, 76, 5, 0, 0, 2, 10},  {2, 127, 76, 5, 0, 0, 2, 10},
    {3, 139.7, 210, 6, 0, 0, 2, 10}, {4, 177.8, 241, 7, 0, 0, 2, 10}, {5, 139.7, 210, 6, 0, 0, 2, 10},
    {6, 177.8, 241, 7, 0, 0, 2, 10}, {7, 177.8, 241, 7, 0, 0, 2, 10}, {8, 152.7, 76, 5, 0, 0, 2, 10},
    {9, 152.7, 76, 5, 0, 0, 2, 10},  {10, 152.7, 76, 5, 0, 0, 2, 10}, {11, 152.7, 57, 5, 0, 0, 2, 10},
    {12, 177.8, 76, 5, 0, 0, 2, 10}, {13, 112, 191, 6, 2, 0, 2, 10},  {14, 152.7, 57, 5, 0, 0, 2, 10},
};
static_assert(std::size(kPages) == kLastTradeType + 1, "one page row per trade type");

int AddItem(Database& db, int tradeType, const DefaultItem& item) {
  return db.Exec(
      "INSERT INTO PrintItemInfo (TradeType, FieldName, FieldDescript, TopMargin, LeftMargin, FieldWidth, "
      "FontSize, IsPrint, isDetail, IsLeft, Prefix, InvoiceType) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, 0)",
      {int64_t{tradeType}, base::text::Gbk(item.fieldName), base::text::Gbk(item.descript), item.topMm, item.leftMm,
       static_cast<double>(item.fieldWidth), int64_t{item.fontSize}, int64_t{item.isDetail ? 1 : 0},
       int64_t{item.isLeft ? 1 : 0}, base::text::Gbk(item.prefix)});
}

// The default items of the page's trade type.
int AddItems(Database& db, const DefaultPage& page) {
  int rc = kDbOk;
  const bool isNarrow = page.pageWidthMm < kNarrowPageMm;
  for (const auto& item : ItemsOf(page.tradeType, isNarrow)) {
    if ((rc = AddItem(db, page.tradeType, item)) < 0) return rc;
  }
  if (TradeTypeProfileOf(page.tradeType).isSmallPage) {
    for (const auto& item : kThirteenItems) {
      if ((rc = AddItem(db, page.tradeType, item)) < 0) return rc;
    }
  }
  return kDbOk;
}

int AddTradeType(Database& db, const DefaultPage& page) {
  int rc = db.Exec(
      "INSERT INTO PrintInfo (TradeTYpe, LeftMargin, TopMargin, rowHeight, MoneyFormat, DateFormat, "
      "DateStringNum, MoneyNum, PageLength, PageWidth) VALUES (?, 0, 0, ?, ?, ?, ?, ?, ?, ?)",
      {int64_t{page.tradeType}, static_cast<double>(page.rowHeightMm), std::to_string(page.moneyFormat),
       std::to_string(page.dateFormat), int64_t{page.dateStringNum}, int64_t{page.moneyNum}, page.pageLengthMm,
       page.pageWidthMm});
  return rc < 0 ? rc : AddItems(db, page);
}

// The page the small page was once given, which its form does not have.
constexpr double kWideSmallPageLengthMm = 139.7;
constexpr double kWideSmallPageWidthMm = 241;

// Sets `isWide` when the trade type's items are exactly those of the wide
// small page: the same items, none moved, resized or switched off by the
// operator. kDbOk or the failing status.
int HasWideSmallPageItems(Database& db, int tradeType, bool& isWide) {
  isWide = false;
  RowSet rows;
  int rc = db.Query("SELECT count(*) FROM PrintItemInfo WHERE TradeType = ?", {int64_t{tradeType}}, rows);
  if (rc < 0) return rc;
  if (AsInt(rows.At(0, size_t{0})) != static_cast<int64_t>(std::size(kWideSmallPageItems))) return kDbOk;
  for (const DefaultItem& item : kWideSmallPageItems) {
    rc = db.Query(
        "SELECT count(*) FROM PrintItemInfo WHERE TradeType = ? AND FieldName = ? AND TopMargin = ? AND "
        "LeftMargin = ? AND FieldWidth = ? AND FontSize = ? AND IsPrint = 1 AND isDetail = ? AND IsLeft = ? AND "
        "Prefix = ?",
        {int64_t{tradeType}, base::text::Gbk(item.fieldName), item.topMm, item.leftMm,
         static_cast<double>(item.fieldWidth), int64_t{item.fontSize}, int64_t{item.isDetail ? 1 : 0},
         int64_t{item.isLeft ? 1 : 0}, base::text::Gbk(item.prefix)},
        rows);
    if (rc < 0) return rc;
    if (AsInt(rows.At(0, size_t{0})) != 1) return kDbOk;
  }
  isWide = true;
  return kDbOk;
}

// The small page's row still at the wide page (a size the print setup cannot
// set) takes its form's size, keeping the operator's page shift; its items
// move to the form only while all of them stand where the wide page put them.
int MendSmallPage(Database& db, const DefaultPage& page) {
  RowSet rows;
  int rc = db.Query(
      "SELECT count(*) FROM PrintInfo WHERE TradeTYpe = ? AND abs(PageLength - ?) < 0.001 AND "
      "abs(PageWidth - ?) < 0.001",
      {int64_t{page.tradeType}, kWideSmallPageLengthMm, kWideSmallPageWidthMm}, rows);
  if (rc < 0) return rc;
  if (AsInt(rows.At(0, size_t{0})) == 0) return kDbOk;
  bool isWide = false;
  if ((rc = HasWideSmallPageItems(db, page.tradeType, isWide)) < 0) return rc;
  rc = db.Exec("UPDATE PrintInfo SET PageLength = ?, PageWidth = ? WHERE TradeTYpe = ?",
               {page.pageLengthMm, page.pageWidthMm, int64_t{page.tradeType}});
  if (rc < 0) return rc;
  if (!isWide) return kDbOk;
  rc = db.Exec("DELETE FROM PrintItemInfo WHERE TradeType = ?", {int64_t{page.tradeType}});
  return rc < 0 ? rc : AddItems(db, page);
}

}  // namespace

int AddDefaultPrintLayouts(Database& db) {
  Transaction tx(db);
  if (!tx.IsActive()) return tx.Status();
  RowSet rows;
  for (const auto& page : kPages) {
    int rc = db.Query("SELECT count(*) FROM PrintInfo WHERE TradeTYpe = ?", {int64_t{page.tradeType}}, rows);
    if (rc < 0) return rc;
    if (AsInt(rows.At(0, size_t{0})) > 0) {
      if (TradeTypeProfileOf(page.tradeType).isSmallPage && (rc = MendSmallPage(db, page)) < 0) return rc;
      continue;
    }
    // A trade type without its page row gets its items afresh: stray items
    // of an earlier layout would print twice beside the defaults.
    rc = db.Exec("DELETE FROM PrintItemInfo WHERE TradeType = ?", {int64_t{page.tradeType}});
    if (rc < 0) return rc;
    if ((rc = AddTradeType(db, page)) < 0) return rc;
  }
  return tx.Commit();
}

}  // namespace desk::db
