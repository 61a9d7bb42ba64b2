#pragma once

#include <string>
#include <vector>

#include "data/dmMain.h"

// The departments of the main database (DepartMent): the product catalogue
// carries a department number, the sales report by department counts by it.
// One row per number; the number is unique.
namespace desk {

struct DepartmentRow {
  std::string Dept_NO;    // digits, as typed ("0012" stays "0012")
  std::string Dept_Name;  // GBK
  std::string UpDept_NO;  // the parent department: kept, never shown
  std::string Remark;     // GBK
};

class DepartmentStore {
 public:
  explicit DepartmentStore(TDm_Tax& dm) : m_dm(dm) {}

  // Every department ordered by number. The count or a negative status.
  int List(std::vector<DepartmentRow>& rows);
  // How many rows carry this number; a negative status when unreadable.
  int CountNumber(const std::string& deptNo);
  // Adds a department. kDbOk, kDbConstraint when the number exists already
  // (the table's unique rule refused it), or another status.
  int Add(const DepartmentRow& row);
  // Rewrites the department that had `originalNo`. kDbOk, kDbConstraint
  // for a number another row has, or another status; 1 when no row had
  // `originalNo`.
  int Modify(const std::string& originalNo, const DepartmentRow& row);
  // Deletes the department of that number: kDbOk or a status.
  int Remove(const std::string& deptNo);
  // The engine's text of the last failure (GBK).
  std::string LastErrorText();

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
