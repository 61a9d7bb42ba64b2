/*
 * Drives the general and the purchase invoice entry forms offscreen and checks what their
 * controls, the shared session state and the settings file hold afterwards. The fixture seeds a
 * fresh data root and session, and Show builds a form whose outside services are small lambdas, so
 * opening other windows and issuing an invoice only move counters or return plain dialogs. State
 * that influences the layout has to be set before Show, because the form reads it while it is
 * being shown. A test then edits controls, calls the leave handlers or clicks buttons, with
 * ScriptedUi answering the messages and dialogs that come up. Destroying the form is part of
 * several tests, since that is when it writes its fields back to the settings file.
 */
#include "entry/general/ui/FrmServInvZMTY.h"
#include "entry/purchase/ui/FrmServInvZMSG.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "DataRootTest.h"
#include "config/Settings.h"
#include "core/SessionState.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::LineField;
using desk::ui::Answer;
using desk::ui::ScriptedUi;
using desk::ui::U;

// A data root with one tax item and two products, the collector's session
// values as a login leaves them, and the entry form shown offscreen.
class FrmServInvZMTYTest : public k7test::DataRootTest {
 protected:
  // The base set-up comes first because the inserts below need the data root it prepares. Texts go
  // in as GBK bytes, which is why the literals pass through Gbk here and come back through
  // GbkToUtf8 or U in the checks.
  void SetUp() override {
    DataRootTest::SetUp();
    Exec("INSERT INTO Tax_Item (TaxItemIndex, TaxItemNO, ItemCName) VALUES ('01', '0101', ?)", {Gbk("餐饮业")});
    // Prices are stored in hundredths: 2550 is shown by the form as 25.5. This product carries a
    // unit, so picking it can be seen to fill the unit edit as well.
    Exec("INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price, Prod_Unit) VALUES ('000001', ?, 2550, ?)",
         {Gbk("餐费"), Gbk("份")});
    // The second product takes the number 000002, so the next one the form adds by itself must
    // become 000003.
    Exec("INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price) VALUES ('000002', ?, 800)", {Gbk("饮料")});
    using namespace desk;
    m_state.taxpayer.UserInfoLoaded = m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
    m_state.printer.RollPaperKind = 99;
    m_state.taxpayer.InvLineCount = 6;
    m_state.printer.NumberDecimals = 4;
    m_state.invoice.RegionTitle = Gbk("Zelmaro省北河市");
    m_state.invoice.CurInvCode = "001000000123";
    m_state.invoice.CurInvNo = "00000007";
    m_state.taxpayer.CurrUserMacTime.MacNo = "000012345678901234";
    m_state.taxpayer.CurrUserMacTime.TaxNo = "110101000000001";
    m_state.taxpayer.CurrUserMacTime.CompName = Gbk("北河市测试商贸有限公司");
  }

  // Builds and shows the form through the base class pointer, so one test body can run over both
  // families. The lambdas capture the fixture and the form keeps a pointer to m_state, so a form
  // must not outlive the test that made it.
  std::unique_ptr<desk::TFrm_ServInvZMTY> Show(uint8_t tradeType = 3, bool isPurchase = false) {
    desk::FormServices deps;
    deps.Dm = &*m_dm;
    deps.State = &m_state;
    deps.DataRoot = m_dir.Path().string();
    // The trade type is captured by value because the form may call this after Show has returned,
    // when the parameter is gone.
    deps.ReadTradeType = [tradeType](uint8_t& t) {
      t = tradeType;
      return 0;
    };
    deps.LoadUserMacInfo = [] { return true; };
    deps.OpenEntryForm = [this] { ++m_reopened; };
    // HasForm and MakeForm consult the same set, so a form reported as present can also be made.
    // Removing a name from m_available makes it absent for both.
    deps.HasForm = [this](const std::string& name) { return m_available.count(name) > 0; };
    deps.MakeForm = [this](const std::string& name) -> std::unique_ptr<QDialog> {
      if (!m_available.count(name)) return nullptr;
      // A bare dialog is enough: the tests look only at the name under which it was shown, not at
      // its contents.
      auto dialog = std::make_unique<QDialog>();
      dialog->setObjectName(QString::fromStdString(name));
      return dialog;
    };
    std::unique_ptr<desk::TFrm_ServInvZMTY> form;
    if (isPurchase)
      form = std::make_unique<desk::TFrm_ServInvZMSG>(deps);
    else
      form = std::make_unique<desk::TFrm_ServInvZMTY>(deps);
    // Replaces the issue sequence with a counter, so pressing print can be observed without
    // anything being issued. It is set before the form is shown, so no event can reach the form
    // without it.
    form->SetIssueSequence([this](desk::TFrm_ServInvZMTY&) { ++m_issued; });
    form->show();
    return form;
  }
  std::unique_ptr<desk::TFrm_ServInvZMTY> ShowPurchase() { return Show(5, true); }
  std::string UserFile() const { return (m_dir.Path() / "UserFile.ini").string(); }
  // Looks a control up by object name. The expectation does not stop the test, but it puts the
  // missing name in the log, which a bare null pointer would not. Use findChild directly where a
  // control is meant to be absent.
  template <typename W>
  static W* Find(QWidget& form, const QString& name) {
    W* w = form.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }

