#pragma once

#include <string>
#include <vector>

#include "data/dmMain.h"

// The department dialog's checks and its save, in the order the operator
// meets them. Limits are GBK bytes.
namespace desk {

constexpr size_t kDeptNoBytes = 4;
constexpr size_t kDeptNameBytes = 40;
constexpr size_t kDeptRemarkBytes = 40;

struct DepartmentEntry {
  std::string deptNo, name, upDeptNo, remark;  // GBK, as typed
};

// Which edit a refused save puts the focus on.
enum class DeptField { None, Number, Name };

struct DeptSaveResult {
  bool isSaved = false;
  std::string errorGbk;  // shown in the error box when not saved
  DeptField focus = DeptField::None;
  bool clearNumber = false;  // the number edit is emptied
};

// True for a key the number edits take: a digit (Backspace and Enter are
// handled by the edit itself).
bool IsDeptNumberChar(char32_t c);

class DepartmentFlow {
 public:
  explicit DepartmentFlow(TDm_Tax& dm) : m_dm(dm) {}

  // Saves `entry`: a new department when `originalNo` is empty, else the one
  // that had `originalNo`.
  DeptSaveResult Save(const DepartmentEntry& entry, const std::string& originalNo, bool isAdding);
  // Every department ordered by number; false (and `errorGbk`) when the
  // table cannot be read.
  bool List(std::vector<DepartmentEntry>& rows, std::string& errorGbk);
  // Deletes the department; false when nothing was deleted.
  bool Remove(const std::string& deptNo, std::string& errorGbk);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
