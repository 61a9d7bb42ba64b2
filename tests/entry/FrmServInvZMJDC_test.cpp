// The motor-vehicle entry form over the workstation's own parts: the
// collector simulator on the link, the session wrappers, both databases, the
// family preview and the PDF printer, every box and form answered through
// the seam.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <string>

#include "FormChild.h"
#include "PdfText.h"
#include "PreviewLabels.h"
#include "SimSessionFixture.h"
#include "StagedInvoice.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "data/InvoiceStore.h"
#include "data/SystemValues.h"
#include "issue/DeskIssueEnv.h"
#include "entry/vehicle/ui/FrmServInvZMJDC.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/PrinterChoice.h"
#include "operations/MainWindowFlow.h"
#include "session/CommonSession.h"
#include "session/ui/SeamSessionUi.h"
#include "text/Gbk.h"
#include "core/ui/QtGbk.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using k7test::Find;

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::ui::ScriptedUi;

using desk::ui::U;

// Sample values in UTF-8. Gbk() converts them for the database and the expected columns, U() for
// the widgets; the plain ASCII ones below need no conversion. SetUp stores kBuyer and kBuyerId in
// one row, which is what lets either find the other.
constexpr char kBuyer[] = "北河市某某汽车贸易有限公司";
constexpr char kBuyerId[] = "370101199001011234";
constexpr char kModel[] = "解放CA1040";
constexpr char kEngine[] = "FDJ20261216";
constexpr char kChassis[] = "LFV2A21K0E3123456";

// The family preview confirmed, and the paper confirmation it asks for.
void QueueConfirmedPreview(ScriptedUi& script) {
  // Forms are answered in the order they are queued, so this must be queued when the preview is
  // the next form to open: the cast takes it for a family preview without checking.
  script.QueueForm([](QDialog& form) {
    auto& preview = static_cast<desk::TFrm_ServPreviewFamily&>(form);
    EXPECT_EQ(preview.objectName(), "Frm_ServPreviewZMJDC");
    preview.show();
    preview.btnOKClick();
    // Passes on the result the click left instead of a fixed Accepted, so a preview that did not
    // accept would also stop the issue.
    return preview.result();
  });
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // TFrm_Money1
}

// Runs the vehicle form against a simulated collector, a real session and both databases, so an
// issue can be followed from the boxes to the stored rows, the PDF and the collector's own record.
// A test normally writes the seller, calls Show(), fills the boxes, queues answers for the boxes
// and forms to come, and then presses print. The answers must be queued first because the press
// runs through to its end before it returns. Numbers are counted from 00000501, the first one the
// collector offers here.
class VehicleFormTest : public k7test::SimSessionTest<desk::ui::SeamSessionUi> {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    using namespace desk;
    // The collector is registered for trade type 6 before the link reads it.
    m_sim->State()->tradeTypeByte = 6;
    m_sim->State()->tradeTypeSet = true;
    // The wrapper is needed because a failed ASSERT inside a helper leaves just that helper; it
    // makes SetUp stop as well.
    ASSERT_NO_FATAL_FAILURE(OpenSession(5000));
    // Pages go to the PDF printer, and the setting below goes with it, so that a printed invoice
    // ends as a file the tests can open.
    ui::SetCurrentPagePrinter(ui::kPdfPrinterName);
    Settings(m_dataRoot).Write(settings::kPdfPrinter, 1);
    ASSERT_TRUE(LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    // Both session calls answer 0 for success, and either failing ends the set-up before a test
    // can run on a half-prepared session.
    ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
    ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
    m_state.taxpayer.CurTradeType = 6;
    WriteSeller("17", "0A01");
    // The one row in the name list. The tests rely on it being alone when they expect a count of 1
    // and its identity number as the first item.
    ASSERT_GE(m_dm->ExeSQL("Insert Into UserNameList (UserName, UserID) Values (?, ?)", {Gbk(kBuyer), kBuyerId}), 0);
    ASSERT_GE(m_dm->ExeSQL("Insert Into CPXH (CPXH) Values (?)", {Gbk(kModel)}), 0);
    ASSERT_GE(m_dm->ExeSQL("Insert Into CLLX (CLLX) Values (?)", {Gbk("轻型货车")}), 0);
    ASSERT_GE(m_dm->ExeSQL("Insert Into CDXX (CDName) Values (?)", {Gbk("长春")}), 0);
  }

  // Stores the seller's record, with the levy rate as a percentage in text and the tax office
  // number in hexadecimal. The form reads it while it is being shown, so a test has to call this
  // before Show() for the values to count.
  void WriteSeller(const std::string& rate, const std::string& stationNo) {
    ASSERT_EQ(desk::SystemValues(*m_dm).WriteUserInfo({{"ZSL", rate},
                                                       {"Station_NO", stationNo},
                                                       {"StationName", Gbk("北河市税务局")},
                                                       {"Bank", Gbk("北河银行")},
                                                       {"Addr", Gbk("北河市一路1号")},
                                                       {"Tel", "0531-1234567"},
                                                       {"Account", "6222000011112222"}}),
              desk::db::kDbOk);
  }

  // Builds and shows the form with the fixture's session, store and message boxes behind it; the
  // caller owns it. Showing already reads the seller and the session's modes, and may ask the
  // operator something, so the state and any scripted answers have to be ready beforehand.
  std::unique_ptr<desk::TFrm_ServInvZMJDC> Show() {
    desk::FormServices deps;
    deps.Dm = &*m_dm;
    deps.State = &m_state;
    deps.DataRoot = m_dataRoot;
    // The collector's own answer, which also sets the link's record layout.
    deps.ReadTradeType = [](uint8_t& t) { return GetTradeType(t); };
    deps.LoadUserMacInfo = [this] { return m_session->LoadUserMacInfo(); };
    deps.Session = m_session.get();
    deps.Store = m_store.get();
    deps.SessionBoxes = &m_boxes;
    // Just the common-lists form exists here. Pressing the catalogue button therefore needs no
    // queued answer.
    deps.HasForm = [](const std::string& name) { return name == "TFrm_AllInfo"; };
    deps.MakeForm = [](const std::string& name) {
      auto form = std::make_unique<QDialog>();
      form->setObjectName(QString::fromStdString(name));
      return form;
    };
    auto form = std::make_unique<desk::TFrm_ServInvZMJDC>(deps);
    form->show();
    return form;
  }

