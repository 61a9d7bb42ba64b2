/*
 * Builds invoicing dialogs in process, works them through their child widgets and checks what they
 * hand back. A test fills the session state or the database, creates the form, finds widgets by
 * object name and sends clicks or key events. Message boxes are answered by a ScriptedUi, so an
 * answer has to be queued before the action that raises the message. Results are then read from
 * the dialog's result code, the session, the strings handed in for output and the recorded
 * messages.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>

#include <QImage>

#include <filesystem>
#include <fstream>

#include "FormChild.h"
#include "DataRootTest.h"
#include "core/SessionState.h"
#include "core/ui/UiSeam.h"
#include "entry/IssuingDialogs.h"
#include "entry/ui/FrmFindUser.h"
#include "print/ui/FrmMoney1.h"
#include "entry/ui/FrmSelectType.h"
#include "entry/ui/SelectCode.h"
#include "entry/ui/frmZhekou.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::ui::Answer;
using desk::ui::ScriptedUi;

using k7test::Find;

TEST(FrmSelectType, ReturnsThePickedTradeTypeAndOperator) {
  struct Case {
    uint8_t collectorType;
    uint8_t connType;
    int pick;  // entry chosen before OK, -1 keep
    Answer confirm;
    bool isAccepted;
    uint8_t tradeType;
    uint8_t netConnType;
  } const cases[] = {
      {13, 3, -1, Answer::Ok, true, 13, 3},  // entry 10 shown, "网络二" selected
      {0, 1, 8, Answer::Ok, true, 11, 2},
      {0, 1, 8, Answer::Cancel, false, 0, 2},
  };
  desk::SessionState state;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pick);
    // 99 is none of the expected types, so the checks below prove that the form overwrites it:
    // even after Cancel the session holds the type from ReadTradeType, 0 in the third case, and
    // not 99.
    state.taxpayer.CurTradeType = 99;
    desk::FormServices services;
    services.State = &state;
    services.GetConnType = [&](uint8_t& t) {
      t = c.connType;
      return 0;
    };
    services.ReadTradeType = [&](uint8_t& t) {
      t = c.collectorType;
      return 0;
    };
    // No picture can be found under this root, so showing the form raises the missing-template
    // message, which needs an answer before show().
    services.DataRoot = "/nonexistent";
    desk::TFrm_SelectType form(services);
    ScriptedUi script;
    script.QueueAnswer(Answer::Ok);  // the missing template picture
    form.show();
    auto* cbType = Find<QComboBox>(form, "CbType");
    EXPECT_EQ(cbType->currentIndex(), desk::EntryOfTradeType(c.collectorType));
    EXPECT_EQ(Find<QRadioButton>(form, "rdType1")->isChecked(), c.connType > 2);
    // Picking an entry raises the missing-template message again, so its answer has to be in the
    // queue before the index changes.
    if (c.pick >= 0) {
      script.QueueAnswer(Answer::Ok);
      cbType->setCurrentIndex(c.pick);
    }
    script.QueueAnswer(c.confirm);
    Find<QPushButton>(form, "btnOK")->click();
    EXPECT_EQ(form.result() == QDialog::Accepted, c.isAccepted);
    // Entry 8 maps to trade type 11, so OK stores 11 while Cancel leaves the 0 that was read. The
    // connection type does not depend on the answer: 1 ends as 2 in both cases, and 3 stays 3.
    EXPECT_EQ(state.taxpayer.CurTradeType, c.isAccepted ? c.tradeType : c.collectorType);
    EXPECT_EQ(state.taxpayer.NetConnType, c.netConnType);
    EXPECT_EQ(script.UnexpectedCount(), 0);
    // front() and back() are undefined on an empty list, so the test stops here if nothing was
    // said. The first message concerns the template; the last is the confirmation and must contain
    // the text of the chosen entry.
    ASSERT_FALSE(script.Messages().empty());
    EXPECT_EQ(GbkToUtf8(script.Messages().front().text), "该行业类型的发票模板不存在，请谨慎选择行业类型！");
    EXPECT_NE(GbkToUtf8(script.Messages().back().text).find(desk::kTradeTypeChoices[cbType->currentIndex()].TextUtf8),
              std::string::npos);
  }
}

// The values are read after the inner block, when the form is gone. No button accepts the dialog
// here, yet both texts have arrived, so the hand-over does not depend on OK.
TEST(Tfrm_Zhekou, SwitchingKindResetsBothEdits) {
  desk::ZhekouValues values;
  {
    desk::Tfrm_Zhekou form;
    // The form writes through this pointer, so the struct is declared outside the block and
    // outlives it.
    form.SetValuesOut(&values);
    auto* edit1 = Find<QSpinBox>(form, "Edit1");
    auto* edit2 = Find<QLineEdit>(form, "Edit2");
    edit1->setValue(30);
    Find<QRadioButton>(form, "RadioButton2")->click();
    // The 30 entered above must not survive the switch: the rate goes to 0 and is locked, which is
    // why rateText ends as "0" below.
    EXPECT_EQ(edit1->value(), 0);
    EXPECT_FALSE(edit1->isEnabled());
    EXPECT_TRUE(edit2->isEnabled());
    edit2->setText("12.5");
    EXPECT_EQ(form.DiscountKind(), 1);
  }
  EXPECT_EQ(values.rateText, "0");
  EXPECT_EQ(values.allowanceText, "12.5");
}

// After F2 the focus was not in the rate box: typing 90 and Enter gave no
// discount and no message.
TEST(Tfrm_Zhekou, OpensWithTheFocusInTheRateAndTypedRateAndEnterApplyIt) {
  desk::ZhekouValues values;
  int result = -1;
  {
    desk::Tfrm_Zhekou form;
    form.SetValuesOut(&values);
    auto* edit1 = Find<QSpinBox>(form, "Edit1");
    // An old rate that typing has to replace. If the 5 were not selected when the box takes the
    // focus, the digits would be added to it instead of giving 90.
    edit1->setValue(5);
    form.show();
    // Qt reports a focus widget only inside the active window, so the form is activated and the
    // pending events are run before the focus is read.
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, edit1) << (focus ? focus->objectName().toStdString() : std::string("no focus"));
    for (const char c : {'9', '0'}) {
      // The digit keys are consecutive in Qt, so '9' gives Key_0 + 9, which is Key_9. The box
      // inserts the event's text, so the character is passed as well as the key code.
      QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c)));
      QApplication::sendEvent(focus, &key);
    }
    EXPECT_EQ(edit1->value(), 90) << "the old rate is replaced, not added to";
    // Enter goes to the box that has the focus, not to a button, so the test covers the way from
    // the rate box to accepting the dialog.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(focus, &enter);
    result = form.result();
    EXPECT_FALSE(form.isVisible());
  }
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(values.rateText, "90");
}

// The number is checked only while RollActivated is set: "123" matches 00000123, "124" is refused
// with one message, and without the flag an empty box is accepted.
TEST(TFrm_Money1, PhysicalNumberMustBeTheCurrentOne) {
  desk::SessionState state;
  state.invoice.CurInvNo = "00000123";
  state.invoice.CurInvCode = "00000144001000000123";
  // Amounts are held in hundredths, so 1250 is shown as "12.50".
  state.invoice.InvTotalMoney = 1250;
  struct Case {
    bool isRollActivated;
    const char* typed;
    bool isAccepted;
  } const cases[] = {{true, "123", true}, {true, "124", false}, {false, "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Set anew for each case, because an accepted dialog clears the flag in the shared state.
    state.window.RollActivated = c.isRollActivated;
    desk::TFrm_Money1 form(state);
    ScriptedUi script;
    if (!c.isAccepted) script.QueueAnswer(Answer::Ok);
    form.show();
    EXPECT_EQ(Find<QLabel>(form, "lbMoney")->text(), "12.50");
    // The label drops the first eight of the twenty characters of CurInvCode and shows the
    // remaining twelve.
    EXPECT_EQ(Find<QLabel>(form, "lbInvNo")->text(), "001000000123");
    auto* edit = Find<QLineEdit>(form, "edInvoiceNO");
    EXPECT_EQ(edit->isVisible(), c.isRollActivated);
    edit->setText(c.typed);
    Find<QPushButton>(form, "btnOk")->click();
    EXPECT_EQ(form.result() == QDialog::Accepted, c.isAccepted);
    if (c.isRollActivated) {
      // The padded text is written back to the box even when the number is refused: "124" is left
      // standing as "00000124".
      EXPECT_EQ(edit->text(), desk::PadInvoiceNo(c.typed).c_str());
    }
    // A refusal keeps the flag set, so the number is still asked for on the next try; accepting
    // clears it.
    EXPECT_EQ(state.window.RollActivated, c.isRollActivated && !c.isAccepted);
    EXPECT_EQ(script.Messages().size(), c.isAccepted ? 0u : 1u);
  }
}

// Enter in the paper-number box did nothing, and the box showed "000501" of
// 00000501.
TEST(TFrm_Money1, EnterInTheNumberBoxPrintsAndTheWholeNumberShows) {
  desk::SessionState state;
  state.invoice.CurInvNo = "00000501";
  state.invoice.CurInvCode = "00000144001000000123";
  state.window.RollActivated = true;
  desk::TFrm_Money1 form(state);
  ScriptedUi script;
  form.show();
  QApplication::processEvents();
  auto* edit = Find<QLineEdit>(form, "edInvoiceNO");
  edit->setText("00000501");
  // Computes the room the style really leaves for text: the contents rectangle inside the frame,
  // less the text margins and 4 more pixels. Comparing the box's outer width would pass even with
  // digits hidden.
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
  const QRect text = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins margins = edit->textMargins();
  EXPECT_GE(text.width() - margins.left() - margins.right() - 4, edit->fontMetrics().horizontalAdvance(edit->text()))
      << "the box is " << edit->width() << " px wide";
  // The number equals CurInvNo, so Enter must accept and close the form without any message.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(script.Messages().empty());
}

TEST(FrmSelectType, ShowsTheTemplatePictureOfTheTradeType) {
  k7test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "jpg");
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::white);
  // The file is named after the trade type, not after the entry: type 13 is entry 10 in the list,
  // but its picture is jpg/13.jpg under the data root.
  ASSERT_TRUE(picture.save(QString::fromStdString((dir.Path() / "jpg" / "13.jpg").string()), "JPG"));
  desk::SessionState state;
  desk::FormServices services;
  services.State = &state;
  services.GetConnType = [](uint8_t& t) {
    t = 1;
    return 0;
  };
  services.ReadTradeType = [](uint8_t& t) {
    t = 13;
    return 0;
  };
  services.DataRoot = dir.Path().string();
  desk::TFrm_SelectType form(services);
  // Nothing is queued, because with the picture in place the form has no reason to speak.
  ScriptedUi script;
  form.show();
  EXPECT_EQ(form.PictureShown(), 13);
  EXPECT_EQ(Find<QComboBox>(form, "CbType")->currentIndex(), 10);
  EXPECT_TRUE(script.Messages().empty());
}

// Adds a session state to the database fixture. GoogleTest creates a new fixture object for each
// test, so changes to m_state do not reach the next one.
class DialogDataTest : public k7test::DataRootTest {
 protected:
  desk::SessionState m_state;
};

TEST_F(DialogDataTest, SelectCodeReturnsTheChosenRowAndSearchesPadded) {
  Exec("INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price) VALUES ('000011', ?, 250)", {Gbk("饮料")});
  Exec("INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price) VALUES ('000012', ?, 1250)", {Gbk("餐费")});
  // The width to which a searched number is padded: "12" becomes "000012" and so finds the second
  // row.
  m_state.taxpayer.ProductNoWidth = 6;
  ScriptedUi script;
  // Runs in place of the user while the dialog is up; its return value becomes the dialog's
  // result. The search is started by emitting returnPressed directly, so no focus is needed.
  script.QueueForm([](QDialog& form) {
    auto* search = form.findChild<QLineEdit*>("edSearch");
    search->setText("12");
    emit search->returnPressed();
    EXPECT_EQ(search->text(), "000012");
    return static_cast<int>(QDialog::Accepted);
  });
  std::string v1, v2, v3;
  ASSERT_TRUE(desk::ShowSelectCode(*m_dm, m_state, "Product_Item", {"Product_NO", "Product_Name", "Product_Price"},
                                   {Gbk("商品编号"), Gbk("商品名称"), Gbk("单价")}, v1, v2, v3));
  // The three outputs follow the order of the requested columns. The price 1250 comes back as
  // "12.5", without a trailing zero.
  EXPECT_EQ(v1, "000012");
  EXPECT_EQ(GbkToUtf8(v2), "餐费");
  EXPECT_EQ(v3, "12.5");
  // Names the tables do not define never reach a statement.
  EXPECT_FALSE(
      desk::ShowSelectCode(*m_dm, m_state, "Product_Item; DROP TABLE Invoice", {"Product_NO"}, {"x"}, v1, v2, v3));
  EXPECT_FALSE(desk::ShowSelectCode(*m_dm, m_state, "Product_Item", {"Product_NO FROM Invoice --"}, {"x"}, v1, v2, v3));
  // The count is still 1, so both refused calls returned before showing a form.
  EXPECT_EQ(script.FormsShown().size(), 1u);
}

TEST_F(DialogDataTest, FindUserPicksImportsAndExports) {
  Exec("INSERT INTO UserNameList (UserName, UserID) VALUES (?, '1')", {Gbk("乙公司")});
  const std::string in = m_dir.File("in.txt");
  const std::string out = m_dir.File("out.txt");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // form reads it. Binary mode keeps the \r\n as written.
  std::ofstream(in, std::ios::binary) << Gbk("甲公司\t110101\r\n");
  std::string chosen;
  {
    desk::TFrm_FindUser form(*m_dm, m_state);
    form.SetChosenOut(&chosen);
    // Replaces the file chooser: the flag tells saving from loading, so the import reads one file
    // and the export writes the other.
    form.AskFilePath = [&](bool isSave) { return isSave ? out : in; };
    ScriptedUi script;
    form.show();
    // Two answers per transfer: Yes to the question, then Ok to the message that gives the count.
    script.QueueAnswer(Answer::Yes);
    script.QueueAnswer(Answer::Ok);
    Find<QPushButton>(form, "BtnLoadRecord")->click();
    ASSERT_EQ(script.Messages().size(), 2u);
    EXPECT_EQ(GbkToUtf8(script.Messages()[1].text), "数据保存成功！共导出1条数据。");
    ASSERT_EQ(form.Grid()->rowCount(), 2);
    script.QueueAnswer(Answer::Yes);
    script.QueueAnswer(Answer::Ok);
    Find<QPushButton>(form, "FlatButton2")->click();
    EXPECT_EQ(GbkToUtf8(script.Messages()[3].text), "数据保存成功！共导出2条数据。");
    // Row 0 is the payer that was in the table before the import; the imported one follows it, in
    // the same order as in the exported file.
    form.Grid()->setCurrentCell(0, 0);
    Find<QPushButton>(form, "btnOk")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  EXPECT_EQ(GbkToUtf8(chosen), "乙公司");
  EXPECT_EQ(k7test::ReadFile(out), Gbk("乙公司\t1\r\n甲公司\t110101\r\n"));
}

// A delete the database refused went by without a word: the row seemed gone
// until the list was opened again.
TEST_F(DialogDataTest, FindUserDeleteThatFailsIsToldAndTheRowStays) {
  Exec("INSERT INTO UserNameList (UserName, UserID) VALUES (?, '1')", {Gbk("乙公司")});
  // The trigger aborts any DELETE on the table, which gives a real database error without touching
  // the form.
  Exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON UserNameList BEGIN SELECT RAISE(ABORT, 'refused'); END");
  desk::TFrm_FindUser form(*m_dm, m_state);
  ScriptedUi script;
  form.show();
  ASSERT_EQ(form.Grid()->rowCount(), 1);
  form.Grid()->setCurrentCell(0, 0);
  // One answer is enough, because the form deletes without asking first; the only message is the
  // warning about the failure, which names the payer.
  script.QueueAnswer(Answer::Ok);
  Find<QPushButton>(form, "nbDelete")->click();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].icon, desk::ui::Icon::Warning);
  EXPECT_NE(GbkToUtf8(script.Messages()[0].text).find("数据删除出错"), std::string::npos);
  EXPECT_NE(GbkToUtf8(script.Messages()[0].text).find("乙公司"), std::string::npos);
  EXPECT_EQ(script.UnexpectedCount(), 0);
  ASSERT_EQ(form.Grid()->rowCount(), 1);
  EXPECT_EQ(form.Grid()->item(0, 0)->text().toStdString(), "乙公司");
  EXPECT_EQ(Rows("SELECT UserName FROM UserNameList"), std::vector<std::string>{"乙公司"});

  // With the trigger gone the same button succeeds. The message count stays at 1, the earlier
  // warning, while the row leaves both grid and table.
  Exec("DROP TRIGGER refuse_delete");
  form.Grid()->setCurrentCell(0, 0);
  Find<QPushButton>(form, "nbDelete")->click();
  EXPECT_EQ(script.Messages().size(), 1u) << "a delete that works says nothing";
  EXPECT_EQ(form.Grid()->rowCount(), 0);
  EXPECT_TRUE(Rows("SELECT UserName FROM UserNameList").empty());
}

}  // namespace
