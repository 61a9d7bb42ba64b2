// The product catalogue opened from each family's entry form, the real
// catalogue form offscreen: what the clerk typed is still on the form when it
// closes, and the invoice the form then builds is the one it would have built
// before.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DataRootTest.h"
#include "FormChild.h"
#include "core/SessionState.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "entry/general/ui/FrmServInvZMTY.h"
#include "entry/ui/EntryFormView.h"
#include "entry/ui/EntryForms.h"
#include "issue/IssueSequence.h"
#include "masterdata/ui/FrmProdItem.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using desk::ui::ScriptedUi;
using desk::ui::U;
using k7test::Find;

// Three products in table order, the first two under different tax items;
// the lists and the taxpayer's row every family reads.
class EntryCatalogueTest : public k7test::DataRootTest {
 protected:
  // Fills the tables and the session state by hand, in place of a login. The products refer to the
  // tax items by the index values '01' and '02', and the product number width of 6 matches numbers
  // such as "000001".
  void SetUp() override {
    DataRootTest::SetUp();
    Exec("INSERT INTO Tax_Item (TaxItemIndex, TaxItemNO, ItemCName) VALUES ('01', '0101', ?)", {Gbk("餐饮业")});
    Exec("INSERT INTO Tax_Item (TaxItemIndex, TaxItemNO, ItemCName) VALUES ('02', '0202', ?)", {Gbk("服务业")});
    AddProducts();
    Exec("INSERT INTO BZInfo (BZNo, BZName) VALUES ('RMB', ?)", {Gbk("人民币")});
    Exec("INSERT INTO BZInfo (BZNo, BZName) VALUES ('USD', ?)", {Gbk("美元")});
    Exec("INSERT INTO CPXH (CPXH) VALUES (?)", {Gbk("解放CA1040")});
    Exec("INSERT INTO sys_UserInfo (ZSL, Bank, Account, Addr, Tel) VALUES ('3', ?, '6222001', ?, '010-9')",
         {Gbk("工商银行"), Gbk("市场路1号")});
    m_state.taxpayer.UserInfoLoaded = m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
    m_state.taxpayer.InvLineCount = 6;
    m_state.taxpayer.ProductNoWidth = 6;
    m_state.printer.RollPaperKind = 99;
    m_state.invoice.CurInvCode = "001000000123";
    m_state.invoice.CurInvNo = "00000007";
    m_state.taxpayer.CurrUserMacTime.MacNo = "000012345678901234";
    m_state.taxpayer.CurrUserMacTime.TaxNo = "110101000000001";
    m_state.taxpayer.CurrUserMacTime.CompName = Gbk("北河市测试商贸有限公司");
  }

  // Kept apart from SetUp because the test calls it again after each form. Prices are in fen, so
  // 2550 stands for 25.50 yuan.
  void AddProducts() {
    for (const auto& [no, name, taxItem, priceFen] :
         {std::tuple{"000001", "餐费", "01", 2550}, std::tuple{"000002", "饮料", "02", 800},
          std::tuple{"000003", "打印纸", "01", 1200}}) {
      Exec("INSERT INTO Product_Item (Product_NO, Product_Name, TaxItemIndex, Product_Price) VALUES (?, ?, ?, ?)",
           {std::string(no), Gbk(name), std::string(taxItem), static_cast<int64_t>(priceFen)});
    }
  }

  // The pointers and the captured this do not own anything, so forms built from the result must
  // not outlive the fixture. Each test form is destroyed at the end of its loop pass, which keeps
  // to that.
  desk::FormServices Services() {
    desk::FormServices services;
    services.Dm = m_dm.get();
    services.State = &m_state;
    services.DataRoot = m_dir.Path().string();
    services.LoadUserMacInfo = [] { return true; };
    // Has to name the same form as MakeForm below, which returns null for any other name.
    services.HasForm = [](const std::string& name) { return name == "TFrm_ProdItem"; };
    services.MakeForm = [this](const std::string& name) -> std::unique_ptr<QDialog> {
      if (name != "TFrm_ProdItem") return nullptr;
      // Services() is called again here, but only when the catalogue is really opened, so there is
      // no endless recursion. The catalogue thus works on the same database and state as the entry
      // form.
      return std::make_unique<desk::TFrm_ProdItem>(Services());
    };
    return services;
  }

