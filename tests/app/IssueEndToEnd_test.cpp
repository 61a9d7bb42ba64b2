// The main road of the workstation, as a newcomer takes it: log in against
// the collector and the tax-server simulators, open the general entry form
// from the menu, fill an invoice, preview and issue it, and get it stored in
// both databases and printed on the PDF printer. Every box and form goes
// through the seam.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include "InvoiceBuilder.h"
#include "CardSigner.h"
#include "CollectorSim.h"
#include "HeldClock.h"
#include "PdfText.h"
#include "PreviewLabels.h"
#include "PtySink.h"
#include "RollPaper.h"
#include "PtyCollector.h"
#include "TaxBusinessState.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "app/DataUi.h"
#include "app/FrmLogin.h"
#include "app/FrmMain.h"
#include "AppFixture.h"
#include "OnlineDesk.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "issue/PendingIssueStore.h"
#include "operations/DeskLoginServices.h"
#include "platform/Platform.h"
#include "entry/general/ui/FrmServInvZMTY.h"
#include "issue/ui/FrmFeiPiao.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/FrmServPreviewZMTY.h"
#include "taxserver/ui/FrmCheckInv.h"
#include "TaxBusinessState.h"
#include "print/ui/PrinterChoice.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "core/ui/QtGbk.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::ui::ScriptedUi;

using desk::ui::U;

using k7test::Find;

std::string PdfText(const QString& path) { return k7test::PdfText(PDFTOTEXT_PATH, path); }

std::string LastTwelve(const std::string& code) { return code.size() > 12 ? code.substr(code.size() - 12) : code; }

class IssueEndToEndTest : public k7test::OnlineDesk<::testing::Test> {
 protected:
  // Trade type 3 prints on the page printer; none is installed here but
  // the PDF printer.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartOnline(3, k7test::Link::Serial)); }

  // Opens the general entry form from the menu (the roll form first, as a
  // workstation that knows no roll yet shows it), fills one invoice, previews
  // and issues it; answers the form's info text.
  QString IssueThroughTheForm(ScriptedUi& script, desk::TFrm_Main& frm) {
    script.QueueForm([](QDialog& form) {
      form.show();
      return int(QDialog::Accepted);
    });
    QString info;
    script.QueueForm([&](QDialog& dialog) {
      auto& form = static_cast<desk::TFrm_ServInvZMTY&>(dialog);
      form.show();
      Find<QLineEdit>(form, "edPayUser")->setText(U("北河市某某餐饮有限公司"));
      auto* item = Find<QComboBox>(form, "cbItem1");
      item->setEditText(U("咨询服务"));  // a new product, filed under the first tax item
      form.cbItemExit(1);
      Find<QLineEdit>(form, "ednum1")->setText("2");
      Find<QLineEdit>(form, "edprice1")->setText("150");
      form.NumOrPriceExit(1, desk::LineField::Price);
      Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
      script.QueueForm([](QDialog& dialog) {
        auto& preview = static_cast<desk::TFrm_ServPreviewZMTY&>(dialog);
        preview.show();
        preview.btnOKClick();
        return preview.result();
      });
      script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // the paper confirmation
      form.BtnPrtClick();
      info = form.InfoText();
      return int(QDialog::Rejected);
    });
    frm.MenuItem("N_Invoice")->trigger();
    return info;
  }
};

