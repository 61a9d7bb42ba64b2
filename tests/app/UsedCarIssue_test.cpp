// A used-car invoice the way the counter issues it: the main window's issue
// command under trade type 7 opens the used-car form; the invoice is
// previewed, issued on the collector simulator (over the serial line and
// over HID), stored in both databases, printed to PDF and uploaded to the
// tax-server simulator; then reversed once, and refused a second time.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <string>

#include "CardSigner.h"
#include "CollectorSim.h"
#include "FakeHid.h"
#include "PdfText.h"
#include "PreviewLabels.h"
#include "PtyCollector.h"
#include "SimDetailRecord.h"
#include "TaxBusinessState.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "app/DataUi.h"
#include "app/FrmLogin.h"
#include "app/FrmMain.h"
#include "OnlineDesk.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "data/SystemValues.h"
#include "entry/usedcar/UsedCarRules.h"
#include "entry/usedcar/ui/FrmServInvZMESC.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/PrinterChoice.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::ui::ScriptedUi;

using desk::ui::U;

using k7test::Find;

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

using k7test::Link;

// Values whose edges matter: a dealer name beyond its 80 bytes and a remark
// whose 80th byte starts a double-byte character; both are cut so that every
// later memo column stays at its byte.
const std::string kRemark = std::string(79, 'r') + Gbk("注");
const std::string kDealer = Gbk("北河") + std::string(86, 'd');
const std::string kDealerCut = Gbk("北河") + std::string(76, 'd');

class UsedCarIssueTest : public k7test::OnlineDesk<::testing::TestWithParam<Link>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartOnline(7, GetParam()));
    ASSERT_GE(m_dm.ExeSQL("INSERT INTO UserNameList (UserName, UserID, String1, String2) VALUES (?, ?, ?, ?)",
                          {Gbk("张三"), std::string("110101199001011234"), Gbk("北河市东城区一号"),
                           std::string("010-12345678")}),
              0);
    ASSERT_GE(m_dm.ExeSQL("INSERT INTO JYDW (UserName, UserADDr, UserID, UserZH, UserDH) VALUES (?, ?, ?, ?, ?)",
                          {Gbk("北河拍卖行"), Gbk("北河路8号"), std::string("91110000X"), Gbk("工行 6222"),
                           std::string("010-1234")}),
              0);
  }
  // The market's address, which the common lists keep; the login has
  // written the card's data into the taxpayer's row by now.
  void KeepMarket() {
    ASSERT_EQ(desk::SystemValues(m_dm).WriteUserInfo({{"Addr", desk::db::Value(Gbk("二手车市场路1号"))},
                                                      {"Bank", desk::db::Value(Gbk("工商银行"))},
                                                      {"Account", desk::db::Value(std::string("6222001"))},
                                                      {"Tel", desk::db::Value(std::string("010-9"))}}),
              desk::db::kDbOk);
  }
  // OK to the preview and to the paper confirmation; `shown` takes what the
  // preview showed.
  static void QueueConfirmedPreview(ScriptedUi& script, std::map<std::string, std::string>* shown = nullptr) {
    script.QueueForm([shown](QDialog& dialog) {
      auto& preview = static_cast<desk::TFrm_ServPreviewFamily&>(dialog);
      preview.show();
      if (shown != nullptr) *shown = k7test::PreviewLabelTexts(preview);
      preview.btnOKClick();
      return preview.result();
    });
    script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // the paper confirmation
  }
  static void Fill(desk::TFrm_ServInvZMESC& form) {
    auto combo = [&](const char* name, const std::string& gbk) {
      Find<QComboBox>(form, name)->setEditText(desk::ui::GbkToQString(gbk));
    };
    auto edit = [&](const char* name, const std::string& gbk) {
      Find<QLineEdit>(form, name)->setText(desk::ui::GbkToQString(gbk));
    };
    combo("CBMFMC1", Gbk("张三"));
    form.CBMFMC1Exit();
    combo("CBMFMC2", Gbk("李四"));
    edit("cbSFZH2", "110101198001011234");
    edit("cbMFDZ2", Gbk("北河市西城区二号"));
    edit("cbMFDH2", "010-87654321");
    edit("edCPZH", Gbk("北A12345"));
    edit("edDJZH", "110000123456");
    combo("cbCLLX", Gbk("轿车"));
    edit("edCJHM", "LFV2A21K0A3000001");
    combo("cbCPXH", Gbk("大众牌FV7160"));
    combo("cbCGS", Gbk("北河市车管所"));
    edit("edmoney1", "9.99");
    form.edmoney1Exit();
    combo("cbPMDW", Gbk("北河拍卖行"));
    form.cbPMDWExit();
    // A dealer's name longer than its column, as an earlier list could hold.
    combo("cbPMDW", kDealer);
    // A remark pasted in from elsewhere: the edit's own limit binds typing.
    edit("edRemark", kRemark);
    edit("edUserName", Gbk("王五"));
  }
};

