// The currency list and the common information lists, driven through the
// seam offscreen, and the main-window commands that open them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "FormServicesOf.h"
#include "TempDir.h"
#include "TestPicture.h"
#include "app/DataUi.h"
#include "app/FrmMain.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "masterdata/ui/FrmAllInfo.h"
#include "masterdata/ui/FrmBZInfo.h"
#include "text/Gbk.h"
#include "text/GbkText.h"

using base::platform::ProgramDir;

namespace {

using namespace desk;
using base::text::Gbk;

using desk::ui::U;

// Every test gets its own temporary data directory with a TDm_Tax created on it, and a
// SessionState. Most tests seed rows through SQL, build a form from the data module and the state,
// and click its buttons as an operator would; the last one opens the forms from the main window.
// Results are read from the widgets, from the messages a ScriptedUi recorded and from the stored
// rows. Answers have to be queued before the click that asks for them, and the trade type is set
// before the common lists' form is built.
class ListFormsTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs its SQL on a data module
  // that did not open.
  void SetUp() override { ASSERT_EQ(m_dm.DataModuleCreate(), db::kDbOk) << m_dm.ErrorText(); }
  // The name is converted because stored text is GBK while these sources are UTF-8; the code is
  // bound as it stands. A failed ASSERT leaves only this helper, and the calling test goes on.
  void AddCurrency(const char* code, const char* nameUtf8) {
    ASSERT_EQ(m_dm.ExeSQL("Insert Into BZInfo (BZNo, BZName) Values (?, ?)", {std::string(code), Gbk(nameUtf8)}), 1);
  }
  // Returns the first column of a result that should have exactly one row. The check is an EXPECT
  // since gtest's fatal assertions need a function returning void.
  std::string One(const char* sql) {
    EXPECT_EQ(m_dm.OpenSQL(sql), 1);
    return db::AsText(m_dm.Run_Query.At(0, size_t{0}));
  }
  // The result is the number of rows selected, so callers pass a plain Select, not a count(*).
  int Count(const char* sql) { return m_dm.OpenSQL(sql); }

  // The order of the members matters: m_dm is built from the directory's path and the prompts, so
  // both must be declared before it. Destruction runs the other way, and the data module goes
  // first.
  k7test::TempDir m_dir;
  ui::UiDataPrompts m_prompts;
  TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
  SessionState m_state;
};

