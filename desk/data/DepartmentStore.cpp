/*
 * Lists, counts, adds, changes and removes rows of DepartMent, with Dept_NO as the key. Each call
 * runs one statement on the data module's connection.
 */
#include "data/DepartmentStore.h"

namespace desk {

int DepartmentStore::List(std::vector<DepartmentRow>& rows) {
  rows.clear();
  db::RowSet found;
  const int rc = m_dm.ADOConnect().Query(
      "Select Dept_NO, Dept_Name, UpDept_NO, Remark From DepartMent Order By Dept_NO", {}, found);
  if (rc < 0) return rc;
  for (size_t r = 0; r < found.RowCount(); ++r) {
    rows.push_back({db::AsText(found.At(r, size_t{0})), db::AsText(found.At(r, size_t{1})),
                    db::AsText(found.At(r, size_t{2})), db::AsText(found.At(r, size_t{3}))});
  }
  return static_cast<int>(rows.size());
}

// The answer is the query's row count: 0 means the number is free, and a negative status must be
// told apart from both.
int DepartmentStore::CountNumber(const std::string& deptNo) {
  db::RowSet found;
  return m_dm.ADOConnect().Query("Select Dept_NO From DepartMent Where Dept_NO = ?", {deptNo}, found);
}

int DepartmentStore::Add(const DepartmentRow& row) {
  const int rc =
      m_dm.ADOConnect().Exec("Insert Into DepartMent (Dept_NO, Dept_Name, UpDept_NO, Remark) Values (?, ?, ?, ?)",
                             {row.Dept_NO, row.Dept_Name, row.UpDept_NO, row.Remark});
  return rc < 0 ? rc : db::kDbOk;
}

// The row is found by its old number, so Dept_NO itself can change in the same statement.
int DepartmentStore::Modify(const std::string& originalNo, const DepartmentRow& row) {
  const int rc = m_dm.ADOConnect().Exec(
      "Update DepartMent Set Dept_NO = ?, Dept_Name = ?, UpDept_NO = ?, Remark = ? Where Dept_NO = ?",
      {row.Dept_NO, row.Dept_Name, row.UpDept_NO, row.Remark, originalNo});
  if (rc < 0) return rc;
  // 1 tells the caller that no row had the old number, apart from the negative failures.
  return rc == 0 ? 1 : db::kDbOk;
}

int DepartmentStore::Remove(const std::string& deptNo) {
  const int rc = m_dm.ADOConnect().Exec("Delete From DepartMent Where Dept_NO = ?", {deptNo});
  // Removing a number that does not exist also answers kDbOk.
  return rc < 0 ? rc : db::kDbOk;
}

std::string DepartmentStore::LastErrorText() { return m_dm.ADOConnect().LastError().text; }

}  // namespace desk
