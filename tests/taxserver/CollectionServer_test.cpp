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

using k7text::Gbk;

class RecordingUi : public desk::ServerUi {
 public:
  std::vector<std::string> messages;
  void ShowMessage(const std::string& textGbk, desk::ServerIcon) override { messages.push_back(textGbk); }
  void SetBusyCursor(bool) override {}
  void CloseWaitScreen() override {}
  void SetIdentityTimerEnabled(bool) override {}
};

constexpr desk::CJTiming kQuick{
    .connectTimeoutMs = 2000, .afterSendPauseMs = 0, .answerWaitMs = 400, .retryPauseMs = 5, .maxRetries = 10};

TInvPrtData Invoice(int number, int lineCount) {
  TInvPrtData inv;
  inv.InvTimeHex = "7E834B0F";
  inv.InvCode = "00000000144031900111";
  inv.InvNo = std::to_string(number);
  inv.InvKind = "1";
  inv.InvMoney = std::to_string(1000 + number);
  inv.CheckCode = "00000001230000004567";
  inv.CheckCodeHex = "0000007B000011D7";
  inv.OldInvNo = "0";
  inv.TradeType = "0";
  inv.Customer = Gbk("测试客户");
  inv.CustomerHex = k7text::BytesToHex(inv.Customer);
  inv.UserNameHex = k7text::BytesToHex(Gbk("张三      "));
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

class CollectionServerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Start());
    settings.Write(desk::settings::kCJIP, "127.0.0.1");
    settings.Write(desk::settings::kCJPort, std::to_string(sim.Port()));
    client.SetSendDay([] { return std::string("20240309"); });
    user.MacNo = "123456";
  }
  std::string SendLogText() const { return k7test::ReadFile(dir.File(desk::kSendLogFileName)); }

  k7test::TempDir dir;
  k7test::DataRoot root{dir.Path()};
  desk::Settings settings;
  k7sim::CollectionServerSim sim;
  desk::TcpClient tcp;
  RecordingUi ui;
  desk::TaxServerSession server;
  desk::CollectionServerClient client{server, tcp, ui, settings, kQuick};
  TUserMacTime user{};
};

TEST(BuildCJFrame, FramesPayloadWithLengthXorAndTail) {
  std::string frame;
  ASSERT_EQ(desk::BuildCJFrame(5, "0102", frame), 0);
  // 2B 20 05 00 07 01 02: XOR = 2B^20^05^00^07^01^02 = 0x0A.
  EXPECT_EQ(frame, "2B2005000701020A1310");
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
  std::string payload = k7text::PadStr("123456", "0", "L", 16) + "0001" + frame;
  std::string request;
  ASSERT_EQ(desk::BuildCJFrame(5, payload, request), 0);
  std::string bytes;
  ASSERT_TRUE(k7text::HexToBytes(request, bytes));
  const k7sim::CJRequest got = k7sim::CollectionServerSim::Parse(bytes);
  ASSERT_TRUE(got.isFrameWhole);
  ASSERT_TRUE(got.isParsed);
  ASSERT_EQ(got.records.size(), 1u);
  const k7sim::CJRecord& r = got.records[0];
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
  EXPECT_EQ(r.lines[0].moneyFen, 1000u);
  EXPECT_EQ(r.lines[1].name, Gbk("苹果"));
}

TEST_F(CollectionServerTest, AnswerInTwoReadsOfThreeAndTenBytesIsWhole) {
  k7sim::CJScript script;
  script.pieces = {3};  // then the other 10
  script.dataBytes = 7;  // bytes 3-4 say 12
  sim.Push(script);
  std::string answer;
  ASSERT_EQ(client.CJTcpExchange("2B2005000701020A1310", answer), 0);
  EXPECT_EQ(answer.size(), 24u) << "twelve bytes, the check byte dropped: " << answer;
  EXPECT_EQ(answer.substr(0, 4), "4F4B");
}

TEST_F(CollectionServerTest, DeclareDetailResults) {
  struct Case {
    const char* name;
    k7sim::CJScript script;
    int expected;
  };
  k7sim::CJScript ok;
  k7sim::CJScript er;
  er.isError = true;
  er.errorCode = 0x21;
  k7sim::CJScript garbage;
  garbage.garbage = true;
  k7sim::CJScript silent;
  silent.silent = true;
  k7sim::CJScript damaged;
  damaged.damageCheck = true;  // still judged by its first two bytes
  k7sim::CJScript split;
  split.pieces = {1, 1, 1, 1, 1};
  split.pieceGapMs = 20;
  const std::vector<Case> cases = {
      {"OK", ok, 0}, {"ER 0x21", er, 33}, {"neither", garbage, -1}, {"silence", silent, 1},
      {"bad check byte", damaged, 0}, {"byte by byte", split, 0},
  };
  for (const Case& c : cases) {
    sim.Push(c.script);
    EXPECT_EQ(client.CJDeclareDetail(user, 0, ""), c.expected) << c.name;
  }
  EXPECT_NE(SendLogText().find(Gbk("校验出错")), std::string::npos);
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
  EXPECT_EQ(got[1].records.at(0).invNo, 21u);
  // The tax server's endpoint is not touched by a collection-server exchange.
  EXPECT_TRUE(server.ServerHost.empty());
  // The send log names the invoices, never their details.
  const std::string log = SendLogText();
  EXPECT_NE(log.find(Gbk("发送明细到采集服务器成功")), std::string::npos);
  EXPECT_EQ(log.find(list.Items[0].CustomerHex), std::string::npos);
  EXPECT_EQ(log.find(k7text::BytesToHex(Gbk("苹果"))), std::string::npos);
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
  EXPECT_EQ(client.LastStatus(), 3);
}

TEST_F(CollectionServerTest, EmptyListIsTrueWithoutConnection) {
  TInvDatas list;
  std::string batch;
  EXPECT_TRUE(client.SendDetailsToCJServer(user, list, batch));
  EXPECT_EQ(sim.Connections(), 0u);
}

TEST_F(CollectionServerTest, BlankAddressShowsItsBoxWithoutConnection) {
  settings.Write(desk::settings::kCJIP, "  ");
  std::string answer;
  EXPECT_EQ(client.CJTcpExchange("2B2005000701020A1310", answer), 1);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], Gbk("请检查应用服务器ip及端口配置是否正确！"));
  EXPECT_EQ(sim.Connections(), 0u);
}

TEST(CJAddress, PortFromSettingsElse201) {
  k7test::TempDir dir;
  k7test::DataRoot root{dir.Path()};
  desk::Settings settings;
  settings.Write(desk::settings::kCJIP, "10.0.0.5");
  EXPECT_EQ(desk::ReadCJAddress(settings).port, 201);
  settings.Write(desk::settings::kCJPort, "8201");
  EXPECT_EQ(desk::ReadCJAddress(settings).port, 8201);
  settings.Write(desk::settings::kCJPort, "99999");
  EXPECT_EQ(desk::ReadCJAddress(settings).port, 201);
  EXPECT_EQ(desk::ReadCJAddress(settings).host, "10.0.0.5");
}

}  // namespace
