// The notice after a formal login against the collector simulator, with the
// tax server's answers and the computer's clock given by the test. The
// computer's, the collector's and the tax server's clocks stand at noon of
// the day the test starts, so that a run across midnight compares one day.

#include "operations/PostLoginNotice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "FakePlatform.h"
#include "HeldClock.h"
#include "SessionFixture.h"
#include "SimSigning.h"
#include "TaxBusinessState.h"
#include "TaxServerSim.h"
#include "config/Settings.h"
#include "taxserver/BusinessMessages.h"
#include "taxserver/ServerUi.h"
#include "taxserver/TaxServerClient.h"
#include "taxserver/TcpClient.h"
#include "data/NetInvoiceStore.h"
#include "data/SystemValues.h"
#include "taxserver/NoTaxServer.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;

// The server's answers, and what was asked of it.
class FakeServer : public desk::NoTaxServer {
 public:
  // Like the two calls below, it counts the request and fills the output whatever the status, so a
  // test can pair a value with a failure.
  int NetReadClock(const TUserMacTime&, TDateTime& t) override {
    ++clockReads;
    t = serverTime;
    return clockStatus;
  }
  int NetChangeLimit(const TUserMacTime&, int& limit) override {
    ++limitReads;
    limit = serverLimit;
    return limitStatus;
  }
  int NetGetNotice(const TUserMacTime&, std::string& text) override {
    ++noticeReads;
    text = notice;
    return noticeStatus;
  }
  TDateTime serverTime = 0;
  int clockStatus = 0;
  int serverLimit = 0;
  // Limit and notice fail until a test sets their status, while the clock succeeds from the start.
  // A test about clocks thus needs to set serverTime alone.
  int limitStatus = desk::kServerFailed;
  std::string notice;  // GBK
  int noticeStatus = desk::kServerFailed;
  int clockReads = 0, limitReads = 0, noticeReads = 0;
};

// The computer's clock: noon of today, never set unless allowed.
class FakeClock : public desk::SystemClock {
 public:
  TDateTime Now() override { return now; }
  bool SetLocalTime(TDateTime value) override {
    // Counted before the permission is looked at, so that a refused attempt can be told from none
    // at all.
    ++setCalls;
    if (mayBeSet) now = value;
    return mayBeSet;
  }
  TDateTime now = k7test::NoonOfToday();
  bool mayBeSet = false;
  int setCalls = 0;
};

// Records what the operator would see. Box texts arrive in GBK and are kept as UTF-8, so that they
// compare with the literals in this source.
class NoticeView : public desk::NoticeView {
 public:
  void Box(const std::string& text, const std::string&, desk::BoxIcon) override { boxes.push_back(GbkToUtf8(text)); }
  bool Ask(const std::string&, const std::string&) override { return false; }
  void ShowCollectorClock(TDateTime value) override { shownClock = value; }
  void SetBusy(bool) override {}
  std::vector<std::string> boxes;  // UTF-8
  TDateTime shownClock = 0;
};

