#include "taxserver/CollectionServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CollectionServerSim.h"
#include "TempDir.h"
#include "log/SendLog.h"
#include "config/Settings.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace {

using base::text::Gbk;

// Keeps the GBK text of each box in messages, so that a test can tell which boxes were shown. The
// other arguments of Box are dropped, and Ask always answers no, so no call waits for a person.
class CollectionUi : public desk::ServerUi {
 public:
  std::vector<std::string> messages;
  void Box(const std::string& textGbk, const std::string&, desk::BoxIcon) override { messages.push_back(textGbk); }
  bool Ask(const std::string&, const std::string&) override { return false; }
  void SetBusy(bool) override {}
  void CloseWaitScreen() override {}
  void SetIdentityTimerEnabled(bool) override {}
};

// Waits suited to a server on the same machine. The silence case has to sit out answerWaitMs, so a
// larger value slows the run, while a much smaller one could end before an answer sent in pieces
// is complete.
constexpr desk::CJTiming kQuickCollection{
    .connectTimeoutMs = 2000, .afterSendPauseMs = 0, .answerWaitMs = 3000, .retryPauseMs = 5, .maxRetries = 10};

// The amount is 1000 plus the number, so it tells invoices apart: number 7 gives 1007 fen. The
// first line is 苹果 at 500, and each later one is 香蕉 at 500 times its position, so the second is
// 1000.
TInvPrtData Invoice(int number, int lineCount) {
  TInvPrtData inv;
  inv.InvTimeHex = "7E834B0F";
  inv.InvCode = "00000000144031900111";
  inv.InvNo = std::to_string(number);
  inv.InvKind = "1";
  inv.InvMoney = std::to_string(1000 + number);
  inv.CheckCode = "00000001230000004567";
  // The two numbers of CheckCode in hex: 7B is 123 and 11D7 is 4567, each written there with ten
  // decimal digits. Change both fields together.
  inv.CheckCodeHex = "0000007B000011D7";
  inv.OldInvNo = "0";
  inv.TradeType = "0";
  inv.Customer = Gbk("测试客户");
  inv.CustomerHex = base::text::BytesToHex(inv.Customer);
  // The drawer's field is ten bytes wide: four for the two GBK characters and six blanks.
  inv.UserNameHex = base::text::BytesToHex(Gbk("张三      "));
  for (int i = 0; i < lineCount; ++i) {
    TInvoiceDTL line;
    line.ItemName = Gbk(i == 0 ? "苹果" : "香蕉");
    line.NumDec = "0";
    line.ItemNum = std::to_string(i + 1);
    line.ItemPrice = "500";
    line.ItemMoney = std::to_string(500 * (i + 1));
    line.TaxItemIndex = "1";
    inv.Lines.push_back(line);
  }
  inv.LineCount = std::to_string(lineCount);
  return inv;
}

// Gives each test its own data directory, simulator and client, joined through the settings. The
// member order matters: dir comes before root, which takes its path, and server, tcp, ui and
// settings come before client, whose constructor takes them.
class CollectionServerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Start());
    settings.Write(base::config::settings::kCJIP, "127.0.0.1");
    settings.Write(base::config::settings::kCJPort, std::to_string(sim.Port()));
    // A fixed day keeps the records the same on whatever date the tests run.
    client.SetSendDay([] { return std::string("20240309"); });
    user.MacNo = "123456";
  }
  std::string SendLogText() const { return k7test::ReadFile(dir.File(base::log::kSendLogFileName)); }

  k7test::TempDir dir;
  k7test::DataRoot root{dir.Path()};
  base::config::Settings settings;
  k7sim::CollectionServerSim sim;
  desk::TcpClient tcp;
  CollectionUi ui;
  desk::TaxServerSession server;
  desk::CollectionServerClient client{server, tcp, ui, settings, kQuickCollection};
  TUserMacTime user{};
};

