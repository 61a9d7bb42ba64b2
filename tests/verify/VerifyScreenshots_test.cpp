// Pictures of the verification room for review, left in the build tree: the
// verification form with its record, the denomination dialog, the restored
// collector's form with its invoices, and the first page of both sheets.

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QRadioButton>

#include "VerifyFixture.h"
#include "core/ui/UiSeam.h"
#include "print/ui/ReportPainter.h"
#include "verify/ui/FrmInvInfo.h"
#include "verify/ui/FrmYJXE.h"

namespace {

using base::text::Gbk;
using k7test::VerifyFlowTest;

// Renders the verification forms and sheets to image files while checking a few facts about what
// they show. One test issues invoices, verifies them through the form, and uses the stored record
// for both sheets. It then fills the backup database for the second form. The steps build on each
// other: the sheets need the record that the first form stores.
void Save(QWidget& form, const char* name) {
  form.show();
  // Lets pending layout and paint events run, so the picture shows the finished form.
  QApplication::processEvents();
  EXPECT_TRUE(form.grab().save(QString(VERIFY_SCREENSHOT_DIR "/") + name));
}

void SavePage(const desk::print::ReportDefinition& sheet, const char* name) {
  const QImage page = desk::print::ui::RenderReportPage(desk::print::LayoutReport(sheet), 0, 110);
  // A null image stops here, before an attempt to save it.
  ASSERT_FALSE(page.isNull());
  EXPECT_TRUE(page.save(QString(VERIFY_SCREENSHOT_DIR "/") + name));
}

TEST_P(VerifyFlowTest, PicturesOfTheFormsAndSheets) {
  Issue(3);
  desk::ui::ScriptedUi script;
  // Waits for the question that the verification click below asks.
  script.QueueAnswer(desk::ui::Answer::Yes);
  {
    desk::TFrm_InvInfo form(Services());
    form.resize(760, 520);
    form.show();
    QApplication::processEvents();
    form.BtnHandInvoiceClick();
    EXPECT_EQ(form.Grid()->rowCount(), 1);
    Save(form, "FrmInvInfo.png");
  }
  {
    desk::TYJXEForm form;
    form.Select(1);
    Save(form, "FrmYJXE.png");
  }
  std::vector<desk::InvInfoRow> rows;
  // Expects exactly the one record stored by the click above; rows[0] is read from here on.
  ASSERT_EQ(desk::InvInfoStore(*m_dm).List(false, rows), 1);
  desk::print::ReportDefinition sheet;
  ASSERT_TRUE(desk::BuildVerifySheet(m_dataRoot + desk::kVerifySheetFile,
                                     desk::SheetValuesOf(m_state, rows[0], 3, false, Gbk("千元版"), m_clock.Now()),
                                     sheet));
  SavePage(sheet, "VerifySheet.png");
  SavePage(desk::BuildBackupVerifySheet(desk::SheetValuesOf(m_state, rows[0], 3, true, {}, m_clock.Now())),
           "BackupVerifySheet.png");

  // The restored collector's form over backup invoices.
  const TUserMacTime& user = m_state.taxpayer.CurrUserMacTime;
  // Adds numbers 00000201 to 00000204 under the user's own machine number, before the form that
  // lists them is built.
  for (int i = 0; i < 4; ++i) {
    ASSERT_GE(m_dm->BkConnection().Exec(
                  "Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Invoice_Money, Check_Code, "
                  "MAC_NO, Customer) Values ('001100000001', ?, 1, '2026-12-01 10:00:00', 2550, "
                  "'1234-5678-9012-3456-7890', ?, ?)",
                  {base::text::PadStr(std::to_string(201 + i), "0", "L", 8), user.MacNo, Gbk("北河市某某公司")}),
              0);
  }
  // Set before the form is built. The four invoices, dated 2026-12-01, fall after this date.
  m_state.taxpayer.BkVerifyDate = "2026-11-01 00:00:00";
  desk::TFrm_BKInvInfo bk(Services());
  bk.resize(900, 560);
  Save(bk, "FrmBKInvInfo.png");
  EXPECT_EQ(bk.MainGrid()->rowCount(), 4);
  // isVisible is true only for a widget whose window is shown, so these checks must follow Save,
  // which shows the form.
  EXPECT_TRUE(bk.BtnHandInvoice()->isVisible());
  EXPECT_FALSE(bk.BtnOver()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Hid, VerifyFlowTest, ::testing::Values(k7test::Link::Hid));

}  // namespace
