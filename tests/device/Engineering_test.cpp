/*
 * Runs the engineering flow against a simulated collector and checks the small text helpers it
 * relies on. Each fixture test fills a request or RunInput, calls the flow and then looks at two
 * sides: what the simulator received or issued, and what the operator saw as log lines or message
 * boxes. The roll tests also need the database's stock rows to agree with the rolls held by the
 * simulated card, so they arrange both before the run starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "HeldClock.h"
#include "data/RollStore.h"
#include "device/EngineeringFlow.h"
#include "session/CommonSession.h"

namespace {

using namespace desk;
using k7sim::Reply;
using k7sim::Script;
using k7sim::SimInvoiceKind;
using k7test::FakeDeviceUi;

// The instruction byte, the second one, decides the prefix in these cases: 84, B0, B2 and C0 get
// DB, while 20, A4 and 88 get DA. With hasPrefix true nothing is put in front; the text only loses
// its blanks and goes to upper case.
TEST(ApduCommand, PrefixFollowsClassAndInstruction) {
  struct Case {
    const char* typed;
    bool hasPrefix;
    const char* sent;
  };
  const Case cases[] = {
      {"00 84 00 00 08", false, "DB0084000008"},  // blanks between the bytes go
      {"00b0950000", false, "DB00B0950000"},      // upper case
      {"00B2010C00", false, "DB00B2010C00"},
      {"00C0000008", false, "DB00C0000008"},
      {"0020000004 12345678", false, "DA002000000412345678"},
      {"00A4000002 3F00", false, "DA00A40000023F00"},
      {"0088000008", false, "DA0088000008"},
      {"db 00 84 00 00 08", true, "DB0084000008"},  // typed with its own prefix
  };
  for (const Case& c : cases) EXPECT_EQ(ApduCommand(c.typed, c.hasPrefix), c.sent) << c.typed;
}

// The blank also follows the last pair, so four digits become six characters. The card answer
// expected further down ends in "90 00 " for the same reason.
TEST(HexBytePairs, EachPairFollowedByOneBlank) {
  EXPECT_EQ(HexBytePairs("9000"), "90 00 ");
  EXPECT_EQ(HexBytePairs(""), "");
}

// The arguments are decimal text: "255" becomes FF, padded to 000000FF and joined to 00000001 with
// nothing between, sixteen characters in all.
TEST(AuditContent, TwoNumbersAsEightHexDigitsEach) {
  EXPECT_EQ(EngineeringFlow::AuditContent("1", "255"), "00000001000000FF");
}

class EngineeringTest : public k7test::SessionTest {
 protected:
  void SetUp() override {
    // The base part comes first because the next lines dereference m_dm and hand m_sim's session
    // state on to the objects built here.
    k7test::SessionTest::SetUp();
    m_session = std::make_unique<CollectorSession>(*m_dm, m_state, m_ui);
    m_flow = std::make_unique<EngineeringFlow>(*m_dm, m_state, m_dev, *m_session);
    // Hardware lines go to one list and lines of any other page to the second. They are turned
    // from GBK into UTF-8 here, so the tests can compare them with plain literals.
    m_flow->OnLog = [this](EngPage page, const std::string& text) {
      (page == EngPage::Hardware ? m_hardwareLog : m_apduLog).push_back(base::text::GbkToUtf8(text));
    };
  }
  size_t Count(uint8_t cmd) const {
    size_t n = 0;
    for (const k7sim::Request& r : m_sim->Received()) n += r.cmd == cmd;
    return n;
  }
  // A copy of the invoice of that number as the collector holds it now.
  std::shared_ptr<const k7sim::SimInvoice> Invoice(uint32_t number) const {
    for (const k7sim::SimInvoice& i : m_sim->Invoices()) {
      // The copy outlives the loop over the simulator's list, so a caller may keep it while
      // further invoices are issued. A number not yet issued gives null, which callers must test
      // before reading it.
      if (i.number == number) return std::make_shared<const k7sim::SimInvoice>(i);
    }
    return nullptr;
  }
  // Stores one roll in the stock table. Numbers are padded on the left to eight digits, so 501 is
  // stored as "00000501". In these tests isOver is true for the roll already in use and false for
  // one the run may still take.
  void AddStockRoll(uint32_t first, uint32_t last, bool isOver) {
    RollRow row;
    row.Invoice_NO = std::string(k7sim::kStartRollCode).substr(8);
    row.Inv_Begin_NO = base::text::PadStr(std::to_string(first), "0", "L", 8);
    row.Inv_End_NO = base::text::PadStr(std::to_string(last), "0", "L", 8);
    row.Inv_MAC = "00000000";
    row.Inv_Property = "00";
    row.Is_Over = isOver;
    // A failed ASSERT leaves only this helper, not the calling test, and it compiles only because
    // the helper returns void.
    ASSERT_GE(RollStore(m_dm->ADOConnect()).Put(row), 0);
  }

  FakeDeviceUi m_dev;
  std::unique_ptr<CollectorSession> m_session;
  std::unique_ptr<EngineeringFlow> m_flow;
  std::vector<std::string> m_apduLog, m_hardwareLog;
};

TEST_F(EngineeringTest, ApduGoesToTheFiscalCardWithItsPrefixAndTheAnswerIsLoggedInPairs) {
  m_flow->PowerOn();
  m_flow->SendApdu("00 84 00 00 08", false);
  // This must be fatal: back() on an empty list, used in the next line, is undefined. The cast
  // there keeps 0xDB from turning negative where char is signed.
  ASSERT_FALSE(m_sim->State()->apdusReceived.empty());
  EXPECT_EQ(static_cast<uint8_t>(m_sim->State()->apdusReceived.back()[0]), 0xDB);
  EXPECT_EQ(m_apduLog, (std::vector<std::string>{"上电成功", "您发送命令是：DB0084000008",
                                                 "命令返回值是：5A C3 0F 96 11 22 33 44 90 00 "}));
}

TEST_F(EngineeringTest, AnApduToAnUnpoweredCardLogsTheTypedTextAndTheError) {
  m_flow->SendApdu("00 84 00 00 08", false);
  ASSERT_EQ(m_apduLog.size(), 1u);
  // rfind with position 0 can match only at the very start, so this is a prefix check. The rest of
  // the line, the error's own wording, stays free to change.
  EXPECT_EQ(m_apduLog[0].rfind("00 84 00 00 08，error:", 0), 0u) << m_apduLog[0];
}

TEST_F(EngineeringTest, TestReportLogsEachPartByItsFlag) {
  // The length is given because the bytes include zeros; without it the string would end after the
  // first flag. The first 01 is logged as a success and the 00 after it as a failure.
  m_sim->State()->testReport = std::string("\x01\x00\x01\x02\x00", 5);
  m_flow->UploadReport(base::text::Gbk("上传检测报告"));
  EXPECT_EQ(m_hardwareLog,
            (std::vector<std::string>{"掉电检测成功", "USB检测失败", "用户卡座检测成功", "税控卡座检测失败"}));
}

TEST_F(EngineeringTest, HardwareTestsLogSuccessAndRefusal) {
  // The refusal is tied to command 0x9D, so the USB test passes it by and the user card test runs
  // into it, although USB is run first.
  m_sim->Push(Script{.cmd = 0x9D, .reply = Reply::Er(0x00B80000)});
  m_flow->RunHardwareTest(HardwareTest::Usb, base::text::Gbk("检测USB"));
  m_flow->RunHardwareTest(HardwareTest::UserCard, base::text::Gbk("检测用户卡"));
  ASSERT_EQ(m_hardwareLog.size(), 2u);
  EXPECT_EQ(m_hardwareLog[0], "检测USB成功");
  EXPECT_EQ(m_hardwareLog[1].rfind("检测用户卡失败，", 0), 0u);
}

TEST_F(EngineeringTest, RunByCountWithNoInvoicesPerDayDoesNotStart) {
  // Taken as a baseline because the fixture may already have exchanged requests; only growth after
  // this point counts against the run.
  const size_t before = m_sim->Received().size();
  RunInput input;  // "每天" keeps its initial 0
  input.total = "5";
  m_flow->RunByCount(input);
  EXPECT_EQ(m_sim->Received().size(), before) << "nothing reaches the collector";
  ASSERT_EQ(m_dev.boxes.size(), 1u);
  EXPECT_NE(m_dev.boxes[0].text.find("每天"), std::string::npos) << "the message names the field";
}

TEST_F(EngineeringTest, RunByCountIssuesTheNumbersLastDigitsAndMovesTheClockPerDay) {
  AddStockRoll(501, 600, true);
  // The collector's clock stands at noon, so that only the run moves its day,
  // also across midnight.
  k7sim::HoldClock(*m_sim->State(), k7test::SimTimeOf(k7test::NoonOfToday()));
  const auto dayBefore = k7sim::CollectorToday(*m_sim->State());
  RunInput input;
  // Five invoices at two a day fall as 501 and 502, 503 and 504, then 505 alone. Only the two full
  // days move the clock, which is why the date check expects two days and not three.
  input.total = "5";
  input.perDay = "2";
  m_flow->RunByCount(input);
  for (uint32_t n = 501; n <= 505; ++n) {
    const auto inv = Invoice(n);
    // Stops the test before the null pointer would be read. Number 501 then has to carry 501 fen.
    ASSERT_NE(inv, nullptr) << n;
    EXPECT_EQ(inv->kind, SimInvoiceKind::Normal);
    EXPECT_EQ(inv->amountFen, n) << "the last four digits of the number, as fen";
  }
  EXPECT_EQ(Invoice(506), nullptr);
  EXPECT_EQ(k7sim::CollectorToday(*m_sim->State()) - dayBefore, std::chrono::days{2});
  ASSERT_FALSE(m_dev.boxes.empty());
  EXPECT_EQ(m_dev.boxes.back().text.rfind("已过2天，请报税,现在日期", 0), 0u) << m_dev.boxes.back().text;
}

TEST_F(EngineeringTest, TwoDayRunByDaysEndsEachRollWithRedLetterAndVoidAndTakesTheNext) {
  // The card needs this third roll because the second day runs past 700; its stock row is added
  // below as well.
  m_sim->State()->taxControl.rolls.push_back({k7sim::kStartRollCode, 701, 800});
  AddStockRoll(501, 600, true);
  AddStockRoll(601, 700, false);
  AddStockRoll(701, 800, false);
  const auto dayBefore = k7sim::CollectorToday(*m_sim->State());
  RunInput input;
  input.lastDay = "2";
  m_flow->RunByDays(input);
  // Each value is one below the roll's first number. For 500 the loop checks 598 as normal, 599 as
  // red letter and 600 as void; for 600 it checks 698, 699 and 700.
  for (uint32_t roll : {500u, 600u}) {
    ASSERT_NE(Invoice(roll + 98), nullptr);
    EXPECT_EQ(Invoice(roll + 98)->kind, SimInvoiceKind::Normal);
    ASSERT_NE(Invoice(roll + 99), nullptr) << roll;
    EXPECT_EQ(Invoice(roll + 99)->kind, SimInvoiceKind::RedLetter) << "the second-last number";
    ASSERT_NE(Invoice(roll + 100), nullptr);
    EXPECT_EQ(Invoice(roll + 100)->kind, SimInvoiceKind::Void) << "the last number";
  }
  ASSERT_NE(Invoice(701), nullptr) << "the day ends with the first invoice of the next roll";
  EXPECT_EQ(Invoice(702), nullptr);
  EXPECT_EQ(k7sim::CollectorToday(*m_sim->State()) - dayBefore, std::chrono::days{2});
  ASSERT_FALSE(m_dev.boxes.empty());
  EXPECT_EQ(m_dev.boxes.back().text.rfind("已过2天，请报税,现在日期", 0), 0u) << m_dev.boxes.back().text;
}

// A roll table that refuses the run's write ends the run with the store's
// failure told, before anything more is issued.
TEST_F(EngineeringTest, RollWritesTheRunCannotStoreAreToldAndEndTheRun) {
  const struct {
    const char* name;
    bool isStockUsedUp;  // true: the run refills the stock from the card
    const char* trigger;
  } cases[] = {
      {"taking the next stock roll", false,
       "CREATE TRIGGER refuse BEFORE UPDATE ON Invoice_Area BEGIN SELECT RAISE(ABORT, 'refused'); END"},
      {"refilling the stock", true,
       "CREATE TRIGGER refuse BEFORE INSERT ON Invoice_Area BEGIN SELECT RAISE(ABORT, 'refused'); END"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A trigger left by the previous case would refuse the rows this case adds, so it goes before
    // the table is emptied and filled.
    ASSERT_GE(m_dm->ExeSQL("DROP TRIGGER IF EXISTS refuse"), 0);
    ASSERT_GE(m_dm->ExeSQL("Delete From Invoice_Area"), 0);
    // The roll in use has its last number left: the run's second invoice
    // needs the next roll.
    m_sim->State()->taxControl.rolls.at(0).nextNo = 600;
    AddStockRoll(501, 600, true);
    // With true no free roll is left in the table, which forces the insert; with false this row is
    // free and taking it needs the update.
    AddStockRoll(601, 700, c.isStockUsedUp);
    // Created only after both rows are in, since the insert trigger would refuse them too.
    ASSERT_GE(m_dm->ExeSQL(c.trigger), 0);
    m_dev.boxes.clear();
    RunInput input;
    // Three invoices stay below five a day, so no day change comes between number 600 and the
    // failed write.
    input.total = "3";
    input.perDay = "5";
    m_flow->RunByCount(input);
    ASSERT_FALSE(m_dev.boxes.empty());
    EXPECT_EQ(m_dev.boxes.back().text.rfind("发票卷数据保存失败！", 0), 0u) << m_dev.boxes.back().text;
    EXPECT_EQ(Invoice(601), nullptr) << "nothing issued after the failed write";
    ASSERT_GE(m_dm->ExeSQL("DROP TRIGGER IF EXISTS refuse"), 0);
  }
}

}  // namespace