TEST_F(IssueEndToEndTest, NewcomerLogsInIssuesAGeneralInvoiceAndGetsItPrinted) {
  ScriptedUi script;
  script.QueueForm(k7test::AdminLogin());
  script.QueueForm(k7test::NoticeClosed());
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  int terminations = 0;
  frm.SetTerminate([&] { ++terminations; });
  k7test::ShowForMenus(frm);
  ASSERT_EQ(terminations, 0);
  ASSERT_TRUE(m_state.taxpayer.ReaderLinked);
  for (const auto& m : script.Messages()) ADD_FAILURE() << "login: " << GbkToUtf8(m.text);

  // A fresh workstation knows no roll yet: the roll form comes first.
  const QString info = IssueThroughTheForm(script, frm);
  const std::vector<std::string> forms = {"Frm_UserLogin",   "Frm_PrtTest",         "TFrm_Invoice",
                                          "Frm_ServInvZMTY", "Frm_ServPreviewZMTY", "Frm_Money1"};
  EXPECT_EQ(script.FormsShown(), forms);
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);

  ASSERT_EQ(m_dm.OpenSQL("Select Inv_No, Check_Code, Invoice_Money From Invoice Where Invoice_NO = '00000501'"), 1);
  const std::string code = desk::db::AsText(m_dm.Run_Query.At(0, 0));
  const std::string checkCode = desk::db::AsText(m_dm.Run_Query.At(0, 1));
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 2)), 30000);
  EXPECT_EQ(m_dm.BkOpenSQL("Select * From Invoice Where Inv_No = ? And Invoice_NO = '00000501'", {code}), 1);
  // Online issuing uploads the invoice's details right after it: the
  // server took its record and the collector counts it as reported.
  EXPECT_EQ(info, U("已开具发票 ") + QString::fromStdString(code) + U(" 00000501，税控码 ") +
                      QString::fromStdString(checkCode));
  const std::vector<k7sim::DeclaredBatch> declared = m_business->Declared();
  ASSERT_EQ(declared.size(), 1u);
  ASSERT_EQ(declared[0].invoices.size(), 1u);
  EXPECT_EQ(declared[0].invoices[0].invNo, 501u);
  EXPECT_EQ(declared[0].invoices[0].moneyFen, 30000u);
  EXPECT_TRUE(m_collector.State()->taxControl.invoices.back().declared);
  const QString pdf =
      desk::ui::PdfFolder(base::platform::ProgramDir()) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("00000501"), std::string::npos) << text;
  EXPECT_NE(text.find(checkCode.substr(0, 4)), std::string::npos) << text;
  EXPECT_NE(text.find("咨询服务"), std::string::npos) << text;

  // The printed page as a picture beside the other screenshots.
  const QString stem = QString(SCREENSHOT_DIR) + "/IssuedInvoice";
  QFile::remove(stem + ".png");
  QProcess toPng;
  toPng.start(PDFTOPPM_PATH, {"-png", "-r", "100", "-singlefile", pdf, stem});
  ASSERT_TRUE(toPng.waitForFinished(20000));
  EXPECT_EQ(toPng.exitCode(), 0);
  EXPECT_TRUE(QFile::exists(stem + ".png"));

  // The same invoice voided from the menu: the void form, the invoice's
  // preview in void mode, and its void row in both databases.
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::TFrm_FeiPiao&>(dialog);
    form.show();
    form.RadioGroup1Click(0);
    form.EdDeposeNo()->setText("00000501");
    script.QueueAnswer(desk::ui::Answer::Yes);
    script.QueueForm([](QDialog& preview) {
      preview.show();
      static_cast<desk::TFrm_ServPreviewZMTY&>(preview).btnOKClick();
      return preview.result();
    });
    script.QueueAnswer(desk::ui::Answer::Ok);  // what the upload answered
    form.BtnFeiPiaoClick();
    return form.result();
  });
  frm.MenuItem("N_ResInv")->trigger();
  const std::vector<std::string> voidForms = {"Frm_FeiPiao", "Frm_ServPreviewZMTY"};
  EXPECT_EQ(std::vector<std::string>(script.FormsShown().end() - 2, script.FormsShown().end()), voidForms);
  const std::string kinds = "Select Invoice_Type From Invoice Where Inv_No = ? And Invoice_NO = '00000501' Order By 1";
  ASSERT_EQ(m_dm.OpenSQL(kinds, {code}), 2);
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(1, 0)), 3);
  ASSERT_EQ(m_dm.BkOpenSQL(kinds, {code}), 2);
  EXPECT_EQ(desk::db::AsInt(m_dm.BKRun_Query.At(1, 0)), 3);
  // Its void data reached the tax server, and the operator was told so.
  bool isUploaded = false;
  for (const auto& request : m_business->StateRecordsTaken()) {
    for (const auto& state : request.states) isUploaded |= state.invNo == 501 && LastTwelve(state.invCode) == code;
  }
  EXPECT_TRUE(isUploaded);
  EXPECT_EQ(script.Messages().back().text, Gbk("发票作废成功！"));
}

