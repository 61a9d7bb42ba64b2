/*
 * Runs the real tax server client over loopback against a simulator. Verification takes two
 * exchanges: the card number brings a challenge, and the answer made from the card's signature
 * brings the verdict, leaving a cookie and a session key in the shared TaxServerSession. Business
 * messages are then encrypted under that key, framed and sent through HttpExchange. Scripts pushed
 * to the simulator bend single answers, and the tests look at the return code, the session, the
 * boxes shown, the send log and what the simulator received.
 */
#include "taxserver/TaxServerClient.h"

#include "TaxBusinessState.h"
#include "taxserver/AuthCheck.h"
#include "taxserver/BusinessMessages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "SimSigning.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "core/ErrMsg.h"
#include "log/SendLog.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "taxserver/ServerHex.h"
#include "taxserver/SessionCrypt.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace {

constexpr char kCardNo[] = "1234567890ABCDEF";
constexpr char kSecret[] = "card-secret-of-the-test";

// Keeps what the client asks of the user interface, in order, so that tests can compare whole
// sequences. Captions are dropped, and questions are answered with no.
class RecordingUi : public desk::ServerUi {
 public:
  struct Message {
    std::string text;
    desk::BoxIcon icon;
  };
  std::vector<Message> messages;
  std::vector<bool> busy;
  std::vector<bool> timer;
  int waitScreenClosed = 0;

  void Box(const std::string& textGbk, const std::string&, desk::BoxIcon icon) override {
    messages.push_back({textGbk, icon});
  }
  bool Ask(const std::string&, const std::string&) override { return false; }
  void SetBusy(bool isBusy) override { busy.push_back(isBusy); }
  void CloseWaitScreen() override { ++waitScreenClosed; }
  void SetIdentityTimerEnabled(bool isEnabled) override { timer.push_back(isEnabled); }
};

// The fiscal card as the collector would sign with it.
class SimCardSigner : public desk::Signer {
 public:
  explicit SimCardSigner(std::string secret) : m_secret(std::move(secret)) {}
  int Sign(const std::string& DataHex, std::string& Sign) override {
    // Noted before the status is looked at, so an empty list proves that the card was not asked at
    // all. Signatures are noted only when signing succeeds.
    challenges.push_back(DataHex);
    if (status != 0) return status;
    Sign = k7sim::CardSignatureHex(m_secret, DataHex);
    signatures.push_back(Sign);
    return 0;
  }
  // A value other than 0 makes Sign fail with that code and leaves the output alone.
  int status = 0;
  std::vector<std::string> challenges;
  std::vector<std::string> signatures;

 private:
  std::string m_secret;
};

// Waits and retries short enough for tests, with the silence that ends an
// exchange long enough for a busy machine; the rules stay the same.
constexpr desk::ExchangeTiming kQuick{
    .connectTimeoutMs = 2000, .afterSendPauseMs = 0, .answerWaitMs = 3000, .retryPauseMs = 5, .maxRetries = 10};

class TaxServerClientTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Start());
    sim.AddCard(kCardNo, kSecret);
    // After a failed exchange the client tries an echo to the host and picks its box by the
    // result. No reply is the default here, so tests expect the box about the broken network.
    platform.reply.isAnswered = false;
    base::config::Settings settings;
    settings.Write(base::config::settings::kTaxServerHost, "127.0.0.1");
    settings.Write(base::config::settings::kTaxServerPort, std::to_string(sim.Port()));
    // Takes host and port from the settings, so it must come after the writes above; the
    // simulator's port is known only once it has started.
    desk::SetServerAddr(server);
    client.SetTaxpayerSource([] {
      // The blanks around the tax number are deliberate: the send log test expects them trimmed.
      return desk::TaxpayerLogFields{"  91110000TAXNO  ", base::text::Gbk("测试商户"), "M0001"};
    });
  }

  std::string SendLogText() const { return k7test::ReadFile(dir.File(base::log::kSendLogFileName)); }
  // Expects exactly one box since the recorder was last emptied, so a test with several failures
  // has to reset ui before each.
  void ExpectFailureBox() const {
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              base::text::Gbk("网络中断，请与网络服务商联系！\r请您于48小时内上传发票，否则会影响后续开票。"));
    EXPECT_EQ(ui.waitScreenClosed, 1);
  }

  // Members are built in this order and destroyed in reverse. The data root needs the directory,
  // the scoped platform needs the platform, and the client keeps the session, connection, signer
  // and recorder it is given, so it stands last.
  k7test::TempDir dir;
  k7test::DataRoot root{dir.Path()};
  FakePlatform platform;
  base::platform::ScopedPlatform scopedPlatform{platform};
  k7sim::TaxServerSim sim;
  desk::TcpClient tcpClient1;
  SimCardSigner signer{kSecret};
  RecordingUi ui;
  desk::TaxServerSession server;
  desk::TaxServerClient client{server, tcpClient1, signer, ui, kQuick};
};

