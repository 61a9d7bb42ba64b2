/*
 * Runs each business command through the real client and a TCP connection to a simulated tax
 * server on this machine, then compares both ends. A call on m_commands passes through
 * TaxServerClient to the simulator; m_state holds the requests it decoded and the answers it is to
 * give. The fixture verifies the card's identity before each test, because commands are refused
 * without a verified session. The tests cover the fields sent, the values read back, the different
 * failures, local refusal of bad fields, and what the send log may contain.
 */
#include "taxserver/BusinessMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CollectorSim.h"
#include "FakePlatform.h"
#include "SimSigning.h"
#include "TaxBusinessState.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "time/DateTime.h"
#include "log/SendLog.h"
#include "config/Settings.h"
#include "taxserver/ServerResult.h"
#include "text/Gbk.h"
#include "text/HexText.h"

// The business commands against the tax-server simulator, which decodes
// each request from the commands' description and answers it.
namespace {

using desk::TaxBusinessClient;
using k7sim::ReceivedBusiness;

constexpr char kMessagesCardNo[] = "1234567890ABCDEF";
constexpr char kMessagesSecret[] = "card-secret-of-the-business-test";

// Answers the client's user interface without a person: boxes are collected, and each question
// gets the answer no.
class QuietUi : public desk::ServerUi {
 public:
  void Box(const std::string& textGbk, const std::string&, desk::BoxIcon) override { boxes.push_back(textGbk); }
  bool Ask(const std::string&, const std::string&) override { return false; }
  void SetBusy(bool) override {}
  void CloseWaitScreen() override {}
  void SetIdentityTimerEnabled(bool) override {}
  std::vector<std::string> boxes;
};

// Signs with the same secret that SetUp registers for the card in the simulator; if the two
// differed, the identity verification in SetUp would not match.
class MessagesSigner : public desk::Signer {
 public:
  int Sign(const std::string& DataHex, std::string& Sign) override {
    Sign = k7sim::CardSignatureHex(kMessagesSecret, DataHex);
    return 0;
  }
};

// Pauses are cut to 0 and 5 ms to keep the tests quick, while an answer may still take up to 3
// seconds, which leaves room for a slow machine.
constexpr desk::ExchangeTiming kQuickMessages{
    .connectTimeoutMs = 2000, .afterSendPauseMs = 0, .answerWaitMs = 3000, .retryPauseMs = 5, .maxRetries = 10};

// The taxpayer number has 12 digits and goes out as 16, "0000110105000001"; the machine and card
// numbers already have 16 characters.
TUserMacTime User() {
  TUserMacTime user;
  user.CompNo = "110105000001";  // shorter than 16: left-padded
  user.MacNo = "0000000020260001";
  user.CardNo = kMessagesCardNo;
  return user;
}

// The order of the members matters, because later ones hold references to earlier ones: the data
// root needs the directory, the client needs session, connection, signer and interface, and the
// commands need the client. Destruction runs in reverse, so the environment is restored before the
// directory is removed.
class BusinessMessagesTest : public testing::Test {
 protected:
  // The steps depend on each other: the port is known once the simulator has started, the address
  // must be in the settings before SetServerAddr fills the session from them, and the card must be
  // registered before its identity is verified.
  void SetUp() override {
    ASSERT_TRUE(m_sim.Start());
    m_sim.AddCard(kMessagesCardNo, kMessagesSecret);
    platform.reply.isAnswered = false;
    base::config::Settings settings;
    settings.Write(base::config::settings::kTaxServerHost, "127.0.0.1");
    settings.Write(base::config::settings::kTaxServerPort, std::to_string(m_sim.Port()));
    desk::SetServerAddr(m_server);
    ASSERT_EQ(m_commands.IdentityVerify(kMessagesCardNo), desk::kServerOk);
  }
  std::string SendLogText() const { return k7test::ReadFile(m_dir.File(base::log::kSendLogFileName)); }
  // Counts the received frames of type 0x06. Tests compare the count before and after a call, so
  // it does not matter what SetUp has already sent.
  size_t BusinessRequests() const {
    size_t n = 0;
    for (const k7sim::TaxRequest& r : m_sim.Received()) n += r.frameType == 0x06 ? 1 : 0;
    return n;
  }

