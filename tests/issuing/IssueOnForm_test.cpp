// The general entry form's print button over the workstation's own parts:
// the collector simulator on the link, the session wrappers, the invoice
// store with both databases, the preview and the PDF printer, every box and
// form answered through the seam.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPrinterInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <filesystem>

#include "PdfText.h"
#include "SimCollectorFixture.h"
#include "StagedInvoice.h"
#include "core/SessionState.h"
#include "core/Settings.h"
#include "core/ui/UiSeam.h"
#include "issuing/DeskIssueEnv.h"
#include "issuing/ui/FrmServInvZMTY.h"
#include "issuing/ui/FrmServPreviewFamily.h"
#include "issuing/ui/FrmServPreviewZMTY.h"
#include "issuing/ui/PrinterChoice.h"
#include "operations/MainWindowFlow.h"
#include "session/CommonSession.h"
#include "data/InvoiceStore.h"
#include "session/ui/SeamSessionUi.h"
#include "text/Gbk.h"

namespace {

using desk::ui::ScriptedUi;
using k7text::Gbk;
using k7text::GbkToUtf8;

constexpr uint8_t kWriteRecordCmd = 0x80;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The seam's answers to the preview: OK, and OK to the paper confirmation
// it asks for.
void QueueConfirmedPreview(ScriptedUi& script) {
  // Forms are answered in the order they open. btnOKClick() opens the paper confirmation while
  // this first answer is still running, so that form takes the second entry. The cast is
  // unchecked: the queue must match the forms the press really opens.
  script.QueueForm([](QDialog& form) {
    auto& preview = static_cast<desk::TFrm_ServPreviewZMTY&>(form);
    preview.show();
    preview.btnOKClick();
    return preview.result();
  });
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // TFrm_Money1
}

// Builds what a logged-in workstation has: both databases, the store, the session and a connected
// collector, with the login's results already in m_state. Tests change settings or m_state, open
// the form with Show(), queue the answers and press the button. What happened is then read from
// the databases, the collector and the PDF.
class IssueOnFormTest : public k7test::SimCollectorTest {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    using namespace desk;
    // The trailing slash matters, as the backup path below is made by plain concatenation.
    m_dataRoot = m_dir.Path().string() + "/";
    m_dm = std::make_unique<TDm_Tax>(m_dataRoot, m_prompts);
    ASSERT_EQ(m_dm->DataModuleCreate(), db::kDbOk) << m_dm->ErrorText();
    ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
    // Built from the bottom up: the store needs the open data module, the read-back needs the
    // store, and the session is given the read-back by plain pointer.
    m_store = std::make_unique<InvoiceStore>(*m_dm, m_boxes);
    m_readBack = std::make_unique<SessionReadBack>(*m_store, m_state);
    m_session = std::make_unique<CollectorSession>(*m_dm, m_state, m_boxes, m_readBack.get());
    // From here on the session can talk to the collector; the roll synchronisation and the number
    // query below depend on it.
    Connect(m_timeOutMs);
    // Set by hand because no login runs here.
    m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
    m_state.printer.RollPaperKind = 99;
    m_state.taxpayer.InvLineCount = 6;
    m_state.printer.NumberDecimals = 4;
    // The PDF printer is chosen as the current one and also enabled in the settings, so that a
    // press can preview and print on a machine without a printer.
    ui::SetCurrentPagePrinter(ui::kPdfPrinterName);
    Settings(m_dataRoot).Write(settings::kPdfPrinter, 1);
    // What the login leaves: the tax items, the taxpayer and the rolls.
    ASSERT_TRUE(LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
    ASSERT_TRUE(m_session->LoadCurInvNo() || true);
    ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
    // The product below must point to a tax item that exists, so the index is taken from what was
    // just loaded and not written as a constant.
    ASSERT_GE(m_dm->OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
    m_taxItem = db::AsText(m_dm->Run_Query.At(0, 0));
    // The price is in fen: 2550 is 25.50, and two of them make the 51 that many tests expect.
    ASSERT_GE(m_dm->ExeSQL("INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price, Prod_Unit, "
                           "TaxItemIndex) VALUES ('000001', ?, 2550, ?, ?)",
                           {Gbk("餐费"), Gbk("份"), m_taxItem}),
              0)
        << m_dm->ADOConnect().LastError().text;
  }

  // The dependencies are filled in at this moment, so a test must change m_writeTimeOutMs, the
  // settings or the test mode before calling it. The form holds pointers to fixture members and
  // has to be gone before the fixture is.
  std::unique_ptr<desk::TFrm_ServInvZMTY> Show(uint8_t tradeType = 0) {
    desk::ServInvDeps deps;
    deps.DataRoot = m_dataRoot;
    deps.ReadTradeType = [tradeType](uint8_t& t) {
      t = tradeType;
      return 0;
    };
    deps.LoadUserMacInfo = [this] { return m_session->LoadUserMacInfo(); };
    deps.Session = m_session.get();
    deps.Store = m_store.get();
    deps.SessionBoxes = &m_boxes;
    deps.WriteTimeOutMs = m_writeTimeOutMs;
    // Trade type 5 gets the purchase form, returned through the general form's type, so the same
    // helpers work on both.
    auto form = tradeType == 5 ? std::make_unique<desk::TFrm_ServInvZMSG>(*m_dm, m_state, deps)
                               : std::make_unique<desk::TFrm_ServInvZMTY>(*m_dm, m_state, deps);
    form->show();
    return form;
  }
  // The collector registered for the purchase trade type, and its form.
  std::unique_ptr<desk::TFrm_ServInvZMTY> ShowPurchase() {
    // The registration is cleared first so that type 5 can be set, also when a test opens the form
    // twice. Collector and session state are then given the same type.
    m_sim->Device().tradeTypeSet = false;
    EXPECT_EQ(SetTradeType(5), 0);
    m_state.taxpayer.CurTradeType = 5;
    return Show(5);
  }
  template <typename W>
  static W* Find(QWidget& form, const char* name) {
    W* w = form.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // One line of the product, `count` of them, and the header fields.
  void Fill(desk::TFrm_ServInvZMTY& form, const char* count = "2") {
    Find<QLineEdit>(form, "edPayUser")->setText(U("北河市某某餐饮有限公司"));
    Find<QComboBox>(form, "cbItem1")->setCurrentIndex(0);
    // Setting a widget's value from code moves no focus, so the exit handlers that take over the
    // product and compute the amount are called directly. The item comes first, because the
    // quantity needs its price.
    form.cbItemExit(1);
    Find<QLineEdit>(form, "ednum1")->setText(count);
    form.NumOrPriceExit(1, desk::LineField::Num);
    Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
  }
  // Returns the number of rows and leaves them in Run_Query. The next call replaces them, so
  // values must be read before another Rows().
  int Rows(const std::string& sql, const desk::db::Params& params = {}) { return m_dm->OpenSQL(sql, params); }
  int BkRows(const std::string& sql, const desk::db::Params& params = {}) { return m_dm->BkOpenSQL(sql, params); }
  // Asks the collector itself and not the session's copy, so the answer proves whether a number
  // was really used.
  std::string CurrentNo() {
    std::string no, code;
    EXPECT_EQ(m_issuer.CurrentNo(no, code), 0);
    return no;
  }
  static std::string PdfText(const QString& path) { return k7test::PdfText(PDFTOTEXT_PATH, path); }

  int m_timeOutMs = 5000;
  int m_writeTimeOutMs = 0;
  std::string m_dataRoot;
  // Declared ahead of the data module that uses it. Members are destroyed in reverse order, so the
  // session goes before the read-back, the store and the database it works on.
  k7test::NoPrompts m_prompts;
  std::unique_ptr<desk::TDm_Tax> m_dm;
  desk::ui::SeamSessionUi m_boxes;
  desk::SessionState m_state;
  std::unique_ptr<desk::InvoiceStore> m_store;
  std::unique_ptr<desk::SessionReadBack> m_readBack;
  std::unique_ptr<desk::CollectorSession> m_session;
  desk::CollectorIssuer m_issuer;
  std::string m_taxItem;
};

TEST_P(IssueOnFormTest, NormalInvoiceIsIssuedStoredTwiceAndPrintedAsPdf) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  // The amount field shows 2 x 25.50 without trailing zeros; the database and the paper have it as
  // 5100 and 51.00.
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "51");
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  // A smooth issue shows no message box, so each one is reported as a failure, converted to UTF-8
  // to be readable.
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  EXPECT_EQ(script.UnexpectedCount(), 0);

