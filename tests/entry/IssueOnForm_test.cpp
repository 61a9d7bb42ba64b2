// The general entry form's print button over the workstation's own parts:
// the collector simulator on the link, the session wrappers, the invoice
// store with both databases, the preview and the PDF printer, every box and
// form answered through the seam.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>

#include <QCheckBox>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "FormChild.h"
#include "HeldClock.h"
#include "PdfText.h"
#include "PreviewLabels.h"
#include "PtySink.h"
#include "RollPaper.h"
#include "SimSessionFixture.h"
#include "StagedInvoice.h"
#include "time/DateTime.h"
#include "core/Common.h"
#include "core/SessionState.h"
#include "core/TradeTypeProfile.h"
#include "config/Settings.h"
#include "core/ui/QtGbk.h"
#include "core/ui/SeamOperatorUi.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/UiSeam.h"
#include "issue/DeskIssueEnv.h"
#include "issue/PendingIssueStore.h"
#include "data/PendingIssueTable.h"
#include "entry/ui/FormIssueEnv.h"
#include "issue/RedLetterOriginal.h"
#include "entry/exportgoods/ui/FrmServInvZMHW.h"
#include "entry/general/ui/FrmServInvZMTY.h"
#include "entry/purchase/ui/FrmServInvZMSG.h"
#include "entry/vehicle/ui/FrmServInvZMJDC.h"
#include "masterdata/ui/FrmProdItem.h"
#include "batch/ui/FrmBatchInv.h"
#include "operations/DeskLoginServices.h"
#include "data/SystemValues.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/FrmServPreviewZMTY.h"
#include "print/PrintSetup.h"
#include "records/RecordDtlFlow.h"
#include "records/ui/SeamRecordsUi.h"
#include "print/ui/PrinterChoice.h"
#include "operations/MainWindowFlow.h"
#include "session/CommonSession.h"
#include "data/InvoiceStore.h"
#include "session/ui/SeamSessionUi.h"
#include "InvoiceBuilder.h"
#include "taxserver/NoTaxServer.h"
#include "batch/BatchIssue.h"
#include "data/BatchInvStore.h"
#include "SimDetailRecord.h"
#include "SimInvoiceRecord.h"
#include "TaxBusinessState.h"
#include "TaxServerSim.h"
#include "operations/InvoiceUploadFlow.h"
#include "taxserver/BusinessMessages.h"
#include "taxserver/Signer.h"
#include "taxserver/TaxServerClient.h"
#include "taxserver/TcpClient.h"
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSpinBox>
#include "text/Gbk.h"
#include "text/HexText.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using k7test::Find;

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::ui::ScriptedUi;

constexpr uint8_t kWriteRecordCmd = 0x80;

using desk::ui::U;

// The script of a clerk who holds no paper of an invoice the program found
// stored without the note that it was printed: asked whether to print it,
// Yes. Every other box as the script answers it.
class ClerkWithoutPaper : public ScriptedUi {
 public:
  std::vector<std::string> paperQuestions;  // UTF-8
  desk::ui::Answer AnswerMessage(const desk::ui::MessageRequest& request) override {
    const std::string text = GbkToUtf8(request.text);
    if (request.buttons == desk::ui::Buttons::YesNo && text.find("可能已打印") != std::string::npos) {
      paperQuestions.push_back(text);
      return desk::ui::Answer::Yes;
    }
    return ScriptedUi::AnswerMessage(request);
  }
};

// The seam's answers to the preview: OK, and OK to the paper confirmation
// it asks for.
void QueueConfirmedPreview(ScriptedUi& script) {
  script.QueueForm([](QDialog& form) {
    auto& preview = static_cast<desk::TFrm_ServPreviewZMTY&>(form);
    preview.show();
    preview.btnOKClick();
    return preview.result();
  });
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // TFrm_Money1
}

class IssueOnFormTest : public k7test::SimSessionTest<desk::ui::SeamSessionUi> {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    using namespace desk;
    ASSERT_NO_FATAL_FAILURE(OpenSession(m_timeOutMs));
    m_state.printer.RollPaperKind = 99;
    m_state.taxpayer.InvLineCount = 6;
    m_state.printer.NumberDecimals = 4;
    ui::SetCurrentPagePrinter(ui::kPdfPrinterName);
    Settings(m_dataRoot).Write(settings::kPdfPrinter, 1);
    // What the login leaves: the tax items, the taxpayer and the rolls.
    ASSERT_TRUE(LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
    ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
    // The collector's current number is read and lies in a roll of the main
    // roll table just rebuilt.
    ASSERT_TRUE(m_session->LoadCurInvNo()) << m_state.invoice.CurInvCode << " " << m_state.invoice.CurInvNo;
    ASSERT_TRUE(m_state.invoice.InvNoLoaded);
    ASSERT_GE(m_dm->OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
    m_taxItem = db::AsText(m_dm->Run_Query.At(0, 0));
    ASSERT_GE(m_dm->ExeSQL("INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price, Prod_Unit, "
                           "TaxItemIndex) VALUES ('000001', ?, 2550, ?, ?)",
                           {Gbk("餐费"), Gbk("份"), m_taxItem}),
              0)
        << m_dm->ADOConnect().LastError().text;
  }

  desk::FormServices Deps(uint8_t tradeType) {
    desk::FormServices deps;
    deps.Dm = &*m_dm;
    deps.State = &m_state;
    deps.DataRoot = m_dataRoot;
    deps.ReadTradeType = [tradeType](uint8_t& t) {
      t = tradeType;
      return 0;
    };
    deps.LoadUserMacInfo = [this] { return m_session->LoadUserMacInfo(); };
    deps.Session = m_session.get();
    deps.Store = m_store.get();
    deps.SessionBoxes = &m_boxes;
    deps.Business = m_business;
    deps.Uploader = m_uploader;
    return deps;
  }
  std::unique_ptr<desk::TFrm_ServInvZMTY> Show(uint8_t tradeType = 0) {
    const desk::FormServices deps = Deps(tradeType);
    auto form = tradeType == 5 ? std::make_unique<desk::TFrm_ServInvZMSG>(deps)
                               : std::make_unique<desk::TFrm_ServInvZMTY>(deps);
    form->SetWriteTimeOut(m_writeTimeOutMs);
    form->show();
    return form;
  }
  // The collector registered for the purchase trade type, and its form.
  std::unique_ptr<desk::TFrm_ServInvZMTY> ShowPurchase() {
    m_sim->State()->tradeTypeSet = false;
    EXPECT_EQ(SetTradeType(5), 0);
    m_state.taxpayer.CurTradeType = 5;
    return Show(5);
  }
  // One line of the product, `count` of them, and the header fields.
  void Fill(desk::TFrm_ServInvZMTY& form, const char* count = "2") {
    Find<QLineEdit>(form, "edPayUser")->setText(U("北河市某某餐饮有限公司"));
    Find<QComboBox>(form, "cbItem1")->setCurrentIndex(0);
    form.cbItemExit(1);
    Find<QLineEdit>(form, "ednum1")->setText(count);
    form.NumOrPriceExit(1, desk::LineField::Num);
    Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
  }
  // An 80-byte item name of its own for line n: two Latin bytes, then
  // Chinese characters.
  static std::string LongNameUtf8(size_t n) {
    static const char* const kChars[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
    std::string name = "L" + std::to_string(n % 10);
    for (size_t i = 0; i < 39; ++i) name += kChars[(i + n) % std::size(kChars)];
    return name;
  }
  // A payer of `bytes` GBK bytes: Chinese characters, a Latin letter last
  // for an odd count.
  static std::string PayerUtf8(size_t bytes) {
    std::string payer;
    for (size_t i = 0; i < bytes / 2; ++i) payer += i % 3 == 0 ? "北" : i % 3 == 1 ? "河" : "商";
    if (bytes % 2 == 1) payer += "X";
    return payer;
  }
  // The longest texts the boxes take: the payer as the clerk pastes it, an
  // 80-byte name on each of `lineCount` lines, 80 bytes in every remark the
  // form lets the clerk type.
  void FillLong(desk::TFrm_ServInvZMTY& form, size_t lineCount, size_t payerBytes = 200) {
    auto* payer = Find<QLineEdit>(form, "edPayUser");
    payer->clear();
    payer->insert(U(PayerUtf8(payerBytes).c_str()));
    ASSERT_EQ(base::text::Gbk(payer->text().toStdString()).size(), payerBytes);
    for (size_t n = 1; n <= lineCount; ++n) {
      const QString suffix = QString::number(n);
      Find<QComboBox>(form, ("cbItem" + suffix).toStdString().c_str())->setEditText(U(LongNameUtf8(n).c_str()));
      form.cbItemExit(n);
      Find<QLineEdit>(form, ("ednum" + suffix).toStdString().c_str())->setText("1");
      Find<QLineEdit>(form, ("edprice" + suffix).toStdString().c_str())->setText(QString::number(n));
      form.NumOrPriceExit(n, desk::LineField::Price);
    }
    const char* const remarks[] = {"edRemark1", "edremark2", "edremark3"};
    const char* const kRemarkChars[] = {"备", "注", "说"};
    for (size_t r = 0; r < std::size(remarks); ++r) {
      auto* edit = Find<QLineEdit>(form, remarks[r]);
      if (!edit->isEnabled() || !edit->isVisible()) continue;
      std::string text;
      for (int i = 0; i < 40; ++i) text += kRemarkChars[(static_cast<size_t>(i) + r) % 3];
      edit->setText(U(text.c_str()));
    }
    Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
  }
  // Every text the two databases hold of invoice `number` (the payer, the
  // remarks, each line's name) is on its paper, every byte of it.
  void ExpectPaperHoldsWhatIsStored(const std::string& number, size_t lineCount) {
    const std::string code = m_state.invoice.CurInvCode;
    const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code) + "-" +
                        QString::fromStdString(number) + ".pdf";
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const std::string paper = k7test::PdfDrawnTextWithoutBlanks(PDFTOTEXT_PATH, pdf);
    ASSERT_FALSE(paper.empty());
    const desk::db::Params key = {code, number};
    auto noBlanks = [](const desk::db::Value& v) {
      std::string text = GbkToUtf8(desk::db::AsText(v));
      std::erase_if(text, [](char c) { return c == ' '; });
      return text;
    };
    for (const bool isBackup : {false, true}) {
      SCOPED_TRACE(isBackup ? "backup" : "main");
      auto open = [&](const char* sql) { return isBackup ? BkRows(sql, key) : Rows(sql, key); };
      const auto& rows = isBackup ? m_dm->BKRun_Query : m_dm->Run_Query;
      ASSERT_EQ(open("Select Customer, Memo1 From Invoice Where Inv_No = ? And Invoice_NO = ?"), 1);
      std::vector<std::string> stored = {noBlanks(rows.At(0, 0)), noBlanks(rows.At(0, 1))};
      EXPECT_FALSE(stored[0].empty());
      const int storedLines = open("Select ItemCName From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ?");
      EXPECT_GE(storedLines, static_cast<int>(lineCount));
      for (int i = 0; i < storedLines; ++i) stored.push_back(noBlanks(rows.At(static_cast<size_t>(i), size_t{0})));
      for (const std::string& text : stored) EXPECT_NE(paper.find(text), std::string::npos) << text << "\n" << paper;
    }
  }
  // The preview, general or of a family, read as the clerk sees it before
  // accepting it: each data label's text (UTF-8) without its blanks and line
  // breaks; then OK and the paper confirmation.
  static void QueueReadPreview(ScriptedUi& script, std::map<std::string, std::string>& shown) {
    script.QueueForm([&shown](QDialog& form) {
      form.show();
      shown = k7test::PreviewLabelTexts(form);
      if (auto* family = dynamic_cast<desk::TFrm_ServPreviewFamily*>(&form)) {
        family->btnOKClick();
      } else {
        static_cast<desk::TFrm_ServPreviewZMTY&>(form).btnOKClick();
      }
      return form.result();
    });
    script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // TFrm_Money1
  }
  // What the clerk confirmed is the paper: the payer, the taxpayer, the
  // remarks and the name of each line read in the preview as both databases
  // hold them, whole, and each label's text is what the PDF prints.
  void ExpectPreviewIsThePaper(const std::string& number, size_t lineCount,
                               const std::map<std::string, std::string>& shown) {
    const std::string code = m_state.invoice.CurInvCode;
    const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code) + "-" +
                        QString::fromStdString(number) + ".pdf";
    const std::string paper = k7test::PdfDrawnTextWithoutBlanks(PDFTOTEXT_PATH, pdf);
    ASSERT_FALSE(paper.empty()) << pdf.toStdString();
    auto label = [&shown](const std::string& name) {
      const auto at = shown.find(name);
      return at == shown.end() ? std::string() : at->second;
    };
    auto noBlanks = [](const desk::db::Value& v) {
      std::string text = GbkToUtf8(desk::db::AsText(v));
      std::erase_if(text, [](char c) { return c == ' '; });
      return text;
    };
    const desk::db::Params key = {code, number};
    ASSERT_EQ(Rows("Select Customer, Memo1, Comp_Name From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
    struct Shown {
      const char* what;
      std::string stored;
      std::vector<std::string> labels;
    };
    std::vector<Shown> texts = {
        {"payer", noBlanks(m_dm->Run_Query.At(0, 0)), {"lbPayUser1", "lbPayUser2"}},
        {"remarks", noBlanks(m_dm->Run_Query.At(0, 1)), {"lbMark1", "lbmark2", "lbmark3"}},
        {"taxpayer", noBlanks(m_dm->Run_Query.At(0, 2)), {"lbCompname1", "lbCompname2"}},
    };
    ASSERT_GE(Rows("Select ItemCName From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ? Order By Item_NO", key),
              static_cast<int>(lineCount));
    for (size_t i = 0; i < lineCount; ++i) {
      texts.push_back({"line name", noBlanks(m_dm->Run_Query.At(i, size_t{0})), {"lbItem" + std::to_string(i + 1)}});
    }
    for (const Shown& t : texts) {
      SCOPED_TRACE(t.what);
      std::string read;
      for (const std::string& name : t.labels) {
        read += label(name);
        EXPECT_NE(paper.find(label(name)), std::string::npos) << name << ": " << label(name) << "\n" << paper;
      }
      EXPECT_EQ(read, t.stored);
    }
  }
  int Rows(const std::string& sql, const desk::db::Params& params = {}) { return m_dm->OpenSQL(sql, params); }
  int BkRows(const std::string& sql, const desk::db::Params& params = {}) { return m_dm->BkOpenSQL(sql, params); }
  std::string CurrentNo() {
    std::string no, code;
    EXPECT_EQ(m_issuer.CurrentNo(no, code), 0);
    return no;
  }
  static std::string PdfText(const QString& path) { return k7test::PdfText(PDFTOTEXT_PATH, path); }
  // A batch run over the marked rows without its pauses, as the batch form
  // starts it, through the batch form's environment (after SeamBatchEnv).
  desk::BatchEnd RunMarkedRows(desk::InvoiceUploader& uploader);

  int m_timeOutMs = 5000;
  int m_writeTimeOutMs = 0;
  desk::TaxBusiness* m_business = nullptr;
  desk::InvoiceUploader* m_uploader = nullptr;
  desk::CollectorIssuer m_issuer;
  std::string m_taxItem;
};

TEST_P(IssueOnFormTest, NormalInvoiceIsIssuedStoredTwiceAndPrintedAsPdf) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "51");
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  EXPECT_EQ(script.UnexpectedCount(), 0);

  EXPECT_EQ(CurrentNo(), "00000502") << "one number used";
  const desk::db::Params key = {m_state.invoice.CurInvCode, "00000501"};
  ASSERT_EQ(Rows("Select Check_Code, Invoice_Money, Customer From Invoice Where Inv_No = ? And Invoice_NO = ?", key),
            1);
  const std::string checkCode = desk::db::AsText(m_dm->Run_Query.At(0, 0));
  EXPECT_EQ(checkCode.size(), 24u) << "five groups of four: " << checkCode;
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 1)), 5100) << "in fen";
  EXPECT_EQ(Rows("Select * From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_EQ(BkRows("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_EQ(BkRows("Select * From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ?", key), 1);

  // The operator sees the invoice and its code; the form is ready for the next.
  EXPECT_EQ(form->InfoText(), U("已开具发票 ") + QString::fromStdString(m_state.invoice.CurInvCode) +
                                  U(" 00000501，税控码 ") + QString::fromStdString(checkCode));
  EXPECT_EQ(Find<QLabel>(*form, "lbPrtInvNo")->text(), "00000502");
  EXPECT_TRUE(Find<QLineEdit>(*form, "edPayUser")->text().isEmpty());
  EXPECT_TRUE(Find<QPushButton>(*form, "BtnPrt")->isEnabled());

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
  TInvPrtData back;
  ASSERT_EQ(m_issuer.ReadBack(m_state.invoice.CurInvCode, "00000501", back), 0);
  EXPECT_EQ(std::stoll(back.InvMoney), 5100);
  const QString pdf =
      desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(m_state.invoice.CurInvCode) + "-00000501.pdf";
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("51.00"), std::string::npos) << text;
  EXPECT_EQ(text.find("71.00"), std::string::npos) << text;
}

// The clerk chose 餐费 (25.50 under the first tax item) for two, then opened
// the catalogue from the form and moved 餐费 to another tax item at 30.00.
// Back on the form the line still shows 25.50 and 51: the invoice carries
// that product whole, its name, price, amount, tax item and number as they
// were when the line took it, in the collector's record and in both
// databases, never the shown price under the catalogue's new tax item.
TEST_P(IssueOnFormTest, CatalogueRoundTripIssuesTheLineAsTheFormShowsItNotAMixOfTwoProducts) {
  ScriptedUi script;
  desk::FormServices deps = Deps(0);
  deps.HasForm = [](const std::string& name) { return name == "TFrm_ProdItem"; };
  deps.MakeForm = [this](const std::string& name) -> std::unique_ptr<QDialog> {
    if (name != "TFrm_ProdItem") return nullptr;
    return std::make_unique<desk::TFrm_ProdItem>(Deps(0));
  };
  auto form = std::make_unique<desk::TFrm_ServInvZMTY>(deps);
  form->SetWriteTimeOut(m_writeTimeOutMs);
  form->show();
  Fill(*form);
  ASSERT_EQ(Find<QLineEdit>(*form, "edprice1")->text(), "25.50");
  ASSERT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "51");

  script.QueueForm([](QDialog& dialog) {
    auto& catalogue = dynamic_cast<desk::TFrm_ProdItem&>(dialog);
    catalogue.show();
    catalogue.BtnEdit->click();
    catalogue.dbedItem->setCurrentIndex(catalogue.dbedItem->currentIndex() == 0 ? 1 : 0);
    catalogue.DBEdit2->setText("30");
    catalogue.BtnSave->click();
    return static_cast<int>(QDialog::Rejected);
  });
  Find<QPushButton>(*form, "btnProd")->click();
  ASSERT_EQ(script.FormsShown(), std::vector<std::string>{"Frm_ProdItem"});
  ASSERT_EQ(Rows("Select TaxItemIndex, Product_Price From Product_Item Where Product_NO = '000001'"), 1);
  const std::string movedTo = desk::db::AsText(m_dm->Run_Query.At(0, 0));
  ASSERT_NE(movedTo, m_taxItem) << "the catalogue moved the product to another tax item";
  ASSERT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 1)), 3000);
  EXPECT_EQ(Find<QComboBox>(*form, "cbItem1")->currentText(), U("餐费"));
  EXPECT_EQ(Find<QLineEdit>(*form, "edprice1")->text(), "25.50");
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "51");

  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  EXPECT_EQ(script.UnexpectedCount(), 0);
  EXPECT_EQ(CurrentNo(), "00000502") << "one invoice issued";

  const desk::db::Params key = {m_state.invoice.CurInvCode, "00000501"};
  for (const bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    const char* sql =
        "Select ItemCName, ItemTaxIndex, Product_NO, Item_Price, Item_Money From Invoice_Dtl "
        "Where Inv_No = ? And Invoice_NO = ?";
    ASSERT_EQ(isBackup ? BkRows(sql, key) : Rows(sql, key), 1);
    const auto& row = isBackup ? m_dm->BKRun_Query : m_dm->Run_Query;
    EXPECT_EQ(GbkToUtf8(base::text::TrimBlanks(desk::db::AsText(row.At(0, 0)))), "餐费");
    EXPECT_EQ(desk::db::AsText(row.At(0, 1)), m_taxItem);
    EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(row.At(0, 2))), "000001");
    EXPECT_DOUBLE_EQ(desk::db::AsDouble(row.At(0, 3)), 25.5);
    EXPECT_EQ(desk::db::AsInt(row.At(0, 4)), 5100);
  }
  const auto device = m_sim->State();
  ASSERT_FALSE(device->taxControl.invoices.empty());
  const k7sim::SimInvoice& issued = device->taxControl.invoices.back();
  ASSERT_EQ(issued.fields.lines.size(), 1u);
  const k7sim::SimFieldBytes& line = issued.fields.lines[0];
  EXPECT_EQ(k7sim::FieldNumber(line, "TaxItemIndex"), static_cast<uint64_t>(std::stoi(m_taxItem, nullptr, 16)));
  EXPECT_EQ(k7sim::FieldNumber(line, "ItemPrice"), 2550u);
  EXPECT_EQ(k7sim::FieldNumber(line, "ItemMoney"), 5100u);
  EXPECT_EQ(base::text::TrimBlanks(line.at("ProductNo")), "000001");
}

