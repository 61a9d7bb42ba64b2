/*
 * Drives the login dialog, the main window behind it and the notice form against a simulated
 * collector, with real settings and database files under ProgramDir(). Tests of the dialog itself
 * build TFrm_UserLogin directly and work its widgets. Tests of the main window first queue a
 * scripted login, then build DeskServices and TFrm_Main, replace the terminate action and show the
 * window, and afterwards read the menus, the shared m_state and the list of forms shown. That
 * order matters, because the login runs as part of bringing the window up and takes its answers
 * from the script.
 */
#include "app/FrmLogin.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QStatusBar>

#include "AppFixture.h"
#include "FormServicesOf.h"
#include "HeldClock.h"
#include "app/FrmMain.h"
#include "config/Settings.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "operations/Operators.h"
#include "taxserver/NoTaxServer.h"
#include <QDateEdit>
#include <QTimeEdit>
#include <ctime>
#include <fstream>
#include "text/Gbk.h"

using base::config::Settings;
using base::platform::ProgramDir;
namespace settings = base::config::settings;

namespace {

using namespace desk;

using desk::ui::U;

// Adds nothing to AppTest, which supplies m_dm, m_state, m_services and the collector simulator
// m_sim used below.
class FrmLoginTest : public k7test::AppTest {};

// No operator row is inserted here, so the single "admin" entry comes from the program and not
// from test data.
TEST_F(FrmLoginTest, EmptyOperatorTableOffersTheBuiltInOperator) {
  TFrm_UserLogin login(k7test::FormServicesOf(m_dm, m_state, ProgramDir()), m_services);
  login.show();
  ASSERT_EQ(login.edOperator_ID->count(), 1);
  EXPECT_EQ(login.edOperator_ID->itemText(0), "admin");
  EXPECT_EQ(login.windowTitle(), U("网络发票开票系统"));
  EXPECT_EQ(login.BtnOK->text(), U("登录[&O]"));
  EXPECT_EQ(login.mrCancel->text(), U("取消[&C]"));
  EXPECT_FALSE(login.BtnSetup->isVisible());
  EXPECT_EQ(login.edPassword->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(login.rdPrtTest->isChecked()) << "formal invoices unless chosen";
}

// The dialog showed a strip of itself below its status bar: the bar lies
// along the bottom edge, from side to side.
TEST_F(FrmLoginTest, StatusBarLiesAlongTheBottomEdge) {
  TFrm_UserLogin login(k7test::FormServicesOf(m_dm, m_state, ProgramDir()), m_services);
  login.show();
  // Lets pending layout events run first; the geometry read below would otherwise be that of an
  // unfinished layout.
  QApplication::processEvents();
  // geometry() is in the parent's coordinates and rect() starts at 0,0, so the two bottoms compare
  // directly as long as the bar is a direct child of the dialog.
  const QRect bar = login.StatusBar1->geometry();
  EXPECT_EQ(bar.bottom(), login.rect().bottom());
  EXPECT_EQ(bar.left(), 0);
  EXPECT_EQ(bar.width(), login.width());
}

// The operator box started empty on a fresh workstation and Down offered
// nothing; the last operator is chosen again at the next login.
TEST_F(FrmLoginTest, OperatorBoxStartsWithTheLastOperatorAndDownOffersTheList) {
  ASSERT_EQ(OperatorStore(m_dm).EnsureBuiltInOperator("580317"), db::kDbOk);
  // ExeSQL answers the number of rows changed, so 1 means the clerk was really added. With the
  // built-in operator the table now holds two, the count each round below expects.
  ASSERT_EQ(m_dm.ExeSQL("INSERT INTO Operator (OperatorName, UserNo, OperatorPwd, OperatorRight, OperatorType) "
                        "VALUES ('clerk', '002', NULL, '0;0;0;0;', '1')"),
            1);
  // Three cases: no operator remembered, one that exists, and one that is not in the table.
  for (const char* last : {"", "clerk", "nobody"}) {
    SCOPED_TRACE(last);
    Settings(ProgramDir()).Write(settings::kOperatorId, std::string(last));
    TFrm_UserLogin login(k7test::FormServicesOf(m_dm, m_state, ProgramDir()), m_services);
    login.show();
    ASSERT_EQ(login.edOperator_ID->count(), 2);
    // An empty setting falls back to the first entry of the list. Any other name is expected as it
    // was written: "nobody" stands in the box as text although the list still has only the two
    // real operators.
    const QString expected = *last == '\0' ? login.edOperator_ID->itemText(0) : U(last);
    EXPECT_EQ(login.edOperator_ID->currentText(), expected);
    EXPECT_FALSE(login.edOperator_ID->currentText().isEmpty());
  }
  // A new dialog for the key test; the remembered operator is still "nobody" from the last round,
  // so Down has to open the list even when the text matches no entry.
  TFrm_UserLogin login(k7test::FormServicesOf(m_dm, m_state, ProgramDir()), m_services);
  login.show();
  login.edOperator_ID->setFocus();
  // The key goes to the combo's inner line edit, which is where it lands when a clerk has the
  // cursor in the box. sendEvent delivers it before returning, so the view can be checked at once.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(login.edOperator_ID->lineEdit(), &down);
  ASSERT_NE(login.edOperator_ID->view(), nullptr);
  EXPECT_TRUE(login.edOperator_ID->view()->isVisible()) << "the list of operators is open";
  login.edOperator_ID->hidePopup();
}

TEST_F(FrmLoginTest, WrongPasswordKeepsTheDialogOpenWithItsText) {
  TFrm_UserLogin login(k7test::FormServicesOf(m_dm, m_state, ProgramDir()), m_services);
  login.show();
  login.edOperator_ID->setEditText("admin");
  login.edPassword->setText("000000");
  login.BtnOK->click();
  EXPECT_EQ(login.lbinfo->text(), U("登录密码输入错误！"));
  // Rejected is also the result of a dialog that was never finished, so this line alone proves
  // little; the visibility check after it shows that the dialog stayed open. The same dialog then
  // accepts the right password.
  EXPECT_EQ(login.result(), QDialog::Rejected);
  EXPECT_TRUE(login.isVisible());
  login.edPassword->setText("580317");
  login.BtnOK->click();
  EXPECT_EQ(login.result(), QDialog::Accepted) << login.lbinfo->text().toStdString();
}

// The login shows while the main database is checked page by page; its OK
// waits for the check, and only a database that passed it is written to or
// reaches the collector.
TEST_F(FrmLoginTest, OkWaitsForTheDatabaseCheckAndADamagedOneReachesNothing) {
  // The operator must be in the file before its bytes are copied, since both cases restore the
  // database from that copy and log in as admin.
  ASSERT_EQ(OperatorStore(m_dm).EnsureBuiltInOperator("580317"), db::kDbOk);
  {
    // One transaction for all 3000 rows, in a block of its own so that it is over before the
    // connection is closed below.
    db::Transaction tx(m_dm.ADOConnect());
    for (int i = 0; i < 3000; ++i) {
      // The 200-character customer makes the file large: 3000 rows carry at least 600000 bytes, or
      // about 146 blocks of 4096, which leaves plenty of pages to damage.
      m_dm.ExeSQL("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Customer) VALUES (?, ?, 1, ?)",
                  {std::string("144001135001"), std::to_string(10000000 + i), std::string(200, 'c')});
    }
    ASSERT_EQ(tx.Commit(), db::kDbOk);
  }
  // Closed before the file is read, so that the copy is not taken from under an open connection.
  m_dm.ADOConnect().Close();
  const std::string path = m_dm.DbPath();
  const std::string sound = k7test::ReadFile(path);
  std::string damaged = sound;
  const size_t pages = damaged.size() / 4096;
  // Damages every third page from the middle of the file on and leaves the first half, with the
  // file's start, as it was. With 150 pages that is pages 75, 78, 81 and so on. The file size does
  // not change, so only a look into the pages can find it.
  for (size_t page = pages / 2; page < pages; page += 3) {
    // XOR with a nonzero value changes each of these 200 bytes, whatever it held before.
    for (size_t i = 200; i < 400; ++i) damaged[page * 4096 + i] ^= 0x5A;
  }
  const struct {
    const char* name;
    const std::string& bytes;
    bool isLoggedIn;
  } cases[] = {{"damaged", damaged, false}, {"sound", sound, true}};
  // The damaged file has to come first: the check for zero trade type reads below is an absolute
  // count and would also see reads made by an earlier successful login.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_dm.ADOConnect().Close();
    // The stream is a temporary that is closed at the end of this statement, so the whole file is
    // on disk before StartDataModule opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    // The simulator's record runs on across both rounds, so each round compares with its own
    // starting size.
    const size_t framesBefore = m_sim.Received().size();
    ASSERT_EQ(m_dm.StartDataModule(), db::kDbOk) << m_dm.ErrorText();
    TFrm_UserLogin login(k7test::FormServicesOf(m_dm, m_state, ProgramDir()), m_services);
    login.show();
    login.edOperator_ID->setEditText("admin");
    login.edPassword->setText("580317");
    // No wait is needed after the click: OK itself holds until the page check is done, so the
    // result can be read on the next line.
    login.BtnOK->click();
    EXPECT_EQ(login.result() == QDialog::Accepted, c.isLoggedIn) << login.lbinfo->text().toStdString();
    EXPECT_EQ(login.IsProgramEnding(), !c.isLoggedIn);
    EXPECT_EQ(m_dm.IsMainDamaged(), !c.isLoggedIn);
    EXPECT_EQ(m_sim.Received().size() > framesBefore, c.isLoggedIn) << "nothing sent to the collector";
    if (!c.isLoggedIn) {
      EXPECT_EQ(m_services.tradeTypeReads, 0);
      // Compared as a bool so that a failure does not print the whole database file.
      EXPECT_EQ(k7test::ReadFile(path) == c.bytes, true) << "nothing written";
    }
  }
}

TEST_F(FrmLoginTest, EnterInThePasswordBoxPressesOk) {
  TFrm_UserLogin login(k7test::FormServicesOf(m_dm, m_state, ProgramDir()), m_services);
  login.show();
  login.edOperator_ID->setEditText("nobody");
  login.edPassword->setText("x");
  // Emits the signal directly, so this tests what the box's Return is connected to and not the key
  // handling. The unknown name is what gets reported, though the password matches nothing either.
  emit login.edPassword->returnPressed();
  EXPECT_EQ(login.lbinfo->text(), U("操作员编号输入错误！"));
}

// Tab goes operator, password, login; Return in the operator box moves to
// the password instead of adding the typed name to the list.
TEST_F(FrmLoginTest, TabAndReturnMoveThroughOperatorPasswordAndLogin) {
  TFrm_UserLogin login(k7test::FormServicesOf(m_dm, m_state, ProgramDir()), m_services);
  login.show();
  QWidget* next = login.edOperator_ID;
  // Skip the combo's own line edit, which belongs to the box.
  do next = next->nextInFocusChain();
  while (next == login.edOperator_ID->lineEdit());
  EXPECT_EQ(next, login.edPassword);
  EXPECT_EQ(login.edPassword->nextInFocusChain(), login.BtnOK);
  // Counted before typing, because an editable combo box by default inserts the typed text as a
  // new entry on Return.
  const int items = login.edOperator_ID->count();
  login.edOperator_ID->setEditText("clerk");
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(login.edOperator_ID->lineEdit(), &press);
  EXPECT_EQ(login.edOperator_ID->count(), items);
  EXPECT_TRUE(login.result() != QDialog::Accepted);
  // Without an active window, as on some test platforms, no widget has the focus; the check is
  // made only where Qt reports one.
  if (QApplication::focusWidget() != nullptr) {
    EXPECT_EQ(QApplication::focusWidget(), login.edPassword);
  }
}

TEST_F(FrmLoginTest, BuiltInOperatorReachesTheMainWindowWithItsRights) {
  ui::ScriptedUi script;
  QueueLogin(script, "admin", "580317");
  DeskServices services(m_dm, m_state, ProgramDir(), m_services);
  TFrm_Main frm(services);
  int terminations = 0;
  // Set before show(), so that a login failing while the window comes up is counted here and does
  // not end the test process.
  frm.SetTerminate([&] { ++terminations; });
  frm.show();
  ASSERT_EQ(terminations, 0);
  EXPECT_EQ(script.UnexpectedCount(), 0);
  EXPECT_TRUE(m_state.taxpayer.ReaderLinked);
  EXPECT_EQ(frm.windowTitle(), U("网络发票开票系统"));
  EXPECT_TRUE(frm.MenuItem("N_Sys")->isEnabled());
  EXPECT_TRUE(frm.MenuItem("N_Right")->isEnabled());
  EXPECT_TRUE(frm.MenuItem("N_ChagePass")->isEnabled());
  EXPECT_FALSE(frm.MenuItem("N_InitMac")->isVisible());
  EXPECT_FALSE(frm.MenuItem("N_UpdateSoft")->isVisible());
  EXPECT_FALSE(frm.MenuItem("N_Department")->isVisible()) << "trade type 0";
  EXPECT_EQ(frm.MenuItem("N_Sys")->text(), U("系统[&F]"));
  EXPECT_EQ(frm.MenuItem("N_Invoice")->text(), U("开票[&K]"));
  EXPECT_TRUE(frm.StatusPanel(4)->text().startsWith(U("开票软件版本：4.18； 采集器版本：")));
  EXPECT_TRUE(frm.StatusPanel(0)->text().startsWith(U("当前日期：")));
  EXPECT_TRUE(frm.Timer1->isActive());
  // In milliseconds: 1680000 / 60000 is 28 minutes.
  EXPECT_EQ(frm.Timer1->interval(), 1680000);
  EXPECT_TRUE(frm.Timer2->isActive());
  EXPECT_FALSE(m_state.server.IdentityChecked) << "the main window verifies again at the next server work";
  EXPECT_EQ(frm.StatusPanel(3)->text(), U("状态:正式发票   网络状态：联网")) << "from the notice after the login";
  EXPECT_EQ(script.FormsShown(), (std::vector<std::string>{"Frm_UserLogin", "Frm_PrtTest"}));
}

// "打印机设置[&P]" opens the print setup itself, never an empty dialog.
TEST_F(FrmLoginTest, PrinterSetupMenuOpensThePrintSetup) {
  ui::ScriptedUi script;
  QueueLogin(script, "admin", "580317");
  DeskServices services(m_dm, m_state, ProgramDir(), m_services);
  TFrm_Main frm(services);
  frm.SetTerminate([] {});
  frm.show();
  QAction* item = frm.MenuItem("N_SysParam");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), U("打印机设置[&P]"));
  EXPECT_TRUE(item->isEnabled());
  QString title;
  // Queued before the trigger, which runs the dialog to its end. The title is copied out inside
  // the callback because the form is at hand only there.
  script.QueueForm([&title](QDialog& form) {
    title = form.windowTitle();
    return int(QDialog::Rejected);
  });
  item->trigger();
  ASSERT_EQ(script.FormsShown().size(), 3u);
  EXPECT_EQ(script.FormsShown()[1], "Frm_PrtTest") << "the notice after the login";
  EXPECT_EQ(script.FormsShown()[2], "Frm_PrintSetup");
  EXPECT_EQ(title, U("网络发票打印机设置"));
}

