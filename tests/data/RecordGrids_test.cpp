#include "data/RecordGrids.h"

#include <gtest/gtest.h>

#include "data/BatchInvStore.h"
#include "data/Schema.h"

namespace {

using namespace desk;

// A grid column whose field its table lacks shows nothing at all, so each
// field the grids read from a table must be one of its columns.
TEST(GridColumns, EveryFieldReadFromATableIsAColumnOfIt) {
  struct Grid {
    const char* table;
    std::vector<std::string> fields;
  };
  std::vector<std::string> batchFields;
  for (const BatchGridColumn& c : BatchGridColumns()) batchFields.emplace_back(c.column);
  for (const Grid& g :
       {Grid{"day_record", GridFields(DayGridColumns())}, Grid{"day_record_dtl", GridFields(DayItemGridColumns())},
        Grid{"Invoice_Total", GridFields(RollTotalGridColumns())}, Grid{"TmpBatchInv", batchFields}}) {
    SCOPED_TRACE(g.table);
    const db::TableDef* table = db::FindTable(db::MainTables(), g.table);
    ASSERT_NE(table, nullptr);
    for (const std::string& field : g.fields) EXPECT_NE(table->Column(field), nullptr) << field;
  }
}

}  // namespace