  // Tries the combo boxes first and then the line edits, so a test can name a field without
  // knowing which kind it is.
  static QString Text(QWidget& form, const char* name) {
    if (auto* box = form.findChild<QComboBox*>(name)) return box->currentText();
    return Find<QLineEdit>(form, name)->text();
  }
  // Changes the text without running an Exit handler, and without the textEdited signal that
  // typing gives. A test that depends on a look-up, a split or a new total must call the handler
  // itself.
  static void Set(QWidget& form, const char* name, const QString& text) {
    if (auto* box = form.findChild<QComboBox*>(name)) {
      box->setEditText(text);
      return;
    }
    Find<QLineEdit>(form, name)->setText(text);
  }
  // Leaving the price box is what reformats the amount, splits it by the rate and updates the
  // total, so the text alone would not be enough.
  void SetPrice(desk::TFrm_ServInvZMJDC& form, const char* price) {
    Set(form, "edmoney1", price);
    form.edmoney1Exit();
  }
  // One vehicle with every field the issue checks, at `price`.
  void Fill(desk::TFrm_ServInvZMJDC& form, const char* price = "100000") {
    Set(form, "cbGHDW", U(kBuyer));
    // Fetches the identity number that belongs to the buyer; the issue tests expect it in
    // CustomerID.
    form.cbGHDWExit();
    Set(form, "cbCLLX", U("轻型货车"));
    Set(form, "cbCPXH", U(kModel));
    Set(form, "cbCDXX", U("长春"));
    Set(form, "edHGZH", "HG0001");
    Set(form, "edJKZM", "JK0002");
    Set(form, "edSJDH", "SJ0003");
    Set(form, "edFDJHM", kEngine);
    Set(form, "edCJHM", kChassis);
    Set(form, "edDW", "1.5");
    Set(form, "edXCRS", "3");
    // Split at once by the rate in edZSL, so a test that wants another rate sets it before calling
    // Fill().
    SetPrice(form, price);
    Set(form, "edUserName", U("张三"));
  }
  // Turns the form to red-letter mode and has it copy an issued invoice. The prompt's answer is
  // queued first because the button shows the prompt before it returns. The number may be short:
  // 501 finds 00000501. The copying itself happens when the number box is left.
  void Reverse(ScriptedUi& script, desk::TFrm_ServInvZMJDC& form, const std::string& code, const char* number) {
    script.QueueAnswer(desk::ui::Answer::Ok);  // "请输入需要作红冲的原发票代码与原发票号码！"
    form.btntpClick();
    ASSERT_TRUE(m_state.invoice.RedInvoiceMode);
    Set(form, "edReturnInvNo", QString::fromStdString(code));
    Set(form, "edReturnNo", number);
    form.edReturnNoExit();
  }
  // Asks the collector for the number the next invoice will take. It moves from 00000501 to
  // 00000502 when one is issued, so an unchanged number shows that nothing was.
  std::string CurrentNo() {
    std::string no, code;
    EXPECT_EQ(m_issuer.CurrentNo(no, code), 0);
    return no;
  }
  // Returns the number of rows and leaves them in Run_Query, where At() and IntAt() read the first
  // one. Another query replaces them, and a result without rows has nothing for those two to read.
  int Rows(const std::string& sql, const desk::db::Params& params = {}) { return m_dm->OpenSQL(sql, params); }
  std::string At(size_t column) { return desk::db::AsText(m_dm->Run_Query.At(0, column)); }
  int64_t IntAt(size_t column) { return desk::db::AsInt(m_dm->Run_Query.At(0, column)); }

  desk::CollectorIssuer m_issuer;
};

TEST_P(VehicleFormTest, PriceIsSplitByTheStoredLevyRateInExactFen) {
  const struct {
    const char* storedRate;
    const char* price;
    const char* shownRate;
    const char* shownPrice;
    const char* priceExclTax;
    const char* vat;
  } cases[] = {
      {"17", "100", "17", "100.00", "85.47", "14.53"},
      {"3", "100.00", "3", "100.00", "97.09", "2.91"},
      // Both parts rounded on their own, halves away from zero.
      {"100", "0.25", "100", "0.25", "0.13", "0.13"},
      // An empty stored rate is a rate of 0, taken without a message.
      {"", "100", "0", "100.00", "100.00", "0.00"},
      {"17", "42949672.95", "17", "42949672.95", "36709122.18", "6240550.77"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.storedRate) + " " + c.price);
    // Written before the form is built, since the rate box is filled from it on showing.
    WriteSeller(c.storedRate, "0A01");
    ScriptedUi script;
    auto form = Show();
    EXPECT_EQ(Text(*form, "edZSL"), c.shownRate);
    SetPrice(*form, c.price);
    // No case may bring up a message; one that does is printed as UTF-8 to show which.
    for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
    EXPECT_EQ(Text(*form, "edmoney1"), c.shownPrice);
    EXPECT_EQ(Text(*form, "edBHSJ"), c.priceExclTax);
    EXPECT_EQ(Text(*form, "edZZS"), c.vat);
  }
}

// The rate box changed nothing on screen until the price box was left again.
TEST_P(VehicleFormTest, FiguresFollowTheRateAsItIsTyped) {
  WriteSeller("17", "0A01");
  ScriptedUi script;
  auto form = Show();
  // Splits at 17 first, giving 85.47, so that the figures checked below can come from nothing but
  // the typed rate.
  SetPrice(*form, "100");
  auto* rate = form->findChild<QLineEdit*>("edZSL");
  ASSERT_NE(rate, nullptr);
  // What the clerk's keys do to the box: its text changes as edited.
  auto type = [rate](const QString& keys) {
    // setText() does not send textEdited, which Qt keeps for the user's own changes, so the signal
    // is sent by hand.
    rate->setText(rate->text() + keys);
    emit rate->textEdited(rate->text());
  };
  rate->clear();
  // 100 / 1.03 is 97.087, hence 97.09, with 2.91 of VAT, although the price box has not been left
  // again.
  type("3");
  EXPECT_EQ(Text(*form, "edBHSJ"), "97.09");
  EXPECT_EQ(Text(*form, "edZZS"), "2.91");
  type(".");  // "3.": half typed, the figures of 3 stay
  EXPECT_EQ(Text(*form, "edBHSJ"), "97.09");
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
}

