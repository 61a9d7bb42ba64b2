/*
 * Reads and changes the Operator table through the data module, by two routes. List, CountWhere
 * and ModifyPassword run SQL text, the first two finding their rows in the module's shared
 * Run_Query; AddIfEmpty edits through the module's data set instead and closes it again.
 */
#include "data/OperatorTable.h"

namespace desk {

int OperatorTable::List(std::vector<OperatorRow>& rows) {
  rows.clear();
  if (m_dm.OpenSQL("Select OperatorName, UserNo, OperatorPwd, OperatorRight, OperatorType From Operator") < 0) {
    return db::kDbError;
  }
  const db::RowSet& found = m_dm.Run_Query;
  for (size_t i = 0; i < found.RowCount(); ++i) {
    // The columns are read by position, so the Select list must keep the member order of
    // OperatorRow.
    rows.push_back({db::AsText(found.At(i, 0)), db::AsText(found.At(i, 1)), db::AsText(found.At(i, 2)),
                    db::AsText(found.At(i, 3)), db::AsText(found.At(i, 4))});
  }
  return static_cast<int>(rows.size());
}

int OperatorTable::AddIfEmpty(const std::function<bool(OperatorRow&)>& makeRow) {
  db::Dataset* table = m_dm.Table("Operator");
  if (!table) return db::kDbError;
  // A form reads the table afresh.
  struct Closer {
    // Closes the table on every return below, a failed Open included.
    db::Dataset* table;
    ~Closer() { table->Close(); }
  } closer{table};
  const int count = table->Open();
  if (count < 0) return count;
  // Rows are there already: makeRow is not called and nothing is written.
  if (count > 0) return db::kDbOk;
  OperatorRow row;
  if (!makeRow(row)) return db::kDbError;
  int s = table->Append();
  if (s != db::kDbOk) return s;
  table->SetField("OperatorName", row.OperatorName);
  table->SetField("UserNo", row.UserNo);
  table->SetField("OperatorRight", row.OperatorRight);
  table->SetField("OperatorType", row.OperatorType);
  table->SetField("OperatorPwd", row.OperatorPwd.empty() ? db::Value{} : db::Value{row.OperatorPwd});
  s = table->Post();
  if (s != db::kDbOk) table->Cancel();
  return s;
}

int OperatorTable::CountWhere(OperatorKey key, const std::string& value, const std::string& exceptValue) {
  // Only the two fixed column names reach the text; the values are bound.
  const std::string column = key == OperatorKey::UserNo ? "UserNo" : "OperatorName";
  std::string sql = "Select Count(*) From Operator Where " + column + " = ?";
  db::Params params{value};
  // With "07" as both value and exceptValue the count is 0, so a value kept unchanged does not
  // count against itself.
  if (!exceptValue.empty()) {
    sql += " And " + column + " <> ?";
    params.push_back(exceptValue);
  }
  // Count(*) yields one row even when nothing matches, so fewer than one means the read failed.
  if (m_dm.OpenSQL(sql, params) < 1) return -1;
  return static_cast<int>(db::AsInt(m_dm.Run_Query.At(0, 0)));
}

int OperatorTable::ModifyPassword(const std::string& storedName, const std::string& name, const db::Value& pwd) {
  return m_dm.ExeSQL("Update Operator Set OperatorName = ?, OperatorPwd = ? Where OperatorName = ?",
                     {name, pwd, storedName});
}

}  // namespace desk