  desk::SessionState m_state;
};

// Looks for a combo box first and falls back to a line edit, so the case table need not say which
// kind a field is. setEditText changes the text alone and leaves the current index of the list as
// it was.
void SetText(QWidget& form, const char* name, const char* utf8) {
  if (auto* box = form.findChild<QComboBox*>(name)) {
    box->setEditText(U(utf8));
  } else {
    Find<QLineEdit>(form, name)->setText(U(utf8));
  }
}

// Reads with the same order of lookup as SetText, so both always mean the same widget. The result
// is UTF-8.
std::string TextOf(QWidget& form, const char* name) {
  if (auto* box = form.findChild<QComboBox*>(name)) return box->currentText().toStdString();
  auto* edit = Find<QLineEdit>(form, name);
  return edit != nullptr ? edit->text().toStdString() : std::string();
}

// Two lines through the general form's rules: the second product, and the
// first, which the catalogue then deletes.
void FillGeneralLines(QWidget& form) {
  // The cast to a reference throws if the form is not of this type. Three of the five cases use
  // this function, so their forms must all derive from TFrm_ServInvZMTY.
  auto& general = dynamic_cast<desk::TFrm_ServInvZMTY&>(form);
  SetText(form, "cbItem1", "饮料");
  // Text set by code does not move the focus, so the handlers for leaving a field are called by
  // hand. The item comes before its quantity, as a clerk would fill the line.
  general.cbItemExit(1);
  // Line one takes three of the product priced at 800 fen. Line two is given no quantity, so what
  // its exit handler fills in by itself is covered as well.
  SetText(form, "ednum1", "3");
  general.NumOrPriceExit(1, desk::LineField::Num);
  SetText(form, "cbItem2", "餐费");
  general.cbItemExit(2);
}

