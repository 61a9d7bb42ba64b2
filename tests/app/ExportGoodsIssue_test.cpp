// The export-goods invoice from the main window, over both links to the
// collector simulator and the tax-server simulator: issued from the command
// of trade type 4, previewed on its own paper, printed to PDF, stored in both
// databases with its export header, read back from the collector, declared to
// the server with its export extension block, and reversed once.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "OnlineDesk.h"
#include "CardSigner.h"
#include "CollectorSim.h"
#include "FakeHid.h"
#include "HeldClock.h"
#include "PdfText.h"
#include "PtyCollector.h"
#include "TaxBusinessState.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "app/DataUi.h"
#include "app/FrmLogin.h"
#include "app/FrmMain.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "entry/exportgoods/ui/FrmServInvZMHW.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/PrinterChoice.h"
#include "text/Gbk.h"
#include "text/TextRules.h"
#include "core/ui/QtGbk.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using base::text::TrimBlanks;
using desk::ui::ScriptedUi;

using k7test::Link;

using desk::ui::U;

using k7test::Find;

class ExportGoodsIssueTest : public k7test::OnlineDesk<::testing::TestWithParam<Link>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartOnline(4, GetParam()));
    // The computer's and the collector's clocks stand at noon of today: the
    // export date the form starts on is the day the test compares, also in a
    // run across midnight.
    k7sim::HoldClock(*m_collector.State(), k7test::SimTimeOf(m_clock.Now()));
    for (const auto& [code, name] : {std::pair{"RMB", "人民币"}, std::pair{"USD", "美元"}})
      ASSERT_GE(m_dm.ExeSQL("INSERT INTO BZInfo (BZNo, BZName) VALUES (?, ?)", {code, Gbk(name)}), 0);
  }

  QDate Today() { return QDate(1899, 12, 30).addDays(static_cast<qint64>(m_clock.Now())); }
  // The main window shown and logged in; the rolls of a fresh workstation
  // are the next form the entry command opens.
  void ShowLoggedInWithTheRollsNext(desk::TFrm_Main& frm, ScriptedUi& script) {
    ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm));
    script.QueueForm([](QDialog& form) {
      form.show();
      return int(QDialog::Accepted);
    });
  }
  // The importer, the ports, the contract and the terms of trade.
  static void FillHeader(QWidget& form, const char* contract) {
    Find<QLineEdit>(form, "edPayUser")->setText(U("HANSA TRADING GMBH"));
    Find<QLineEdit>(form, "edFrom")->setText("SHANGHAI");
    Find<QLineEdit>(form, "edTo")->setText("HAMBURG");
    Find<QLineEdit>(form, "edHTNo")->setText(contract);
    Find<QLineEdit>(form, "edMYFS")->setText("FOB");
  }
  static void QueuePreview(ScriptedUi& script) {
    script.QueueForm([](QDialog& dialog) {
      auto& preview = static_cast<desk::TFrm_ServPreviewFamily&>(dialog);
      preview.show();
      preview.btnOKClick();
      return preview.result();
    });
    script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });  // the paper number
  }

  k7test::HeldClock m_clock{k7test::NoonOfToday()};
};

