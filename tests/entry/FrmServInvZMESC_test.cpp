// The used-car entry form over a fresh data root: its lists, the party and
// dealer look-ups, the market block, the order Enter follows and the
// red-letter copy's locking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>

#include "FormChild.h"
#include "DataRootTest.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "entry/usedcar/ui/FrmServInvZMESC.h"
#include "text/Gbk.h"
#include "core/ui/QtGbk.h"

namespace {

using k7test::Find;

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::ui::ScriptedUi;

using desk::ui::U;

// Seeds a fresh data root and a session state, then lets each test build the used-car form over
// them and read its child widgets by object name. SetUp writes the lists before Show() builds the
// form, because the form fills its combo boxes and market block from them. Most tests set a box's
// text and call the matching Exit handler themselves; the Enter test sends key events instead. The
// form receives the addresses of m_state and of the database, so a test must let it go before the
// fixture ends.
class FrmServInvZMESCTest : public k7test::DataRootTest {
 protected:
  void SetUp() override {
    DataRootTest::SetUp();
    Exec("INSERT INTO Tax_Item (TaxItemIndex, TaxItemNO, ItemCName) VALUES ('03', '0301', ?)", {Gbk("二手车")});
    // The look-up test expects UserID in the identity box, String1 in the address box and String2
    // in the telephone box, so these columns must stay filled with distinct values.
    Exec("INSERT INTO UserNameList (UserName, UserID, String1, String2) VALUES (?, '110101199001011234', ?, ?)",
         {Gbk("张三"), Gbk("北京市东城区一号"), std::string("010-12345678")});
    // Inserted after the person above but expected before it in both party lists, so the test can
    // tell the shown order from the order of insertion.
    Exec("INSERT INTO UserNameList (UserName, UserID, String1, String2) VALUES (?, '91110000Y', ?, '010-5')",
         {Gbk("北河车行"), Gbk("北河路9号")});
    // The auction house comes from a table of its own with four details: UserADDr goes to edPMDZ,
    // UserID to edPMSFZH, UserZH to edPMZH and UserDH to edPMDH.
    Exec("INSERT INTO JYDW (UserName, UserADDr, UserID, UserZH, UserDH) VALUES (?, ?, '91110000X', ?, '010-1234')",
         {Gbk("北河拍卖行"), Gbk("北河路8号"), Gbk("工行 6222")});
    Exec("INSERT INTO CPXH (CPXH) VALUES (?)", {Gbk("大众牌FV7160")});
    Exec("INSERT INTO CLLX (CLLX) VALUES (?)", {Gbk("轿车")});
    Exec("INSERT INTO CGS (CGS) VALUES (?)", {Gbk("北京市车管所")});
    // The blanks around the bank and the account are deliberate: the form has to trim both and
    // join them with a single blank in edBankInfo.
    Exec("INSERT INTO sys_UserInfo (Bank, Account, Addr, Tel) VALUES (?, ' 6222001 ', ?, '010-9')",
         {Gbk(" 工商银行 "), Gbk("二手车市场路1号")});
    // Set by hand because Show() passes no session that could load the taxpayer or open the
    // reader.
    m_state.taxpayer.UserInfoLoaded = m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
    m_state.taxpayer.CurTradeType = 7;
    m_state.invoice.CurInvCode = "001000000123";
    m_state.invoice.CurInvNo = "00000007";
    m_state.taxpayer.CurrUserMacTime.MacNo = "000012345678901234";
    m_state.taxpayer.CurrUserMacTime.TaxNo = "110101000000001";
    m_state.taxpayer.CurrUserMacTime.CompName = Gbk("北河二手车交易市场");
  }

  // Builds and shows the form; the caller owns it. LoadUserMacInfo answers true without touching
  // anything, so the taxpayer values from SetUp stay as they are. HasForm accepts every name and
  // MakeForm returns a bare dialog carrying that name, which is enough for a scripted answer and
  // for checking which form was asked for.
  std::unique_ptr<desk::TFrm_ServInvZMESC> Show() {
    desk::FormServices deps;
    deps.Dm = &*m_dm;
    deps.State = &m_state;
    deps.DataRoot = m_dir.Path().string();
    deps.LoadUserMacInfo = [] { return true; };
    deps.HasForm = [](const std::string&) { return true; };
    deps.MakeForm = [](const std::string& name) -> std::unique_ptr<QDialog> {
      auto dialog = std::make_unique<QDialog>();
      dialog->setObjectName(QString::fromStdString(name));
      return dialog;
    };
    auto form = std::make_unique<desk::TFrm_ServInvZMESC>(deps);
    form->show();
    return form;
  }
  // Keeps the order of the box, so comparing the result checks order and duplicates as well as
  // content.
  static QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
  }