  // Shared with the form through a pointer: tests set modes here before Show and read here what
  // the form changed. It lives as long as one test, so loops over cases must set again whatever an
  // earlier case altered.
  desk::SessionState m_state;
  int m_reopened = 0;
  int m_issued = 0;
  // The forms this program is taken to have; the button test's isAvailable column must agree with
  // this set.
  std::set<std::string> m_available = {"TFrm_Invoice", "TFrm_PrintSetup"};
};

TEST_F(FrmServInvZMTYTest, ShowFillsTheHeaderAndTitles) {
  // Written before Show, because the payee edit is filled from the settings file while the form is
  // being shown.
  base::config::Settings(m_dir.Path().string()).Write(base::config::settings::kPayee, Gbk("张三"));
  auto form = Show();
  EXPECT_EQ(Find<QLabel>(*form, "lbTitle")->text(), U("Zelmaro省北河市国家税务局通用机打发票"));
  EXPECT_EQ(Find<QLabel>(*form, "lbSTitle")->text(), U("Zelmaro北河市"));
  EXPECT_EQ(form->windowTitle(), U("Zelmaro省北河市国家税务局通用机打发票平推式（210mm*139.7mm）"));
  // The machine number has eighteen digits and the label shows the last twelve: 000012345678901234
  // loses its first six and becomes 345678901234.
  EXPECT_EQ(Find<QLabel>(*form, "lbMacNo")->text(), "345678901234");
  EXPECT_EQ(Find<QLabel>(*form, "lbPrtInvNo")->text(), "00000007");
  EXPECT_EQ(Find<QLineEdit>(*form, "lbCompName")->text(), U("北河市测试商贸有限公司"));
  EXPECT_EQ(Find<QLineEdit>(*form, "edPayee")->text(), U("张三"));
  EXPECT_FALSE(Find<QLineEdit>(*form, "edReturnInvNo")->isVisible());
  // One entry for each seeded product; the fourth line stands here for the item boxes, which are
  // filled from the catalogue.
  EXPECT_EQ(Find<QComboBox>(*form, "cbItem4")->count(), 2);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Return in an edit would
  // then click one of them instead of following the form's own handling.
  for (const char* name : {"BtnPrt", "BtnClear", "btntp", "spBtn1", "btnFind1"}) {
    EXPECT_FALSE(Find<QPushButton>(*form, name)->autoDefault()) << name;
  }
  // The header fields go back to the settings file when the form goes.
  Find<QLineEdit>(*form, "edUserName")->setText(U("李四"));
  // Destroying the form is what triggers the write, so the settings can be read only after this.
  form.reset();
  EXPECT_EQ(GbkToUtf8(base::config::Settings(m_dir.Path().string()).Read(base::config::settings::kUserName)), "李四");
}

TEST_F(FrmServInvZMTYTest, LinesFollowTheRulesThroughTheControls) {
  auto form = Show();
  auto* item = Find<QComboBox>(*form, "cbItem1");
  item->setEditText(U("餐费"));
  form->cbItemExit(1);
  EXPECT_EQ(Find<QLineEdit>(*form, "edprice1")->text(), "25.5");
  EXPECT_EQ(Find<QLineEdit>(*form, "EDUNIT1")->text(), U("份"));
  EXPECT_EQ(Find<QLineEdit>(*form, "edProdNo1")->text(), "000001");
  Find<QLineEdit>(*form, "ednum1")->setText("2");
  Find<QLineEdit>(*form, "edprice1")->setText("3.456");
  // The price is rounded before it is multiplied: 3.456 becomes 3.46, and 2 times 3.46 gives 6.92.
  // Multiplying first would give 6.912 and an amount of 6.91.
  form->NumOrPriceExit(1, LineField::Price);
  EXPECT_EQ(Find<QLineEdit>(*form, "edprice1")->text(), "3.46");
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "6.92");
  EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), "6.92");
  // The same 6.92 in Chinese money words: six yuan, nine jiao, two fen.
  EXPECT_EQ(Find<QLabel>(*form, "lbTransMoney")->text(), U("陆元玖角贰分"));

  // A name not in the catalogue becomes a product numbered after the rest.
  Find<QComboBox>(*form, "cbItem2")->setEditText(U("打印纸"));
  form->cbItemExit(2);
  EXPECT_EQ(Find<QLineEdit>(*form, "edProdNo2")->text(), "000003");
  EXPECT_EQ(Find<QComboBox>(*form, "cbItem6")->count(), 3);
  EXPECT_EQ(Find<QComboBox>(*form, "cbItem6")->itemText(2), U("打印纸"));

  ScriptedUi script;
  script.QueueAnswer(Answer::Ok);
  // One hundredth above the largest quantity accepted, 167772.15, so this is the smallest
  // two-decimal value that must be refused.
  Find<QLineEdit>(*form, "ednum2")->setText("167772.16");
  form->NumOrPriceExit(2, LineField::Num);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "数量不能大于167772.15！");
  EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), "6.92");

  // The line's own button empties it; the amount goes back to 0 rather than to an empty text.
  Find<QPushButton>(*form, "spBtn1")->click();
  EXPECT_EQ(Find<QComboBox>(*form, "cbItem1")->currentText(), "");
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "0");
}