// Without the PDF printer setting and without a system printer there is
// nothing to preview on: the press stops before anything is asked.
TEST_P(IssueOnFormTest, NoPrinterAtAllStopsBeforeThePreview) {
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a system printer is installed";
  base::config::Settings(m_dataRoot).Write(base::config::settings::kPdfPrinter, 0);
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  form->BtnPrtClick();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "没有检测到打印机，不能预览发票！");
  EXPECT_EQ(script.Messages()[0].icon, desk::ui::Icon::Information);
  EXPECT_EQ(script.Messages()[0].caption, desk::ui::DefaultCaption());
  EXPECT_TRUE(script.FormsShown().empty());
  EXPECT_EQ(CurrentNo(), "00000501");
}

TEST_P(IssueOnFormTest, CancelledPreviewWritesNothingAndKeepsTheForm) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  form->BtnPrtClick();
  EXPECT_EQ(CurrentNo(), "00000501");
  EXPECT_EQ(Rows("Select * From Invoice"), 0);
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "51");
  EXPECT_EQ(Find<QLineEdit>(*form, "edPayUser")->text(), U("北河市某某餐饮有限公司"));
}

TEST_P(IssueOnFormTest, TestInvoiceReachesNeitherCollectorNorDatabases) {
  base::config::Settings(m_dataRoot).Write(base::config::settings::kInvNO, "41");
  m_state.invoice.TestInvoiceMode = true;
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  EXPECT_EQ(script.UnexpectedCount(), 0);
  EXPECT_EQ(CurrentNo(), "00000501");
  EXPECT_EQ(Rows("Select * From Invoice"), 0);
  EXPECT_EQ(BkRows("Select * From Invoice"), 0);
  EXPECT_EQ(base::config::Settings(m_dataRoot).Read(base::config::settings::kInvNO), "42");
  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/999999999999-00000041.pdf";
  ASSERT_TRUE(QFile::exists(pdf));
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("00000041"), std::string::npos) << text;
  EXPECT_NE(text.find(desk::kTestTaxNo), std::string::npos) << "the taxpayer is a placeholder: " << text;
}

// A test invoice printed after a real one shows the placeholders and today,
// never the real invoice's tax-control code or issue date.
TEST_P(IssueOnFormTest, TestInvoiceAfterARealOneTakesNoneOfItsCodeOrDate) {
  std::string realCode;
  {
    ScriptedUi script;
    auto form = Show();
    Fill(*form);
    QueueConfirmedPreview(script);
    form->BtnPrtClick();
    ASSERT_EQ(Rows("Select * From Invoice"), 1);
    realCode = m_state.invoice.TaxCtrlCode;
    ASSERT_NE(realCode, desk::kTestTaxCtrlCode);
    // The collector's clock, a day away from today, marks a date taken over.
    m_state.invoice.IssueDateTime = base::time::TodayLocal() - 3;
  }
  base::config::Settings(m_dataRoot).Write(base::config::settings::kInvNO, "41");
  m_state.invoice.TestInvoiceMode = true;
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  // Today is the day of the press, which a run across midnight may end on
  // the day after it began.
  const int dayBefore = static_cast<int>(base::time::TodayLocal());
  form->BtnPrtClick();
  const int dayAfter = static_cast<int>(base::time::TodayLocal());
  EXPECT_EQ(script.UnexpectedCount(), 0);
  EXPECT_EQ(m_state.invoice.TaxCtrlCode, desk::kTestTaxCtrlCode);
  EXPECT_GE(static_cast<int>(m_state.invoice.IssueDateTime), dayBefore);
  EXPECT_LE(static_cast<int>(m_state.invoice.IssueDateTime), dayAfter);
  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/999999999999-00000041.pdf";
  ASSERT_TRUE(QFile::exists(pdf));
  const std::string text = PdfText(pdf);
  std::string grouped;
  desk::Group4Digits(realCode, grouped);
  EXPECT_EQ(text.find(realCode), std::string::npos) << text;
  EXPECT_EQ(text.find(grouped), std::string::npos) << text;
  EXPECT_EQ(Rows("Select * From Invoice"), 1) << "the test invoice is not stored";
}

TEST_P(IssueOnFormTest, TestCounterThatIsNoNumberStopsWithItsMessage) {
  base::config::Settings(m_dataRoot).Write(base::config::settings::kInvNO, "4x");
  m_state.invoice.TestInvoiceMode = true;
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "打印测试页发票号产生有误，请手工修改用户文件！");
  EXPECT_EQ(script.Messages()[0].icon, desk::ui::Icon::Warning);
  EXPECT_EQ(script.Messages()[0].caption, desk::ui::DefaultCaption());
  EXPECT_TRUE(script.FormsShown().empty());
  EXPECT_EQ(base::config::Settings(m_dataRoot).Read(base::config::settings::kInvNO), "4x") << "nothing written";
}

TEST_P(IssueOnFormTest, AmountAboveTheLimitIsRefused) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form, "150000");
  Find<QLineEdit>(*form, "edprice1")->setText("300");
  form->NumOrPriceExit(1, desk::LineField::Price);
  ASSERT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "45000000");
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "输入金额不能超过42949672.95元，请重新输入！");
  EXPECT_TRUE(script.FormsShown().empty()) << "no preview";
  EXPECT_EQ(CurrentNo(), "00000501");
}

TEST_P(IssueOnFormTest, UsedUpRollOpensRollManagementAfterPrinting) {
  Device()->rolls[0].nextNo = 600;
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  script.QueueAnswer(desk::ui::Answer::Ok);                           // the collector's "no current number"
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });  // TFrm_Invoice
  form->BtnPrtClick();
  EXPECT_EQ(Rows("Select * From Invoice Where Invoice_NO = '00000600'"), 1);
  ASSERT_FALSE(script.FormsShown().empty());
  EXPECT_EQ(script.FormsShown().back(), "TFrm_Invoice");
}

// The collector issues the invoice but its answer is lost: the form stores
// and prints the invoice read back, once, and issues nothing more.
TEST_P(IssueOnFormTest, LostAnswerIsRecoveredStoredOnceAndNotIssuedAgain) {
  for (const auto& c : k7test::LostIssueAnswers(kWriteRecordCmd)) {
    SCOPED_TRACE(c.name);
    Connect(c.timeOutMs);
    m_writeTimeOutMs = c.timeOutMs;
    const std::string before = CurrentNo();
    ScriptedUi script;
    auto form = Show();
    Fill(*form);
    QueueConfirmedPreview(script);
    m_sim->Push(c.script);
    form->BtnPrtClick();
    Connect();
    EXPECT_EQ(std::stoi(CurrentNo()), std::stoi(before) + 1);
    EXPECT_EQ(Rows("Select * From Invoice Where Invoice_NO = ?", {before}), 1);
    EXPECT_EQ(BkRows("Select * From Invoice Where Invoice_NO = ?", {before}), 1);
    bool isTold = false;
    for (const auto& m : script.Messages()) isTold |= GbkToUtf8(m.text).find("读回") != std::string::npos;
    EXPECT_TRUE(isTold) << "the operator is told the answer was lost";
  }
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

  // The original is loaded from the collector when its number is left: its
  // lines, negated, cannot be edited.
  auto reverse = [&] {
    script.QueueAnswer(desk::ui::Answer::Ok);  // "请输入需要作红冲的原发票代码与原发票号码！"
    form->btntpClick();
    ASSERT_TRUE(m_state.invoice.RedInvoiceMode);
    Find<QLineEdit>(*form, "edReturnInvNo")->setText(QString::fromStdString(code));
    Find<QLineEdit>(*form, "edReturnNo")->setText("501");
    form->edReturnNoExit();
  };
  reverse();
  EXPECT_EQ(Find<QLineEdit>(*form, "edReturnNo")->text(), "00000501");
  EXPECT_EQ(Find<QComboBox>(*form, "cbItem1")->currentText(), U("餐费"));
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "-51.00");
  EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), "-51.00");
  EXPECT_FALSE(Find<QLineEdit>(*form, "edmoney1")->isEnabled());
  EXPECT_FALSE(Find<QComboBox>(*form, "cbItem2")->isEnabled());
  EXPECT_FALSE(Find<QLineEdit>(*form, "edPayUser")->isEnabled());
  EXPECT_EQ(Find<QLineEdit>(*form, "edPayUser")->text(), QString::fromStdString(code) + " 00000501");
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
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
  const size_t formsBefore = script.FormsShown().size();
  form->BtnPrtClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "已有此发票的退票记录, 不能再次退票。");
  EXPECT_EQ(script.FormsShown().size(), formsBefore);
  EXPECT_EQ(CurrentNo(), "00000503");
}

TEST_P(IssueOnFormTest, RedLetterWithoutAnOriginalIsRefused) {
  ScriptedUi script;
  auto form = Show();
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->btntpClick();
  Find<QLineEdit>(*form, "edReturnInvNo")->setText(QString::fromStdString(m_state.invoice.CurInvCode));
  Find<QLineEdit>(*form, "edReturnNo")->setText("00000599");
  Fill(*form);
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "未找到原票记录，不能作退票！");
  EXPECT_TRUE(script.FormsShown().empty());
  EXPECT_EQ(CurrentNo(), "00000501");
}

// A key as the keyboard delivers it: to the focused control, through the
// application's filters.
bool PressKey(int key) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return false;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(focus, &press);
  return true;
}

// Makes the form the active window with the focus on `field`.
void FocusOn(QWidget& form, QWidget* field) {
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  field->setFocus();
  QApplication::processEvents();
}

// Red-letter mode on `form`, the original's code in its box and its number
// typed into the number box key by key, then Enter there, as the clerk does.
void EnterOriginalByKeys(ScriptedUi& script, desk::TFrm_ServInvZMTY& form, const std::string& code,
                         const std::string& number) {
  script.QueueAnswer(desk::ui::Answer::Ok);  // "请输入需要作红冲的原发票代码与原发票号码！"
  form.btntpClick();
  Find<QLineEdit>(form, "edReturnInvNo")->setText(QString::fromStdString(code));
  auto* box = Find<QLineEdit>(form, "edReturnNo");
  FocusOn(form, box);
  ASSERT_EQ(QApplication::focusWidget(), box) << "the offscreen platform gives the focus";
  for (const char c : number) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(box, &press);
  }
  ASSERT_TRUE(PressKey(Qt::Key_Return));
  QApplication::processEvents();
}

// The original found, its line locked, and the focus on the print button:
// the Enter that found it is not taken once more.
void ExpectOriginalFoundWithPrintFocused(desk::TFrm_ServInvZMTY& form, const std::string& number, const char* money) {
  EXPECT_EQ(Find<QLineEdit>(form, "edReturnNo")->text().toStdString(), number);
  EXPECT_EQ(Find<QLineEdit>(form, "edmoney1")->text(), money);
  EXPECT_FALSE(Find<QLineEdit>(form, "edmoney1")->isEnabled());
  QWidget* focus = QApplication::focusWidget();
  EXPECT_EQ(focus, Find<QPushButton>(form, "BtnPrt")) << (focus ? focus->objectName().toStdString() : "none");
}

// F2 on line 1 asks for the discount, by rate or by allowance; the issued
// invoice carries it as its discount row and one total everywhere.
TEST_P(IssueOnFormTest, KeysF2SetRateOrAllowanceDiscountThatTheIssuedRecordCarries) {
  const struct {
    const char* name;
    int rate;               // percent, 0: allowance
    const char* allowance;  // yuan
    const char* discount;   // the discount row's amount
    int64_t totalFen;
  } cases[] = {
      {"rate 90", 90, "0", "-5.10", 4590},
      {"allowance 5", 0, "5", "-5.00", 4600},
  };
  int issued = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUi script;
    auto form = Show();
    Fill(*form);
    QLineEdit* money = Find<QLineEdit>(*form, "edmoney1");
    FocusOn(*form, money);
    ASSERT_EQ(QApplication::focusWidget(), money) << "the offscreen platform gives the focus";
    script.QueueForm([&c](QDialog& dialog) {
      EXPECT_EQ(dialog.findChild<QGroupBox*>("Gb1")->title(), U("单品折扣"));
      if (c.rate != 0) {
        dialog.findChild<QSpinBox*>("Edit1")->setValue(c.rate);
      } else {
        dialog.findChild<QRadioButton*>("RadioButton2")->click();
        dialog.findChild<QLineEdit*>("Edit2")->setText(c.allowance);
      }
      return int(QDialog::Accepted);
    });
    ASSERT_TRUE(PressKey(Qt::Key_F2));
    ASSERT_EQ(script.FormsShown(), std::vector<std::string>{"frm_Zhekou"});
    EXPECT_EQ(Find<QLabel>(*form, "lbZhekou")->text(), U("折扣"));
    EXPECT_EQ(Find<QLabel>(*form, "lbZhekouMoney")->text(), c.discount);
    EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), QString::fromStdString(desk::FenText(c.totalFen)));

    QueueConfirmedPreview(script);
    form->BtnPrtClick();
    for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
    const std::string number = base::text::PadStr(std::to_string(501 + issued++), "0", "L", 8);
    const desk::db::Params key = {m_state.invoice.CurInvCode, number};
    ASSERT_EQ(Rows("Select Invoice_Money From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
    EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), c.totalFen);
    ASSERT_EQ(Rows("Select ItemCName, Item_Money, DtlNumber1 From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ? "
                   "Order By Item_NO",
                   key),
              2);
    EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 1)), 5100);
    EXPECT_NE(desk::db::AsDouble(m_dm->Run_Query.At(0, 2)), 0.0) << "the first line carries the discount";
    EXPECT_EQ(GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(1, 0))), "折扣");
    EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(1, 1)), c.totalFen - 5100);
    TInvPrtData back;
    ASSERT_EQ(m_issuer.ReadBack(m_state.invoice.CurInvCode, number, back), 0);
    EXPECT_EQ(std::stoll(back.InvMoney), c.totalFen) << "the collector holds the same total";
  }
}

// The hook acts only on F2 and F3 while the entry form is the active window,
// and lets every key on to its control.
TEST_P(IssueOnFormTest, KeyHookReactsOnlyWhileTheFormIsActiveAndSwallowsNothing) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QLineEdit* money = Find<QLineEdit>(*form, "edmoney1");
  FocusOn(*form, money);
  ASSERT_EQ(QApplication::focusWidget(), money);
  // F3 searches a product for the focused line.
  ASSERT_TRUE(PressKey(Qt::Key_F3));
  EXPECT_EQ(script.FormsShown(), std::vector<std::string>{"frmSelectCode"});
  // Other keys reach the edit as typed.
  money->selectAll();
  QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
  QApplication::sendEvent(money, &seven);
  EXPECT_EQ(money->text(), "7");
  // Another window active: F2 and F3 are that window's.
  QWidget other;
  QLineEdit otherEdit(&other);
  other.show();
  FocusOn(other, &otherEdit);
  ASSERT_TRUE(PressKey(Qt::Key_F2));
  ASSERT_TRUE(PressKey(Qt::Key_F3));
  EXPECT_EQ(script.FormsShown().size(), 1u);
  // F2 on line 2 does nothing; with line 2 in use F2 on line 1 is refused.
  FocusOn(*form, Find<QLineEdit>(*form, "edmoney2"));
  ASSERT_TRUE(PressKey(Qt::Key_F2));
  EXPECT_EQ(script.FormsShown().size(), 1u);
  Find<QComboBox>(*form, "cbItem2")->setCurrentIndex(0);
  form->cbItemExit(2);
  FocusOn(*form, money);
  script.QueueAnswer(desk::ui::Answer::Ok);
  ASSERT_TRUE(PressKey(Qt::Key_F2));
  EXPECT_EQ(script.FormsShown().size(), 1u);
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "有且只有第一条商品栏时才能打折！");
}

// A reversed invoice with a discount row fills line 1 and the discount row,
// nothing behind them, and is issued for its discounted total, negated.
TEST_P(IssueOnFormTest, ReversedInvoiceWithADiscountTakesItsDiscountRow) {
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  script.QueueForm([](QDialog& dialog) {
    dialog.findChild<QSpinBox*>("Edit1")->setValue(90);
    return int(QDialog::Accepted);
  });
  form->ApplyDiscount();
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  ASSERT_EQ(Rows("Select Invoice_Money From Invoice Where Invoice_NO = '00000501'"), 1);
  ASSERT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 4590);

  script.QueueAnswer(desk::ui::Answer::Ok);
  form->btntpClick();
  Find<QLineEdit>(*form, "edReturnInvNo")->setText(QString::fromStdString(m_state.invoice.CurInvCode));
  Find<QLineEdit>(*form, "edReturnNo")->setText("501");
  form->edReturnNoExit();
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "-51.00");
  EXPECT_EQ(Find<QLabel>(*form, "lbZhekou")->text(), U("折扣"));
  EXPECT_EQ(Find<QLabel>(*form, "lbZhekouMoney")->text(), "5.10");
  EXPECT_EQ(Find<QLabel>(*form, "LbZhekouNum")->text(), "0.90");
  EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), "-45.90");
  EXPECT_TRUE(Find<QComboBox>(*form, "cbItem2")->currentText().isEmpty()) << "no line is read behind the discount";
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney2")->text(), "0");

  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) {
    if (GbkToUtf8(m.text) != "请输入需要作红冲的原发票代码与原发票号码！") ADD_FAILURE() << GbkToUtf8(m.text);
  }
  ASSERT_EQ(Rows("Select Invoice_type, Invoice_Money From Invoice Where Invoice_NO = '00000502'"), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 2);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 1)), -4590);
  TInvPrtData back;
  ASSERT_EQ(m_issuer.ReadBack(m_state.invoice.CurInvCode, "00000502", back), 0);
  EXPECT_EQ(std::stoll(back.InvMoney), 4590);
}