TEST_F(IssueEndToEndTest, PurchaseInvoiceIsIssuedFromTheCommandOfItsTradeType) {
  m_collector.State()->tradeTypeByte = 5;
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm));
  script.QueueForm([](QDialog& form) {
    form.show();
    return int(QDialog::Accepted);
  });
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::TFrm_ServInvZMTY&>(dialog);
    form.show();
    Find<QLineEdit>(form, "edPayUser")->setText(U("王五"));
    Find<QLineEdit>(form, "edNO")->setText("370101199001011234");
    Find<QComboBox>(form, "cbSGLB")->setCurrentIndex(2);
    Find<QComboBox>(form, "cbItem1")->setEditText(U("废旧钢材"));
    form.cbItemExit(1);
    Find<QLineEdit>(form, "ednum1")->setText("100");
    Find<QLineEdit>(form, "edprice1")->setText("1.25");
    form.NumOrPriceExit(1, desk::LineField::Price);
    Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
    script.QueueForm([](QDialog& dialog) {
      auto& preview = static_cast<desk::TFrm_ServPreviewFamily&>(dialog);
      preview.show();
      preview.btnOKClick();
      return preview.result();
    });
    script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });
    form.BtnPrtClick();
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Invoice")->trigger();
  const std::vector<std::string> forms = {"Frm_UserLogin",   "Frm_PrtTest",         "TFrm_Invoice",
                                          "Frm_ServInvZMSG", "Frm_ServPreviewZMSG", "Frm_Money1"};
  EXPECT_EQ(script.FormsShown(), forms);
  ASSERT_EQ(m_dm.OpenSQL("Select Inv_No, Invoice_Money, UserDTLNO From Invoice Where Invoice_NO = '00000501'"), 1);
  const std::string code = desk::db::AsText(m_dm.Run_Query.At(0, 0));
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 1)), 12500);
  EXPECT_EQ(desk::db::AsText(m_dm.Run_Query.At(0, 2)), "0002");
  EXPECT_EQ(m_dm.BkOpenSQL("Select * From Invoice Where Inv_No = ? And Invoice_NO = '00000501'", {code}), 1);
  const QString pdf =
      desk::ui::PdfFolder(base::platform::ProgramDir()) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("00000501"), std::string::npos) << text;
  EXPECT_NE(text.find("125.00"), std::string::npos) << text;
  EXPECT_NE(text.find("王五"), std::string::npos) << text;
}

TEST_F(IssueEndToEndTest, AuthenticityCheckFromTheMainWindowAsksTheTaxServer) {
  const auto business = k7sim::RegisterTaxHandlers(m_taxServer);
  business->SetAuthAnswer(Gbk("该发票为真票"));
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm));
  EXPECT_FALSE(frm.MenuItem("N_CheckInv")->isVisible()) << "no visible command after the login";
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::Tfrm_CheckInv&>(dialog);
    form.show();
    form.edInvNO->setText("1100001234");
    form.edInvoiceNO->setText("501");
    form.edInvMoney->setText("12.5");
    form.edCheckCode->setText("98765");
    script.QueueAnswer(desk::ui::Answer::Ok);
    form.btnOk->click();
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_CheckInv")->trigger();
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "该发票为真票");
  const auto received = business->Received(0x31);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].invCode, "00000000001100001234");
  EXPECT_EQ(received[0].invNo, 501u);
  EXPECT_EQ(received[0].amountFen, 1250u);
}