TEST_P(ExportGoodsIssueTest, ExportInvoiceIsIssuedStoredReadBackDeclaredAndReversedOnce) {
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  services.SetClock(m_clock);
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedInWithTheRollsNext(frm, script));
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::TFrm_ServInvZMHW&>(dialog);
    form.show();
    FillHeader(form, "SC-2026-001");
    auto* currency = Find<QComboBox>(form, "cbBZ");
    EXPECT_EQ(currency->currentText(), U("RMB|人民币"));
    currency->setCurrentIndex(1);
    Find<QLineEdit>(form, "edYBF")->setText("12.3");
    form.edYBFExit();
    Find<QLineEdit>(form, "edProdNo1")->setText("N/M");
    Find<QComboBox>(form, "cbItem1")->setEditText(U("棉布"));  // new goods: a 20-digit product number
    form.cbItemExit(1);
    Find<QLineEdit>(form, "ednum1")->setText("100");
    Find<QLineEdit>(form, "edprice1")->setText("1.25");
    form.NumOrPriceExit(1, desk::LineField::Price);
    Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
    QueuePreview(script);
    form.BtnPrtClick();
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Invoice")->trigger();
  const std::vector<std::string> forms = {"Frm_UserLogin",   "Frm_PrtTest",         "TFrm_Invoice",
                                          "Frm_ServInvZMHW", "Frm_ServPreviewZMHW", "Frm_Money1"};
  EXPECT_EQ(script.FormsShown(), forms);
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);

  ASSERT_EQ(m_dm.OpenSQL("Select Inv_No From Invoice Where Invoice_NO = '00000501'"), 1);
  const std::string code = desk::db::AsText(m_dm.Run_Query.At(0, 0));
  const char* query =
      "Select FromAddr, ToAddr, YBF, BZ, HTNo, RQ, MYFS, Invoice_Money From Invoice Where Inv_No = ? And "
      "Invoice_NO = ?";
  for (bool isBackup : {false, true}) {
    SCOPED_TRACE(isBackup ? "backup" : "main");
    ASSERT_EQ(isBackup ? m_dm.BkOpenSQL(query, {code, "00000501"}) : m_dm.OpenSQL(query, {code, "00000501"}), 1);
    const auto& row = isBackup ? m_dm.BKRun_Query : m_dm.Run_Query;
    EXPECT_EQ(TrimBlanks(desk::db::AsText(row.At(0, 0))), "SHANGHAI");
    EXPECT_EQ(TrimBlanks(desk::db::AsText(row.At(0, 1))), "HAMBURG");
    EXPECT_EQ(desk::db::AsInt(row.At(0, 2)), 1230);
    EXPECT_EQ(TrimBlanks(desk::db::AsText(row.At(0, 3))), "USD");
    EXPECT_EQ(TrimBlanks(desk::db::AsText(row.At(0, 4))), "SC-2026-001");
    EXPECT_EQ(desk::db::AsText(row.At(0, 5)).substr(0, 10), Today().toString("yyyy-MM-dd").toStdString());
    EXPECT_EQ(TrimBlanks(desk::db::AsText(row.At(0, 6))), "FOB");
    EXPECT_EQ(desk::db::AsInt(row.At(0, 7)), 12500) << "the freight is no part of the total";
  }
  ASSERT_EQ(m_dm.OpenSQL("Select Product_NO From Product_Item Where Product_Name = ?", {Gbk("棉布")}), 1);
  EXPECT_EQ(desk::db::AsText(m_dm.Run_Query.At(0, 0)).size(), 20u) << "new goods get a 20-digit number";

  // The collector holds what was sent, field for field.
  TInvDatas back;
  ASSERT_EQ(GetInvByNo("00000501", "00000501", code, back), 0);
  ASSERT_EQ(back.Count, 1);
  const TInvPrtData& inv = back.Items[0];
  EXPECT_EQ(TrimBlanks(inv.FromAddr), "SHANGHAI");
  EXPECT_EQ(TrimBlanks(inv.ToAddr), "HAMBURG");
  EXPECT_EQ(inv.YBF, "1230");
  EXPECT_EQ(TrimBlanks(inv.BZ), "USD");
  EXPECT_EQ(TrimBlanks(inv.HTNo), "SC-2026-001");
  EXPECT_EQ(inv.RQ, Today().toString("yyyy/MM/dd").toStdString());
  EXPECT_EQ(TrimBlanks(inv.MYFS), "FOB");
  EXPECT_EQ(TrimBlanks(inv.Customer), "HANSA TRADING GMBH");
  EXPECT_EQ(inv.InvMoney, "12500");
  ASSERT_EQ(inv.Lines.size(), 1u);
  EXPECT_EQ(TrimBlanks(inv.Lines[0].ProductNo), "N/M");

  // Issued online: the details went to the server with the export block.
  const std::vector<k7sim::DeclaredBatch> declared = m_business->Declared();
  ASSERT_EQ(declared.size(), 1u);
  ASSERT_EQ(declared[0].invoices.size(), 1u);
  const k7sim::SimDetailInvoice& detail = declared[0].invoices[0];
  EXPECT_EQ(detail.extType, k7sim::SimExtType::TradeType4);
  EXPECT_EQ(detail.moneyFen, 12500u);
  EXPECT_EQ(TrimBlanks(detail.Ext("FromAddr")), "SHANGHAI");
  EXPECT_EQ(TrimBlanks(detail.Ext("ToAddr")), "HAMBURG");
  EXPECT_EQ(TrimBlanks(detail.Ext("BZ")), "USD");
  EXPECT_EQ(TrimBlanks(detail.Ext("HTNo")), "SC-2026-001");
  EXPECT_EQ(TrimBlanks(detail.Ext("MYFS")), "FOB");
  EXPECT_EQ(detail.Ext("YBF"), "000004CE") << "1230 fen, in hex digits";
  EXPECT_EQ(TrimBlanks(detail.Ext("Marks")), "N/M");

  const QString pdf =
      desk::ui::PdfFolder(base::platform::ProgramDir()) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
  for (const char* printed : {"SHANGHAI", "HAMBURG", "USD", "12.3", "125.00"})
    EXPECT_NE(text.find(printed), std::string::npos) << printed << "\n" << text;

  // The red-letter command: the original's export header shown and locked,
  // the negated total issued; a second reversal is refused.
  auto reverse = [&](bool isIssued) {
    script.QueueForm([&, isIssued](QDialog& dialog) {
      auto& form = static_cast<desk::TFrm_ServInvZMHW&>(dialog);
      form.show();
      Find<QLineEdit>(form, "edReturnInvNo")->setText(QString::fromStdString(code));
      Find<QLineEdit>(form, "edReturnNo")->setText("501");
      form.edReturnNoExit();
      EXPECT_EQ(Find<QLineEdit>(form, "edFrom")->text(), "SHANGHAI");
      EXPECT_TRUE(Find<QLineEdit>(form, "edFrom")->isReadOnly());
      EXPECT_EQ(Find<QLineEdit>(form, "edYBF")->text(), "12.30");
      EXPECT_EQ(Find<QComboBox>(form, "cbBZ")->currentText(), U("USD|美元"));
      EXPECT_FALSE(Find<QComboBox>(form, "cbBZ")->isEnabled());
      if (isIssued) {
        QueuePreview(script);
      } else {
        script.QueueAnswer(desk::ui::Answer::Ok);
      }
      form.BtnPrtClick();
      return int(QDialog::Rejected);
    });
    frm.MenuItem("N_RetInv")->trigger();
  };
  reverse(true);
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  ASSERT_EQ(
      m_dm.OpenSQL("Select Invoice_type, Old_NO, Invoice_Money, BZ, YBF From Invoice Where Invoice_NO = '00000502'"),
      1);
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 0)), 2);
  EXPECT_EQ(desk::db::AsText(m_dm.Run_Query.At(0, 1)), code);
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 2)), -12500);
  EXPECT_EQ(TrimBlanks(desk::db::AsText(m_dm.Run_Query.At(0, 3))), "USD");
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 4)), 1230);
  reverse(false);
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "已有此发票的退票记录, 不能再次退票。");
  EXPECT_EQ(m_dm.OpenSQL("Select * From Invoice Where Invoice_NO = '00000503'"), 0);
}