// The tax server's side of a reversal: the download answers data the
// uploader turns into a stored invoice.
class ServerWithOriginal : public desk::NoTaxServer {
 public:
  explicit ServerWithOriginal(desk::TaxServerSession& server) : m_server(server) {}
  int IdentityVerify(const std::string&) override { return identityStatus; }
  int NetDownloadInvDetail(const TUserMacTime&, const THandoutInvoice& range) override {
    ranges.push_back(range);
    if (downloadStatus != 0) {
      m_server.ServerErrText = base::text::Gbk("发票不存在");
      return downloadStatus;
    }
    m_server.NetAnswerData = "ORIGINAL";
    return 0;
  }
  int identityStatus = 0;
  int downloadStatus = 0;
  std::vector<THandoutInvoice> ranges;

 private:
  desk::TaxServerSession& m_server;
};

class StoringUploader : public desk::InvoiceUploader {
 public:
  explicit StoringUploader(std::function<int(const std::string&)> store) : m_store(std::move(store)) {}
  int AnalyseNetData(const std::string& data) override { return m_store(data); }

 private:
  std::function<int(const std::string&)> m_store;
};

class ReversalFromServerTest : public IssueOnFormTest {
 protected:
  // The invoice the server holds: code 144001000000, number 45, 30.00 yuan
  // of an item the catalogue does not know.
  TInvPrtData Original() const {
    TInvPrtData d;
    d.InvDateTime = m_state.taxpayer.CurrUserMacTime.MacTime;
    d.InvCode = "00000000144001000000";
    d.InvNo = m_origNo;
    d.InvKind = m_origKind;
    d.InvMoney = "3000";
    d.CheckCode = "12345678901234567890";
    d.OldInvNo = "0";
    d.TradeType = m_origTradeType;
    d.Customer = base::text::Gbk("南岸贸易公司");
    d.UserName = base::text::Gbk("李四");
    d.UserDTLNO = "0";
    d.Lines = {k7test::LineBuilder(base::text::Gbk("咨询费"), "3000").TaxItem(m_taxItem).Unit(base::text::Gbk("次"))};
    d.LineCount = "1";
    return d;
  }
  void Arrange() {
    m_server = std::make_unique<ServerWithOriginal>(m_state.server);
    m_storing = std::make_unique<StoringUploader>([this](const std::string& data) {
      if (data != "ORIGINAL") return 253;
      TInvDatas list;
      list.Items.push_back(Original());
      list.Count = 1;
      return m_store->SaveFromInvData(list, desk::SessionIssuer(m_state));
    });
    m_business = m_server.get();
    m_uploader = m_storing.get();
  }
  std::unique_ptr<desk::TFrm_ServInvZMTY> ShowReversal(ScriptedUi& script, const char* code, const char* number) {
    auto form = Show();
    script.QueueAnswer(desk::ui::Answer::Ok);
    form->btntpClick();
    Find<QLineEdit>(*form, "edReturnInvNo")->setText(code);
    Find<QLineEdit>(*form, "edReturnNo")->setText(number);
    form->edReturnNoExit();
    return form;
  }
  std::unique_ptr<ServerWithOriginal> m_server;
  std::unique_ptr<StoringUploader> m_storing;
  std::string m_origNo = "00000045";
  std::string m_origKind = "01";
  std::string m_origTradeType = "0";
};

TEST_P(ReversalFromServerTest, OriginalTheCollectorLacksComesFromTheServerAndIsIssuedNegated) {
  Arrange();
  ScriptedUi script;
  auto form = ShowReversal(script, "144001000000", "45");
  for (const auto& m : script.Messages()) {
    if (GbkToUtf8(m.text) != "请输入需要作红冲的原发票代码与原发票号码！") ADD_FAILURE() << GbkToUtf8(m.text);
  }
  ASSERT_EQ(m_server->ranges.size(), 1u);
  EXPECT_EQ(m_server->ranges[0].InvCode, "144001000000");
  EXPECT_EQ(m_server->ranges[0].BeginNo, "00000045");
  EXPECT_EQ(m_server->ranges[0].EndNo, "00000045");
  EXPECT_EQ(Find<QComboBox>(*form, "cbItem1")->currentText(), U("咨询费"));
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "-30.00");
  EXPECT_EQ(Find<QLineEdit>(*form, "EDUNIT1")->text(), U("次"));
  EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), "-30.00");
  EXPECT_EQ(Find<QLineEdit>(*form, "edUserName")->text().trimmed(), U("李四"));
  EXPECT_FALSE(Find<QLineEdit>(*form, "edmoney1")->isEnabled()) << "the lines are the original's";
  EXPECT_FALSE(Find<QComboBox>(*form, "cbItem1")->isEnabled());

  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  ASSERT_EQ(Rows("Select Invoice_type, Old_NO, Old_Inv_No, Invoice_Money From Invoice Where Invoice_NO = '00000501'"),
            1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 2);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 1)), "144001000000");
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 2)), "00000045");
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 3)), -3000);
  TInvPrtData back;
  ASSERT_EQ(m_issuer.ReadBack(m_state.invoice.CurInvCode, "00000501", back), 0);
  EXPECT_EQ(back.InvKind, "02");
  EXPECT_EQ(std::stoll(back.InvMoney), 3000);
}

// Changed behind the disabled lines, the amount no longer matches the
// original's: the red-letter invoice is refused, nothing is written.
TEST_P(ReversalFromServerTest, RedLetterIsBoundedByTheOriginalsTotal) {
  Arrange();
  ScriptedUi script;
  auto form = ShowReversal(script, "144001000000", "45");
  Find<QLineEdit>(*form, "edmoney1")->setText("-60.00");
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "红字发票金额必须与原发票金额一致！");
  EXPECT_TRUE(script.FormsShown().empty());
  EXPECT_EQ(CurrentNo(), "00000501");
  // Another original typed over the loaded one is not loaded: refused too.
  Find<QLineEdit>(*form, "edmoney1")->setText("-30.00");
  Find<QLineEdit>(*form, "edReturnNo")->setText("00000046");
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "未找到原票记录，不能作退票！");
  EXPECT_EQ(CurrentNo(), "00000501");
}

TEST_P(ReversalFromServerTest, ServerRefusalOrFailedVerificationLoadsNothing) {
  const struct {
    const char* name;
    bool isVerified;
    int identityStatus;
    int downloadStatus;
    const char* message;
  } cases[] = {
      {"refused by the server", true, 0, desk::kServerRefused, "该发票不能红冲！发票不存在"},
      {"verification failed", false, desk::kServerFailed, 0, "无法从服务器取原票信息，身份验证失败！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Arrange();
    m_server->identityStatus = c.identityStatus;
    m_server->downloadStatus = c.downloadStatus;
    m_state.server.IdentityChecked = c.isVerified;
    m_state.server.ServerErrText.clear();
    m_state.invoice.RedInvoiceMode = false;  // as the main window opens the form
    ScriptedUi script;
    auto form = ShowReversal(script, "144001000000", "45");
    ASSERT_FALSE(script.Messages().empty());
    EXPECT_EQ(GbkToUtf8(script.Messages().back().text), c.message);
    EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "0");
    EXPECT_EQ(Rows("Select * From Invoice"), 0);
  }
}

// The look-up every entry form shares, without a form: each way it ends, with
// what it told the operator and whether it asked the server.
TEST_P(ReversalFromServerTest, OriginalLookUpOutcomes) {
  using desk::RedLetterOutcome;
  enum Source { kCollector, kServer };
  using Self = std::remove_reference_t<decltype(*this)>;
  const struct {
    const char* name;
    Source source;
    void (*arrange)(Self&);
    RedLetterOutcome outcome;
    const char* message;  // the last box, empty for none
    bool isInform = false;
  } cases[] = {
      {"held by the collector", kCollector, [](Self&) {}, RedLetterOutcome::Found, ""},
      {"from the server", kServer, [](Self&) {}, RedLetterOutcome::Found, ""},
      {"no server", kServer, [](Self& t) { t.m_business = nullptr; }, RedLetterOutcome::Cleared, "该发票不能红冲！"},
      {"identity refused", kServer,
       [](Self& t) {
         t.m_state.server.IdentityChecked = false;
         t.m_server->identityStatus = desk::kServerFailed;
       },
       RedLetterOutcome::ServerUnverified, "无法从服务器取原票信息，身份验证失败！", true},
      {"download refused", kServer, [](Self& t) { t.m_server->downloadStatus = desk::kServerRefused; },
       RedLetterOutcome::Cleared, "该发票不能红冲！发票不存在"},
      {"data that does not analyse", kServer,
       [](Self& t) {
         t.m_storing = std::make_unique<StoringUploader>([](const std::string&) { return 253; });
         t.m_uploader = t.m_storing.get();
       },
       RedLetterOutcome::Cleared, ""},
      {"analysed but not stored", kServer,
       [](Self& t) {
         t.m_storing = std::make_unique<StoringUploader>([](const std::string&) { return 0; });
         t.m_uploader = t.m_storing.get();
       },
       RedLetterOutcome::NotFoundLocally, ""},
      {"of another trade type", kServer, [](Self& t) { t.m_origTradeType = "3"; }, RedLetterOutcome::WrongTradeType,
       "需要红冲的发票与当前发票种类不一致！\r，请切换回与红冲发票一致的票种后，再操作"},
      {"a voided original", kServer, [](Self& t) { t.m_origKind = "03"; }, RedLetterOutcome::NotNormal,
       "该票是非正常票，不能退票！"},
  };
  int serverNo = 45;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case asks for an invoice of its own: what one stored is not there
    // for the next.
    const std::string ownNo = std::to_string(++serverNo);
    m_origNo = std::string(8 - ownNo.size(), '0') + ownNo;
    Arrange();
    m_origKind = "01";
    m_origTradeType = "0";
    m_state.server.IdentityChecked = true;
    m_state.server.ServerErrText.clear();
    m_state.invoice.OrigInvFound = false;
    c.arrange(*this);
    std::string code = "144001000000", number = ownNo;
    if (c.source == kCollector) {
      ScriptedUi issuing;
      auto form = Show();
      Fill(*form);
      QueueConfirmedPreview(issuing);
      form->BtnPrtClick();
      code = m_state.invoice.CurInvCode;
      number = "501";
    }
    ScriptedUi script;
    std::vector<std::string> warnings, informations;
    std::vector<std::string> asked;
    desk::RedLetterUi boxes;
    boxes.Warn = [&](const std::string& t) { warnings.push_back(GbkToUtf8(t)); };
    boxes.Inform = [&](const std::string& t) { informations.push_back(GbkToUtf8(t)); };
    boxes.AskingServer = [&](const std::string& padded, const std::string& typed) {
      asked.push_back(padded + "|" + typed);
    };
    desk::InvoiceUploader none;
    desk::RedLetterOriginal lookup(m_state, m_dm->ADOConnect(), m_session.get(), m_business,
                                   m_uploader != nullptr ? *m_uploader : none, boxes);
    const size_t downloadsBefore = m_server->ranges.size();
    const desk::RedLetterLookup found = lookup.Find(" " + code.substr(code.find_first_not_of('0')) + " ", number);
    EXPECT_EQ(found.outcome, c.outcome);
    EXPECT_EQ(found.code, code) << "padded to 12";
    EXPECT_EQ(found.number, std::string(8 - number.size(), '0') + number);
    const std::vector<std::string>& shown = c.isInform ? informations : warnings;
    if (*c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], c.message);
    } else {
      EXPECT_TRUE(warnings.empty() && informations.empty());
    }
    if (c.source == kCollector) {
      EXPECT_TRUE(asked.empty());
      EXPECT_EQ(m_server->ranges.size(), downloadsBefore) << "the server is not asked";
    } else {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0], code + "|" + number);
    }
    if (c.outcome == RedLetterOutcome::Found) {
      EXPECT_TRUE(m_state.invoice.OrigInvFound);
      EXPECT_EQ(found.original.Invoice_Type, 1);
      ASSERT_FALSE(found.original.Lines.empty());
      EXPECT_NE(found.original.Invoice_MoneyFen, 0);
    }
    m_business = nullptr;
    m_uploader = nullptr;
  }
}

// The original from the tax-server simulator: the workstation's own
// download and the uploader that stores it, signed by the collector's card.
class QuietServerUi : public desk::ServerUi {
 public:
  void Box(const std::string& textGbk, const std::string&, desk::BoxIcon) override {
    boxes.push_back(GbkToUtf8(textGbk));
  }
  bool Ask(const std::string&, const std::string&) override { return false; }
  void SetBusy(bool) override {}
  void CloseWaitScreen() override {}
  void SetIdentityTimerEnabled(bool) override {}
  std::vector<std::string> boxes;
};

constexpr desk::ExchangeTiming kQuickServer{
    .connectTimeoutMs = 2000, .afterSendPauseMs = 0, .answerWaitMs = 2000, .retryPauseMs = 5, .maxRetries = 10};

class ReversalFromTaxServerSimTest : public IssueOnFormTest {
 protected:
  void SetUp() override {
    IssueOnFormTest::SetUp();
    ASSERT_EQ(GetUserMacTime(m_state.taxpayer.CurrUserMacTime), 0);
    m_tax.AddCard(m_state.taxpayer.CurrUserMacTime.CardNo, std::string(k7sim::kTestCardKey));
    ASSERT_TRUE(m_tax.Start());
    base::config::Settings settings(m_dataRoot);
    settings.Write(base::config::settings::kTaxServerHost, "127.0.0.1");
    settings.Write(base::config::settings::kTaxServerPort, std::to_string(m_tax.Port()));
    desk::SetServerAddr(m_state.server);
    m_state.server.IdentityChecked = false;
    m_commands = std::make_unique<desk::TaxBusinessClient>(m_client, m_state.server);
    m_flow =
        std::make_unique<desk::InvoiceUploadFlow>(m_state, *m_dm, *m_commands, *m_store, m_serverUi, [](uint8_t& t) {
          t = 0;
          return 0;
        });
    m_business = m_commands.get();
    m_uploader = m_flow.get();
  }

  k7sim::TaxServerSim m_tax;
  std::shared_ptr<k7sim::TaxBusinessState> m_taxState = k7sim::RegisterTaxHandlers(m_tax);
  desk::TcpClient m_tcp;
  desk::CollectorSigner m_signer;
  QuietServerUi m_serverUi;
  desk::TaxServerClient m_client{m_state.server, m_tcp, m_signer, m_serverUi, kQuickServer};
  std::unique_ptr<desk::TaxBusinessClient> m_commands;
  std::unique_ptr<desk::InvoiceUploadFlow> m_flow;
};

TEST_P(ReversalFromTaxServerSimTest, OriginalDownloadedFromTheServerIsReversedForItsTotal) {
  k7sim::SimDetailInvoice original;
  original.packedTime = (2026u << 20) | (3u << 16) | (14u << 11) | (10u << 6) | 30u;
  original.invNo = 45;
  original.moneyFen = 3000;
  original.checkCode = std::string(8, '\x11');
  original.invCode = "00000000144001000000";
  original.payer = "South Bank Trading";
  original.drawer = "Clerk";
  original.extType = k7sim::SimExtType::Other;
  for (const auto& [name, width] : k7sim::SimExtLayout(original.extType)) {
    original.ext.push_back({name, name == "TradeType" ? "00" : ""});
  }
  original.lines = {{"Consulting", 0, 1, 3000, 3000, 1}};
  m_taxState->SetDownloadInvoices({original});

  ScriptedUi script;
  auto form = Show();
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->btntpClick();
  Find<QLineEdit>(*form, "edReturnInvNo")->setText("144001000000");
  Find<QLineEdit>(*form, "edReturnNo")->setText("45");
  form->edReturnNoExit();
  for (const std::string& box : m_serverUi.boxes) ADD_FAILURE() << box;
  const auto downloads = m_taxState->Received(0x71);
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0].invCode, "00000000144001000000");
  EXPECT_EQ(downloads[0].beginNo, 45u);
  EXPECT_EQ(downloads[0].endNo, 45u);
  EXPECT_EQ(Find<QComboBox>(*form, "cbItem1")->currentText(), "Consulting");
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "-30.00");
  EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), "-30.00");
  EXPECT_FALSE(Find<QLineEdit>(*form, "edmoney1")->isEnabled());
  // The drawer the original names, typed where the download left it empty.
  if (Find<QLineEdit>(*form, "edUserName")->text().trimmed().isEmpty()) {
    Find<QLineEdit>(*form, "edUserName")->setText(U("张三"));
  }

  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) {
    if (GbkToUtf8(m.text) != "请输入需要作红冲的原发票代码与原发票号码！") ADD_FAILURE() << GbkToUtf8(m.text);
  }
  ASSERT_EQ(Rows("Select Invoice_type, Old_NO, Old_Inv_No, Invoice_Money From Invoice Where Invoice_NO = '00000501'"),
            1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 2);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 2)), "00000045");
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 3)), -3000);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, ReversalFromTaxServerSimTest, ::testing::Values(k7test::Link::Serial),
                         k7test::LinkName);

INSTANTIATE_TEST_SUITE_P(BothLinks, ReversalFromServerTest, ::testing::Values(k7test::Link::Serial), k7test::LinkName);

// The purchase form's preview: OK, and OK to the paper confirmation.
void QueueConfirmedFamilyPreview(ScriptedUi& script) {
  script.QueueForm([](QDialog& form) {
    auto& preview = static_cast<desk::TFrm_ServPreviewFamily&>(form);
    EXPECT_EQ(preview.objectName(), "Frm_ServPreviewZMSG");
    preview.show();
    preview.btnOKClick();
    return preview.result();
  });
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // TFrm_Money1
}

TEST_P(IssueOnFormTest, PurchaseInvoiceCarriesItsCategoryAndSellerAndIsReversedOnce) {
  ScriptedUi script;
  auto form = ShowPurchase();
  EXPECT_EQ(form->objectName(), "Frm_ServInvZMSG");
  EXPECT_TRUE(form->windowTitle().endsWith(U(" (收购业210*139.7)"))) << form->windowTitle().toStdString();
  auto* category = Find<QComboBox>(*form, "cbSGLB");
  ASSERT_EQ(category->count(), 3);
  EXPECT_EQ(category->currentIndex(), 0);
  Fill(*form);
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
  EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(m_dm->Run_Query.At(0, 1))), "370101199001011234");
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 2)), 5100);
  ASSERT_EQ(BkRows(query, key), 1);
  EXPECT_EQ(desk::db::AsText(m_dm->BKRun_Query.At(0, 0)), "0001");
  // The paper prints the category's text from the staged row.
  ASSERT_EQ(Rows("Select String13 From TempInvoice"), 1);
  EXPECT_EQ(GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(0, 0))), "农产品收购");
  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("农产品收购"), std::string::npos) << text;

  // Reversed: the negated total under the original's code and number.
  auto reverse = [&] {
    script.QueueAnswer(desk::ui::Answer::Ok);
    form->btntpClick();
    Find<QLineEdit>(*form, "edReturnInvNo")->setText(QString::fromStdString(code));
    Find<QLineEdit>(*form, "edReturnNo")->setText("501");
    form->edReturnNoExit();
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
  EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(m_dm->Run_Query.At(0, 1))), "370101199001011234");
  ASSERT_EQ(Rows("Select Invoice_type, Old_NO, Old_Inv_No, Invoice_Money From Invoice Where Invoice_NO = '00000502'"),
            1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 2);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 1)), code);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 2)), "00000501");
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 3)), -5100);
  reverse();
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "已有此发票的退票记录, 不能再次退票。");
  EXPECT_EQ(CurrentNo(), "00000503");
}