// A stored rate of zero or less stops the form while it is being shown: it gives a message, opens
// the common lists and then reads the rate again. An empty rate is a different case, taken as 0
// without a message.
TEST_P(VehicleFormTest, StoredLevyRateNotAboveZeroSendsTheOperatorToTheCommonLists) {
  for (const char* stored : {"0", "-3", "0.00"}) {
    SCOPED_TRACE(stored);
    WriteSeller(stored, "");
    ScriptedUi script;
    script.QueueAnswer(desk::ui::Answer::Ok);
    // The operator sets a rate in the common lists.
    script.QueueForm([this](QDialog&) {
      // Plays the operator: the new rate is in the database before the form regains control, so
      // reading it again finds 13.
      desk::SystemValues(*m_dm).WriteUserInfo({{"ZSL", "13"}});
      return int(QDialog::Accepted);
    });
    // Both the message and the lists form come up inside this call, which is why their answers are
    // queued above it.
    auto form = Show();
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "征收率不能小于0,请在常用信息维护内重新设置！");
    EXPECT_EQ(script.FormsShown(), std::vector<std::string>{"TFrm_AllInfo"});
    EXPECT_EQ(Text(*form, "edZSL"), "13") << "read again after the lists closed";
    // An empty number that had been read would show as 0000, so an empty box tells the two apart.
    EXPECT_EQ(Text(*form, "edStationNo"), "") << "the tax office is not read after the refusal";
  }
}

// The stored number is hexadecimal, in capitals or small letters: 0A01 is 10 * 256 + 1 = 2561 and
// ff is 255. An empty or blank one shows as 0000.
TEST_P(VehicleFormTest, TaxOfficeNumberIsShownInDecimal) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {{"0A01", "2561"}, {"", "0000"}, {"   ", "0000"}, {"ff", "255"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteSeller("17", c.stored);
    ScriptedUi script;
    auto form = Show();
    EXPECT_EQ(Text(*form, "edStationNo"), c.shown);
    EXPECT_EQ(Text(*form, "edStationName"), U("北河市税务局"));
    // The bank alone, although the seller's record holds an account as well.
    EXPECT_EQ(Text(*form, "edBankInfo"), U("北河银行"));
  }
}

TEST_P(VehicleFormTest, ShowingTakesItsHeightAndTheModesOfTheSession) {
  const struct {
    bool isTest;
    bool isRedLetter;
    bool sideButtons;
    bool testBox;
    bool returnFields;
  } cases[] = {
      {false, false, true, false, false},
      {true, false, false, true, false},
      // A red-letter invoice is never a test invoice.
      {false, true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.isTest) + std::to_string(c.isRedLetter));
    // Both modes are set before Show(), because showing decides which buttons and fields are
    // visible.
    m_state.invoice.TestInvoiceMode = c.isTest;
    m_state.invoice.RedInvoiceMode = c.isRedLetter;
    m_state.window.MainFormWidth = 1040;
    m_state.window.MainFormHeight = 860;
    // Written again for each case, since closing the previous form stored another name.
    base::config::Settings(m_dataRoot).Write(base::config::settings::kUserName, Gbk("李四"));
    ScriptedUi script;
    auto form = Show();
    // The height follows the main window: 860 gives 812.
    EXPECT_EQ(form->size(), QSize(1024, 812));
    EXPECT_EQ(Find<QWidget>(*form, "pBtn")->isVisible(), c.sideButtons);
    EXPECT_EQ(Find<QWidget>(*form, "ckPrtTest")->isVisible(), c.testBox);
    EXPECT_EQ(Find<QWidget>(*form, "edReturnNo")->isVisible(), c.returnFields);
    // The button names the mode it leads to, so in red-letter mode it offers ordinary invoicing.
    EXPECT_EQ(Find<QPushButton>(*form, "btntp")->text(), U(c.isRedLetter ? "开  票" : "红字票"));
    EXPECT_FALSE(Find<QWidget>(*form, "cbOnLine")->isVisible());
    EXPECT_EQ(Text(*form, "edUserName"), U("李四"));
    if (c.isRedLetter) {
      // Red-letter mode fills in the current invoice code beforehand.
      EXPECT_EQ(Text(*form, "edReturnInvNo"), QString::fromStdString(m_state.invoice.CurInvCode));
      EXPECT_FALSE(m_state.invoice.TestInvoiceMode);
    }
    // Closing keeps the drawer, and only the drawer.
    Set(*form, "edUserName", U("王五"));
    form.reset();
    EXPECT_EQ(GbkToUtf8(base::config::Settings(m_dataRoot).Read(base::config::settings::kUserName)), "王五");
  }
  m_state.invoice.RedInvoiceMode = false;
}

// Looks the buyer up in both directions, each time by calling the Exit handler of the box just
// filled. The name brings the number and the number brings the name, while a number that is not in
// the list leaves the name as it was.
TEST_P(VehicleFormTest, BuyerAndIdentityNumberFindEachOther) {
  ScriptedUi script;
  auto form = Show();
  form->cbGHDWExit();
  EXPECT_EQ(Text(*form, "cbGHDW"), U("个人")) << "a blank buyer is an individual";
  EXPECT_EQ(Text(*form, "cbSFZH"), "");
  Set(*form, "cbGHDW", U(kBuyer));
  form->cbGHDWExit();
  EXPECT_EQ(Text(*form, "cbSFZH"), kBuyerId);
  // Another name goes in first, so the listed buyer can come back through nothing but the number.
  Set(*form, "cbGHDW", U("王五"));
  Set(*form, "cbSFZH", kBuyerId);
  form->cbSFZHExit();
  EXPECT_EQ(Text(*form, "cbGHDW"), U(kBuyer));
  EXPECT_EQ(Find<QComboBox>(*form, "cbGHDW")->toolTip(), U(kBuyer));
  Set(*form, "cbSFZH", "999");
  form->cbSFZHExit();
  EXPECT_EQ(Text(*form, "cbGHDW"), U(kBuyer)) << "an unknown number changes nothing";
}