// The length 0007 matches the seven bytes ahead of the check byte, five of head and two of
// payload. The XOR runs over the same seven, and the tail 1310 is outside both.
TEST(BuildCJFrame, FramesPayloadWithLengthXorAndTail) {
  std::string frame;
  ASSERT_EQ(desk::BuildCJFrame(5, "0102", frame), 0);
  // 2B 20 05 00 07 01 02: XOR = 2B^20^05^00^07^01^02 = 0x0A.
  EXPECT_EQ(frame, "2B2005000701020A1310");
  // An odd number of digits gives 4 and a character that is not hex gives 2. Either way the output
  // string keeps its old text, so a caller must go by the return code and not by the string.
  std::string untouched = "keep";
  EXPECT_EQ(desk::BuildCJFrame(5, "012", untouched), 4);
  EXPECT_EQ(desk::BuildCJFrame(5, "01G2", untouched), 2);
  EXPECT_EQ(untouched, "keep");
}

TEST(CJRecord, HeadIs278BytesAndLengthAndXorCoverTheBytesSent) {
  TInvPrtData inv = Invoice(7, 2);
  std::string frame, error;
  ASSERT_TRUE(desk::BuildCJDetailFrame(inv, {}, {}, "20240309", frame, error)) << error;
  // One request of one record, read by the collection server's own reader.
  std::string payload = base::text::PadStr("123456", "0", "L", 16) + "0001" + frame;
  std::string request;
  // The payload opens with the machine number, left-padded with zeros to 16 digits, and the record
  // count 0001; the record's own frame follows.
  ASSERT_EQ(desk::BuildCJFrame(5, payload, request), 0);
  std::string bytes;
  ASSERT_TRUE(base::text::HexToBytes(request, bytes));
  const k7sim::CJRequest got = k7sim::CollectionServerSim::Parse(bytes);
  ASSERT_TRUE(got.isFrameWhole);
  ASSERT_TRUE(got.isParsed);
  ASSERT_EQ(got.records.size(), 1u);
  const k7sim::CJRecord& r = got.records[0];
  // 278 bytes of head and 113 for each of the two lines make 504.
  EXPECT_EQ(r.bytesHeld, 278u + 2 * 113u);
  EXPECT_EQ(r.lengthField, r.bytesHeld) << "the length names the bytes the record really holds";
  EXPECT_TRUE(r.isCheckOk);
  EXPECT_EQ(r.invCode, "00000000144031900111");
  EXPECT_EQ(r.invNo, 7u);
  EXPECT_EQ(r.moneyFen, 1007u);
  EXPECT_EQ(r.checkCode, "00000001230000004567");
  EXPECT_EQ(r.customer, Gbk("测试客户"));
  EXPECT_EQ(r.sendDay14, "20240309000000");
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].name, Gbk("香蕉")) << "the last line goes first";
  EXPECT_EQ(r.lines[0].zeros, std::string(20, '0'));
  // 1000 is the amount of the invoice's second line, 500 * 2, which the record holds first.
  EXPECT_EQ(r.lines[0].moneyFen, 1000u);
  EXPECT_EQ(r.lines[1].name, Gbk("苹果"));
}

// The first read ends before the length in bytes 3-4 is whole, so the client cannot yet know how
// much to expect and has to keep reading. The complete answer is 13 bytes: five of head, seven of
// data and the check byte.
TEST_F(CollectionServerTest, AnswerInTwoReadsOfThreeAndTenBytesIsWhole) {
  k7sim::CJScript script;
  script.pieces = {3};   // then the other 10
  script.dataBytes = 7;  // bytes 3-4 say 12
  sim.Push(script);
  std::string answer;
  ASSERT_EQ(client.CJTcpExchange("2B2005000701020A1310", answer), 0);
  EXPECT_EQ(answer.size(), 24u) << "twelve bytes, the check byte dropped: " << answer;
  // 4F4B is "OK" in ASCII: the answer is returned as hex text with its head still on.
  EXPECT_EQ(answer.substr(0, 4), "4F4B");
}

k7sim::CJScript Refusal(uint8_t code) {
  k7sim::CJScript er;
  er.isError = true;
  er.errorCode = code;
  return er;
}

