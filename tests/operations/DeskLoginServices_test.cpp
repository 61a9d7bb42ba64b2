#include "operations/DeskLoginServices.h"

#include <gtest/gtest.h>

#include "InvoiceBuilder.h"
#include "ServerFaces.h"
#include "SessionFixture.h"
#include "data/PendingIssueTable.h"
#include "taxserver/TaxServerClient.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace {

using namespace desk;

class DeskLoginServicesTest : public k7test::SessionTest {
 protected:
  TcpClient m_tcp;
  CollectorSigner m_signer;
  k7test::SilentServerUi m_serverUi;
  TaxServerClient m_client{m_state.server, m_tcp, m_signer, m_serverUi};
};

// The program's session is built with its store: the red-letter check keeps
// the normal original it found, in the main and in the backup database.
TEST_F(DeskLoginServicesTest, OriginalFoundByTheRedLetterCheckIsStoredInBothDatabases) {
  ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
  DeskLoginServices services(*m_dm, m_state, m_ui, m_client, {}, m_dataRoot);
  uint8_t t = 0;
  ASSERT_EQ(GetTradeType(t), 0);
  ASSERT_EQ(GetUserMacTime(m_state.taxpayer.CurrUserMacTime), 0);
  std::string code, number;
  EnsureRollInUse(code, number);
  const TrecordIn in = k7test::RecordInBuilder()
                           .Line(k7test::LineBuilder("Goods", "1000").Quantity("100", "2").ProductNo("P").Unit("pc"))
                           .Set(&TrecordIn::Customer, "Buyer")
                           .Set(&TrecordIn::UserName, "Drawer")
                           .Set(&TrecordIn::UserDTLNO, "1")
                           .Set(&TrecordIn::IssueFlag, "0")
                           .Build();
  TrecordOut out;
  ASSERT_EQ(WriteRecord(in, out), 0);

  ASSERT_TRUE(services.Session().CheckOrigInvoice(out.InvNo, out.InvCode, base::text::Gbk("开红字发票")));
  EXPECT_TRUE(m_state.invoice.OrigInvNormal);
  const db::Params key = {LastChars(out.InvCode, 12), base::text::PadStr(out.InvNo, "0", "L", 8)};
  EXPECT_EQ(m_dm->OpenSQL("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_EQ(m_dm->BkOpenSQL("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_TRUE(m_ui.warnings.empty());
}

// The login's store of the unverified invoices used to drop the backup
// database's answer: a backup that refused them passed unseen.
TEST_F(DeskLoginServicesTest, BackupThatRefusesTheLoginsInvoicesFailsTheStoreShownOnceWithTheInvoice) {
  ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
  DeskLoginServices services(*m_dm, m_state, m_ui, m_client, {}, m_dataRoot);
  TInvPrtData r;
  r.InvCode = "00000000144001000123";
  r.InvNo = "00000123";
  r.InvKind = "01";
  r.InvMoney = "1000";
  r.CheckCode = "12345678901234567890";
  r.OldInvNo = "0";
  r.TradeType = "1";
  r.Customer = "Buyer";
  r.LineCount = "1";
  r.UserDTLNO = "1";
  r.UserName = "Drawer";
  TInvoiceDTL line;
  line.ItemName = "Goods";
  line.NumDec = "0";
  line.ItemNum = "1";
  line.TaxItemIndex = "1";
  line.ItemMoney = "1000";
  line.ItemPrice = "1000";
  r.Lines = {line};
  TInvDatas list;
  list.Items = {r};
  list.Count = 1;
  const db::Params key = {std::string("144001000123"), std::string("00000123")};

  ASSERT_GE(m_dm->BkExeSQL("PRAGMA query_only = ON"), 0);
  EXPECT_FALSE(services.SaveInvoices(list));
  ASSERT_GE(m_dm->BkExeSQL("PRAGMA query_only = OFF"), 0);
  ASSERT_EQ(m_ui.warnings.size(), 1u);
  EXPECT_NE(m_ui.warnings[0].find("SaveFromInvDataBk"), std::string::npos) << m_ui.warnings[0];
  EXPECT_NE(m_ui.warnings[0].find("00000000144001000123/00000123"), std::string::npos) << m_ui.warnings[0];
  EXPECT_EQ(m_dm->OpenSQL("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
  EXPECT_EQ(m_dm->BkOpenSQL("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 0);

  // Writable again, the same list is stored in both.
  m_ui.warnings.clear();
  EXPECT_TRUE(services.SaveInvoices(list));
  EXPECT_TRUE(m_ui.warnings.empty());
  EXPECT_EQ(m_dm->BkOpenSQL("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", key), 1);
}

// The login's read-back into an empty main database stored the collector's
// invoices before the invoice a press left in doubt was settled: stored from
// the collector alone it lacked what the counter typed, and the settling
// after the login then closed it as stored already. The read-back now hands
// a pending record to its ending first, and runs none without one.
TEST_F(DeskLoginServicesTest, LoginsReadBackHandsTheInvoiceInDoubtToItsEndingBeforeItStores) {
  ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
  TInvPrtData r;
  r.InvCode = "00000000144001000124";
  r.InvNo = "00000124";
  r.InvKind = "01";
  r.InvMoney = "1000";
  r.CheckCode = "12345678901234567890";
  r.OldInvNo = "0";
  r.TradeType = "1";
  r.Customer = "Buyer";
  r.LineCount = "1";
  r.UserDTLNO = "1";
  r.UserName = "Drawer";
  r.Lines = {k7test::LineBuilder("Goods", "1000").TaxItem("1")};
  TInvDatas list;
  list.Items = {r};
  list.Count = 1;
  const db::Params key = {std::string("144001000124"), std::string("00000124")};
  const std::string stored = "Select * From Invoice Where Inv_No = ? And Invoice_NO = ?";
  for (const bool isPending : {true, false}) {
    SCOPED_TRACE(isPending ? "a record pending" : "none pending");
    ASSERT_GE(m_dm->ExeSQL("Delete From Invoice"), 0);
    ASSERT_GE(m_dm->BkExeSQL("Delete From Invoice"), 0);
    PendingIssueTable pending(m_dm->ADOConnect());
    ASSERT_EQ(isPending ? pending.Put("144001000124", "00000124", "record") : pending.Clear(), db::kDbOk);
    DeskLoginServices services(*m_dm, m_state, m_ui, m_client, {}, m_dataRoot);
    int endings = 0, storedAtTheEnding = -1;
    services.SetPendingEnding([&] {
      ++endings;
      storedAtTheEnding = m_dm->OpenSQL(stored, key);
    });
    EXPECT_TRUE(services.SaveInvoices(list));
    EXPECT_EQ(endings, isPending ? 1 : 0);
    EXPECT_EQ(storedAtTheEnding, isPending ? 0 : -1) << "the ending comes before the collector's rows";
    EXPECT_EQ(m_dm->OpenSQL(stored, key), 1);
    EXPECT_EQ(m_dm->BkOpenSQL(stored, key), 1);
  }
}

}  // namespace
