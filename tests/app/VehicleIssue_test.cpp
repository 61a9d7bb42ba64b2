// A motor-vehicle invoice the way the operator issues it: log in against the
// collector and the tax-server simulators, open the entry form of trade type
// 6 from the menu, fill one vehicle, preview and issue it; it is stored in
// both databases, printed on the PDF printer, read back from the collector
// and its detail record reaches the tax server with the vehicle block.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>

#include "CardSigner.h"
#include "CollectorSim.h"
#include "FakeHid.h"
#include "PdfText.h"
#include "PtyCollector.h"
#include "TaxBusinessState.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "OnlineDesk.h"
#include "app/DataUi.h"
#include "app/FrmLogin.h"
#include "app/FrmMain.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "data/SystemValues.h"
#include "entry/vehicle/ui/FrmServInvZMJDC.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/PrinterChoice.h"
#include "text/Gbk.h"
#include "core/ui/QtGbk.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::ui::ScriptedUi;

using desk::ui::U;

using k7test::Link;

// Drives the main window's own commands with handlers queued in a ScriptedUi, one for each dialog,
// taken in the order the dialogs open. A handler that presses a button opening further dialogs has
// to queue their handlers first, because those dialogs run inside the click. The first issue is
// followed through the forms shown, both databases, the PDF and the uploaded batch; the red-letter
// invoice then reuses the code read back from that first row, so the two halves depend on their
// order and on one shared session.
class VehicleIssueTest : public k7test::OnlineDesk<::testing::TestWithParam<Link>> {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper only returns from that helper; the wrapper stops the set-up
    // here as well.
    ASSERT_NO_FATAL_FAILURE(StartOnline(6, GetParam()));
    // Set to the serial link whichever link answers: the login still takes
    // the HID link when the collector is there.
    base::config::Settings().Write(base::config::settings::kCommType, 0);
  }
};

