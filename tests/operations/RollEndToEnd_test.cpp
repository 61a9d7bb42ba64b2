#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "NoPrompts.h"
#include "ServerFaces.h"
#include "InvoiceBuilder.h"
#include "CardSigner.h"
#include "CollectorSim.h"
#include "PtyCollector.h"
#include "TaxBusinessState.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "config/Settings.h"
#include "data/InvoiceStore.h"
#include "data/RollStore.h"
#include "operations/InvoiceUploadFlow.h"
#include "session/CommonSession.h"
#include "session/RollManagement.h"
#include "session/SessionUi.h"
#include "taxserver/BusinessMessages.h"
#include "taxserver/Signer.h"
#include "taxserver/TaxServerClient.h"
#include "text/Gbk.h"
#include "text/HexText.h"

using base::config::Settings;
namespace settings = base::config::settings;

// The roll commands against the collector simulator on a pseudo-terminal and
// the tax-server simulator on 127.0.0.1, through the real business client.
namespace {

using namespace desk;

// Declines every session question and form, so session code that asks first gets a "no". Only
// boxes that are not plain information are kept, converted from GBK to UTF-8.
class QuietSessionUi : public SessionUi {
 public:
  void Box(const std::string& text, const std::string&, BoxIcon icon) override {
    if (icon != BoxIcon::Information) warnings.push_back(base::text::GbkToUtf8(text));
  }
  bool Ask(const std::string&, const std::string&) override { return false; }
  bool ShowForm(SessionForm) override { return false; }
  void SetBusy(bool) override {}
  void EndProgram() override {}
  std::vector<std::string> warnings;
};

// Answers every question with yes, confirms every range as preset and
// enters the ranges it is given.
class AgreeingRollUi : public RollUi {
 public:
  // Keeps every box whatever its icon, so boxes.back() is the last message of a command, success
  // or failure alike.
  void Box(const std::string& text, const std::string&, BoxIcon) override {
    boxes.push_back(base::text::GbkToUtf8(text));
  }
  bool Ask(const std::string&, const std::string&) override { return true; }
  bool AskOkCancel(const std::string&, const std::string&) override { return true; }
  void SetBusy(bool) override {}
  bool ConfirmRange(const RangePreset& preset, std::string& beginNo, std::string& endNo) override {
    beginNo = preset.beginNo;
    endNo = preset.endNo;
    return true;
  }
  // Returns true even when ranges is empty, so a test has to fill ranges before it calls Download.
  bool EnterNetRanges(std::vector<NetRangeRow>& out) override {
    out = ranges;
    return true;
  }
  bool AskRollCount(int&, std::string&) override { return false; }
  void ShowReport() override {}
  void Progress(int, int) override {}
  std::vector<std::string> boxes;  // UTF-8
  std::vector<NetRangeRow> ranges;
};

// Twelve digits, the form the roll table uses. The collector's codes are 20 digits long, so the
// tests put eight zeros in front before they compare or write there.
constexpr const char* kCode = "144001135001";  // a roll kind of trade type 0

class RollEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_dm.DataModuleCreate(), db::kDbOk) << m_dm.ErrorText();
    ASSERT_TRUE(m_pty.IsOpen());
    ::setenv("K7_COM1", m_pty.SlavePath().c_str(), 1);
    // The port is asked from the running simulator, so Start comes before the settings are
    // written, and the settings before SetServerAddr.
    ASSERT_TRUE(m_taxSim.Start());
    Settings settings;
    settings.Write(settings::kTaxServerHost, "127.0.0.1");
    settings.Write(settings::kTaxServerPort, std::to_string(m_taxSim.Port()));
    SetServerAddr(m_state.server);
    ASSERT_EQ(SetCommType(0), 0);
    ASSERT_TRUE(InitReader(1));
    ASSERT_EQ(SetTimeOut(3000), 0);
    // The reader was opened by direct calls above, so the session state is told by hand that it is
    // open and linked. ComPortNo repeats the 1 given to InitReader.
    m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
    m_state.taxpayer.ComPortNo = "1";
    m_state.taxpayer.CollectorVersion = "1160";
    // Has to precede AddCard, which registers the card number held in m_state with the tax server
    // simulator.
    ASSERT_TRUE(m_session.LoadUserMacInfo());
    m_taxSim.AddCard(m_state.taxpayer.CurrUserMacTime.CardNo, std::string(k7sim::kTestCardKey));
  }
  void TearDown() override {
    CloseReader();
    ::unsetenv("K7_COM1");
  }
  // Brings the roll table in line with the collector. The old number is cleared first, so a failed
  // read cannot leave a stale one behind; a number that was read is padded to eight digits, the
  // width of "00000601". A failed ASSERT here leaves only this helper, and the calling test runs
  // on.
  void Rebuild() {
    m_state.invoice.CurInvNo.clear();
    if (m_session.GetCurInvNo12(m_state.invoice.CurInvNo, m_state.invoice.CurInvCode) == 0)
      m_state.invoice.CurInvNo = base::text::PadStr(m_state.invoice.CurInvNo, "0", "L", 8);
    ASSERT_EQ(m_rolls.RebuildRollTable(), 0);
  }
  bool Listed(const std::string& code, const std::string& first, RollRow& row) {
    return RollStore(m_dm.ADOConnect()).Find(code, first, row);
  }
  // Matches the full 20-digit code and the first number. The list is copied out of the simulator's
  // state once, and the loop works on that copy.
  bool CollectorHolds(const std::string& code20, uint32_t first) {
    const std::vector<k7sim::SimRoll> rolls = m_sim.State()->taxControl.rolls;
    for (const k7sim::SimRoll& r : rolls) {
      if (r.code == code20 && r.beginNo == first) return true;
    }
    return false;
  }

  // Members are built from top to bottom and destroyed in reverse, and later ones are constructed
  // from earlier ones: the data module needs the directory, the terminal needs the simulator. Keep
  // that order when adding a member.
  k7test::TempDir m_dir;
  k7test::DataRoot m_root{m_dir.Path()};
  k7test::NoPrompts m_prompts;
  TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
  InvoiceStore m_store{m_dm};
  k7sim::CollectorSim m_sim;
  k7sim::PtyCollector m_pty{m_sim};
  k7sim::TaxServerSim m_taxSim;
  std::shared_ptr<k7sim::TaxBusinessState> m_business = k7sim::RegisterTaxHandlers(m_taxSim);
  TcpClient m_tcp;
  CollectorSigner m_signer;
  k7test::RecordingServerUi m_ui;
  SessionState m_state;
  TaxServerClient m_client{m_state.server, m_tcp, m_signer, m_ui, k7test::kQuickExchange};
  TaxBusinessClient m_commands{m_client, m_state.server};
  // Only the low six bits of the trade type are passed on, so 0x41 becomes 0x01. The return code
  // of GetTradeType goes back unchanged.
  InvoiceUploadFlow m_flow{m_state, m_dm, m_commands, m_store, m_ui, [](uint8_t& t) {
                             const int rc = GetTradeType(t);
                             t &= 0x3F;
                             return rc;
                           }};
  QuietSessionUi m_sessionUi;
  CollectorSession m_session{m_dm, m_state, m_sessionUi};
  AgreeingRollUi m_rollUi;
  RollManagement m_rolls{m_dm, m_session, m_rollUi, &m_commands, &m_flow, m_dir.Path().string()};
};