// Undeclared invoices two days old on the collector: the login verifies the
// identity and uploads them in batches of twenty, each recorded on the
// collector; a batch the server refuses leaves the rest pending and its text
// on screen.
class LoginUploadTest : public IssueEndToEndTest {
 protected:
  // The computer's and the collector's clocks stand at noon of today, so
  // that the login finds both on one day however long the issuing of the
  // old invoices takes, also in a run across midnight.
  void SetUp() override {
    IssueEndToEndTest::SetUp();
    k7sim::HoldClock(*m_collector.State(), k7test::SimTimeOf(m_clock.Now()));
  }
  void IssueOld(int count, double daysAgo) {
    ASSERT_EQ(SetCommType(0), 0);
    ASSERT_TRUE(InitReader(1));
    TUserMacTime card;
    ASSERT_EQ(GetUserMacTime(card), 0);
    ASSERT_EQ(SetDateTime(card.MacTime - daysAgo), 0);
    for (int i = 0; i < count; ++i) {
      const TrecordIn in = k7test::RecordInBuilder()
                               .Line(k7test::LineBuilder("Paper", "100"))
                               .Set(&TrecordIn::UserDTLNO, "1")
                               .Set(&TrecordIn::Customer, "Payer")
                               .Set(&TrecordIn::UserName, "Clerk")
                               .Set(&TrecordIn::IssueFlag, "0")
                               .Build();
      TrecordOut out;
      ASSERT_EQ(WriteRecord(in, out), 0);
    }
    ASSERT_EQ(SetDateTime(card.MacTime), 0);
    CloseReader();
  }
  void LogIn(ScriptedUi& script) {
    script.QueueForm(k7test::AdminLogin());
    script.QueueForm(k7test::NoticeClosed());
    m_deskServices = std::make_unique<desk::DeskServices>(m_dm, m_state, base::platform::ProgramDir());
    m_deskServices->SetClock(m_clock);
    m_frm = std::make_unique<desk::TFrm_Main>(*m_deskServices);
    m_frm->SetTerminate([] {});
    m_frm->show();
  }
  size_t NotReported() {
    size_t n = 0;
    for (const k7sim::SimInvoice& inv : m_collector.Invoices()) n += inv.declared ? 0 : 1;
    return n;
  }
  std::vector<uint32_t> Batches() const {
    std::vector<uint32_t> counts;
    for (const k7sim::ReceivedBusiness& r : m_business->Received(0x47)) counts.push_back(r.count);
    return counts;
  }
  size_t Recorded() {
    size_t n = 0;
    for (const k7sim::Request& r : m_collector.Received()) n += r.cmd == 0xAB ? 1 : 0;
    return n;
  }
  k7test::HeldClock m_clock{k7test::NoonOfToday()};
  std::unique_ptr<desk::DeskServices> m_deskServices;
  std::unique_ptr<desk::TFrm_Main> m_frm;
};

TEST_F(LoginUploadTest, LoginUploadsFortyFiveOldInvoicesInBatchesAndClearsThePendingFlag) {
  IssueOld(45, 2.5);
  ScriptedUi script;
  m_state.invoice.DetailsPending = true;
  LogIn(script);
  ASSERT_TRUE(m_state.taxpayer.ReaderLinked);
  for (const auto& m : script.Messages()) ADD_FAILURE() << "login: " << GbkToUtf8(m.text);
  EXPECT_EQ(Batches(), (std::vector<uint32_t>{20, 20, 5}));
  EXPECT_EQ(Recorded(), 3u);
  EXPECT_EQ(NotReported(), 0u);
  EXPECT_FALSE(m_state.invoice.DetailsPending);
  ASSERT_EQ(m_dm.OpenSQL("Select Count(*) From Invoice"), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 0)), 45);
}

TEST_F(LoginUploadTest, RefusedSecondBatchAtLoginStaysPendingUntilTheNextPressUploadsAndIssues) {
  IssueOld(45, 2.5);
  m_business->RefuseNext(0x47, std::nullopt);
  m_business->RefuseNext(0x47, Gbk("第二批明细数据有误"));
  ScriptedUi script;
  LogIn(script);
  ASSERT_TRUE(m_state.taxpayer.ReaderLinked);
  EXPECT_EQ(Batches(), (std::vector<uint32_t>{20, 20}));
  EXPECT_EQ(Recorded(), 1u);
  EXPECT_EQ(NotReported(), 25u);
  EXPECT_TRUE(m_state.invoice.DetailsPending);
  bool isShown = false;
  for (const auto& m : script.Messages()) isShown |= GbkToUtf8(m.text).find("第二批明细数据有误") != std::string::npos;
  EXPECT_TRUE(isShown);

  // The next press uploads what is pending before it issues, and online
  // issuing uploads the new invoice after it.
  const QString info = IssueThroughTheForm(script, *m_frm);
  EXPECT_TRUE(info.startsWith(U("已开具发票 "))) << info.toStdString();
  EXPECT_EQ(Batches(), (std::vector<uint32_t>{20, 20, 20, 5, 1}));
  EXPECT_EQ(NotReported(), 0u);
  EXPECT_FALSE(m_state.invoice.DetailsPending);
}

