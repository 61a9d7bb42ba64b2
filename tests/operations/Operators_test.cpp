/*
 * Checks the operator table and the rules around it, from creating the built-in operator to
 * looking up, saving and changing passwords. The fixture opens a fresh database in a temporary
 * directory and seeds it with that operator, so each database test starts from one known row.
 * OperatorStore works on the same data module that the tests use for direct SQL. Number and rights
 * parsing need no database and are tested without the fixture.
 */
#include "operations/Operators.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "data/dmMain.h"
#include "operations/OperatorPassword.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

// Stands in for the operator at the data module's prompts: questions are answered with OK and
// warnings dropped, so no test waits for input.
class NoPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return true; }
  void Warn(const std::string&, const std::string&) override {}
};

class OperatorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_dm.DataModuleCreate(), db::kDbOk) << m_dm.ErrorText();
    ASSERT_EQ(m_store.EnsureBuiltInOperator("580317"), db::kDbOk);
  }
  void AddOperator(const std::string& name, const std::string& no, const std::string& pwd) {
    // ExeSQL must report one row written. The password passes through StoredOperatorPwd, as the
    // tests compare with OperatorPwdMatches, and the rights text grants invoices alone.
    ASSERT_EQ(m_dm.ExeSQL("INSERT INTO Operator (OperatorName, UserNo, OperatorPwd, OperatorRight, OperatorType) "
                          "VALUES (?, ?, ?, '0;0;-1;0;', '1')",
                          {name, no, StoredOperatorPwd(pwd)}),
              1);
  }

  // The order of the members matters: the data module needs the directory and the prompts, and the
  // store needs the data module. They are destroyed in reverse, so the directory goes last.
  k7test::TempDir m_dir;
  NoPrompts m_prompts;
  TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
  OperatorStore m_store{m_dm};
};

TEST_F(OperatorsTest, EmptyTableGetsTheBuiltInOperatorOnce) {
  // SetUp has made the first call, so this is the second one, with a different password that must
  // have no effect.
  ASSERT_EQ(m_store.EnsureBuiltInOperator("other"), db::kDbOk);
  std::vector<std::string> names;
  ASSERT_EQ(m_store.Names(names), 1);
  EXPECT_EQ(names[0], "admin");
  OperatorStore::Row row;
  ASSERT_TRUE(m_store.FindByName("admin", row));
  EXPECT_EQ(row.UserNo, "001");
  EXPECT_EQ(row.OperatorRight, "-1;-1;-1;-1;");
  EXPECT_EQ(row.OperatorType, "0");
  EXPECT_TRUE(OperatorPwdMatches("580317", row.OperatorPwd));
  EXPECT_FALSE(OperatorPwdMatches("other", row.OperatorPwd)) << "the second call must not add or reset anything";
}

TEST_F(OperatorsTest, NameIsFoundTrimmedWithCaseIgnored) {
  OperatorStore::Row row;
  EXPECT_TRUE(m_store.FindByName("  ADMIN ", row));
  EXPECT_EQ(row.OperatorName, "admin");
  // Ignoring case and outer blanks must not turn into matching by prefix.
  EXPECT_FALSE(m_store.FindByName("adm", row));
}

TEST_F(OperatorsTest, OperatorWithoutPasswordIsMatchedByAnEmptyOne) {
  AddOperator("clerk", "002", "");
  OperatorStore::Row row;
  ASSERT_TRUE(m_store.FindByName("clerk", row));
  EXPECT_TRUE(OperatorPwdMatches("", row.OperatorPwd));
  EXPECT_FALSE(OperatorPwdMatches("x", row.OperatorPwd));
}