TEST_F(RollEndToEndTest, BoughtRollIsDownloadedWrittenToTheCollectorAndListed) {
  // The range is pending before the download, so the empty pending list further down shows that
  // the download removed it.
  ASSERT_EQ(RollStore(m_dm.ADOConnect()).PutPending(kCode, "00000001", "00000050"), 0);
  m_rollUi.ranges = {{kCode, "00000001", "00000050"}};
  m_rolls.Download();
  EXPECT_EQ(m_rollUi.boxes.back(), "发票下载成功！") << m_rollUi.boxes.back();
  EXPECT_TRUE(CollectorHolds(std::string("00000000") + kCode, 1));
  RollRow row;
  ASSERT_TRUE(Listed(kCode, "00000001", row));
  EXPECT_EQ(row.Inv_End_NO, "00000050");
  std::vector<RollRow> pending;
  RollStore(m_dm.ADOConnect()).ListPending(pending);
  EXPECT_TRUE(pending.empty());
  const auto bought = m_business->Received(0x61);
  ASSERT_EQ(bought.size(), 1u);
  EXPECT_EQ(bought[0].beginNo, 1u);
  EXPECT_EQ(bought[0].endNo, 50u);
  // One 0x62 notice with flag 0 accompanies a roll that was written; a refused purchase sends
  // none.
  const auto notices = m_business->Received(0x62);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].flag, 0);
}