TEST_F(TaxServerClientTest, VerificationSetsCookieKeyAndIdentityChecked) {
  ASSERT_EQ(client.IdentityVerify(kCardNo), desk::kServerOk);
  EXPECT_TRUE(server.IdentityChecked);
  EXPECT_EQ(sim.VerifiedSessions(), 1u);
  EXPECT_TRUE(ui.messages.empty());

  const std::vector<k7sim::TaxRequest> requests = sim.Received();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].frameType, desk::kFrameCardNo);
  EXPECT_EQ(requests[0].payloadHex, kCardNo);
  EXPECT_EQ(requests[0].cookie, "") << "the cookie is cleared before the first request";
  EXPECT_EQ(requests[0].path, desk::kProductionPath);
  EXPECT_EQ(requests[1].frameType, desk::kFrameChallengeAnswer);
  ASSERT_EQ(server.SessionCookie.rfind("JSESSIONID=SIM", 0), 0u) << server.SessionCookie;
  EXPECT_EQ(requests[1].cookie, server.SessionCookie);

  // The card signed the server's challenge of 128 bytes, and the session key
  // is the first half of the signature's last 32 bytes.
  ASSERT_EQ(signer.challenges.size(), 1u);
  EXPECT_EQ(signer.challenges[0].size(), 256u);
  std::string challenge;
  ASSERT_TRUE(base::text::HexToBytes(signer.challenges[0], challenge));
  EXPECT_EQ(server.SessionKey, base::text::BytesToHex(k7sim::SessionKeyOf(k7sim::CardSignature(kSecret, challenge))));

  // The identity timer is off for the whole verification and on again after.
  EXPECT_EQ(ui.timer, (std::vector<bool>{false, true}));
  // One on and off pair for each of the two exchanges; the cursor is released in between, while
  // the card signs.
  EXPECT_EQ(ui.busy, (std::vector<bool>{true, false, true, false}));
}

TEST_F(TaxServerClientTest, ASecondVerificationStartsANewSession) {
  ASSERT_EQ(client.IdentityVerify(kCardNo), desk::kServerOk);
  const std::string first = server.SessionCookie;
  ASSERT_EQ(client.IdentityVerify(kCardNo), desk::kServerOk);
  EXPECT_NE(server.SessionCookie, first);
  // Entries 0 and 1 belong to the first verification, so 2 is the card number request of the
  // second. It must go out without the old cookie, or the server could carry on the old session.
  EXPECT_EQ(sim.Received()[2].cookie, "");
  EXPECT_EQ(sim.VerifiedSessions(), 2u);
}

struct FormCase {
  const char* name;
  k7sim::AnswerForm form;
  size_t pieces;
};

// GoogleTest finds this by its name and prints the row's name instead of the raw bytes of the
// struct.
void PrintTo(const FormCase& row, std::ostream* out) { *out << row.name; }

class AnswerFormTest : public TaxServerClientTest, public testing::WithParamInterface<FormCase> {};