// Only a whole "OK" whose check byte holds accepts a batch; every other
// answer stops the run at its batch with the cause in ServerErrText.
TEST_F(CollectionServerTest, OnlyAWholeCheckedOkIsAcceptedAndNoBatchFollowsAnyOtherAnswer) {
  struct Case {
    const char* name;
    k7sim::CJScript script;
    desk::CJOutcome outcome;
    // Code 0 says nothing by itself: an accepted batch and a refusal with code 0 both report it,
    // so the outcome has to be read first.
    int code;
    const char* causeUtf8;  // part of ServerErrText; empty: accepted
  };
  k7sim::CJScript damaged;
  damaged.damageCheck = true;
  k7sim::CJScript closed;
  closed.hangUp = true;
  k7sim::CJScript noise;
  noise.garbage = true;
  k7sim::CJScript silent;
  silent.silent = true;
  // Five single bytes, 20 ms apart, spread the whole head over separate pieces, the length
  // included.
  k7sim::CJScript split;
  split.pieces = {1, 1, 1, 1, 1};
  split.pieceGapMs = 20;
  const std::vector<Case> cases = {
      {"OK", {}, desk::CJOutcome::Accepted, 0, ""},
      {"OK byte by byte", split, desk::CJOutcome::Accepted, 0, ""},
      {"OK with a wrong check byte", damaged, desk::CJOutcome::Damaged, 0, "校验出错"},
      {"ER code 0", Refusal(0), desk::CJOutcome::Refused, 0, "拒绝接收本批明细，错误代码：0(0x00)"},
      {"ER code 0x21", Refusal(0x21), desk::CJOutcome::Refused, 0x21, "拒绝接收本批明细，错误代码：33(0x21)"},
      {"ER code 0xFF", Refusal(0xFF), desk::CJOutcome::Refused, 0xFF, "拒绝接收本批明细，错误代码：255(0xFF)"},
      {"closed", closed, desk::CJOutcome::Closed, 0, "没有应答就关闭了连接"},
      {"noise", noise, desk::CJOutcome::NotAnAnswer, 0, "不是应答"},
      {"silence", silent, desk::CJOutcome::Silence, 0, "秒内没有应答"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new simulator starts with no requests received, which the count below relies on. The
    // client is kept from case to case, so it reaches the new port only by reading the settings
    // again.
    k7sim::CollectionServerSim peer;
    ASSERT_TRUE(peer.Start());
    settings.Write(base::config::settings::kCJPort, std::to_string(peer.Port()));
    // One script covers the first batch only. The second batch of an accepted case finds none
    // queued and gets the simulator's ordinary OK.
    peer.Push(c.script);
    TInvDatas list;
    // With 20 to a batch, 21 invoices are the smallest list that needs a second one. Count is not
    // set here, so the batches are cut by the size of Items.
    for (int i = 1; i <= 21; ++i) list.Items.push_back(Invoice(i, 1));
    std::string batch;
    const bool isAccepted = *c.causeUtf8 == '\0';
    EXPECT_EQ(client.SendDetailsToCJServer(user, list, batch), isAccepted);
    EXPECT_EQ(client.LastReply().outcome, c.outcome);
    EXPECT_EQ(client.LastReply().code, c.code);
    // The second batch goes only after the first was accepted.
    EXPECT_EQ(peer.Received().size(), isAccepted ? 2u : 1u);
    if (isAccepted) {
      // The accepted cases stand first in the table, before a failure has filled ServerErrText in
      // the shared session. One placed later would also depend on the old text being cleared.
      EXPECT_TRUE(server.ServerErrText.empty());
    } else {
      EXPECT_NE(server.ServerErrText.find(Gbk(c.causeUtf8)), std::string::npos)
          << base::text::GbkToUtf8(server.ServerErrText);
      EXPECT_EQ(server.ServerErrText.find(Gbk("采集服务器返回：")), std::string::npos);
    }
  }
  EXPECT_TRUE(ui.messages.empty()) << "the caller's box tells the cause";
  EXPECT_NE(SendLogText().find(Gbk("校验出错")), std::string::npos);
}

// The silence case runs on the test's short answer wait; the program's own
// wait is the two minutes the box names.
TEST(CJReplyText, SilenceNamesTheProgramsTwoMinutes) {
  // 120000 ms is shown as 120 seconds. The text is built from the wait passed in, so a change of
  // the default also changes what the user reads.
  EXPECT_EQ(desk::CJTiming{}.answerWaitMs, 120000);
  EXPECT_EQ(desk::CJReplyText({desk::CJOutcome::Silence, 0}, desk::CJTiming{}.answerWaitMs),
            Gbk("采集服务器在120秒内没有应答"));
}

TEST_F(CollectionServerTest, TwentyOneInvoicesGoAsTwentyAndOne) {
  TInvDatas list;
  for (int i = 1; i <= 21; ++i) list.Items.push_back(Invoice(i, 1));
  list.Count = 21;
  std::string batch;
  ASSERT_TRUE(client.SendDetailsToCJServer(user, list, batch));
  const std::vector<k7sim::CJRequest> got = sim.Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].count, 20);
  EXPECT_EQ(got[0].records.size(), 20u);
  EXPECT_TRUE(got[0].isParsed);
  EXPECT_EQ(got[0].macNo, "0000000000123456");
  EXPECT_EQ(got[1].count, 1);
  // The second request goes on with invoice 21, so the order of the list is kept across the cut.
  EXPECT_EQ(got[1].records.at(0).invNo, 21u);
  // The tax server's endpoint is not touched by a collection-server exchange.
  EXPECT_TRUE(server.ServerHost.empty());
  // The send log names the invoices, never their details.
  const std::string log = SendLogText();
  EXPECT_NE(log.find(Gbk("发送明细到采集服务器成功")), std::string::npos);
  EXPECT_EQ(log.find(list.Items[0].CustomerHex), std::string::npos);
  EXPECT_EQ(log.find(base::text::BytesToHex(Gbk("苹果"))), std::string::npos);
}

