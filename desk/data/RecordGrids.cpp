#include "data/RecordGrids.h"

#include "core/Money.h"

namespace desk {

const std::vector<RecordGridColumn>& DayGridColumns() {
  static const std::vector<RecordGridColumn> columns = {{"日交易日期", "Inv_Date"},
                                                        {"正常发票数", "InvoiceNum", true},
                                                        {"退票数", "RetreatNum", true},
                                                        {"废票数", "InvalidNum", true},
                                                        {"电子签名", "EleWrite"}};
  return columns;
}

const std::vector<RecordGridColumn>& DayItemGridColumns() {
  static const std::vector<RecordGridColumn> columns = {{"日交易日期", "Inv_Date"},
                                                        {"税目索引号", "TaxItemIndex"},
                                                        {"税种税目名称", "ItemCName"},
                                                        {"发票金额", "InvoiceMoney", true},
                                                        {"退票金额", "RetreatMoney", true}};
  return columns;
}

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

const std::vector<RecordGridColumn>& SalesGridColumns(bool isByDepartment) {
  static const auto make = [](const char* numberCaption, const char* nameCaption) {
    return std::vector<RecordGridColumn>{{numberCaption, "number"},       {nameCaption, "name"},
                                         {"发票类型", "Invoice_Type"},    {"销售量", "Inv_Num", true},
                                         {"销售金额", "Inv_Money", true}, {"退票量", "Ret_Num", true},
                                         {"退票金额", "Ret_Money", true}};
  };
  static const std::vector<RecordGridColumn> byDepartment = make("部门编码", "部门名称");
  static const std::vector<RecordGridColumn> byProduct = make("商品编码", "商品名称");
  return isByDepartment ? byDepartment : byProduct;
}

std::vector<std::string> GridFields(const std::vector<RecordGridColumn>& columns) {
  std::vector<std::string> fields;
  for (const RecordGridColumn& c : columns) fields.emplace_back(c.field);
  return fields;
}

std::vector<std::vector<std::string>> RollTotalTexts(const db::RowSet& rows) {
  std::vector<std::vector<std::string>> texts;
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    std::vector<std::string> row;
    for (size_t c = 0; c < rows.ColumnCount(); ++c) {
      const std::string& name = rows.Columns()[c];
      const bool isMoney = name == "InvoiceMoney" || name == "RetreatMoney";
      row.push_back(isMoney ? FenText(db::AsInt(rows.At(r, c))) : db::AsText(rows.At(r, c)));
    }
    texts.push_back(std::move(row));
  }
  return texts;
}

}  // namespace desk