TEST_P(AnswerFormTest, VerificationWorksInEveryAnswerForm) {
  sim.SetAnswerForm(GetParam().form);
  // A script serves one exchange, and a verification makes two, so both answers come in the chosen
  // number of pieces.
  for (int i = 0; i < 2; ++i) sim.Push(k7sim::TaxScript{.pieces = GetParam().pieces, .pieceGapMs = 15});
  EXPECT_EQ(client.IdentityVerify(kCardNo), desk::kServerOk);
  EXPECT_TRUE(server.IdentityChecked);
  EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, AnswerFormTest,
                         testing::Values(FormCase{"Chunked", k7sim::AnswerForm::Chunked, 1},
                                         FormCase{"ContentLength", k7sim::AnswerForm::ContentLength, 1},
                                         FormCase{"ChunkedInPieces", k7sim::AnswerForm::Chunked, 5},
                                         FormCase{"ContentLengthInPieces", k7sim::AnswerForm::ContentLength, 5}),
                         [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

TEST_F(TaxServerClientTest, RefusalGivesOneWithTheServersText) {
  const std::string text = base::text::Gbk("该纳税人已停止开票");
  sim.Push(k7sim::TaxScript{.refuseGbk = text});
  EXPECT_EQ(client.IdentityVerify(kCardNo), desk::kServerRefused);
  EXPECT_EQ(server.ServerErrText, text);
  EXPECT_FALSE(server.IdentityChecked);
  EXPECT_TRUE(ui.messages.empty()) << "a refusal shows no box of its own";
  EXPECT_NE(SendLogText().find(base::text::Gbk("身份验证失败。。。") + text), std::string::npos);
  EXPECT_EQ(ui.timer, (std::vector<bool>{false, true}));
}

TEST_F(TaxServerClientTest, WrongSignatureIsRefusedByTheServer) {
  // Shares the session, connection and recorder with the fixture's client and differs only in the
  // card secret. The simulator knows the card number, so the first exchange succeeds and the
  // refusal comes on the second.
  SimCardSigner otherCard("another-card");
  desk::TaxServerClient other(server, tcpClient1, otherCard, ui, kQuick);
  EXPECT_EQ(other.IdentityVerify(kCardNo), desk::kServerRefused);
  EXPECT_EQ(server.ServerErrText, base::text::Gbk("身份认证未通过"));
  EXPECT_FALSE(server.IdentityChecked);
  EXPECT_EQ(sim.VerifiedSessions(), 0u);
}

TEST_F(TaxServerClientTest, UnknownCardIsRefused) {
  EXPECT_EQ(client.IdentityVerify("00000000000000FF"), desk::kServerRefused);
  EXPECT_EQ(server.ServerErrText, base::text::Gbk("该卡号未登记"));
  // The refusal answers the card number itself, so there is no challenge to sign.
  EXPECT_TRUE(signer.challenges.empty());
}

TEST_F(TaxServerClientTest, FailedExchangesGiveMinusOneAndTheNetworkBox) {
  struct Case {
    const char* name;
    k7sim::TaxScript script;
  } cases[] = {
      {"status other than 200", {.httpStatus = std::string("500 Internal Server Error")}},
      {"closed without an answer", {.closeWithoutAnswer = true}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Empties the recorder, because the box count and the timer sequence below are meant for one
    // row alone.
    ui = RecordingUi{};
    sim.Push(row.script);
    EXPECT_EQ(client.IdentityVerify(kCardNo), desk::kServerFailed);
    EXPECT_FALSE(server.IdentityChecked);
    EXPECT_TRUE(signer.challenges.empty()) << "nothing from a failed exchange reaches the card";
    ExpectFailureBox();
    EXPECT_EQ(ui.timer, (std::vector<bool>{false, true}));
  }
}

// The answer's CRC and length are not held against it: a mismatch is noted
// in the send log's received line and the type and payload are read.
TEST_F(TaxServerClientTest, DamagedCrcIsLoggedAndTheAnswerStillRead) {
  for (const bool isSecond : {false, true}) {
    SCOPED_TRACE(isSecond ? "answer to the challenge's answer" : "challenge");
    server.IdentityChecked = false;
    // The empty script lets the first exchange pass unchanged, so that the damage falls on the
    // second.
    if (isSecond) sim.Push({});
    sim.Push(k7sim::TaxScript{.damageCrc = true});
    EXPECT_EQ(client.IdentityVerify(kCardNo), desk::kServerOk);
    EXPECT_TRUE(server.IdentityChecked);
    EXPECT_TRUE(ui.messages.empty());
  }
  const std::string log = SendLogText();
  const size_t mismatch = log.find(" mismatch: CRC ");
  ASSERT_NE(mismatch, std::string::npos);
  // Finds the start of the line that holds the mismatch: one past the previous line break, or 0
  // when it is the first line.
  const size_t lineStart = log.rfind('\n', mismatch) == std::string::npos ? 0 : log.rfind('\n', mismatch) + 1;
  const std::string line = log.substr(lineStart, mismatch - lineStart);
  EXPECT_NE(line.find(base::text::Gbk("收到数据：")), std::string::npos) << "the mismatch stands in the received line";
}

// A server that orders the CRC the other way and counts the length field
// otherwise still verifies the workstation, and a business answer reads.
TEST_F(TaxServerClientTest, VerificationSucceedsAgainstTheOtherCrcOrderAndLength) {
  sim.SetAnswerFraming(k7sim::AnswerFraming::OtherCrcOrderAndLength);
  // The handler is registered before verification but is reached only by the business message
  // further down.
  sim.On(0x43, [](const k7sim::BusinessRequest&, k7sim::TaxSession&) { return k7sim::BusinessReply{"65", "notice"}; });
  ASSERT_EQ(client.IdentityVerify(kCardNo), desk::kServerOk);
  EXPECT_TRUE(server.IdentityChecked);
  EXPECT_EQ(sim.VerifiedSessions(), 1u);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_NE(SendLogText().find(" mismatch: length "), std::string::npos);

  std::string message;
  base::text::HexToBytes(
      "00280101020000004300000008"
      "0000000000001234",
      message);
  std::string frame;
  // The message has 21 bytes, 13 of head and 8 of payload. Padding brings it to 32, so 64 hex
  // digits go into the frame. SessionCrypt already gives hex, which is what BuildOuterFrame takes
  // as payload.
  ASSERT_EQ(desk::SessionCrypt(server, message, server.NetMsgBuffer, desk::kSessionEncrypt), 0);
  ASSERT_EQ(desk::BuildOuterFrame(desk::kFrameBusiness, server.NetMsgBuffer, frame), 0);
  std::string answer;
  ASSERT_EQ(client.HttpExchange(frame, answer), desk::kServerOk);
  EXPECT_EQ(desk::AnswerType(answer), desk::kAnswerBusiness);
  std::string plainHex;
  ASSERT_EQ(desk::SessionCrypt(server, desk::AnswerPayload(answer), plainHex, 0), 0);
  std::string plain;
  ASSERT_TRUE(base::text::HexToBytes(plainHex, plain));
  EXPECT_EQ(plain.substr(0, 2), "65");
  // The two status characters stand at the start of the reply, and the text begins at byte 12.
  EXPECT_EQ(plain.substr(12, 6), "notice");
}

TEST_F(TaxServerClientTest, SilenceIsATimeOutOnlyInsideTheExchange) {
  sim.Push(k7sim::TaxScript{.silent = true});
  std::string answer = "stale";
  std::string frame;
  ASSERT_EQ(desk::BuildOuterFrame(desk::kFrameCardNo, kCardNo, frame), 0);
  EXPECT_EQ(client.HttpExchange(frame, answer), desk::kServerTimeout);
  // The old content must go even when the exchange fails, so that a caller cannot read an earlier
  // answer as the new one.
  EXPECT_EQ(answer, "");
  ExpectFailureBox();

  // The verification names the failures it knows (refused, verified) and
  // answers -1 for every other, a time-out included.
  ui = RecordingUi{};
  sim.Push(k7sim::TaxScript{.silent = true});
  EXPECT_EQ(client.IdentityVerify(kCardNo), desk::kServerFailed);
  EXPECT_TRUE(server.ServerErrText.empty());
  ExpectFailureBox();
}

TEST_F(TaxServerClientTest, AnswerOfTheWrongTypeGivesMinusOne) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"verified before the challenge", k7sim::TaxServerSim::Frame(0x04, "")},
      {"body that is no frame", "0000000B0000011234"},
      {"body shorter than a CRC", "12"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    sim.Push(k7sim::TaxScript{.rawBody = row.body});
    EXPECT_EQ(client.IdentityVerify(kCardNo), desk::kServerFailed);
    EXPECT_FALSE(server.IdentityChecked);
    EXPECT_TRUE(signer.challenges.empty());
  }
}

TEST_F(TaxServerClientTest, SigningFailureShowsTheCollectorsTextAndSendsNoAnswer) {
  signer.status = 0x00340000;
  EXPECT_EQ(client.IdentityVerify(kCardNo), desk::kServerFailed);
  std::string expected;
  desk::GetErrMsg(0x00340000, expected);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, expected);
  EXPECT_EQ(ui.messages[0].icon, desk::BoxIcon::Warning);
  // Only the card number went out; the second request is not sent without a signature.
  EXPECT_EQ(sim.Received().size(), 1u);
}