TEST_F(ListFormsTest, CurrencyListOpensOnTheDefaultCurrencyElseTheFirstRow) {
  const struct {
    bool hasDefault;
    const char* current;
  } cases[] = {{true, "RMB"}, {false, "EUR"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    // The number of rows removed differs from pass to pass, so anything but a negative result will
    // do.
    ASSERT_GE(m_dm.ExeSQL("Delete From BZInfo"), 0);
    // USD goes in first, yet without RMB the form is expected on EUR: the first row is that of the
    // list's order, not of insertion. RMB goes in last and must still be the current row.
    AddCurrency("USD", "美元");
    AddCurrency("EUR", "欧元");
    if (c.hasDefault) AddCurrency("RMB", "人民币");
    TFrm_BZInfo form(k7test::FormServicesOf(m_dm, m_state));
    form.show();
    EXPECT_EQ(form.windowTitle(), U("币种资料维护"));
    EXPECT_EQ(form.BtnClose->text(), U("返回[&C]"));
    EXPECT_EQ(form.dbFirst->text(), QString(c.current));
    EXPECT_EQ(form.MainDbGrid->model()->headerData(0, Qt::Horizontal).toString(), U("币种简写"));
  }
}

// The cases share one table and run in order. The five refused ones must leave no trace; the two
// saved ones rename RMB and add ABCDEFGH, which gives the 2 + 1 = 3 rows checked at the end.
TEST_F(ListFormsTest, CurrencySaveRefusesEmptyAndDuplicateValuesButNotARowItself) {
  AddCurrency("RMB", "人民币");
  AddCurrency("USD", "美元");
  const struct {
    bool isAppend;
    const char* code;
    const char* name;
    const char* message;  // nullptr: saved
  } cases[] = {
      {true, "", "日元", "简称不能为空！"},      {true, "JPY", "", "名称不能为空！"},
      {true, "USD", "新美元", "简称不能重复！"}, {true, "JPY", "美元", "名称不能重复！"},
      {false, "RMB", "美元", "名称不能重复！"},  {false, "RMB", "人民币元", nullptr},  // only the name changed
      {true, "ABCDEFGH", "八字节", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form for each case starts on the default currency, so the editing cases change the RMB
    // row without selecting it first.
    TFrm_BZInfo form(k7test::FormServicesOf(m_dm, m_state));
    form.show();
    ui::ScriptedUi script;
    if (c.isAppend) {
      form.BtnAdd->click();
    } else {
      form.BtnEdit->click();
    }
    form.dbFirst->setText(c.code);
    form.dbedName->setText(U(c.name));
    form.BtnSave->click();
    if (c.message) {
      ASSERT_EQ(script.Messages().size(), 1u);
      EXPECT_EQ(script.Messages()[0].text, Gbk(c.message));
      EXPECT_EQ(script.Messages()[0].caption, Gbk("温馨提示"));
      EXPECT_TRUE(form.PSave->isVisibleTo(&form)) << "the row stays in editing";
      // A refused row is still being edited; cancelling drops it before the form goes and the next
      // case starts.
      form.BtnCancel->click();
    } else {
      EXPECT_TRUE(script.Messages().empty());
      EXPECT_TRUE(form.PBrowse->isVisibleTo(&form));
    }
  }
  EXPECT_EQ(One("Select BZName From BZInfo Where BZNo = 'RMB'"), Gbk("人民币元"));
  EXPECT_EQ(Count("Select BZNo From BZInfo"), 3);
  // Finding the row by all eight characters shows that the code was not cut when it was stored.
  EXPECT_EQ(One("Select BZName From BZInfo Where BZNo = 'ABCDEFGH'"), Gbk("八字节"));
}

// Both edits get the same inputs: Chinese text is taken even in the code's edit, while an
// ideographic space (U+3000) or a Chinese full stop makes the whole text unacceptable.
TEST_F(ListFormsTest, CurrencyEditsSkipFullWidthPunctuationAndEnterMovesOn) {
  TFrm_BZInfo form(k7test::FormServicesOf(m_dm, m_state));
  form.show();
  form.BtnAdd->click();
  const struct {
    const char* typed;
    bool isTaken;
  } cases[] = {{"美元", true}, {"美\u3000元", false}, {"美元。", false}, {"USD", true}};
  for (QLineEdit* edit : {form.dbFirst, form.dbedName}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      // QValidator::validate takes the text and the position by non-const reference, hence the
      // local variables.
      QString text = U(c.typed);
      int pos = 0;
      EXPECT_EQ(edit->validator()->validate(text, pos) == QValidator::Acceptable, c.isTaken);
    }
  }
  // The name holds 40 bytes: twenty Chinese characters, not forty.
  QString longName = QString(21, QChar(0x540D));
  // In GBK the 21 characters take 21 * 2 = 42 bytes, two more than fit.
  int pos = 0;
  EXPECT_EQ(form.dbedName->validator()->validate(longName, pos), QValidator::Invalid);
  form.dbFirst->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers the key before it returns, so the focus can be checked at once.
  // focusWidget() gives the form's own focus child, which does not depend on the window being
  // active.
  QApplication::sendEvent(form.dbFirst, &enter);
  EXPECT_EQ(form.focusWidget(), form.dbedName);
}

TEST_F(ListFormsTest, CommonListsShowTheTabsOfTheTradeType) {
  const struct {
    int tradeType;
    bool origin, office, dealers;
    const char* buyers;
    const char* seller;
  } cases[] = {
      {6, true, false, false, "购货单位(人)信息", "销货单位信息"},
      {7, false, true, true, "买卖方单位/个人信息", "二手车市场信息"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tradeType);
    // Set before the form is built, since the expected tabs and captions follow from it.
    m_state.taxpayer.CurTradeType = static_cast<uint8_t>(c.tradeType);
    TFrm_AllInfo form(k7test::FormServicesOf(m_dm, m_state));
    form.show();
    QTabWidget* tabs = form.PageControl1;
    EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(form.Page("CDXX"))), c.origin);
    EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(form.Page("CGS"))), c.office);
    EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(form.Page("JYDW"))), c.dealers);
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(form.Page("CPXH"))));
    EXPECT_EQ(tabs->tabText(tabs->indexOf(form.Page("UserNameList"))), U(c.buyers));
    EXPECT_EQ(tabs->tabText(tabs->indexOf(form.Page("sys_UserInfo"))), U(c.seller));
  }
}