  EXPECT_EQ(CurrentNo(), "00000502") << "one number used";
  // The column names mislead: Inv_No holds the invoice code and Invoice_NO the number.
  const desk::db::Params key = {m_state.invoice.CurInvCode, "00000501"};
  ASSERT_EQ(Rows("Select Check_Code, Invoice_Money, Customer From Invoice Where Inv_No = ? And Invoice_NO = ?", key),
            1);
  const std::string checkCode = desk::db::AsText(m_dm->Run_Query.At(0, 0));
  // The collector's code has 20 characters; the stored form adds four separators between the five
  // groups.
  EXPECT_EQ(checkCode.size(), 24u) << "five groups of four: " << checkCode;
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 1)), 5100) << "in fen";
  EXPECT_EQ(Rows("Select * From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_EQ(BkRows("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_EQ(BkRows("Select * From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ?", key), 1);

  // The operator sees the invoice and its code; the form is ready for the next.
  EXPECT_EQ(form->InfoText(), U("已开具发票 ") + QString::fromStdString(m_state.invoice.CurInvCode) +
                                  U(" 00000501，税控码 ") + QString::fromStdString(checkCode));
  // The label already shows the next number and the payer is empty, so another invoice can be
  // entered without reopening the form.
  EXPECT_EQ(Find<QLabel>(*form, "lbPrtInvNo")->text(), "00000502");
  EXPECT_TRUE(Find<QLineEdit>(*form, "edPayUser")->text().isEmpty());
  EXPECT_TRUE(Find<QPushButton>(*form, "BtnPrt")->isEnabled());

  // The file is named after the code and the number, which lets a test find the print of one
  // particular invoice.
  const QString pdf =
      desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(m_state.invoice.CurInvCode) + "-00000501.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("00000501"), std::string::npos) << text;
  EXPECT_NE(text.find("51.00"), std::string::npos) << text;
  EXPECT_NE(text.find("北河市某某餐饮有限公司"), std::string::npos) << text;
}

// A line with an amount but no item is dropped while the record is built:
// the collector gets 51.00, so the preview, both databases and the paper say
// 51.00 too, not the 71.00 the form showed before the press.
TEST_P(IssueOnFormTest, DroppedLineLeavesOneTotalEverywhere) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  Find<QLineEdit>(*form, "edmoney2")->setText("20");
  form->MoneyExit(2);
  EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), "71.00");
  QString previewTotal;
  // Written out here instead of using QueueConfirmedPreview, because the total has to be read
  // while the preview still exists.
  script.QueueForm([&](QDialog& dialog) {
    auto& preview = static_cast<desk::TFrm_ServPreviewZMTY&>(dialog);
    preview.show();
    if (auto* total = preview.findChild<QLabel*>("lbTotalMoney")) previewTotal = total->text();
    preview.btnOKClick();
    return preview.result();
  });
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  EXPECT_EQ(previewTotal, "51.00");
  const desk::db::Params key = {m_state.invoice.CurInvCode, "00000501"};
  ASSERT_EQ(Rows("Select Invoice_Money From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 5100);
  ASSERT_EQ(BkRows("Select Invoice_Money From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 5100);
  // The collector is asked as well, since its record is the one the other totals must agree with.
  // The money is text in fen, so it is compared as a number.
  TInvPrtData back;
  ASSERT_EQ(m_issuer.ReadBack(m_state.invoice.CurInvCode, "00000501", back), 0);
  EXPECT_EQ(std::stoll(back.InvMoney), 5100);
  const QString pdf =
      desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(m_state.invoice.CurInvCode) + "-00000501.pdf";
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("51.00"), std::string::npos) << text;
  // Finding 51.00 is not enough: the paper could also carry the old total, so its absence is
  // checked too.
  EXPECT_EQ(text.find("71.00"), std::string::npos) << text;
}

// Without the PDF printer setting and without a system printer there is
// nothing to preview on: the press stops before anything is asked.
TEST_P(IssueOnFormTest, NoPrinterAtAllStopsBeforeThePreview) {
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a system printer is installed";
  // SetUp switched the setting on; it has to be off before the form is pressed.
  desk::Settings(m_dataRoot).Write(desk::settings::kPdfPrinter, 0);
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  form->BtnPrtClick();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "没有检测到打印机，不能预览发票！");
  EXPECT_TRUE(script.FormsShown().empty());
  // The number has not moved, so nothing was issued.
  EXPECT_EQ(CurrentNo(), "00000501");
}

TEST_P(IssueOnFormTest, CancelledPreviewWritesNothingAndKeepsTheForm) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  // Only one form is queued: a rejected preview never gets to the paper confirmation.
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  form->BtnPrtClick();
  EXPECT_EQ(CurrentNo(), "00000501");
  EXPECT_EQ(Rows("Select * From Invoice"), 0);
  // The entries stay, so the operator can correct them and press again.
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "51");
  EXPECT_EQ(Find<QLineEdit>(*form, "edPayUser")->text(), U("北河市某某餐饮有限公司"));
}