// Enter in the original's number finds it and leaves the focus on the print
// button, on the general form and the purchase form alike.
TEST_P(IssueOnFormTest, EnterInTheOriginalsNumberFocusesPrintInsteadOfTheCodeAgain) {
  for (const uint8_t tradeType : {uint8_t{0}, uint8_t{3}, uint8_t{5}}) {
    SCOPED_TRACE("trade type " + std::to_string(tradeType));
    m_sim->State()->tradeTypeSet = false;
    ASSERT_EQ(SetTradeType(tradeType), 0);
    m_state.taxpayer.CurTradeType = tradeType;
    ScriptedUi script;
    auto form = Show(tradeType);
    Fill(*form);
    if (tradeType == 5) {
      Find<QComboBox>(*form, "cbSGLB")->setCurrentIndex(1);
      QueueConfirmedFamilyPreview(script);
    } else {
      QueueConfirmedPreview(script);
    }
    const std::string number = CurrentNo();
    form->BtnPrtClick();
    ASSERT_EQ(CurrentNo(), base::text::PadStr(std::to_string(std::stoi(number) + 1), "0", "L", 8));
    ASSERT_NO_FATAL_FAILURE(EnterOriginalByKeys(script, *form, m_state.invoice.CurInvCode, number));
    ExpectOriginalFoundWithPrintFocused(*form, number, "-51.00");
    m_state.invoice.RedInvoiceMode = false;
    m_state.invoice.OrigInvFound = false;
    for (const auto& m : script.Messages()) SCOPED_TRACE(GbkToUtf8(m.text));
    EXPECT_EQ(script.UnexpectedCount(), 0);
  }
}

TEST_P(IssueOnFormTest, PurchaseInvoiceWithoutACategoryIsRefused) {
  ScriptedUi script;
  auto form = ShowPurchase();
  Fill(*form);
  Find<QComboBox>(*form, "cbSGLB")->setCurrentIndex(-1);
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "收购类别不能为空！");
  EXPECT_TRUE(script.FormsShown().empty()) << "no preview";
  EXPECT_EQ(CurrentNo(), "00000501");
}

// The checks of the print button on the purchase form, each refusing with
// its message before anything reaches the collector, in their order: where
// two fail, the earlier one speaks.
TEST_P(IssueOnFormTest, PurchaseFormChecksRunInTheirOrder) {
  ASSERT_GE(m_dm->ExeSQL("INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price, Prod_Unit, "
                         "TaxItemIndex) VALUES ('000009', ?, 100, ?, '99')",
                         {Gbk("无税目品"), Gbk("件")}),
            0);
  using Form = desk::TFrm_ServInvZMTY;
  using Self = std::remove_reference_t<decltype(*this)>;
  const struct {
    const char* name;
    void (*arrange)(Self&, Form&);
    const char* message;  // empty: no box, the preview opens
    const char* focus;    // the control the operator is sent to, empty: none moved
  } cases[] = {
      {"total 0", [](Self& t, Form& f) { t.Fill(f, "0"); }, "开票金额不能等于0！", "edmoney1"},
      {"no drawer",
       [](Self& t, Form& f) {
         t.Fill(f);
         Find<QLineEdit>(f, "edUserName")->setText("  ");
       },
       "开票人名称不能为空！", "edUserName"},
      {"no category",
       [](Self& t, Form& f) {
         t.Fill(f);
         Find<QComboBox>(f, "cbSGLB")->setCurrentIndex(-1);
       },
       "收购类别不能为空！", "cbSGLB"},
      {"drawer before category",
       [](Self& t, Form& f) {
         t.Fill(f);
         Find<QComboBox>(f, "cbSGLB")->setCurrentIndex(-1);
         Find<QLineEdit>(f, "edUserName")->clear();
       },
       "开票人名称不能为空！", "edUserName"},
      {"total before category",
       [](Self& t, Form& f) {
         t.Fill(f, "0");
         Find<QComboBox>(f, "cbSGLB")->setCurrentIndex(-1);
       },
       "开票金额不能等于0！", "edmoney1"},
      {"red letter without the original's number",
       [](Self& t, Form& f) {
         ScriptedUi inner;
         inner.QueueAnswer(desk::ui::Answer::Ok);
         f.btntpClick();
         t.Fill(f);
         Find<QLineEdit>(f, "edReturnNo")->clear();
       },
       "请输入原票代码和号码！", "edReturnNo"},
      {"red letter: the category refuses without moving the focus",
       [](Self& t, Form& f) {
         ScriptedUi inner;
         inner.QueueAnswer(desk::ui::Answer::Ok);
         f.btntpClick();
         t.Fill(f);
         Find<QLineEdit>(f, "edReturnNo")->clear();
         Find<QComboBox>(f, "cbSGLB")->setCurrentIndex(-1);
       },
       "收购类别不能为空！", ""},
      {"the limit itself",
       [](Self& t, Form& f) {
         t.Fill(f, "1");
         Find<QLineEdit>(f, "edprice1")->setText("42949672.95");
         f.NumOrPriceExit(1, desk::LineField::Price);
       },
       "", ""},
      {"a fen above the limit",
       [](Self& t, Form& f) {
         t.Fill(f, "1");
         Find<QLineEdit>(f, "edprice1")->setText("42949672.96");
         f.NumOrPriceExit(1, desk::LineField::Price);
       },
       "输入金额不能超过42949672.95元，请重新输入！", ""},
      {"a tax item the table lacks",
       [](Self& t, Form& f) {
         t.Fill(f);
         auto* item = Find<QComboBox>(f, "cbItem1");
         item->setCurrentIndex(item->findText(U("无税目品")));
         f.cbItemExit(1);
         Find<QLineEdit>(f, "ednum1")->setText("2");
         f.NumOrPriceExit(1, desk::LineField::Num);
       },
       "项目索引<99>错误，不能开票！", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_state.invoice.RedInvoiceMode = false;
    ScriptedUi script;
    auto form = ShowPurchase();
    c.arrange(*this, *form);
    QWidget* focusBefore = form->focusWidget();
    if (*c.message) {
      script.QueueAnswer(desk::ui::Answer::Ok);
    } else {
      script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });  // the preview, cancelled
    }
    form->BtnPrtClick();
    if (*c.message) {
      ASSERT_FALSE(script.Messages().empty());
      EXPECT_EQ(GbkToUtf8(script.Messages().back().text), c.message);
      EXPECT_TRUE(script.FormsShown().empty()) << "no preview";
    } else {
      for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
      EXPECT_EQ(script.FormsShown().size(), 1u) << "the preview opened";
    }
    QWidget* focus = form->focusWidget();
    if (*c.focus) {
      ASSERT_NE(focus, nullptr);
      EXPECT_EQ(focus->objectName(), c.focus);
    } else if (focus != nullptr && focus != focusBefore) {
      EXPECT_NE(focus->objectName(), "cbSGLB");
      EXPECT_NE(focus->objectName(), "edmoney1");
    }
    EXPECT_EQ(CurrentNo(), "00000501");
    EXPECT_EQ(Rows("Select * From Invoice"), 0);
  }
}

TEST_P(IssueOnFormTest, PurchaseCategoryIsSelectedAgainNextTime) {
  {
    ScriptedUi script;
    auto form = ShowPurchase();
    Find<QComboBox>(*form, "cbSGLB")->setCurrentIndex(2);
  }
  EXPECT_EQ(base::config::Settings(m_dataRoot).Read(base::config::settings::kSGLB), 2);
  ScriptedUi script;
  auto form = ShowPurchase();
  EXPECT_EQ(Find<QComboBox>(*form, "cbSGLB")->currentIndex(), 2);
}

// What the collector records whole prints whole: on the general page, the
// small page and the purchase page, a 200-byte payer, 80-byte remarks and
// an 80-byte name on every line read back from the PDF, every byte that both
// databases hold.
TEST_P(IssueOnFormTest, LongestTextsTheBoxesTakePrintWholeOnEachGeneralPaper) {
  for (const uint8_t tradeType : {uint8_t{3}, uint8_t{13}, uint8_t{5}}) {
    SCOPED_TRACE(static_cast<int>(tradeType));
    ScriptedUi script;
    m_sim->State()->tradeTypeSet = false;
    ASSERT_EQ(SetTradeType(tradeType), 0);
    m_state.taxpayer.CurTradeType = tradeType;
    auto form = Show(tradeType);
    const auto lineCount = static_cast<size_t>(m_state.taxpayer.InvLineCount);
    ASSERT_NO_FATAL_FAILURE(FillLong(*form, lineCount));
    const std::string number = CurrentNo();
    if (tradeType == 5) {
      QueueConfirmedFamilyPreview(script);
    } else {
      QueueConfirmedPreview(script);
    }
    form->BtnPrtClick();
    for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
    ExpectPaperHoldsWhatIsStored(number, lineCount);
  }
}

// The preview the clerk confirms shows the longest texts the boxes take as
// each general paper and the purchase paper print them: whole, as the PDF
// holds them.
TEST_P(IssueOnFormTest, PreviewOfTheLongestTextsIsWhatEachGeneralPaperPrints) {
  for (const uint8_t tradeType : {uint8_t{3}, uint8_t{13}, uint8_t{5}}) {
    SCOPED_TRACE(static_cast<int>(tradeType));
    ScriptedUi script;
    m_sim->State()->tradeTypeSet = false;
    ASSERT_EQ(SetTradeType(tradeType), 0);
    m_state.taxpayer.CurTradeType = tradeType;
    auto form = Show(tradeType);
    const auto lineCount = static_cast<size_t>(m_state.taxpayer.InvLineCount);
    ASSERT_NO_FATAL_FAILURE(FillLong(*form, lineCount));
    const std::string number = CurrentNo();
    std::map<std::string, std::string> shown;
    QueueReadPreview(script, shown);
    form->BtnPrtClick();
    for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
    ASSERT_FALSE(shown.empty()) << "the preview was shown";
    ExpectPreviewIsThePaper(number, lineCount, shown);
  }
}

// The roll's preview was the page's picture: an 80-byte name cut after 20
// characters and a 200-byte payer on one line, so wide that the prices and
// the total lay beyond the window's right edge at 1024x768. The preview the
// clerk confirms is the roll's own paper: line for line what the roll then
// prints of the longest texts the boxes take (the tax-control code comes
// with the issue), on the 76 mm roll of trade type 0 and the 57 mm roll of
// 11, every line of it in view in the window at 1024x768.
TEST_P(IssueOnFormTest, RollPreviewIsTheRollsPaperLineForLineWholeInViewAt1024) {
  k7test::PtySink roll;
  ASSERT_FALSE(roll.SlavePath().empty());
  ::setenv("K7_COM7", roll.SlavePath().c_str(), 1);
  // One day for the collector's clock as the preview reads it and as the
  // issue stamps the invoice.
  k7sim::HoldClock(*m_sim->State(), k7test::SimTimeOf(k7test::NoonOfToday()));
  const QRect screen(0, 0, 1024, 728);
  for (const uint8_t tradeType : {uint8_t{0}, uint8_t{11}}) {
    SCOPED_TRACE(static_cast<int>(tradeType));
    // The collector of this trade type with rolls of its own paper, and the
    // session as the login leaves it for them.
    m_sim->State()->tradeTypeByte = tradeType;
    m_sim->State()->tradeTypeSet = true;
    for (auto& r : m_sim->State()->taxControl.rolls) r.code = k7sim::DemoRollCode(tradeType);
    uint8_t read = 0xEE;
    ASSERT_EQ(GetTradeType(read), 0);
    ASSERT_EQ(read, tradeType);
    const desk::TradeTypeProfile& profile = desk::TradeTypeProfileOf(tradeType);
    m_state.taxpayer.CurTradeType = tradeType;
    m_state.taxpayer.InvLineCount = profile.lineCount.value_or(6);
    desk::CacheStartupPrintSettings(m_state, m_dataRoot);
    m_state.printer.UseRollPrinter = 1;
    m_state.printer.RollPaperKind = profile.rollPaperKind;
    m_state.printer.PrintPortSetting = "COM7";
    ASSERT_TRUE(m_session->LoadUserMacInfo());
    ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
    ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
    ASSERT_TRUE(m_session->LoadCurInvNo());

    ScriptedUi script;
    auto form = Show(tradeType);
    const auto lineCount = static_cast<size_t>(m_state.taxpayer.InvLineCount);
    ASSERT_NO_FATAL_FAILURE(FillLong(*form, lineCount));
    std::vector<std::string> shown;
    script.QueueForm([&](QDialog& preview) {
      preview.show();
      QApplication::processEvents();
      desk::ui::FitWindowInto(preview, screen);
      QApplication::processEvents();
      shown = k7test::PreviewRollPaper(preview);
      EXPECT_TRUE(screen.contains(preview.frameGeometry()));
      const auto* paper = preview.findChild<QLabel*>("RollPaper");
      const auto* scroll = preview.findChild<QScrollArea*>("PaperScroll");
      EXPECT_NE(paper, nullptr);
      EXPECT_NE(scroll, nullptr);
      if (paper != nullptr && scroll != nullptr) {
        // Every line lies within the paper, and the paper within the view
        // and the window: nothing to scroll to.
        const QFontMetrics metrics(paper->font());
        for (const QString& line : paper->text().split('\n'))
          EXPECT_LE(metrics.horizontalAdvance(line), paper->contentsRect().width()) << line.toStdString();
        EXPECT_LE(metrics.lineSpacing() * static_cast<int>(shown.size()), paper->contentsRect().height());
        const QRect inView(paper->mapTo(scroll->viewport(), QPoint(0, 0)), paper->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inView))
            << inView.width() << "x" << inView.height() << " in " << scroll->viewport()->width() << "x"
            << scroll->viewport()->height();
        const QRect inWindow(paper->mapTo(&preview, QPoint(0, 0)), paper->size());
        EXPECT_TRUE(preview.rect().contains(inWindow));
      }
      static_cast<desk::TFrm_ServPreviewZMTY&>(preview).btnOKClick();
      return preview.result();
    });
    script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // TFrm_Money1
    std::string bytes;
    std::atomic<bool> isDone{false};
    std::thread reader([&] {
      for (;;) {
        const bool isLast = isDone.load();
        const std::string part = roll.Read(1 << 20, 100);
        bytes += part;
        if (isLast && part.empty()) return;
      }
    });
    const std::string number = CurrentNo();
    form->BtnPrtClick();
    isDone = true;
    reader.join();
    for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
    ASSERT_EQ(Rows("Select * From Invoice Where Invoice_NO = ?", {number}), 1);

    const std::vector<std::string> paper = k7test::RollPaperOfBytes(bytes);
    ASSERT_FALSE(shown.empty()) << "the preview shows the roll's paper";
    ASSERT_EQ(shown.size(), paper.size());
    const std::string checkCaption = Gbk("防伪码：");
    for (size_t i = 0; i < paper.size(); ++i) {
      SCOPED_TRACE(GbkToUtf8(paper[i]));
      if (shown[i] == checkCaption) {
        EXPECT_EQ(paper[i].rfind(checkCaption, 0), 0u);
        EXPECT_GT(paper[i].size(), checkCaption.size()) << "the roll prints the code the issue gave";
      } else {
        EXPECT_EQ(GbkToUtf8(shown[i]), GbkToUtf8(paper[i]));
      }
    }
  }
}

// A print setup that narrowed the payer's item below what the payer needs
// even at the smallest size: the preview tells it, naming the item, before
// the collector is asked for anything, and the clerk may still turn back.
TEST_P(IssueOnFormTest, NarrowedItemIsToldAtThePreviewBeforeAnythingIsIssued) {
  constexpr uint8_t kTradeType = 3;
  ScriptedUi script;
  m_sim->State()->tradeTypeSet = false;
  ASSERT_EQ(SetTradeType(kTradeType), 0);
  m_state.taxpayer.CurTradeType = kTradeType;
  ASSERT_GE(m_dm->ExeSQL("UPDATE PrintItemInfo SET FieldWidth = 20 WHERE TradeType = 3 AND FieldName = 'Customer'"), 0);
  auto form = Show(kTradeType);
  ASSERT_NO_FATAL_FAILURE(FillLong(*form, 1));
  std::vector<std::string> toldWhileShown;
  size_t issuedWhileShown = 99;
  script.QueueForm([&](QDialog& preview) {
    preview.show();
    for (const auto& m : script.Messages()) toldWhileShown.push_back(GbkToUtf8(m.text));
    issuedWhileShown = m_sim->Invoices().size();
    return int(QDialog::Rejected);
  });
  form->BtnPrtClick();
  ASSERT_EQ(toldWhileShown.size(), 1u);
  EXPECT_NE(toldWhileShown[0].find("付款单位"), std::string::npos) << toldWhileShown[0];
  EXPECT_EQ(issuedWhileShown, 0u);
  EXPECT_EQ(CurrentNo(), "00000501") << "turned back: nothing issued";
  EXPECT_EQ(Rows("Select * From Invoice"), 0);
}

// The seller's number goes with the seller: after an issue the form holds no
// number, and an invoice to the next seller, whose number the clerk never
// typed, carries none to the collector, the two databases or the paper.
TEST_P(IssueOnFormTest, SellersNumberIsEmptiedAfterEachIssue) {
  ScriptedUi script;
  auto form = ShowPurchase();
  Fill(*form);
  Find<QLineEdit>(*form, "edNO")->setText("370101199001011234");
  QueueConfirmedFamilyPreview(script);
  form->BtnPrtClick();
  ASSERT_EQ(Rows("Select String10 From Invoice Where Invoice_NO = '00000501'"), 1);
  ASSERT_EQ(base::text::TrimBlanks(desk::db::AsText(m_dm->Run_Query.At(0, 0))), "370101199001011234");
  EXPECT_TRUE(Find<QLineEdit>(*form, "edNO")->text().isEmpty());

  Fill(*form);
  Find<QLineEdit>(*form, "edPayUser")->setText(U("王五"));
  QueueConfirmedFamilyPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  const char* query = "Select Customer, String10 From Invoice Where Invoice_NO = '00000502'";
  ASSERT_EQ(Rows(query), 1);
  EXPECT_EQ(GbkToUtf8(base::text::TrimBlanks(desk::db::AsText(m_dm->Run_Query.At(0, 0)))), "王五");
  EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(m_dm->Run_Query.At(0, 1))), "");
  ASSERT_EQ(BkRows(query), 1);
  EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(m_dm->BKRun_Query.At(0, 1))), "");
  const auto sent = m_sim->Invoices();
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_EQ(base::text::TrimBlanks(sent.back().fields.head.at("String10")), "");
  const QString pdf =
      desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(m_state.invoice.CurInvCode) + "-00000502.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  EXPECT_EQ(PdfText(pdf).find("370101199001011234"), std::string::npos);
}