TEST_F(EntryCatalogueTest, CatalogueRoundTripKeepsThePayerAndEveryLine) {
  const struct Case {
    const char* form;
    uint8_t tradeType;
    // The widget is looked up by object name, which is case sensitive: the vehicle forms spell it
    // BtnProd, the others btnProd.
    const char* catalogueButton;
    // The fields typed besides the lines, then the lines.
    std::vector<std::pair<const char*, const char*>> typed;
    std::function<void(QWidget&)> fillLines;
    std::vector<const char*> kept;  // what must read the same afterwards
  } cases[] = {
      {"TFrm_ServInvZMTY",
       3,
       "btnProd",
       {{"edPayUser", "北河市某某饭店"}, {"edRemark1", "三楼包间"}},
       FillGeneralLines,
       {"edPayUser", "edRemark1", "cbItem1", "ednum1", "edprice1", "edmoney1", "cbItem2", "edmoney2"}},
      {"TFrm_ServInvZMSG",
       5,
       "btnProd",
       {{"edPayUser", "张三"}, {"edNO", "110101199001011234"}},
       FillGeneralLines,
       {"edPayUser", "edNO", "cbItem1", "ednum1", "edmoney1", "cbItem2", "edmoney2"}},
      {"TFrm_ServInvZMHW",
       4,
       "btnProd",
       {{"edPayUser", "北河进出口公司"}, {"edFrom", "天津"}, {"edTo", "汉堡"}, {"edHTNo", "HT-2026-01"}},
       [](QWidget& form) {
         FillGeneralLines(form);
         // Picks the second currency and not the first, so a list that is reloaded and falls back
         // to its first entry would show up in the kept fields.
         Find<QComboBox>(form, "cbBZ")->setCurrentIndex(1);
       },
       {"edPayUser", "edFrom", "edTo", "edHTNo", "cbBZ", "cbItem1", "edmoney1", "cbItem2", "edmoney2"}},
      {"TFrm_ServInvZMJDC",
       6,
       "BtnProd",
       {{"cbGHDW", "北河市某某汽车贸易有限公司"}, {"cbCPXH", "解放CA1040"}, {"edFDJHM", "FDJ20261216"}},
       [](QWidget& form) { SetText(form, "edmoney1", "103000"); },
       {"cbGHDW", "cbCPXH", "edFDJHM", "edmoney1"}},
      {"TFrm_ServInvZMESC",
       7,
       "BtnProd",
       {{"CBMFMC1", "李四"}, {"CBMFMC2", "王五"}, {"edCPZH", "京A12345"}},
       [](QWidget& form) { SetText(form, "edmoney1", "56000"); },
       {"CBMFMC1", "CBMFMC2", "edCPZH", "edmoney1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // Set before the registry and the form are made, so the form is built under the trade type
    // that belongs to it.
    m_state.taxpayer.CurTradeType = c.tradeType;
    desk::FormRegistry forms;
    desk::RegisterEntryForms(forms, Services());
    // at() throws for a name that was not registered, which ends the test instead of passing a
    // null form on.
    const std::unique_ptr<QDialog> form = forms.at(c.form)();
    auto* view = dynamic_cast<desk::EntryFormView*>(form.get());
    ASSERT_NE(view, nullptr);
    form->show();
    for (const auto& [name, text] : c.typed) SetText(*form, name, text);
    c.fillLines(*form);
    // Taken from the screen before the catalogue opens. Comparing against this, and not against
    // the typed text, also covers fields the form worked out itself, such as edmoney1 on the
    // general forms.
    std::map<std::string, std::string> before;
    for (const char* name : c.kept) before[name] = TextOf(*form, name);
    // The invoice as it would be issued now, kept for comparison. The two checks below make sure
    // it holds a line with a selected item, since two empty invoices would also be equal.
    const desk::IssueInput wanted = view->BuildIssueInput();
    ASSERT_FALSE(wanted.Lines.empty());
    ASSERT_TRUE(wanted.Lines[0].ItemSelected);

    // The clerk deletes the first product in the catalogue and closes it.
    ScriptedUi script;
    script.QueueAnswer(desk::ui::Answer::Ok);  // "确认删除当前记录吗？"
    script.QueueForm([](QDialog& dialog) {
      auto& catalogue = dynamic_cast<desk::TFrm_ProdItem&>(dialog);
      catalogue.show();
      // The current record is the first product, 餐费, which is also line two on the general forms.
      // That line then names a product the table no longer has.
      catalogue.BtnDelete->click();
      // Closes the catalogue without choosing a product, so nothing from it should be carried into
      // the form.
      return static_cast<int>(QDialog::Rejected);
    });
    auto* button = Find<QPushButton>(*form, c.catalogueButton);
    // A click on a disabled button does nothing, and the checks after it would then fail for a
    // misleading reason.
    ASSERT_TRUE(button->isEnabled());
    button->click();
    ASSERT_EQ(script.FormsShown(), std::vector<std::string>{"Frm_ProdItem"});
    EXPECT_EQ(Rows("SELECT Product_Name FROM Product_Item").size(), 2u) << "the catalogue's delete was stored";

    for (const char* name : c.kept) EXPECT_EQ(TextOf(*form, name), before[name]) << name;
    const desk::IssueInput built = view->BuildIssueInput();
    EXPECT_EQ(built.Payer, wanted.Payer);
    // Fatal because the loop indexes both lists with the same i and would otherwise run past the
    // shorter one.
    ASSERT_EQ(built.Lines.size(), wanted.Lines.size());
    for (size_t i = 0; i < built.Lines.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(i + 1));
      EXPECT_EQ(built.Lines[i].ItemText, wanted.Lines[i].ItemText);
      EXPECT_EQ(built.Lines[i].ItemSelected, wanted.Lines[i].ItemSelected);
      // The most telling comparison for the deleted product: its tax item can no longer be looked
      // up in the product table, so the line has to keep the one it already had.
      EXPECT_EQ(built.Lines[i].TaxItemIndex, wanted.Lines[i].TaxItemIndex);
      EXPECT_EQ(built.Lines[i].MoneyText, wanted.Lines[i].MoneyText);
    }
    // Any question or form that was not queued counts here, so a prompt raised on the way back
    // from the catalogue fails the test.
    EXPECT_EQ(script.UnexpectedCount(), 0);
    // The next family starts from the full catalogue again.
    Exec("DELETE FROM Product_Item");
    AddProducts();
  }
}

}  // namespace
