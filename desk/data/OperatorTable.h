#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/dmMain.h"

// The rows of the Operator table. The rules around them (the built-in
// operator, the saving checks, the password hashes) are the operator store's
// in operations/Operators.h.
namespace desk {

struct OperatorRow {
  std::string OperatorName;
  std::string UserNo;
  std::string OperatorPwd;
  std::string OperatorRight;
  std::string OperatorType;
};

// The two columns an operator must be unique in.
enum class OperatorKey { UserNo, OperatorName };

class OperatorTable {
 public:
  explicit OperatorTable(TDm_Tax& dm) : m_dm(dm) {}

  // Every row in table order. The count or a negative status.
  int List(std::vector<OperatorRow>& rows);
  // Appends the row `makeRow` fills when the table has none (an empty
  // OperatorPwd stores Null; a false answer is kDbError); the table is not
  // left open behind the caller. kDbOk or a status.
  int AddIfEmpty(const std::function<bool(OperatorRow&)>& makeRow);
  // The rows whose `key` equals `value`, leaving out those equal to
  // `exceptValue` when it is not empty; -1 when the table cannot be read.
  int CountWhere(OperatorKey key, const std::string& value, const std::string& exceptValue);
  // Renames the row named `storedName` to `name` with the stored password
  // `pwd` (Null for none). The rows changed, or a negative status.
  int ModifyPassword(const std::string& storedName, const std::string& name, const db::Value& pwd);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
