/*
 * Runs the roll commands of RollManagement against a simulated collector, a scripted operator and
 * a fake tax server, then checks the boxes shown, the stored roll table and the collector's own
 * rolls. A typical test hands out rolls, starts one, and calls Rebuild to copy the collector's
 * rolls into the table; Find then reads the row that is passed to the command. Rebuild has to come
 * before Find, and a change made in the simulator after it is not in the table yet. Failure cases
 * check what was left unchanged as well as the message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "core/ErrMsg.h"
#include "config/Settings.h"
#include "data/PendingIssueTable.h"
#include "data/RollStore.h"
#include "data/SystemValues.h"
#include "session/CommonSession.h"
#include "session/RollManagement.h"
#include "taxserver/InvoiceUploader.h"
#include "taxserver/TaxBusiness.h"
#include "text/HexText.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using namespace desk;
using base::text::Gbk;
using base::text::GbkToUtf8;

// Codes of the kinds the tests need (characters 8 and 9 name the kind).
constexpr const char* kTypedCode = "144001135001";   // one trade type (00)
constexpr const char* kChoiceCode = "144001103100";  // the "03,05" choice
// The same kind as kTypedCode, since both have 35 at characters 8 and 9. Changing between these
// two needs no choice of trade type.
constexpr const char* kOtherCode = "144001135002";

// The collector's form of a code is 20 characters long; the roll table and the screens use the
// last 12.
std::string Code20(const std::string& code12) { return "00000000" + code12; }

// The result has 44 characters: the long code, both numbers in hex and eight zeros. For 201 to 250
// the number part is 000000C9000000FA.
std::string RollRecord(const std::string& code12, uint32_t first, uint32_t last) {
  return Code20(code12) + base::text::UIntHex(first, 8) + base::text::UIntHex(last, 8) + "00000000";
}

// Texts arrive in GBK and are kept as UTF-8, so that tests can compare them with the literals in
// this source.
struct BoxSeen {
  std::string text;  // UTF-8
  std::string caption;
  BoxIcon icon;
};

class FakeRollUi : public RollUi {
 public:
  void Box(const std::string& text, const std::string& caption, BoxIcon icon) override {
    boxes.push_back({GbkToUtf8(text), GbkToUtf8(caption), icon});
  }
  // Both kinds of question draw on the same queue of answers, in the order they are asked.
  bool Ask(const std::string& text, const std::string& caption) override { return AskOkCancel(text, caption); }
  bool AskOkCancel(const std::string& text, const std::string&) override {
    questions.push_back(GbkToUtf8(text));
    // With no answer queued the operator declines. A question the test did not foresee is still
    // recorded, but the command does not get a yes.
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void SetBusy(bool isBusy) override { busy += isBusy ? 1 : -1; }
  // The numbers are filled in even when the dialog counts as cancelled, so the command has to go
  // by the return value and not by the strings.
  bool ConfirmRange(const RangePreset& preset, std::string& beginNo, std::string& endNo) override {
    presets.push_back(preset);
    beginNo = preset.beginNo;
    endNo = preset.endNo;
    return isRangeConfirmed;
  }
  // Reports OK for an empty list too, which is how a test plays an operator who confirms without
  // entering a range.
  bool EnterNetRanges(std::vector<NetRangeRow>& out) override {
    out = ranges;
    return true;
  }
  bool AskRollCount(int& count, std::string& code) override {
    count = rollCount;
    code = handOutCode;
    return true;
  }
  void ShowReport() override {}
  void Progress(int, int) override {}

  // Looks for part of a text in all boxes since the last clear. A search for 发票启用成功！ is also met
  // by 收购业发票启用成功！, so tests that need the exact text compare the last box.
  bool HasBox(const std::string& utf8) const {
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const BoxSeen& b) { return b.text.find(utf8) != std::string::npos; });
  }

  std::vector<BoxSeen> boxes;
  std::vector<std::string> questions;
  std::deque<bool> answers;
  std::vector<RangePreset> presets;
  bool isRangeConfirmed = true;
  std::vector<NetRangeRow> ranges;
  int rollCount = 1;
  std::string handOutCode;
  int busy = 0;
};

// The tax server as the roll commands see it: each answer scripted, each
// call recorded.
class FakeBusiness : public TaxBusiness {
 public:
  explicit FakeBusiness(SessionState& state) : m_state(state) {}
  int IdentityVerify(const std::string&) override {
    calls.push_back("verify");
    return verifyResult;
  }
  int NetBuyInvoice(const TUserMacTime&, THandoutInvoice& roll) override {
    calls.push_back("buy");
    if (buyResult != 0) {
      // The real reason of a refusal travels in the session state, not in the return value; the
      // command appends it to its own message.
      m_state.server.ServerErrText = Gbk("号段未购买");
      return buyResult;
    }
    // stoul reads base 10 by default, so the leading zeros of 00000201 do not make it octal.
    uint32_t first = static_cast<uint32_t>(std::stoul(roll.BeginNo));
    // A soldLast below the first number gives a reversed range, such as 201 to 100, which the
    // collector then refuses.
    uint32_t last = soldLast != 0 ? soldLast : static_cast<uint32_t>(std::stoul(roll.EndNo));
    // The new value is complete before it is assigned, so both uses of InvCode still see the 12
    // characters that came in. Afterwards the roll carries the long code, numbers without leading
    // zeros and the record for the collector.
    roll = THandoutInvoice{Code20(roll.InvCode),
                           std::to_string(first),
                           std::to_string(last),
                           "00000000",
                           "00",
                           RollRecord(roll.InvCode, first, last)};
    return 0;
  }
  // Keeps the flag the command sends: 0 after the collector took the roll, 1 after it refused the
  // record.
  int NetWriteCardNotice(const TUserMacTime&, const THandoutInvoice& roll, int flag) override {
    notices.push_back({roll.BeginNo, flag});
    return 0;
  }
  int NetDeclareDetail(const TUserMacTime&, int, const std::string&) override { return 0; }
  int NetDeclareSummary(const TUserMacTime&, const TNetRepAll&, std::string&) override { return 0; }
  int NetGetMonitorInfo(const TUserMacTime&, std::string&) override { return 0; }
  int NetGetAuthInfo(const TUserMacTime&, const std::string&, const std::string&, std::string&, const std::string&,
                     const std::string&, const std::string&, const std::string&) override {
    return 0;
  }
  int NetGetNotice(const TUserMacTime&, std::string&) override { return 0; }
  int NetYanJiuNotice(const TUserMacTime&, const TInvTotData&, const std::string&) override { return 0; }
  int NetReadClock(const TUserMacTime&, TDateTime&) override { return 0; }
  int NetSurrenderInv(const TUserMacTime&, const THandoutInvoice& roll) override {
    calls.push_back("surrender");
    // Recorded before the result is decided, so a refused surrender can be inspected as well.
    surrendered.push_back(roll);
    if (surrenderResult != 0) m_state.server.ServerErrText = Gbk("不允许缴销");
    return surrenderResult;
  }
  int NetSendInvState(const TUserMacTime&, const TInvDatas&) override { return 0; }
  int NetDownloadInvDetail(const TUserMacTime&, const THandoutInvoice&) override { return 0; }
  int NetChangeName(const TUserMacTime&, std::string&) override { return 0; }
  int NetChangeLimit(const TUserMacTime&, int&) override { return 0; }

  // The reference member rules out assigning a fresh object, as is done for the UI, so the fields
  // are cleared one by one.
  void Reset() {
    calls.clear();
    notices.clear();
    surrendered.clear();
    verifyResult = buyResult = surrenderResult = 0;
    soldLast = 0;
  }

  std::vector<std::string> calls;
  std::vector<std::pair<std::string, int>> notices;
  std::vector<THandoutInvoice> surrendered;
  int verifyResult = 0;
  int buyResult = 0;
  int surrenderResult = 0;
  uint32_t soldLast = 0;

 private:
  SessionState& m_state;
};

class DeclaringUploader : public InvoiceUploader {
 public:
  // SetUp does not reset this result; a test that sets it keeps it until it sets another.
  int DeclareDetails() override { return declareResult; }
  int declareResult = 0;
};

class RollManagementTest : public k7test::SessionTest {
 protected:
  void SetUp() override {
    // Tests with a table call TearDown and SetUp themselves for each row, so everything here must
    // work when repeated on the same fixture object.
    SessionTest::SetUp();
    if (HasFatalFailure()) return;
    // A fresh UI and server per case (the table tests set up again per row).
    m_rollUi = FakeRollUi();
    m_business.Reset();
    // The collector starts without rolls; each case hands out its own.
    m_sim->State()->taxControl.rolls.clear();
    // currentRoll is an index into rolls, so it has to go together with the list it points into.
    m_sim->State()->taxControl.currentRoll.reset();
    m_session = std::make_unique<CollectorSession>(*m_dm, m_state, m_ui);
    ASSERT_TRUE(m_session->LoadUserMacInfo());
    m_logic = std::make_unique<RollManagement>(*m_dm, *m_session, m_rollUi, &m_business, &m_uploader, m_dataRoot);
  }

  void Hand(const std::string& code12, uint32_t first, uint32_t last) {
    ASSERT_EQ(SetNetInv(RollRecord(code12, first, last)), 0);
  }
  // Unlike the record in Hand, the numbers go as plain decimal text: 101 is sent as "101". The
  // roll must have been handed out before.
  void Start(const std::string& code12, uint32_t first, uint32_t last) {
    ASSERT_EQ(
        SetInvStartNo(THandoutInvoice{Code20(code12), std::to_string(first), std::to_string(last), "0", "", ""}, "0"),
        0);
  }
  // Every number of the roll in use issued.
  void UseUp() {
    // Held in a local so that the object lives as long as the references taken from it below.
    const auto state = m_sim->State();
    k7sim::SimTaxControlState& s = state->taxControl;
    ASSERT_TRUE(s.currentRoll.has_value());
    k7sim::SimRoll& roll = s.rolls[*s.currentRoll];
    // One past the end means that no number is left: for 1 to 50 the next number becomes 51.
    roll.nextNo = roll.endNo + 1;
  }
  // The main table as the form shows it, rebuilt from the collector with
  // the current number the collector reports.
  void Rebuild() {
    // Cleared first, so that a number from an earlier call does not survive when the collector
    // reports no roll in use.
    m_state.invoice.CurInvNo.clear();
    if (m_session->GetCurInvNo12(m_state.invoice.CurInvNo, m_state.invoice.CurInvCode) == 0)
      m_state.invoice.CurInvNo = base::text::PadStr(m_state.invoice.CurInvNo, "0", "L", 8);
    ASSERT_EQ(m_logic->RebuildRollTable(), 0);
  }
  // Returns a copy of the row, so a test has to call it again to see what a command changed. A
  // missing row fails the test but still comes back with default values, because ASSERT cannot be
  // used in a function that returns a value.
  RollRow Find(const std::string& code, const std::string& first) {
    RollRow row;
    EXPECT_TRUE(RollStore(m_dm->ADOConnect()).Find(code, first, row)) << code << " " << first;
    return row;
  }
  // This stored number decides whether a change of roll asks first. With a roll of 1 to 50 in use,
  // 00000010 brings the question and 00000051 does not.
  void SetCurrentNumber(const std::string& number) {
    ASSERT_EQ(SystemValues(*m_dm).WriteUserInfo({{"Curr_Inv_no", number}}), 0);
  }

  std::unique_ptr<CollectorSession> m_session;
  FakeRollUi m_rollUi;
  FakeBusiness m_business{m_state};
  DeclaringUploader m_uploader;
  // Declared last and so destroyed first, before the session, the UI and the fakes it works with.
  std::unique_ptr<RollManagement> m_logic;
};

TEST_F(RollManagementTest, TakingARollIntoUseShowsSuccessOnlyWhenTheCollectorTookIt) {
  struct Case {
    const char* name;
    bool isOldUsedUp;  // the collector's roll in use has no number left
    bool isRangeConfirmed;
    bool isTaken;
  };
  const Case cases[] = {
      {"collector takes the roll", true, true, true},
      {"collector refuses: the old roll still has numbers", false, true, false},
      {"range dialog cancelled", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a collector and a database of its own, since a roll taken in one row would
    // change the next. The last SetUp is matched by the TearDown that the framework calls.
    TearDown();
    SetUp();
    m_rollUi.isRangeConfirmed = c.isRangeConfirmed;
    Hand(kTypedCode, 1, 50);
    Hand(kOtherCode, 101, 150);
    Start(kTypedCode, 1, 50);
    Rebuild();
    // Comes after Rebuild, so just the collector knows that the old roll is finished. The table
    // still has it open, and the cancelled case can show that nothing was marked.
    if (c.isOldUsedUp) UseUp();
    // The stored current number lies beyond the old roll: no question.
    SetCurrentNumber("00000051");

    // The two -1 mean that no trade type was chosen. A code with one trade type needs no choice,
    // so this does not stop the change.
    const bool isClosing = m_logic->TakeIntoUse(Find(kOtherCode, "00000101"), -1, -1);
    EXPECT_EQ(isClosing, c.isTaken);
    EXPECT_EQ(m_rollUi.HasBox("发票启用成功！"), c.isTaken);
    EXPECT_TRUE(m_rollUi.questions.empty());
    const RollRow old = Find(kTypedCode, "00000001");
    const RollRow taken = Find(kOtherCode, "00000101");
    if (c.isTaken) {
      EXPECT_TRUE(taken.Is_CurrUser);
      EXPECT_FALSE(old.Is_CurrUser);
      EXPECT_TRUE(old.Is_Over);
      EXPECT_EQ(m_state.invoice.CurInvNo, "00000101");
      // The new current number must reach the stored user row too, not just the state in memory.
      UserInfoRow user;
      SystemValues(*m_dm).ReadUserInfo(user);
      EXPECT_EQ(user.Curr_Inv_no, "00000101");
    } else {
      // A refusal leaves the old roll's marks as they were.
      EXPECT_TRUE(old.Is_CurrUser);
      EXPECT_FALSE(old.Is_Over);
      EXPECT_FALSE(taken.Is_CurrUser);
    }
    // A cancelled dialog ends without any box, while a refusal by the collector has to be shown as
    // a warning.
    if (!c.isRangeConfirmed) {
      EXPECT_TRUE(m_rollUi.boxes.empty());
    } else if (!c.isTaken) {
      ASSERT_FALSE(m_rollUi.boxes.empty());
      EXPECT_EQ(m_rollUi.boxes.back().caption, "警告框");
    }
  }
}

// While an invoice's issue is in doubt its number may be the one a roll
// change would move past: no roll is taken into use until it is settled.
TEST_F(RollManagementTest, NoRollIsTakenIntoUseWhileAnInvoiceIsInDoubt) {
  Hand(kTypedCode, 1, 50);
  Hand(kOtherCode, 101, 150);
  Start(kTypedCode, 1, 50);
  Rebuild();
  // The old roll is finished and the stored number lies past it, so the change would succeed but
  // for the invoice in doubt.
  UseUp();
  SetCurrentNumber("00000051");
  ASSERT_EQ(PendingIssueTable(m_dm->ADOConnect()).Put(kTypedCode, "00000050", "record"), 0);
  // Counted after the preparations, so that the comparison below covers the refused command alone.
  const size_t sent = m_sim->Received().size();
  EXPECT_FALSE(m_logic->TakeIntoUse(Find(kOtherCode, "00000101"), -1, -1));
  EXPECT_TRUE(m_rollUi.HasBox("上次开具的发票尚未确认是否已开具"));
  EXPECT_FALSE(m_rollUi.HasBox("发票启用成功！"));
  EXPECT_EQ(m_sim->Received().size(), sent) << "nothing asked of the collector";
  EXPECT_TRUE(Find(kTypedCode, "00000001").Is_CurrUser);
  EXPECT_FALSE(Find(kOtherCode, "00000101").Is_CurrUser);

  // The same call succeeds once the record is gone, which shows that nothing else was holding it
  // back.
  ASSERT_EQ(PendingIssueTable(m_dm->ADOConnect()).Clear(), 0);
  EXPECT_TRUE(m_logic->TakeIntoUse(Find(kOtherCode, "00000101"), -1, -1));
  EXPECT_TRUE(Find(kOtherCode, "00000101").Is_CurrUser);
}

TEST_F(RollManagementTest, OperatorKeepingAnUnfinishedRollChangesNothing) {
  Hand(kTypedCode, 1, 50);
  Hand(kOtherCode, 101, 150);
  Start(kTypedCode, 1, 50);
  Rebuild();
  // Number 10 lies inside the roll 1 to 50, so the roll counts as unfinished and the operator is
  // asked.
  SetCurrentNumber("00000010");
  m_rollUi.answers = {false};
  EXPECT_FALSE(m_logic->TakeIntoUse(Find(kOtherCode, "00000101"), -1, -1));
  ASSERT_EQ(m_rollUi.questions.size(), 1u);
  EXPECT_NE(m_rollUi.questions[0].find("尚未用完！"), std::string::npos);
  // The question comes before the range dialog; a no must end the command without opening it.
  EXPECT_TRUE(m_rollUi.presets.empty());
  EXPECT_TRUE(Find(kTypedCode, "00000001").Is_CurrUser);
}

TEST_F(RollManagementTest, RollRowChecksBeforeTakingIntoUse) {
  Hand(kTypedCode, 1, 50);
  Rebuild();
  struct Case {
    const char* name;
    bool isOver, isCurrUser, isChangeMode;
    const char* beginNo;
    const char* text;
  };
  const Case cases[] = {
      {"used up", true, false, false, "00000001", "该发票卷已经用完，不能启用！"},
      {"in use", false, true, false, "00000001", "本发票卷尚在使用中，如果要换用其他发票，请选择新的号段！"},
      {"nothing selected", false, false, false, "", "未选择发票！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_rollUi.boxes.clear();
    m_state.window.ChangeTradeTypeMode = c.isChangeMode;
    // A fresh copy in each round, altered in memory only. The checks therefore act on the row
    // passed in, while the stored roll stays the same.
    RollRow row = Find(kTypedCode, "00000001");
    row.Is_Over = c.isOver;
    row.Is_CurrUser = c.isCurrUser;
    row.Inv_Begin_NO = c.beginNo;
    EXPECT_FALSE(m_logic->TakeIntoUse(row, -1, -1));
    // Exactly one box: the first check that fails ends the command, before any range is confirmed.
    ASSERT_EQ(m_rollUi.boxes.size(), 1u);
    EXPECT_EQ(m_rollUi.boxes[0].text, c.text);
    EXPECT_EQ(m_rollUi.boxes[0].caption, "温馨提示");
    EXPECT_TRUE(m_rollUi.presets.empty());
  }
}

TEST_F(RollManagementTest, TradeTypeChoiceAndItsFailures) {
  struct Case {
    const char* name;
    int item;              // of the "03,05" group
    bool isTypeSetBefore;  // the collector refuses a second trade type
    bool isOldRollOpen;    // the collector then refuses the roll
    const char* text;
  };
  const Case cases[] = {
      {"no item chosen", -1, false, false, "请在画面的右上角红色选择框中重新选择一个票种！"},
      {"trade type already set", 1, true, false, "行业类型设置失败，采集器已经设置过行业类型！"},
      {"roll refused after a changed trade type", 1, false, true, ""},
      {"changed trade type and roll taken", 1, false, false, "收购业发票启用成功！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Hand(kTypedCode, 1, 50);
    Hand(kChoiceCode, 101, 150);
    Start(kTypedCode, 1, 50);
    // Left open, the old roll makes the collector refuse the new one, which happens after the
    // trade type has already been changed.
    if (!c.isOldRollOpen) UseUp();
    m_sim->State()->tradeTypeSet = c.isTypeSetBefore;
    Rebuild();
    SetCurrentNumber("00000051");
    // Item 1 is the second entry of the "03,05" group, so it asks for trade type 5. The return
    // value is left aside because the last box tells the cases apart.
    m_logic->TakeIntoUse(Find(kChoiceCode, "00000101"), c.item, -1);
    ASSERT_FALSE(m_rollUi.boxes.empty());
    if (*c.text != '\0') {
      EXPECT_EQ(m_rollUi.boxes.back().text, c.text);
    } else {
      // The collector's refusal is shown with its own text, never as success.
      EXPECT_FALSE(m_rollUi.HasBox("发票启用成功！"));
      EXPECT_EQ(m_rollUi.boxes.back().caption, "警告框");
      std::string refusal;
      // The expected text comes from the same error table that the message is built on, so the
      // test does not repeat its wording.
      GetErrMsg(0x007C0000, refusal);
      EXPECT_EQ(m_rollUi.boxes.back().text, GbkToUtf8(refusal));
      // The mask keeps the low six bits, where the trade type is. It stays at 5 although the roll
      // was refused: the earlier step is not taken back.
      EXPECT_EQ(m_sim->State()->tradeTypeByte & 0x3F, 5);
    }
  }
}

TEST_F(RollManagementTest, DownloadWritesABoughtRollAndTellsTheServer) {
  struct Case {
    const char* name;
    int buyResult;
    uint32_t soldLast;  // 0: as asked
    bool isHeld;        // the collector holds the roll afterwards
    std::vector<std::pair<std::string, int>> notices;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"bought and written", 0, 0, true, {{"201", 0}}, "发票下载成功！"},
      // A roll the server did not sell gets no write-card notice.
      {"buy refused", 1, 0, false, {}, "发票下载失败!号段未购买"},
      {"collector refuses the record", 0, 100, false, {{"201", 1}}, "发票下载失败!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    m_business.buyResult = c.buyResult;
    m_business.soldLast = c.soldLast;
    // Put in beforehand to see what becomes of it: a completed download removes the pending range,
    // a failed one leaves it to be tried again.
    ASSERT_EQ(RollStore(m_dm->ADOConnect()).PutPending(kTypedCode, "00000201", "00000250"), 0);
    m_rollUi.ranges = {{kTypedCode, "00000201", "00000250"}};
    m_logic->Download();
    EXPECT_EQ(m_business.notices, c.notices);
    EXPECT_TRUE(m_rollUi.HasBox(c.text)) << c.text;
    RollRow row;
    // One flag drives three checks: a held roll is in the table, is no longer pending and is the
    // single roll in the collector.
    EXPECT_EQ(RollStore(m_dm->ADOConnect()).Find(kTypedCode, "00000201", row), c.isHeld);
    std::vector<RollRow> pending;
    RollStore(m_dm->ADOConnect()).ListPending(pending);
    EXPECT_EQ(pending.empty(), c.isHeld);
    EXPECT_EQ(m_sim->State()->taxControl.rolls.size(), c.isHeld ? 1u : 0u);
  }
}

TEST_F(RollManagementTest, DownloadStopsAtTheFirstServerFailure) {
  struct Case {
    const char* name;
    int verify;
    int declare;
    const char* text;
  };
  for (const Case& c : {Case{"identity", 1, 0, "身份验证失败！"},
                        Case{"pending details", 0, 1, "明细数据申报失败，不能下载发票信息！"}}) {
    SCOPED_TRACE(c.name);
    // This table runs without a new SetUp, so what the row before recorded has to be cleared by
    // hand.
    m_business.calls.clear();
    m_rollUi.boxes.clear();
    m_business.verifyResult = c.verify;
    m_uploader.declareResult = c.declare;
    m_rollUi.ranges = {{kTypedCode, "00000201", "00000250"}};
    m_logic->Download();
    // Both failures come before the purchase, so no roll may be bought that could not be written
    // afterwards.
    EXPECT_EQ(std::count(m_business.calls.begin(), m_business.calls.end(), "buy"), 0);
    ASSERT_FALSE(m_rollUi.boxes.empty());
    // rfind from position 0 matches at the start only; the box may go on with details after this
    // text.
    EXPECT_EQ(m_rollUi.boxes.back().text.rfind(c.text, 0), 0u);
  }
  // No range entered: the server is not contacted at all.
  m_business.calls.clear();
  m_rollUi.ranges.clear();
  m_logic->Download();
  EXPECT_TRUE(m_business.calls.empty());
}

TEST_F(RollManagementTest, DownloadedRollIsOfferedWhenTheCollectorHasNoRollInUse) {
  m_rollUi.ranges = {{kTypedCode, "00000201", "00000250"}};
  // The returned row is the roll to take into use next. Download itself does not start it, and the
  // value is empty when a roll is already in use.
  const std::optional<RollRow> next = m_logic->Download();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->Inv_Begin_NO, "00000201");

  // With a roll in use nothing is taken into use by itself.
  Start(kTypedCode, 201, 250);
  // A different range from the first, so this download has a new roll of its own to write.
  m_rollUi.ranges = {{kTypedCode, "00000301", "00000350"}};
  EXPECT_FALSE(m_logic->Download().has_value());
}

TEST_F(RollManagementTest, SurrenderAsksTheServerFirstThenRemovesTheRollFromTheCollector) {
  Hand(kTypedCode, 1, 50);
  Hand(kOtherCode, 101, 150);
  Rebuild();
  m_rollUi.answers = {true};
  m_logic->Surrender(Find(kOtherCode, "00000101"));
  // The whole list is compared, so the order counts: identity first, then the surrender, and no
  // other recorded call.
  EXPECT_EQ(m_business.calls, (std::vector<std::string>{"verify", "surrender"}));
  EXPECT_TRUE(m_rollUi.HasBox("发票缴销成功！请尽快到税局窗口缴销实物发票。"));
  RollRow row;
  EXPECT_FALSE(RollStore(m_dm->ADOConnect()).Find(kOtherCode, "00000101", row));
  ASSERT_EQ(m_sim->State()->taxControl.rolls.size(), 1u);
  EXPECT_FALSE(m_state.window.SurrenderMode);

  // A refusal of the server leaves the collector's roll.
  m_business.surrenderResult = 1;
  // The first surrender used up its answer, so the second needs another yes to get as far as the
  // server.
  m_rollUi.answers = {true};
  m_logic->Surrender(Find(kTypedCode, "00000001"));
  EXPECT_TRUE(m_rollUi.HasBox("服务器发送缴销命令(0x53)失败\r不允许缴销"));
  // One roll is left from the first part, and it must still be there after the server said no.
  EXPECT_EQ(m_sim->State()->taxControl.rolls.size(), 1u);
}

TEST_F(RollManagementTest, SurrenderOfTheRollInUseSendsTheCurrentNumber) {
  Hand(kTypedCode, 101, 150);
  Start(kTypedCode, 101, 150);
  // Numbers 101 to 124 count as issued. Set before Rebuild, which then reads 125 as the current
  // number.
  m_sim->State()->taxControl.rolls[0].nextNo = 125;
  Rebuild();
  m_rollUi.answers = {true};
  m_logic->Surrender(Find(kTypedCode, "00000101"));
  ASSERT_EQ(m_business.surrendered.size(), 1u);
  // The row still begins at 101, but only 125 to 150 can be given back, so the current number
  // takes the place of the first one.
  EXPECT_EQ(m_business.surrendered[0].BeginNo, "00000125");
  ASSERT_EQ(m_rollUi.presets.size(), 1u);
  EXPECT_EQ(m_rollUi.presets[0].beginNo, "00000125");
  // The collector keeps the numbers issued; the rest is gone.
  EXPECT_EQ(m_sim->State()->taxControl.rolls[0].endNo, 124u);
  EXPECT_TRUE(m_rollUi.HasBox("发票缴销成功！"));
}

TEST_F(RollManagementTest, SurrenderThatTheCollectorRefusesAfterTheServerKeepsTheRollFromUse) {
  Hand(kTypedCode, 1, 50);
  Hand(kOtherCode, 101, 150);
  Rebuild();
  // The server has agreed by the time this error arrives, so the two sides now disagree about the
  // roll. The command has to remember that, because the collector will go on listing it.
  m_sim->On(0xBA, [](const k7sim::Request&, k7sim::SimDevice&) { return k7sim::Reply::Er(0x009C0000); });
  m_rollUi.answers = {true};
  m_logic->Surrender(Find(kOtherCode, "00000101"));
  ASSERT_FALSE(m_rollUi.boxes.empty());
  EXPECT_NE(m_rollUi.boxes.back().text.find("税局服务器已将该段发票记为缴销"), std::string::npos);
  EXPECT_EQ(m_rollUi.boxes.back().caption, "警告框");
  // Later rebuilds still count it used up, and taking it into use is refused.
  Rebuild();
  const RollRow row = Find(kOtherCode, "00000101");
  // Rebuild reads the roll from the collector again, where it is still whole. The mark therefore
  // has to come from what was kept about the surrender.
  EXPECT_TRUE(row.Is_Over);
  m_rollUi.boxes.clear();
  EXPECT_FALSE(m_logic->TakeIntoUse(row, -1, -1));
  ASSERT_EQ(m_rollUi.boxes.size(), 1u);
  EXPECT_EQ(m_rollUi.boxes[0].text, "该发票卷已经用完，不能启用！");
}

// The collector refuses to surrender the roll in use after the server
// counted it surrendered: it is never the roll a press issues on again.
TEST_F(RollManagementTest, RollInUseWhoseSurrenderTheCollectorRefusedIsNotIssuedOn) {
  Hand(kTypedCode, 101, 150);
  Start(kTypedCode, 101, 150);
  Rebuild();
  // Shows that the number could be loaded before the surrender, so the refusal at the end has no
  // other cause.
  ASSERT_TRUE(m_session->LoadCurInvNo()) << "issued on before";
  m_sim->On(0xBA, [](const k7sim::Request&, k7sim::SimDevice&) { return k7sim::Reply::Er(0x009C0000); });
  m_rollUi.answers = {true};
  m_logic->Surrender(Find(kTypedCode, "00000101"));
  ASSERT_FALSE(m_rollUi.boxes.empty());
  EXPECT_NE(m_rollUi.boxes.back().text.find("税局服务器已将该段发票记为缴销"), std::string::npos);
  // The collector still offers its number, and the roll table, rebuilt from
  // the collector, holds the roll again: the press still refuses it.
  Rebuild();
  EXPECT_FALSE(m_session->LoadCurInvNo());
}

// An unclear answer to the surrender with the collector's roll list
// unreadable settles nothing: it is shown as unknown, never as success.
TEST_F(RollManagementTest, UnclearSurrenderWithTheRollListUnreadableIsNoSuccess) {
  Hand(kTypedCode, 1, 50);
  Hand(kOtherCode, 101, 150);
  Rebuild();
  m_sim->Push(k7sim::Script{.cmd = 0x64});  // the roll list read before the surrender, as usual
  // The collector removes the roll but sends no answer, so the command has to find out by reading
  // the list again.
  m_sim->Push(k7sim::Script{.cmd = 0xBA, .silentAfterHandling = true});
  // Scripts for one command are used in order. The plain one above lets the first reading of the
  // list through, and this one makes the second fail.
  m_sim->Push(k7sim::Script{.cmd = 0x64, .reply = k7sim::Reply::Er(0x00010000)});
  m_rollUi.answers = {true};
  m_logic->Surrender(Find(kOtherCode, "00000101"));
  EXPECT_FALSE(m_rollUi.HasBox("发票缴销成功！请尽快到税局窗口缴销实物发票。"));
  ASSERT_FALSE(m_rollUi.boxes.empty());
  EXPECT_NE(m_rollUi.boxes.back().text.find("缴销结果未能确认"), std::string::npos) << m_rollUi.boxes.back().text;
  RollRow row;
  ASSERT_TRUE(RollStore(m_dm->ADOConnect()).Find(kOtherCode, "00000101", row)) << "the roll stays on record";
  // Marked used up although the outcome is open: the roll may already be surrendered, so it must
  // not be issued on.
  EXPECT_TRUE(row.Is_Over);
}

TEST_F(RollManagementTest, RestoreCountsRollsByCollectorVersion) {
  Hand(kTypedCode, 1, 50);
  Hand(kOtherCode, 101, 150);
  Start(kTypedCode, 1, 50);
  struct Case {
    const char* version;
    const char* text;
  };
  // The collector holds the same two rolls in both rounds, with the first in use. The version
  // string alone changes the count from 1 to 2.
  for (const Case& c : {Case{"0460", "所有发票卷已经恢复成功！共恢复1本发票！"},
                        Case{"1160", "所有发票卷已经恢复成功！共恢复2本发票！"}}) {
    SCOPED_TRACE(c.version);
    m_rollUi.boxes.clear();
    m_state.taxpayer.CollectorVersion = c.version;
    m_rollUi.answers = {true};
    m_logic->Restore();
    ASSERT_FALSE(m_rollUi.boxes.empty());
    EXPECT_EQ(m_rollUi.boxes.back().text, c.text);
  }
  UserInfoRow user;
  SystemValues(*m_dm).ReadUserInfo(user);
  // The roll in use has issued nothing yet, so its first number is stored as the current one,
  // padded to eight digits.
  EXPECT_EQ(user.Curr_Inv_no, "00000001");
}

TEST_F(RollManagementTest, RollTotalsAreStoredInFen) {
  Hand(kTypedCode, 1, 50);
  Start(kTypedCode, 1, 50);
  // The invoice is placed straight into the simulator. The next number has to be moved to 2 as
  // well, or the roll would still offer number 1.
  k7sim::SimInvoice invoice;
  invoice.code = Code20(kTypedCode);
  invoice.number = 1;
  invoice.issuedAt = k7sim::CollectorNow(*m_sim->State());
  invoice.amountFen = 12345;
  m_sim->State()->taxControl.invoices.push_back(invoice);
  m_sim->State()->taxControl.rolls[0].nextNo = 2;
  Rebuild();
  m_logic->ReadTotals(Find(kTypedCode, "00000001"));
  EXPECT_TRUE(m_rollUi.HasBox("本卷发票汇总数据读取成功！"));
  RollStore::Totals totals;
  ASSERT_TRUE(RollStore(m_dm->ADOConnect()).FindTotals(kTypedCode, "00000001", totals));
  EXPECT_EQ(totals.InvoiceNum, "1");
  // The amount stays a whole number of fen, so 12345 stands for 123.45 yuan and no rounding comes
  // in.
  EXPECT_EQ(totals.InvoiceMoneyFen, 12345);
  EXPECT_EQ(totals.Inv_End_NO, "00000050");
  EXPECT_FALSE(totals.Begin_Date.empty());
}

TEST_F(RollManagementTest, CardPinIsASettingWithItsDeliveredDefault) {
  // Asked before any settings file is written here, so the built-in value answers.
  EXPECT_EQ(m_logic->CardPin(), "39170582");
  {
    // The inner block closes the stream, which writes the text to disk before the setting is read
    // again.
    std::ofstream ini(m_dataRoot + "K7Desk.ini");
    ini << "[Login]\nCardPin=12345678\n";
  }
  // The same object returns the new value, so the setting is read at each call and not kept from
  // the first.
  EXPECT_EQ(m_logic->CardPin(), "12345678");
}

TEST_F(RollManagementTest, RebuildMarksRollsWithAPropertyUsedUpButKeepsTheRollInUse) {
  Hand(kTypedCode, 1, 50);
  Hand(kOtherCode, 101, 150);
  Start(kTypedCode, 1, 50);
  // Both rolls get the property, so being in use is the one difference that can explain the two
  // results.
  m_sim->State()->taxControl.rolls[0].property = 1;
  m_sim->State()->taxControl.rolls[1].property = 1;
  Rebuild();
  const RollRow inUse = Find(kTypedCode, "00000001");
  EXPECT_TRUE(inUse.Is_CurrUser);
  EXPECT_FALSE(inUse.Is_Over);
  const RollRow other = Find(kOtherCode, "00000101");
  EXPECT_TRUE(other.Is_Over);
  // The property shows up as the used-up mark; the column of that name still reads 00.
  EXPECT_EQ(other.Inv_Property, "00");
}

}  // namespace

namespace {

// A collector that carries a roll command out but never answers: the
// workstation reads back what happened and never sends the command again.
TEST_F(RollManagementTest, UnansweredRollCommandIsSettledByReadingBack) {
  struct Case {
    const char* name;
    uint8_t cmd;
  };
  for (const Case& c : {Case{"take into use", 0x6C}, Case{"surrender", 0xBA}, Case{"download", 0xAA}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Hand(kTypedCode, 1, 50);
    Start(kTypedCode, 1, 50);
    UseUp();
    Hand(kOtherCode, 101, 150);
    Rebuild();
    // Past the old roll, so taking the other one into use asks no question that would need an
    // answer.
    SetCurrentNumber("00000051");
    // Pushed after the preparations, so that a command sent by Hand or Start cannot use it up. It
    // is carried out once, in silence.
    m_sim->Push(k7sim::Script{.cmd = c.cmd, .silentAfterHandling = true});
    const size_t before = m_sim->Received().size();
    if (c.cmd == 0x6C) {
      EXPECT_TRUE(m_logic->TakeIntoUse(Find(kOtherCode, "00000101"), -1, -1));
      EXPECT_TRUE(m_rollUi.HasBox("发票启用成功！"));
    } else if (c.cmd == 0xBA) {
      m_rollUi.answers = {true};
      m_logic->Surrender(Find(kOtherCode, "00000101"));
      EXPECT_TRUE(m_rollUi.HasBox("发票缴销成功！"));
    } else {
      // A range apart from 101 to 150, which the collector already holds under this code.
      m_rollUi.ranges = {{kOtherCode, "00000201", "00000250"}};
      m_logic->Download();
      EXPECT_TRUE(m_rollUi.HasBox("发票下载成功！"));
      // The server hears of a success, although the collector never confirmed the write itself.
      EXPECT_EQ(m_business.notices, (std::vector<std::pair<std::string, int>>{{"201", 0}}));
    }
    // A copy, so that both ends of the count below belong to the same list.
    const std::vector<k7sim::Request> all = m_sim->Received();
    // Exactly one: a second sending could act on a roll that the first has already changed.
    EXPECT_EQ(std::count_if(all.begin() + static_cast<long>(before), all.end(),
                            [&](const k7sim::Request& r) { return r.cmd == c.cmd; }),
              1);
  }
}

}  // namespace

namespace {

TEST_F(RollManagementTest, RollUsageDeclarationChecksTheCollectorsDateAndSendsThePin) {
  TDateTime now = 0;
  // Today is taken from the collector, because its date is the limit for the declaration, whatever
  // the workstation's clock says.
  ASSERT_EQ(GetDateTime(now), 0);
  // A TDateTime counts days, with the time of day as the fraction; floor leaves midnight of the
  // same day.
  const TDateTime today = std::floor(now);
  struct Case {
    const char* name;
    const char* pin;
    TDateTime end;
    bool isDone;
    bool isSent;
    const char* text;  // empty: the collector's text for a wrong PIN
  };
  const Case cases[] = {
      {"end on the collector's date", "12345678", today, true, true, "所有发票卷数据申报成功！此次实际共申报0本发票！"},
      {"end after the collector's date", "12345678", today + 1, false, false, "截止日期不能大于当前日期！"},
      {"wrong PIN", "39170582", today, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_rollUi.boxes.clear();
    m_rollUi.answers = {true};
    const size_t before = m_sim->Received().size();
    std::vector<bool> running;
    // The callback reports the start and the end of the run, so that a caller can show that it is
    // busy.
    EXPECT_EQ(m_logic->ReportUsage(today - 3, c.end, c.pin, [&](bool isRunning) { running.push_back(isRunning); }),
              c.isDone);
    const std::vector<k7sim::Request> all = m_sim->Received();
    const bool isSent = std::any_of(all.begin() + static_cast<long>(before), all.end(),
                                    [](const k7sim::Request& r) { return r.cmd == 0x6B; });
    // A late end date is caught before anything is sent. A wrong PIN is sent, since the collector
    // is the one to judge it.
    EXPECT_EQ(isSent, c.isSent);
    // The run must be reported as ended after a refusal too; if the command was not sent, it is
    // not reported at all.
    const std::vector<bool> shown = c.isSent ? std::vector<bool>{true, false} : std::vector<bool>();
    EXPECT_EQ(running, shown);
    ASSERT_FALSE(m_rollUi.boxes.empty());
    if (*c.text != '\0') {
      EXPECT_EQ(m_rollUi.boxes.back().text, c.text);
    } else {
      EXPECT_EQ(m_rollUi.boxes.back().icon, BoxIcon::Warning);
    }
  }
}

}  // namespace

namespace {

TEST_F(RollManagementTest, HandOutWritesFixedNumberRollsIntoAnHidCollectorFromTheCounter) {
  m_state.taxpayer.CollectorCommType = 1;
  m_rollUi.rollCount = 2;
  // The blanks are part of the test: the code reaches the collector without them.
  m_rollUi.handOutCode = " 144001135005 ";
  m_rollUi.answers = {true};
  m_logic->HandOut();
  const auto rolls = m_sim->State()->taxControl.rolls;
  ASSERT_EQ(rolls.size(), 2u);
  EXPECT_EQ(rolls[0].code, Code20("144001135005"));
  // Each roll has 20 numbers and follows the one before without a gap: 2 to 21, then 22 to 41.
  EXPECT_EQ(rolls[0].beginNo, 2u);
  EXPECT_EQ(rolls[0].endNo, 21u);
  EXPECT_EQ(rolls[1].beginNo, 22u);
  EXPECT_EQ(rolls[1].endNo, 41u);
  // The counter holds the last number handed out, so it must be saved for later rolls not to
  // repeat these.
  EXPECT_EQ(Settings(m_dataRoot).Read(settings::kInvNO), "41");
  RollRow row;
  // The roll table is filled as well, with the second roll found under its padded first number.
  EXPECT_TRUE(RollStore(m_dm->ADOConnect()).Find("144001135005", "00000022", row));
}

TEST_F(RollManagementTest, HandOutFromTheUserCardStopsWithoutTheCard) {
  Hand(kTypedCode, 1, 50);
  Start(kTypedCode, 1, 50);
  struct Case {
    const char* name;
    bool isCardMissing;
    const char* text;
  };
  for (const Case& c : {Case{"card present", false, "发票卷已经分发成功！此次共分发1本发票！"},
                        Case{"card missing", true, "请插入用户卡"}}) {
    SCOPED_TRACE(c.name);
    m_rollUi.boxes.clear();
    // The error answers command 0x31 in the second round; the first round runs on the simulator's
    // own reply.
    if (c.isCardMissing) m_sim->Push(k7sim::Script{.cmd = 0x31, .reply = k7sim::Reply::Er(0x00B80000)});
    m_logic->HandOut();
    // Exactly one box, so a missing card does not lead to a success message after the request to
    // insert it.
    ASSERT_EQ(m_rollUi.boxes.size(), 1u);
    EXPECT_EQ(m_rollUi.boxes[0].text, c.text);
    RollRow row;
    // The roll handed out at the start must be on record in both rounds; stopping for the card
    // does not cost the table its rows.
    EXPECT_TRUE(RollStore(m_dm->ADOConnect()).Find(kTypedCode, "00000001", row));
  }
}

}  // namespace