TEST(OperatorNumber, BoxIsCheckedAndPaddedWhenLeft) {
  // Valid numbers run from 1 to 255 and are padded to three digits, "7" to "007". Each refused
  // text leaves padded empty.
  const struct {
    const char* text;
    UserNoCheck check;
    const char* padded;
  } kCases[] = {
      {"", UserNoCheck::Empty, ""},        {"7", UserNoCheck::Ok, "007"},      {"1", UserNoCheck::Ok, "001"},
      {"255", UserNoCheck::Ok, "255"},     {"0", UserNoCheck::OutOfRange, ""}, {"256", UserNoCheck::OutOfRange, ""},
      {"12a", UserNoCheck::NotNumber, ""}, {"007", UserNoCheck::Ok, "007"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string padded;
    EXPECT_EQ(CheckUserNoText(c.text, padded), c.check);
    EXPECT_EQ(padded, c.padded);
  }
}

TEST_F(OperatorsTest, SavingChecksRunInOrder) {
  AddOperator("clerk", "002", "pw");
  // Fields not named in a row keep their defaults, so the edit rows have isAppend false. An edit
  // may keep its own name and number, which the original values identify, but may not take those
  // of the other operator, admin with 001. In the last row the first box still holds the mask and
  // the second is empty, which counts as a mismatch.
  const struct {
    const char* name;
    OperatorSaveInput input;
    OperatorRefusal refusal;
  } kCases[] = {
      {"new operator", {.isAppend = true, .name = "li", .userNo = "003"}, OperatorRefusal::None},
      {"empty name", {.isAppend = true, .name = " ", .userNo = "003"}, OperatorRefusal::NameEmpty},
      {"empty number", {.isAppend = true, .name = "li", .userNo = ""}, OperatorRefusal::UserNoEmpty},
      {"number 0", {.isAppend = true, .name = "li", .userNo = "000"}, OperatorRefusal::UserNoRange},
      {"number 256", {.isAppend = true, .name = "li", .userNo = "256"}, OperatorRefusal::UserNoRange},
      {"number in use", {.isAppend = true, .name = "li", .userNo = "002"}, OperatorRefusal::UserNoDuplicate},
      {"name in use", {.isAppend = true, .name = "clerk", .userNo = "003"}, OperatorRefusal::NameDuplicate},
      {"passwords differ",
       {.isAppend = true, .name = "li", .userNo = "003", .pass1 = "a", .pass2 = "b"},
       OperatorRefusal::PasswordMismatch},
      {"edit unchanged",
       {.name = "clerk", .userNo = "002", .originalName = "clerk", .originalUserNo = "002", .pass1 = "p", .pass2 = "p"},
       OperatorRefusal::None},
      {"edit to another's name",
       {.name = "admin", .userNo = "002", .originalName = "clerk", .originalUserNo = "002"},
       OperatorRefusal::NameDuplicate},
      {"edit to another's number",
       {.name = "clerk", .userNo = "001", .originalName = "clerk", .originalUserNo = "002"},
       OperatorRefusal::UserNoDuplicate},
      {"edit without the password twice",
       {.name = "clerk",
        .userNo = "002",
        .originalName = "clerk",
        .originalUserNo = "002",
        .pass1 = kPasswordMask,
        .isPass1Untouched = true},
       OperatorRefusal::PasswordMismatch},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m_store.CheckSave(c.input), c.refusal);
  }
}

TEST_F(OperatorsTest, DuplicateLookupBindsTheTypedName) {
  // Pasted into the SQL text, this name would make the condition true for every row and be
  // reported as a duplicate. Bound as a parameter it is an ordinary name that nobody has.
  OperatorSaveInput input{.isAppend = true, .name = "x' OR '1'='1", .userNo = "009"};
  EXPECT_EQ(m_store.CheckSave(input), OperatorRefusal::None);
}

TEST_F(OperatorsTest, PasswordChangeChecksAndRewritesTheName) {
  using C = OperatorStore::PwdChange;
  // Each of the three refused calls has a single thing wrong, so its result names that cause. None
  // of them may change the stored password, or the call that ends in Done would fail.
  EXPECT_EQ(m_store.ChangePassword("nobody", "580317", "n", "n"), C::NoOperator);
  EXPECT_EQ(m_store.ChangePassword("admin", "580317", "n1", "n2"), C::NewMismatch);
  EXPECT_EQ(m_store.ChangePassword("admin", "wrong", "n", "n"), C::OldWrong);
  EXPECT_EQ(m_store.ChangePassword("ADMIN", "580317", "new", "new"), C::Done);
  OperatorStore::Row row;
  ASSERT_TRUE(m_store.FindByName("admin", row));
  // The lookup ignores case, and the change then stores the name as it was typed.
  EXPECT_EQ(row.OperatorName, "ADMIN");
  EXPECT_TRUE(OperatorPwdMatches("new", row.OperatorPwd));
  EXPECT_FALSE(OperatorPwdMatches("580317", row.OperatorPwd));
}

TEST_F(OperatorsTest, EmptyNewPasswordRemovesIt) {
  ASSERT_EQ(m_store.ChangePassword("admin", "580317", "", ""), OperatorStore::PwdChange::Done);
  ASSERT_EQ(m_dm.OpenSQL("SELECT OperatorPwd FROM Operator"), 1);
  // Either NULL or an empty text counts as having no password.
  EXPECT_TRUE(db::IsNull(m_dm.Run_Query.At(0, 0)) || db::AsText(m_dm.Run_Query.At(0, 0)).empty());
}

TEST(OperatorRight, FlagsAreReadAndWrittenInOrder) {
  // "-1", "1" and "True" read as set; "0", other text such as "x" and flags missing at the end
  // read as not set. So "-1;0;" grants the system right alone.
  const struct {
    const char* text;
    OperatorRights rights;
  } kCases[] = {
      {"-1;-1;-1;-1;", {true, true, true, true}},  {"0;0;-1;0;", {false, false, true, false}},
      {"-1;0;", {true, false, false, false}},      {"", {}},
      {"True;1;0;x;", {true, true, false, false}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const OperatorRights r = ParseOperatorRight(c.text);
    EXPECT_EQ(r.system, c.rights.system);
    EXPECT_EQ(r.functions, c.rights.functions);
    EXPECT_EQ(r.invoices, c.rights.invoices);
    EXPECT_EQ(r.queries, c.rights.queries);
  }
  // Writing uses a single form, -1 or 0, with a semicolon after the last flag too.
  EXPECT_EQ(FormatOperatorRight({true, false, true, false}), "-1;0;-1;0;");
}

}  // namespace