// A stored seller row puts the form straight into editing on that list, without a click on
// BtnEdit. The shared buttons then belong to the seller until the editing is saved or cancelled,
// whichever tab is in front.
TEST_F(ListFormsTest, SellerRowOpensInEditingAndIsNeverAddedOrDeleted) {
  ASSERT_EQ(m_dm.ExeSQL("Insert Into sys_UserInfo (Tax_NO, Comp_Name, Tel, ZSL) Values ('110', ?, '1', '3')",
                        {Gbk("北河车行")}),
            1);
  m_state.taxpayer.CurTradeType = 6;
  TFrm_AllInfo form(k7test::FormServicesOf(m_dm, m_state));
  form.show();
  EXPECT_EQ(form.CurrentListName(), "sys_UserInfo");
  EXPECT_TRUE(form.PSave->isVisibleTo(&form));
  // Editing does not open every field: the company name stays locked while the telephone can be
  // changed.
  EXPECT_TRUE(form.FieldEdit("sys_UserInfo", "Comp_Name")->isReadOnly());
  EXPECT_FALSE(form.FieldEdit("sys_UserInfo", "Tel")->isReadOnly());
  // Another tab while the seller edits: the buttons stay on the seller.
  form.PageControl1->setCurrentWidget(form.Page("CPXH"));
  EXPECT_EQ(form.CurrentListName(), "sys_UserInfo");
  form.BtnCancel->click();
  form.PageControl1->setCurrentWidget(form.Page("sys_UserInfo"));
  EXPECT_TRUE(form.PBrowse->isVisibleTo(&form));
  // Adding and deleting stay off although a row exists, so this comes from the list itself and not
  // from its being empty.
  EXPECT_FALSE(form.BtnAdd->isEnabled());
  EXPECT_FALSE(form.BtnDelete->isEnabled());
  EXPECT_TRUE(form.BtnEdit->isEnabled());
  form.PageControl1->setCurrentWidget(form.Page("CPXH"));
  EXPECT_TRUE(form.BtnAdd->isEnabled());
  EXPECT_FALSE(form.BtnDelete->isEnabled()) << "the list is empty";
}

// The seller's tab had a navigator of its own beside the shared buttons: two
// saves and two cancels on the screen, and it was not clear which one saved.
TEST_F(ListFormsTest, EachTabShowsOneSaveAndOneCancelWhileARowIsEdited) {
  ASSERT_EQ(m_dm.ExeSQL("Insert Into sys_UserInfo (Tax_NO, Comp_Name, Tel, ZSL) Values ('110', ?, '1', '3')",
                        {Gbk("北河车行")}),
            1);
  for (const int tradeType : {6, 7}) {
    SCOPED_TRACE(tradeType);
    m_state.taxpayer.CurTradeType = static_cast<uint8_t>(tradeType);
    TFrm_AllInfo form(k7test::FormServicesOf(m_dm, m_state));
    form.show();
    ASSERT_EQ(form.CurrentListName(), "sys_UserInfo") << "the seller's row opens in editing";
    for (const char* page : {"sys_UserInfo", "CPXH", "UserNameList"}) {
      SCOPED_TRACE(page);
      form.PageControl1->setCurrentWidget(form.Page(page));
      // Lets the events pending after the change of tab run before the visible buttons are
      // counted.
      QApplication::processEvents();
      int saves = 0, cancels = 0;
      for (QPushButton* button : form.findChildren<QPushButton*>()) {
        // A button on a page behind the current tab is not visible, so only what the operator sees
        // is counted.
        if (!button->isVisible()) continue;
        // Only the start of the caption is compared, as captions may end in a shortcut such as
        // [&C].
        saves += button->text().startsWith(U("保存")) ? 1 : 0;
        cancels += button->text().startsWith(U("取消")) ? 1 : 0;
      }
      EXPECT_EQ(saves, 1);
      EXPECT_EQ(cancels, 1);
    }
    if (tradeType == 7) {
      form.PageControl1->setCurrentWidget(form.Page("sys_UserInfo"));
      form.resize(1024, 700);
      QApplication::processEvents();
      k7test::LeavePicture(form, "FrmAllInfoUsedCarSeller.png");
    }
    // The shared save stores the seller's row.
    form.FieldEdit("sys_UserInfo", "Tel")->setText("0571-1234");
    // With trade type 6 the buyers' tab is still in front here, with 7 the seller's; the click
    // must store the seller's row in both.
    form.BtnSave->click();
    EXPECT_TRUE(form.PBrowse->isVisibleTo(&form));
    EXPECT_EQ(One("Select Tel From sys_UserInfo"), "0571-1234");
  }
}

