#include "data/PrintLayouts.h"

#include <span>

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

// The items every trade type prints, placed for the pre-printed forms: the
// header block, the totals below the item area and the line columns.
constexpr DefaultItem kCommonItems[] = {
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

// Items only some trade types print, beside the common ones.
struct ExtraItem {
  int tradeType;
  DefaultItem item;
};
constexpr ExtraItem kExtraItems[] = {
    {13, {"Memo1", "备注", 100, 120, 40, 9, false, true, "备注："}},
    // The family fields the previews leave in the staged row.
    {4, {"FromAddr", "装船口岸", 38, 30, 30, 9, false, true, "From: "}},
    {4, {"ToAddr", "目的地", 38, 120, 30, 9, false, true, "To: "}},
    {4, {"String11", "备注", 128, 30, 80, 9, false, true, "备注："}},
    {4, {"RQ", "日期", 15, 30, 12, 9, false, true, "Date: "}},
    {4, {"HTNo", "合同号", 34, 30, 20, 9, false, true, "S/C No: "}},
    {4, {"MYFS", "贸易方式", 34, 120, 20, 9, false, true, "Terms: "}},
    {4, {"BZ", "币种", 41, 30, 8, 9, false, true, "Currency: "}},
    {4, {"YBF", "运保费", 41, 120, 14, 9, false, true, "Freight: "}},
    {4, {"Product_NO", "唛头及编号", 45, 200, 20, 9, true, true, ""}},
    {5, {"String13", "收购类别", 8, 30, 20, 10, false, true, ""}},
    {5, {"String11", "备注", 128, 30, 80, 9, false, true, "备注："}},
    {6, {"String1", "增值税税率或征收率", 75, 30, 10, 9, false, true, ""}},
    {6, {"String2", "不含税价", 80, 30, 20, 9, false, true, ""}},
    {6, {"String4", "增值税税额", 80, 120, 20, 9, false, true, ""}},
    {6, {"CustomerID", "身份证号码/组织机构代码", 35, 30, 20, 9, false, true, ""}},
    {6, {"String13", "发动机号码", 55, 30, 20, 9, false, true, "发动机号码："}},
    {6, {"String12", "车辆识别代号/车架号码", 55, 120, 20, 9, false, true, "车架号码："}},
    {6, {"ToAddr", "车辆类型", 60, 30, 20, 9, false, true, "车辆类型："}},
    {6, {"HTNo", "产地", 60, 120, 20, 9, false, true, "产地："}},
    {6, {"MYFS", "合格证号", 65, 30, 20, 9, false, true, "合格证号："}},
    {6, {"String14", "限乘人数", 70, 30, 4, 9, false, true, "限乘人数："}},
    {6, {"String15", "吨位", 70, 120, 10, 9, false, true, "吨位："}},
    {6, {"String11", "主管税务机关", 108, 120, 40, 9, false, true, ""}},
    {7, {"String18", "经营、拍卖单位", 75, 30, 40, 9, false, true, ""}},
    {7, {"String21", "二手车市场", 128, 30, 30, 9, false, true, ""}},
    {7, {"CustomerID", "买方单位代码/身份证号码", 30, 150, 20, 9, false, true, ""}},
    {7, {"String2", "买方单位/个人住址", 35, 30, 60, 9, false, true, "住址："}},
    {7, {"String3", "买方电话", 35, 150, 20, 9, false, true, "电话："}},
    {7, {"ToAddr", "卖方单位/个人", 40, 30, 40, 9, false, true, "卖方："}},
    {7, {"MYFS", "卖方单位代码/身份证号码", 40, 150, 20, 9, false, true, ""}},
    {7, {"FromAddr", "卖方单位/个人住址", 55, 30, 60, 9, false, true, "住址："}},
    {7, {"String10", "卖方电话", 55, 150, 20, 9, false, true, "电话："}},
    {7, {"String13", "登记证号", 60, 30, 20, 9, false, true, "登记证号："}},
    {7, {"String12", "车架号/车辆识别代码", 60, 120, 20, 9, false, true, "车架号："}},
    {7, {"HTNo", "厂牌型号", 65, 30, 20, 9, false, true, "厂牌型号："}},
    {7, {"String9", "转入地车辆管理所名称", 65, 120, 20, 9, false, true, "车管所："}},
    {7, {"String19", "经营、拍卖单位纳税人识别号", 75, 150, 20, 9, false, true, ""}},
    {7, {"String20", "经营、拍卖单位地址", 80, 30, 40, 9, false, true, "地址："}},
    {7, {"String17", "经营、拍卖单位电话", 80, 150, 20, 9, false, true, "电话："}},
    {7, {"String4", "经营、拍卖单位开户银行、账号", 85, 30, 50, 9, false, true, "开户银行、账号："}},
    {7, {"String8", "二手车市场地址", 112, 30, 40, 9, false, true, "地址："}},
    {7, {"String5", "二手车市场电话", 112, 150, 20, 9, false, true, "电话："}},
    {7, {"String7", "二手车市场开户银行、账号", 117, 30, 50, 9, false, true, "开户银行、账号："}},
    {7, {"String11", "备注", 122, 30, 80, 9, false, true, "备注："}},
};

// The page of each trade type. The page printers (3 to 7 and 13) take the
// 241 x 139.7 mm continuous form; the roll trade types keep a page row of
// their roll's size for the previews.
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
constexpr DefaultPage kPages[] = {
    {0, 152.7, 76, 5, 0, 0, 2, 10},  {1, 152.7, 76, 5, 0, 0, 2, 10},   {2, 127, 76, 5, 0, 0, 2, 10},
    {3, 139.7, 241, 7, 0, 2, 2, 10}, {4, 139.7, 241, 7, 0, 2, 2, 10},  {5, 139.7, 241, 7, 0, 2, 2, 10},
    {6, 139.7, 241, 7, 0, 2, 2, 10}, {7, 139.7, 241, 7, 0, 2, 2, 10},  {8, 152.7, 76, 5, 0, 0, 2, 10},
    {9, 152.7, 76, 5, 0, 0, 2, 10},  {10, 152.7, 76, 5, 0, 0, 2, 10},  {11, 152.7, 57, 5, 0, 0, 2, 10},
    {12, 177.8, 76, 5, 0, 0, 2, 10}, {13, 139.7, 241, 6, 2, 2, 2, 10}, {14, 152.7, 57, 5, 0, 0, 2, 10},
};
static_assert(std::size(kPages) == kLastTradeType + 1, "one page row per trade type");

int AddItem(Database& db, int tradeType, const DefaultItem& item) {
  return db.Exec(
      "INSERT INTO PrintItemInfo (TradeType, FieldName, FieldDescript, TopMargin, LeftMargin, FieldWidth, "
      "FontSize, IsPrint, isDetail, IsLeft, Prefix, InvoiceType) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, 0)",
      {int64_t{tradeType}, k7text::Gbk(item.fieldName), k7text::Gbk(item.descript), item.topMm, item.leftMm,
       static_cast<double>(item.fieldWidth), int64_t{item.fontSize}, int64_t{item.isDetail ? 1 : 0},
       int64_t{item.isLeft ? 1 : 0}, k7text::Gbk(item.prefix)});
}

int AddTradeType(Database& db, const DefaultPage& page) {
  int rc = db.Exec(
      "INSERT INTO PrintInfo (TradeTYpe, LeftMargin, TopMargin, rowHeight, MoneyFormat, DateFormat, "
      "DateStringNum, MoneyNum, PageLength, PageWidth) VALUES (?, 0, 0, ?, ?, ?, ?, ?, ?, ?)",
      {int64_t{page.tradeType}, static_cast<double>(page.rowHeightMm), std::to_string(page.moneyFormat),
       std::to_string(page.dateFormat), int64_t{page.dateStringNum}, int64_t{page.moneyNum}, page.pageLengthMm,
       page.pageWidthMm});
  if (rc < 0) return rc;
  const bool isNarrow = page.pageWidthMm < kNarrowPageMm;
  for (const auto& item :
       isNarrow ? std::span<const DefaultItem>(kNarrowItems) : std::span<const DefaultItem>(kCommonItems)) {
    if ((rc = AddItem(db, page.tradeType, item)) < 0) return rc;
  }
  for (const auto& extra : kExtraItems) {
    if (extra.tradeType == page.tradeType && (rc = AddItem(db, page.tradeType, extra.item)) < 0) return rc;
  }
  return kDbOk;
}

}  // namespace

int AddDefaultPrintLayouts(Database& db) {
  Transaction tx(db);
  if (!tx.IsActive()) return tx.Status();
  RowSet rows;
  for (const auto& page : kPages) {
    int rc = db.Query("SELECT count(*) FROM PrintInfo WHERE TradeTYpe = ?", {int64_t{page.tradeType}}, rows);
    if (rc < 0) return rc;
    if (AsInt(rows.At(0, size_t{0})) > 0) continue;
    // A trade type without its page row gets its items afresh: stray items
    // of an earlier layout would print twice beside the defaults.
    rc = db.Exec("DELETE FROM PrintItemInfo WHERE TradeType = ?", {int64_t{page.tradeType}});
    if (rc < 0) return rc;
    if ((rc = AddTradeType(db, page)) < 0) return rc;
  }
  return tx.Commit();
}

}  // namespace desk::db