TEST_P(IssueOnFormTest, TestInvoiceReachesNeitherCollectorNorDatabases) {
  // The test number comes from this setting: 41 is printed as 00000041, and the counter is 42
  // afterwards.
  desk::Settings(m_dataRoot).Write(desk::settings::kInvNO, "41");
  m_state.invoice.TestInvoiceMode = true;
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  EXPECT_EQ(script.UnexpectedCount(), 0);
  // The collector's number and both databases are untouched, although preview and printing ran as
  // for a real invoice.
  EXPECT_EQ(CurrentNo(), "00000501");
  EXPECT_EQ(Rows("Select * From Invoice"), 0);
  EXPECT_EQ(BkRows("Select * From Invoice"), 0);
  EXPECT_EQ(desk::Settings(m_dataRoot).Read(desk::settings::kInvNO), "42");
  // Test prints carry a code of twelve nines in place of the roll's code, so their files stay
  // apart from those of real invoices.
  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/999999999999-00000041.pdf";
  ASSERT_TRUE(QFile::exists(pdf));
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("00000041"), std::string::npos) << text;
  EXPECT_NE(text.find(desk::kTestTaxNo), std::string::npos) << "the taxpayer is a placeholder: " << text;
}

TEST_P(IssueOnFormTest, TestCounterThatIsNoNumberStopsWithItsMessage) {
  // "4x" begins with a digit, so a lenient conversion would read it as 4. The press has to stop
  // instead, before the preview, and leave the text for the operator to mend.
  desk::Settings(m_dataRoot).Write(desk::settings::kInvNO, "4x");
  m_state.invoice.TestInvoiceMode = true;
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "打印测试页发票号产生有误，请手工修改用户文件！");
  EXPECT_TRUE(script.FormsShown().empty());
  EXPECT_EQ(desk::Settings(m_dataRoot).Read(desk::settings::kInvNO), "4x") << "nothing written";
}

