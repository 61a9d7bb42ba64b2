/*
 * Covers the product catalogue form: adding, editing, number checks, import and export of a text
 * file, and the way to the backup form. The fixture stores two tax items and one product, then
 * shows the form with its file chooser replaced by a fixed path in the temporary directory. Tests
 * press the form's buttons and compare the stored products, read afresh through ProductStore, with
 * what the messages and the grid say. Database texts and files are in GBK, so literals are
 * converted on the way in and out.
 */
#include "masterdata/ui/FrmProdItem.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "FormServicesOf.h"
#include "app/DataUi.h"
#include "app/DeskServices.h"
#include "app/FrmMain.h"
#include "data/ProductStore.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"
#include "core/ui/QtGbk.h"

namespace {

using namespace desk;

using desk::ui::U;

class FrmProdItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_dm.DataModuleCreate(), db::kDbOk) << m_dm.ErrorText();
    // The order matters: a new product starts with the first tax item, and the tests pick the
    // second one by index 1.
    for (const auto& [index, no, name] : {std::tuple{"01", "0101", "餐饮业"}, std::tuple{"02", "0202", "服务业"}}) {
      ASSERT_GE(m_dm.ExeSQL("INSERT INTO Tax_Item (TaxItemIndex, TaxItemNO, ItemCName) VALUES (?, ?, ?)",
                            {std::string(index), std::string(no), base::text::Gbk(name)}),
                0);
    }
    ASSERT_GE(m_dm.ExeSQL("INSERT INTO Product_Item (Product_NO, Product_Name, TaxItemIndex, TaxItemNO, ShortName, "
                          "Product_Price) VALUES ('000041', ?, '01', '0101', ?, 1250)",
                          {base::text::Gbk("米饭"), base::text::Gbk("餐饮业")}),
              0);
    // Product numbers are padded to this width, which is why 42 appears as "000042" and a typed
    // "12" as "000012".
    m_state.taxpayer.ProductNoWidth = 6;
    m_form = std::make_unique<TFrm_ProdItem>(k7test::FormServicesOf(m_dm, m_state));
    // The bool argument is ignored, so export and import are given the same file, which the round
    // trip relies on.
    m_form->ChooseFile = [this](bool) { return QString::fromStdString(m_file); };
    m_form->show();
  }
  std::vector<ProductRow> Products() {
    std::vector<ProductRow> rows;
    EXPECT_TRUE(ProductStore(m_dm).ListProducts(rows));
    return rows;
  }
  // Binary mode keeps the "\r\n" line ends exactly as given, and the temporary stream closes the
  // file at the end of the statement, before any import reads it.
  void WriteFile(const std::string& utf8) { std::ofstream(m_file, std::ios::binary) << base::text::Gbk(utf8); }

  k7test::TempDir m_dir;
  ui::UiDataPrompts m_prompts;
  TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
  SessionState m_state;
  // Built from m_dir, so it has to be declared after it.
  std::string m_file = m_dir.Path().string() + "/products.txt";
  std::unique_ptr<TFrm_ProdItem> m_form;
};

TEST_F(FrmProdItemTest, AddedProductTakesTheNextNumberAndTheFirstTaxItem) {
  EXPECT_EQ(m_form->windowTitle(), U("销售产品资料维护"));
  ASSERT_EQ(m_form->MainDbGrid->model()->rowCount(), 1);
  ui::ScriptedUi script;
  m_form->BtnAdd->click();
  // The highest stored number is 000041, so the new row is offered 000042.
  EXPECT_EQ(m_form->dbFirst->text(), "000042");
  EXPECT_EQ(m_form->DBLookupComboBox1->currentText(), "0101");
  m_form->dbedName->setText(U("面条"));
  // Choosing the second tax item by name must carry the number box along from 0101 to 0202.
  m_form->dbedItem->setCurrentIndex(1);
  EXPECT_EQ(m_form->DBLookupComboBox1->currentText(), "0202");
  m_form->DBEdit2->setText("8.5");
  m_form->BtnSave->click();
  EXPECT_TRUE(script.Messages().empty());
  const auto rows = Products();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].ProductNo, "000042");
  EXPECT_EQ(rows[1].TaxItemIndex, "02");
  EXPECT_EQ(rows[1].TaxItemNo, "0202");
  EXPECT_EQ(base::text::GbkToUtf8(rows[1].ShortName), "服务业");
  // Prices are stored in hundredths: "8.5" becomes 850, just as the fixture's 1250 stands for
  // 12.50.
  EXPECT_EQ(rows[1].PriceFen, 850);
  // The cursor is back on the saved row.
  EXPECT_EQ(m_form->dbFirst->text(), "000042");
}