// A fresh workstation has no currency: the export form could not issue
// until the clerk found the currency list in the main menu. The check now
// opens the list from the form and the box comes back with what was added.
TEST_P(ExportGoodsIssueTest, FreshWorkstationAddsItsFirstCurrencyFromTheFormAndIssues) {
  ASSERT_GE(m_dm.ExeSQL("DELETE FROM BZInfo"), 0);
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  services.SetClock(m_clock);
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedInWithTheRollsNext(frm, script));
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::TFrm_ServInvZMHW&>(dialog);
    form.show();
    auto* currency = Find<QComboBox>(form, "cbBZ");
    EXPECT_EQ(currency->count(), 0);
    FillHeader(form, "SC-2026-002");
    Find<QComboBox>(form, "cbItem1")->setEditText(U("棉布"));
    form.cbItemExit(1);
    Find<QLineEdit>(form, "ednum1")->setText("10");
    Find<QLineEdit>(form, "edprice1")->setText("1.25");
    form.NumOrPriceExit(1, desk::LineField::Price);
    Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
    script.QueueForm([&](QDialog& list) {  // the currency list, opened by the check
      EXPECT_EQ(list.objectName().toStdString(), "Frm_BZInfo");
      EXPECT_GE(m_dm.ExeSQL("INSERT INTO BZInfo (BZNo, BZName) VALUES ('EUR', ?)", {Gbk("欧元")}), 0);
      return int(QDialog::Accepted);
    });
    form.BtnPrtClick();
    EXPECT_EQ(currency->currentText(), U("EUR|欧元"));
    QueuePreview(script);
    form.BtnPrtClick();
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Invoice")->trigger();
  const std::vector<std::string> forms = {"Frm_UserLogin", "Frm_PrtTest",         "TFrm_Invoice", "Frm_ServInvZMHW",
                                          "Frm_BZInfo",    "Frm_ServPreviewZMHW", "Frm_Money1"};
  EXPECT_EQ(script.FormsShown(), forms);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "币种必须正确输入！");
  ASSERT_EQ(m_dm.OpenSQL("Select BZ From Invoice Where Invoice_NO = '00000501'"), 1);
  EXPECT_EQ(TrimBlanks(desk::db::AsText(m_dm.Run_Query.At(0, 0))), "EUR");
}