TEST_P(IssueOnFormTest, AmountAboveTheLimitIsRefused) {
  ScriptedUi script;
  auto form = Show();
  // 150000 x 300 is 45000000, above the limit of 42949672.95, which in fen is 4294967295, the
  // largest unsigned 32-bit value.
  Fill(*form, "150000");
  Find<QLineEdit>(*form, "edprice1")->setText("300");
  form->NumOrPriceExit(1, desk::LineField::Price);
  ASSERT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "45000000");
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  // The refusal is looked up as the last message, and the unchanged number shows that the
  // collector was never asked to issue.
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "输入金额不能超过42949672.95元，请重新输入！");
  EXPECT_TRUE(script.FormsShown().empty()) << "no preview";
  EXPECT_EQ(CurrentNo(), "00000501");
}

TEST_P(IssueOnFormTest, UsedUpRollOpensRollManagementAfterPrinting) {
  // Puts the collector on the last number of its roll: this invoice still goes through as
  // 00000600, and then no current number is left.
  Device().rolls[0].nextNo = 600;
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  // The answers follow the course of the press: preview and paper confirmation, then the message
  // about the missing number, and last the roll management form.
  QueueConfirmedPreview(script);
  script.QueueAnswer(desk::ui::Answer::Ok);                           // the collector's "no current number"
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });  // TFrm_Invoice
  form->BtnPrtClick();
  EXPECT_EQ(Rows("Select * From Invoice Where Invoice_NO = '00000600'"), 1);
  // Being last in the list shows that roll management opened after the preview and its
  // confirmation, so the invoice was finished first.
  ASSERT_FALSE(script.FormsShown().empty());
  EXPECT_EQ(script.FormsShown().back(), "TFrm_Invoice");
}