TEST_P(VehicleFormTest, PriceEntryRefusesWhatIsNoPrice) {
  ScriptedUi script;
  auto form = Show();
  auto* price = Find<QLineEdit>(*form, "edmoney1");
  // Emptied so that the typed keys alone make up the text.
  price->clear();
  price->setFocus();
  // Of these keys the sign, the letter and the second point are dropped, which leaves 1, 2, ., 5
  // and 0.
  for (const char* key : {"1", "-", "2", "a", ".", "5", ".", "0"}) {
    // The key code is 0, so the filter has just the event's text to judge by.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QApplication::sendEvent(price, &press);
  }
  EXPECT_EQ(price->text(), "12.50") << "no sign, no letter, one point";

  script.QueueAnswer(desk::ui::Answer::Ok);
  // Text set this way does not pass the key filter, so leaving the box has to recognise a wrong
  // amount by itself. What is no number is replaced by 0, whereas the negative amount below stays.
  SetPrice(*form, "12a");
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "金额输入错误！");
  EXPECT_EQ(price->text(), "0");
  script.QueueAnswer(desk::ui::Answer::Ok);
  SetPrice(*form, "-5");
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "金额不能小于0！");
  EXPECT_EQ(price->text(), "-5") << "the text stays; the issue refuses it";
  // A rate that is no number refuses the price.
  Set(*form, "edZSL", "x");
  script.QueueAnswer(desk::ui::Answer::Ok);
  SetPrice(*form, "100");
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "金额输入错误！");
  EXPECT_EQ(price->text(), "0");
}

TEST_P(VehicleFormTest, EnterMovesOnExceptInTheSeatsAndPressesPrintInTheDrawer) {
  ScriptedUi script;
  auto form = Show();
  form->activateWindow();
  // The focus checks need an active window; otherwise the application has no focus widget.
  QApplication::setActiveWindow(form.get());
  auto press = [](QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
  };
  auto* buyer = Find<QComboBox>(*form, "cbGHDW");
  buyer->setFocus();
  // Goes to the combo box's inner line edit, which is where real keystrokes arrive.
  press(buyer->lineEdit(), Qt::Key_Return, "\r");
  auto* id = Find<QComboBox>(*form, "cbSFZH");
  // The focus may rest on the combo box or on its line edit, and either counts as having arrived.
  EXPECT_TRUE(QApplication::focusWidget() == id || QApplication::focusWidget() == id->lineEdit())
      << QApplication::focusWidget()->objectName().toStdString();
  auto* seats = Find<QLineEdit>(*form, "edXCRS");
  seats->setFocus();
  press(seats, Qt::Key_Return, "\r");
  EXPECT_EQ(QApplication::focusWidget(), seats) << "the seats have no key handler";
  // The full-width punctuation row is refused in the boxes.
  auto* model = Find<QComboBox>(*form, "cbCPXH");
  model->setFocus();
  model->setEditText("CA");
  // Followed by an ordinary digit, so the result CA1 shows that the box still takes keys and that
  // just the punctuation was refused.
  press(model->lineEdit(), 0, U("。"));
  press(model->lineEdit(), Qt::Key_1, "1");
  EXPECT_EQ(model->currentText(), "CA1");
  // Enter in the drawer presses the print button: the empty invoice is refused.
  auto* drawer = Find<QLineEdit>(*form, "edUserName");
  drawer->setFocus();
  // The message comes up while the key is being handled, so its answer must be waiting. The price
  // is the first thing the issue checks, hence this text.
  script.QueueAnswer(desk::ui::Answer::Ok);
  press(drawer, Qt::Key_Return, "\r");
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "开票金额不能等于0！");
}

TEST_P(VehicleFormTest, ListsHoldEachNameOnceAfterTheCatalogueClosesAgain) {
  ScriptedUi script;
  auto form = Show();
  form->BtnProdClick();
  form->BtnProdClick();
  EXPECT_EQ(Find<QComboBox>(*form, "cbCPXH")->count(), 1);
  EXPECT_EQ(Find<QComboBox>(*form, "cbGHDW")->count(), 1);
  // The two boxes are filled side by side from the same rows, so a name loaded twice in one of
  // them would break the pairing by index.
  EXPECT_EQ(Find<QComboBox>(*form, "cbSFZH")->itemText(0), kBuyerId) << "item i of both boxes is one buyer";
}

// Enters red-letter mode without naming an invoice to reverse, so the price can still be typed.
// 1000 becomes -1000.00, and the part without tax -854.70. The VAT is -145.30 but is shown as
// -145.3, without the closing zero the other two keep.
TEST_P(VehicleFormTest, RedLetterPriceIsNegatedAndItsVatInGeneralNotation) {
  ScriptedUi script;
  auto form = Show();
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->btntpClick();
  SetPrice(*form, "1000");
  EXPECT_EQ(Text(*form, "edmoney1"), "-1000.00");
  EXPECT_EQ(Text(*form, "edBHSJ"), "-854.70");
  EXPECT_EQ(Text(*form, "edZZS"), "-145.3");
  EXPECT_EQ(form->TotalFen(), -100000);
}

// The table stands in the order in which the issue checks the fields. Each case blanks its own
// field and those after it, so the message names that field just when it is checked before the
// others. A new check needs a row at its place in the order.
TEST_P(VehicleFormTest, IssueChecksRefuseInTheirOrder) {
  const struct {
    const char* field;
    const char* message;
  } cases[] = {
      {"edmoney1", "开票金额不能等于0！"},    {"edUserName", "开票人名称不能为空！"},
      {"cbGHDW", "购货单位（人）不能为空！"}, {"cbCLLX", "车辆类型不能为空！"},
      {"cbCPXH", "厂牌型号不能为空！"},       {"cbCDXX", "产地信息不能为空！"},
      {"edFDJHM", "发动机号码不能为空！"},    {"edCJHM", "车架号码不能为空！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    ScriptedUi script;
    auto form = Show();
    Fill(*form);
    // Blanking a field also blanks the ones after it in the table: the first
    // refusal is the field's own.
    bool isAfter = false;
    for (const auto& later : cases) {
      // Compares pointers, not texts: both loops run over the same table, so the addresses match
      // exactly at the current row.
      if (later.field == c.field) isAfter = true;
      if (!isAfter) continue;
      // The price counts as missing at 0; the other fields are emptied.
      Set(*form, later.field, std::string(later.field) == "edmoney1" ? "0" : "");
    }
    // Set() ran no Exit handler, so without this the total would still be the one from Fill() and
    // a price of 0 would go unnoticed.
    form->UpdateTotals();
    script.QueueAnswer(desk::ui::Answer::Ok);
    form->BtnPrtClick();
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), c.message);
    EXPECT_TRUE(script.FormsShown().empty()) << "no preview";
    // A refusal must use up no number. The collector is shared by all cases, so an invoice issued
    // by mistake would show in the later ones too.
    EXPECT_EQ(CurrentNo(), "00000501");
  }
}