// A civil time as the tax server sends its clock: "yyyyMMddhhmmss".
std::string Digits14(std::chrono::sys_seconds at) {
  // Flooring to whole days leaves the time of day as the remainder. Noon of 15 March 2023 becomes
  // "20230315120000".
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{at - day};
  char digits[32];
  std::snprintf(digits, sizeof digits, "%04d%02u%02u%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return digits;
}

// The same span in two units: TDateTime counts in days, the simulator's clock in seconds.
constexpr double kTwoDays = 2.0;
constexpr int64_t kTwoDaysSeconds = 2 * 86400;

// Logs in to the simulated collector through the base fixture and offers the pieces a notice
// needs: a fake server, clock and view. A test sets these up first, then calls Notice() and
// FormShow(), and reads the results from the fakes, the simulator and the database.
class PostLoginNoticeTest : public k7test::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The collector's clock is held at noon before the taxpayer data is read, so that all three
    // clocks start on the same day.
    k7sim::HoldClock(*m_sim->State(), m_noon);
    ASSERT_EQ(GetUserMacTime(m_state.taxpayer.CurrUserMacTime), 0);
    // Verified is the normal case here; tests of an unverified session clear the flag before they
    // call Notice().
    m_state.server.IdentityChecked = true;
  }

  // Builds the notice from the fixture's state as it is now, with stubs for the outside services.
  // TerminateProgram just counts, so a test can go on and look at what happened after the program
  // was told to end.
  desk::PostLoginNotice Notice() {
    desk::NoticeServices services;
    services.ReadTradeType = [](uint8_t& t) {
      t = 0;
      return 0;
    };
    services.GetCurInvNo12 = [](std::string& no, std::string& code) { return GetCurrInvNO(no, code); };
    services.PingHost = [](const std::string&) { return false; };
    services.DefaultPrinterName = [] { return std::string("PDF"); };
    services.TerminateProgram = [this] { ++m_terminations; };
    // The server is passed through a pointer, so that a derived fixture can put another one in its
    // place.
    return desk::PostLoginNotice(*m_dm, m_state, *m_business, m_clock, services, m_view);
  }

  // The collector's clock minus the computer's as the test started, in
  // seconds.
  int64_t CollectorOffset() { return (k7sim::CollectorNow(*m_sim->State()) - m_noon).count(); }
  // Sets the offset from noon and not from the present one, so calls do not add up.
  void SetCollectorOffset(int64_t seconds) {
    k7sim::HoldClock(*m_sim->State(), m_noon + std::chrono::seconds{seconds});
  }
  // How far the collector set to the computer's clock may be from it: five
  // seconds, and every second a busy machine has taken since the test began.
  int64_t OffsetBound() const {
    return 5 + std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_clockRead).count();
  }

  // Joins the lines into one UTF-8 text, so that tests can search it without depending on the
  // position of a line.
  std::string AllLines(const desk::PostLoginNotice& notice) {
    std::string all;
    for (const std::string& line : notice.Lines()) all += GbkToUtf8(line) + "\n";
    return all;
  }

  std::vector<desk::NetInvoiceRow> NetRows() {
    std::vector<desk::NetInvoiceRow> rows;
    // A negative count means that the read failed; an empty table is a valid result.
    EXPECT_GE(desk::NetInvoiceStore(m_dm->ADOConnect()).List(rows), 0);
    return rows;
  }

  // Returns the stored limit in yuan, or -1 if the table can't be opened. AsFen gives hundredths,
  // so 500000 becomes 5000.0.
  double StoredLimit() {
    desk::db::Dataset* users = m_dm->Table("sys_UserInfo");
    EXPECT_NE(users, nullptr);
    if (users == nullptr || users->Open() < 0) return -1;
    users->First();
    return static_cast<double>(desk::db::AsFen(users->Field("Inv_Money"))) / 100;
  }

  FakeServer m_server;
  desk::TaxBusiness* m_business = &m_server;
  FakeClock m_clock;
  // Initialized from m_clock, so it has to be declared after it. Being const, it stays the
  // reference point when a test moves m_clock.now.
  const std::chrono::sys_seconds m_noon = k7test::SimTimeOf(m_clock.now);
  std::chrono::steady_clock::time_point m_clockRead = std::chrono::steady_clock::now();
  NoticeView m_view;
  int m_terminations = 0;
};