TEST_F(CollectionServerTest, FirstRefusedBatchStops) {
  k7sim::CJScript er;
  er.isError = true;
  er.errorCode = 3;
  sim.Push(er);
  TInvDatas list;
  for (int i = 1; i <= 21; ++i) list.Items.push_back(Invoice(i, 1));
  std::string batch;
  EXPECT_FALSE(client.SendDetailsToCJServer(user, list, batch));
  EXPECT_EQ(sim.Received().size(), 1u);
  EXPECT_EQ(client.LastReply().outcome, desk::CJOutcome::Refused);
  EXPECT_EQ(client.LastReply().code, 3);
}

// Nothing to send counts as success, so true does not prove that the server was reached.
TEST_F(CollectionServerTest, EmptyListIsTrueWithoutConnection) {
  TInvDatas list;
  std::string batch;
  EXPECT_TRUE(client.SendDetailsToCJServer(user, list, batch));
  EXPECT_EQ(sim.Connections(), 0u);
}

// Two blanks count as no address. Here the client shows the box itself and returns 1, whereas
// after a bad answer it leaves the box to the caller.
TEST_F(CollectionServerTest, BlankAddressShowsItsBoxWithoutConnection) {
  settings.Write(base::config::settings::kCJIP, "  ");
  std::string answer;
  EXPECT_EQ(client.CJTcpExchange("2B2005000701020A1310", answer), 1);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], Gbk("请检查应用服务器ip及端口配置是否正确！"));
  EXPECT_EQ(sim.Connections(), 0u);
}

TEST(CJAddress, PortFromSettingsElse201) {
  k7test::TempDir dir;
  k7test::DataRoot root{dir.Path()};
  base::config::Settings settings;
  settings.Write(base::config::settings::kCJIP, "10.0.0.5");
  EXPECT_EQ(desk::ReadCJAddress(settings).port, 201);
  settings.Write(base::config::settings::kCJPort, "8201");
  EXPECT_EQ(desk::ReadCJAddress(settings).port, 8201);
  // 99999 is above 65535, the highest port number, so the default 201 is used as if no port were
  // set.
  settings.Write(base::config::settings::kCJPort, "99999");
  EXPECT_EQ(desk::ReadCJAddress(settings).port, 201);
  EXPECT_EQ(desk::ReadCJAddress(settings).host, "10.0.0.5");
}

}  // namespace
