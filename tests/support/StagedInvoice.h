#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NoPrompts.h"
#include "TempDir.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

namespace k7test {

// One staged line, texts in UTF-8.
struct StagedLine {
  const char* name;
  const char* unit;
  double quantity;
  double price;
  int64_t moneyFen;
};

// A fresh data root with a new database (default layouts included) and a
// staged invoice written straight into TempInvoice/TempInvoice_Dtl, the way
// the invoice store leaves it before printing.
class StagedInvoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk) << m_dm.ErrorText(); }

  void Exec(const std::string& sql, const desk::db::Params& params = {}) {
    ASSERT_GE(m_dm.ExeSQL(sql, params), 0) << m_dm.ADOConnect().LastError().text;
  }

  // The invoice every print test starts from: two lines and the store's filler.
  void StageDefault(int64_t moneySign = 1) {
    StageHead(12550 * moneySign);
    StageLines({{"餐费", "份", 2.5, 40, 10000 * moneySign},
                {"饮料", "瓶", 3, 8.5, 2550 * moneySign},
                {"(以下空白)", "", 0, 0, 0}});
  }

  void StageHead(int64_t moneyFen, const char* customer = "北京某某商贸有限公司",
                 const char* compName = "上海示例餐饮有限公司") {
    using base::text::Gbk;
    Exec("DELETE FROM TempInvoice");
    Exec("DELETE FROM TempInvoice_Dtl");
    Exec(
        "INSERT INTO TempInvoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Customer, Comp_Name, Tax_NO, "
        "MAC_NO, Invoice_Money, Trans_Money, Check_Code, UserName, Memo1) "
        "VALUES ('012345678901', '00001234', 1, '2024-05-06 14:30:00', ?, ?, '310101123456789', "
        "'0000112233445566', ?, ?, '12345678901234567890', ?, ?)",
        {Gbk(customer), Gbk(compName), moneyFen, Gbk("壹佰贰拾伍元伍角"), Gbk("张三"), Gbk("午餐")});
  }

  void StageLines(const std::vector<StagedLine>& lines) {
    Exec("DELETE FROM TempInvoice_Dtl");
    int64_t no = 0;
    for (const auto& l : lines) {
      Exec(
          "INSERT INTO TempInvoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemCName, Item_Unit, Item_Num, "
          "Item_Price, Item_Money) VALUES ('012345678901', '00001234', 1, ?, ?, ?, ?, ?, ?)",
          {no++, base::text::Gbk(l.name), base::text::Gbk(l.unit), l.quantity, l.price, l.moneyFen});
    }
  }

  k7test::TempDir m_dir;
  NoPrompts m_prompts;
  desk::TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
};

}  // namespace k7test