TEST_F(PostLoginNoticeTest, CollectorClockTwoDaysOffIsRepairedFromAVerifiedServer) {
  SetCollectorOffset(kTwoDaysSeconds);
  // Server and computer agree, so the collector is the one that is two days off.
  m_server.serverTime = m_clock.now;
  desk::PostLoginNotice notice = Notice();
  notice.FormShow();
  EXPECT_EQ(m_server.clockReads, 1);
  EXPECT_LE(std::llabs(CollectorOffset()), OffsetBound()) << "the collector now runs on the server's time";
  // The values are days: 1e-6 of a day is less than a tenth of a second.
  EXPECT_NEAR(m_state.taxpayer.CollectorDateTime, m_server.serverTime, 1e-6);
  EXPECT_EQ(m_terminations, 0);
  EXPECT_FALSE(notice.IsProgramEnding());
  // Setting the computer's clock is tried once, although it already shows the server's time.
  EXPECT_EQ(m_clock.setCalls, 1);
  // The desktop refused to set its clock: the operator is told by how much
  // it differs, and the collector is repaired all the same.
  ASSERT_EQ(m_view.boxes.size(), 1u);
  EXPECT_NE(m_view.boxes[0].find("计算机时钟与服务器时间相差0秒"), std::string::npos) << m_view.boxes[0];
}

TEST_F(PostLoginNoticeTest, ComputerClockOffIsSetWhereTheSystemAllowsIt) {
  m_clock.mayBeSet = true;
  // The server's time is taken before the computer is moved back, so server and collector stay at
  // noon and the computer alone is two days behind.
  m_server.serverTime = m_clock.now;
  m_clock.now -= kTwoDays;
  Notice().FormShow();
  EXPECT_EQ(m_clock.setCalls, 1);
  EXPECT_NEAR(m_clock.now, m_server.serverTime, 1e-9);
  // Once the clock could be set there is nothing to tell the operator, unlike in the refused case
  // above.
  EXPECT_TRUE(m_view.boxes.empty());
  EXPECT_EQ(m_terminations, 0);
}

TEST_F(PostLoginNoticeTest, UnverifiedSessionChangesNoClockAndEndsTheProgram) {
  m_state.server.IdentityChecked = false;
  SetCollectorOffset(kTwoDaysSeconds);
  m_server.serverTime = m_clock.now;
  desk::PostLoginNotice notice = Notice();
  notice.FormShow();
  // Without a verified identity the server isn't even asked, and the differing dates end the
  // program instead.
  EXPECT_EQ(m_server.clockReads, 0);
  EXPECT_EQ(m_clock.setCalls, 0);
  // An exact comparison works because the collector's clock is held and nothing may have set it.
  EXPECT_EQ(CollectorOffset(), kTwoDaysSeconds);
  EXPECT_EQ(m_terminations, 1);
  EXPECT_TRUE(m_state.window.ProgramEndRequested);
  ASSERT_EQ(m_view.boxes.size(), 1u);
  EXPECT_NE(m_view.boxes[0].find("不一致，请调校一致后再使用！"), std::string::npos) << m_view.boxes[0];
  EXPECT_NE(AllLines(notice).find("身份认证未通过，未从服务器同步采集器时钟。"), std::string::npos);
}

TEST_F(PostLoginNoticeTest, SameDateAsksNoServerTime) {
  Notice().FormShow();
  // The server's clock is read only when the dates differ; with all clocks at the same noon there
  // is no request and no box.
  EXPECT_EQ(m_server.clockReads, 0);
  EXPECT_EQ(m_clock.setCalls, 0);
  EXPECT_TRUE(m_view.boxes.empty());
}

TEST_F(PostLoginNoticeTest, KernelBelow601IsRefused) {
  // The limit is version 6.01, inclusive. A bare "7" passes, so it isn't compared as the number 7
  // with 601. The last row, a full device name with version 1.60, is refused.
  const struct {
    const char* macVer;
    bool isRefused;
  } cases[] = {{"6.00", true}, {"6.01", false}, {"7", false}, {"K7-COLLECTOR V1.60", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.macVer);
    m_sim->State()->macVer = c.macVer;
    // The rounds share one fixture, so the traces of a refusal must be cleared, or the next
    // accepted version would seem refused.
    m_view.boxes.clear();
    m_terminations = 0;
    m_state.window.ProgramEndRequested = false;
    desk::PostLoginNotice notice = Notice();
    notice.FormShow();
    EXPECT_EQ(m_terminations, c.isRefused ? 1 : 0);
    EXPECT_EQ(notice.IsProgramEnding(), c.isRefused);
    if (c.isRefused) {
      EXPECT_EQ(m_view.boxes, std::vector<std::string>{"内核版本不能低于601"});
      // The refusal comes before any line of the notice is made.
      EXPECT_TRUE(notice.Lines().empty());
    }
  }
}