TEST_F(FrmProdItemTest, DuplicateNameIsRefusedWithItsTextAndNothingSaved) {
  ui::ScriptedUi script;
  script.QueueAnswer(ui::Answer::Ok);
  m_form->BtnAdd->click();
  m_form->dbedName->setText(U("米饭"));
  m_form->BtnSave->click();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages()[0].text), "项目名称不能重复！");
  // The save button still showing means the refused row is still open for editing.
  EXPECT_TRUE(m_form->BtnSave->isVisibleTo(m_form.get()));
  EXPECT_EQ(Products().size(), 1u);
}

TEST_F(FrmProdItemTest, SavingAnUnchangedProductAgainSucceeds) {
  ui::ScriptedUi script;
  m_form->BtnEdit->click();
  // The unchanged row has the same name as itself in the table, so the duplicate check must leave
  // out the row being edited.
  m_form->BtnSave->click();
  EXPECT_TRUE(script.Messages().empty());
  EXPECT_EQ(Products().size(), 1u);
}

TEST_F(FrmProdItemTest, TypedNumberIsPaddedOrRefusedOnLeaving) {
  ui::ScriptedUi script;
  m_form->BtnAdd->click();
  m_form->dbFirst->setText("12");
  EXPECT_TRUE(m_form->dbFirstExit());
  EXPECT_EQ(m_form->dbFirst->text(), "000012");
  script.QueueAnswer(ui::Answer::Ok);
  m_form->dbFirst->setText("12A");
  // A letter makes the number invalid, so the handler returns false and raises the one message
  // answered above.
  EXPECT_FALSE(m_form->dbFirstExit());
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages()[0].text), "请输入正确的项目编号！");
}

TEST_F(FrmProdItemTest, ImportWithABadThirdLineKeepsTheOldCatalogue) {
  // The first two lines are valid and only the third names a tax item, 9999, that is not stored.
  // The import must be all or nothing, so neither valid line may replace product 000041.
  WriteFile(
      "000001\t餐饮业\t馒头\t0101\t1\t\t个\r\n000002\t餐饮业\t包子\t0101\t2\t\t个\r\n"
      "000003\t餐饮业\t饺子\t9999\t3\t\t盘\r\n");
  ui::ScriptedUi script;
  // Yes answers the question before the import starts, and Ok closes the box that reports its
  // result.
  script.QueueAnswer(ui::Answer::Yes);
  script.QueueAnswer(ui::Answer::Ok);
  m_form->BtnLoadRecord->click();
  ASSERT_EQ(script.Messages().size(), 2u);
  // rfind() with position 0 can only match at the very start, so this tests that the message
  // begins with the line and column of the error.
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages()[1].text).rfind("第3行第4列：税种税目编码<9999>", 0), 0u);
  const auto rows = Products();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ProductNo, "000041");
  EXPECT_EQ(m_form->MainDbGrid->model()->rowCount(), 1);
}