TEST_P(VehicleIssueTest, VehicleInvoiceIsIssuedFromTheCommandOfItsTradeType) {
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm));
  // Expects 1 for the HID link and 0 for the serial one, although the stored setting is 0 in both
  // runs.
  EXPECT_EQ(m_state.taxpayer.CollectorCommType, GetParam() == Link::Hid ? 1 : 0);
  // The seller's levy rate and tax office, as the common lists keep them.
  ASSERT_EQ(desk::SystemValues(m_dm).WriteUserInfo(
                {{"ZSL", "17"}, {"Station_NO", "0A01"}, {"StationName", Gbk("北河市税务局")}, {"Tel", "0531-1234567"}}),
            desk::db::kDbOk);
  // Answers TFrm_Invoice, which the command shows before the entry form; accepting it leads on to
  // the entry.
  script.QueueForm([](QDialog& form) {
    form.show();
    return int(QDialog::Accepted);
  });
  script.QueueForm([&](QDialog& dialog) {
    // The cast is unchecked, so it holds only while the entry form is the second dialog the
    // command opens.
    auto& form = static_cast<desk::TFrm_ServInvZMJDC&>(dialog);
    form.show();
    // Tries the name as a combo box first, then as a line edit; a name that is neither would
    // dereference null.
    auto set = [&form](const char* name, const char* text) {
      if (auto* box = form.findChild<QComboBox*>(name)) {
        box->setEditText(U(text));
      } else {
        form.findChild<QLineEdit*>(name)->setText(U(text));
      }
    };
    set("cbGHDW", "王五");
    set("cbSFZH", "370101199001011234");
    set("cbCLLX", "轻型货车");
    set("cbCPXH", "解放CA1040");
    set("cbCDXX", "长春");
    set("edHGZH", "HG0001");
    set("edFDJHM", "FDJ20261216");
    set("edCJHM", "LFV2A21K0E3123456");
    set("edDW", "1.5");
    set("edXCRS", "3");
    set("edmoney1", "100000");
    // setText does not move the focus, so the amount's exit handler is called by hand.
    form.edmoney1Exit();
    set("edUserName", "张三");
    // Queued before BtnPrtClick below, which opens the preview and then Frm_Money1 before it
    // returns.
    script.QueueForm([](QDialog& dialog) {
      auto& preview = static_cast<desk::TFrm_ServPreviewFamily&>(dialog);
      preview.show();
      preview.btnOKClick();
      return preview.result();
    });
    script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });
    form.BtnPrtClick();
    // The issue is already done inside the click; this only closes the entry form.
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Invoice")->trigger();
  const std::vector<std::string> forms = {"Frm_UserLogin",    "Frm_PrtTest",          "TFrm_Invoice",
                                          "Frm_ServInvZMJDC", "Frm_ServPreviewZMJDC", "Frm_Money1"};
  // The first two names come from the login, the other four from the command.
  EXPECT_EQ(script.FormsShown(), forms);
  // No message is expected, so each one shown is reported as a failure with its text.
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);

  const char* query =
      "Select Inv_No, Invoice_Money, YBF, BZ, FromAddr, Trade_Type From Invoice Where Invoice_NO = '00000501'";
  ASSERT_EQ(m_dm.OpenSQL(query), 1);
  // The test never chose the invoice code, so it is taken from the stored row for the PDF name and
  // the red-letter form.
  const std::string code = desk::db::AsText(m_dm.Run_Query.At(0, 0));
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 1)), 10000000);
  // Amounts are in fen and the price includes the levy: 100000 / 1.17 = 85470.09, stored as
  // 8547009.
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 2)), 8547009);
  EXPECT_EQ(desk::db::AsText(m_dm.Run_Query.At(0, 3)), "17");
  EXPECT_EQ(desk::db::AsText(m_dm.Run_Query.At(0, 4)), Gbk("解放CA1040"));
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 5)), 6);
  // The same query on the backup database, whose rows arrive in BKRun_Query.
  ASSERT_EQ(m_dm.BkOpenSQL(query), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm.BKRun_Query.At(0, 2)), 8547009);

  const QString pdf =
      desk::ui::PdfFolder(base::platform::ProgramDir()) + "/" + QString::fromStdString(code) + "-00000501.pdf";
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
  // 14529.91 is the tax part, 100000.00 - 85470.09.
  for (const char* printed : {"17%", "14529.91", "FDJ20261216", "00000501"})
    EXPECT_NE(text.find(printed), std::string::npos) << printed << "\n" << text;

  // Online issuing uploaded the detail record with the vehicle block.
  const std::vector<k7sim::DeclaredBatch> declared = m_business->Declared();
  ASSERT_EQ(declared.size(), 1u);
  ASSERT_EQ(declared[0].invoices.size(), 1u);
  const k7sim::SimDetailInvoice& record = declared[0].invoices[0];
  EXPECT_EQ(record.invNo, 501u);
  EXPECT_EQ(record.moneyFen, 10000000u);
  ASSERT_EQ(record.extType, k7sim::SimExtType::TradeType6);
  EXPECT_EQ(record.Ext("Customer"), Gbk("王五"));
  EXPECT_EQ(record.Ext("CustomerID"), "370101199001011234");
  // The vehicle block travels in general-purpose fields: FromAddr carries the model, ToAddr the
  // vehicle type, HTNo the origin.
  EXPECT_EQ(record.Ext("FromAddr"), Gbk("解放CA1040"));
  EXPECT_EQ(record.Ext("ToAddr"), Gbk("轻型货车"));
  EXPECT_EQ(record.Ext("HTNo"), Gbk("长春"));
  EXPECT_EQ(record.Ext("MYFS"), "HG0001");
  EXPECT_EQ(record.Ext("ProductNo"), "FDJ20261216");
  EXPECT_EQ(record.Ext("DtlString2"), "LFV2A21K0E3123456");
  EXPECT_EQ(record.Ext("BZ"), "17");
  EXPECT_EQ(record.Ext("ItemUnit"), "1.5");
  EXPECT_EQ(record.Ext("ItemCode"), "3");
  EXPECT_FALSE(record.Ext("YBF").empty());
  ASSERT_EQ(record.lines.size(), 1u);
  EXPECT_EQ(record.lines[0].itemMoney, 10000000u);

  // The main window's red-letter command: the original loaded, its negated
  // total issued, stored and uploaded.
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::TFrm_ServInvZMJDC&>(dialog);
    form.show();
    form.findChild<QLineEdit*>("edReturnInvNo")->setText(QString::fromStdString(code));
    form.findChild<QLineEdit*>("edReturnNo")->setText("501");
    // Called once both the code and the number are in place, since together they identify the
    // original; the number is typed without its leading zeros.
    form.edReturnNoExit();
    EXPECT_EQ(form.findChild<QLineEdit*>("edmoney1")->text(), "-100000.00");
    // The original's tax with its sign turned, not an amount typed here.
    EXPECT_EQ(form.findChild<QLineEdit*>("edZZS")->text(), "-14529.91");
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
  // Only the entry form, preview and money handlers are queued: this command shows no TFrm_Invoice
  // first.
  frm.MenuItem("N_RetInv")->trigger();
  for (const auto& m : script.Messages()) ADD_FAILURE() << GbkToUtf8(m.text);
  // The red-letter invoice takes the next number of the roll, 00000502, and leaves 00000501 as it
  // was.
  ASSERT_EQ(m_dm.OpenSQL("Select Invoice_Type, Invoice_Money, YBF From Invoice Where Invoice_NO = '00000502'"), 1);
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 0)), 2);
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 1)), -10000000);
  EXPECT_EQ(desk::db::AsInt(m_dm.Run_Query.At(0, 2)), -8547009);
  const std::vector<k7sim::DeclaredBatch> after = m_business->Declared();
  // Declared() still holds the first batch, so the new one is at index 1.
  ASSERT_EQ(after.size(), 2u);
  ASSERT_EQ(after[1].invoices.size(), 1u);
  EXPECT_EQ(after[1].invoices[0].kind, 2);
  // The uploaded record points back to the original by its number.
  EXPECT_EQ(after[1].invoices[0].oldInvNo, 501u);
  EXPECT_EQ(after[1].invoices[0].extType, k7sim::SimExtType::TradeType6);
}

// Runs the whole scenario once for each link, with LinkName supplying the suffix of the test's
// name.
INSTANTIATE_TEST_SUITE_P(BothLinks, VehicleIssueTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
