#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/RowEditor.h"
#include "operations/OperatorRights.h"

// The Operator table as the login, the operator form and the password dialog
// use it: the built-in operator, the lookups by name and number, and the
// checks an operator row must pass before it is saved.
namespace desk {

class TDm_Tax;
enum class OperatorKey;

constexpr char kBuiltInOperatorName[] = "admin";
constexpr char kBuiltInOperatorNo[] = "001";
constexpr char kBuiltInOperatorType[] = "0";
constexpr char kAddedOperatorType[] = "1";
constexpr int kOperatorNoMin = 1;
constexpr int kOperatorNoMax = 255;
// What the grid and an untouched password box show for a stored password:
// the stored form is a hash, so its length says nothing about the password.
constexpr char kPasswordMask[] = "******";

// True when `typed` is the password of a row whose stored form is `stored`;
// an operator without a password (Null or empty) is matched by an empty text.
bool OperatorPwdMatches(std::string_view typed, std::string_view stored);

// The stored form of a typed password: empty text for an empty password
// (the row then stores Null), else the salted hash.
std::string StoredOperatorPwd(std::string_view typed);

// The operator-number box when it is left.
enum class UserNoCheck { Ok, Empty, NotNumber, OutOfRange };
// On Ok, `padded` is the number as three digits ("007").
UserNoCheck CheckUserNoText(std::string_view text, std::string& padded);

// What the operator form hands over for saving.
struct OperatorSaveInput {
  bool isAppend = false;
  std::string name;          // GBK, as typed
  std::string userNo;        // the UserNo field
  std::string originalName;  // the row's values when editing began
  std::string originalUserNo;
  std::string pass1;
  std::string pass2;
  bool isPass1Untouched = false;  // Pass1 still shows the mask of the stored password
};

// The OperatorPwd to store once the checks passed: the row's stored form
// while Pass1 still shows its mask, else the stored form of what was typed
// (empty, that is Null, for an empty password).
std::string OperatorPwdToStore(const OperatorSaveInput& input, const std::string& currentStored);

enum class OperatorRefusal {
  None,
  NameEmpty,
  UserNoEmpty,
  UserNoRange,
  UserNoDuplicate,
  NameDuplicate,
  PasswordMismatch
};

// The message of a refusal (GBK); empty for None.
std::string OperatorRefusalText(OperatorRefusal refusal);

class OperatorStore {
 public:
  explicit OperatorStore(TDm_Tax& dm) : m_dm(dm) {}

  // Appends the built-in operator when the table has no row: all rights,
  // number "001", the initial password as a salted hash. kDbOk or a status.
  int EnsureBuiltInOperator(std::string_view initialPasswordGbk);

  // The operators as the operator form edits them.
  std::unique_ptr<RowEditor> Rows();

  // Every OperatorName, in table order. A negative status or the count.
  int Names(std::vector<std::string>& names);

  struct Row {
    std::string OperatorName;
    std::string UserNo;
    std::string OperatorPwd;
    std::string OperatorRight;
    std::string OperatorType;
  };
  // The row whose name equals the trimmed `name`, ASCII case ignored.
  bool FindByName(std::string_view name, Row& row);

  // The saving checks in their order; lookups bind their values.
  OperatorRefusal CheckSave(const OperatorSaveInput& input);

  // Changes the password of the operator `currentName` (case ignored): the
  // old password must match, the two new ones agree. The row's name is
  // rewritten exactly as `currentName`.
  enum class PwdChange { Done, NoOperator, NewMismatch, OldWrong, WriteFailed };
  PwdChange ChangePassword(std::string_view currentName, std::string_view oldPwd, std::string_view new1,
                           std::string_view new2);

 private:
  int CountWhere(OperatorKey key, const std::string& value, const std::string& exceptValue);
  TDm_Tax& m_dm;
};

}  // namespace desk