  desk::SessionState m_state;
};

TEST_F(FrmServInvZMESCTest, ListsAndMarketBlockComeFromTheCommonLists) {
  auto form = Show();
  EXPECT_EQ(form->objectName(), "Frm_ServInvZMESC");
  EXPECT_EQ(form->windowTitle(), U("二手车销售统一发票"));
  const QStringList parties = {U("北河车行"), U("张三")};
  EXPECT_EQ(Items(Find<QComboBox>(*form, "CBMFMC1")), parties);
  EXPECT_EQ(Items(Find<QComboBox>(*form, "CBMFMC2")), parties);
  EXPECT_EQ(Items(Find<QComboBox>(*form, "cbPMDW")), QStringList{U("北河拍卖行")});
  EXPECT_EQ(Items(Find<QComboBox>(*form, "cbCPXH")), QStringList{U("大众牌FV7160")});
  EXPECT_EQ(Items(Find<QComboBox>(*form, "cbCLLX")), QStringList{U("轿车")});
  EXPECT_EQ(Items(Find<QComboBox>(*form, "cbCGS")), QStringList{U("北京市车管所")});
  EXPECT_EQ(Find<QLineEdit>(*form, "edBankInfo")->text(), U("工商银行 6222001"));
  EXPECT_EQ(Find<QLineEdit>(*form, "edAddr")->text(), U("二手车市场路1号"));
  EXPECT_EQ(Find<QLineEdit>(*form, "edTel")->text(), "010-9");
  EXPECT_EQ(Find<QLineEdit>(*form, "lbCompName")->text(), U("北河二手车交易市场"));
  EXPECT_EQ(Find<QLabel>(*form, "lbTaxNo")->text(), "110101000000001");
  // The index column of the seeded tax item, not its number 0301.
  EXPECT_EQ(form->FirstTaxItemIndex(), "03");
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "0");

  // The catalogue opened twice: every list holds each name once.
  ScriptedUi script;
  // One answer for each BtnProdClick() below. Rejected stands for closing the catalogue without
  // accepting anything, and the lists must still not grow.
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  form->BtnProdClick();
  form->BtnProdClick();
  EXPECT_EQ(script.FormsShown(), (std::vector<std::string>{"TFrm_ProdItem", "TFrm_ProdItem"}));
  EXPECT_EQ(Items(Find<QComboBox>(*form, "CBMFMC1")), parties);
  EXPECT_EQ(Items(Find<QComboBox>(*form, "cbPMDW")), QStringList{U("北河拍卖行")});
  EXPECT_EQ(Items(Find<QComboBox>(*form, "cbCGS")), QStringList{U("北京市车管所")});
}

// The market's address, bank and telephone come from the common lists and
// take no typing, yet they were drawn white like the inputs beside them.
TEST_F(FrmServInvZMESCTest, LockedMarketBoxesDoNotLookLikeInputs) {
  auto form = Show();
  // Runs the pending layout and style events first, so the boxes are grabbed at their final size
  // and colours.
  QApplication::processEvents();
  // The colour inside a box, right of its text.
  auto inside = [](QLineEdit* box) {
    // Samples one pixel near the right edge at half height: in a box 100 wide and 20 high that is
    // (95, 10), inside the frame. A text long enough to reach that spot would spoil the sample.
    const QImage picture = box->grab().toImage();
    return QColor(picture.pixel(picture.width() - 5, picture.height() / 2));
  };
  // A typed box of the same form serves as the reference, so the test depends on no fixed colour
  // or theme.
  const QColor input = inside(Find<QLineEdit>(*form, "cbMFDZ1"));
  for (const char* name : {"edAddr", "edBankInfo", "edTel"}) {
    SCOPED_TRACE(name);
    auto* box = Find<QLineEdit>(*form, name);
    ASSERT_TRUE(box->isReadOnly());
    EXPECT_NE(inside(box), input) << inside(box).name().toStdString();
  }
}