// In the active window a refused press sends the operator to the field to
// correct; a blank buyer the press leaves becomes an individual, so the next
// blank field is the one refused.
TEST_P(VehicleFormTest, RefusedPressFocusesTheFieldToCorrect) {
  const struct {
    const char* blank;
    const char* message;
    const char* focus;
  } cases[] = {
      {"edUserName", "开票人名称不能为空！", "edUserName"},
      {"cbCDXX", "产地信息不能为空！", "cbCDXX"},
      {"edFDJHM", "发动机号码不能为空！", "edFDJHM"},
      {"cbGHDW", "车辆类型不能为空！", "cbCLLX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blank);
    ScriptedUi script;
    auto form = Show();
    Fill(*form);
    Set(*form, c.blank, "");
    if (std::string(c.blank) == "cbGHDW") {
      // With the buyer replaced by an individual, its own check passes. The vehicle type is
      // emptied as well so that there is still something to refuse, and its message shows that the
      // buyer was accepted.
      Set(*form, "cbCLLX", "");
      // The press can leave the buyer box just when the focus is in it.
      Find<QComboBox>(*form, "cbGHDW")->setFocus();
    }
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    script.QueueAnswer(desk::ui::Answer::Ok);
    form->BtnPrtClick();
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), c.message);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The line edit inside a combo box has no name of its own, so the combo box is looked at
    // instead.
    const QString name = focus->objectName().isEmpty() && focus->parentWidget() != nullptr
                             ? focus->parentWidget()->objectName()
                             : focus->objectName();
    EXPECT_EQ(name, c.focus);
    if (std::string(c.blank) == "cbGHDW") {
      EXPECT_EQ(Text(*form, "cbGHDW"), U("个人"));
    }
  }
}

// Every amount is bounded by its field before anything is sent: the price by
// the invoice ceiling, the price without tax by the 4-byte signed YBF.
TEST_P(VehicleFormTest, AmountsBeyondTheirFieldsAreRefusedBeforeThePreview) {
  // Each price is one fen too high. 42949672.96 is 4294967296 fen, or 2^32. 21474836.48 is
  // 2147483648 fen, or 2^31; it is within the invoice ceiling, and at rate 0 the price without tax
  // equals the price, so the second limit is the one that refuses it.
  const struct {
    const char* rate;
    const char* price;
    const char* message;
  } cases[] = {
      {"17", "42949672.96", "输入金额不能超过42949672.95元，请重新输入！"},
      {"0", "21474836.48", "不含税价不能超过21474836.47元，请重新输入！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    ScriptedUi script;
    auto form = Show();
    // Comes before Fill(), which splits the price by whatever rate the box holds at that moment.
    Set(*form, "edZSL", c.rate);
    Fill(*form, c.price);
    script.QueueAnswer(desk::ui::Answer::Ok);
    form->BtnPrtClick();
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), c.message);
    EXPECT_TRUE(script.FormsShown().empty()) << "no preview";
    EXPECT_EQ(CurrentNo(), "00000501");
  }
}