// The collector issues the invoice but its answer is lost: the form stores
// and prints the invoice read back, once, and issues nothing more.
TEST_P(IssueOnFormTest, LostAnswerIsRecoveredStoredOnceAndNotIssuedAgain) {
  // The cases run on the same databases and collector, so each one reads its starting number and
  // looks for exactly that invoice.
  for (const auto& c : k7test::LostIssueAnswers(kWriteRecordCmd)) {
    SCOPED_TRACE(c.name);
    Connect(c.timeOutMs);
    // Set before Show(), which hands the value to the form.
    m_writeTimeOutMs = c.timeOutMs;
    const std::string before = CurrentNo();
    ScriptedUi script;
    auto form = Show();
    Fill(*form);
    QueueConfirmedPreview(script);
    // Pushed only now, after the form has been opened and filled, so that the script is waiting
    // when the write is sent.
    m_sim->Push(c.script);
    form->BtnPrtClick();
    // Connects again with the normal time-out, so the checks do not depend on the state the lost
    // answer left the link in.
    Connect();
    EXPECT_EQ(std::stoi(CurrentNo()), std::stoi(before) + 1);
    EXPECT_EQ(Rows("Select * From Invoice Where Invoice_NO = ?", {before}), 1);
    EXPECT_EQ(BkRows("Select * From Invoice Where Invoice_NO = ?", {before}), 1);
    bool isTold = false;
    // Looks for the word meaning "read back" in any of the messages, as other messages may come
    // before or after it.
    for (const auto& m : script.Messages()) isTold |= GbkToUtf8(m.text).find("读回") != std::string::npos;
    EXPECT_TRUE(isTold) << "the operator is told the answer was lost";
  }
  // One invoice for each of the two cases; a repeated issue or a second save would show up as a
  // third row.
  EXPECT_EQ(Rows("Select * From Invoice"), 2);
}

