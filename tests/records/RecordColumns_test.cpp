// The columns of the invoice detail records' tabs against the lists they
// read: a column whose field the list lacks shows nothing at all.

#include <gtest/gtest.h>

#include <string>

#include "records/RecordDtlFlow.h"

namespace {

using desk::RecordGridColumn;

TEST(RecordTabColumns, EveryFieldOfEveryTabIsOneTheInvoiceOrLineListCarries) {
  const desk::RecordTable invoices = desk::InvoiceListTable({});
  const desk::RecordTable lines = desk::LineTable({});
  for (int tab : desk::kRecordTabs) {
    SCOPED_TRACE(tab);
    const desk::RecordTabColumns& columns = desk::RecordDtlFlow::TabColumns(tab);
    ASSERT_FALSE(columns.invoices.empty());
    for (const auto* list : {&columns.invoices, &columns.sheetInvoices}) {
      for (const RecordGridColumn& c : *list) {
        // A workbook column without a field stays empty on purpose.
        if (list == &columns.sheetInvoices && std::string(c.field).empty()) continue;
        EXPECT_GE(invoices.ColumnIndex(c.field), 0) << c.field;
      }
    }
    for (const auto* list : {&columns.lines, &columns.sheetLines}) {
      for (const RecordGridColumn& c : *list) EXPECT_GE(lines.ColumnIndex(c.field), 0) << c.field;
    }
  }
}

}  // namespace