// A record of an invoice in doubt that cannot be closed (a trigger holds it)
// met by a login with undeclared invoices: the login's storing and upload
// settle it first and tell why it stays, and the main window used to settle
// it again and tell the same a second time in the same run. It is told once.
TEST_F(LoginUploadTest, RecordThatCannotBeClosedIsToldOnceByTheLogin) {
  IssueOld(2, 2.5);
  desk::PendingIssue pending;
  pending.InvCode = "123456789012";
  pending.InvNo = "00000503";
  pending.Record.LineCount = "1";
  ASSERT_EQ(desk::SavePendingIssue(m_dm.ADOConnect(), pending), 0);
  ASSERT_GE(m_dm.ExeSQL("Create Trigger held Before Delete On PendingIssue "
                        "Begin Select Raise(Abort, 'the record is held'); End"),
            0);
  ScriptedUi script;
  LogIn(script);
  ASSERT_TRUE(m_state.taxpayer.ReaderLinked);
  int told = 0;
  for (const auto& m : script.Messages()) {
    const std::string text = GbkToUtf8(m.text);
    if (text.find("00000503") == std::string::npos) continue;
    ++told;
    EXPECT_NE(text.find("未能清除待确认记录"), std::string::npos) << text;
  }
  EXPECT_EQ(told, 1);
  desk::PendingIssue left;
  EXPECT_TRUE(desk::LoadPendingIssue(m_dm.ADOConnect(), left)) << "the record stays for the next press";
}

// The system's platform, but with the program's own folder in a temporary
// one that holds a stand-in wait screen.
class WaitScreenFolder : public base::platform::Platform {
 public:
  explicit WaitScreenFolder(std::string dir) : m_dir(std::move(dir)) {
    const std::string path = m_dir + "/" + desk::kLauncherFileName;
    std::ofstream(path) << "#!/bin/sh\nexec sleep 300\n";
    ::chmod(path.c_str(), 0755);
  }
  std::string ExecutableDir() override { return m_dir + "/"; }
  bool UsbSerialTtyNames(std::vector<std::string>& names) override {
    return base::platform::SystemPlatform().UsbSerialTtyNames(names);
  }
  bool SerialTtyNames(std::vector<std::string>& names) override {
    return base::platform::SystemPlatform().SerialTtyNames(names);
  }
  base::platform::EchoReply Echo(const std::string& host, int tcpPort, int timeoutMs) override {
    return base::platform::SystemPlatform().Echo(host, tcpPort, timeoutMs);
  }
  std::vector<std::string> LocalIPv4Addresses() override {
    return base::platform::SystemPlatform().LocalIPv4Addresses();
  }

 private:
  std::string m_dir;
};

// Records, for every box, whether the wait screen still ran when it opened.
class WaitScreenWatch : public ScriptedUi {
 public:
  desk::CompanionLauncher* launcher = nullptr;
  std::vector<std::pair<std::string, bool>> boxes;  // text (UTF-8), wait screen running
  desk::ui::Answer AnswerMessage(const desk::ui::MessageRequest& request) override {
    boxes.emplace_back(GbkToUtf8(request.text), launcher != nullptr && launcher->IsRunning());
    return ScriptedUi::AnswerMessage(request);
  }
};