TEST_P(UsedCarIssueTest, IssuedFromTheCommandOfItsTradeTypeStoredPrintedUploadedAndReversedOnce) {
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm));
  // No market's address kept yet.
  ASSERT_EQ(desk::SystemValues(m_dm).WriteUserInfo({{"Addr", desk::db::Value(std::string())}}), desk::db::kDbOk);

  script.QueueForm([](QDialog& form) {  // the roll form of a fresh workstation
    form.show();
    return int(QDialog::Accepted);
  });
  QString info;
  QString focusAfterSeller;
  QString marketAfterLists;
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::TFrm_ServInvZMESC&>(dialog);
    form.show();
    Fill(form);
    // A seller left empty stops the press at its own check.
    Find<QComboBox>(form, "CBMFMC2")->setEditText(QString());
    form.BtnPrtClick();
    QWidget* focus = form.focusWidget();
    if (focus != nullptr && qobject_cast<QComboBox*>(focus->parentWidget())) focus = focus->parentWidget();
    focusAfterSeller = focus != nullptr ? focus->objectName() : QString();
    Find<QComboBox>(form, "CBMFMC2")->setEditText(U("李四"));
    // Without the market's address the common lists open, where the
    // operator keeps it; the form reads the market block again.
    script.QueueForm([&](QDialog&) {
      KeepMarket();
      return int(QDialog::Accepted);
    });
    form.BtnPrtClick();
    marketAfterLists = Find<QLineEdit>(form, "edAddr")->text();
    QueueConfirmedPreview(script);
    form.BtnPrtClick();
    info = form.InfoText();
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Invoice")->trigger();
  const std::vector<std::string> forms = {"Frm_UserLogin", "Frm_PrtTest",          "TFrm_Invoice", "Frm_ServInvZMESC",
                                          "Frm_AllInfo",   "Frm_ServPreviewZMESC", "Frm_Money1"};
  EXPECT_EQ(script.FormsShown(), forms);
  std::vector<std::string> messages;
  for (const auto& m : script.Messages()) messages.push_back(GbkToUtf8(m.text));
  EXPECT_EQ(messages,
            (std::vector<std::string>{"卖方单位（人）不能为空！", "二手车市场地址不能为空，请先维护二手车市场资料！"}));
  EXPECT_EQ(focusAfterSeller, "CBMFMC2");
  EXPECT_EQ(marketAfterLists, U("二手车市场路1号"));
  EXPECT_TRUE(info.startsWith(U("已开具发票 "))) << info.toStdString();

  // Both databases: the buyer's name alone, the memo's columns at their
  // bytes, the vehicle and the parties in their columns.
  const std::string columns =
      "Select Inv_No, Invoice_Money, Customer, Memo1, CustomerID, String2, String3, ToAddr, FromAddr, String10, "
      "MYFS, String12, String13, String14, String15, HTNo, String9 From Invoice Where Invoice_NO = '00000501' "
      "And Invoice_Type = 1";
  ASSERT_EQ(m_dm.OpenSQL(columns), 1);
  const desk::db::RowSet& row = m_dm.Run_Query;
  const std::string code = desk::db::AsText(row.At(0, size_t{0}));
  EXPECT_EQ(desk::db::AsInt(row.At(0, 1)), 999);
  const std::string memo = desk::db::AsText(row.At(0, 3));
  const struct {
    size_t column;
    std::string expected;
  } stored[] = {
      {2, Gbk("张三")},          {4, "110101199001011234"},    {5, Gbk("北河市东城区一号")}, {6, "010-12345678"},
      {7, Gbk("李四")},          {8, Gbk("北河市西城区二号")}, {9, "010-87654321"},          {10, "110101198001011234"},
      {11, "LFV2A21K0A3000001"}, {12, "110000123456"},         {13, Gbk("北A12345")},        {14, Gbk("轿车")},
      {15, Gbk("大众牌FV7160")}, {16, Gbk("北河市车管所")},
  };
  for (const auto& s : stored) {
    SCOPED_TRACE(s.column);
    EXPECT_EQ(Trimmed(desk::db::AsText(row.At(0, s.column))), s.expected);
  }
  ASSERT_EQ(memo.size(), desk::kUsedCarMemoBytes);
  const desk::UsedCarMemoColumns memoColumns = desk::SplitUsedCarMemo(memo);
  const std::string memoExpected[] = {std::string(79, 'r'), kDealerCut,       Gbk("北河路8号"),
                                      "91110000X",          Gbk("工行 6222"), "010-1234"};
  for (size_t i = 0; i < memoColumns.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Trimmed(memoColumns[i]), memoExpected[i]);
  }
  ASSERT_EQ(m_dm.BkOpenSQL("Select Memo1, String14 From Invoice Where Inv_No = ? And Invoice_NO = '00000501'", {code}),
            1);
  EXPECT_EQ(desk::db::AsText(m_dm.BKRun_Query.At(0, size_t{0})), memo);
  EXPECT_EQ(Trimmed(desk::db::AsText(m_dm.BKRun_Query.At(0, 1))), Gbk("北A12345"));

  // The collector's copy, read back field for field.
  TInvDatas back;
  ASSERT_EQ(GetInvByNo("501", "501", code, back), 0);
  ASSERT_EQ(back.Count, 1);
  const TInvPrtData& inv = back.Items[0];
  EXPECT_EQ(inv.InvMoney, "999");
  EXPECT_EQ(desk::UsedCarCustomerName(inv.Customer), Gbk("张三"));
  EXPECT_EQ(inv.Memo.substr(0, desk::kUsedCarMemoBytes), memo);
  EXPECT_EQ(Trimmed(inv.CustomerID), "110101199001011234");
  EXPECT_EQ(Trimmed(inv.ToAddr), Gbk("李四"));
  EXPECT_EQ(Trimmed(inv.FromAddr), Gbk("北河市西城区二号"));
  EXPECT_EQ(Trimmed(inv.String10), "010-87654321");
  EXPECT_EQ(Trimmed(inv.MYFS), "110101198001011234");
  EXPECT_EQ(Trimmed(inv.HTNo), Gbk("大众牌FV7160"));
  EXPECT_EQ(Trimmed(inv.String9), Gbk("北河市车管所"));
  ASSERT_EQ(inv.Lines.size(), 1u);
  EXPECT_EQ(Trimmed(inv.Lines[0].ItemName), Gbk("北A12345"));
  EXPECT_EQ(inv.Lines[0].ItemMoney, "999");
  EXPECT_EQ(inv.Lines[0].ItemPrice, "999");
  EXPECT_EQ(inv.Lines[0].ItemNum, "100");
  EXPECT_EQ(Trimmed(inv.Lines[0].ProductNo), "110000123456");
  EXPECT_EQ(Trimmed(inv.Lines[0].DtlString2), "LFV2A21K0A3000001");
  EXPECT_EQ(Trimmed(inv.Lines[0].ItemUnit), Gbk("轿车"));

  // The detail record the tax server took, parsed with its own layout of
  // the used-car block.
  const std::vector<k7sim::DeclaredBatch> declared = m_business->Declared();
  ASSERT_EQ(declared.size(), 1u);
  ASSERT_EQ(declared[0].invoices.size(), 1u);
  const k7sim::SimDetailInvoice& detail = declared[0].invoices[0];
  EXPECT_EQ(detail.invNo, 501u);
  EXPECT_EQ(detail.moneyFen, 999u);
  EXPECT_EQ(detail.extType, k7sim::SimExtType::TradeType7);
  EXPECT_EQ(Trimmed(detail.Ext("ItemName")), Gbk("北A12345"));
  EXPECT_EQ(Trimmed(detail.Ext("ProductNo")), "110000123456");
  EXPECT_EQ(Trimmed(detail.Ext("DtlString2")), "LFV2A21K0A3000001");
  EXPECT_EQ(Trimmed(detail.Ext("ToAddr")), Gbk("李四"));
  EXPECT_EQ(Trimmed(detail.Ext("HTNo")), Gbk("大众牌FV7160"));
  EXPECT_EQ(Trimmed(detail.Ext("Memo1")), std::string(79, 'r'));
  EXPECT_EQ(Trimmed(detail.Ext("Memo2").substr(0, 80)), kDealerCut);

  // The printed page carries the buyer, the plate and the dealer, and the
  // seller, the registration and frame numbers and the model beside them.
  const QString pdf =
      desk::ui::PdfFolder(base::platform::ProgramDir()) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
  EXPECT_NE(text.find("张三"), std::string::npos) << text;
  EXPECT_NE(text.find("北A12345"), std::string::npos) << text;
  EXPECT_NE(text.find("北河dddd"), std::string::npos) << text;
  for (const char* printed : {"李四", "北河市西城区二号", "110000123456", "LFV2A21K0A3000001", "大众牌FV7160"})
    EXPECT_NE(text.find(printed), std::string::npos) << printed << "\n" << text;

  // The red-letter invoice against it: the original comes back into its
  // fields, locked, and the negated total is issued.
  std::map<std::string, QString> shown;
  auto reverse = [&](bool expectIssued) {
    script.QueueForm([&, expectIssued](QDialog& dialog) {
      auto& form = static_cast<desk::TFrm_ServInvZMESC&>(dialog);
      form.show();
      script.QueueAnswer(desk::ui::Answer::Ok);  // "请输入需要作红冲的..."
      form.btntpClick();
      Find<QLineEdit>(form, "edReturnInvNo")->setText(QString::fromStdString(code));
      Find<QLineEdit>(form, "edReturnNo")->setText("501");
      form.edReturnNoExit();
      for (const char* name : {"CBMFMC1", "CBMFMC2", "cbPMDW", "cbCLLX", "cbCPXH", "cbCGS"})
        shown[name] = Find<QComboBox>(form, name)->currentText();
      for (const char* name : {"cbSFZH1", "cbMFDZ1", "cbMFDH1", "cbSFZH2", "cbMFDZ2", "cbMFDH2", "edCPZH", "edDJZH",
                               "edCJHM", "edmoney1", "edPMDZ", "edPMSFZH", "edPMZH", "edPMDH", "edRemark"})
        shown[name] = Find<QLineEdit>(form, name)->text();
      // Every input of the invoice but the drawer is locked.
      QStringList open;
      for (const char* name : {"CBMFMC1", "CBMFMC2", "cbCLLX", "cbCPXH", "cbCGS", "cbPMDW", "edPMZH", "edRemark",
                               "edPMDZ", "edPMSFZH", "edPMDH", "edmoney1"}) {
        if (Find<QWidget>(form, name)->isEnabled()) open << name;
      }
      for (const char* name :
           {"cbMFDZ1", "cbMFDH1", "cbMFDZ2", "cbMFDH2", "cbSFZH1", "cbSFZH2", "edCPZH", "edDJZH", "edCJHM"}) {
        if (!Find<QLineEdit>(form, name)->isReadOnly()) open << name;
      }
      auto* drawer = Find<QLineEdit>(form, "edUserName");
      if (!drawer->isEnabled() || drawer->isReadOnly()) open << "edUserName locked";
      shown["locked"] = open.join(",");
      if (expectIssued) QueueConfirmedPreview(script);
      form.BtnPrtClick();
      return int(QDialog::Rejected);
    });
    frm.MenuItem("N_Invoice")->trigger();
  };
  const size_t messagesBefore = script.Messages().size();
  reverse(true);
  for (size_t i = messagesBefore + 1; i < script.Messages().size(); ++i)
    ADD_FAILURE() << GbkToUtf8(script.Messages()[i].text);
  EXPECT_EQ(shown["CBMFMC1"], QString::fromStdString(code + " 00000501"));
  EXPECT_EQ(shown["CBMFMC2"], U("李四"));
  EXPECT_EQ(shown["cbSFZH1"], "110101199001011234");
  EXPECT_EQ(shown["cbMFDZ1"], U("北河市东城区一号"));
  EXPECT_EQ(shown["cbMFDH2"], "010-87654321");
  EXPECT_EQ(shown["edCPZH"], U("北A12345"));
  EXPECT_EQ(shown["edCJHM"], "LFV2A21K0A3000001");
  EXPECT_EQ(shown["cbCPXH"], U("大众牌FV7160"));
  EXPECT_EQ(shown["cbCGS"], U("北河市车管所"));
  EXPECT_EQ(shown["edmoney1"], "-9.99");
  EXPECT_EQ(shown["edRemark"].trimmed(), desk::ui::GbkToQString(std::string(79, 'r')));
  EXPECT_EQ(shown["cbPMDW"].trimmed(), desk::ui::GbkToQString(kDealerCut));
  EXPECT_EQ(shown["edPMDZ"].trimmed(), U("北河路8号"));
  EXPECT_EQ(shown["edPMSFZH"].trimmed(), "91110000X");
  EXPECT_EQ(shown["edPMZH"].trimmed(), U("工行 6222"));
  EXPECT_EQ(shown["edPMDH"].trimmed(), "010-1234");
  EXPECT_EQ(shown["locked"], "");

  const std::string red = "Select Invoice_NO, Invoice_Money, Memo1, Old_Inv_No From Invoice Where Invoice_Type = 2";
  ASSERT_EQ(m_dm.OpenSQL(red), 1);
  EXPECT_EQ(desk::db::AsText(m_dm.Run_Query.At(0, size_t{0})), "00000502");
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 1)), -999);
  EXPECT_EQ(desk::db::AsText(m_dm.Run_Query.At(0, 2)), memo);  // every column where it was
  ASSERT_EQ(m_dm.BkOpenSQL(red), 1);
  TInvDatas redBack;
  ASSERT_EQ(GetInvByNo("502", "502", code, redBack), 0);
  ASSERT_EQ(redBack.Count, 1);
  EXPECT_EQ(redBack.Items[0].InvKind, "02");
  EXPECT_EQ(redBack.Items[0].Memo.substr(0, desk::kUsedCarMemoBytes), memo);
  ASSERT_EQ(redBack.Items[0].Lines.size(), 1u);
  EXPECT_EQ(redBack.Items[0].Lines[0].ItemMoney, "999");  // the line is sent positive

  // A second reversal of the same invoice is refused before the collector.
  const size_t issuedCount = m_collector.State()->taxControl.invoices.size();
  reverse(false);
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "已有此发票的退票记录, 不能再次退票。");
  EXPECT_EQ(m_collector.State()->taxControl.invoices.size(), issuedCount);
  EXPECT_EQ(m_dm.OpenSQL(red), 1);
}