  k7test::TempDir m_dir;
  k7test::DataRoot m_root{m_dir.Path()};
  FakePlatform platform;
  base::platform::ScopedPlatform scopedPlatform{platform};
  k7sim::TaxServerSim m_sim;
  std::shared_ptr<k7sim::TaxBusinessState> m_state = k7sim::RegisterTaxHandlers(m_sim);
  desk::TcpClient m_tcp;
  MessagesSigner m_signer;
  QuietUi m_ui;
  desk::TaxServerSession m_server;
  desk::TaxServerClient m_client{m_server, m_tcp, m_signer, m_ui, kQuickMessages};
  TaxBusinessClient m_commands{m_client, m_server};
};

// The message is a fixed head ending in the command code, here 47, then the payload's length in
// bytes as 8 hex digits, then the payload in capitals. "0a0B" is 2 bytes, giving 00000002 and
// 0A0B. A refused payload leaves the caller's message as it was, and odd length and bad digits
// have separate results.
TEST(BuildInnerMsg, HeadCommandLengthAndPayloadOrRefusal) {
  const struct {
    std::string payload;
    int result;
    std::string message;
  } kCases[] = {
      {"", 0,
       "002801010200000047"
       "00000000"},
      {"0a0B", 0,
       "002801010200000047"
       "00000002"
       "0A0B"},
      {"ABC", desk::kInnerOddPayload, "untouched"},
      {"0G", desk::kInnerNonHexPayload, "untouched"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.payload);
    std::string message = "untouched";
    EXPECT_EQ(desk::BuildInnerMsg(0x47, c.payload, message), c.result);
    EXPECT_EQ(message, c.message);
  }
}

// Every command sends what its row names, and the server reads it back
// field for field.
TEST_F(BusinessMessagesTest, EachCommandCarriesItsFieldsAndIsAccepted) {
  // Shared by several rows below. The purchase row runs first and reads its answer into this
  // record, so the 1 and 500 expected by the later rows also depend on the roll the simulator
  // sells when none was set.
  THandoutInvoice roll{"144001000000123", "1", "500", "", "", ""};
  TNetRepAll rep;
  rep.UseCount = 2;
  rep.DayCount = 3;
  // Record data is given as hex text but reaches the server as bytes, so "AB" arrives as the
  // single byte 0xAB.
  rep.ReportData = "AB";
  TInvTotData tot;
  tot.InvoiceNum = "120";
  tot.RetreatNum = "2";
  tot.InvalidNum = "3";
  tot.RollCount = "1";
  TInvDatas states;
  TInvPrtData voidInv;
  voidInv.InvCode = "00000144001000000123";
  voidInv.InvNo = "00000007";
  // The state record carries this time as 14 digits, 20260314103005, with month and seconds filled
  // to two places.
  ASSERT_TRUE(base::time::EncodeDateTime(2026, 3, 14, 10, 30, 5, voidInv.InvDateTime));
  states.Items = {voidInv};
  std::string text;
  TDateTime clock = 0;
  int limit = 0;
  const std::string padded = "0000110105000001";
  // Each row holds the command code, the call and the check of the decoded request. The calls
  // capture the locals above by reference, so a value written by one row is seen by the rows after
  // it.
  const struct {
    uint8_t code;
    std::function<int()> send;
    std::function<void(const ReceivedBusiness&)> check;
  } kCases[] = {
      {0x61, [&] { return m_commands.NetBuyInvoice(User(), roll); },
       [&](const ReceivedBusiness& r) {
         EXPECT_EQ(r.compNo, padded);
         EXPECT_EQ(r.cardNo, kMessagesCardNo);
         EXPECT_EQ(r.invCode, "00000144001000000123");
         EXPECT_EQ(r.endNo, 500u);
       }},
      {0x62, [&] { return m_commands.NetWriteCardNotice(User(), roll, 1); },
       [](const ReceivedBusiness& r) { EXPECT_EQ(r.flag, 1); }},
      {0x47, [&] { return m_commands.NetDeclareDetail(User(), 0, ""); },
       [](const ReceivedBusiness& r) { EXPECT_EQ(r.macNo, "0000000020260001"); }},
      {0x01, [&] { return m_commands.NetDeclareSummary(User(), rep, text); },
       [](const ReceivedBusiness& r) {
         EXPECT_EQ(r.count, 2u);
         EXPECT_EQ(r.dayCount, 3u);
         EXPECT_EQ(r.records, "\xAB");
       }},
      {0x03, [&] { return m_commands.NetGetMonitorInfo(User(), text); }, [](const ReceivedBusiness&) {}},
      {0x31,
       [&] {
         // The last argument is a machine number of 8 digits, which is padded to 16 on the wire.
         // The amount is already in fen and is sent unscaled, unlike the yuan text typed for an
         // invoice check.
         return m_commands.NetGetAuthInfo(User(), "144001000000123", "42", text, "12345678901234567890", "12345",
                                          "20260314", "20260001");
       },
       [](const ReceivedBusiness& r) {
         EXPECT_EQ(r.invNo, 42u);
         EXPECT_EQ(r.macNo, "0000000020260001");
         EXPECT_EQ(r.invDate, "20260314");
         EXPECT_EQ(r.amountFen, 12345u);
         EXPECT_EQ(r.checkCode, "12345678901234567890");
       }},
      {0x43, [&] { return m_commands.NetGetNotice(User(), text); }, [](const ReceivedBusiness&) {}},
      {0x46, [&] { return m_commands.NetYanJiuNotice(User(), tot, "CD"); },
       [](const ReceivedBusiness& r) {
         EXPECT_EQ(r.invoiceNum, 120u);
         EXPECT_EQ(r.invalidNum, 3u);
         EXPECT_EQ(r.records, "\xCD");
       }},
      {0x51, [&] { return m_commands.NetReadClock(User(), clock); }, [](const ReceivedBusiness&) {}},
      {0x53, [&] { return m_commands.NetSurrenderInv(User(), roll); },
       [](const ReceivedBusiness& r) { EXPECT_EQ(r.beginNo, 1u); }},
      {0x69, [&] { return m_commands.NetSendInvState(User(), states); },
       [](const ReceivedBusiness& r) {
         ASSERT_EQ(r.states.size(), 1u);
         EXPECT_EQ(r.states[0].invNo, 7u);
         EXPECT_EQ(r.states[0].dateTime, "20260314103005");
       }},
      {0x71, [&] { return m_commands.NetDownloadInvDetail(User(), roll); },
       [](const ReceivedBusiness& r) { EXPECT_EQ(r.endNo, 500u); }},
      {0x72, [&] { return m_commands.NetChangeName(User(), text); }, [](const ReceivedBusiness&) {}},
      {0x73, [&] { return m_commands.NetChangeLimit(User(), limit); }, [](const ReceivedBusiness&) {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(base::text::UIntHex(c.code, 2));
    EXPECT_EQ(c.send(), desk::kServerOk) << base::text::GbkToUtf8(m_server.ServerErrText);
    // Requests are looked up by command code, so exactly one entry also shows that the command was
    // not sent twice and did not go out under another row's code.
    const std::vector<ReceivedBusiness> got = m_state->Received(c.code);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].isWhole);
    c.check(got[0]);
  }
}

// The simulator is given its answers first and each command then has to turn one into the caller's
// type. In the roll record the hex numbers 000001F5 and 000005DC become the decimal texts "501"
// and "1500", replacing the "1" and "500" that were asked for.
TEST_F(BusinessMessagesTest, AcceptedAnswersAreReadIntoTheirValues) {
  m_state->SetRollForSale(
      "00000144001000000123"
      "000001F5"
      "000005DC"
      "ABCD0001");
  m_state->SetClock("20261216093015");
  // Given in hex to show the form on the wire: 0x2710 is the 10000 expected below.
  m_state->SetLimitYuan(0x2710);
  m_state->SetName(base::text::Gbk("新名称商贸"));
  m_state->SetNotice(base::text::Gbk("请按时申报"));
  THandoutInvoice roll{"144001000000123", "1", "500", "", "", ""};
  ASSERT_EQ(m_commands.NetBuyInvoice(User(), roll), desk::kServerOk);
  EXPECT_EQ(roll.InvCode, "00000144001000000123");
  EXPECT_EQ(roll.BeginNo, "501");
  EXPECT_EQ(roll.EndNo, "1500");
  EXPECT_EQ(roll.InvMac, "ABCD0001");
  EXPECT_EQ(roll.InvProperty, "00");
  TDateTime clock = 0;
  ASSERT_EQ(m_commands.NetReadClock(User(), clock), desk::kServerOk);
  TDateTime expected = 0;
  ASSERT_TRUE(base::time::EncodeDateTime(2026, 12, 16, 9, 30, 15, expected));
  // The time is a floating-point count of days, so the comparison allows for rounding in the last
  // places.
  EXPECT_DOUBLE_EQ(clock, expected);
  int limit = 0;
  ASSERT_EQ(m_commands.NetChangeLimit(User(), limit), desk::kServerOk);
  EXPECT_EQ(limit, 10000);
  std::string name;
  ASSERT_EQ(m_commands.NetChangeName(User(), name), desk::kServerOk);
  EXPECT_EQ(base::text::GbkToUtf8(name), "新名称商贸");
  std::string notice;
  ASSERT_EQ(m_commands.NetGetNotice(User(), notice), desk::kServerOk);
  // The notice is compared after its blanks are trimmed, whereas the name above must match just as
  // returned.
  EXPECT_EQ(base::text::GbkToUtf8(base::text::TrimBlanks(notice)), "请按时申报");
}

// An accepted answer whose data is not what the command reads changes
// nothing of what the caller holds.
TEST_F(BusinessMessagesTest, AnswerThatDoesNotReadIsABadAnswerAndChangesNothing) {
  // These values differ from what an empty or cleared result would hold, so a partial write by a
  // failed command shows. The limit is the exception to the rule above: it goes from 7 to 0,
  // because the command clears it before reading the answer.
  THandoutInvoice roll{"144001000000123", "1", "500", "", "", ""};
  TDateTime clock = 12.5;
  int limit = 7;
  std::string monitor = "kept";
  // Each answer is accepted by the server but has unusable data. The roll record stops after its
  // first number, 28 digits of the 44 in a full one; the clock names month 13, day 32 and hour 25;
  // the limit has letters outside hex.
  const struct {
    const char* what;
    uint8_t code;
    std::string data;
    std::function<int()> send;
    std::function<void()> check;
  } kCases[] = {
      {"a roll record cut short", 0x61, "00000144001000000123000001F5",
       [&] { return m_commands.NetBuyInvoice(User(), roll); },
       [&] {
         EXPECT_EQ(roll.BeginNo, "1");
         EXPECT_EQ(roll.InvMac, "");
       }},
      {"a clock that is no date", 0x51, "20261332250000", [&] { return m_commands.NetReadClock(User(), clock); },
       [&] { EXPECT_EQ(clock, 12.5); }},
      {"a limit that is not hex", 0x73, "0000ZZ10", [&] { return m_commands.NetChangeLimit(User(), limit); },
       [&] { EXPECT_EQ(limit, 0) << "NewLimit is 0 from the start"; }},
      {"monitoring data cut short", 0x03, "0011", [&] { return m_commands.NetGetMonitorInfo(User(), monitor); },
       [&] { EXPECT_EQ(monitor, "kept"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Must come before the call, as it sets the data for the next request with this code.
    m_state->AnswerNext(c.code, c.data);
    EXPECT_EQ(c.send(), desk::kBusinessBadAnswer);
    c.check();
  }
}

// A refusal, a time-out and garbage are three different results.
TEST_F(BusinessMessagesTest, RefusalTimeOutAndGarbageAreToldApart) {
  // The rows run in order on one session. A refusal comes either inside a decrypted answer, whose
  // trailing 05 bytes are dropped from the text, or in the outer frame, and both give the same
  // result. The empty texts expected after them show that an earlier refusal's text is not kept.
  // The answer in four pieces succeeds right after the time-out, so a time-out does not end the
  // verified session.
  const struct {
    const char* what;
    std::function<void()> script;
    int result;
    const char* errText;
  } kCases[] = {
      {"result 67", [&] { m_state->RefuseNext(0x43, base::text::Gbk("纳税人不存在") + "\x05\x05\x05"); },
       desk::kServerRefused, "纳税人不存在"},
      {"outer 05", [&] { m_sim.PushFor(0x43, k7sim::TaxScript{.refuseGbk = base::text::Gbk("会话已过期")}); },
       desk::kServerRefused, "会话已过期"},
      {"silence", [&] { m_sim.PushFor(0x43, k7sim::TaxScript{.silent = true}); }, desk::kServerTimeout, ""},
      {"an answer in pieces",
       [&] {
         k7sim::TaxScript script;
         script.pieces = 4;
         m_sim.PushFor(0x43, script);
       },
       desk::kServerOk, ""},
      {"garbage", [&] { m_sim.PushFor(0x43, k7sim::TaxScript{.rawBody = "0000000B00000744444444"}); },
       desk::kServerFailed, ""},
      {"a ciphertext not whole blocks",
       [&] {
         k7sim::TaxScript script;
         script.cutCiphertext = true;
         m_sim.PushFor(0x43, script);
       },
       desk::kServerFailed, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    c.script();
    std::string notice;
    EXPECT_EQ(m_commands.NetGetNotice(User(), notice), c.result);
    EXPECT_EQ(base::text::GbkToUtf8(m_server.ServerErrText), c.errText);
  }
}

// Clearing the flag is enough to stop the command: it fails on this side, and the unchanged
// request count shows that it neither reached the server nor verified the identity again to get
// there.
TEST_F(BusinessMessagesTest, NoCommandIsSentWithoutAVerifiedSession) {
  const size_t before = BusinessRequests();
  m_server.IdentityChecked = false;
  std::string notice;
  EXPECT_EQ(m_commands.NetGetNotice(User(), notice), desk::kServerFailed);
  EXPECT_EQ(BusinessRequests(), before);
}

// Each value is just past a limit: 4294967296 is one more than 4 bytes can hold, and the code has
// 21 digits where the field has 20. The command fails rather than cutting the value, since a
// shortened number would name a different invoice.
TEST_F(BusinessMessagesTest, FieldThatDoesNotFitItsWidthSendsNothing) {
  const size_t before = BusinessRequests();
  const struct {
    const char* what;
    THandoutInvoice roll;
  } kCases[] = {
      {"a number beyond 4 bytes", {"144001000000123", "1", "4294967296", "", "", ""}},
      {"a code of 21 digits", {"123456789012345678901", "1", "5", "", "", ""}},
      {"a number that is no number", {"144001000000123", "1a", "5", "", "", ""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(m_commands.NetSurrenderInv(User(), c.roll), desk::kServerFailed);
  }
  EXPECT_EQ(m_commands.NetDeclareDetail(User(), 1, "ABC"), desk::kServerFailed) << "records of odd length";
  EXPECT_EQ(BusinessRequests(), before);
}

// An empty list is a valid request and not an error: the server still decodes a whole message,
// with the count 0 and no state records after it.
TEST_F(BusinessMessagesTest, EmptyStateListSendsTheIdentitiesAndACountOfZero) {
  ASSERT_EQ(m_commands.NetSendInvState(User(), TInvDatas{}), desk::kServerOk);
  const std::vector<ReceivedBusiness> got = m_state->Received(0x69);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].isWhole);
  EXPECT_EQ(got[0].count, 0u);
  EXPECT_TRUE(got[0].states.empty());
}

// The monitoring data of a server that was given none: a deadline and limits
// the collector takes, so tax completion on the demo's servers goes through
// instead of the collector refusing the data.
TEST_F(BusinessMessagesTest, DefaultMonitoringDataIsTakenByTheCollector) {
  std::string monitor;
  ASSERT_EQ(m_commands.NetGetMonitorInfo(User(), monitor), desk::kServerOk);
  // The command returns the data as hex text, while the collector's handler takes bytes.
  std::string bytes;
  ASSERT_TRUE(base::text::HexToBytes(monitor, bytes));
  k7sim::CollectorSim collector;
  // Set to a value the data does not contain, so the check below proves that the handler stored
  // the new limit and did not merely accept the request.
  collector.State()->invMoney = 1;
  // The handler is called directly, without a link, so a failure here concerns the content of the
  // data and not its transport.
  const k7sim::Reply reply = collector.HandlerFor(0x18)(k7sim::Request{0x18, bytes, 1, {37}}, *collector.State());
  EXPECT_TRUE(reply.ok) << reply.errorCode;
  EXPECT_EQ(collector.State()->invMoney, 10000000u);
  EXPECT_EQ(collector.State()->totalMoney, 500000000u);
}

// Both secret texts are easy to recognise and are really delivered, since the two commands must
// succeed first. The searches for the progress lines prove that the log was written; without them
// the searches for absent text would also pass on an empty log.
TEST_F(BusinessMessagesTest, SendLogKeepsTheLinesButNoMessageKeyOrDecryptedAnswer) {
  m_state->SetNotice("SECRET-NOTICE-TEXT");
  m_state->SetMonitorData(std::string(70, '7') + "ABCD");
  std::string notice;
  ASSERT_EQ(m_commands.NetGetNotice(User(), notice), desk::kServerOk);
  std::string monitor;
  ASSERT_EQ(m_commands.NetGetMonitorInfo(User(), monitor), desk::kServerOk);
  const std::string log = SendLogText();
  // The log is GBK, so the Chinese lines are searched in a UTF-8 copy; the hex and Latin texts are
  // the same in both and are searched in the raw log.
  const std::string utf8 = base::text::GbkToUtf8(log);
  EXPECT_NE(utf8.find("开始获取通知。。。"), std::string::npos);
  EXPECT_NE(utf8.find("返回通知信息。。。"), std::string::npos);
  EXPECT_NE(utf8.find("返回监控信息："), std::string::npos);
  EXPECT_EQ(log.find("SECRET-NOTICE-TEXT"), std::string::npos);
  EXPECT_EQ(log.find(std::string(70, '7')), std::string::npos);
  EXPECT_EQ(log.find(m_server.SessionKey), std::string::npos);
  // These digits begin the head that BuildInnerMsg puts before each command, so finding them would
  // mean an unencrypted message was logged.
  EXPECT_EQ(log.find("0028010102"), std::string::npos) << "a message in clear";
}

}  // namespace