TEST_F(RollEndToEndTest, RefusedPurchaseWritesNothingAndSendsNoNotice) {
  m_business->RefuseNext(0x61, base::text::Gbk("该号段未购买"));
  m_rollUi.ranges = {{kCode, "00000001", "00000050"}};
  m_rolls.Download();
  EXPECT_EQ(m_rollUi.boxes.back(), "发票下载失败!该号段未购买");
  EXPECT_FALSE(CollectorHolds(std::string("00000000") + kCode, 1));
  EXPECT_TRUE(m_business->Received(0x62).empty());
}

TEST_F(RollEndToEndTest, SurrenderRemovesTheRollFromServerAndCollector) {
  // Fills the table from the collector, so that the starting roll beginning at 601 can be found
  // and handed to Surrender.
  Rebuild();
  RollRow held;
  ASSERT_TRUE(Listed(LastChars(k7sim::kStartRollCode, 12), "00000601", held));
  m_rolls.Surrender(held);
  EXPECT_EQ(m_rollUi.boxes.back(), "发票缴销成功！请尽快到税局窗口缴销实物发票。");
  const auto surrendered = m_business->Received(0x53);
  ASSERT_EQ(surrendered.size(), 1u);
  EXPECT_EQ(surrendered[0].beginNo, 601u);
  EXPECT_FALSE(CollectorHolds(k7sim::kStartRollCode, 601));
  RollRow row;
  EXPECT_FALSE(Listed(held.Invoice_NO, "00000601", row));
}

TEST_F(RollEndToEndTest, UsedUpRollIsReplacedAndTheNextInvoiceIssuesOnTheNewRoll) {
  // The argument is one string of fixed-width fields: 20 digits of code, then three fields of
  // eight digits, 44 characters in all. It gives the collector a second roll to change to.
  ASSERT_EQ(SetNetInv(std::string("00000000") + kCode + "00000001" + "00000032" + "00000000"), 0);
  m_sim.State()->taxControl.rolls[0].nextNo = 601;  // every number of the roll in use issued
  // With the roll in use exhausted there is no current number to load, so this must fail before
  // the new roll is taken into use.
  EXPECT_FALSE(m_session.LoadCurInvNo());
  Rebuild();
  RollRow fresh;
  ASSERT_TRUE(Listed(kCode, "00000001", fresh));
  EXPECT_TRUE(m_rolls.TakeIntoUse(fresh, -1, -1));
  EXPECT_EQ(m_rollUi.boxes.back(), "发票启用成功！");

  const TrecordIn in = k7test::RecordInBuilder()
                           .Line(k7test::LineBuilder("Paper", "100"))
                           .Set(&TrecordIn::UserDTLNO, "1")
                           .Set(&TrecordIn::Customer, "Payer")
                           .Set(&TrecordIn::UserName, "Clerk")
                           .Set(&TrecordIn::IssueFlag, "0")
                           .Build();
  TrecordOut out;
  ASSERT_EQ(WriteRecord(in, out), 0);
  // The record above sets neither code nor number, so the values checked here show which roll the
  // collector itself drew from.
  const k7sim::SimInvoice issued = m_sim.Invoices().back();
  EXPECT_EQ(issued.code, std::string("00000000") + kCode);
  EXPECT_EQ(issued.number, 1u);
}

}  // namespace