TEST_F(PostLoginNoticeTest, LimitFromTheServerOrTheNoticeTagReachesCollectorAndUserInfo) {
  // Server limits are in yuan and the collector's in fen, so 5000 becomes 500000. In the last row
  // a zero tag in the notice wins over the server's 5000; in the middle row it works although the
  // limit request failed.
  const struct {
    const char* name;
    int serverLimit;
    int limitStatus;
    const char* notice;
    uint32_t wantFen;
  } cases[] = {
      {"server limit with a notice", 5000, 0, "通知：请按时申报。<taocan>套餐</taocan>", 500000},
      {"zero tag without a server limit", 0, desk::kServerFailed, "通知：@@fpxe:0fpxe##请按时申报。", 0},
      {"zero tag with decimals", 5000, 0, "通知：@@fpxe:0.00fpxe##请按时申报。", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both stores go back to 100000 yuan, which is 10000000 fen, in every round. Otherwise the
    // zero left by the second case would let the third pass without any change.
    m_sim->State()->invMoney = 10000000;
    ASSERT_EQ(desk::SystemValues(*m_dm).WriteUserInfo({{"Inv_Money", 100000.0}}), 0);
    m_server.serverLimit = c.serverLimit;
    m_server.limitStatus = c.limitStatus;
    m_server.notice = Gbk(c.notice);
    m_server.noticeStatus = 0;
    Notice().FormShow();
    EXPECT_EQ(m_sim->State()->invMoney, c.wantFen);
    EXPECT_DOUBLE_EQ(StoredLimit(), c.wantFen / 100.0);
    // The copy in memory must follow as well, and it holds fen as text.
    EXPECT_EQ(m_state.taxpayer.CurrUserMacTime.InvMoney, std::to_string(c.wantFen));
  }
}

TEST_F(PostLoginNoticeTest, UnverifiedSessionKeepsTheLimit) {
  m_state.server.IdentityChecked = false;
  m_server.serverLimit = 5000;
  m_server.limitStatus = 0;
  m_server.notice = Gbk("通知：@@fpxe:0fpxe##请按时申报。");
  m_server.noticeStatus = 0;
  const uint32_t before = m_sim->State()->invMoney;
  desk::PostLoginNotice notice = Notice();
  notice.FormShow();
  // Both a limit and a zero tag are on offer, but neither request may be sent while the session is
  // unverified.
  EXPECT_EQ(m_server.limitReads, 0);
  EXPECT_EQ(m_server.noticeReads, 0);
  EXPECT_EQ(m_sim->State()->invMoney, before);
  EXPECT_NE(AllLines(notice).find("身份认证未通过，未采用服务器的时钟和单张发票限额。"), std::string::npos);
  EXPECT_NE(AllLines(notice).find("    身份认证：  失败"), std::string::npos);
}

// Two rolls, 28 characters each, and two characters that make no record.
const char kTwoRolls[] =
    "请领取发票。购票通知开始:"
    "1440010000010000100100002000"
    "1440010000020000030100000400"
    "xy购票通知结束<taocan>月套餐</taocan>";

TEST_F(PostLoginNoticeTest, AnnouncedRollsGoToTheCollectorAndIntoNetInvoice) {
  m_server.notice = Gbk(kTwoRolls);
  m_server.noticeStatus = 0;
  desk::PostLoginNotice notice = Notice();
  notice.FormShow();
  // A copy of the simulator's list, taken after FormShow has finished.
  const auto offered = m_sim->State()->taxControl.offeredRolls;
  ASSERT_EQ(offered.size(), 2u);
  // The first record splits into code 144001000001, first number 00001001 and last number
  // 00002000. The collector gets the code padded to 20 digits, then both numbers as four-byte hex:
  // 1001 is 3E9 and 2000 is 7D0.
  EXPECT_EQ(base::text::BytesToHex(offered[0]), "00000000144001000001000003E9000007D0");
  EXPECT_EQ(base::text::BytesToHex(offered[1]), "000000001440010000020000012D00000190");
  const auto rows = NetRows();
  // The two stray characters "xy" at the end of the block must not yield a third row.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Invoice_NO, "144001000001");
  EXPECT_EQ(rows[0].Inv_Begin_NO, "00001001");
  EXPECT_EQ(rows[0].Inv_End_NO, "00002000");
  EXPECT_EQ(rows[0].Inv_Property, "00");
  EXPECT_FALSE(rows[0].Is_Over);
  EXPECT_EQ(rows[1].Invoice_NO, "144001000002");
  EXPECT_TRUE(m_view.boxes.empty());
  const std::string lines = AllLines(notice);
  EXPECT_EQ(lines.find("购票通知开始"), std::string::npos) << "the block is taken out of the notice";
  EXPECT_NE(lines.find("    请领取发票。"), std::string::npos) << lines;
  EXPECT_NE(lines.find("    月套餐"), std::string::npos) << lines;
  EXPECT_EQ(GbkToUtf8(m_state.window.StatusBarText), "状态:正式发票   网络状态：联网");
}

TEST_F(PostLoginNoticeTest, RollWithFirstNumberZeroGoesToTheCollectorOnly) {
  // The second record has zero as its first and last number. It is still sent to the collector but
  // gets no NetInvoice row.
  m_server.notice =
      Gbk("购票通知开始:"
          "1440010000010000100100002000"
          "1440010000020000000000000000"
          "购票通知结束");
  m_server.noticeStatus = 0;
  Notice().FormShow();
  EXPECT_EQ(m_sim->State()->taxControl.offeredRolls.size(), 2u);
  EXPECT_EQ(NetRows().size(), 1u);
}

TEST_F(PostLoginNoticeTest, RefusedRollsAreNamedAndTheRestOfTheNoticeGoesOn) {
  m_server.notice = Gbk(kTwoRolls);
  m_server.noticeStatus = 0;
  // Queued before FormShow, so that the collector answers the command carrying the rolls, 0xB2,
  // with an error.
  m_sim->Push(k7sim::Script{.cmd = 0xB2, .reply = k7sim::Reply::Er(k7sim::kErrBadRequest)});
  desk::PostLoginNotice notice = Notice();
  notice.FormShow();
  EXPECT_TRUE(NetRows().empty()) << "nothing the collector did not take is offered";
  ASSERT_EQ(m_view.boxes.size(), 1u);
  // rfind from position 0 finds the text at the very start or not at all, so this checks how the
  // message begins.
  EXPECT_EQ(m_view.boxes[0].rfind("发送未下载发票信息失败！", 0), 0u) << m_view.boxes[0];
  EXPECT_NE(m_view.boxes[0].find("发票代码144001000001，号码00001001-00002000"), std::string::npos);
  EXPECT_NE(m_view.boxes[0].find("发票代码144001000002，号码00000301-00000400"), std::string::npos);
  const std::string lines = AllLines(notice);
  EXPECT_NE(lines.find("购票通知开始"), std::string::npos) << "the notice is shown as it came";
  // The lines after the rolls, such as the current invoice number and the printer, must still
  // appear.
  EXPECT_NE(lines.find("当前发票号码："), std::string::npos) << lines;
  EXPECT_NE(lines.find("当前默认打印机是：  PDF"), std::string::npos);
}

// A collector that does not know the command (0x20) used to lose the rolls:
// no NetInvoice row, and the block cut out of the notice all the same.
TEST_F(PostLoginNoticeTest, CollectorWithoutTheCommandKeepsTheRollsAndTheNoticeGoesOn) {
  m_server.notice = Gbk(kTwoRolls);
  m_server.noticeStatus = 0;
  // The error code differs from the refusal in the test above, and so does the outcome: no box is
  // shown, the rows are stored and the block is cut from the notice.
  m_sim->Push(k7sim::Script{.cmd = 0xB2, .reply = k7sim::Reply::Er(0x00200000)});
  desk::PostLoginNotice notice = Notice();
  notice.FormShow();
  EXPECT_TRUE(m_view.boxes.empty());
  const auto rows = NetRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Invoice_NO, "144001000001");
  EXPECT_EQ(rows[1].Inv_Begin_NO, "00000301");
  const std::string lines = AllLines(notice);
  EXPECT_EQ(lines.find("购票通知开始"), std::string::npos);
  EXPECT_NE(lines.find("    月套餐"), std::string::npos) << lines;
}