TEST_F(FrmServInvZMTYTest, PayerDialogFillsThePayer) {
  Exec("INSERT INTO UserNameList (UserName, UserID) VALUES (?, '1')", {Gbk("甲公司")});
  Exec("INSERT INTO UserNameList (UserName, UserID) VALUES (?, '2')", {Gbk("乙公司")});
  auto form = Show();
  ScriptedUi script;
  // The callback plays the user: it gets the dialog the form opened, works its controls and
  // returns the result code the form will see.
  script.QueueForm([](QDialog& dialog) {
    EXPECT_EQ(dialog.objectName(), "Frm_FindUser");
    auto* grid = dialog.findChild<QTableWidget*>("dxDBGrid1");
    // The row is found by its text, so the test does not depend on the order in which the dialog
    // lists the names.
    for (int row = 0; row < grid->rowCount(); ++row) {
      if (grid->item(row, 0)->text() == QString::fromUtf8("甲公司")) grid->setCurrentCell(row, 0);
    }
    return static_cast<int>(QDialog::Accepted);
  });
  Find<QPushButton>(*form, "SuiSpeedButton1")->click();
  EXPECT_EQ(Find<QLineEdit>(*form, "edPayUser")->text(), U("甲公司"));
  // Cancelled, the payer stays.
  script.QueueForm([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
  Find<QPushButton>(*form, "SuiSpeedButton1")->click();
  EXPECT_EQ(Find<QLineEdit>(*form, "edPayUser")->text(), U("甲公司"));
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

TEST_F(FrmServInvZMTYTest, PayerDialogConfirmedOverAnEmptyListKeepsThePayerTyped) {
  auto form = Show();
  Find<QLineEdit>(*form, "edPayUser")->setText(U("柜台录入的付款单位"));
  ScriptedUi script;
  // No names were inserted, so the dialog is accepted with no row to take a name from. The form
  // must tell this apart from a real choice, or it would overwrite the typed payer with nothing.
  script.QueueForm([](QDialog& dialog) {
    EXPECT_EQ(dialog.findChild<QTableWidget*>("dxDBGrid1")->rowCount(), 0);
    return static_cast<int>(QDialog::Accepted);
  });
  Find<QPushButton>(*form, "SuiSpeedButton1")->click();
  EXPECT_EQ(Find<QLineEdit>(*form, "edPayUser")->text(), U("柜台录入的付款单位"));
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

TEST_F(FrmServInvZMTYTest, DiscountDialogSetsTheFirstDiscount) {
  auto form = Show();
  Find<QLineEdit>(*form, "ednum1")->setText("2");
  Find<QLineEdit>(*form, "edprice1")->setText("50");
  form->NumOrPriceExit(1, LineField::Price);
  ScriptedUi script;
  script.QueueForm([](QDialog& dialog) {
    EXPECT_EQ(dialog.findChild<QGroupBox*>("Gb1")->title(), QString::fromUtf8("单品折扣"));
    // The box takes the percentage still to be paid, not the part taken off: 90 is stored as a
    // rate of 0.9, so 100.00 gets a discount of -10.00 and a total of 90.00.
    dialog.findChild<QSpinBox*>("Edit1")->setValue(90);
    return static_cast<int>(QDialog::Accepted);
  });
  form->ApplyDiscount();
  EXPECT_EQ(m_state.invoice.LineDiscounts[0].Mode, 1);
  EXPECT_EQ(desk::DecimalText(m_state.invoice.LineDiscounts[0].Rate), "0.9");
  EXPECT_EQ(Find<QLabel>(*form, "lbZhekou")->text(), U("折扣"));
  EXPECT_EQ(Find<QLabel>(*form, "lbZhekouMoney")->text(), "-10.00");
  EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), "90.00");
  // The session keeps the total in hundredths, so 90.00 is 9000.
  EXPECT_EQ(m_state.invoice.InvTotalMoney, 9000);
}

TEST_F(FrmServInvZMTYTest, RedLetterToggleShowsTheOriginalFields) {
  auto form = Show();
  ScriptedUi script;
  // Entering red-letter mode brings up one message, so its answer has to be queued before the
  // click.
  script.QueueAnswer(Answer::Ok);
  Find<QPushButton>(*form, "btntp")->click();
  EXPECT_TRUE(m_state.invoice.RedInvoiceMode);
  EXPECT_EQ(GbkToUtf8(script.Messages().at(0).text), "请输入需要作红冲的原发票代码与原发票号码！");
  EXPECT_EQ(Find<QPushButton>(*form, "btntp")->text(), U("开  票"));
  EXPECT_TRUE(Find<QLineEdit>(*form, "edReturnInvNo")->isVisible());
  // The original's code is prefilled with the current invoice code from the session, as a starting
  // value the user can change.
  EXPECT_EQ(Find<QLineEdit>(*form, "edReturnInvNo")->text(), "001000000123");
  Find<QLineEdit>(*form, "ednum1")->setText("2");
  Find<QLineEdit>(*form, "edprice1")->setText("3");
  // The user types positive figures and the form supplies the sign: 2 times 3 becomes -6. In words
  // the minus appears as a refund mark in front of the amount, not as a negative number.
  form->NumOrPriceExit(1, LineField::Num);
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "-6");
  EXPECT_EQ(Find<QLabel>(*form, "lbTransMoney")->text(), U("(退)陆元整"));
  // The same button leads back out. Leaving the mode also clears the lines, so a negative amount
  // cannot stay behind on an ordinary invoice.
  Find<QPushButton>(*form, "btntp")->click();
  EXPECT_FALSE(m_state.invoice.RedInvoiceMode);
  EXPECT_FALSE(Find<QLineEdit>(*form, "edReturnInvNo")->isVisible());
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "0");
}