// Runs each Exit handler on a name typed whole, in part, with a trailing blank or not at all. A
// blank first party becomes an individual while a blank second party stays blank, and a near miss
// such as the trailing blank fills nothing and leaves the typed text alone.
TEST_F(FrmServInvZMESCTest, LookUpsFillTheirBlocksOnlyForAWholeName) {
  auto form = Show();
  const struct {
    const char* box;
    const char* typed;
    void (desk::TFrm_ServInvZMESC::*exit)();
    const char* boxAfter;
    // A party has three targets, so its fourth entry is initialised to null and ends the checking
    // loop; the auction house uses all four.
    const char* targets[4];
    const char* values[4];
  } cases[] = {
      {"CBMFMC1", "", &desk::TFrm_ServInvZMESC::CBMFMC1Exit, "个人", {"cbSFZH1", "cbMFDZ1", "cbMFDH1"}, {"", "", ""}},
      {"CBMFMC1",
       "张三",
       &desk::TFrm_ServInvZMESC::CBMFMC1Exit,
       "张三",
       {"cbSFZH1", "cbMFDZ1", "cbMFDH1"},
       {"110101199001011234", "北京市东城区一号", "010-12345678"}},
      {"CBMFMC1", "张", &desk::TFrm_ServInvZMESC::CBMFMC1Exit, "张", {"cbSFZH1", "cbMFDZ1", "cbMFDH1"}, {"", "", ""}},
      {"CBMFMC2", "", &desk::TFrm_ServInvZMESC::CBMFMC2Exit, "", {"cbSFZH2", "cbMFDZ2", "cbMFDH2"}, {"", "", ""}},
      {"CBMFMC2",
       "北河车行",
       &desk::TFrm_ServInvZMESC::CBMFMC2Exit,
       "北河车行",
       {"cbSFZH2", "cbMFDZ2", "cbMFDH2"},
       {"91110000Y", "北河路9号", "010-5"}},
      {"cbPMDW",
       "北河拍卖行",
       &desk::TFrm_ServInvZMESC::cbPMDWExit,
       "北河拍卖行",
       {"edPMDZ", "edPMSFZH", "edPMZH", "edPMDH"},
       {"北河路8号", "91110000X", "工行 6222", "010-1234"}},
      {"cbPMDW",
       "北河拍卖行 ",
       &desk::TFrm_ServInvZMESC::cbPMDWExit,
       "北河拍卖行 ",
       {"edPMDZ", "edPMSFZH", "edPMZH", "edPMDH"},
       {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " <" + c.typed + ">");
    // Clears what the previous case filled in. Without it the one-character name would still show
    // the address found for the full name just before it.
    form->ResetForm();
    Find<QComboBox>(*form, c.box)->setEditText(U(c.typed));
    (form.get()->*c.exit)();
    EXPECT_EQ(Find<QComboBox>(*form, c.box)->currentText(), U(c.boxAfter));
    for (size_t i = 0; i < 4 && c.targets[i] != nullptr; ++i)
      EXPECT_EQ(Find<QLineEdit>(*form, c.targets[i])->text(), U(c.values[i])) << c.targets[i];
  }
}

TEST_F(FrmServInvZMESCTest, EnterFollowsThePaperOrderAndLeavingTheBuyerRunsItsLookUp) {
  m_state.invoice.RedInvoiceMode = true;  // the original's fields are stops too
  auto form = Show();
  // Object names in the order Enter must visit them. The market boxes are stops too, although they
  // take no typing. A new field on the form needs its place here.
  const char* order[] = {"edReturnInvNo", "edReturnNo", "CBMFMC1",  "cbSFZH1",    "cbMFDZ1", "cbMFDH1",  "CBMFMC2",
                         "cbSFZH2",       "cbMFDZ2",    "cbMFDH2",  "edCPZH",     "edDJZH",  "cbCLLX",   "edCJHM",
                         "cbCPXH",        "cbCGS",      "edmoney1", "cbPMDW",     "edPMDZ",  "edPMSFZH", "edPMZH",
                         "edPMDH",        "lbCompName", "edAddr",   "edBankInfo", "edTel",   "edRemark", "edUserName"};
  // Without an active window setFocus() would not make the box the application's focus widget, and
  // the checks below would find null.
  QApplication::setActiveWindow(form.get());
  Find<QWidget>(*form, order[0])->setFocus();
  for (size_t i = 1; i < std::size(order); ++i) {
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    // Sent to the form rather than to the focused box, so it is the form's own key handling that
    // moves the focus.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    // An editable combo box can hand the focus to its inner line edit, which does not carry the
    // name in the table; in that case the combo box around it is compared.
    QWidget* owner = qobject_cast<QComboBox*>(next->parentWidget()) ? next->parentWidget() : next;
    EXPECT_EQ(owner->objectName().toStdString(), order[i]);
    if (std::string(order[i]) == "cbSFZH1") {
      // Leaving the empty buyer made it an individual.
      EXPECT_EQ(Find<QComboBox>(*form, "CBMFMC1")->currentText(), U("个人"));
    }
  }
}

// Follows the price through its Exit handler: the text is reformatted with two decimals and
// TotalFen() holds the same amount in fen, so 9.99 gives 999.
TEST_F(FrmServInvZMESCTest, PriceExitRefusesNoNumberAndNegatesInRedLetterMode) {
  auto form = Show();
  auto* price = Find<QLineEdit>(*form, "edmoney1");
  ScriptedUi script;
  price->setText("9.99");
  form->edmoney1Exit();
  EXPECT_EQ(price->text(), "9.99");
  EXPECT_EQ(form->TotalFen(), 999);
  EXPECT_EQ(Find<QLabel>(*form, "lbTransMoney")->text(), U("玖元玖角玖分"));
  // A lone point passes for no number: the operator is told and the box falls back to 0.
  price->setText(".");
  form->edmoney1Exit();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "金额输入错误！");
  EXPECT_EQ(price->text(), "0");
  // After a reset the total is gone with the price.
  price->setText("12");
  form->edmoney1Exit();
  EXPECT_EQ(price->text(), "12.00");
  form->ResetForm();
  EXPECT_EQ(price->text(), "0");
  EXPECT_EQ(form->TotalFen(), 0);
  EXPECT_EQ(m_state.invoice.InvTotalMoney, 0);
  // Switched while the form is already open, which shows that the handler looks at the session's
  // mode each time the price is left. 1000 then becomes -1000.00, or -100000 fen.
  m_state.invoice.RedInvoiceMode = true;
  price->setText("1000");
  form->edmoney1Exit();
  EXPECT_EQ(price->text(), "-1000.00");
  EXPECT_EQ(form->TotalFen(), -100000);
}

