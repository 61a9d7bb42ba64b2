// Export-goods, motor-vehicle and used-car invoices whose issue answer was
// lost, against the collector simulator on either link: the invoice is kept
// in doubt, and when it is settled later (at the next login, or by the next
// press on a form that holds another sale) it is staged and printed with
// its own family print fields, never with what the form or the session
// holds by then.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FormChild.h"
#include "PdfText.h"
#include "SimSessionFixture.h"
#include "StagedInvoice.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "data/InvoiceStore.h"
#include "data/SystemValues.h"
#include "issue/DeskIssueEnv.h"
#include "issue/PendingIssueStore.h"
#include "entry/ui/FormIssueEnv.h"
#include "entry/usedcar/ui/FrmServInvZMESC.h"
#include "entry/exportgoods/ui/FrmServInvZMHW.h"
#include "entry/vehicle/ui/FrmServInvZMJDC.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/PrinterChoice.h"
#include "operations/MainWindowFlow.h"
#include "session/CommonSession.h"
#include "session/ui/SeamSessionUi.h"
#include "taxserver/InvoiceUploader.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::ui::ScriptedUi;
using desk::ui::U;
using k7test::Find;

constexpr uint8_t kWriteRecordCmd = 0x80;
constexpr uint8_t kReadBackCmd = 0x42;

void Set(QWidget& form, const char* name, const std::string& utf8) {
  if (auto* box = form.findChild<QComboBox*>(name)) {
    box->setEditText(U(utf8));
    return;
  }
  Find<QLineEdit>(form, name)->setText(U(utf8));
}

void QueueConfirmedPreview(ScriptedUi& script) {
  script.QueueForm([](QDialog& form) {
    auto& preview = static_cast<desk::TFrm_ServPreviewFamily&>(form);
    preview.show();
    preview.btnOKClick();
    return preview.result();
  });
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // TFrm_Money1
}

// One family: its form, two different sales on it, and what the first
// sale's staged row and page carry of the family's own print fields.
struct FamilyCase {
  const char* name;
  uint8_t tradeType;
  std::function<std::unique_ptr<QDialog>()> show;
  // Fills the first sale (false) or another one (true).
  std::function<void(QDialog&, bool)> fill;
  std::function<void(QDialog&)> press;
  int64_t totalFen;  // the first sale's
  // TempInvoice column and its text (UTF-8), trimmed.
  std::vector<std::pair<std::string, std::string>> columns;
  std::vector<std::string> printed;  // on the first sale's page
  std::string otherSale;             // printed only for the other sale
};