// The amount edit holds twelve characters; all of them are seen.
TEST_F(FrmServInvZMTYTest, AmountColumnShowsItsTwelveCharacters) {
  auto form = Show();
  // The layout has to be carried out before the width is read; until then the edit need not have
  // its final size.
  QApplication::processEvents();
  auto* money = Find<QLineEdit>(*form, "edmoney1");
  money->setText("42949672.95");
  EXPECT_EQ(money->maxLength(), 12);
  // Measured with twelve digits in the edit's own font, so the check follows whatever font the
  // platform picks instead of a fixed pixel width.
  const int textWidth = money->fontMetrics().horizontalAdvance(QString(12, QChar('8')));
  EXPECT_GE(money->width(), textWidth) << "edit " << money->width() << " text " << textWidth;
}

TEST_F(FrmServInvZMTYTest, TradeType13UsesThreeLinesAndOneRemark) {
  auto form = Show(13);
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    for (const char* prefix : {"cbItem", "ednum", "edprice", "edmoney", "EDUNIT", "edProdNo"}) {
      EXPECT_EQ(Find<QWidget>(*form, QString(prefix) + QString::number(n))->isEnabled(), n <= 3) << prefix;
    }
    EXPECT_EQ(Find<QPushButton>(*form, "spBtn" + QString::number(n))->isEnabled(), n <= 3);
  }
  EXPECT_TRUE(Find<QLineEdit>(*form, "edRemark1")->isEnabled());
  EXPECT_FALSE(Find<QLineEdit>(*form, "edremark2")->isEnabled());
  EXPECT_FALSE(Find<QLineEdit>(*form, "edremark3")->isEnabled());
  EXPECT_NE(form->windowTitle().indexOf(U("平推式（191mm*112mm）")), -1);
}

// A button opens its real form; a button whose form the program does not
// have yet is disabled with the reason in its hint and never opens an empty
// dialog in its place.
TEST_F(FrmServInvZMTYTest, ButtonsOpenTheirFormsOrSayWhyNot) {
  struct Case {
    const char* button;
    const char* form;
    bool isAvailable;
    bool closesForm;
  } const cases[] = {{"btnYJ", "TFrm_InvInfo", false, false},    {"btnKp", "TFrm_RecordDTL", false, false},
                     {"btnFp", "TFrm_FeiPiao", false, false},    {"BtnClose", "TFrm_PrintSetup", true, false},
                     {"btnProd", "TFrm_ProdItem", false, false}, {"btnInv", "TFrm_Invoice", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Each case gets a form of its own, because btnInv closes the one it is pressed on.
    auto form = Show();
    m_reopened = 0;
    ScriptedUi script;
    // Queued for the disabled buttons as well: if one of them did open a dialog, it would be
    // answered and show up in FormsShown instead of blocking the test.
    script.QueueForm([](QDialog&) { return static_cast<int>(QDialog::Accepted); });
    auto* button = Find<QPushButton>(*form, c.button);
    EXPECT_EQ(button->isEnabled(), c.isAvailable);
    if (!c.isAvailable) {
      EXPECT_FALSE(button->toolTip().isEmpty());
      // QAbstractButton ignores click while disabled, so this confirms that no dialog comes up by
      // that way.
      button->click();
      EXPECT_TRUE(script.FormsShown().empty());
      continue;
    }
    button->click();
    ASSERT_EQ(script.FormsShown().size(), 1u);
    EXPECT_EQ(script.FormsShown()[0], c.form);
    // Only btnInv ends the entry form and asks for it to be opened again, once; the print setup
    // opens over it and leaves it as it is.
    EXPECT_EQ(m_reopened, c.closesForm ? 1 : 0);
    // A dialog's result starts out as Rejected, so the result alone would not prove that the form
    // was closed; it must be hidden too.
    EXPECT_EQ(form->result() == QDialog::Rejected && !form->isVisible(), c.closesForm);
  }
}

// Six Chinese characters are twelve GBK bytes: the drawer's field of ten
// bytes takes five, as the collector would.
TEST_F(FrmServInvZMTYTest, DrawerIsLimitedInGbkBytesWhileTyping) {
  auto form = Show();
  auto* drawer = Find<QLineEdit>(*form, "edUserName");
  // One character at a time, as typing inserts them.
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"张三李四王五", "张三李四王"}, {"ab张三李四王", "ab张三李四"}, {"abcdefghijk", "abcdefghij"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    drawer->clear();
    // insert checks the result as typing does, whereas setText would put the whole text in without
    // asking the validator.
    for (const QChar ch : U(c.typed)) drawer->insert(QString(ch));
    EXPECT_EQ(drawer->text(), U(c.kept));
  }
}