TEST_F(FrmServInvZMESCTest, ClosingKeepsTheDrawerAndAResetKeepsTheMarketBlock) {
  auto form = Show();
  // Fills the auction block through its look-up, so that the reset below has something to clear.
  Find<QComboBox>(*form, "cbPMDW")->setEditText(U("北河拍卖行"));
  form->cbPMDWExit();
  Find<QLineEdit>(*form, "edUserName")->setText(U("赵六"));
  form->ResetForm();
  for (const char* name : {"edPMDZ", "edPMSFZH", "edPMZH", "edPMDH", "cbSFZH1", "edCPZH"})
    EXPECT_EQ(Find<QLineEdit>(*form, name)->text(), "") << name;
  EXPECT_EQ(Find<QComboBox>(*form, "cbPMDW")->currentText(), "");
  EXPECT_EQ(Find<QLineEdit>(*form, "edAddr")->text(), U("二手车市场路1号"));
  EXPECT_EQ(Find<QLineEdit>(*form, "edBankInfo")->text(), U("工商银行 6222001"));
  EXPECT_EQ(Find<QLineEdit>(*form, "edUserName")->text(), U("赵六"));
  // Destroying the form is what stores the drawer's name. The settings are read through a new
  // object over the same data root, and the stored bytes are GBK.
  form.reset();
  EXPECT_EQ(GbkToUtf8(base::config::Settings(m_dir.Path().string()).Read(base::config::settings::kUserName)), "赵六");
}

}  // namespace