TEST_P(VehicleFormTest, VehicleInvoiceIsIssuedStoredPrintedAndReadBackWithItsFields) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  // 100000 / 1.17 is 85470.0855 and the VAT 14529.9145; rounded, these two do add up to the price.
  EXPECT_EQ(Text(*form, "edBHSJ"), "85470.09");
  EXPECT_EQ(Text(*form, "edZZS"), "14529.91");
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  EXPECT_EQ(CurrentNo(), "00000502");
  // Together with the number this is the key of the invoice in both databases, in the PDF's file
  // name and on the collector.
  const std::string code = m_state.invoice.CurInvCode;
  const desk::db::Params key = {code, "00000501"};

  // The vehicle's fields are kept in general columns: FromAddr holds the model, ToAddr the vehicle
  // type, HTNO the place of origin, MYFS edHGZH, String9 edSJDH, String10 edJKZM and BZ the levy
  // rate. The checks below go by position, so the column order must not change on its own.
  const char* header =
      "Select Invoice_Money, YBF, BZ, FromAddr, ToAddr, HTNO, MYFS, CustomerID, String9, String10, Customer, "
      "Trade_Type "
      "From Invoice Where Inv_No = ? And Invoice_NO = ?";
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    ASSERT_EQ(isBackup ? m_dm->BkOpenSQL(header, key) : Rows(header, key), 1);
    // Each database leaves its rows in its own result object, so the one just queried has to be
    // picked.
    const auto& rows = isBackup ? m_dm->BKRun_Query : m_dm->Run_Query;
    auto text = [&](size_t c) { return base::text::TrimBlanks(desk::db::AsText(rows.At(0, c))); };
    // Amounts are stored in fen: 100000 yuan is 10000000.
    EXPECT_EQ(desk::db::AsInt(rows.At(0, 0)), 10000000);
    EXPECT_EQ(desk::db::AsInt(rows.At(0, 1)), 8547009) << "the price without tax in fen";
    EXPECT_EQ(text(2), "17");
    EXPECT_EQ(text(3), Gbk(kModel));
    EXPECT_EQ(text(4), Gbk("轻型货车"));
    EXPECT_EQ(text(5), Gbk("长春"));
    EXPECT_EQ(text(6), "HG0001");
    EXPECT_EQ(text(7), kBuyerId);
    EXPECT_EQ(text(8), "SJ0003");
    EXPECT_EQ(text(9), "JK0002");
    EXPECT_EQ(text(10), Gbk(kBuyer));
    EXPECT_EQ(desk::db::AsInt(rows.At(0, 11)), 6);
  }
  // The vehicle itself is the invoice's single line: DtlString1 to DtlString4 hold the engine, the
  // chassis, edDW and edXCRS.
  ASSERT_EQ(Rows("Select DtlString1, DtlString2, DtlString3, DtlString4, Item_Money, ItemCName From Invoice_Dtl "
                 "Where Inv_No = ? And Invoice_NO = ?",
                 key),
            1);
  EXPECT_EQ(base::text::TrimBlanks(At(0)), kEngine);
  EXPECT_EQ(base::text::TrimBlanks(At(1)), kChassis);
  EXPECT_EQ(base::text::TrimBlanks(At(2)), "1.5");
  EXPECT_EQ(base::text::TrimBlanks(At(3)), "3");
  EXPECT_EQ(IntAt(4), 10000000);
  EXPECT_EQ(base::text::TrimBlanks(At(5)), Gbk(kModel));

  // The print fields of the staged row.
  ASSERT_EQ(Rows("Select String1, String2, String4, String11, String12, String13, String14, String15 From TempInvoice"),
            1);
  // The staged row holds texts ready for printing, so the rate carries its percent sign and the
  // amounts their unit, unlike the plain fen in the invoice row.
  EXPECT_EQ(At(0), "17%");
  EXPECT_EQ(GbkToUtf8(At(1)), "85470.09元");
  EXPECT_EQ(GbkToUtf8(At(2)), "14529.91元");
  EXPECT_EQ(GbkToUtf8(At(3)), "北河市税务局");
  EXPECT_EQ(At(4), kChassis);
  EXPECT_EQ(At(5), kEngine);
  EXPECT_EQ(base::text::TrimBlanks(At(6)), "3");
  EXPECT_EQ(At(7), "1.5");

  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  // The text is taken out of the finished file by the pdftotext program, so the check covers what
  // was really printed.
  const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
  for (const char* printed : {"17%", "14529.91", kEngine}) EXPECT_NE(text.find(printed), std::string::npos) << text;

  // The collector holds what was sent, field for field.
  TInvPrtData back;
  // Reads the invoice from the collector by code and number, independently of both databases.
  ASSERT_EQ(m_issuer.ReadBack(code, "00000501", back), 0);
  EXPECT_EQ(back.InvMoney, "10000000");
  EXPECT_EQ(back.YBF, "8547009");
  EXPECT_EQ(base::text::TrimBlanks(back.BZ), "17");
  EXPECT_EQ(base::text::TrimBlanks(back.FromAddr), Gbk(kModel));
  EXPECT_EQ(base::text::TrimBlanks(back.ToAddr), Gbk("轻型货车"));
  EXPECT_EQ(base::text::TrimBlanks(back.HTNo), Gbk("长春"));
  EXPECT_EQ(base::text::TrimBlanks(back.MYFS), "HG0001");
  EXPECT_EQ(base::text::TrimBlanks(back.CustomerID), kBuyerId);
  EXPECT_EQ(base::text::TrimBlanks(back.String9), "SJ0003");
  EXPECT_EQ(base::text::TrimBlanks(back.String10), "JK0002");
  EXPECT_EQ(base::text::TrimBlanks(back.Customer), Gbk(kBuyer));
  ASSERT_EQ(back.Lines.size(), 1u);
  // The line's amount includes the tax and equals the invoice total, as there is one vehicle.
  EXPECT_EQ(back.Lines[0].ItemMoney, "10000000");
  EXPECT_EQ(back.Lines[0].ItemNum, "100");
  // On the collector the line uses other fields than the database does: ProductNo for the engine,
  // ItemUnit for edDW and ItemCode for edXCRS, while the chassis is in DtlString2 in both.
  EXPECT_EQ(base::text::TrimBlanks(back.Lines[0].ProductNo), kEngine);
  EXPECT_EQ(base::text::TrimBlanks(back.Lines[0].DtlString2), kChassis);
  EXPECT_EQ(base::text::TrimBlanks(back.Lines[0].ItemUnit), "1.5");
  EXPECT_EQ(base::text::TrimBlanks(back.Lines[0].ItemCode), "3");
}

// The longest buyer and model the boxes take print whole: every byte of the
// buyer, the vehicle's texts and its line that both databases hold is in
// the PDF.
TEST_P(VehicleFormTest, LongestBuyerAndModelPrintWhole) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  std::string buyer, model;
  // Two alternating characters make a lost or doubled one visible. 100 of them are 200 bytes in
  // GBK; the model's 15 are 30 bytes.
  for (int i = 0; i < 100; ++i) buyer += i % 2 == 0 ? "北" : "河";
  for (int i = 0; i < 15; ++i) model += i % 2 == 0 ? "型" : "号";
  for (const auto& [name, text] : {std::pair{"cbGHDW", buyer}, std::pair{"cbCPXH", model}}) {
    QLineEdit* edit = Find<QComboBox>(*form, name)->lineEdit();
    edit->clear();
    // insert() adds text as typing does and respects the box's length limit, so a limit below this
    // length would show in the next check.
    edit->insert(U(text.c_str()));
    ASSERT_EQ(Text(*form, name), U(text.c_str())) << name;
  }
  form->cbGHDWExit();
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  const std::string code = m_state.invoice.CurInvCode;
  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  // Blanks are left out so that a long buyer broken over several lines is still found as one
  // piece.
  const std::string paper = k7test::PdfDrawnTextWithoutBlanks(PDFTOTEXT_PATH, pdf);
  const desk::db::Params key = {code, "00000501"};
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    const char* head = "Select Customer, FromAddr, ToAddr, HTNO From Invoice Where Inv_No = ? And Invoice_NO = ?";
    ASSERT_EQ(isBackup ? m_dm->BkOpenSQL(head, key) : Rows(head, key), 1);
    const auto& rows = isBackup ? m_dm->BKRun_Query : m_dm->Run_Query;
    EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(rows.At(0, 0))), Gbk(buyer.c_str()));
    EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(rows.At(0, 1))), Gbk(model.c_str()));
    // The buyer, the model, the vehicle type and the place of origin, searched for exactly as
    // stored; a text cut short on paper would not be found.
    for (size_t c = 0; c < 4; ++c) {
      const std::string stored = GbkToUtf8(base::text::TrimBlanks(desk::db::AsText(rows.At(0, c))));
      EXPECT_NE(paper.find(stored), std::string::npos) << stored << "\n" << paper;
    }
  }
}