// Return in the drawer presses print and goes no further: the form's own
// Return handling would move the focus after the sequence placed it.
TEST_F(FrmServInvZMTYTest, ReturnInTheDrawerPressesPrintAndIsConsumed) {
  auto form = Show();
  auto* drawer = Find<QLineEdit>(*form, "edUserName");
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent returns whether the key was handled; true means the edit did not pass it on to the
  // form.
  EXPECT_TRUE(QApplication::sendEvent(drawer, &press));
  EXPECT_EQ(m_issued, 1);
}

TEST_F(FrmServInvZMTYTest, PrintButtonRunsTheIssueSequence) {
  auto form = Show();
  Find<QPushButton>(*form, "BtnPrt")->click();
  EXPECT_EQ(m_issued, 1);
}

TEST_F(FrmServInvZMTYTest, LeavingAnEditRunsItsRule) {
  auto form = Show();
  // Focus changes happen only within the active window, and the rules under test hang on the edit
  // losing the focus.
  QApplication::setActiveWindow(form.get());
  form->activateWindow();
  auto* num = Find<QLineEdit>(*form, "ednum1");
  auto* price = Find<QLineEdit>(*form, "edprice1");
  num->setFocus();
  QApplication::processEvents();
  if (!num->hasFocus()) GTEST_SKIP() << "the offscreen platform gives no focus";
  num->setText("4");
  // Taking the focus runs the quantity rule of ednum1; moving on to edmoney1 then runs the price
  // rule, and 4 times 2.5 gives 10. The handlers are not called directly here, unlike in the other
  // tests.
  price->setFocus();
  price->setText("2.5");
  Find<QLineEdit>(*form, "edmoney1")->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "10");
  EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), "10.00");
}

// The question comes when the collector is linked or when test mode is on, which needs no link.
// With neither, the form only reports the port and clears nothing, whatever the answer.
TEST_F(FrmServInvZMTYTest, ClearAsksOnlyWhenTheCollectorIsLinked) {
  struct Case {
    bool isTest;
    bool isLinked;
    Answer answer;
    const char* message;
    bool isCleared;
  } const cases[] = {
      {false, true, Answer::Yes, "您确认清空旧的输入项，开新发票么？？？", true},
      {false, true, Answer::No, "您确认清空旧的输入项，开新发票么？？？", false},
      {true, false, Answer::Yes, "您确认清空旧的输入项，开新发票么？？？", true},
      {false, false, Answer::Ok, "串口尚未初始化或未联机，请先打开串口！", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Both flags are set before Show because test mode also decides which buttons and boxes are
    // laid out.
    m_state.invoice.TestInvoiceMode = c.isTest;
    m_state.taxpayer.ReaderLinked = c.isLinked;
    auto form = Show();
    Find<QLineEdit>(*form, "edmoney1")->setText("5");
    ScriptedUi script;
    script.QueueAnswer(c.answer);
    Find<QPushButton>(*form, "BtnClear")->click();
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), c.message);
    EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), c.isCleared ? "0" : "5");
    // Test mode hides the side buttons and shows its box ticked.
    EXPECT_EQ(Find<QWidget>(*form, "pBtn")->isVisible(), !c.isTest);
    EXPECT_EQ(Find<QCheckBox>(*form, "ckPrtTest")->isVisible(), c.isTest);
    EXPECT_EQ(Find<QCheckBox>(*form, "ckPrtTest")->isChecked(), c.isTest);
  }
}