// Each case works on the row the one before it left. The refused "0" keeps the seeded 3, the empty
// text stores 0, and 3.3333333333 is stored with six decimals as 3.333333.
TEST_F(ListFormsTest, LevyRateOfZeroIsRefusedAndEmptyStoresZero) {
  ASSERT_EQ(m_dm.ExeSQL("Insert Into sys_UserInfo (Tax_NO, ZSL) Values ('110', '3')"), 1);
  const struct {
    const char* typed;
    bool isRefused;
    const char* stored;
  } cases[] = {{"0", true, "3"}, {"", false, "0"}, {"17", false, "17"}, {"3.3333333333", false, "3.333333"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    m_state.taxpayer.CurTradeType = 6;
    TFrm_AllInfo form(k7test::FormServicesOf(m_dm, m_state));
    form.show();
    ui::ScriptedUi script;
    // The seller's row is already being edited when the form opens, so the text can be set and
    // saved directly.
    form.DBEdit9->setText(c.typed);
    form.BtnSave->click();
    if (c.isRefused) {
      ASSERT_EQ(script.Messages().size(), 1u);
      EXPECT_EQ(script.Messages()[0].text, Gbk("征收率不能小于0！"));
      EXPECT_EQ(script.Messages()[0].icon, ui::Icon::Warning);
      EXPECT_TRUE(form.PSave->isVisibleTo(&form));
    } else {
      EXPECT_TRUE(script.Messages().empty());
    }
    EXPECT_EQ(One("Select ZSL From sys_UserInfo"), c.stored);
  }
}

// No seller row is stored here, so nothing is being edited at the start and the buttons follow the
// active tab.
TEST_F(ListFormsTest, RowsAreAddedAndDeletedOnTheListOfTheActiveTab) {
  m_state.taxpayer.CurTradeType = 7;
  TFrm_AllInfo form(k7test::FormServicesOf(m_dm, m_state));
  form.show();
  form.PageControl1->setCurrentWidget(form.Page("JYDW"));
  form.BtnAdd->click();
  ASSERT_EQ(form.CurrentListName(), "JYDW");
  form.FieldEdit("JYDW", "UserName")->setText(U("北河拍卖行"));
  form.FieldEdit("JYDW", "UserDH")->setText("010-5555");
  form.BtnSave->click();
  EXPECT_EQ(One("Select UserDH From JYDW"), "010-5555");
  ui::ScriptedUi script;
  script.QueueAnswer(ui::Answer::Ok);  // the form's question
  script.QueueAnswer(ui::Answer::Ok);  // the data module's
  form.BtnDelete->click();
  // Two messages mean that both questions were asked, each using up one queued answer.
  EXPECT_EQ(script.Messages().size(), 2u);
  EXPECT_EQ(Count("Select * From JYDW"), 0);
}

TEST_F(ListFormsTest, BuyerFileGoesOutAndComesBackThroughTheForm) {
  ASSERT_EQ(m_dm.ExeSQL("Insert Into UserNameList (UserName, UserID, String1, String2) Values (?, '1', 'a', 't')",
                        {Gbk("甲公司")}),
            1);
  m_state.taxpayer.CurTradeType = 6;
  TFrm_AllInfo form(k7test::FormServicesOf(m_dm, m_state));
  form.show();
  const std::string path = (m_dir.Path() / "buyers.txt").string();
  // Stands in for the file dialog. The flag is ignored, so the export and the import use the same
  // path.
  form.AskFilePath = [&](bool) { return path; };
  {
    ui::ScriptedUi script;
    script.QueueAnswer(ui::Answer::Yes);
    script.QueueAnswer(ui::Answer::Ok);
    form.FlatButton2->click();
    ASSERT_EQ(script.Messages().size(), 2u);
    EXPECT_EQ(script.Messages()[0].text, Gbk("确认要将付款单位信息导出到文本文件么？？？"));
    EXPECT_EQ(script.Messages()[1].text, Gbk("数据保存成功！共导出1条数据。"));
  }
  std::ifstream in(path, std::ios::binary);
  // The file has name, UserID and String1, parted by tabs and ended by CR LF. String2, here "t",
  // is not written. The binary stream keeps the bytes comparable.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), Gbk("甲公司") + "\t1\ta\r\n");
  {
    // The inner block closes the stream, so the lines are on disk before the form reads them.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The first line changes a known buyer; the second adds one and ends after the UserID, which
    // still counts as a record.
    out << Gbk("甲公司") << "\t2\tb\r\n" << Gbk("乙公司") << "\t3\r\n";
  }
  ui::ScriptedUi script;
  script.QueueAnswer(ui::Answer::Yes);
  script.QueueAnswer(ui::Answer::Ok);
  form.BtnLoadRecord->click();
  ASSERT_EQ(script.Messages().size(), 2u);
  EXPECT_EQ(script.Messages()[1].text, Gbk("数据保存成功！共导出2条数据。"));
  // "2" and "b" come from the file, while "t" is the String2 stored before: a buyer of the same
  // name keeps what the file does not carry.
  EXPECT_EQ(One("Select UserID || String1 || String2 From UserNameList Where UserID = '2'"), "2bt");
  // Two rows and not three: the known buyer was replaced, and the grid shows it without being
  // reopened.
  EXPECT_EQ(form.Grid("UserNameList")->model()->rowCount(), 2);
}

// The buyer file is read as every text import reads it: a NUL byte, another
// encoding or a file past the size limit is refused whole, naming the file,
// and no buyer is replaced, not even by the lines before the fault.
TEST_F(ListFormsTest, BuyerFileWithANulByteOrNotInGbkIsRefusedWholeBeforeAnyBuyerIsReplaced) {
  ASSERT_EQ(m_dm.ExeSQL("Insert Into UserNameList (UserName, UserID, String1, String2) Values (?, '1', 'a', 't')",
                        {Gbk("甲公司")}),
            1);
  // This line alone would import and turn the stored "1at" into "2bt", so an unchanged row proves
  // that nothing before the fault was applied.
  const std::string good = Gbk("甲公司") + "\t2\tb\r\n";
  const struct {
    const char* name;
    // A std::string, because a C string would end at the NUL byte under test.
    std::string bytes;
  } cases[] = {
      {"NUL byte", good + Gbk("乙") + std::string(1, '\0') + Gbk("公司") + "\t3\r\n"},
      {"UTF-8", good + "\xE4\xB9\x99\xE5\x85\xAC\xE5\x8F\xB8\t3\r\n"},
      {"past the size limit", good + std::string(base::text::kMaxTextImportBytes, 'x')},
  };
  m_state.taxpayer.CurTradeType = 7;
  // One form serves all the cases, so each import after the first also follows a refusal.
  TFrm_AllInfo form(k7test::FormServicesOf(m_dm, m_state));
  form.show();
  const std::string path = (m_dir.Path() / "buyers.txt").string();
  form.AskFilePath = [&](bool) { return path; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    ui::ScriptedUi script;
    script.QueueAnswer(ui::Answer::Yes);
    script.QueueAnswer(ui::Answer::Ok);
    form.BtnLoadRecord->click();
    ASSERT_EQ(script.Messages().size(), 2u);
    // The message is GBK, so the path is converted before it is looked for.
    EXPECT_NE(script.Messages()[1].text.find(Gbk(path)), std::string::npos)
        << base::text::GbkToUtf8(script.Messages()[1].text);
    EXPECT_EQ(One("Select UserID || String1 || String2 From UserNameList"), "1at");
    EXPECT_EQ(Count("Select * From UserNameList"), 1);
  }
}

TEST_F(ListFormsTest, MainWindowCommandsOpenBothLists) {
  const struct {
    const char* item;
    const char* form;
  } cases[] = {{"N9", "Frm_BZInfo"}, {"N_AllInfo", "Frm_AllInfo"}};
  ui::ScriptedUi script;
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });  // the login
  DeskServices services(m_dm, m_state, ProgramDir());
  TFrm_Main frm(services);
  // An empty function, set before the window is shown, so that a request to end the program does
  // nothing in the test.
  frm.SetTerminate([] {});
  frm.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // The main window knows the form with a leading T, as TFrm_BZInfo, while the script records it
    // as Frm_BZInfo.
    EXPECT_TRUE(frm.HasForm(std::string("T") + c.form));
    // Queued before the command is triggered, so that the form is answered as it opens.
    script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
    QAction* action = frm.MenuItem(c.item);
    ASSERT_NE(action, nullptr);
    // QAction::trigger does nothing on a disabled action, and the login was rejected, so the
    // command is enabled by hand.
    action->setEnabled(true);
    action->trigger();
    // The script also served the login and any earlier command, so only the last form shown is
    // compared.
    EXPECT_EQ(script.FormsShown().back(), c.form);
  }
}

}  // namespace