// The same notice over the tax-server simulator: the workstation's own
// business commands, verified with the simulated card's signature.
class QuietServerUi : public desk::ServerUi {
 public:
  // Keeps the text in GBK as it came, unlike NoticeView, which converts it.
  void Box(const std::string& textGbk, const std::string&, desk::BoxIcon) override { boxes.push_back(textGbk); }
  bool Ask(const std::string&, const std::string&) override { return false; }
  void SetBusy(bool) override {}
  void CloseWaitScreen() override {}
  void SetIdentityTimerEnabled(bool) override {}
  std::vector<std::string> boxes;
};

// Signs with the key that the fixture registers at the simulated server for this card; the two
// must match for verification to succeed.
class SimCardSigner : public desk::Signer {
 public:
  int Sign(const std::string& dataHex, std::string& sign) override {
    sign = k7sim::CardSignatureHex(k7sim::kTestCardKey, dataHex);
    return 0;
  }
};

// Local answers come fast, so there is no pause after sending, and ten retry pauses of 5 ms add up
// to just 50 ms.
constexpr desk::ExchangeTiming kNoticeExchange{
    .connectTimeoutMs = 2000, .afterSendPauseMs = 0, .answerWaitMs = 2000, .retryPauseMs = 5, .maxRetries = 10};