TEST_F(TaxServerClientTest, SignatureTooShortForAKeyIsASigningFailure) {
  // Reports success but delivers two bytes, too few to cut the session key from. The client has to
  // judge the length itself and not rely on the status, and must leave no partial key behind.
  class ShortSigner : public desk::Signer {
    int Sign(const std::string&, std::string& Sign) override {
      Sign = "ABCD";
      return 0;
    }
  } shortSigner;
  desk::TaxServerClient other(server, tcpClient1, shortSigner, ui, kQuick);
  EXPECT_EQ(other.IdentityVerify(kCardNo), desk::kServerFailed);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(sim.Received().size(), 1u);
  EXPECT_TRUE(server.SessionKey.empty());
}

TEST_F(TaxServerClientTest, TrainingModeUsesTheTrainingPathAndEndpoint) {
  k7sim::TaxServerSim training;
  ASSERT_TRUE(training.Start());
  training.AddCard(kCardNo, kSecret);
  base::config::Settings settings;
  settings.Write(base::config::settings::kTrainingServerHost, "127.0.0.1");
  settings.Write(base::config::settings::kTrainingServerPort, std::to_string(training.Port()));
  // Written after the fixture has already set the address, so path and address change at different
  // times: the path follows the setting at the next verification, host and port only at the next
  // SetServerAddr.
  settings.Write(base::config::settings::kIsPeixun, 1);

  // The host stays as SetServerAddr left it: the production server, now
  // asked on the training path.
  ASSERT_EQ(client.IdentityVerify(kCardNo), desk::kServerOk);
  ASSERT_EQ(sim.Received().size(), 2u);
  EXPECT_EQ(sim.Received()[0].path, desk::kTrainingPath);
  EXPECT_EQ(server.TrainingMode, 1);

  // Now the address follows as well, and the second verification arrives at the training
  // simulator.
  desk::SetServerAddr(server);
  EXPECT_EQ(server.ServerPort, std::to_string(training.Port()));
  ASSERT_EQ(client.IdentityVerify(kCardNo), desk::kServerOk);
  ASSERT_EQ(training.Received().size(), 2u);
  EXPECT_EQ(training.Received()[0].path, desk::kTrainingPath);
  EXPECT_EQ(training.Received()[0].hostHeader, "127.0.0.1");
}