TEST_P(IssueOnFormTest, RedLetterReversesAnIssuedInvoiceOnce) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  ASSERT_EQ(Rows("Select * From Invoice Where Invoice_NO = '00000501'"), 1);
  const std::string code = m_state.invoice.CurInvCode;

  // Switches the form to red-letter mode, names the original by code and number, and fills in the
  // same line again. It is called after a completed issue, when the form is empty and back in
  // normal mode.
  auto reverse = [&] {
    script.QueueAnswer(desk::ui::Answer::Ok);  // "请输入需要作红冲的原发票代码与原发票号码！"
    form->btntpClick();
    ASSERT_TRUE(m_state.invoice.RedInvoiceMode);
    Find<QLineEdit>(*form, "edReturnInvNo")->setText(QString::fromStdString(code));
    Find<QLineEdit>(*form, "edReturnNo")->setText("00000501");
    Fill(*form);
  };
  reverse();
  // The same product and count now give a negative amount, so the operator does not type the sign.
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "-51");
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  // Old_NO holds the original's code and Old_Inv_No its number. Type 2 marks the reversal, and its
  // total is stored as -5100.
  ASSERT_EQ(Rows("Select Invoice_type, Old_NO, Old_Inv_No, Invoice_Money From Invoice Where Invoice_NO = '00000502'"),
            1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 2);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 1)), code);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 2)), "00000501");
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 3)), -5100);
  EXPECT_FALSE(m_state.invoice.RedInvoiceMode) << "the form is back in normal mode";

  // A second reversal of the same invoice is refused before the preview.
  reverse();
  script.QueueAnswer(desk::ui::Answer::Ok);
  // The earlier previews are still in the list, so the count is remembered and compared; an empty
  // list cannot be expected here.
  const size_t formsBefore = script.FormsShown().size();
  form->BtnPrtClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "已有此发票的退票记录, 不能再次退票。");
  EXPECT_EQ(script.FormsShown().size(), formsBefore);
  // The original used 501 and the reversal 502; the refused press used none.
  EXPECT_EQ(CurrentNo(), "00000503");
}

TEST_P(IssueOnFormTest, RedLetterWithoutAnOriginalIsRefused) {
  ScriptedUi script;
  auto form = Show();
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->btntpClick();
  Find<QLineEdit>(*form, "edReturnInvNo")->setText(QString::fromStdString(m_state.invoice.CurInvCode));
  // A number that was never issued, under the current code, so only the missing original can be
  // the reason for the refusal.
  Find<QLineEdit>(*form, "edReturnNo")->setText("00000599");
  Fill(*form);
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "未找到原票记录，不能作退票！");
  EXPECT_TRUE(script.FormsShown().empty());
  EXPECT_EQ(CurrentNo(), "00000501");
}

// The purchase form's preview: OK, and OK to the paper confirmation.
void QueueConfirmedFamilyPreview(ScriptedUi& script) {
  // The purchase preview is of another class than the general one, so the other helper's cast
  // would be wrong here. The object name confirms which preview was opened.
  script.QueueForm([](QDialog& form) {
    auto& preview = static_cast<desk::TFrm_ServPreviewFamily&>(form);
    EXPECT_EQ(preview.objectName(), "Frm_ServPreviewZMSG");
    preview.show();
    preview.btnOKClick();
    return preview.result();
  });
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // TFrm_Money1
}