TEST_F(FrmServInvZMTYTest, EmptyPayerBecomesPrivatePerson) {
  auto form = Show();
  auto* payer = Find<QLineEdit>(*form, "edPayUser");
  // Blanks alone count as empty: on leaving, the payer becomes the word for an individual, in the
  // text and in the hint.
  payer->setText("  ");
  form->edPayUserExit();
  EXPECT_EQ(payer->text(), U("个人"));
  EXPECT_EQ(payer->toolTip(), U("个人"));
  // The full-width punctuation row of GBK cannot be typed.
  QString text = U("甲公司。");
  // validate takes the text and the cursor position by reference, so both need a variable.
  int position = 0;
  EXPECT_EQ(payer->validator()->validate(text, position), QValidator::Invalid);
}

// The family forms read the entry settings when they are shown and write
// them back when they close, under the key as the file spells it; the
// general form leaves them to the login and the print setup.
TEST_F(FrmServInvZMTYTest, FamilyFormKeepsItsEntrySettingsWhateverTheKeysCase) {
  const struct {
    const char* name;
    bool isPurchase;
    bool isReadAtShow;
  } cases[] = {{"purchase form", true, true}, {"general form", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The keys are deliberately spelt in mixed case. The inner block closes the stream before
      // the form reads the file.
      std::ofstream ini(UserFile(), std::ios::trunc);
      ini << "[login]\r\nusername=" << Gbk("王五") << "\r\nPAYEE=" << Gbk("赵六")
          << "\r\ncalculate=1\r\nNUMPRICE=1\r\nsglb=2\r\n";
    }
    // Both flags start as false, so if they are true after Show the value can only have come from
    // the file.
    m_state.printer.MoneyFirstEntry = false;
    m_state.printer.SwapNumPrice = false;
    auto form = c.isPurchase ? ShowPurchase() : Show();
    EXPECT_EQ(Find<QLineEdit>(*form, "edUserName")->text(), U("王五"));
    EXPECT_EQ(Find<QLineEdit>(*form, "edPayee")->text(), U("赵六"));
    EXPECT_EQ(m_state.printer.MoneyFirstEntry, c.isReadAtShow);
    EXPECT_EQ(m_state.printer.SwapNumPrice, c.isReadAtShow);
    // With the order swapped, the two captions change places: the quantity heading reads as price
    // and the price heading as quantity.
    EXPECT_EQ(Find<QLabel>(*form, "lbNumber")->text(), U(c.isReadAtShow ? "单价" : "数量"));
    EXPECT_EQ(Find<QLabel>(*form, "lbPrice")->text(), U(c.isReadAtShow ? "数量" : "单价"));
    if (c.isPurchase) {
      EXPECT_EQ(Find<QComboBox>(*form, "cbSGLB")->currentIndex(), 2);
    }
    Find<QLineEdit>(*form, "edUserName")->setText(U("钱七"));
    m_state.printer.MoneyFirstEntry = false;  // as the print setup may leave it
    form.reset();
    const base::config::Settings settings(m_dir.Path().string());
    EXPECT_EQ(GbkToUtf8(settings.Read(base::config::settings::kUserName)), "钱七");
    // The purchase form writes the changed mode, 0 for false. The general form neither read the
    // key nor writes it, so the 1 from the file stays although the session says false.
    EXPECT_EQ(settings.Read(base::config::settings::kCalculate), c.isReadAtShow ? 0 : 1);
    // One line per key: the value written replaced the one read.
    std::ifstream in(UserFile());
    std::string line;
    int drawerLines = 0;
    while (std::getline(in, line)) {
      std::string lower = line;
      // Lower-casing lets a line count under either spelling, so a second line written as UserName
      // would be found. The cast to unsigned char is needed because tolower is undefined for
      // negative values, and GBK bytes may be negative as char.
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (lower.rfind("username=", 0) == 0) ++drawerLines;
    }
    EXPECT_EQ(drawerLines, 1);
  }
}

TEST_F(FrmServInvZMTYTest, FormTakesTheMainWindowsSizeLessItsFamilysOffsets) {
  m_state.window.MainFormWidth = 1024;
  m_state.window.MainFormHeight = 768;
  const struct {
    const char* name;
    bool isPurchase;
    // The width loses 16 and the height loses the family's offset: 1024 - 16 = 1008 and 768 - 88 =
    // 680.
    QSize size;
  } cases[] = {{"general", false, {1008, 680}}, {"purchase", true, {1008, 680}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = c.isPurchase ? ShowPurchase() : Show();
    EXPECT_EQ(form->size(), c.size);
    EXPECT_EQ(Find<QLineEdit>(*form, "ednum1")->maxLength(), c.isPurchase ? 8 : 9);
  }
  // Each family row carries its own offset and switches, whatever order its
  // fields were written in.
  const struct {
    const desk::EntryFamily& family;
    int heightOffset;
    int productNoWidth;
    bool hasOnlineBox;
    int quantityChars;
  } rows[] = {{desk::GeneralEntryFamily(), 88, 6, false, 9},
              {desk::PurchaseEntryFamily(), 88, 6, true, 8},
              {desk::ExportGoodsEntryFamily(), 78, 20, true, 8},
              {desk::VehicleEntryFamily(), 48, 6, true, 8},
              {desk::UsedCarEntryFamily(), 48, 6, true, 8}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.family.formName);
    EXPECT_EQ(row.family.quantityChars, row.quantityChars);
    EXPECT_EQ(row.family.heightOffset, row.heightOffset);
    EXPECT_EQ(row.family.productNoWidth, row.productNoWidth);
    EXPECT_EQ(row.family.hasOnlineBox, row.hasOnlineBox);
  }
}