TEST(SetServerAddr, DefaultsAreLoopbackPlaceholdersOnTheUsualPorts) {
  k7test::TempDir dir;
  k7test::DataRoot root(dir.Path());
  desk::TaxServerSession server;
  struct Case {
    int isPeixun;
    const char* port;
  } cases[] = {{0, "7001"}, {1, "80"}, {2, "7001"}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.isPeixun);
    base::config::Settings().Write(base::config::settings::kIsPeixun, row.isPeixun);
    desk::SetServerAddr(server);
    EXPECT_EQ(server.ServerHost, "127.0.0.1");
    EXPECT_EQ(server.ServerPort, row.port);
  }
}

TEST_F(TaxServerClientTest, SendLogHoldsNoKeySignatureCookieOrPlaintext) {
  ASSERT_EQ(client.IdentityVerify(kCardNo), desk::kServerOk);
  const std::string log = SendLogText();
  EXPECT_NE(log.find(base::text::Gbk("税号： 91110000TAXNO 名称: 测试商户 机器号: M0001 卡号: ") + kCardNo +
                     base::text::Gbk(" 开始身份验证。。。")),
            std::string::npos);
  EXPECT_NE(log.find(base::text::Gbk("发出数据：")), std::string::npos);
  EXPECT_NE(log.find(base::text::Gbk("收到数据：")), std::string::npos);
  EXPECT_NE(log.find(base::text::Gbk("身份验证成功。。。")), std::string::npos);

  ASSERT_EQ(signer.signatures.size(), 1u);
  const std::string signature = signer.signatures[0];
  const std::string secrets[] = {
      server.SessionKey,                                               // the session key
      signature.substr(signature.size() - 32),                         // the challenge's answer in the clear
      signature.substr(0, 64),                                         // any part of the signature
      server.SessionCookie.substr(std::string("JSESSIONID=").size()),  // the session's credential
  };
  // Both sides are put in upper case, so a secret logged in the other case is found too.
  const std::string upperLog = base::text::ToUpperAscii(log);
  for (const std::string& secret : secrets) {
    SCOPED_TRACE(secret);
    // An empty text is found at the start of any log, so a missing secret would otherwise look
    // like a leak.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(upperLog.find(base::text::ToUpperAscii(secret)), std::string::npos);
  }
}

TEST_F(TaxServerClientTest, ShorterSessionIdReplacesTheCookieWhole) {
  std::string frame;
  std::string answer;
  ASSERT_EQ(desk::BuildOuterFrame(desk::kFrameCardNo, kCardNo, frame), 0);
  sim.Push(k7sim::TaxScript{.sessionId = std::string("LONGSESSIONIDENTIFIER")});
  ASSERT_EQ(client.HttpExchange(frame, answer), desk::kServerOk);
  EXPECT_EQ(server.SessionCookie, "JSESSIONID=LONGSESSIONIDENTIFIER");
  // A much shorter id after a long one: overwriting only the first characters would leave the tail
  // of the old id in the cookie.
  sim.Push(k7sim::TaxScript{.sessionId = std::string("S1")});
  ASSERT_EQ(client.HttpExchange(frame, answer), desk::kServerOk);
  EXPECT_EQ(server.SessionCookie, "JSESSIONID=S1");
  EXPECT_EQ(sim.Received()[1].cookie, "JSESSIONID=LONGSESSIONIDENTIFIER");
  EXPECT_EQ(desk::AnswerType(answer), desk::kAnswerChallenge);
  EXPECT_EQ(desk::AnswerPayload(answer).size(), 256u) << "the CRC is dropped from the answer";
}