// The export-goods form on a collector registered for trade type 4, with the
// currency list and a catalogue product whose number marks can match.
class ExportGoodsFormTest : public IssueOnFormTest {
 protected:
  void SetUp() override {
    IssueOnFormTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_GE(m_dm->ExeSQL("INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price, Prod_Unit, "
                           "TaxItemIndex) VALUES ('000123', ?, 800, ?, ?)",
                           {Gbk("棉布"), Gbk("米"), m_taxItem}),
              0);
  }
  void AddCurrencies(std::initializer_list<std::pair<const char*, const char*>> rows) {
    for (const auto& [code, name] : rows)
      ASSERT_GE(m_dm->ExeSQL("INSERT INTO BZInfo (BZNo, BZName) VALUES (?, ?)", {code, Gbk(name)}), 0);
  }
  // The export date starts on the day of the program's clock, which stands
  // at noon of today: the day the tests compare, also across midnight.
  QDate Today() { return QDate(1899, 12, 30).addDays(static_cast<qint64>(m_clock.Now())); }
  k7test::HeldClock m_clock{k7test::NoonOfToday()};

  std::unique_ptr<desk::TFrm_ServInvZMHW> ShowExport(bool hasPrintSetup = false) {
    m_sim->State()->tradeTypeSet = false;
    EXPECT_EQ(SetTradeType(4), 0);
    m_state.taxpayer.CurTradeType = 4;
    desk::FormServices deps;
    deps.Dm = &*m_dm;
    deps.State = &m_state;
    deps.DataRoot = m_dataRoot;
    // The collector's answer sets the link's record layout, as at login.
    deps.ReadTradeType = [](uint8_t& t) { return GetTradeType(t); };
    deps.LoadUserMacInfo = [this] { return m_session->LoadUserMacInfo(); };
    deps.Session = m_session.get();
    deps.Store = m_store.get();
    deps.SessionBoxes = &m_boxes;
    deps.Clock = &m_clock;
    if (hasPrintSetup) {
      deps.HasForm = [](const std::string& name) { return name == "TFrm_PrintSetup"; };
      deps.MakeForm = [](const std::string&) { return std::make_unique<QDialog>(); };
    }
    auto form = std::make_unique<desk::TFrm_ServInvZMHW>(deps);
    form->show();
    return form;
  }
  // The export header and one line of cloth with marks N/M.
  void FillExport(desk::TFrm_ServInvZMHW& form) {
    Find<QLineEdit>(form, "edPayUser")->setText(U("HANSA TRADING GMBH"));
    Find<QLineEdit>(form, "edFrom")->setText("SHANGHAI");
    Find<QLineEdit>(form, "edTo")->setText("HAMBURG");
    Find<QLineEdit>(form, "edHTNo")->setText("SC-2026-001");
    Find<QLineEdit>(form, "edMYFS")->setText("FOB");
    Find<QLineEdit>(form, "edRemark1")->setText(U("MADE IN CHINA 唛头见箱"));
    Find<QComboBox>(form, "cbBZ")->setCurrentIndex(1);  // USD
    Find<QLineEdit>(form, "edYBF")->setText("12.3");
    form.edYBFExit();
    Find<QLineEdit>(form, "edProdNo1")->setText("N/M");
    Find<QComboBox>(form, "cbItem1")->setCurrentIndex(1);
    form.cbItemExit(1);
    Find<QLineEdit>(form, "ednum1")->setText("2");
    form.NumOrPriceExit(1, desk::LineField::Num);
    Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
  }
  static void QueueExportPreview(ScriptedUi& script) {
    script.QueueForm([](QDialog& form) {
      auto& preview = static_cast<desk::TFrm_ServPreviewFamily&>(form);
      EXPECT_EQ(preview.objectName(), "Frm_ServPreviewZMHW");
      preview.show();
      preview.btnOKClick();
      return preview.result();
    });
    script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // TFrm_Money1
  }
  void Reverse(ScriptedUi& script, desk::TFrm_ServInvZMHW& form, const std::string& code) {
    script.QueueAnswer(desk::ui::Answer::Ok);
    form.btntpClick();
    Find<QLineEdit>(form, "edReturnInvNo")->setText(QString::fromStdString(code));
    Find<QLineEdit>(form, "edReturnNo")->setText("501");
    form.edReturnNoExit();
  }
};

TEST_P(ExportGoodsFormTest, ExportInvoiceCarriesItsHeaderAndMarksAndKeepsTheFreightOutOfTheTotal) {
  AddCurrencies({{"RMB", "人民币"}, {"USD", "美元"}});
  ScriptedUi script;
  auto form = ShowExport();
  EXPECT_EQ(form->objectName(), "Frm_ServInvZMHW");
  EXPECT_TRUE(form->windowTitle().endsWith(U("国家税务局通用机打发票(出口货物专用241mm*177.8mm)")))
      << form->windowTitle().toStdString();
  auto* currency = Find<QComboBox>(*form, "cbBZ");
  ASSERT_EQ(currency->count(), 2);
  EXPECT_EQ(currency->currentText(), U("RMB|人民币"));
  EXPECT_EQ(Find<QDateEdit>(*form, "edRQ")->date(), Today());
  EXPECT_EQ(Find<QLineEdit>(*form, "edYBF")->text(), "0");
  FillExport(*form);
  EXPECT_EQ(Find<QLineEdit>(*form, "edYBF")->text(), "12.30");
  EXPECT_EQ(Find<QLineEdit>(*form, "edProdNo1")->text(), "N/M") << "a marks text survives choosing goods";
  EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), "16.00") << "the freight is no part of the total";
  EXPECT_EQ(Find<QLabel>(*form, "lbTransMoney")->text(), U("壹拾陆元整")) << "yuan whatever the currency";
  QueueExportPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);

  const std::string code = m_state.invoice.CurInvCode;
  const desk::db::Params key = {code, "00000501"};
  const char* query =
      "Select FromAddr, ToAddr, YBF, BZ, HTNo, RQ, MYFS, Invoice_Money From Invoice Where Inv_No = ? And Invoice_NO = "
      "?";
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    ASSERT_EQ(isBackup ? BkRows(query, key) : Rows(query, key), 1);
    const auto& row = isBackup ? m_dm->BKRun_Query : m_dm->Run_Query;
    EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(row.At(0, 0))), "SHANGHAI");
    EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(row.At(0, 1))), "HAMBURG");
    EXPECT_EQ(desk::db::AsInt(row.At(0, 2)), 1230) << "fen";
    EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(row.At(0, 3))), "USD");
    EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(row.At(0, 4))), "SC-2026-001");
    EXPECT_EQ(desk::db::AsText(row.At(0, 5)).substr(0, 10), Today().toString("yyyy-MM-dd").toStdString());
    EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(row.At(0, 6))), "FOB");
    EXPECT_EQ(desk::db::AsInt(row.At(0, 7)), 1600);
  }
  ASSERT_EQ(Rows("Select Product_NO From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(m_dm->Run_Query.At(0, 0))), "N/M");

  // The collector holds what was sent, field for field.
  TInvDatas back;
  ASSERT_EQ(GetInvByNo("00000501", "00000501", code, back), 0);
  ASSERT_EQ(back.Count, 1);
  const TInvPrtData& inv = back.Items[0];
  EXPECT_EQ(base::text::TrimBlanks(inv.FromAddr), "SHANGHAI");
  EXPECT_EQ(base::text::TrimBlanks(inv.ToAddr), "HAMBURG");
  EXPECT_EQ(inv.YBF, "1230");
  EXPECT_EQ(base::text::TrimBlanks(inv.BZ), "USD");
  EXPECT_EQ(base::text::TrimBlanks(inv.HTNo), "SC-2026-001");
  EXPECT_EQ(inv.RQ, Today().toString("yyyy/MM/dd").toStdString());
  EXPECT_EQ(base::text::TrimBlanks(inv.MYFS), "FOB");
  EXPECT_EQ(inv.InvMoney, "1600");
  EXPECT_EQ(GbkToUtf8(base::text::TrimBlanks(inv.Memo)), "MADE IN CHINA 唛头见箱") << "one remark line";
  ASSERT_EQ(inv.Lines.size(), 1u);
  EXPECT_EQ(base::text::TrimBlanks(inv.Lines[0].ProductNo), "N/M");

  // The paper's fields: the importer and the taxpayer cut, the captions.
  ASSERT_EQ(Rows("Select String1, String3, String8 From TempInvoice"), 1);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 0)), "HANSA TRADING GMBH");
  EXPECT_EQ(GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(0, 1))), "单价Price");
  EXPECT_EQ(GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(0, 2))), "数量Qty");
  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  const std::string text = PdfText(pdf);
  for (const char* printed : {"SHANGHAI", "HAMBURG", "USD", "12.3", "SC-2026-001", "FOB", "N/M", "16.00"})
    EXPECT_NE(text.find(printed), std::string::npos) << printed << "\n" << text;

  // Ready for the next: today, freight 0, the default currency.
  EXPECT_EQ(currency->currentText(), U("RMB|人民币"));
  EXPECT_EQ(Find<QLineEdit>(*form, "edYBF")->text(), "0");
  EXPECT_TRUE(Find<QLineEdit>(*form, "edFrom")->text().isEmpty());
}

// Each check stops the press before anything is shown or sent, with its
// message and the focus in its field; the first failing check in the told
// order is the one shown.
// The export paper prints the importer on two lines of 40 and 50 bytes: the
// box takes those 90 bytes and says so when a longer name is pasted; the
// importer, the remark and an 80-byte name on each of the four lines print
// whole, every byte that both databases hold.
TEST_P(ExportGoodsFormTest, LongestTextsTheBoxesTakePrintWholeOnTheExportPaper) {
  AddCurrencies({{"RMB", "人民币"}, {"USD", "美元"}});
  ScriptedUi script;
  auto form = ShowExport();
  FillExport(*form);
  auto* payer = Find<QLineEdit>(*form, "edPayUser");
  payer->clear();
  payer->insert(U(PayerUtf8(91).c_str()));
  EXPECT_TRUE(payer->text().isEmpty());
  EXPECT_EQ(form->InfoText(), U("进口商(Importer)最多90个字节（汉字两个字节），纸上印不下更多，超出的内容未录入"));
  ASSERT_NO_FATAL_FAILURE(FillLong(*form, 4, 90));
  const std::string number = CurrentNo();
  QueueExportPreview(script);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  ExpectPaperHoldsWhatIsStored(number, 4);
}

// The export preview shows the importer, the remark and the four 80-byte
// names as the export paper prints them: whole, as the PDF holds them.
TEST_P(ExportGoodsFormTest, PreviewOfTheLongestTextsIsWhatTheExportPaperPrints) {
  AddCurrencies({{"RMB", "人民币"}, {"USD", "美元"}});
  ScriptedUi script;
  auto form = ShowExport();
  FillExport(*form);
  ASSERT_NO_FATAL_FAILURE(FillLong(*form, 4, 90));
  const std::string number = CurrentNo();
  std::map<std::string, std::string> shown;
  QueueReadPreview(script, shown);
  form->BtnPrtClick();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  ASSERT_EQ(shown.count("LBPRODNO1"), 1u) << "the export preview was shown";
  ExpectPreviewIsThePaper(number, 4, shown);
}

TEST_P(ExportGoodsFormTest, ExportChecksRefuseInTheirOrderBeforeAnythingIsSent) {
  AddCurrencies({{"RMB", "人民币"}, {"USD", "美元"}});
  struct Case {
    std::vector<std::pair<const char*, const char*>> edits;  // edit, text; "cbBZ" clears the currency
    const char* message;
    const char* focus;
  } const cases[] = {
      {{{"cbBZ", ""}}, "币种必须正确输入！", "cbBZ"},
      {{{"edFrom", " "}}, "装船口岸不能为空！", "edFrom"},
      {{{"edTo", ""}}, "目的地不能为空！", "edTo"},
      {{{"edHTNo", ""}}, "合同号不能为空！", "edHTNo"},
      {{{"edMYFS", ""}}, "贸易方式不能为空！", "edMYFS"},
      {{{"edYBF", ""}}, "运保费不能为空！", "edYBF"},
      {{{"edHTNo", ""}, {"edYBF", ""}}, "合同号不能为空！", "edHTNo"},
      {{{"edTo", ""}, {"cbBZ", ""}}, "币种必须正确输入！", "cbBZ"},
      // Beyond what the checks above see: no number, or beyond the field.
      {{{"edYBF", "."}}, "运保费输入错误！", "edYBF"},
      {{{"edYBF", "21474836.48"}}, "运保费不能超过21474836.47元，请重新输入！", "edYBF"},
  };
  ScriptedUi script;
  auto form = ShowExport();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    FillExport(*form);
    for (const auto& [name, text] : c.edits) {
      if (std::string(name) == "cbBZ")
        Find<QComboBox>(*form, "cbBZ")->setCurrentIndex(-1);
      else
        Find<QLineEdit>(*form, name)->setText(U(text));
    }
    FocusOn(*form, Find<QLineEdit>(*form, "edUserName"));
    const size_t shown = script.Messages().size();
    script.QueueAnswer(desk::ui::Answer::Ok);
    form->BtnPrtClick();
    ASSERT_EQ(script.Messages().size(), shown + 1);
    EXPECT_EQ(GbkToUtf8(script.Messages().back().text), c.message);
    EXPECT_EQ(QApplication::focusWidget(), form->findChild<QWidget*>(c.focus));
    EXPECT_TRUE(script.FormsShown().empty()) << "no preview";
    EXPECT_EQ(CurrentNo(), "00000501") << "nothing reached the collector";
    EXPECT_EQ(Find<QLineEdit>(*form, "edPayUser")->text(), U("HANSA TRADING GMBH")) << "the form keeps its entries";
  }
  // Freight 0 passes and travels as 0 fen. An importer of 60 characters
  // (120 bytes) is staged for the paper as 40 bytes and 50 more.
  FillExport(*form);
  Find<QLineEdit>(*form, "edYBF")->setText("0");
  const QString importer(60, QChar(0x8FDB));  // 进
  Find<QLineEdit>(*form, "edPayUser")->setText(importer);
  const size_t refusals = script.Messages().size();
  QueueExportPreview(script);
  form->BtnPrtClick();
  EXPECT_EQ(script.Messages().size(), refusals);
  TInvDatas back;
  ASSERT_EQ(GetInvByNo("00000501", "00000501", m_state.invoice.CurInvCode, back), 0);
  ASSERT_EQ(back.Count, 1);
  EXPECT_EQ(back.Items[0].YBF, "0");
  EXPECT_EQ(back.Items[0].InvMoney, "1600");
  ASSERT_EQ(Rows("Select String1, String2 From TempInvoice"), 1);
  const std::string importerGbk = desk::ui::QStringToGbk(importer);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 0)), importerGbk.substr(0, 40));
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 1)), importerGbk.substr(40, 50))
      << "the last 30 bytes go to neither";
}

TEST_P(ExportGoodsFormTest, WithoutTheDefaultCurrencyNoneIsChosenAndTheIssueIsRefused) {
  AddCurrencies({{"USD", "美元"}, {"EUR", "欧元"}});
  ScriptedUi script;
  auto form = ShowExport();
  auto* currency = Find<QComboBox>(*form, "cbBZ");
  ASSERT_EQ(currency->count(), 2);
  EXPECT_EQ(currency->currentIndex(), -1);
  FillExport(*form);
  currency->setCurrentIndex(-1);
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "币种必须正确输入！");
  // Back from the catalogue each currency is in the box once; the one
  // chosen is sent with its code.
  form->btnProdClick();
  ASSERT_EQ(currency->count(), 2);
  EXPECT_EQ(currency->itemText(0), U("USD|美元"));
  EXPECT_EQ(currency->itemText(1), U("EUR|欧元"));
  FillExport(*form);
  currency->setCurrentIndex(1);
  QueueExportPreview(script);
  form->BtnPrtClick();
  TInvDatas back;
  ASSERT_EQ(GetInvByNo("00000501", "00000501", m_state.invoice.CurInvCode, back), 0);
  ASSERT_EQ(back.Count, 1);
  EXPECT_EQ(base::text::TrimBlanks(back.Items[0].BZ), "EUR");
}

// With [Login] Calculate 2 the price follows from amount and quantity; marks
// matching a catalogue number exactly fill the line, other digits stay until
// goods are chosen and then give way to the goods' number.
TEST_P(ExportGoodsFormTest, PriceFollowsTheAmountAndMarksFindTheirGoods) {
  AddCurrencies({{"RMB", "人民币"}});
  base::config::Settings(m_dataRoot).Write(base::config::settings::kCalculate, 2);
  ScriptedUi script;
  auto form = ShowExport();
  Find<QLineEdit>(*form, "ednum1")->setText("3");
  Find<QLineEdit>(*form, "edmoney1")->setText("100");
  form->MoneyExit(1);
  EXPECT_EQ(Find<QLineEdit>(*form, "edprice1")->text(), "33.33");
  EXPECT_EQ(Find<QLineEdit>(*form, "ednum1")->text(), "3");
  EXPECT_EQ(Find<QLabel>(*form, "lbTotalMoney")->text(), "100.00");

  Find<QLineEdit>(*form, "edProdNo2")->setText("000123");
  form->edProdNoExit(2);
  EXPECT_EQ(Find<QComboBox>(*form, "cbItem2")->currentText(), U("棉布"));
  Find<QLineEdit>(*form, "edProdNo3")->setText("123");
  form->edProdNoExit(3);
  EXPECT_TRUE(Find<QComboBox>(*form, "cbItem3")->currentText().isEmpty());
  EXPECT_EQ(Find<QLineEdit>(*form, "edProdNo3")->text(), "123");
  Find<QComboBox>(*form, "cbItem3")->setCurrentIndex(1);
  form->cbItemExit(3);
  EXPECT_EQ(Find<QLineEdit>(*form, "edProdNo3")->text(), "000123");
  EXPECT_FALSE(Find<QLineEdit>(*form, "edProdNo1")->isHidden());
  EXPECT_TRUE(Find<QComboBox>(*form, "cbItem5")->isHidden()) << "four lines";
  EXPECT_TRUE(Find<QLineEdit>(*form, "edremark2")->isHidden()) << "one remark line";
  EXPECT_EQ(script.Messages().size(), 0u);
  // Closing writes the mode back as it was read, the third one included.
  form.reset();
  EXPECT_EQ(base::config::Settings(m_dataRoot).Read(base::config::settings::kCalculate), 2);
}

// The print setup opened from the form chooses the price that follows from
// amount and quantity: the lines follow it at once, and closing the form
// keeps it in the settings file.
TEST_P(ExportGoodsFormTest, ThirdCalculationModeChosenInThePrintSetupTakesEffectAndIsKept) {
  AddCurrencies({{"RMB", "人民币"}});
  base::config::Settings(m_dataRoot).Write(base::config::settings::kCalculate, 0);
  ScriptedUi script;
  auto form = ShowExport(true);
  script.QueueForm([this](QDialog&) {
    // What the print setup's OK does: the file and the session's modes.
    base::config::Settings(m_dataRoot).Write(base::config::settings::kCalculate, 2);
    m_state.printer.MoneyFirstEntry = true;
    return int(QDialog::Accepted);
  });
  form->BtnCloseClick();
  Find<QLineEdit>(*form, "ednum1")->setText("4");
  Find<QLineEdit>(*form, "edmoney1")->setText("10");
  form->MoneyExit(1);
  EXPECT_EQ(Find<QLineEdit>(*form, "edprice1")->text(), "2.50");
  EXPECT_EQ(Find<QLineEdit>(*form, "ednum1")->text(), "4");
  form.reset();
  EXPECT_EQ(base::config::Settings(m_dataRoot).Read(base::config::settings::kCalculate), 2);
}