// The longest parties the boxes take (buyer 58 bytes, addresses 60, the
// buyer's telephone 40, seller 40) and an 80-byte remark print whole: every
// byte of them that both databases hold is in the PDF, and the preview the
// clerk confirmed showed each of them so.
TEST_P(UsedCarIssueTest, LongestPartiesAndRemarkPrintWholeAsPreviewed) {
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm));
  KeepMarket();
  // Each field its own characters, so that no field's text is found inside
  // another's.
  auto chinese = [](size_t bytes, const char* first, const char* second) {
    std::string s;
    for (size_t i = 0; i < bytes / 2; ++i) s += Gbk(i % 2 == 0 ? first : second);
    return s;
  };
  const struct {
    const char* name;
    std::string gbk;
  } longest[] = {{"CBMFMC1", chinese(58, "甲", "乙")}, {"cbMFDZ1", chinese(60, "丙", "丁")},
                 {"cbMFDH1", std::string(40, '7')},    {"CBMFMC2", chinese(40, "戊", "己")},
                 {"cbMFDZ2", chinese(60, "庚", "辛")}, {"edRemark", chinese(80, "壬", "癸")}};
  // The preview's label of each of them.
  const char* const previewed[] = {"lbMFMC1", "lbMFDZ1", "lbMFDH1", "lbMFMC2", "lbMFDZ2", "lbRemark"};
  std::map<std::string, std::string> shown;
  script.QueueForm([](QDialog& form) {  // the roll form of a fresh workstation
    form.show();
    return int(QDialog::Accepted);
  });
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::TFrm_ServInvZMESC&>(dialog);
    form.show();
    Fill(form);
    for (const auto& l : longest) {
      QLineEdit* edit = form.findChild<QLineEdit*>(l.name);
      if (auto* box = form.findChild<QComboBox*>(l.name)) edit = box->lineEdit();
      EXPECT_NE(edit, nullptr) << l.name;
      if (edit == nullptr) continue;
      edit->clear();
      edit->insert(desk::ui::GbkToQString(l.gbk));
      EXPECT_EQ(desk::ui::QStringToGbk(edit->text()), l.gbk) << l.name;
    }
    QueueConfirmedPreview(script, &shown);
    form.BtnPrtClick();
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Invoice")->trigger();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  const std::string columns =
      "Select Inv_No, Customer, String2, String3, ToAddr, FromAddr, Memo1 From Invoice Where Invoice_NO = '00000501'";
  ASSERT_EQ(m_dm.OpenSQL(columns), 1);
  const std::string code = desk::db::AsText(m_dm.Run_Query.At(0, size_t{0}));
  const QString pdf =
      desk::ui::PdfFolder(base::platform::ProgramDir()) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  const std::string paper = k7test::PdfDrawnTextWithoutBlanks(PDFTOTEXT_PATH, pdf);
  for (const bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    ASSERT_EQ(isBackup ? m_dm.BkOpenSQL(columns) : m_dm.OpenSQL(columns), 1);
    const desk::db::RowSet& row = isBackup ? m_dm.BKRun_Query : m_dm.Run_Query;
    for (size_t c = 1; c < 6; ++c) {
      const std::string stored = GbkToUtf8(Trimmed(desk::db::AsText(row.At(0, c))));
      EXPECT_FALSE(stored.empty()) << c;
      EXPECT_NE(paper.find(stored), std::string::npos) << stored << "\n" << paper;
    }
    // The memo's first column is the remark.
    const std::string remark = GbkToUtf8(Trimmed(desk::db::AsText(row.At(0, 6)).substr(0, 80)));
    EXPECT_EQ(remark, GbkToUtf8(longest[5].gbk));
    EXPECT_NE(paper.find(remark), std::string::npos) << remark << "\n" << paper;
  }
  // The preview showed what the paper prints: each value as stored, whole.
  ASSERT_EQ(m_dm.OpenSQL(columns), 1);
  for (size_t i = 0; i < std::size(previewed); ++i) {
    SCOPED_TRACE(previewed[i]);
    std::string stored = desk::db::AsText(m_dm.Run_Query.At(0, i + 1));
    if (i + 1 == 6) stored = stored.substr(0, 80);  // the memo's remark column
    std::string storedUtf8 = GbkToUtf8(Trimmed(stored));
    std::erase(storedUtf8, ' ');
    EXPECT_EQ(shown[previewed[i]], storedUtf8);
    EXPECT_NE(paper.find(shown[previewed[i]]), std::string::npos) << paper;
  }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, UsedCarIssueTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