TEST_F(TaxServerClientTest, OversizedSessionIdIsAFailure) {
  std::string frame;
  std::string answer;
  ASSERT_EQ(desk::BuildOuterFrame(desk::kFrameCardNo, kCardNo, frame), 0);
  server.SessionCookie = "JSESSIONID=KEPT";
  // The id alone has as many characters as the limit, so with JSESSIONID= in front it is over. The
  // cookie already held must not be cut or replaced.
  sim.Push(k7sim::TaxScript{.sessionId = std::string(desk::kSessionCookieMaxChars, 'A')});
  EXPECT_EQ(client.HttpExchange(frame, answer), desk::kServerFailed);
  EXPECT_EQ(server.SessionCookie, "JSESSIONID=KEPT");
}

TEST_F(TaxServerClientTest, RequestTooLargeForTheBufferIsNotSent) {
  // The frame by itself fills the request buffer, which leaves no room for the request's headers.
  // The size has to be checked before anything is sent.
  const std::string frame(desk::kRequestBufferBytes, '0');
  std::string answer;
  EXPECT_EQ(client.HttpExchange(frame, answer), desk::kServerFailed);
  ExpectFailureBox();
  EXPECT_TRUE(sim.Received().empty());
}

TEST_F(TaxServerClientTest, ServerThatIsNotThereIsAFailedSend) {
  // Started and stopped just to get a port on which nothing listens any more.
  k7sim::TaxServerSim gone;
  ASSERT_TRUE(gone.Start());
  server.ServerPort = std::to_string(gone.Port());
  gone.Stop();
  std::string answer;
  EXPECT_EQ(client.HttpExchange("0000000300000105BC", answer), desk::kServerFailed);
  ExpectFailureBox();
}

TEST_F(TaxServerClientTest, ReachableHostGetsTheServerFailedBox) {
  // With an echo reply the host counts as reachable, so the box blames the server's answer and not
  // the network.
  platform.reply = base::platform::EchoReply{true, "192.0.2.1"};  // a fake echo: nothing is sent anywhere
  sim.Push(k7sim::TaxScript{.closeWithoutAnswer = true});
  std::string answer;
  EXPECT_EQ(client.HttpExchange("0000000300000105BC", answer), desk::kServerFailed);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, base::text::Gbk("网络通畅，请求服务器响应失败！"));
  EXPECT_EQ(platform.echoedHost, "127.0.0.1");
}

TEST_F(TaxServerClientTest, SimulatorRefusesAFrameWithABadCrc) {
  std::string answer;
  // The last digit of the CRC is wrong. HttpExchange still gives success, because an answer came
  // back; the refusal is only in the answer's type, which the caller has to look at.
  ASSERT_EQ(client.HttpExchange("0000000300000105BD", answer), desk::kServerOk);
  EXPECT_EQ(desk::AnswerType(answer), desk::kAnswerRefused);
  EXPECT_FALSE(sim.Received()[0].isFrameWhole);
}

// A business message through the verified session and the simulator's
// handler for its command, and back.
class BusinessExchangeTest : public TaxServerClientTest {
 protected:
  void SetUp() override {
    // The base fixture starts the simulator and sets the address, so it has to run before the
    // handler is registered and the card verified.
    TaxServerClientTest::SetUp();
    sim.On(0x43, [](const k7sim::BusinessRequest& request, k7sim::TaxSession&) {
      return k7sim::BusinessReply{"65", "notice for " + base::text::BytesToHex(request.payload)};
    });
    ASSERT_EQ(client.IdentityVerify(kCardNo), desk::kServerOk);
  }

  // Sends one business message and decrypts the reply into plainHex, padding included. A failed
  // exchange returns its own code before decryption, and a failed decryption gives -1; in both
  // cases plainHex is left as the caller set it.
  int Send(std::string& plainHex) {
    // Head, command 0x43, payload length 8, the taxpayer code.
    std::string message;
    base::text::HexToBytes(
        "00280101020000004300000008"
        "0000000000001234",
        message);
    std::string frame;
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns int.
    EXPECT_EQ(desk::SessionCrypt(server, message, server.NetMsgBuffer, desk::kSessionEncrypt), 0);
    EXPECT_EQ(desk::BuildOuterFrame(desk::kFrameBusiness, server.NetMsgBuffer, frame), 0);
    std::string answer;
    const int rc = client.HttpExchange(frame, answer);
    if (rc != 0) return rc;
    EXPECT_EQ(desk::AnswerType(answer), desk::kAnswerBusiness);
    return desk::SessionCrypt(server, desk::AnswerPayload(answer), plainHex, 0);
  }
};