TEST_F(FrmProdItemTest, ExportThenImportRoundTrips) {
  // This product fills the barcode and unit columns that the fixture's product leaves out, so the
  // round trip covers both filled and missing values.
  ASSERT_GE(m_dm.ExeSQL("INSERT INTO Product_Item (Product_NO, Product_Name, TaxItemIndex, TaxItemNO, ShortName, "
                        "Product_Price, Barcode, Prod_Unit) VALUES ('000042', ?, '02', '0202', ?, 5, '6901', ?)",
                        {base::text::Gbk("洗车"), base::text::Gbk("服务业"), base::text::Gbk("次")}),
            0);
  const auto before = Products();
  ui::ScriptedUi script;
  script.QueueAnswer(ui::Answer::Yes);
  script.QueueAnswer(ui::Answer::Ok);
  m_form->FlatButton2->click();
  ASSERT_EQ(script.Messages().size(), 2u);
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages()[1].text), "数据保存成功！共导出2条数据。");
  // The table is emptied so that the rows compared below can only have come from the file.
  ASSERT_GE(m_dm.ExeSQL("DELETE FROM Product_Item"), 0);

  script.QueueAnswer(ui::Answer::Yes);
  script.QueueAnswer(ui::Answer::Ok);
  m_form->BtnLoadRecord->click();
  // The same script serves both halves, so the import's two messages follow the export's two and
  // its result is at index 3.
  ASSERT_EQ(script.Messages().size(), 4u);
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages()[3].text), "数据保存成功！共导出2条数据。");
  const auto after = Products();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].ProductNo, before[i].ProductNo);
    EXPECT_EQ(after[i].ProductName, before[i].ProductName);
    EXPECT_EQ(after[i].ShortName, before[i].ShortName);
    EXPECT_EQ(after[i].TaxItemIndex, before[i].TaxItemIndex);
    EXPECT_EQ(after[i].PriceFen, before[i].PriceFen);
    EXPECT_EQ(after[i].BarCode, before[i].BarCode);
    EXPECT_EQ(after[i].Unit, before[i].Unit);
  }
  EXPECT_EQ(m_form->MainDbGrid->model()->rowCount(), 2);
}

TEST_F(FrmProdItemTest, ImportStopsOnNoWithoutTouchingTheCatalogue) {
  WriteFile("000001\t餐饮业\t馒头\t0101\t1\t\t个\r\n");
  ui::ScriptedUi script;
  // A single answer is queued: after No the catalogue must stay as it was, although the file
  // itself is valid.
  script.QueueAnswer(ui::Answer::No);
  m_form->BtnLoadRecord->click();
  EXPECT_EQ(Products().size(), 1u);
  EXPECT_EQ(Products()[0].ProductNo, "000041");
}

TEST_F(FrmProdItemTest, BackupButtonOfTheCatalogueOpensTheBackupForm) {
  ui::ScriptedUi script;
  // Form handlers are used in the order queued: the login at show(), then the catalogue, then the
  // backup form.
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });  // the login
  DeskServices services(m_dm, m_state, m_dir.Path().string());
  TFrm_Main frm(services);
  frm.SetTerminate([] {});
  frm.show();
  // Stays empty if the button is missing or disabled, so the caption check below also fails in
  // those cases.
  QString caption;
  script.QueueForm([&](QDialog& catalogue) {
    auto* button = catalogue.findChild<QPushButton*>("BtnBackUp");
    if (button && button->isEnabled()) {
      caption = button->text();
      // The click opens the backup form while this handler is still running, so the next handler
      // must already be queued before the menu item is triggered.
      button->click();
    }
    return int(QDialog::Rejected);
  });
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });  // the backup form
  QAction* item = frm.MenuItem("N_ProdItem");
  ASSERT_NE(item, nullptr);
  item->setEnabled(true);
  item->trigger();
  EXPECT_EQ(caption, U("备份(&B)"));
  ASSERT_GE(script.FormsShown().size(), 2u);
  // Counted from the end because the login was recorded first: the catalogue is the last but one
  // and the backup form the last.
  EXPECT_EQ(script.FormsShown()[script.FormsShown().size() - 2], "Frm_ProdItem");
  EXPECT_EQ(script.FormsShown().back(), "TFrm_BackUp");
}

}  // namespace