class FamilyInDoubtTest : public k7test::SimSessionTest<desk::ui::SeamSessionUi> {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    using namespace desk;
    ASSERT_NO_FATAL_FAILURE(OpenSession(5000));
    ui::SetCurrentPagePrinter(ui::kPdfPrinterName);
    Settings(m_dataRoot).Write(settings::kPdfPrinter, 1);
    ASSERT_TRUE(LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
    ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
    // The seller's block the vehicle and used-car papers print, as the
    // common lists keep it.
    ASSERT_EQ(SystemValues(*m_dm).WriteUserInfo({{"ZSL", "17"},
                                                 {"Station_NO", "0A01"},
                                                 {"StationName", Gbk("北河市税务局")},
                                                 {"Bank", Gbk("北河银行")},
                                                 {"Addr", Gbk("北河市一路1号")},
                                                 {"Tel", "0531-1234567"},
                                                 {"Account", "6222000011112222"}}),
              db::kDbOk);
    ASSERT_GE(m_dm->OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
    const std::string taxItem = db::AsText(m_dm->Run_Query.At(0, 0));
    for (const auto& [sql, params] : std::vector<std::pair<const char*, db::Params>>{
             {"INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price, Prod_Unit, TaxItemIndex) "
              "VALUES ('000123', ?, 800, ?, ?)",
              {Gbk("棉布"), Gbk("米"), taxItem}},
             {"INSERT INTO BZInfo (BZNo, BZName) VALUES ('RMB', ?)", {Gbk("人民币")}},
             {"INSERT INTO UserNameList (UserName, UserID, String1, String2) VALUES (?, ?, ?, ?)",
              {Gbk("张三"), "110101199001011234", Gbk("北河市东城区一号"), "010-12345678"}},
             {"INSERT INTO JYDW (UserName, UserADDr, UserID, UserZH, UserDH) VALUES (?, ?, ?, ?, ?)",
              {Gbk("北河拍卖行"), Gbk("北河路8号"), "91110000X", Gbk("工行 6222"), "010-1234"}},
             {"INSERT INTO CPXH (CPXH) VALUES (?)", {Gbk("解放CA1040")}},
             {"INSERT INTO CLLX (CLLX) VALUES (?)", {Gbk("轻型货车")}},
             {"INSERT INTO CDXX (CDName) VALUES (?)", {Gbk("长春")}},
         }) {
      ASSERT_GE(m_dm->ExeSQL(sql, params), 0) << sql;
    }
  }

  desk::FormServices Deps() {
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
    deps.HasForm = [](const std::string&) { return false; };
    return deps;
  }
  template <typename Form>
  std::unique_ptr<QDialog> Make() {
    auto form = std::make_unique<Form>(Deps());
    form->SetWriteTimeOut(300);
    return form;
  }

  std::vector<FamilyCase> Cases() {
    return {
        {"export goods",
         4,
         [this]() -> std::unique_ptr<QDialog> { return Make<desk::TFrm_ServInvZMHW>(); },
         [](QDialog& form, bool other) {
           Set(form, "edPayUser", other ? "NORDIC IMPORT AB" : "HANSA TRADING GMBH");
           Set(form, "edFrom", "SHANGHAI");
           Set(form, "edTo", "HAMBURG");
           Set(form, "edHTNo", "SC-2026-001");
           Set(form, "edMYFS", "FOB");
           Find<QComboBox>(form, "cbItem1")->setCurrentIndex(0);
           auto& hw = static_cast<desk::TFrm_ServInvZMHW&>(form);
           hw.cbItemExit(1);
           Set(form, "ednum1", other ? "5" : "2");
           hw.NumOrPriceExit(1, desk::LineField::Num);
           Set(form, "edUserName", "张三");
         },
         [](QDialog& form) { static_cast<desk::TFrm_ServInvZMHW&>(form).BtnPrtClick(); },
         1600,
         {{"String1", "HANSA TRADING GMBH"}, {"String3", "单价Price"}, {"String8", "数量Qty"}},
         {"HANSA TRADING GMBH", "SHANGHAI", "16.00"},
         "NORDIC"},
        {"motor vehicle",
         6,
         [this]() -> std::unique_ptr<QDialog> { return Make<desk::TFrm_ServInvZMJDC>(); },
         [](QDialog& form, bool other) {
           auto& jdc = static_cast<desk::TFrm_ServInvZMJDC&>(form);
           Set(form, "cbGHDW", other ? "北河市另一汽车公司" : "北河市某某汽车贸易有限公司");
           jdc.cbGHDWExit();
           Set(form, "cbCLLX", "轻型货车");
           Set(form, "cbCPXH", "解放CA1040");
           Set(form, "cbCDXX", "长春");
           Set(form, "edHGZH", "HG0001");
           Set(form, "edJKZM", "JK0002");
           Set(form, "edSJDH", "SJ0003");
           Set(form, "edFDJHM", other ? "FDJ99999999" : "FDJ20261216");
           Set(form, "edCJHM", other ? "LFV2A21K0E3999999" : "LFV2A21K0E3123456");
           Set(form, "edDW", "1.5");
           Set(form, "edXCRS", "3");
           Set(form, "edmoney1", other ? "50000" : "100000");
           jdc.edmoney1Exit();
           Set(form, "edUserName", "张三");
         },
         [](QDialog& form) { static_cast<desk::TFrm_ServInvZMJDC&>(form).BtnPrtClick(); },
         10000000,
         {{"String1", "17%"},
          {"String2", "85470.09元"},
          {"String4", "14529.91元"},
          {"String11", "北河市税务局"},
          {"String12", "LFV2A21K0E3123456"},
          {"String13", "FDJ20261216"}},
         {"17%", "85470.09", "14529.91", "FDJ20261216"},
         "7264.96"},
        {"used car",
         7,
         [this]() -> std::unique_ptr<QDialog> { return Make<desk::TFrm_ServInvZMESC>(); },
         [](QDialog& form, bool other) {
           auto& esc = static_cast<desk::TFrm_ServInvZMESC&>(form);
           Set(form, "CBMFMC1", other ? "赵六" : "张三");
           esc.CBMFMC1Exit();
           Set(form, "CBMFMC2", "李四");
           Set(form, "cbSFZH2", "110101198001011234");
           Set(form, "cbMFDZ2", "北河市西城区二号");
           Set(form, "cbMFDH2", "010-87654321");
           Set(form, "edCPZH", other ? "北B54321" : "北A12345");
           Set(form, "edDJZH", "110000123456");
           Set(form, "cbCLLX", "轿车");
           Set(form, "edCJHM", "LFV2A21K0A3000001");
           Set(form, "cbCPXH", "大众牌FV7160");
           Set(form, "cbCGS", "北河市车管所");
           Set(form, "edmoney1", other ? "5.55" : "9.99");
           esc.edmoney1Exit();
           Set(form, "cbPMDW", "北河拍卖行");
           esc.cbPMDWExit();
           Set(form, "edRemark", other ? "另一辆" : "一次过户");
           Set(form, "edUserName", "王五");
         },
         [](QDialog& form) { static_cast<desk::TFrm_ServInvZMESC&>(form).BtnPrtClick(); },
         999,
         {{"String1", "张三"},
          {"String2", "北河市东城区一号"},
          {"String3", "010-12345678"},
          {"String11", "一次过户"},
          {"String18", "北河拍卖行"},
          {"String20", "北河路8号"}},
         {"张三", "北A12345", "一次过户"},
         "赵六"},
    };
  }

  // The collector takes the first sale but its answer is lost and the
  // read-back fails: the invoice is left in doubt. Returns the form.
  std::unique_ptr<QDialog> LeaveInDoubt(ScriptedUi& script, const FamilyCase& c, std::string& code,
                                        std::string& number) {
    m_sim->State()->tradeTypeByte = c.tradeType;
    m_sim->State()->tradeTypeSet = true;
    m_state.taxpayer.CurTradeType = c.tradeType;
    auto form = c.show();
    form->show();
    number = CurrentNo();
    c.fill(*form, false);
    QueueConfirmedPreview(script);
    m_sim->Push(k7sim::Script{.cmd = kWriteRecordCmd, .silentAfterHandling = true});
    m_sim->Push(k7sim::Script{.cmd = kReadBackCmd, .reply = k7sim::Reply::Er(0x00010000)});
    c.press(*form);
    code = m_state.invoice.CurInvCode;
    EXPECT_EQ(Rows("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", {code, number}), 0)
        << "in doubt, nothing stored";
    desk::PendingIssue pending;
    EXPECT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
    Connect();
    return form;
  }

  // The program starts again: the session keeps nothing of the last invoice.
  void Restart() {
    m_state.invoice = desk::IssuingInvoice{};
    m_state.taxpayer.CompBank.clear();
    m_state.taxpayer.CompAddr.clear();
    m_state.taxpayer.CompTel.clear();
    m_state.taxpayer.CompAccount.clear();
    m_state.taxpayer.TaxStationName.clear();
  }

  // The settled invoice is stored once with its own total, its staged row
  // carries its family's print fields and its page prints them.
  void ExpectSettledAsItself(const FamilyCase& c, const std::string& code, const std::string& number) {
    const desk::db::Params key = {code, number};
    ASSERT_EQ(Rows("Select Invoice_Money From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
    EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), c.totalFen);
    ASSERT_EQ(m_dm->BkOpenSQL("Select Invoice_Money From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
    EXPECT_EQ(desk::db::AsInt(m_dm->BKRun_Query.At(0, 0)), c.totalFen);
    for (const auto& [column, expected] : c.columns) {
      SCOPED_TRACE(column);
      ASSERT_EQ(Rows("Select " + column + " From TempInvoice Where Invoice_NO = ?", {number}), 1);
      EXPECT_EQ(GbkToUtf8(base::text::TrimBlanks(desk::db::AsText(m_dm->Run_Query.At(0, 0)))), expected);
    }
    const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code + "-" + number) + ".pdf";
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
    for (const std::string& printed : c.printed)
      EXPECT_NE(text.find(printed), std::string::npos) << printed << "\n" << text;
    EXPECT_EQ(text.find(c.otherSale), std::string::npos) << "the other sale's\n" << text;
    desk::PendingIssue left;
    EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), left)) << "settled";
  }

  std::string CurrentNo() {
    std::string no, code;
    EXPECT_EQ(m_issuer.CurrentNo(no, code), 0);
    return no;
  }
  int Rows(const std::string& sql, const desk::db::Params& params = {}) { return m_dm->OpenSQL(sql, params); }

  desk::CollectorIssuer m_issuer;
};

