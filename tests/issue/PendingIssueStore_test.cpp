#include "issue/PendingIssueStore.h"

#include <gtest/gtest.h>

#include "DataRootTest.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

namespace {

class PendingIssueStoreTest : public k7test::DataRootTest {};

// The pending issue outlives the program: what one run kept, the next run's
// login reads back from the main database, and a settled one is gone.
TEST_F(PendingIssueStoreTest, KeptAcrossReopeningAndGoneOnceSettled) {
  desk::PendingIssue p;
  p.InvCode = "123456789012";
  p.InvNo = "00000501";
  p.Record.Customer = base::text::Gbk("北河市某某餐饮有限公司");
  p.Record.LineCount = "1";
  p.Record.Lines.resize(6);
  p.Record.Lines[0].ItemMoney = "5100";
  desk::PendingIssue none;
  EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), none));
  ASSERT_EQ(desk::SavePendingIssue(m_dm->ADOConnect(), p), 0);
  p.InvNo = "00000502";  // a later one replaces it
  ASSERT_EQ(desk::SavePendingIssue(m_dm->ADOConnect(), p), 0);

  m_dm = std::make_unique<desk::TDm_Tax>(m_dir.Path().string() + "/", m_prompts);
  ASSERT_EQ(m_dm->DataModuleCreate(), desk::db::kDbOk);
  desk::PendingIssue back;
  ASSERT_TRUE(desk::LoadPendingIssue(m_dm->ADOConnect(), back));
  EXPECT_EQ(back.InvNo, "00000502");
  EXPECT_EQ(back.Record.Customer, p.Record.Customer);
  EXPECT_EQ(back.Record.Lines[0].ItemMoney, "5100");
  EXPECT_EQ(m_dm->OpenSQL("Select * From PendingIssue"), 1);
  ASSERT_EQ(desk::ClearPendingIssue(m_dm->ADOConnect()), 0);
  EXPECT_FALSE(desk::LoadPendingIssue(m_dm->ADOConnect(), back));
}

}  // namespace