// The discount of line 1 (F2) needs lines 2 to 4 empty: goods or a marks
// text on any of them refuse it.
TEST_P(ExportGoodsFormTest, LineOneDiscountIsRefusedWhileALaterLineHoldsGoodsOrMarks) {
  AddCurrencies({{"RMB", "人民币"}});
  const struct {
    const char* edit;  // null: lines 2 to 4 empty
    size_t line;
    bool isRefused;
  } cases[] = {{nullptr, 0, false}, {"edProdNo", 2, true}, {"edProdNo", 4, true}, {"cbItem", 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit != nullptr ? std::string(c.edit) + std::to_string(c.line) : std::string("none"));
    ScriptedUi script;
    auto form = ShowExport();
    Find<QComboBox>(*form, "cbItem1")->setCurrentIndex(1);
    form->cbItemExit(1);
    if (c.edit != nullptr && std::string(c.edit) == "edProdNo") {
      Find<QLineEdit>(*form, ("edProdNo" + std::to_string(c.line)).c_str())->setText("N/M");
    } else if (c.edit != nullptr) {
      auto* item = Find<QComboBox>(*form, ("cbItem" + std::to_string(c.line)).c_str());
      item->setCurrentIndex(0);
      form->cbItemExit(c.line);
    }
    if (c.isRefused) {
      script.QueueAnswer(desk::ui::Answer::Ok);
    } else {
      script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });  // the discount dialog, cancelled
    }
    form->ApplyDiscount();
    if (c.isRefused) {
      ASSERT_EQ(script.Messages().size(), 1u);
      EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "有且只有第一条商品栏时才能打折！");
      EXPECT_TRUE(script.FormsShown().empty());
    } else {
      EXPECT_TRUE(script.Messages().empty());
      EXPECT_EQ(script.FormsShown().size(), 1u) << "the discount dialog";
    }
  }
}

TEST_P(ExportGoodsFormTest, RedLetterRepeatsTheOriginalsExportHeaderLockedAndIsIssuedOnce) {
  AddCurrencies({{"RMB", "人民币"}, {"USD", "美元"}});
  ScriptedUi script;
  auto form = ShowExport();
  FillExport(*form);
  Find<QDateEdit>(*form, "edRQ")->setDate(QDate(2026, 11, 30));
  QueueExportPreview(script);
  form->BtnPrtClick();
  const std::string code = m_state.invoice.CurInvCode;
  ASSERT_EQ(CurrentNo(), "00000502");

  Reverse(script, *form, code);
  const struct {
    const char* name;
    const char* text;
  } header[] = {
      {"edFrom", "SHANGHAI"}, {"edTo", "HAMBURG"}, {"edHTNo", "SC-2026-001"}, {"edMYFS", "FOB"}, {"edYBF", "12.30"}};
  for (const auto& h : header) {
    SCOPED_TRACE(h.name);
    EXPECT_EQ(Find<QLineEdit>(*form, h.name)->text(), h.text);
    EXPECT_TRUE(Find<QLineEdit>(*form, h.name)->isReadOnly());
  }
  EXPECT_EQ(Find<QComboBox>(*form, "cbBZ")->currentText(), U("USD|美元"));
  EXPECT_FALSE(Find<QComboBox>(*form, "cbBZ")->isEnabled());
  EXPECT_EQ(Find<QLineEdit>(*form, "edRemark1")->text(), U("MADE IN CHINA 唛头见箱"));
  EXPECT_TRUE(Find<QLineEdit>(*form, "edRemark1")->isReadOnly());
  EXPECT_EQ(Find<QDateEdit>(*form, "edRQ")->date(), QDate(2026, 11, 30));
  EXPECT_FALSE(Find<QDateEdit>(*form, "edRQ")->isEnabled());
  QueueExportPreview(script);
  form->BtnPrtClick();
  const char* query =
      "Select Invoice_type, Old_NO, Invoice_Money, FromAddr, BZ, YBF, RQ From Invoice "
      "Where Invoice_NO = '00000502'";
  ASSERT_EQ(Rows(query), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 2);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 1)), code);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 2)), -1600);
  EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(m_dm->Run_Query.At(0, 3))), "SHANGHAI");
  EXPECT_EQ(base::text::TrimBlanks(desk::db::AsText(m_dm->Run_Query.At(0, 4))), "USD");
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 5)), 1230);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, 6)).substr(0, 10), "2026-11-30");
  TInvDatas back;
  ASSERT_EQ(GetInvByNo("00000502", "00000502", code, back), 0);
  ASSERT_EQ(back.Count, 1);
  EXPECT_EQ(back.Items[0].InvKind, "02");
  EXPECT_EQ(back.Items[0].YBF, "1230");
  EXPECT_EQ(back.Items[0].RQ, "2026/11/30");

  Reverse(script, *form, code);
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "已有此发票的退票记录, 不能再次退票。");
  EXPECT_EQ(CurrentNo(), "00000503");
}

TEST_P(ExportGoodsFormTest, EnterInTheOriginalsNumberFocusesPrintInsteadOfTheCodeAgain) {
  AddCurrencies({{"RMB", "人民币"}, {"USD", "美元"}});
  ScriptedUi script;
  auto form = ShowExport();
  FillExport(*form);
  QueueExportPreview(script);
  const std::string number = CurrentNo();
  form->BtnPrtClick();
  ASSERT_NE(CurrentNo(), number);
  ASSERT_NO_FATAL_FAILURE(EnterOriginalByKeys(script, *form, m_state.invoice.CurInvCode, number));
  ExpectOriginalFoundWithPrintFocused(*form, number, "-16.00");
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

// The original's currency was taken off the list: the box stays without a
// choice and locked, and the reversal is refused until it is added again.
TEST_P(ExportGoodsFormTest, RedLetterWhoseCurrencyLeftTheListIsRefused) {
  AddCurrencies({{"RMB", "人民币"}, {"USD", "美元"}});
  ScriptedUi script;
  std::string code;
  {
    auto form = ShowExport();
    FillExport(*form);
    QueueExportPreview(script);
    form->BtnPrtClick();
    code = m_state.invoice.CurInvCode;
  }
  ASSERT_GE(m_dm->ExeSQL("DELETE FROM BZInfo WHERE BZNo = 'USD'"), 0);
  auto form = ShowExport();
  Reverse(script, *form, code);
  EXPECT_EQ(Find<QComboBox>(*form, "cbBZ")->currentIndex(), -1);
  EXPECT_FALSE(Find<QComboBox>(*form, "cbBZ")->isEnabled());
  script.QueueAnswer(desk::ui::Answer::Ok);
  form->BtnPrtClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "币种必须正确输入！");
  EXPECT_EQ(CurrentNo(), "00000502");
}

INSTANTIATE_TEST_SUITE_P(BothLinks, ExportGoodsFormTest, ::testing::Values(k7test::Link::Serial, k7test::Link::Hid),
                         k7test::LinkName);

constexpr uint8_t kRetreatCmd = 0x81;
constexpr uint8_t kReadBackCmd = 0x42;

// A red-letter invoice whose answer was lost and whose read-back failed is
// left pending; the next login settles it while the session holds a normal
// invoice of no total: it is stored negative against its original and
// printed with its own total and words.
TEST_P(IssueOnFormTest, RedLetterLeftInDoubtIsSettledAtTheNextLoginAsItself) {
  m_writeTimeOutMs = 300;
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  ASSERT_EQ(Rows("Select * From Invoice Where Invoice_NO = '00000501'"), 1);
  const std::string code = m_state.invoice.CurInvCode;
  script.QueueAnswer(desk::ui::Answer::Ok);  // "请输入需要作红冲的原发票代码与原发票号码！"
  form->btntpClick();
  Find<QLineEdit>(*form, "edReturnInvNo")->setText(QString::fromStdString(code));
  Find<QLineEdit>(*form, "edReturnNo")->setText("501");
  form->edReturnNoExit();
  QueueConfirmedPreview(script);
  m_sim->Push(k7sim::Script{.cmd = kRetreatCmd, .silentAfterHandling = true});
  m_sim->Push(k7sim::Script{.cmd = kReadBackCmd, .reply = k7sim::Reply::Er(0x00010000)});
  form->BtnPrtClick();
  EXPECT_EQ(Rows("Select * From Invoice Where Invoice_NO = '00000502'"), 0) << "in doubt, nothing stored";
  // The words the press showed, which the form keeps while the invoice is in doubt.
  const std::string words = desk::ui::QStringToGbk(Find<QLabel>(*form, "lbTransMoney")->text());
  form.reset();
  // The session moves on to a normal invoice before the next login.
  m_state.invoice.RedInvoiceMode = false;
  m_state.invoice.InvTotalMoney = 0;
  Connect();
  desk::InvoiceUploader none;
  EXPECT_TRUE(desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, none));
  EXPECT_EQ(CurrentNo(), "00000503") << "issued once";
  const desk::db::Params key = {code, "00000502"};
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    const std::string sql =
        "Select Invoice_type, Old_NO, Old_Inv_No, Invoice_Money From Invoice Where Inv_No = ? And Invoice_NO = ?";
    ASSERT_EQ(isBackup ? BkRows(sql, key) : Rows(sql, key), 1);
    const desk::db::RowSet& row = isBackup ? m_dm->BKRun_Query : m_dm->Run_Query;
    EXPECT_EQ(desk::db::AsInt(row.At(0, 0)), 2);
    EXPECT_EQ(desk::db::AsText(row.At(0, 1)), code);
    EXPECT_EQ(desk::db::AsText(row.At(0, 2)), "00000501");
    EXPECT_EQ(desk::db::AsInt(row.At(0, 3)), -5100);
  }
  const QString pdf = desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(code) + "-00000502.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("51.00"), std::string::npos) << text;
  ASSERT_FALSE(words.empty());
  EXPECT_NE(text.find(GbkToUtf8(words).substr(0, 6)), std::string::npos) << GbkToUtf8(words) << "\n" << text;
  EXPECT_FALSE(m_state.invoice.RedInvoiceMode) << "the session's own mode is given back";
  desk::PendingIssue left;
  EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), left));
}

// The counter typed the next sale while the last invoice was in doubt: the
// press settles the old one with its own total and sends nothing; the new
// sale stays on the form and the press after that issues it.
TEST_P(IssueOnFormTest, InvoiceInDoubtIsSettledByTheNextPressAndTheNewSaleWaits) {
  m_writeTimeOutMs = 300;
  ScriptedUi script;
  auto form = Show();
  Fill(*form, "2");
  QueueConfirmedPreview(script);
  m_sim->Push(k7sim::Script{.cmd = kWriteRecordCmd, .silentAfterHandling = true});
  m_sim->Push(k7sim::Script{.cmd = kReadBackCmd, .reply = k7sim::Reply::Er(0x00010000)});
  form->BtnPrtClick();
  ASSERT_EQ(Rows("Select * From Invoice"), 0);
  Connect();
  Fill(*form, "4");
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "102");
  const size_t formsBefore = script.FormsShown().size();
  form->BtnPrtClick();
  EXPECT_EQ(script.FormsShown().size(), formsBefore) << "no preview: nothing new is sent";
  EXPECT_EQ(CurrentNo(), "00000502");
  ASSERT_EQ(Rows("Select Invoice_Money From Invoice Where Invoice_NO = '00000501'"), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 5100) << "its own total";
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "102") << "the new sale stays on the form";
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  EXPECT_EQ(CurrentNo(), "00000503");
  ASSERT_EQ(Rows("Select Invoice_Money From Invoice Where Invoice_NO = '00000502'"), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 10200);
}

// A write error between the main and the backup commit used to close the
// pending record with the invoice in the main database only, and the next
// start judged "already stored" from the main database alone. The record now
// stays until the backup database has the invoice, and a start writes it
// there from the main row (a crash between the two commits leaves the same:
// the record and the main row).
TEST_P(IssueOnFormTest, BackupWriteFailingBetweenTheTwoCommitsIsCaughtUpAtTheNextStart) {
  desk::db::Database& backup = m_dm->BkConnection();
  const std::string refuse =
      "Create Trigger refuse Before Insert On Invoice Begin Select Raise(Abort, 'disk I/O error'); End";
  ASSERT_GE(backup.Exec(refuse), 0) << backup.LastError().text;
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  const desk::db::Params key = {std::string("00000501")};
  ASSERT_EQ(Rows("Select * From Invoice Where Invoice_NO = ?", key), 1);
  EXPECT_EQ(BkRows("Select * From Invoice Where Invoice_NO = ?", key), 0);
  desk::PendingIssue pending;
  EXPECT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending)) << "kept while the backup lacks the invoice";
  form.reset();

  desk::InvoiceUploader none;
  // A start while the backup database still refuses says so and keeps the record.
  const size_t told = script.Messages().size();
  Connect();
  EXPECT_FALSE(desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, none));
  bool isTold = false;
  for (size_t i = told; i < script.Messages().size(); ++i)
    isTold |= GbkToUtf8(script.Messages()[i].text).find("备份数据库") != std::string::npos;
  EXPECT_TRUE(isTold);
  EXPECT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));

  // The disk works again: the next start writes the backup from the main row.
  ASSERT_GE(backup.Exec("Drop Trigger refuse"), 0);
  Connect();
  EXPECT_TRUE(desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, none));
  EXPECT_EQ(CurrentNo(), "00000502") << "issued once";
  const std::string head = "Select Invoice_Type, Invoice_Money, Check_Code, Customer From Invoice Where Invoice_NO = ?";
  ASSERT_EQ(Rows(head, key), 1);
  ASSERT_EQ(BkRows(head, key), 1);
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(desk::db::AsText(m_dm->BKRun_Query.At(0, c)), desk::db::AsText(m_dm->Run_Query.At(0, c))) << c;
  }
  const std::string lines = "Select Count(*) From Invoice_Dtl Where Invoice_NO = ?";
  ASSERT_EQ(Rows(lines, key), 1);
  ASSERT_EQ(BkRows(lines, key), 1);
  EXPECT_GT(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 0);
  EXPECT_EQ(desk::db::AsInt(m_dm->BKRun_Query.At(0, 0)), desk::db::AsInt(m_dm->Run_Query.At(0, 0)));
  EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
}

// A server that verifies the workstation and takes every detail upload.
class AcceptingServer : public desk::NoTaxServer {
 public:
  int IdentityVerify(const std::string&) override { return desk::kServerOk; }
  int NetDeclareDetail(const TUserMacTime&, int, const std::string&) override {
    ++declared;
    return desk::kServerOk;
  }
  int declared = 0;
};

// The batch form's environment without its grid: boxes through the seam,
// the print on the PDF printer.
class SeamBatchEnv : public desk::BatchIssueEnv {
 public:
  using BatchIssueEnv::BatchIssueEnv;
  bool PrinterPresent() override { return desk::ui::PagePrinterPresent(m_dataRoot); }
  desk::OperatorUi& Operator() override { return m_boxes; }
  void SetInfo(const std::string&) override {}
  int Print(const desk::IssuedInvoice& invoice) override {
    return desk::PrintStagedInvoice(m_dm, invoice, desk::CurrentPrinterSessionValues(m_state), m_dataRoot, nullptr);
  }

 private:
  // Every box with the warning icon, as the batch form shows them.
  class WarningBoxes : public desk::ui::SeamOperatorUi<> {
   public:
    void Box(const std::string& textGbk, const std::string& captionGbk, desk::BoxIcon) override {
      desk::ui::SeamBox(textGbk, captionGbk, desk::BoxIcon::Warning);
    }
  } m_boxes;
};

desk::BatchEnd IssueOnFormTest::RunMarkedRows(desk::InvoiceUploader& uploader) {
  SeamBatchEnv env(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot);
  desk::BatchInvStore rows(*m_dm);
  desk::StoreBatchCatalogue catalogue(*m_dm, 6);
  desk::BatchProgress progress;
  desk::BatchRun run(m_state, env, uploader, rows, catalogue, progress);
  run.SetPauses(0, 0);
  return run.IssueMarked(0).End;
}

// The program stopped on an invoice the collector issued: before it was
// stored, between the two databases' commits, or between the storing and
// the print. Whichever path finds it next used to differ: an invoice found
// stored already (the last two, and any the online login's upload stored
// from the collector first) was closed without a box or a print. Every path
// now ends it the same way: one box naming it (for an invoice found stored,
// the question whether its paper came out, which a clerk without it answers
// Yes), one print, the record closed, nothing issued or stored twice.
TEST_P(IssueOnFormTest, InvoiceTheProgramStoppedOnGetsOneBoxAndOnePrintWhicheverPathFindsIt) {
  enum class Stored { Neither, MainOnly, Both };
  enum class Path { LoginOnline, LoginOffline, Press, BatchRun };
  const std::pair<Stored, const char*> stores[] = {
      {Stored::Neither, "in neither database"}, {Stored::MainOnly, "in the main only"}, {Stored::Both, "in both"}};
  const std::pair<Path, const char*> paths[] = {{Path::LoginOnline, "login online"},
                                                {Path::LoginOffline, "login offline"},
                                                {Path::Press, "press"},
                                                {Path::BatchRun, "batch run"}};
  m_writeTimeOutMs = 300;
  for (const auto& [stored, storedName] : stores) {
    for (const auto& [path, pathName] : paths) {
      SCOPED_TRACE(std::string(storedName) + ", " + pathName);
      ClerkWithoutPaper script;
      auto form = Show();
      Fill(*form);
      Find<QLineEdit>(*form, "edPayee")->setText(U("王五"));
      QueueConfirmedPreview(script);
      // The collector issues the invoice and its answer is lost, as is the
      // read-back: the record is pending, nothing stored or printed.
      m_sim->Push(k7sim::Script{.cmd = kWriteRecordCmd, .silentAfterHandling = true});
      m_sim->Push(k7sim::Script{.cmd = kReadBackCmd, .reply = k7sim::Reply::Er(0x00010000)});
      form->BtnPrtClick();
      Connect();
      desk::PendingIssue pending;
      ASSERT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
      const std::string code = pending.InvCode, number = pending.InvNo;
      const std::string next = CurrentNo();
      ASSERT_EQ(std::stoll(next), std::stoll(number) + 1) << "the collector issued it";
      const desk::db::Params key = {code, number};
      const std::string row = "Select * From Invoice Where Inv_No = ? And Invoice_NO = ?";
      ASSERT_EQ(Rows(row, key), 0);
      if (stored != Stored::Neither) {
        // What the stop left: the collector's invoice in the main database,
        // and in the backup database too when it came after both commits.
        TInvDatas list;
        TInvPrtData data;
        ASSERT_EQ(m_issuer.ReadBack(code, number, data), 0);
        list.Items.push_back(data);
        list.Count = 1;
        desk::InvoiceIssuer issuer = desk::SessionIssuer(m_state);
        ASSERT_EQ(m_store->SaveFromInvData(list, issuer), 0);
        if (stored == Stored::Both) {
          ASSERT_EQ(m_store->SaveFromInvDataBk(list, issuer), 0);
        }
      }
      const QDir pdfs(desk::ui::PdfFolder(m_dataRoot));
      const QString pdfPattern = QString::fromStdString(code + "-" + number) + "*.pdf";
      const auto printsNow = [&] { return pdfs.entryList({pdfPattern}, QDir::Files).size(); };
      ASSERT_EQ(printsNow(), 0);
      const size_t boxesBefore = script.Messages().size();

      AcceptingServer server;
      QuietServerUi serverUi;
      desk::InvoiceUploadFlow upload(m_state, *m_dm, server, *m_store, serverUi, [](uint8_t& t) {
        t = 0;
        return 0;
      });
      desk::InvoiceUploader none;
      // The page shows the machine number's last twelve digits.
      const std::string taxpayer = m_state.taxpayer.TaxpayerName, taxNo = m_state.taxpayer.TaxNo,
                        machineNo = base::text::LastTwelve(m_state.taxpayer.MachineNo);
      ASSERT_FALSE(taxpayer.empty());
      if (path == Path::LoginOnline || path == Path::LoginOffline) {
        // A start: the login read the card's data; the taxpayer's values
        // are loaded by the first invoice form, after the settling, and no
        // payee is typed yet.
        m_state.invoice.PayeeName.clear();
        m_state.taxpayer.TaxpayerName.clear();
        m_state.taxpayer.TaxNo.clear();
        m_state.taxpayer.MachineNo.clear();
        m_state.taxpayer.UserInfoLoaded = false;
      }
      switch (path) {
        case Path::LoginOnline:
          // The login's detail upload stores the collector's invoices; it
          // hands the invoice in doubt to its ending first, as the program
          // wires it.
          upload.SetPendingEnding(
              [&] { desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, upload); });
          m_state.server.IdentityChecked = false;
          EXPECT_EQ(upload.UploadInvoices(), 0);
          EXPECT_GT(server.declared, 0);
          EXPECT_TRUE(desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, upload));
          break;
        case Path::LoginOffline:
          EXPECT_TRUE(desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, none));
          break;
        case Path::Press: {
          // The next sale is on the form; the press settles the old invoice
          // first and sends nothing.
          Fill(*form, "4");
          const size_t formsBefore = script.FormsShown().size();
          form->BtnPrtClick();
          EXPECT_EQ(script.FormsShown().size(), formsBefore) << "no preview: nothing new is sent";
          break;
        }
        case Path::BatchRun:
          EXPECT_EQ(RunMarkedRows(none), desk::BatchEnd::Done);
          break;
      }
      form.reset();
      std::vector<std::string> naming;
      for (size_t i = boxesBefore; i < script.Messages().size(); ++i) {
        const std::string text = GbkToUtf8(script.Messages()[i].text);
        if (text.find(number) != std::string::npos) naming.push_back(text);
      }
      // Found stored, it may have printed before the stop: the clerk is asked.
      EXPECT_EQ(script.paperQuestions.size(), stored == Stored::Neither ? 0u : 1u);
      for (const std::string& text : script.paperQuestions)
        if (text.find(number) != std::string::npos) naming.push_back(text);
      EXPECT_EQ(naming.size(), 1u) << "one box names the invoice";
      for (const std::string& text : naming) {
        EXPECT_NE(text.find(code), std::string::npos) << text;
        EXPECT_NE(text.find("51.00"), std::string::npos) << text;
      }
      ASSERT_EQ(printsNow(), 1) << "printed once";
      // The paper carries the taxpayer's own header, at a start as later.
      const std::string paper = PdfText(pdfs.filePath(pdfs.entryList({pdfPattern}, QDir::Files)[0]));
      for (const std::string& header : {taxpayer, taxNo, machineNo})
        EXPECT_NE(paper.find(GbkToUtf8(header)), std::string::npos) << GbkToUtf8(header) << "\n" << paper;
      EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending)) << "the record is closed";
      EXPECT_EQ(CurrentNo(), next) << "nothing issued again";
      EXPECT_EQ(Rows(row, key), 1);
      EXPECT_EQ(BkRows(row, key), 1);
      if (stored == Stored::Neither) {
        // Stored by the ending, with what the counter typed.
        const std::string payee = "Select payee From Invoice Where Inv_No = ? And Invoice_NO = ?";
        ASSERT_EQ(Rows(payee, key), 1);
        EXPECT_EQ(GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(0, 0))), "王五");
        ASSERT_EQ(BkRows(payee, key), 1);
        EXPECT_EQ(GbkToUtf8(desk::db::AsText(m_dm->BKRun_Query.At(0, 0))), "王五");
      }
      // The next stop starts from a collector whose last invoice is settled.
      Connect();
    }
  }
}