TEST_P(FamilyInDoubtTest, InvoiceSettledAtTheNextLoginPrintsItsOwnFamilyFieldsOnItsOwnPage) {
  for (const FamilyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScriptedUi script;
    std::string code, number;
    { auto form = LeaveInDoubt(script, c, code, number); }
    Restart();
    // The login settles it before the trade type is read, on a session whose
    // printer is still a roll workstation's: the paper is the family's page
    // all the same.
    m_state.taxpayer.CurTradeType = 0;
    m_state.printer.UseRollPrinter = 1;
    m_state.printer.RollPaperKind = 0;
    desk::InvoiceUploader none;
    EXPECT_TRUE(desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, none));
    EXPECT_EQ(std::stoi(CurrentNo()), std::stoi(number) + 1) << "issued once";
    ExpectSettledAsItself(c, code, number);
  }
}

// The form was opened again and holds another sale of the same family: the
// press settles the old invoice with the old invoice's fields and sends
// nothing; the press after issues the new sale with its own.
TEST_P(FamilyInDoubtTest, InvoiceSettledByAPressOnAnotherSalePrintsItsOwnFamilyFields) {
  for (const FamilyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScriptedUi script;
    std::string code, number;
    { auto form = LeaveInDoubt(script, c, code, number); }
    Restart();
    m_state.taxpayer.CurTradeType = c.tradeType;
    auto form = c.show();
    form->show();
    c.fill(*form, true);
    const size_t formsBefore = script.FormsShown().size();
    c.press(*form);
    EXPECT_EQ(script.FormsShown().size(), formsBefore) << "no preview: nothing new is sent";
    EXPECT_EQ(std::stoi(CurrentNo()), std::stoi(number) + 1) << "issued once";
    ExpectSettledAsItself(c, code, number);

    QueueConfirmedPreview(script);
    c.press(*form);
    const std::string next = CurrentNo();
    ASSERT_EQ(std::stoi(next), std::stoi(number) + 2) << "the other sale is issued by the press after";
    std::string otherNo = std::to_string(std::stoi(number) + 1);
    otherNo.insert(0, 8 - otherNo.size(), '0');
    const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code + "-" + otherNo) + ".pdf";
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
    EXPECT_NE(text.find(c.otherSale), std::string::npos) << text;
  }
}

