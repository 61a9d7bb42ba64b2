/*
 * Holds the column lists that say which caption stands over which row field in the grids and
 * workbooks, and turns roll-total rows into display text. The lists are function-local statics,
 * built on the first call and handed out by const reference, so a caller may hold on to the
 * reference. The tab lists are put together from shared builders and looked up by trade type, with
 * an empty set as the answer to an unknown one. GridFields gives the field names in the order of
 * the columns, which keeps rows and captions in step.
 */
#include "data/RecordGrids.h"

#include "core/Money.h"

namespace desk {

// Position matters here: GridFields returns the fields in this order, so moving an entry also
// moves the cells of rows built from it.
const std::vector<RecordGridColumn>& DayGridColumns() {
  static const std::vector<RecordGridColumn> columns = {{"日交易日期", "Inv_Date"},
                                                        {"正常发票数", "InvoiceNum", true},
                                                        {"退票数", "RetreatNum", true},
                                                        {"废票数", "InvalidNum", true},
                                                        {"电子签名", "EleWrite"}};
  return columns;
}

// The five fields carry the names of the day_record_dtl columns that RecordStore writes; renaming
// one here breaks the match with rows named after the table.
const std::vector<RecordGridColumn>& DayItemGridColumns() {
  static const std::vector<RecordGridColumn> columns = {{"日交易日期", "Inv_Date"},
                                                        {"税目索引号", "TaxItemIndex"},
                                                        {"税种税目名称", "ItemCName"},
                                                        {"发票金额", "InvoiceMoney", true},
                                                        {"退票金额", "RetreatMoney", true}};
  return columns;
}

// RollTotalTexts emits every column of its row set in the set's own order, so a cell has to be
// found by field name and not by its position in this list.
const std::vector<RecordGridColumn>& RollTotalGridColumns() {
  static const std::vector<RecordGridColumn> columns = {{"发票代码", "Invoice_NO"},
                                                        {"发票开始号", "Inv_Begin_NO"},
                                                        {"发票结束号", "Inv_End_NO"},
                                                        {"开始日期", "Begin_Date"},
                                                        {"截止日期", "End_Date"},
                                                        {"正常发票数", "InvoiceNum", true},
                                                        {"正常发票总金额", "InvoiceMoney", true},
                                                        {"退票数", "RetreatNum", true},
                                                        {"退票总金额", "RetreatMoney", true},
                                                        {"废票数", "InvalidNum", true}};
  return columns;
}

// Both variants use the same seven fields, so one row layout serves either; only the captions of
// the number and the name differ.
const std::vector<RecordGridColumn>& SalesGridColumns(bool isByDepartment) {
  static const auto make = [](const char* numberCaption, const char* nameCaption) {
    return std::vector<RecordGridColumn>{{numberCaption, "number"},       {nameCaption, "name"},
                                         {"发票类型", "Invoice_Type"},    {"销售量", "Inv_Num", true},
                                         {"销售金额", "Inv_Money", true}, {"退票量", "Ret_Num", true},
                                         {"退票金额", "Ret_Money", true}};
  };
  // Both lists are built on the first call, whichever one is asked for; after that the flag only
  // picks a reference.
  static const std::vector<RecordGridColumn> byDepartment = make("部门编码", "部门名称");
  static const std::vector<RecordGridColumn> byProduct = make("商品编码", "商品名称");
  return isByDepartment ? byDepartment : byProduct;
}

namespace {

// The columns every invoice grid begins with, then the tab's own.
std::vector<RecordGridColumn> InvoiceGrid(std::vector<RecordGridColumn> more) {
  std::vector<RecordGridColumn> columns = {{"发票代码", "code"},
                                           {"发票号", "number"},
                                           {"开票时间", "date"},
                                           {"发票类型", "kind"},
                                           {"开票金额", "money", true}};
  // The tab's own columns go behind the five shared ones. The general tab adds four and ends with
  // nine, its first own column at index 5.
  columns.insert(columns.end(), more.begin(), more.end());
  return columns;
}

// The line grid of the tabs with lines.
std::vector<RecordGridColumn> LineGrid() {
  // The first column reads `productNo`, while the workbook's line columns read `itemNo` under the
  // same caption, so the two lists cannot stand in for each other.
  return {{"编号", "productNo"},
          {"品名及规格", "itemName"},
          {"数量", "quantity", true},
          {"单价", "price", true},
          {"金额", "money", true}};
}

// The workbook's invoice columns of the general and the purchase tab.
std::vector<RecordGridColumn> InvoiceSheet(const char* customerCaption, RecordGridColumn eighth) {
  // The eighth column comes from the caller because it differs by tab: an empty one for the
  // general tab, `text10` for the purchase tab.
  return {{"发票代码", "code"},
          {"发票号码", "number"},
          {"开票时间", "date"},
          {"发票类型", "kind"},
          {"开票金额", "money"},
          {customerCaption, "customer", false, 20},
          {"税控码", "checkCode", false, 20},
          eighth,
          {"备注", "memo"}};
}

// The workbook's line columns, beside the invoice's.
std::vector<RecordGridColumn> LineSheet() {
  // The width is the fourth member, so `itemName` has to spell out `false` for the numeric flag to
  // reach it.
  return {{"编号", "itemNo", true},
          {"品名及规格", "itemName", false, 20},
          {"数量", "quantity", true},
          {"单价", "price", true},
          {"金额", "money", true}};
}

}  // namespace

// Scans the short table for the trade type. Tabs 4, 6 and 7 give only the invoice list; their
// other three lists stay empty through the aggregate initialisation, which means no line grid and
// a workbook equal to the invoice grid.
const RecordTabColumns& RecordTabColumnsOf(int tabTradeType) {
  struct Tab {
    int tradeType;
    RecordTabColumns columns;
  };
  // A field's meaning depends on its tab: `toAddr` is 目的地 under 4, 车辆类型 under 6 and 卖方单位/个人 under
  // 7. A caption and its field therefore have to be changed as a pair, within one tab.
  static const std::vector<Tab> tabs = {
      {0,
       {InvoiceGrid({{"付款单位（个人）", "customer"},
                     {"防伪码", "checkCode"},
                     {"对应的正数发票号码", "oldNumber"},
                     {"备注", "memo"}}),
        LineGrid(),
        // The general tab leaves its eighth column empty.
        InvoiceSheet("付款单位（个人）", {"对应的正数发票号码", ""}), LineSheet()}},
      {4,
       {InvoiceGrid({{"进口商", "customer"},
                     {"装船口岸", "fromAddr"},
                     {"目的地", "toAddr"},
                     {"运保费", "freight", true},
                     {"币种", "currency"},
                     {"合同号", "contractNo"},
                     {"日期", "contractDay"},
                     {"贸易方式", "tradeMode"},
                     {"防伪码", "checkCode"},
                     {"对应的正数发票号码", "oldNumber"},
                     {"备注", "memo"}})}},
      {5,
       {InvoiceGrid({{"收款方名称", "customer"},
                     {"收款方识别号", "text10"},
                     {"防伪码", "checkCode"},
                     {"对应的正数发票号码", "oldNumber"},
                     {"备注", "memo"}}),
        LineGrid(), InvoiceSheet("收款方名称", {"收款方识别码", "text10"}), LineSheet()}},
      {6,
       {InvoiceGrid({{"购货单位(人)", "customer"},
                     {"身份证号/组织机构代码", "customerId"},
                     {"防伪码", "checkCode"},
                     {"对应的正数发票号码", "oldNumber"},
                     {"车辆类型", "toAddr"},
                     {"厂牌型号", "fromAddr"},
                     {"产地", "contractNo"},
                     {"合格证号", "tradeMode"},
                     {"进口证明书号", "text10"},
                     {"商检单号", "text9"},
                     {"发动机号", "text13"},
                     {"车辆识别号码", "text12"},
                     {"增值税税额", "text4"},
                     {"不含税价", "text2"},
                     {"吨位", "text15"},
                     {"限乘人数", "text14"}})}},
      {7,
       {InvoiceGrid({{"防伪码", "checkCode"},
                     {"原退票号码", "oldNumber"},
                     {"买方单位/个人", "text1"},
                     {"单位代码/身份证号", "customerId"},
                     {"买方单位/个人住址", "text2"},
                     {"电话", "text3"},
                     {"卖方单位/个人", "toAddr"},
                     {"单位代码/身份证号码", "tradeMode"},
                     {"卖方单位/个人住址", "fromAddr"},
                     {"电话", "text10"},
                     {"车牌照号", "text14"},
                     {"登记证号", "text13"},
                     {"车辆类型", "text15"},
                     {"车架号/车辆识别代码", "text12"},
                     {"厂牌型号", "contractNo"},
                     {"车管所名称", "text9"},
                     {"备注", "memo"},
                     {"开票人", "userName"}})}},
  };
  // Static because a reference to it is returned; a plain local would be gone by the time the
  // caller reads it.
  static const RecordTabColumns none;
  for (const Tab& tab : tabs) {
    if (tab.tradeType == tabTradeType) return tab.columns;
  }
  return none;
}

std::vector<std::string> GridFields(const std::vector<RecordGridColumn>& columns) {
  std::vector<std::string> fields;
  // A column with an empty field name still adds an empty string, so index n means the same column
  // in both lists.
  for (const RecordGridColumn& c : columns) fields.emplace_back(c.field);
  return fields;
}

std::vector<std::vector<std::string>> RollTotalTexts(const db::RowSet& rows) {
  std::vector<std::vector<std::string>> texts;
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    std::vector<std::string> row;
    for (size_t c = 0; c < rows.ColumnCount(); ++c) {
      const std::string& name = rows.Columns()[c];
      // The two amounts are recognised by exact column name, case included; under any other name
      // the cell would show the bare fen figure.
      const bool isMoney = name == "InvoiceMoney" || name == "RetreatMoney";
      // An amount stored as 12345 becomes "123.45"; other cells keep the text form of the database
      // value.
      row.push_back(isMoney ? FenText(db::AsInt(rows.At(r, c))) : db::AsText(rows.At(r, c)));
    }
    texts.push_back(std::move(row));
  }
  return texts;
}

}  // namespace desk
