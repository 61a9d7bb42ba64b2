/*
 * Checks a department entry and then adds, modifies, lists or removes departments through a
 * DepartmentStore that each call builds for itself, so nothing is carried from one call to the
 * next. Save returns at the first check that fails, with the text to show and the edit to focus,
 * and writes only an entry that passed them all. When the store fails, its last error text becomes
 * the message.
 */
#include "device/DepartmentFlow.h"

#include "data/DepartmentStore.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

using base::text::Gbk;

bool IsDeptNumberChar(char32_t c) { return c >= U'0' && c <= U'9'; }

DeptSaveResult DepartmentFlow::Save(const DepartmentEntry& entry, const std::string& originalNo, bool isAdding) {
  DeptSaveResult result;
  const std::string number = base::text::TrimSpaces(entry.deptNo);
  if (number.empty()) {
    result.errorGbk = Gbk("部门编号不能为空！");
    result.focus = DeptField::Number;
    return result;
  }
  if (base::text::TrimSpaces(entry.name).empty()) {
    result.errorGbk = Gbk("部门名称不能为空！");
    result.focus = DeptField::Name;
    return result;
  }
  // The edits cap what is typed; a pasted text is held to the same bytes.
  if (entry.deptNo.size() > kDeptNoBytes || entry.name.size() > kDeptNameBytes ||
      entry.remark.size() > kDeptRemarkBytes || entry.upDeptNo.size() > kDeptNoBytes) {
    result.errorGbk = Gbk("输入内容超出长度！");
    result.focus = entry.deptNo.size() > kDeptNoBytes ? DeptField::Number : DeptField::Name;
    return result;
  }
  // The number is tested untrimmed: "12 " gets past the check for emptiness and is refused here
  // because of its space.
  for (char c : entry.deptNo) {
    if (!IsDeptNumberChar(static_cast<unsigned char>(c))) {
      result.errorGbk = Gbk("部门编号只能是数字！");
      result.focus = DeptField::Number;
      return result;
    }
  }
  DepartmentStore store(m_dm);
  // An edit that keeps its number skips the count, which would find the department itself and
  // refuse the save.
  if (isAdding || entry.deptNo != originalNo) {
    const int found = store.CountNumber(entry.deptNo);
    // A negative count is a failed query: the store's error is shown and the number edit keeps its
    // text.
    if (found != 0) {
      result.errorGbk = found > 0 ? Gbk("部门编号不能重复") : store.LastErrorText();
      result.focus = DeptField::Number;
      result.clearNumber = found > 0;
      return result;
    }
  }
  const DepartmentRow row{entry.deptNo, entry.name, entry.upDeptNo, entry.remark};
  const int rc = isAdding ? store.Add(row) : store.Modify(originalNo, row);
  // The table's own constraint still refuses a duplicate that the count did not see.
  if (rc == db::kDbConstraint) {
    result.errorGbk = Gbk("部门编号不能重复！");
    result.focus = DeptField::Number;
    return result;
  }
  if (rc != db::kDbOk) {
    result.errorGbk = rc == 1 ? Gbk("该部门记录已不存在！") : store.LastErrorText();
    return result;
  }
  result.isSaved = true;
  return result;
}

bool DepartmentFlow::List(std::vector<DepartmentEntry>& rows, std::string& errorGbk) {
  // Cleared before the read, so a failed read leaves an empty list and not the previous one.
  rows.clear();
  DepartmentStore store(m_dm);
  std::vector<DepartmentRow> found;
  if (store.List(found) < 0) {
    errorGbk = store.LastErrorText();
    return false;
  }
  for (const DepartmentRow& d : found) rows.push_back({d.Dept_NO, d.Dept_Name, d.UpDept_NO, d.Remark});
  return true;
}

bool DepartmentFlow::Remove(const std::string& deptNo, std::string& errorGbk) {
  DepartmentStore store(m_dm);
  if (store.Remove(deptNo) != db::kDbOk) {
    errorGbk = store.LastErrorText();
    return false;
  }
  return true;
}

}  // namespace desk
