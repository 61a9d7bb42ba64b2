// Pictures of the records room for review, left in the build tree: the day
// records and product sales forms with their rows, and the first page of
// each report as the printer gets it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QTableView>

#include "FormChild.h"
#include "RecordsFixture.h"
#include "core/ui/UiSeam.h"
#include "print/ui/ReportPainter.h"
#include "records/DayRecordFlow.h"
#include "records/QueryFlows.h"
#include "records/ui/FrmQueryForms.h"

namespace {

using base::text::Gbk;
using k7test::RecordDtlTest;

class RecordsPictures : public RecordDtlTest {
 protected:
  static void Save(QWidget& form, const char* name) {
    form.resize(form.size());
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.grab().save(QString(RECORDS_SCREENSHOT_DIR "/") + name));
  }
  static void SavePage(const desk::print::ReportLayout& layout, const char* name) {
    const QImage page = desk::print::ui::RenderReportPage(layout, 0, 110);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(page.save(QString(RECORDS_SCREENSHOT_DIR "/") + name));
  }
};

TEST_P(RecordsPictures, FormsWithTheirRowsAndTheFirstPageOfEachReport) {
  using namespace std::chrono;
  SetToday(k7sim::SimDay{year{2026} / 12 / 14});
  std::vector<std::string> numbers;
  for (int i = 0; i < 3; ++i) numbers.push_back(Issue());
  SetToday(k7sim::SimDay{year{2026} / 12 / 16});
  TDateTime d14 = 0;
  base::time::EncodeDate(2026, 12, 14, d14);

  desk::ui::ScriptedUi script;
  // The day records form after a read of the 14th and 15th.
  {
    desk::TFrm_DayRecord form(Services());
    form.StartDate()->setDate(QDate(2026, 12, 14));
    form.EndDate()->setDate(QDate(2026, 12, 15));
    form.BtnDayRecordClick();
    EXPECT_GE(form.Days()->model()->rowCount(), 1);
    Save(form, "FrmDayRecord.png");
  }
  desk::DayRecordFlow days(*m_dm, m_state, *m_session, m_ui);
  desk::print::ReportLayout dayReport;
  ASSERT_GE(days.DayReport(d14, d14 + 1, "2026/12/16", dayReport), 1);
  SavePage(dayReport, "PrtDayDtl.png");

  // The stub report of the day after a read.
  m_ui.answers = {true};
  desk::RecordRange range;
  range.startDate = range.endDate = d14;
  ASSERT_TRUE(m_flow->Read(range).isOk);
  desk::print::ReportLayout stub;
  ASSERT_EQ(m_flow->StubReport(range, "2026/12/16", stub), 3);
  SavePage(stub, "PrtDtl.png");

  // Product sales of the day, with a red-letter line.
  Exec("Update Invoice_Dtl Set Product_NO = 'P001'");
  StoreInvoice(m_state.invoice.CurInvCode, "00009999", 2, 0, 1);
  Exec("Update Invoice Set Invoice_Date = '2026-12-14 15:00:00', MAC_NO = ? Where Invoice_NO = '00009999'",
       {m_state.taxpayer.MachineNo});
  Exec("Update Invoice_Dtl Set Product_NO = 'P001', Item_Money = -2550, Item_Num = 1 Where Invoice_NO = '00009999'");
  {
    desk::TFrm_QueryPLU form(Services());
    form.StartDate()->setDate(QDate(2026, 12, 14));
    form.EndDate()->setDate(QDate(2026, 12, 14));
    form.BtnQueryClick();
    EXPECT_EQ(form.Grid()->model()->rowCount(), 2);
    Save(form, "FrmQueryPLU.png");
  }
  desk::SalesFlow sales(*m_dm, m_state, m_ui, false);
  std::vector<desk::SalesRow> rows;
  ASSERT_TRUE(sales.RunSalesQuery(d14, d14, rows));
  SavePage(sales.SalesReport(rows, d14, d14, "2026/12/16"), "PrtPLUSale.png");
}

INSTANTIATE_TEST_SUITE_P(Serial, RecordsPictures, ::testing::Values(k7test::Link::Serial));

}  // namespace