// The collector issued a family sale and its answer was lost. Before the
// press that settles it, the clerk typed another sale over the family's own
// boxes only (another contract and port, another vehicle's engine and
// chassis, another used car's frame and registration), the buyer, the goods
// and the amount left as they were. That press took the form for the one
// holding the sale it settled and cleared it: what was typed there is
// another sale, and it stays for the press after, which issues it. Nothing
// typed over, the press clears the form and the one after issues nothing.
TEST_P(FamilyInDoubtTest, SaleTypedOverTheFamilysOwnBoxesStaysWhenThePressSettlesTheOneBefore) {
  using Boxes = std::vector<std::pair<const char*, const char*>>;
  const std::vector<Boxes> typedOver = {
      {{"edHTNo", "SC-2026-002"}, {"edTo", "ROTTERDAM"}},
      {{"edFDJHM", "FDJ99999999"}, {"edCJHM", "LFV2A21K0E3999999"}},
      {{"edCJHM", "LFV2A21K0A3000002"}, {"edDJZH", "110000654321"}},
  };
  const auto text = [](QWidget& form, const char* name) {
    if (auto* box = form.findChild<QComboBox*>(name)) return box->currentText();
    return Find<QLineEdit>(form, name)->text();
  };
  const std::vector<FamilyCase> cases = Cases();
  for (size_t i = 0; i < cases.size(); ++i) {
    for (const bool isTypedOver : {true, false}) {
      const FamilyCase& c = cases[i];
      SCOPED_TRACE(std::string(c.name) + (isTypedOver ? ", another sale typed over" : ", the same sale"));
      ScriptedUi script;
      std::string code, number;
      auto form = LeaveInDoubt(script, c, code, number);
      if (isTypedOver) {
        for (const auto& [name, typed] : typedOver[i]) Set(*form, name, typed);
      }
      const size_t formsBefore = script.FormsShown().size();
      c.press(*form);
      EXPECT_EQ(script.FormsShown().size(), formsBefore) << "the settling press sends nothing";
      EXPECT_EQ(std::stoi(CurrentNo()), std::stoi(number) + 1) << "issued once";
      ExpectSettledAsItself(c, code, number);
      for (const auto& [name, typed] : typedOver[i]) {
        if (isTypedOver) {
          EXPECT_EQ(text(*form, name), U(typed)) << name << ": the sale typed there stays";
        } else {
          EXPECT_TRUE(text(*form, name).isEmpty()) << name << ": the sale settled leaves the form";
        }
      }
      if (isTypedOver) {
        QueueConfirmedPreview(script);
        c.press(*form);
        EXPECT_EQ(std::stoi(CurrentNo()), std::stoi(number) + 2) << "the sale typed over is issued by the press after";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, FamilyInDoubtTest, ::testing::Values(k7test::Link::Serial, k7test::Link::Hid),
                         k7test::LinkName);

}  // namespace