// The preview shows the longest buyer and model as the vehicle paper prints
// them: whole, as both databases hold them and the PDF prints them.
TEST_P(VehicleFormTest, PreviewOfTheLongestBuyerAndModelIsWhatThePaperPrints) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  std::string buyer, model;
  for (int i = 0; i < 100; ++i) buyer += i % 2 == 0 ? "北" : "河";
  for (int i = 0; i < 15; ++i) model += i % 2 == 0 ? "型" : "号";
  for (const auto& [name, text] : {std::pair{"cbGHDW", buyer}, std::pair{"cbCPXH", model}}) {
    QLineEdit* edit = Find<QComboBox>(*form, name)->lineEdit();
    edit->clear();
    edit->insert(U(text.c_str()));
  }
  form->cbGHDWExit();
  // Declared outside the callback, which fills it by reference, so the labels can still be
  // compared after the preview has closed.
  std::map<std::string, std::string> shown;
  script.QueueForm([&shown](QDialog& form) {
    auto& preview = static_cast<desk::TFrm_ServPreviewFamily&>(form);
    preview.show();
    // Read after the preview is shown and before it is confirmed, which is why the shared helper
    // for a confirmed preview is not used here.
    shown = k7test::PreviewLabelTexts(preview);
    preview.btnOKClick();
    return preview.result();
  });
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // TFrm_Money1
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  const std::string code = m_state.invoice.CurInvCode;
  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  const std::string paper = k7test::PdfDrawnTextWithoutBlanks(PDFTOTEXT_PATH, pdf);
  ASSERT_FALSE(paper.empty()) << pdf.toStdString();
  const desk::db::Params key = {code, "00000501"};
  ASSERT_EQ(Rows("Select Customer, FromAddr, ToAddr, HTNO From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
  // In the order of the columns selected above, so label c belongs to column c.
  const char* const labels[] = {"lbPayUser", "lbCPXH", "lbCLLX", "lbCDXX"};
  for (size_t c = 0; c < std::size(labels); ++c) {
    SCOPED_TRACE(labels[c]);
    std::string stored = GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(0, c)));
    // The paper's text has no blanks, so they are removed here too. This is done after the
    // conversion to UTF-8, where a blank byte cannot be part of a longer character.
    std::erase(stored, ' ');
    EXPECT_EQ(shown[labels[c]], stored);
    EXPECT_NE(paper.find(shown[labels[c]]), std::string::npos) << shown[labels[c]] << "\n" << paper;
  }
  // Compared with the typed text as well: the loop alone would also pass if the label, the row and
  // the paper had all been cut in the same way.
  EXPECT_EQ(shown["lbPayUser"], buyer);
}

// The price and the total go together after an issue: a press without a new
// price no longer passes the checks on the last invoice's total.
TEST_P(VehicleFormTest, ResetTotalAfterAnIssueRefusesAPressWithoutAPrice) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  ASSERT_EQ(CurrentNo(), "00000502");
  // The box, the form's total and the session's total must return to zero together, because the
  // check on the next press goes by the total.
  EXPECT_EQ(Text(*form, "edmoney1"), "0");
  EXPECT_EQ(form->TotalFen(), 0);
  EXPECT_EQ(m_state.invoice.InvTotalMoney, 0);
  // Puts every other field back, so the missing price is the one reason left to refuse.
  Fill(*form, "0");
  script.QueueAnswer(desk::ui::Answer::Ok);
  // The preview of the first issue is already in the list, so the number of forms is compared
  // instead of expecting none.
  const size_t formsBefore = script.FormsShown().size();
  form->BtnPrtClick();
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "开票金额不能等于0！");
  EXPECT_EQ(script.FormsShown().size(), formsBefore) << "no preview";
  EXPECT_EQ(CurrentNo(), "00000502");
}

// Issues an invoice, reverses it and then tries to reverse it again. The copy brings back the
// invoice's fields and rate with a negative total and locks what must not change. The first
// reversal is issued and unlocks the form; the second is copied in the same way but refused on
// print.
TEST_P(VehicleFormTest, RedLetterCopiesTheOriginalWithItsRateAndIssuesTheNegatedTotalOnce) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  const std::string code = m_state.invoice.CurInvCode;
  ASSERT_EQ(CurrentNo(), "00000502");
  // The rate has changed since: the copy takes the original's own.
  Set(*form, "edZSL", "3");
  Reverse(script, *form, code, "501");
  // The prompt for the code and number is expected; any other message fails the test.
  for (const auto& m : script.Messages()) {
    if (GbkToUtf8(m.text) != "请输入需要作红冲的原发票代码与原发票号码！") ADD_FAILURE() << GbkToUtf8(m.text);
  }
  // In place of the buyer's name the box shows which invoice is reversed: the last 12 characters
  // of its code, a blank and the number filled up to eight digits.
  EXPECT_EQ(Text(*form, "cbGHDW"), QString::fromStdString(code.substr(code.size() - 12)) + " 00000501");
  EXPECT_FALSE(Find<QComboBox>(*form, "cbGHDW")->isEnabled());
  EXPECT_EQ(Text(*form, "edmoney1"), "-100000.00");
  EXPECT_FALSE(Find<QLineEdit>(*form, "edmoney1")->isEnabled());
  EXPECT_EQ(Text(*form, "edZSL"), "17");
  EXPECT_TRUE(Find<QLineEdit>(*form, "edZSL")->isReadOnly()) << "the credit splits as the original did";
  EXPECT_EQ(Text(*form, "edBHSJ"), "-85470.09");
  EXPECT_EQ(Text(*form, "edZZS"), "-14529.91");
  EXPECT_EQ(Text(*form, "cbCPXH"), U(kModel));
  EXPECT_FALSE(Find<QComboBox>(*form, "cbCPXH")->isEnabled());
  EXPECT_EQ(Text(*form, "edFDJHM"), kEngine);
  EXPECT_TRUE(Find<QLineEdit>(*form, "edFDJHM")->isReadOnly());
  EXPECT_EQ(Text(*form, "edCJHM"), kChassis);
  EXPECT_EQ(Text(*form, "edXCRS"), "3");
  EXPECT_EQ(Text(*form, "cbSFZH"), kBuyerId);
  EXPECT_EQ(Text(*form, "edUserName"), U("张三"));

  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  ASSERT_EQ(Rows("Select Invoice_Type, Old_NO, Old_Inv_No, Invoice_Money, YBF, BZ From Invoice Where Invoice_NO = "
                 "'00000502'"),
            1);
  // Invoice_Type 2 marks the reversal. Old_NO holds the code of the reversed invoice and
  // Old_Inv_No its number.
  EXPECT_EQ(IntAt(0), 2);
  EXPECT_EQ(At(1), code);
  EXPECT_EQ(At(2), "00000501");
  // The database keeps the amounts of a reversal negative, while the collector's record below
  // holds them without a sign.
  EXPECT_EQ(IntAt(3), -10000000);
  EXPECT_EQ(IntAt(4), -8547009);
  EXPECT_EQ(base::text::TrimBlanks(At(5)), "17");
  TInvPrtData back;
  ASSERT_EQ(m_issuer.ReadBack(code, "00000502", back), 0);
  // The link sends a red-letter invoice's price without tax as its size.
  EXPECT_EQ(back.YBF, "8547009");
  ASSERT_EQ(back.Lines.size(), 1u);
  EXPECT_EQ(back.Lines[0].ItemMoney, "10000000") << "the line is never negative";
  EXPECT_EQ(back.Lines[0].ItemPrice, "10000000");
  EXPECT_FALSE(m_state.invoice.RedInvoiceMode);
  EXPECT_TRUE(Find<QComboBox>(*form, "cbCPXH")->isEnabled()) << "unlocked after the issue";

  // Copying the same invoice again still works; it is the press that finds the earlier reversal
  // and refuses before any preview opens.
  Reverse(script, *form, code, "501");
  script.QueueAnswer(desk::ui::Answer::Ok);
  const size_t formsBefore = script.FormsShown().size();
  form->BtnPrtClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "已有此发票的退票记录, 不能再次退票。");
  EXPECT_EQ(script.FormsShown().size(), formsBefore);
  // Two invoices were issued, 501 and its reversal 502, so 503 is still free.
  EXPECT_EQ(CurrentNo(), "00000503");
}