// The hidden online box cannot be turned off while issued details wait for
// their upload.
TEST_F(FrmServInvZMTYTest, OnlineBoxIsForcedOnWhileDetailsArePending) {
  const struct {
    bool isPending;
    bool isCheckedAfter;
    bool isOnline;
    const char* info;
  } cases[] = {
      {true, true, true, "先上传明细，才能选择离线开票"},
      {false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.isPending);
    m_state.invoice.DetailsPending = c.isPending;
    m_state.invoice.OnlineIssue = true;
    auto form = ShowPurchase();
    auto* box = Find<QCheckBox>(*form, "cbOnLine");
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(box->isChecked());
    // click works on a hidden button as long as it is enabled. With details pending, the box must
    // come back ticked, online issue must stay on and the label must give the reason; otherwise
    // both go off and the label stays blank.
    box->click();
    EXPECT_EQ(box->isChecked(), c.isCheckedAfter);
    EXPECT_EQ(m_state.invoice.OnlineIssue, c.isOnline);
    EXPECT_EQ(Find<QLabel>(*form, "lbInfo")->text(), U(c.info));
  }
  auto general = Show();
  // findChild is used instead of Find because the box must not exist in the general form, and Find
  // would report that as a failure.
  EXPECT_EQ(general->findChild<QCheckBox*>("cbOnLine"), nullptr);
}

// A number pasted into a figure edit passes the same filter as one typed:
// what is no number never reaches the rules that convert it.
TEST_F(FrmServInvZMTYTest, PastedFiguresPassTheFilterOfTypedOnes) {
  auto form = Show();
  // Some refused texts are numbers elsewhere, such as -3 and 1e3; the figure edits accept neither
  // a sign nor an exponent. The comma, the second point and the leading blank are refused as well.
  const struct {
    const char* edit;
    const char* pasted;
    bool isTaken;
  } cases[] = {
      {"ednum1", "2.5", true},     {"ednum1", "12a", false},     {"ednum1", "1,5", false},
      {"edprice1", "-3", false},   {"edprice1", "1.2.3", false}, {"edprice1", "0.125", true},
      {"edmoney1", "1e3", false},  {"edmoney1", "88.80", true},  {"edReturnNo", "00a1", false},
      {"edReturnNo", "501", true}, {"edmoney2", " 5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " <- " + c.pasted);
    auto* edit = Find<QLineEdit>(*form, c.edit);
    // edReturnNo is hidden outside red-letter mode, so the edit is shown before it is used.
    edit->setVisible(true);
    edit->clear();
    QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    // A refused paste is dropped as a whole, with no valid part kept: 12a leaves the edit empty,
    // not holding 12.
    edit->paste();
    EXPECT_EQ(edit->text(), c.isTaken ? QString::fromUtf8(c.pasted) : QString());
  }
}

// The modes the main window opens the form in: test mode hides the
// right-hand column and shows its box ticked and locked; red-letter mode
// shows the original's fields and ends test mode.
TEST_F(FrmServInvZMTYTest, ModesAtShowSetTheButtonsAndBoxes) {
  const struct {
    const char* name;
    bool isTest;
    bool isRed;
    bool isTestAfter;
    bool isBoxShown;
    bool isSideShown;
    const char* btntp;
  } cases[] = {
      {"normal", false, false, false, false, true, "红字票"},
      {"test", true, false, true, true, false, "红字票"},
      {"red letter", false, true, false, false, true, "开  票"},
      // The column was laid out while test mode still held.
      {"red letter from test mode", true, true, false, false, false, "开  票"},
  };
  for (const bool isPurchase : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (isPurchase ? " purchase" : " general"));
      // Both modes are set anew for each case, because showing the form in red-letter mode turns
      // test mode off in the shared state.
      m_state.invoice.TestInvoiceMode = c.isTest;
      m_state.invoice.RedInvoiceMode = c.isRed;
      auto form = isPurchase ? ShowPurchase() : Show();
      auto* box = Find<QCheckBox>(*form, "ckPrtTest");
      EXPECT_EQ(m_state.invoice.TestInvoiceMode, c.isTestAfter);
      EXPECT_EQ(box->isVisible(), c.isBoxShown);
      EXPECT_EQ(box->isChecked(), c.isTestAfter);
      // Locked in each mode: the box only shows whether test mode is on, and the user cannot
      // switch it there.
      EXPECT_FALSE(box->isEnabled());
      EXPECT_EQ(Find<QWidget>(*form, "pBtn")->isVisible(), c.isSideShown);
      for (const char* name : {"btnKp", "btnInv", "btntp", "btnFp", "btnYJ"})
        EXPECT_EQ(Find<QPushButton>(*form, name)->isVisible(), c.isSideShown) << name;
      EXPECT_EQ(Find<QPushButton>(*form, "btntp")->text(), U(c.btntp));
      for (const char* name : {"edReturnInvNo", "edReturnNo"})
        EXPECT_EQ(Find<QLineEdit>(*form, name)->isVisible(), c.isRed) << name;
      if (c.isRed) {
        EXPECT_EQ(Find<QLineEdit>(*form, "edReturnInvNo")->text(), "001000000123");
      }
    }
  }
  m_state.invoice.RedInvoiceMode = false;
}