// One paper as it left the workstation: the PDF's page size and text, or
// the roll printer's bytes, every digit masked (the number, the tax-control
// code and the issue time are each invoice's own).
struct PaperOut {
  std::string pageSize;  // the PDF's MediaBox; empty for the roll
  std::string content;
  bool operator==(const PaperOut&) const = default;
};

std::string MaskDigits(std::string text) {
  for (char& c : text)
    if (c >= '0' && c <= '9') c = '#';
  return text;
}

std::ostream& operator<<(std::ostream& os, const PaperOut& p) {
  return os << "[" << p.pageSize << "]\n" << GbkToUtf8(p.content);
}

// The invoice the program stopped on prints as the press prints the same
// sale, on its own trade type's paper, whichever ending finds it and
// whatever the session holds by then: a fresh start's session (no trade type
// read yet, no printer chosen, no taxpayer values) or one left in another
// trade type and printer kind. The endings are each the program's own: the
// press on the form, the online login's upload, the login's read-back into
// an empty main database, the settling after the login (offline, and online
// with its upload) and a batch run. The online login's upload used to end it
// before it read the trade type, on the roll layout of trade type 0. The
// reprint from the records gives the same paper again; at a start it used to
// drop the filler line, which it counted by the session's line count. The
// batch form's own press of the same sale prints the same paper too.
TEST_P(IssueOnFormTest, InvoiceInDoubtPrintsOnItsOwnPaperWhicheverEndingAndSessionFindIt) {
  enum class Path {
    Press,
    LoginUpload,
    LoginUploadStored,
    LoginReadBack,
    AfterLoginOffline,
    AfterLoginOnline,
    BatchRun
  };
  const std::pair<Path, const char*> paths[] = {
      {Path::Press, "press"},
      {Path::LoginUpload, "online login's upload"},
      {Path::LoginUploadStored, "online login's upload, in the main database"},
      {Path::LoginReadBack, "login's read-back into an empty main database"},
      {Path::AfterLoginOffline, "after the login, offline"},
      {Path::AfterLoginOnline, "after the login, online"},
      {Path::BatchRun, "batch run"}};
  enum class Session { Fresh, Other };
  m_writeTimeOutMs = 300;
  k7test::PtySink roll;
  ASSERT_FALSE(roll.SlavePath().empty());
  ::setenv("K7_COM7", roll.SlavePath().c_str(), 1);
  // What the motor-vehicle paper prints beside the sale: the seller's block
  // (its tax office the card's, as the user information keeps it) and the
  // common lists its form picks from.
  ASSERT_TRUE(m_session->LoadUserMacInfo());
  ASSERT_FALSE(m_state.taxpayer.CurrUserMacTime.StationNo.empty());
  ASSERT_EQ(desk::SystemValues(*m_dm).WriteUserInfo({{"ZSL", "17"},
                                                     {"Station_NO", m_state.taxpayer.CurrUserMacTime.StationNo},
                                                     {"StationName", Gbk("北河市税务局")},
                                                     {"Bank", Gbk("北河银行")},
                                                     {"Addr", Gbk("北河市一路1号")},
                                                     {"Tel", "0531-1234567"},
                                                     {"Account", "6222000011112222"}}),
            desk::db::kDbOk);
  for (const auto& [sql, text] : {std::pair{"INSERT INTO CPXH (CPXH) VALUES (?)", "解放CA1040"},
                                  std::pair{"INSERT INTO CLLX (CLLX) VALUES (?)", "轻型货车"},
                                  std::pair{"INSERT INTO CDXX (CDName) VALUES (?)", "长春"}})
    ASSERT_GE(m_dm->ExeSQL(sql, {Gbk(text)}), 0) << sql;
  for (const uint8_t tradeType : {uint8_t{0}, uint8_t{3}, uint8_t{5}, uint8_t{6}, uint8_t{13}}) {
    SCOPED_TRACE("trade type " + std::to_string(tradeType));
    const bool isRoll = tradeType == 0;
    const bool isVehicle = tradeType == 6;
    // The collector of this trade type with rolls of its own paper, and the
    // session as the login leaves it for them.
    {
      // Under the simulator's lock over the whole loop: a lock taken in the
      // loop's head alone ends before its body runs.
      auto device = m_sim->State();
      device->tradeTypeByte = tradeType;
      device->tradeTypeSet = true;
      for (auto& r : device->taxControl.rolls) r.code = k7sim::DemoRollCode(tradeType);
    }
    // What a start leaves before the trade type is read: the reader linked
    // and the settings cached; no trade type, printer, taxpayer or invoice
    // values yet.
    const auto freshStart = [&] {
      m_state.invoice = desk::IssuingInvoice{};
      m_state.printer = desk::PrinterEntrySettings{};
      m_state.taxpayer.CurTradeType = 0;
      m_state.taxpayer.InvLineCount = 0;
      m_state.taxpayer.TaxpayerName.clear();
      m_state.taxpayer.TaxNo.clear();
      m_state.taxpayer.MachineNo.clear();
      m_state.taxpayer.UserInfoLoaded = false;
      desk::CacheStartupPrintSettings(m_state, m_dataRoot);
      m_state.printer.PrintPortSetting = "COM7";
    };
    const auto loggedIn = [&] {
      ScriptedUi boxes;
      freshStart();
      // The login's reading of the trade type, which also sets the link's
      // record layout.
      const desk::TradeTypeProfile& profile = desk::TradeTypeProfileOf(tradeType);
      uint8_t read = 0xEE;
      ASSERT_EQ(GetTradeType(read), 0);
      ASSERT_EQ(read, tradeType);
      m_state.taxpayer.CurTradeType = tradeType;
      m_state.taxpayer.InvLineCount = profile.lineCount.value_or(6);
      m_state.printer.UseRollPrinter = isRoll ? 1 : 0;
      m_state.printer.RollPaperKind = profile.rollPaperKind;
      ASSERT_TRUE(m_session->LoadUserMacInfo());
      ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
      ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
      ASSERT_TRUE(m_session->LoadCurInvNo());
      for (const auto& m : boxes.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
    };
    ASSERT_NO_FATAL_FAILURE(loggedIn());
    ASSERT_EQ(m_state.printer.UseRollPrinter == 1, isRoll);
    const QDir pdfs(desk::ui::PdfFolder(m_dataRoot));
    // The paper of `code` and `number` (the reprint's: "-2" after them).
    const auto paperOf = [&](const std::string& code, const std::string& number, const std::string& rollBytes,
                             const char* copy = "") {
      if (isRoll) return PaperOut{"", MaskDigits(rollBytes)};
      const QStringList files =
          pdfs.entryList({QString::fromStdString(code + "-" + number + copy) + ".pdf"}, QDir::Files);
      EXPECT_EQ(files.size(), 1) << "one paper of " << code << "-" << number << copy;
      if (files.isEmpty()) return PaperOut{};
      const QString path = pdfs.filePath(files[0]);
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::ReadOnly));
      const std::string bytes = file.readAll().toStdString();
      const size_t at = bytes.find("/MediaBox");
      const std::string size = at == std::string::npos ? "" : bytes.substr(at, bytes.find(']', at) - at);
      return PaperOut{size, MaskDigits(base::text::Utf8ToGbk(PdfText(path)))};
    };
    // What the printing in `run` printed on the roll: read while it runs,
    // and drained once it returned.
    const auto printing = [&](const std::function<void()>& run) {
      std::string bytes;
      std::atomic<bool> isDone{false};
      std::thread reader;
      if (isRoll) {
        reader = std::thread([&] {
          for (;;) {
            const bool isLast = isDone.load();
            const std::string part = roll.Read(1 << 20, 100);
            bytes += part;
            if (isLast && part.empty()) return;
          }
        });
      }
      run();
      isDone = true;
      if (reader.joinable()) reader.join();
      return bytes;
    };
    // The sale on the trade type's own form.
    const auto show = [&]() -> std::unique_ptr<QDialog> {
      if (isVehicle) {
        desk::FormServices deps = Deps(tradeType);
        deps.ReadTradeType = [](uint8_t& t) { return GetTradeType(t); };
        auto form = std::make_unique<desk::TFrm_ServInvZMJDC>(deps);
        form->SetWriteTimeOut(m_writeTimeOutMs);
        form->show();
        const auto set = [&](const char* name, const char* utf8) {
          if (auto* box = form->findChild<QComboBox*>(name))
            box->setEditText(U(utf8));
          else
            Find<QLineEdit>(*form, name)->setText(U(utf8));
        };
        set("cbGHDW", "北河市某某汽车贸易有限公司");
        form->cbGHDWExit();
        set("cbSFZH", "91110000MA01ABCD1X");
        set("cbCLLX", "轻型货车");
        set("cbCPXH", "解放CA1040");
        set("cbCDXX", "长春");
        set("edHGZH", "HG0001");
        set("edJKZM", "JK0002");
        set("edSJDH", "SJ0003");
        set("edFDJHM", "FDJ20261216");
        set("edCJHM", "LFV2A21K0E3123456");
        set("edDW", "1.5");
        set("edXCRS", "3");
        set("edmoney1", "100000");
        form->edmoney1Exit();
        set("edUserName", "张三");
        return form;
      }
      auto form = Show(tradeType);
      Fill(*form);
      Find<QLineEdit>(*form, "edPayee")->setText(U("王五"));
      Find<QLineEdit>(*form, "edTradeName")->setText(U("餐饮业"));
      if (tradeType == 5) {
        Find<QComboBox>(*form, "cbSGLB")->setCurrentIndex(1);
        Find<QLineEdit>(*form, "edNO")->setText("370101199001011234");
      }
      return form;
    };
    const auto press = [&](QDialog& form) {
      if (isVehicle)
        static_cast<desk::TFrm_ServInvZMJDC&>(form).BtnPrtClick();
      else
        static_cast<desk::TFrm_ServInvZMTY&>(form).BtnPrtClick();
    };
    const bool isFamily = tradeType == 5 || isVehicle;
    const auto queuePreview = [&](ScriptedUi& script) {
      if (tradeType == 5) {
        QueueConfirmedFamilyPreview(script);
      } else if (isVehicle) {
        script.QueueForm([](QDialog& form) {
          auto& preview = static_cast<desk::TFrm_ServPreviewFamily&>(form);
          preview.show();
          preview.btnOKClick();
          return preview.result();
        });
        script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // TFrm_Money1
      } else {
        QueueConfirmedPreview(script);
      }
    };

    // The press's paper of the sale.
    PaperOut pressed;
    std::string pressedCode, pressedNo;
    {
      ScriptedUi script;
      auto form = show();
      queuePreview(script);
      const std::string number = CurrentNo();
      const std::string bytes = printing([&] { press(*form); });
      for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
      ASSERT_EQ(Rows("Select * From Invoice Where Invoice_NO = ?", {number}), 1);
      pressedCode = m_state.invoice.CurInvCode;
      pressedNo = number;
      pressed = paperOf(pressedCode, number, bytes);
      EXPECT_EQ(pressed.pageSize.empty(), isRoll);
      // Trade type 3's own page: 210 x 139.7 mm.
      if (tradeType == 3) {
        EXPECT_EQ(pressed.pageSize, "/MediaBox [0 0 595.000000 396.000000");
      }
      ASSERT_FALSE(pressed.content.empty());
    }
    // The batch form's press of the same sale, imported from a file: the
    // same paper. Its rows carry no family fields (a purchase's seller and
    // category, a vehicle's details), so the families have no such sale.
    if (!isFamily) {
      SCOPED_TRACE("batch form");
      ASSERT_NO_FATAL_FAILURE(loggedIn());
      const std::string file = m_dataRoot + "batch.txt";
      std::ofstream(file, std::ios::binary)
          << Gbk("餐饮业\t北河市某某餐饮有限公司\t张三\t王五\t\t餐费\t25.50\t2\t份\r\n");
      desk::FormServices services = Deps(tradeType);
      desk::InvoiceUploader none;
      services.Uploader = &none;
      ScriptedUi script;
      auto batch = std::make_unique<desk::TFrm_BatchInv>(services);
      batch->SetWriteTimeOut(m_writeTimeOutMs);
      batch->SetPauses(0, 0);
      batch->SetChooseFile([file](const QString&, const QString&) { return QString::fromStdString(file); });
      batch->show();
      script.QueueAnswer(desk::ui::Answer::Yes);  // "确认要导入新的发票数据文件吗？？？"
      script.QueueAnswer(desk::ui::Answer::Ok);   // "数据保存成功！…"
      batch->BtnLoadRecordClick();
      Find<QCheckBox>(*batch, "CheckBox1")->setChecked(true);
      batch->CheckBox1Click();
      script.QueueAnswer(desk::ui::Answer::Yes);  // the run's confirmation
      script.QueueAnswer(desk::ui::Answer::Ok);   // "发票打印成功"
      const std::string number = CurrentNo();
      const std::string bytes = printing([&] { batch->BtnPrintClick(); });
      batch.reset();
      ASSERT_EQ(Rows("Select * From Invoice Where Invoice_NO = ?", {number}), 1);
      EXPECT_EQ(paperOf(m_state.invoice.CurInvCode, number, bytes), pressed);
    }
    // The sessions below as they stand when the paper is made.
    const auto enterSession = [&](Session session) {
      if (session == Session::Fresh) {
        freshStart();
      } else {
        m_state.taxpayer.CurTradeType = isRoll ? 3 : 0;
        m_state.printer.UseRollPrinter = isRoll ? 0 : 1;
        m_state.printer.RollPaperKind = isRoll ? 99 : 0;
        m_state.printer.PrintGMType = isRoll ? 1 : 0;
        m_state.taxpayer.InvLineCount = isRoll ? 6 : 4;
      }
    };
    // The reprint from the records: the same paper once more.
    for (const Session session : {Session::Fresh, Session::Other}) {
      SCOPED_TRACE(session == Session::Fresh ? "reprint, fresh session" : "reprint, other session");
      ASSERT_NO_FATAL_FAILURE(loggedIn());
      enterSession(session);
      ScriptedUi script;
      script.QueueAnswer(desk::ui::Answer::Yes);
      script.QueueForm([&](QDialog& dialog) {
        dialog.show();
        if (isFamily)
          static_cast<desk::TFrm_ServPreviewFamily&>(dialog).BtnPrtClick();
        else
          static_cast<desk::TFrm_ServPreviewZMTY&>(dialog).BtnPrtClick();
        return dialog.result();
      });
      for (const char* old : {"-2", "-3"})
        QFile::remove(pdfs.filePath(QString::fromStdString(pressedCode + "-" + pressedNo + old) + ".pdf"));
      desk::ui::SeamRecordsUi recordsUi(*m_dm, m_state, m_dataRoot);
      desk::RecordDtlFlow records(*m_dm, m_state, *m_session, recordsUi);
      const desk::InvoiceKey key{pressedCode, pressedNo, 1};
      const std::string bytes = printing([&] { records.Reprint(&key); });
      EXPECT_EQ(paperOf(pressedCode, pressedNo, bytes, "-2"), pressed);
    }
    ASSERT_NO_FATAL_FAILURE(loggedIn());
    for (const Session session : {Session::Fresh, Session::Other}) {
      for (const auto& [path, pathName] : paths) {
        SCOPED_TRACE(std::string(pathName) + (session == Session::Fresh ? ", fresh session" : ", other session"));
        ClerkWithoutPaper script;
        auto form = show();
        queuePreview(script);
        m_sim->Push(k7sim::Script{.cmd = kWriteRecordCmd, .silentAfterHandling = true});
        m_sim->Push(k7sim::Script{.cmd = kReadBackCmd, .reply = k7sim::Reply::Er(0x00010000)});
        press(*form);
        Connect();
        desk::PendingIssue pending;
        ASSERT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
        const std::string code = pending.InvCode, number = pending.InvNo;
        // The collector's own invoice, as a login reads it back.
        TInvDatas collectors;
        {
          TInvPrtData data;
          ASSERT_EQ(m_issuer.ReadBack(code, number, data), 0);
          collectors.Items.push_back(data);
          collectors.Count = 1;
        }
        if (path == Path::LoginUploadStored) {
          // The program was killed once the main database held it too.
          ASSERT_EQ(m_store->SaveFromInvData(collectors, desk::SessionIssuer(m_state)), 0);
        }
        // The program starts again, or another sale went on meanwhile.
        enterSession(session);
        AcceptingServer server;
        QuietServerUi serverUi;
        desk::InvoiceUploader none;
        desk::InvoiceUploadFlow upload(m_state, *m_dm, server, *m_store, serverUi, [&](uint8_t& t) {
          t = tradeType;
          m_state.taxpayer.CurTradeType = tradeType;
          return 0;
        });
        const std::string bytes = printing([&] {
          switch (path) {
            case Path::Press:
              form = show();
              press(*form);
              break;
            case Path::LoginUpload:
            case Path::LoginUploadStored:
              upload.SetPendingEnding(
                  [&] { desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, upload); });
              EXPECT_EQ(upload.UploadInvoices(), 0);
              break;
            case Path::LoginReadBack: {
              // The login has read the trade type and takes the collector's
              // invoices into the empty main database, the invoice in doubt
              // handed to its ending first.
              m_state.taxpayer.CurTradeType = tradeType;
              desk::TcpClient tcp;
              desk::CollectorSigner signer;
              desk::TaxServerClient client(m_state.server, tcp, signer, serverUi);
              desk::DeskLoginServices login(*m_dm, m_state, m_boxes, client, {}, m_dataRoot);
              login.SetPendingEnding(
                  [&] { desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, none); });
              EXPECT_TRUE(login.SaveInvoices(collectors));
              break;
            }
            case Path::AfterLoginOffline:
              EXPECT_TRUE(desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, none));
              break;
            case Path::AfterLoginOnline:
              EXPECT_TRUE(desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, upload));
              break;
            case Path::BatchRun:
              EXPECT_EQ(RunMarkedRows(none), desk::BatchEnd::Done);
              break;
          }
        });
        form.reset();
        EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending)) << "settled";
        EXPECT_EQ(paperOf(code, number, bytes), pressed);
        ASSERT_NO_FATAL_FAILURE(loggedIn());
      }
    }
  }
  ::unsetenv("K7_COM7");
}