TEST_F(BusinessExchangeTest, AnswerDecryptsUnderTheSessionKey) {
  std::string plainHex;
  ASSERT_EQ(Send(plainHex), 0);
  std::string plain;
  ASSERT_TRUE(base::text::HexToBytes(plainHex, plain));
  EXPECT_EQ(plain.substr(0, 2), "65");
  // The 11 characters of the fixed text plus the 16 digits of the echoed 8-byte payload make 27,
  // which leaves the padding out of the comparison.
  EXPECT_EQ(plain.substr(12, 27), "notice for 0000000000001234");
  EXPECT_EQ(sim.Received().back().command, 0x43);
}

// A chunk-size line cut after its first digit "1" must not pass for a body
// of one byte: the exchange waits for the rest.
TEST_F(BusinessExchangeTest, ChunkSizeLineCutByTheReadIsWaitedFor) {
  // Replaces the fixture's handler for this command. 2100 characters encrypt to a little over 4200
  // hex digits, so the chunk size has four hex digits and starts with 1.
  sim.On(0x43, [](const k7sim::BusinessRequest&, k7sim::TaxSession&) {
    return k7sim::BusinessReply{"65", std::string(2100, 'N')};
  });
  sim.Push(k7sim::TaxScript{.splitIntoBody = 1, .pieceGapMs = 30});
  std::string plainHex;
  ASSERT_EQ(Send(plainHex), 0);
  EXPECT_TRUE(ui.messages.empty());
  // Two digits to a byte: digit 24 is byte 12, where the text begins, and 4E is the letter N.
  EXPECT_EQ(plainHex.substr(24, 8), "4E4E4E4E");
}

struct ChunkCase {
  const char* name;
  k7sim::AnswerForm form;
  size_t chunks;
  bool isCut;
};

void PrintTo(const ChunkCase& row, std::ostream* out) { *out << row.name; }

class AnswerChunksTest : public BusinessExchangeTest, public testing::WithParamInterface<ChunkCase> {};

// The exchange used to take the first chunk's size for the whole body and
// accept the first chunk as the answer; a cut answer must fail, never pass
// as a short frame.
TEST_P(AnswerChunksTest, ChunkedAnswerIsJoinedWholeAndACutOneFails) {
  const std::string data(2101, 'N');
  // The handler refers to data and does not copy it, so no further request for this command may
  // come once the test body has ended.
  sim.On(0x43, [&data](const k7sim::BusinessRequest&, k7sim::TaxSession&) { return k7sim::BusinessReply{"65", data}; });
  sim.Push(k7sim::TaxScript{.form = GetParam().form,
                            .pieces = 3,
                            .pieceGapMs = 5,
                            .chunks = GetParam().chunks,
                            .leadingNuls = 3,
                            .cutMidChunk = GetParam().isCut});
  // Send writes this only after a whole answer has been decrypted, so the marker shows that
  // nothing of a cut answer got through.
  std::string plainHex = "untouched";
  const int rc = Send(plainHex);
  if (GetParam().isCut) {
    EXPECT_EQ(rc, desk::kServerFailed);
    EXPECT_EQ(plainHex, "untouched");
    ExpectFailureBox();
    return;
  }
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(ui.messages.empty());
  std::string plain;
  ASSERT_TRUE(base::text::HexToBytes(plainHex, plain));
  // The three zero bytes asked for in the script come first and are kept, which moves the status
  // to byte 3 and the text from byte 12 to byte 15.
  ASSERT_EQ(plain.substr(0, 5), std::string(3, '\0') + "65");
  // Everything up to the cipher's padding: the whole data, not a first chunk.
  EXPECT_EQ(plain.substr(15, data.size()), data);
}

INSTANTIATE_TEST_SUITE_P(Chunks, AnswerChunksTest,
                         testing::Values(ChunkCase{"OneChunk", k7sim::AnswerForm::Chunked, 1, false},
                                         ChunkCase{"TwoChunks", k7sim::AnswerForm::Chunked, 2, false},
                                         ChunkCase{"SevenChunks", k7sim::AnswerForm::Chunked, 7, false},
                                         ChunkCase{"ContentLength", k7sim::AnswerForm::ContentLength, 1, false},
                                         ChunkCase{"OneChunkCut", k7sim::AnswerForm::Chunked, 1, true},
                                         ChunkCase{"SevenChunksCut", k7sim::AnswerForm::Chunked, 7, true},
                                         ChunkCase{"ContentLengthCut", k7sim::AnswerForm::ContentLength, 1, true}),
                         [](const testing::TestParamInfo<ChunkCase>& info) { return info.param.name; });