TEST_F(FrmLoginTest, OperatorWithoutRightsGetsDisabledMenus) {
  // The password is NULL, which the empty password given to QueueLogin below matches.
  ASSERT_EQ(m_dm.ExeSQL("INSERT INTO Operator (OperatorName, UserNo, OperatorPwd, OperatorRight, OperatorType) "
                        "VALUES ('clerk', '002', NULL, '0;0;0;0;', '1')"),
            1);
  ui::ScriptedUi script;
  QueueLogin(script, "clerk", "");
  DeskServices services(m_dm, m_state, ProgramDir(), m_services);
  TFrm_Main frm(services);
  frm.SetTerminate([] {});
  frm.show();
  for (const char* item : {"N_Sys", "N_Tax", "N_Report", "N_HandOutInv", "N_RetInv", "N_ResInv"}) {
    SCOPED_TRACE(item);
    EXPECT_FALSE(frm.MenuItem(item)->isEnabled());
  }
  EXPECT_TRUE(frm.MenuItem("N_Inv")->isEnabled()) << "the invoice menu stays in formal mode";
  EXPECT_TRUE(frm.MenuItem("N_Invoice")->isEnabled()) << "issuing needs no invoice right";
  EXPECT_TRUE(frm.MenuItem("N_HelpMen")->isEnabled());
}

