/*
 * Holds the rules for operator numbers and passwords and applies them to rows that OperatorTable
 * reads and writes. The free functions work on text alone, while OperatorStore adds the lookups
 * that need the table and reads it anew for them, keeping no rows between calls. An empty stored
 * password means that the operator has none, so the code keeps a failed hash, which is also empty,
 * apart from that case. A save runs CheckSave first and then takes its password from
 * OperatorPwdToStore.
 */
#include "operations/Operators.h"

#include <charconv>

#include "config/IniFile.h"
#include "data/ListRows.h"
#include "data/OperatorTable.h"
#include "data/dmMain.h"
#include "operations/OperatorPassword.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::config::SameIniName;

namespace desk {

namespace {

bool ParseNumber(std::string_view text, long long& value) {
  return base::text::ParseWholeNumber(base::text::TrimSpacesAndTabs(text), value);
}

}  // namespace

bool OperatorPwdMatches(std::string_view typed, std::string_view stored) {
  // Settled here because an empty stored form is no hash that VerifyOperatorPwd could check: only
  // an empty entry matches it.
  if (stored.empty()) return typed.empty();
  return VerifyOperatorPwd(typed, stored);
}

std::string StoredOperatorPwd(std::string_view typed) { return typed.empty() ? std::string() : HashOperatorPwd(typed); }

// The trimmed text is tested for emptiness before it is parsed, so a blank box gives Empty and not
// NotNumber. `padded` is written on Ok only; otherwise the caller's text stays as it was.
UserNoCheck CheckUserNoText(std::string_view text, std::string& padded) {
  if (base::text::TrimSpacesAndTabs(text).empty()) return UserNoCheck::Empty;
  long long value = 0;
  if (!ParseNumber(text, value)) return UserNoCheck::NotNumber;
  if (value < kOperatorNoMin || value > kOperatorNoMax) return UserNoCheck::OutOfRange;
  padded = std::to_string(value);
  // The range check leaves one to three digits, so the unsigned subtraction cannot wrap: "7" gets
  // two zeros and "255" none.
  padded.insert(0, 3 - padded.size(), '0');
  return UserNoCheck::Ok;
}

std::string OperatorPwdToStore(const OperatorSaveInput& input, const std::string& currentStored) {
  // Pass1 holds the mask at this point; hashing it would make the mask the operator's new
  // password.
  if (input.isPass1Untouched) return currentStored;
  return StoredOperatorPwd(input.pass1);
}

std::string OperatorRefusalText(OperatorRefusal refusal) {
  switch (refusal) {
    case OperatorRefusal::None:
      return {};
    case OperatorRefusal::NameEmpty:
      return base::text::Gbk("操作员名称不能为空");
    case OperatorRefusal::UserNoEmpty:
      return base::text::Gbk("操作员编号不能为空");
    case OperatorRefusal::UserNoRange:
      return base::text::Gbk("操作员编号必须在1-255之间");
    case OperatorRefusal::UserNoDuplicate:
      return base::text::Gbk("操作员编号不能重复");
    case OperatorRefusal::NameDuplicate:
      return base::text::Gbk("操作员名称不能重复");
    case OperatorRefusal::PasswordMismatch:
      return base::text::Gbk("口令未被确认");
  }
  return {};
}

int OperatorStore::EnsureBuiltInOperator(std::string_view initialPasswordGbk) {
  return OperatorTable(m_dm).AddIfEmpty([&](OperatorRow& row) {
    row = {kBuiltInOperatorName, kBuiltInOperatorNo, HashOperatorPwd(initialPasswordGbk), kBuiltInOperatorRight,
           kBuiltInOperatorType};
    // An empty hash means that hashing failed. Returning false tells AddIfEmpty so; otherwise the
    // built-in operator, who has all rights, would count as having no password.
    return !row.OperatorPwd.empty();
  });
}

std::unique_ptr<RowEditor> OperatorStore::Rows() { return MakeListRows(m_dm, EditedList::Operators); }

int OperatorStore::Names(std::vector<std::string>& names) {
  names.clear();
  std::vector<OperatorRow> rows;
  const int count = OperatorTable(m_dm).List(rows);
  // A failed read passes its negative status on, with `names` already emptied, so no names of an
  // earlier call remain.
  if (count < 0) return count;
  for (const OperatorRow& row : rows) names.push_back(row.OperatorName);
  return static_cast<int>(names.size());
}

// The first match in table order wins. A failed read also gives false, so callers cannot tell it
// from an unknown name, and `row` is left untouched in both cases.
bool OperatorStore::FindByName(std::string_view name, Row& row) {
  const std::string wanted = base::text::TrimSpacesAndTabs(name);
  std::vector<OperatorRow> rows;
  if (OperatorTable(m_dm).List(rows) < 0) return false;
  for (const OperatorRow& found : rows) {
    if (!SameIniName(base::text::TrimSpacesAndTabs(found.OperatorName), wanted)) continue;
    // The name is copied as stored, not as typed; ChangePassword needs that spelling to address
    // the row.
    row = {found.OperatorName, found.UserNo, found.OperatorPwd, found.OperatorRight, found.OperatorType};
    return true;
  }
  return false;
}

int OperatorStore::CountWhere(OperatorKey key, const std::string& value, const std::string& exceptValue) {
  return OperatorTable(m_dm).CountWhere(key, value, exceptValue);
}

OperatorRefusal OperatorStore::CheckSave(const OperatorSaveInput& input) {
  if (base::text::TrimSpacesAndTabs(input.name).empty()) return OperatorRefusal::NameEmpty;
  if (base::text::TrimSpacesAndTabs(input.userNo).empty()) return OperatorRefusal::UserNoEmpty;
  long long number = 0;
  // Text that is no number gets the range refusal too: "abc", "0" and "256" all end here.
  if (!ParseNumber(input.userNo, number) || number < kOperatorNoMin || number > kOperatorNoMax) {
    return OperatorRefusal::UserNoRange;
  }
  // While editing, the row itself still holds its original values: a clash
  // with them is no clash with another row.
  if (input.isAppend || input.userNo != input.originalUserNo) {
    // An append has no earlier number to leave out of the count. Any result other than 0 refuses
    // the save.
    if (CountWhere(OperatorKey::UserNo, input.userNo, input.isAppend ? std::string() : input.originalUserNo) != 0) {
      return OperatorRefusal::UserNoDuplicate;
    }
  }
  if (input.isAppend || input.name != input.originalName) {
    if (CountWhere(OperatorKey::OperatorName, input.name, input.isAppend ? std::string() : input.originalName) != 0) {
      return OperatorRefusal::NameDuplicate;
    }
  }
  if (input.pass1 != input.pass2) return OperatorRefusal::PasswordMismatch;
  return OperatorRefusal::None;
}

// The checks run before anything is written, and the first failure decides the answer: two
// differing new passwords are reported even when the old one is wrong as well.
OperatorStore::PwdChange OperatorStore::ChangePassword(std::string_view currentName, std::string_view oldPwd,
                                                       std::string_view new1, std::string_view new2) {
  Row row;
  if (!FindByName(currentName, row)) return PwdChange::NoOperator;
  if (new1 != new2) return PwdChange::NewMismatch;
  if (!OperatorPwdMatches(oldPwd, row.OperatorPwd)) return PwdChange::OldWrong;
  const std::string stored = StoredOperatorPwd(new1);
  // Without this check a failed hash would be written as Null below, and the operator would then
  // be let in with an empty password.
  if (!new1.empty() && stored.empty()) return PwdChange::WriteFailed;
  const db::Value pwd = stored.empty() ? db::Value{} : db::Value{stored};
  // The row is addressed by its stored name and renamed to `currentName`: for a stored "Admin" and
  // a given "admin", the row ends up as "admin". A result of exactly 1 counts as success.
  const int s = OperatorTable(m_dm).ModifyPassword(row.OperatorName, std::string(currentName), pwd);
  return s == 1 ? PwdChange::Done : PwdChange::WriteFailed;
}

}  // namespace desk