// The currency list has no OK: a clerk adds the currency, saves it and
// leaves by 返回, which rejects the dialog. The form read the currencies again
// only after an OK and stayed without a currency.
TEST_P(ExportGoodsIssueTest, CurrencyAddedInTheListAndLeftByItsReturnButtonFillsTheForm) {
  ASSERT_GE(m_dm.ExeSQL("DELETE FROM BZInfo"), 0);
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  services.SetClock(m_clock);
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedInWithTheRollsNext(frm, script));
  int listResult = -1;
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::TFrm_ServInvZMHW&>(dialog);
    form.show();
    auto* currency = Find<QComboBox>(form, "cbBZ");
    FillHeader(form, "SC-2026-003");
    Find<QComboBox>(form, "cbItem1")->setEditText(U("棉布"));
    form.cbItemExit(1);
    Find<QLineEdit>(form, "ednum1")->setText("10");
    Find<QLineEdit>(form, "edprice1")->setText("1.25");
    form.NumOrPriceExit(1, desk::LineField::Price);
    Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
    script.QueueForm([&](QDialog& list) {  // the currency list, worked by its buttons
      list.show();
      Find<QPushButton>(list, "BtnAdd")->click();
      Find<QLineEdit>(list, "dbFirst")->setText("EUR");
      Find<QLineEdit>(list, "dbedName")->setText(U("欧元"));
      Find<QPushButton>(list, "BtnSave")->click();
      Find<QPushButton>(list, "BtnClose")->click();
      listResult = list.result();
      return listResult;
    });
    form.BtnPrtClick();
    EXPECT_EQ(listResult, int(QDialog::Rejected)) << "返回 is no OK";
    EXPECT_EQ(currency->currentText(), U("EUR|欧元"));
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Invoice")->trigger();
  ASSERT_EQ(m_dm.OpenSQL("Select BZNo From BZInfo"), 1);
  EXPECT_EQ(TrimBlanks(desk::db::AsText(m_dm.Run_Query.At(0, 0))), "EUR");
}

INSTANTIATE_TEST_SUITE_P(BothLinks, ExportGoodsIssueTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