// Logs in as one operator and answers whether the invoice command went on to
// read the trade type, that is whether it issued. The invoice right gates
// roll management, red-letter and void only.
struct RightCase {
  const char* name;
  const char* password;
  bool hasInvoiceRight;
};

// AppTest already brings in testing::Test, so only the parameter interface is added; deriving from
// TestWithParam would bring in a second Test base.
class InvoiceRightTest : public k7test::AppTest, public ::testing::WithParamInterface<RightCase> {};

TEST_P(InvoiceRightTest, EveryOperatorIssuesAndOnlyTheInvoiceRightOpensManagementRedAndVoid) {
  // A table with an operator gets no built-in one: it is made here.
  ASSERT_EQ(OperatorStore(m_dm).EnsureBuiltInOperator("580317"), db::kDbOk);
  // Only the third field of the rights is 0, and this operator is the case expected to lack the
  // invoice right; the others are set, so a mix-up of the fields would show.
  ASSERT_EQ(m_dm.ExeSQL("INSERT INTO Operator (OperatorName, UserNo, OperatorPwd, OperatorRight, OperatorType) "
                        "VALUES ('drawer', '002', NULL, '-1;-1;0;-1;', '1')"),
            1);
  ui::ScriptedUi script;
  QueueLogin(script, GetParam().name, GetParam().password);
  DeskServices services(m_dm, m_state, ProgramDir(), m_services);
  TFrm_Main frm(services);
  frm.SetTerminate([] {});
  frm.show();
  ASSERT_FALSE(frm.IsEnding());
  // Both counts are taken after the login, which shows forms of its own and may read the trade
  // type too.
  const int before = m_services.tradeTypeReads;
  const size_t formsBefore = script.FormsShown().size();
  frm.N_InvoiceClick();
  EXPECT_GT(m_services.tradeTypeReads, before);
  ASSERT_EQ(script.FormsShown().size(), formsBefore + 1);
  EXPECT_EQ(script.FormsShown().back(), "Frm_ServInvZMTY");
  EXPECT_TRUE(frm.MenuItem("N_Invoice")->isEnabled());
  const struct {
    const char* item;
    const char* form;
  } kGated[] = {{"N_HandOutInv", "TFrm_Invoice"}, {"N_RetInv", "TFrm_ServInvZMTY"}, {"N_ResInv", "TFrm_FeiPiao"}};
  for (const auto& g : kGated) {
    SCOPED_TRACE(g.item);
    // The right alone is not enough: a command is also disabled when its form is not registered.
    // For "drawer" all three are therefore expected off, for "admin" each follows HasForm.
    EXPECT_EQ(frm.MenuItem(g.item)->isEnabled(), GetParam().hasInvoiceRight && frm.HasForm(g.form));
  }
}