TEST_F(LoginUploadTest, RefusedUploadAtLoginEndsTheWaitScreenBeforeItsBox) {
  IssueOld(3, 2.5);
  m_business->RefuseNext(0x47, Gbk("明细数据有误"));
  k7test::TempDir programDir;
  WaitScreenFolder platform(programDir.Path().string());
  base::platform::ScopedPlatform scoped(platform);
  WaitScreenWatch script;
  script.QueueForm(k7test::AdminLogin());
  script.QueueForm(k7test::NoticeClosed());
  m_deskServices = std::make_unique<desk::DeskServices>(m_dm, m_state, base::platform::ProgramDir());
  script.launcher = &m_deskServices->Own()->Launcher();
  // The stand-in runs: a box that did not end it would see it running.
  ASSERT_TRUE(script.launcher->Start());
  ASSERT_TRUE(script.launcher->IsRunning());
  script.launcher->End();
  m_frm = std::make_unique<desk::TFrm_Main>(*m_deskServices);
  m_frm->SetTerminate([] {});
  m_frm->show();
  ASSERT_TRUE(m_state.taxpayer.ReaderLinked);
  bool isRefusalShown = false;
  for (const auto& [text, isWaitScreenRunning] : script.boxes) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(isWaitScreenRunning) << "the box opened under the wait screen";
    isRefusalShown |= text.find("明细数据有误") != std::string::npos;
  }
  EXPECT_TRUE(isRefusalShown);
  EXPECT_TRUE(m_state.invoice.DetailsPending);
}

// An invoice left pending by an earlier run is settled at the next login,
// before anything else: the collector still waits at that number on that
// roll, so it was not issued and the workstation may issue again.
// An online issue whose record a trigger will not let go: the press tells
// why the record stays, and the upload right after it used to settle that
// record once more through the login's ending and tell the same again.
// The press tells it once and prints one paper.
TEST_F(IssueEndToEndTest, RecordAnOnlineIssueCannotCloseIsToldOnceByItsPress) {
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm, k7test::LoginNotice::Closed));
  ASSERT_GE(m_dm.ExeSQL("Create Trigger held Before Delete On PendingIssue "
                        "Begin Select Raise(Abort, 'the record is held'); End"),
            0);
  const size_t before = script.Messages().size();
  IssueThroughTheForm(script, frm);
  int told = 0;
  for (size_t i = before; i < script.Messages().size(); ++i) {
    const std::string text = GbkToUtf8(script.Messages()[i].text);
    if (text.find("00000501") != std::string::npos && text.find("未能清除待确认记录") != std::string::npos) ++told;
  }
  EXPECT_EQ(told, 1);
  ASSERT_EQ(m_dm.OpenSQL("Select Inv_No From Invoice Where Invoice_NO = '00000501'"), 1);
  const QString pdf = desk::ui::PdfFolder(base::platform::ProgramDir()) + "/" +
                      QString::fromStdString(desk::db::AsText(m_dm.Run_Query.At(0, 0))) + "-00000501.pdf";
  EXPECT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  desk::PendingIssue left;
  ASSERT_TRUE(desk::LoadPendingIssue(m_dm.ADOConnect(), left)) << "the record stays for the next press";
  EXPECT_TRUE(left.Printed);
}

TEST_F(IssueEndToEndTest, LoginSettlesTheInvoiceAPressLeftPending) {
  desk::PendingIssue pending;
  pending.InvCode = "123456789012";
  pending.InvNo = "00000501";
  pending.Record.LineCount = "1";
  ASSERT_EQ(desk::SavePendingIssue(m_dm.ADOConnect(), pending), 0);
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm, k7test::LoginNotice::Closed));
  desk::PendingIssue left;
  EXPECT_FALSE(desk::LoadPendingIssue(m_dm.ADOConnect(), left));
  bool isTold = false;
  for (const auto& m : script.Messages()) isTold |= GbkToUtf8(m.text).find("00000501）未开具") != std::string::npos;
  EXPECT_TRUE(isTold);
}