// What each field admits from the keyboard: the full-width punctuation row
// is refused where the party's and the remarks' texts are typed and in the
// item names, the original's number takes digits only.
TEST_F(FrmServInvZMTYTest, KeyboardTableOfThePurchaseForm) {
  auto form = ShowPurchase();
  const struct {
    const char* edit;
    const char* text;
    bool isAdmitted;
  } cases[] = {
      {"edPayUser", "甲公司。", false}, {"edPayUser", "甲公司", true},    {"edRemark1", "、备注", false},
      {"edremark2", "备注", true},      {"edTradeName", "“商号”", false}, {"edNO", "　370101", false},
      {"edNO", "370101", true},         {"EDUNIT1", "公斤。", true},      {"edPayee", "张三·", true},
      {"edReturnNo", "12a", false},     {"edReturnNo", "00000501", true}, {"edReturnInvNo", "1-2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.text);
    auto* edit = Find<QLineEdit>(*form, c.edit);
    // Fatal on purpose, since the validator is used straight after.
    ASSERT_NE(edit->validator(), nullptr);
    QString text = U(c.text);
    int position = text.size();
    // Intermediate counts as admitted, because only Invalid stops a keystroke. The unit and payee
    // rows show that full-width marks are refused in certain fields, not throughout the form.
    EXPECT_EQ(edit->validator()->validate(text, position) != QValidator::Invalid, c.isAdmitted);
  }
  auto* item = Find<QComboBox>(*form, "cbItem1");
  QString itemText = U("餐费。");
  int position = itemText.size();
  EXPECT_EQ(item->lineEdit()->validator()->validate(itemText, position), QValidator::Invalid);
  // Enter moves on to the next control.
  auto* payer = Find<QLineEdit>(*form, "edPayUser");
  form->activateWindow();
  QApplication::setActiveWindow(form.get());
  payer->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Unlike in the drawer edit, where Return presses print, here it has to take the focus away from
  // the payer. Which control comes next is left open.
  QApplication::sendEvent(payer, &enter);
  EXPECT_NE(QApplication::focusWidget(), payer);
}

// The purchase paper has two remark lines: the third edit takes nothing, so
// nothing reaches the collector that the paper cannot show.
TEST_F(FrmServInvZMTYTest, PurchaseFormHasTwoRemarkLines) {
  auto form = ShowPurchase();
  EXPECT_TRUE(Find<QLineEdit>(*form, "edRemark1")->isEnabled());
  EXPECT_TRUE(Find<QLineEdit>(*form, "edremark2")->isEnabled());
  EXPECT_FALSE(Find<QLineEdit>(*form, "edremark3")->isEnabled());
  auto general = Show();
  // The general form with its default trade type keeps the third remark, so the limit belongs to
  // the purchase form and not to the shared layout.
  EXPECT_TRUE(Find<QLineEdit>(*general, "edremark3")->isEnabled());
}

// A calculation mode the purchase form does not know survives a show and a
// close that did not change the mode.
TEST_F(FrmServInvZMTYTest, UnknownCalculationModeIsKeptByAFormThatDidNotChangeIt) {
  // The same object reads the file after each form has closed, so Read has to return what is in
  // the file at that moment.
  const base::config::Settings settings(m_dir.Path().string());
  base::config::Settings(m_dir.Path().string()).Write(base::config::settings::kCalculate, 2);
  {
    auto form = ShowPurchase();
    // Mode 2 counts as money first, so the session flag alone cannot tell it from 1. Writing the
    // flag back on closing would turn 2 into 1; the form must write only if the flag has changed.
    EXPECT_TRUE(m_state.printer.MoneyFirstEntry);
  }
  EXPECT_EQ(settings.Read(base::config::settings::kCalculate), 2);
  {
    auto form = ShowPurchase();
    // Now the flag differs from what was read, so closing replaces the 2 with 0.
    m_state.printer.MoneyFirstEntry = false;
  }
  EXPECT_EQ(settings.Read(base::config::settings::kCalculate), 0);
}

}  // namespace