// A rate with more decimals than BZ's 8 bytes is sent rounded, every split
// is made from the text sent, and the red-letter copy reads that text back.
TEST_P(VehicleFormTest, LongLevyRateIsSentRoundedAndTheCopyReadsItBack) {
  // Ten decimals do not fit: the rate is cut to 3.333333, which is 8 characters.
  WriteSeller("3.3333333333", "0A01");
  ScriptedUi script;
  auto form = Show();
  Fill(*form, "1000");
  // 1000 / 1.03333333 is 967.742 and the VAT 32.258, which round to these figures.
  EXPECT_EQ(Text(*form, "edBHSJ"), "967.74");
  EXPECT_EQ(Text(*form, "edZZS"), "32.26");
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  ASSERT_EQ(Rows("Select BZ, YBF From Invoice Where Invoice_NO = '00000501'"), 1);
  EXPECT_EQ(base::text::TrimBlanks(At(0)), "3.333333");
  EXPECT_EQ(IntAt(1), 96774);
  Reverse(script, *form, m_state.invoice.CurInvCode, "501");
  EXPECT_EQ(Text(*form, "edZSL"), "3.333333");
  // The same figures with their sign turned, so splitting by the shortened rate loses no fen
  // between the invoice and its reversal.
  EXPECT_EQ(Text(*form, "edBHSJ"), "-967.74");
  EXPECT_EQ(Text(*form, "edZZS"), "-32.26");
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  ASSERT_EQ(Rows("Select BZ, YBF From Invoice Where Invoice_NO = '00000502'"), 1);
  EXPECT_EQ(base::text::TrimBlanks(At(0)), "3.333333");
  EXPECT_EQ(IntAt(1), -96774);
}

// When an invoice was stored without its price without tax, its rate is not taken over. The copy
// then uses the rate now in the box, 3 instead of 17, and splits -100000 into -97087.38 and
// -2912.62.
TEST_P(VehicleFormTest, OriginalWithoutAPriceExclTaxTakesTheCurrentRate) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  const std::string code = m_state.invoice.CurInvCode;
  // An original issued without its price without tax: on the collector, so
  // in the database too once it is read back.
  ASSERT_FALSE(m_sim->State()->taxControl.invoices.empty());
  {
    // The braces end the life of this handle on the simulator's state before the form uses the
    // collector again.
    const auto state = m_sim->State();
    std::string& ybf = state->taxControl.invoices.back().fields.head["YBF"];
    // Overwrites the field with zero bytes at its old length, so the record keeps its layout.
    ybf.assign(ybf.size(), '\0');
  }
  ASSERT_GE(m_dm->ExeSQL("Update Invoice Set YBF = 0 Where Invoice_NO = '00000501'"), 0);
  Set(*form, "edZSL", "3");
  Reverse(script, *form, code, "501");
  EXPECT_EQ(Text(*form, "edZSL"), "3");
  EXPECT_EQ(Text(*form, "edBHSJ"), "-97087.38");
  EXPECT_EQ(Text(*form, "edZZS"), "-2912.62");
}

// A test invoice goes through the same preview and printing as a real one but leaves the
// collector's number and the invoice table alone. It takes its own number from the settings: 7 is
// printed, and 8 is stored for the next one.
TEST_P(VehicleFormTest, TestInvoiceReachesNeitherCollectorNorDatabases) {
  m_state.invoice.TestInvoiceMode = true;
  base::config::Settings(m_dataRoot).Write(base::config::settings::kInvNO, "7");
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  EXPECT_EQ(CurrentNo(), "00000501");
  EXPECT_EQ(Rows("Select * From Invoice"), 0);
  EXPECT_EQ(base::config::Settings(m_dataRoot).Read(base::config::settings::kInvNO), "8");
  // Test invoices are filed under a fixed code of nines in place of the current invoice code.
  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/999999999999-00000007.pdf";
  ASSERT_TRUE(QFile::exists(pdf));
  EXPECT_NE(k7test::PdfText(PDFTOTEXT_PATH, pdf).find(desk::kTestTaxNo), std::string::npos) << "placeholders";
}

// Runs every test above twice, once over the serial link and once over HID, so a difference
// between the two shows up under the link's name.
INSTANTIATE_TEST_SUITE_P(BothLinks, VehicleFormTest, ::testing::Values(k7test::Link::Serial, k7test::Link::Hid),
                         k7test::LinkName);

}  // namespace