// A roll-printer trade type (0, the collector simulator's default) end to
// end: the main window caches the print settings and saves the trade type,
// so the invoice is issued, stored and printed on the roll printer, whose
// bytes arrive on a pseudo-terminal at COM3. With [Login] Calculate and
// NumPrice set, the form shows the swapped columns and derives the second
// column from the amount.
class RollEndToEndTest : public IssueEndToEndTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    IssueEndToEndTest::SetUp();
    {
      // Under the simulator's lock over the whole loop: a lock taken in the
      // loop's head alone ends before its body runs.
      auto device = m_collector.State();
      device->tradeTypeByte = 0;
      // The rolls of a roll workstation: their codes name the 76 mm roll.
      for (auto& roll : device->taxControl.rolls) roll.code = k7sim::DemoRollCode(0);
    }
    base::config::Settings settings;
    settings.Write(base::config::settings::kPrintPort, "COM3");
    settings.Write(base::config::settings::kCalculate, GetParam() ? 1 : 0);
    settings.Write(base::config::settings::kNumPrice, GetParam() ? 1 : 0);
    ::setenv("K7_COM3", m_sink.SlavePath().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("K7_COM3");
    IssueEndToEndTest::TearDown();
  }
  k7test::PtySink m_sink;
};

TEST_P(RollEndToEndTest, InvoiceIsIssuedStoredAndPrintedOnTheRoll) {
  const bool isSwappedMoneyFirst = GetParam();
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm, k7test::LoginNotice::Closed));
  EXPECT_EQ(m_state.printer.UseRollPrinter, 1);
  EXPECT_EQ(m_state.printer.PrintPortSetting, "COM3");
  EXPECT_EQ(m_state.printer.MoneyFirstEntry, isSwappedMoneyFirst);
  EXPECT_EQ(m_state.printer.SwapNumPrice, isSwappedMoneyFirst);

  script.QueueForm([](QDialog& form) {
    form.show();
    return int(QDialog::Accepted);
  });
  std::string rollBytes;
  QString numberCaption, quantityText;
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::TFrm_ServInvZMTY&>(dialog);
    form.show();
    numberCaption = Find<QLabel>(form, "lbNumber")->text();
    Find<QLineEdit>(form, "edPayUser")->setText(U("北河市某某餐饮有限公司"));
    Find<QComboBox>(form, "cbItem1")->setEditText(U("咨询服务"));
    form.cbItemExit(1);
    if (isSwappedMoneyFirst) {
      // The first column holds the price, the second the quantity, and the
      // amount gives the quantity.
      Find<QLineEdit>(form, "ednum1")->setText("150");
      Find<QLineEdit>(form, "edmoney1")->setText("300");
      form.MoneyExit(1);
      quantityText = Find<QLineEdit>(form, "edprice1")->text();
    } else {
      Find<QLineEdit>(form, "ednum1")->setText("2");
      Find<QLineEdit>(form, "edprice1")->setText("150");
      form.NumOrPriceExit(1, desk::LineField::Price);
    }
    Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
    script.QueueForm([](QDialog& dialog) {
      auto& preview = static_cast<desk::TFrm_ServPreviewZMTY&>(dialog);
      preview.show();
      preview.btnOKClick();
      return preview.result();
    });
    script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });
    std::thread reader([&] { rollBytes = m_sink.Read(1 << 20, 4000); });
    form.BtnPrtClick();
    reader.join();
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Invoice")->trigger();
  for (const auto& m : script.Messages()) {
    // The print result box is the only one expected.
    if (GbkToUtf8(m.text).find("打印") == std::string::npos) ADD_FAILURE() << GbkToUtf8(m.text);
  }
  EXPECT_EQ(numberCaption, U(isSwappedMoneyFirst ? "单价" : "数量"));
  if (isSwappedMoneyFirst) {
    EXPECT_EQ(quantityText.toDouble(), 2.0);
  }

  ASSERT_EQ(m_dm.OpenSQL("Select Invoice_Money From Invoice Where Invoice_NO = '00000501'"), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 0)), 30000);
  ASSERT_FALSE(rollBytes.empty());
  EXPECT_EQ(rollBytes.substr(0, 2), std::string("\x1B\x40", 2));  // the printer's reset comes first
  EXPECT_NE(rollBytes.find(Gbk("咨询服务")), std::string::npos) << base::text::BytesToHex(rollBytes);
  EXPECT_NE(rollBytes.find("300.00"), std::string::npos);
  EXPECT_NE(rollBytes.find("00000501"), std::string::npos);
}