// Runs the same notice through the real client classes and a TCP server simulator instead of
// FakeServer. It starts unverified, so a test that needs the server has to call Verify() first.
class NoticeOverTaxServerTest : public PostLoginNoticeTest {
 protected:
  void SetUp() override {
    // Has to come first: it reads the taxpayer data, from which the card number is taken below.
    PostLoginNoticeTest::SetUp();
    m_platform.reply.isAnswered = false;
    m_tax.AddCard(m_state.taxpayer.CurrUserMacTime.CardNo, std::string(k7sim::kTestCardKey));
    // The server must be running before its port is written to the settings, and those must be
    // written before SetServerAddr fills in the server state.
    ASSERT_TRUE(m_tax.Start());
    base::config::Settings settings;
    settings.Write(base::config::settings::kTaxServerHost, "127.0.0.1");
    settings.Write(base::config::settings::kTaxServerPort, std::to_string(m_tax.Port()));
    desk::SetServerAddr(m_state.server);
    m_state.server.IdentityChecked = false;
    // Takes effect because Notice() reads the pointer at each call, after this SetUp has run.
    m_business = &m_commands;
    // The server answers the computer's time.
    m_taxState->SetClock(Digits14(m_noon));
  }
  // A failed ASSERT leaves just this helper, and the calling test goes on; its later checks may
  // then fail as a consequence.
  void Verify() {
    ASSERT_EQ(m_commands.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo), desk::kServerOk);
    ASSERT_TRUE(m_state.server.IdentityChecked);
  }
  size_t Requests(uint8_t command) const { return m_taxState->Received(command).size(); }

  // Declared in order of use: the platform before the scope that installs it, the server before
  // its handlers, and the connection, signer and view before the client that refers to them.
  // m_commands comes last, as it needs the client.
  FakePlatform m_platform;
  base::platform::ScopedPlatform m_scopedPlatform{m_platform};
  k7sim::TaxServerSim m_tax;
  std::shared_ptr<k7sim::TaxBusinessState> m_taxState = k7sim::RegisterTaxHandlers(m_tax);
  desk::TcpClient m_tcp;
  SimCardSigner m_signer;
  QuietServerUi m_serverUi;
  desk::TaxServerClient m_client{m_state.server, m_tcp, m_signer, m_serverUi, kNoticeExchange};
  desk::TaxBusinessClient m_commands{m_client, m_state.server};
};