TEST_F(BusinessExchangeTest, CiphertextNotInWholeBlocksGivesMinusOne) {
  // Only the ciphertext is shortened. SessionCrypt refuses a length that is not whole blocks and
  // leaves its output alone.
  sim.Push(k7sim::TaxScript{.cutCiphertext = true});
  std::string plainHex = "untouched";
  EXPECT_EQ(Send(plainHex), -1);
  EXPECT_EQ(plainHex, "untouched");
}

}  // namespace

namespace {

TEST_F(TaxServerClientTest, AuthenticityCheckReachesTheServerWithTheTypedFields) {
  const std::shared_ptr<k7sim::TaxBusinessState> business = k7sim::RegisterTaxHandlers(sim);
  business->SetAuthAnswer(base::text::Gbk("该发票为本系统开具的真实发票"));
  // The test does no verification of its own. Without a session key nothing can be encrypted, so
  // the check itself has to verify the card before its command can be sent.
  desk::TaxBusinessClient commands(client, server);
  TUserMacTime user;
  user.CardNo = kCardNo;
  user.CompNo = "0123456789ABCDEF";
  // Filled by position: invoice code, invoice number, machine number, check code, amount, date.
  // The machine number is third here, whereas NetGetAuthInfo takes it last.
  const desk::AuthCheckInput input{"1100001234", "123", "12345678", "98765", "12.5", "20261215"};
  const desk::AuthCheckOutcome outcome = desk::RunAuthCheck(commands, server, user, input);
  EXPECT_TRUE(outcome.IsSent);
  EXPECT_EQ(outcome.TextGbk, base::text::Gbk("该发票为本系统开具的真实发票"));
  const auto received = business->Received(0x31);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0].isWhole);
  EXPECT_EQ(received[0].compNo, "0123456789ABCDEF");
  // The codes arrive padded with leading zeros, the invoice code and check code to 20 digits and
  // the machine number to 16. The invoice number arrives as a number, and 12.5 as 1250 hundredths.
  EXPECT_EQ(received[0].invCode, "00000000001100001234");
  EXPECT_EQ(received[0].invNo, 123u);
  EXPECT_EQ(received[0].macNo, "0000000012345678");
  EXPECT_EQ(received[0].invDate, "20261215");
  EXPECT_EQ(received[0].amountFen, 1250u);
  EXPECT_EQ(received[0].checkCode, "00000000000000098765");
}

// The cipher pads the answer to whole blocks with control bytes; whatever the
// text's length, and so the padding's, the operator sees the server's text
// alone, its own trailing blanks kept.
TEST_F(TaxServerClientTest, AuthenticityAnswerIsShownWithoutTheCiphersPadding) {
  const std::shared_ptr<k7sim::TaxBusinessState> business = k7sim::RegisterTaxHandlers(sim);
  desk::TaxBusinessClient commands(client, server);
  TUserMacTime user;
  user.CardNo = kCardNo;
  user.CompNo = "0123456789ABCDEF";
  const desk::AuthCheckInput input{"1100001234", "123", "12345678", "98765", "12.5", "20261215"};
  // The second text ends in a blank. Padding bytes have values from 1 to 16, all below the blank's
  // 32, so padding can be removed without eating into the text; a general trim would lose the
  // blank.
  const std::vector<std::string> answers = {base::text::Gbk("该发票为真票"), base::text::Gbk("查无此票 ")};
  for (const std::string& base : answers) {
    // Every length of the text modulo the block, so every padding length.
    for (size_t extra = 0; extra < 16; ++extra) {
      const std::string text = base + std::string(extra, '#');
      business->SetAuthAnswer(text);
      const desk::AuthCheckOutcome outcome = desk::RunAuthCheck(commands, server, user, input);
      EXPECT_TRUE(outcome.IsSent);
      // The loop variable shares its name with the namespace, but before a double colon the
      // compiler looks only for namespaces and types, so the qualified calls still resolve.
      EXPECT_EQ(outcome.TextGbk, text) << base::text::GbkToUtf8(base) << " + " << extra;
      // The raw answer is compared as well, so the padding has to be gone there and not just in
      // the text shown.
      EXPECT_EQ(outcome.ServerAnswer, text) << base::text::GbkToUtf8(base) << " + " << extra;
    }
  }
}

}  // namespace