// The longest payer the box takes, an 80-byte item name and a 200-byte
// taxpayer name: the preview the clerk confirms shows each whole, and the
// roll prints each of them whole. The roll used to cut the payer after 66
// bytes and the taxpayer after 74.
TEST_P(RollEndToEndTest, RollPrintsTheLongestNamesAsThePreviewShowedThem) {
  std::string payer = "A";
  while (payer.size() + 2 <= 200) payer += Gbk(payer.size() % 4 == 1 ? "付" : "款");
  payer += "Z";
  std::string item;
  for (int i = 0; i < 40; ++i) item += Gbk(i % 2 == 0 ? "甲" : "乙");
  std::string taxpayer = "B";
  while (taxpayer.size() + 2 <= 200) taxpayer += Gbk(taxpayer.size() % 4 == 1 ? "纳" : "税");
  taxpayer += "Y";
  m_collector.State()->compNameGbk = taxpayer;
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm, k7test::LoginNotice::Closed));
  ASSERT_EQ(m_state.printer.UseRollPrinter, 1);

  script.QueueForm([](QDialog& form) {
    form.show();
    return int(QDialog::Accepted);
  });
  std::string rollBytes;
  std::string shownGbk;
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::TFrm_ServInvZMTY&>(dialog);
    form.show();
    Find<QLineEdit>(form, "edPayUser")->setText(desk::ui::GbkToQString(payer));
    Find<QComboBox>(form, "cbItem1")->setEditText(desk::ui::GbkToQString(item));
    form.cbItemExit(1);
    if (GetParam()) {
      Find<QLineEdit>(form, "ednum1")->setText("150");
      Find<QLineEdit>(form, "edmoney1")->setText("300");
      form.MoneyExit(1);
    } else {
      Find<QLineEdit>(form, "ednum1")->setText("2");
      Find<QLineEdit>(form, "edprice1")->setText("150");
      form.NumOrPriceExit(1, desk::LineField::Price);
    }
    Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
    script.QueueForm([&](QDialog& dialog) {
      auto& preview = static_cast<desk::TFrm_ServPreviewZMTY&>(dialog);
      preview.show();
      for (const std::string& line : k7test::PreviewRollPaper(preview)) shownGbk += line + "\n";
      preview.btnOKClick();
      return preview.result();
    });
    script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });
    // Everything the roll is sent, however slowly it comes.
    std::atomic<bool> isPressed = false;
    std::thread reader([&] {
      for (;;) {
        const bool wasPressed = isPressed;
        const std::string more = m_sink.Read(1, 100);
        rollBytes += more;
        if (more.empty() && wasPressed) break;
      }
    });
    form.BtnPrtClick();
    isPressed = true;
    reader.join();
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Invoice")->trigger();
  for (const auto& m : script.Messages()) {
    if (GbkToUtf8(m.text).find("打印") == std::string::npos) ADD_FAILURE() << GbkToUtf8(m.text);
  }
  ASSERT_EQ(m_dm.OpenSQL("Select Invoice_Money From Invoice Where Invoice_NO = '00000501'"), 1);
  // The roll's text and the preview's as the clerk reads them: their lines
  // joined, the blanks out.
  const auto read = [](const std::string& gbk) {
    std::string text = GbkToUtf8(gbk);
    std::erase_if(text, [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
    return text;
  };
  const std::string paper = read(rollBytes);
  const std::string shown = read(shownGbk);
  ASSERT_FALSE(shown.empty()) << "the preview shows the roll's paper";
  for (const std::string& value : {payer, item, taxpayer}) {
    EXPECT_NE(shown.find(read(value)), std::string::npos) << "the preview shows it whole: " << shown;
    EXPECT_NE(paper.find(read(value)), std::string::npos) << paper;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, RollEndToEndTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MoneyFirstSwapped" : "Plain"; });

}  // namespace