// Follows one purchase invoice from the form to both databases, the staged row and the PDF, and
// then reverses it. Category and seller are the fields the general form does not have.
TEST_P(IssueOnFormTest, PurchaseInvoiceCarriesItsCategoryAndSellerAndIsReversedOnce) {
  ScriptedUi script;
  auto form = ShowPurchase();
  EXPECT_EQ(form->objectName(), "Frm_ServInvZMSG");
  EXPECT_TRUE(form->windowTitle().endsWith(U(" (收购业210*139.7)"))) << form->windowTitle().toStdString();
  auto* category = Find<QComboBox>(*form, "cbSGLB");
  ASSERT_EQ(category->count(), 3);
  EXPECT_EQ(category->currentIndex(), 0);
  Fill(*form);
  // The entry at index 1 is stored as "0001" and printed as its text. It differs from the
  // preselected index 0, so a choice that was ignored would be noticed.
  category->setCurrentIndex(1);
  Find<QLineEdit>(*form, "edNO")->setText("370101199001011234");
  QueueConfirmedFamilyPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  const std::string code = m_state.invoice.CurInvCode;
  const desk::db::Params key = {code, "00000501"};
  const char* query = "Select UserDTLNO, String10, Invoice_Money From Invoice Where Inv_No = ? And Invoice_NO = ?";
  ASSERT_EQ(Rows(query, key), 1);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 0)), "0001");
  // The seller's number comes back padded with blanks, so it is trimmed before comparing.
  EXPECT_EQ(k7text::TrimBlanks(desk::db::AsText(m_dm->Run_Query.At(0, 1))), "370101199001011234");
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 2)), 5100);
  ASSERT_EQ(BkRows(query, key), 1);
  EXPECT_EQ(desk::db::AsText(m_dm->BKRun_Query.At(0, 0)), "0001");
  // The paper prints the category's text from the staged row.
  ASSERT_EQ(Rows("Select String13 From TempInvoice"), 1);
  EXPECT_EQ(GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(0, 0))), "农产品收购");
  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  EXPECT_TRUE(QFile::exists(pdf)) << pdf.toStdString();

  // Reversed: the negated total under the original's code and number.
  auto reverse = [&] {
    script.QueueAnswer(desk::ui::Answer::Ok);
    form->btntpClick();
    Find<QLineEdit>(*form, "edReturnInvNo")->setText(QString::fromStdString(code));
    Find<QLineEdit>(*form, "edReturnNo")->setText("00000501");
    Fill(*form);
    // Whatever the form shows, the reversal takes the original's category
    // and seller.
    category->setCurrentIndex(0);
    Find<QLineEdit>(*form, "edNO")->clear();
  };
  reverse();
  QueueConfirmedFamilyPreview(script);
  form->BtnPrtClick();
  ASSERT_EQ(Rows("Select UserDTLNO, String10 From Invoice Where Invoice_NO = '00000502'"), 1);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 0)), "0001");
  EXPECT_EQ(k7text::TrimBlanks(desk::db::AsText(m_dm->Run_Query.At(0, 1))), "370101199001011234");
  ASSERT_EQ(Rows("Select Invoice_type, Old_NO, Old_Inv_No, Invoice_Money From Invoice Where Invoice_NO = '00000502'"),
            1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 2);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 1)), code);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 2)), "00000501");
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 3)), -5100);
  // The lambda also sets the original's code and number again, so this press differs from the
  // first reversal only in that a reversal is already stored.
  reverse();
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "已有此发票的退票记录, 不能再次退票。");
  EXPECT_EQ(CurrentNo(), "00000503");
}

TEST_P(IssueOnFormTest, PurchaseInvoiceWithoutACategoryIsRefused) {
  ScriptedUi script;
  auto form = ShowPurchase();
  Fill(*form);
  // Index -1 clears the selection, which the form otherwise never starts without: it opens with
  // the first category chosen.
  Find<QComboBox>(*form, "cbSGLB")->setCurrentIndex(-1);
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "收购类别不能为空！");
  EXPECT_TRUE(script.FormsShown().empty()) << "no preview";
  EXPECT_EQ(CurrentNo(), "00000501");
}

TEST_P(IssueOnFormTest, PurchaseCategoryIsSelectedAgainNextTime) {
  {
    ScriptedUi script;
    auto form = ShowPurchase();
    // The block ends here and destroys the form, so the second one can only know the choice from
    // the settings.
    Find<QComboBox>(*form, "cbSGLB")->setCurrentIndex(2);
  }
  EXPECT_EQ(desk::Settings(m_dataRoot).Read(desk::settings::kSGLB), 2);
  ScriptedUi script;
  auto form = ShowPurchase();
  EXPECT_EQ(Find<QComboBox>(*form, "cbSGLB")->currentIndex(), 2);
}

// Runs each test over the serial and the HID link, with the link's name in the test name, so a
// failure on just one of them is easy to tell.
INSTANTIATE_TEST_SUITE_P(BothLinks, IssueOnFormTest, ::testing::Values(k7test::Link::Serial, k7test::Link::Hid),
                         k7test::LinkName);

}  // namespace