// A pending record an older program wrote keeps no trade type: settled at
// the next login, before the session read one, its invoice prints on the
// page of the collector's trade type, not on trade type 0's.
TEST_P(IssueOnFormTest, PendingRecordOfAnOlderProgramPrintsOnTheCollectorsTradeTypePage) {
  m_writeTimeOutMs = 300;
  {
    // Under the simulator's lock over the whole loop.
    auto device = m_sim->State();
    device->tradeTypeByte = 3;
    device->tradeTypeSet = true;
    for (auto& r : device->taxControl.rolls) r.code = k7sim::DemoRollCode(3);
  }
  m_state.taxpayer.CurTradeType = 3;
  ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
  ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
  ASSERT_TRUE(m_session->LoadCurInvNo());
  ScriptedUi script;
  auto form = Show(3);
  Fill(*form);
  QueueConfirmedPreview(script);
  m_sim->Push(k7sim::Script{.cmd = kWriteRecordCmd, .silentAfterHandling = true});
  m_sim->Push(k7sim::Script{.cmd = kReadBackCmd, .reply = k7sim::Reply::Er(0x00010000)});
  form->BtnPrtClick();
  form.reset();
  Connect();
  desk::PendingIssue pending;
  ASSERT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
  // The older form is the record's start: code, number, sign, header and
  // lines, nothing after them.
  std::string raw, older;
  ASSERT_TRUE(base::text::HexToBytes(desk::EncodePendingIssue(pending), raw));
  desk::PendingIssue back;
  for (size_t n = 1; n < raw.size() && older.empty(); ++n)
    if (desk::DecodePendingIssue(base::text::BytesToHex(raw.substr(0, n)), back)) older = raw.substr(0, n);
  ASSERT_FALSE(older.empty());
  ASSERT_EQ(
      desk::PendingIssueTable(m_dm->ADOConnect()).Put(pending.InvCode, pending.InvNo, base::text::BytesToHex(older)),
      desk::db::kDbOk);
  // A start: nothing read yet, a roll workstation's printer.
  m_state.invoice = desk::IssuingInvoice{};
  m_state.taxpayer.CurTradeType = 0;
  m_state.taxpayer.UserInfoLoaded = false;
  m_state.printer.UseRollPrinter = 1;
  desk::InvoiceUploader none;
  EXPECT_TRUE(desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, none));
  const QString path =
      desk::ui::PdfFolder(m_dataRoot) + "/" + QString::fromStdString(pending.InvCode + "-" + pending.InvNo) + ".pdf";
  QFile pdf(path);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << path.toStdString();
  EXPECT_NE(pdf.readAll().toStdString().find("/MediaBox [0 0 595.000000 396.000000"), std::string::npos);
  EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending)) << "settled";
}

// A record kept after its invoice was printed (its batch row could not be
// marked, or it could not be closed) says so: settling it again closes the
// record and prints nothing a second time.
TEST_P(IssueOnFormTest, InvoiceSettledAgainAfterItsPrintIsNotPrintedTwice) {
  m_writeTimeOutMs = 300;
  ScriptedUi script;
  auto form = Show();
  Fill(*form);
  QueueConfirmedPreview(script);
  m_sim->Push(k7sim::Script{.cmd = kWriteRecordCmd, .silentAfterHandling = true});
  m_sim->Push(k7sim::Script{.cmd = kReadBackCmd, .reply = k7sim::Reply::Er(0x00010000)});
  form->BtnPrtClick();
  form.reset();
  Connect();
  desk::PendingIssue pending;
  ASSERT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
  // The invoice was stored in both and printed; the record stayed.
  TInvDatas list;
  TInvPrtData data;
  ASSERT_EQ(m_issuer.ReadBack(pending.InvCode, pending.InvNo, data), 0);
  list.Items.push_back(data);
  list.Count = 1;
  ASSERT_EQ(m_store->SaveFromInvData(list, desk::SessionIssuer(m_state)), 0);
  ASSERT_EQ(m_store->SaveFromInvDataBk(list, desk::SessionIssuer(m_state)), 0);
  pending.Printed = true;
  ASSERT_EQ(desk::SavePendingIssue(m_dm->ADOConnect(), pending), 0);
  desk::InvoiceUploader none;
  EXPECT_TRUE(desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, none));
  const QDir pdfs(desk::ui::PdfFolder(m_dataRoot));
  EXPECT_EQ(
      pdfs.entryList({QString::fromStdString(pending.InvCode + "-" + pending.InvNo) + "*.pdf"}, QDir::Files).size(), 0);
  EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
}

// The database refused to close the pending record after the invoice was
// printed, and to note in it that the invoice was printed: nothing was said,
// and the next press printed the old invoice a second time under the box of
// an unclear answer while the sale on the form was left unissued. The refusal
// is told with its cause; while it lasts a press says so and issues nothing,
// and once the record closes the press issues the form's sale. The old
// invoice has one paper.
TEST_P(IssueOnFormTest, RecordNotClosedAfterThePrintIsToldAndTheNextPressIssuesTheFormsSaleWithoutASecondPaper) {
  // A row-level trigger: the first record is written into an empty table,
  // every later delete of it is refused.
  ASSERT_GE(m_dm->ExeSQL("Create Trigger held Before Delete On PendingIssue "
                         "Begin Select Raise(Abort, 'the record is held'); End"),
            0)
      << m_dm->ADOConnect().LastError().text;
  ScriptedUi script;
  auto form = Show();
  const std::string code = m_state.invoice.CurInvCode;
  const QDir pdfs(desk::ui::PdfFolder(m_dataRoot));
  const auto papers = [&](const char* number) {
    return pdfs.entryList({QString::fromStdString(code + "-" + number) + "*.pdf"}, QDir::Files).size();
  };
  const auto boxesFrom = [&](size_t first) {
    std::vector<std::string> texts;
    for (size_t i = first; i < script.Messages().size(); ++i) texts.push_back(GbkToUtf8(script.Messages()[i].text));
    return texts;
  };
  const auto expectToldWhy = [](const std::vector<std::string>& boxes) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("未能清除待确认记录"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("the record is held"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find("应答不明"), std::string::npos) << boxes[0];
  };

  Fill(*form, "2");
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  EXPECT_EQ(CurrentNo(), "00000502");
  EXPECT_EQ(papers("00000501"), 1);
  expectToldWhy(boxesFrom(0));

  // The next sale while the record is still held: told again, nothing sent.
  Fill(*form, "4");
  size_t told = script.Messages().size();
  const size_t formsBefore = script.FormsShown().size();
  form->BtnPrtClick();
  EXPECT_EQ(script.FormsShown().size(), formsBefore) << "no preview";
  EXPECT_EQ(CurrentNo(), "00000502");
  EXPECT_EQ(papers("00000501"), 1);
  expectToldWhy(boxesFrom(told));
  EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "102") << "the sale stays on the form";

  // The record closes again: the press issues the sale on the form.
  ASSERT_GE(m_dm->ExeSQL("Drop Trigger held"), 0);
  told = script.Messages().size();
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  EXPECT_EQ(CurrentNo(), "00000503");
  EXPECT_EQ(papers("00000501"), 1) << "no second paper";
  EXPECT_EQ(papers("00000502"), 1);
  ASSERT_EQ(Rows("Select Invoice_Money From Invoice Where Invoice_NO = '00000502'"), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 10200);
  for (const std::string& box : boxesFrom(told)) ADD_FAILURE() << box;
  desk::PendingIssue left;
  EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), left));
}

// The record refused its close after the print of an invoice issued
// online: the press told the refusal, and the detail upload after the issue
// handed the record it found to the ending the login wires, which told the
// same refusal a second time in the same press. The press tells it once;
// the invoice has one paper, and its note that it was printed is kept.
TEST_P(IssueOnFormTest, RecordNotClosedAfterAnOnlineIssueIsToldOnceNotAgainByTheUploadAfterIt) {
  ASSERT_GE(m_dm->ExeSQL("Create Trigger held Before Delete On PendingIssue "
                         "Begin Select Raise(Abort, 'the record is held'); End"),
            0)
      << m_dm->ADOConnect().LastError().text;
  AcceptingServer server;
  QuietServerUi serverUi;
  desk::InvoiceUploadFlow upload(m_state, *m_dm, server, *m_store, serverUi, [](uint8_t& t) {
    t = 0;
    return 0;
  });
  // Wired as the program wires it.
  upload.SetPendingEnding(
      [&] { desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, upload); });
  m_uploader = &upload;
  m_state.invoice.OnlineIssue = true;
  m_state.server.IdentityChecked = false;
  ScriptedUi script;
  auto form = Show();
  const std::string code = m_state.invoice.CurInvCode;
  Fill(*form, "2");
  QueueConfirmedPreview(script);
  form->BtnPrtClick();
  form.reset();
  EXPECT_GT(server.declared, 0) << "the details were uploaded";
  std::vector<std::string> told;
  for (const auto& message : script.Messages()) {
    const std::string text = GbkToUtf8(message.text);
    if (text.find("未能清除待确认记录") != std::string::npos) told.push_back(text);
  }
  for (const std::string& text : serverUi.boxes)
    if (text.find("未能清除待确认记录") != std::string::npos) told.push_back(text);
  ASSERT_EQ(told.size(), 1u) << "the refusal is told once";
  EXPECT_NE(told[0].find("00000501"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("the record is held"), std::string::npos) << told[0];
  const QDir pdfs(desk::ui::PdfFolder(m_dataRoot));
  EXPECT_EQ(pdfs.entryList({QString::fromStdString(code + "-00000501") + "*.pdf"}, QDir::Files).size(), 1);
  desk::PendingIssue pending;
  ASSERT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
  EXPECT_TRUE(pending.Printed);
}

// An invoice number as the collector and the databases write it.
std::string EightDigits(int number) {
  const std::string digits = std::to_string(number);
  return std::string(digits.size() < 8 ? 8 - digits.size() : 0, '0') + digits;
}

// Both databases refuse every new invoice row, as a full disk or a broken
// file would, while the pending record is still written.
void RefuseInvoiceRows(desk::TDm_Tax& dm, bool isRefused) {
  const char* const sql = isRefused ? "Create Trigger refuse Before Insert On Invoice "
                                      "Begin Select Raise(Abort, 'database or disk is full'); End"
                                    : "Drop Trigger refuse";
  ASSERT_GE(dm.ExeSQL(sql), 0) << dm.ADOConnect().LastError().text;
  ASSERT_GE(dm.BkConnection().Exec(sql), 0) << dm.BkConnection().LastError().text;
}

// A press left the form's own sale in doubt: the collector's answer was lost,
// or the collector issued it and neither database took it, and the settling
// press may fail to store it again. The press that settled it stored and
// printed it but left the sale on the form (for the lost answer), and the
// next confirmed press issued that sale a second time under the next number.
// The press that stores it clears the form as after any issue; the press
// after issues nothing.
TEST_P(IssueOnFormTest, SaleLeftInDoubtByItsOwnPressIsClearedByThePressThatSettlesItAndIssuedOnce) {
  const struct {
    const char* name;
    bool lostAnswer;
    int failedSettles;
  } cases[] = {
      {"lost answer", true, 0},
      {"lost answer, the settling press cannot store it", true, 1},
      {"issued, neither database takes it", false, 0},
      {"issued, neither database takes it, nor at the settling press", false, 1},
  };
  const std::string code = m_state.invoice.CurInvCode;
  const QDir pdfs(desk::ui::PdfFolder(m_dataRoot));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUi script;
    m_writeTimeOutMs = c.lostAnswer ? 300 : 0;
    auto form = Show();
    const int first = std::stoi(CurrentNo());
    const std::string number = EightDigits(first);
    const int rowsBefore = Rows("Select * From Invoice");
    const auto papers = [&] {
      return pdfs.entryList({QString::fromStdString(code + "-" + number) + "*.pdf"}, QDir::Files).size();
    };
    const auto sale = [&form] { return Find<QLineEdit>(*form, "edmoney1")->text(); };
    desk::PendingIssue pending;

    Fill(*form, "2");
    QueueConfirmedPreview(script);
    if (c.lostAnswer) {
      m_sim->Push(k7sim::Script{.cmd = kWriteRecordCmd, .silentAfterHandling = true});
      m_sim->Push(k7sim::Script{.cmd = kReadBackCmd, .reply = k7sim::Reply::Er(0x00010000)});
    } else {
      ASSERT_NO_FATAL_FAILURE(RefuseInvoiceRows(*m_dm, true));
    }
    form->BtnPrtClick();
    Connect();
    ASSERT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
    EXPECT_EQ(pending.InvNo, number);
    EXPECT_EQ(std::stoi(CurrentNo()), first + 1) << "the collector issued it";
    EXPECT_EQ(Rows("Select * From Invoice"), rowsBefore);
    EXPECT_EQ(sale(), "51") << "the form keeps the sale in doubt";

    for (int n = 0; n < c.failedSettles; ++n) {
      if (c.lostAnswer) {
        ASSERT_NO_FATAL_FAILURE(RefuseInvoiceRows(*m_dm, true));
      }
      form->BtnPrtClick();
      EXPECT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
      EXPECT_EQ(Rows("Select * From Invoice"), rowsBefore);
      EXPECT_EQ(papers(), 0);
      EXPECT_EQ(sale(), "51") << "still in doubt, the form keeps it";
      if (c.lostAnswer) {
        ASSERT_NO_FATAL_FAILURE(RefuseInvoiceRows(*m_dm, false));
      }
    }
    if (!c.lostAnswer) {
      ASSERT_NO_FATAL_FAILURE(RefuseInvoiceRows(*m_dm, false));
    }

    const size_t formsBefore = script.FormsShown().size();
    form->BtnPrtClick();
    EXPECT_EQ(script.FormsShown().size(), formsBefore) << "the settling press sends nothing";
    EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
    ASSERT_EQ(Rows("Select Invoice_Money From Invoice Where Inv_No = ? And Invoice_NO = ?", {code, number}), 1);
    EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 5100);
    EXPECT_EQ(BkRows("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", {code, number}), 1);
    EXPECT_EQ(papers(), 1);
    EXPECT_TRUE(Find<QLineEdit>(*form, "edPayUser")->text().isEmpty()) << "the form is cleared as after any issue";
    EXPECT_NE(sale(), "51");

    // The clerk presses once more and confirms whatever preview comes.
    QueueConfirmedPreview(script);
    form->BtnPrtClick();
    EXPECT_EQ(std::stoi(CurrentNo()), first + 1) << "one sale, one invoice";
    EXPECT_EQ(Rows("Select * From Invoice"), rowsBefore + 1);
    EXPECT_EQ(papers(), 1);
  }
}

// The collector issued one form's sale and neither database took it. The
// mark that it was the form's own sale lived in the session: the first press
// of a form opened anew, of another family's form, or of a form after a
// relogin that settled it cleared the sale just typed there, which nobody had
// issued. That sale stays, and the press after issues it.
TEST_P(IssueOnFormTest, UnstoredSaleSettledOnAnotherFormLeavesTheSaleTypedThere) {
  const struct {
    const char* name;
    uint8_t tradeType;  // of the form the next sale is typed on
    bool relogin;
  } cases[] = {
      {"a form opened anew", 0, false},
      {"another family's form", 5, false},
      {"after a relogin", 0, true},
  };
  const std::string code = m_state.invoice.CurInvCode;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUi script;
    const int first = std::stoi(CurrentNo());
    const std::string number = EightDigits(first);
    desk::PendingIssue pending;
    {
      auto form = Show();
      Fill(*form, "2");
      QueueConfirmedPreview(script);
      ASSERT_NO_FATAL_FAILURE(RefuseInvoiceRows(*m_dm, true));
      form->BtnPrtClick();
      ASSERT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
      ASSERT_EQ(pending.InvNo, number);
    }
    if (c.relogin) {
      // The login settles it first, and cannot store it either.
      desk::InvoiceUploader none;
      EXPECT_FALSE(desk::SettlePendingIssueAtLogin(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot, none));
      ASSERT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending));
    }
    ASSERT_NO_FATAL_FAILURE(RefuseInvoiceRows(*m_dm, false));
    auto form = Show(c.tradeType);
    Fill(*form, "4");
    form->BtnPrtClick();
    EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), pending)) << "settled";
    EXPECT_EQ(Rows("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", {code, number}), 1);
    EXPECT_EQ(Find<QLineEdit>(*form, "edmoney1")->text(), "102") << "the sale typed here stays";
    EXPECT_FALSE(Find<QLineEdit>(*form, "edPayUser")->text().isEmpty());
    if (c.tradeType == 0) {
      QueueConfirmedPreview(script);
      form->BtnPrtClick();
      EXPECT_EQ(std::stoi(CurrentNo()), first + 2);
      const std::string next = EightDigits(first + 1);
      ASSERT_EQ(Rows("Select Invoice_Money From Invoice Where Inv_No = ? And Invoice_NO = ?", {code, next}), 1);
      EXPECT_EQ(desk::db::AsInt(m_dm->Run_Query.At(0, 0)), 10200);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, IssueOnFormTest, ::testing::Values(k7test::Link::Serial, k7test::Link::Hid),
                         k7test::LinkName);

}  // namespace