TEST_F(NoticeOverTaxServerTest, CollectorClockTwoDaysOffIsRepairedFromTheServersClock) {
  Verify();
  SetCollectorOffset(kTwoDaysSeconds);
  desk::PostLoginNotice notice = Notice();
  notice.FormShow();
  // One clock request is enough for the repair.
  EXPECT_EQ(Requests(0x51), 1u);
  EXPECT_LE(std::llabs(CollectorOffset()), OffsetBound()) << "the server answers the computer's time";
  EXPECT_EQ(m_terminations, 0);
}

TEST_F(NoticeOverTaxServerTest, UnverifiedSessionAsksTheServerNothing) {
  SetCollectorOffset(kTwoDaysSeconds);
  Notice().FormShow();
  // Clock, limit and notice each have a command of their own, and none may arrive. Because the
  // server is running and would answer, the zeros come from the missing verification.
  EXPECT_EQ(Requests(0x51), 0u);
  EXPECT_EQ(Requests(0x73), 0u);
  EXPECT_EQ(Requests(0x43), 0u);
  EXPECT_EQ(CollectorOffset(), kTwoDaysSeconds);
  EXPECT_EQ(m_terminations, 1);
}

TEST_F(NoticeOverTaxServerTest, LimitAndAnnouncedRollsOfTheServersNoticeAreTaken) {
  Verify();
  m_taxState->SetLimitYuan(5000);
  m_taxState->SetNotice(Gbk(kTwoRolls));
  desk::PostLoginNotice notice = Notice();
  notice.FormShow();
  EXPECT_EQ(Requests(0x73), 1u);
  EXPECT_EQ(Requests(0x43), 1u);
  // 5000 yuan from the server arrive as 500000 fen in the collector and as 5000.0 yuan in the
  // database.
  EXPECT_EQ(m_sim->State()->invMoney, 500000u);
  EXPECT_DOUBLE_EQ(StoredLimit(), 5000.0);
  EXPECT_EQ(m_sim->State()->taxControl.offeredRolls.size(), 2u);
  EXPECT_EQ(NetRows().size(), 2u);
  EXPECT_NE(AllLines(notice).find("    月套餐"), std::string::npos) << AllLines(notice);
  EXPECT_EQ(GbkToUtf8(m_state.window.StatusBarText), "状态:正式发票   网络状态：联网");
}

TEST(PurchaseBlockTest, ThirtyCharactersHoldOneRecord) {
  std::vector<desk::AnnouncedRoll> rolls;
  // The block holds 30 characters: one record of 28 (12 for the code, 8 for each number) and a
  // rest of two that is dropped.
  ASSERT_TRUE(desk::ParsePurchaseBlock(Gbk("购票通知开始:144001000001000010010000200012购票通知结束"), rolls));
  ASSERT_EQ(rolls.size(), 1u);
  EXPECT_EQ(rolls[0].EndNo, "00002000");
  // Without the closing mark the block is refused, even though the record in it is complete.
  EXPECT_FALSE(desk::ParsePurchaseBlock(Gbk("购票通知开始:1440010000010000100100002000"), rolls));
}

}  // namespace