// The operator's name becomes the test's suffix, so names in this list must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Operators, InvoiceRightTest,
                         ::testing::Values(RightCase{"drawer", "", false}, RightCase{"admin", "580317", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrmLoginTest, InvoiceCommandOpensTheGeneralEntryFormForTradeTypeZero) {
  ui::ScriptedUi script;
  QueueLogin(script, "admin", "580317");
  DeskServices services(m_dm, m_state, ProgramDir(), m_services);
  TFrm_Main frm(services);
  frm.SetTerminate([] {});
  frm.show();
  ASSERT_FALSE(frm.IsEnding());
  const size_t before = script.FormsShown().size();
  frm.N_InvoiceClick();
  ASSERT_EQ(script.FormsShown().size(), before + 1);
  EXPECT_EQ(script.FormsShown().back(), "Frm_ServInvZMTY");
}

TEST_F(FrmLoginTest, BatchCommandOpensTheBatchForm) {
  ui::ScriptedUi script;
  script.QueueForm(LoginAs("admin", "580317"));
  DeskServices services(m_dm, m_state, ProgramDir(), m_services);
  TFrm_Main frm(services);
  frm.SetTerminate([] {});
  frm.show();
  ASSERT_FALSE(frm.IsEnding());
  ASSERT_TRUE(frm.MenuItem("N8")->isEnabled());
  // Set to true on purpose, so that the false expected at the end proves that the batch command
  // cleared it.
  m_state.invoice.RedInvoiceMode = true;
  m_state.taxpayer.UserInfoLoaded = true;  // as the login leaves it with a collector
  const size_t before = script.FormsShown().size();
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  frm.MenuItem("N8")->trigger();
  ASSERT_EQ(script.FormsShown().size(), before + 1);
  EXPECT_EQ(script.FormsShown().back(), "Frm_BatchInv");
  EXPECT_FALSE(m_state.invoice.RedInvoiceMode);
}

TEST_F(FrmLoginTest, ClosingAsksAndOnlyYesEndsTheProgram) {
  ui::ScriptedUi script;
  QueueLogin(script, "admin", "580317");
  DeskServices services(m_dm, m_state, ProgramDir(), m_services);
  TFrm_Main frm(services);
  int terminations = 0;
  frm.SetTerminate([&] { ++terminations; });
  frm.show();
  // The first close is refused: the window stays and terminate is not called. The second, answered
  // Yes, calls it once, and the two messages show that each attempt asked.
  script.QueueAnswer(ui::Answer::No);
  frm.close();
  EXPECT_TRUE(frm.isVisible());
  EXPECT_EQ(terminations, 0);
  script.QueueAnswer(ui::Answer::Yes);
  frm.close();
  EXPECT_EQ(terminations, 1);
  ASSERT_EQ(script.Messages().size(), 2u);
  EXPECT_EQ(script.Messages()[0].text, base::text::Gbk("确认要退出本系统吗？？？"));
  EXPECT_EQ(script.Messages()[0].caption, base::text::Gbk("确认"));
  EXPECT_EQ(script.Messages()[0].buttons, ui::Buttons::YesNo);
}

TEST_F(FrmLoginTest, IdentityTimerDropsTheVerification) {
  ui::ScriptedUi script;
  QueueLogin(script, "admin", "580317");
  DeskServices services(m_dm, m_state, ProgramDir(), m_services);
  TFrm_Main frm(services);
  frm.SetTerminate([] {});
  frm.show();
  m_state.server.IdentityChecked = true;
  // Calls the timer's handler directly instead of waiting out its interval.
  frm.Timer1Timer();
  EXPECT_FALSE(m_state.server.IdentityChecked);
}

// The notice form itself: its clock runs on past midnight into the next
// date, and the upgrade notes stay away once their box was ticked.
TEST_F(FrmLoginTest, NoticeClockRunsIntoTheNextDayAndTheUpgradeNotesCanBeDismissed) {
  // No login runs in this test, so the collector link is chosen and tried here before the notice
  // form needs it.
  ASSERT_EQ(SetCommType(0), 0);
  ASSERT_TRUE(InitReader(1));
  CloseReader();
  // Two seconds before midnight on the collector and on the computer, both
  // held: however long the form takes to read the collector, the two agree
  // on the day, whatever the hour the test runs at.
  const TDateTime lastSeconds = std::floor(k7test::NoonOfToday()) + (86400.0 - 2.0) / 86400.0;
  k7sim::HoldClock(*m_sim.State(), k7test::SimTimeOf(lastSeconds));
  Settings(ProgramDir()).Write(settings::kUpdateInfo, 0);
  ui::ScriptedUi script;
  NoTaxServer noServer;
  k7test::HeldClock clock(lastSeconds);
  // Holds plain pointers, so the server and the clock are declared before the forms and outlive
  // them.
  FormServices services;
  services.Dm = &m_dm;
  services.State = &m_state;
  services.Business = &noServer;
  services.Clock = &clock;
  services.DataRoot = ProgramDir();
  TFrm_PrtTest notice(services, NoticeServices{});
  notice.show();
  for (const auto& m : script.Messages()) ADD_FAILURE() << base::text::GbkToUtf8(m.text);
  EXPECT_EQ(notice.windowTitle(), U("系统通知"));
  EXPECT_TRUE(notice.InfoPanel->isVisible()) << "UpdateInfo 0 shows the upgrade notes";
  const QDate day = notice.edDate->date();
  // The computer's clock is held, so only these ticks can move the form's time. At a second a
  // tick, 23:59:58 becomes 00:00:01, past midnight and still in hour 0.
  for (int i = 0; i < 3; ++i) notice.Timer1Timer();
  EXPECT_EQ(notice.edDate->date(), day.addDays(1));
  EXPECT_EQ(notice.edTime->time().hour(), 0);
  notice.CheckBox1->setChecked(true);
  notice.btnOk->click();
  EXPECT_EQ(notice.result(), QDialog::Accepted);
  EXPECT_EQ(Settings(ProgramDir()).Read(settings::kUpdateInfo), 1);
  // A second form reads the setting again, which shows that the tick was stored and not just kept
  // in the first form.
  TFrm_PrtTest again(services, NoticeServices{});
  again.show();
  EXPECT_FALSE(again.InfoPanel->isVisible());
}

}  // namespace
