/*
 * Runs the login from showing the form to the OK click: operator check, collector connection over
 * HID or serial port, firmware gate, machine backup, server verification and what happens to
 * undeclared invoices. The real flow, database and server client work against simulators, while
 * the view and the program's other services are recorders that count calls and return scripted
 * results. Show comes before the OK click in these tests. A scripted collector answer is pushed
 * after Show, so that it meets the login and not the form's own probing.
 */
#include "operations/LoginFlow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "InvoiceBuilder.h"
#include "ServerFaces.h"
#include "CardSigner.h"
#include "CollectorSim.h"
#include "FakeHid.h"
#include "PtyCollector.h"
#include "SimInvoiceRecord.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "operations/LoginState.h"
#include "operations/Operators.h"
#include "session/CommonSession.h"
#include "session/UBakData.h"
#include "taxserver/TaxServerClient.h"
#include "text/Gbk.h"
#include "text/HexText.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using namespace desk;
using k7sim::Reply;
using k7sim::Script;

// Confirms each question so that no test waits for a person, and drops warnings, because these
// tests read what the login view was told.
class OkPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return true; }
  void Warn(const std::string&, const std::string&) override {}
};

// Keeps texts in GBK as the flow passes them, so a test either converts its literal to GBK or the
// recorded text to UTF-8 before comparing.
class RecordingView : public LoginView {
 public:
  struct BoxSeen {
    std::string text, caption;
    BoxIcon icon;
  };
  void SetInfo(const std::string& textGbk) override { infos.push_back(textGbk); }
  void SetVersionPanel(const std::string& textGbk) override { versionPanel = textGbk; }
  void Box(const std::string& textGbk, const std::string& captionGbk, BoxIcon icon) override {
    boxes.push_back({textGbk, captionGbk, icon});
  }
  // Counts up and down instead of storing the last value, so an unbalanced call shows as a depth
  // other than 0 at the end.
  void SetBusy(bool isBusy) override { busyDepth += isBusy ? 1 : -1; }
  // Returns an empty string when nothing was shown, which lets failure messages stream it without
  // a check.
  std::string LastInfo() const { return infos.empty() ? std::string() : infos.back(); }

  std::vector<std::string> infos;
  std::string versionPanel;
  std::vector<BoxSeen> boxes;
  int busyDepth = 0;
};

// Records the questions the machine-information backup asks; every one is
// answered No.
class RecordingSessionUi : public SessionUi {
 public:
  // Information boxes are left out, so a non-empty list means that something went wrong.
  void Box(const std::string& text, const std::string&, BoxIcon icon) override {
    if (icon != BoxIcon::Information) warnings.push_back(text);
  }
  bool Ask(const std::string& text, const std::string&) override {
    questions.push_back(text);
    return false;
  }
  bool ShowForm(SessionForm) override { return false; }
  void SetBusy(bool) override {}
  void EndProgram() override {}
  std::vector<std::string> warnings, questions;
};

// The program's neighbours: the tax server is the simulator, reached through
// the real client signing with the collector; the rest is recorded.
class TestServices : public LoginServices {
 public:
  explicit TestServices(TaxServerClient& client) : m_client(client) {}
  bool ListSerialPorts(std::vector<std::string>& list) override {
    list = ports;
    return true;
  }
  void BuildUpdateUrls() override {}
  bool HasFirmwareUpgrade() override { return hasFirmwareUpgrade; }
  // Only counted: nothing is sent to the collector, and control returns to the login at once.
  void StartFirmwareUpgrade(desk::LoginView&) override { ++upgrades; }
  bool CheckForUpdates(desk::LoginView&) override { return false; }
  // Without a scripted function the backup counts as successful and the login goes on; with one,
  // its result decides whether the login may continue.
  bool BackupMacInfo(LoginView& view) override {
    ++backups;
    return backup ? backup(view) : true;
  }
  int IdentityVerify(const std::string& cardNo) override { return m_client.IdentityVerify(cardNo); }
  void StartWaitScreen() override {}
  void EndWaitScreen() override {}
  void UploadInvoices() override { ++uploads; }
  int ReadTradeType(uint8_t& tradeType) override {
    ++tradeTypeReads;
    // Keeps the low six bits, so 0x44 reads as 0x04. The read is counted whether or not the
    // collector answers it.
    const int s = GetTradeType(tradeType);
    tradeType &= 0x3F;
    return s;
  }
  bool SaveInvoices(const TInvDatas& invoices) override {
    // The list is recorded even when isSaveOk is false, so a test can tell an attempt that failed
    // from one that was never made.
    saved += invoices.Items.size();
    savedLists.push_back(invoices);
    return isSaveOk;
  }
  void TerminateProgram() override { ++terminations; }

  std::vector<std::string> ports;
  bool hasFirmwareUpgrade = true;
  // The machine-information backup the program would run; none by default.
  std::function<bool(LoginView&)> backup;
  int upgrades = 0, uploads = 0, tradeTypeReads = 0, terminations = 0, backups = 0;
  size_t saved = 0;
  std::vector<TInvDatas> savedLists;
  bool isSaveOk = true;  // what storing the invoices answers

 private:
  TaxServerClient& m_client;
};

// Builds the collector's version answer in packed BCD. The digits are filled up with zeros to 20
// and paired, so "1052" gives the bytes 0x10 and 0x52 followed by eight zero bytes, and the login
// shows 10.52. Digits alone are allowed, since the code subtracts '0' from each character.
std::string VersionAnswer(const std::string& digits) {
  std::string all = digits;
  all.resize(20, '0');
  std::string bcd;
  for (size_t i = 0; i < all.size(); i += 2) bcd += static_cast<char>(((all[i] - '0') << 4) | (all[i + 1] - '0'));
  return bcd;
}

// Starts with a collector on the serial port and none on HID. The tax server does not know its
// card yet, so verification succeeds only in tests that call RegisterCard.
class LoginFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulator answers on the first serial port.
    m_state.taxpayer.ComPortNo = "1";
    ASSERT_EQ(m_dm.DataModuleCreate(), db::kDbOk) << m_dm.ErrorText();
    ASSERT_TRUE(m_pty.IsOpen());
    ::setenv("K7_COM1", m_pty.SlavePath().c_str(), 1);
    // The bus has to stand in for the real HID layer before the flow looks for a device, and it
    // reports no collector until a test plugs one in.
    m_bus->SetCollectorPresent(false);
    k7sim::PlugFakeHid(m_bus);
    ASSERT_TRUE(m_taxSim.Start());
    m_settings.Write(settings::kTaxServerHost, "127.0.0.1");
    m_settings.Write(settings::kTaxServerPort, std::to_string(m_taxSim.Port()));
  }
  void TearDown() override {
    // The collector library is reached through free functions and keeps its link kind between
    // tests. It goes back to serial before the fake bus is taken away, so nothing is left pointing
    // at HID.
    SetCommType(0);
    k7sim::PlugFakeHid(nullptr);
    ::unsetenv("K7_COM1");
  }
  // The tax server knows the simulated collector's card.
  void RegisterCard() {
    // The card number has to be read from the collector, so this opens the serial link itself,
    // ahead of the connection the login makes later.
    ASSERT_EQ(SetCommType(0), 0);
    ASSERT_TRUE(InitReader(1));
    TUserMacTime card;
    ASSERT_EQ(GetUserMacTime(card), 0);
    m_taxSim.AddCard(card.CardNo, std::string(k7sim::kTestCardKey));
  }
  void Show() {
    // The last operator name the form would preselect is not kept; tests look at the list of
    // names.
    std::vector<std::string> names;
    std::string last;
    m_flow.FormShow(names, last);
    m_names = names;
  }
  void ScriptVersion(const std::string& digits, int times) {
    // Each pushed script answers one version request, so the count says how many reads see this
    // version before the simulator gives its own again.
    for (int i = 0; i < times; ++i) m_sim.Push(Script{.cmd = 0x4A, .reply = Reply::Ok(VersionAnswer(digits))});
  }

  // Built top to bottom and destroyed in reverse. The client needs the state, the services need
  // the client, and the flow takes references to what stands above it, so it has to stay below
  // them.
  k7test::TempDir m_dir;
  k7test::DataRoot m_root{m_dir.Path()};
  OkPrompts m_prompts;
  TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
  Settings m_settings;
  k7sim::CollectorSim m_sim;
  k7sim::PtyCollector m_pty{m_sim};
  // The bus wraps the same collector simulator as the pseudo-terminal, so requests over either
  // link end up in one history.
  std::shared_ptr<k7sim::FakeHidBus> m_bus = std::make_shared<k7sim::FakeHidBus>(m_sim);
  k7sim::TaxServerSim m_taxSim;
  TcpClient m_tcp;
  CollectorSigner m_signer;
  k7test::SilentServerUi m_serverUi;
  SessionState m_state;
  TaxServerClient m_client{m_state.server, m_tcp, m_signer, m_serverUi, k7test::kQuickExchange};
  TestServices m_services{m_client};
  RecordingView m_view;
  LoginFlow m_flow{m_dm, m_state, m_settings, m_services, m_view};
  std::vector<std::string> m_names;
};

TEST_F(LoginFlowTest, BuiltInOperatorOfAnEmptyTableLogsInAndIsVerified) {
  // Without the card on the server the login would still succeed, but IdentityChecked would stay
  // false and no upload would start.
  RegisterCard();
  Show();
  ASSERT_EQ(m_names, std::vector<std::string>{"admin"});
  EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", false), LoginFlow::OkResult::LoggedIn) << m_view.LastInfo();
  EXPECT_TRUE(m_state.taxpayer.ReaderOpened);
  EXPECT_TRUE(m_state.taxpayer.ReaderLinked);
  EXPECT_TRUE(m_state.server.IdentityChecked);
  EXPECT_EQ(m_taxSim.VerifiedSessions(), 1u);
  EXPECT_EQ(m_services.uploads, 1);
  EXPECT_EQ(m_state.taxpayer.CollectorCommType, 0);
  EXPECT_EQ(m_state.window.CurOperatorName, "admin");
  // A successful login stores the operator in the settings as well as in the session state.
  EXPECT_EQ(m_settings.Read(settings::kOperatorId), "admin");
  EXPECT_EQ(m_view.versionPanel, base::text::Gbk("采集器软件版本：11.60"));
  EXPECT_EQ(m_view.busyDepth, 0) << "the cursor is given back";
  EXPECT_TRUE(m_view.boxes.empty());
}

TEST_F(LoginFlowTest, WrongOperatorOrPasswordIsRefusedBeforeTheCollectorIsAsked) {
  Show();
  // Taken after Show, which may itself look for the collector, so that only requests caused by the
  // OK clicks would change the count.
  const size_t before = m_sim.Received().size();
  const struct {
    const char* name;
    const char* password;
    LoginFlow::OkResult result;
    const char* info;
  } kCases[] = {
      {"admin", "580318", LoginFlow::OkResult::WrongPassword, "登录密码输入错误！"},
      {"admin", "", LoginFlow::OkResult::WrongPassword, "登录密码输入错误！"},
      {"nobody", "580317", LoginFlow::OkResult::WrongOperator, "操作员编号输入错误！"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.password);
    EXPECT_EQ(m_flow.BtnOKClick(c.name, c.password, false), c.result);
    EXPECT_EQ(m_view.LastInfo(), base::text::Gbk(c.info));
  }
  EXPECT_EQ(m_sim.Received().size(), before);
  EXPECT_FALSE(m_state.taxpayer.ReaderLinked);
}

// A main database that takes no writes showed "操作员编号输入错误！": the
// built-in operator could not be stored, or the operator list not read.
TEST_F(LoginFlowTest, ReadOnlyOrLockedDatabaseSaysSoAtLoginNotWrongOperator) {
  const struct {
    const char* name;
    const char* told;
  } cases[] = {{"read-only", "只读"}, {"locked", "锁定"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_view.infos.clear();
    m_view.boxes.clear();
    // Declared before the transaction so that it is destroyed after it: the transaction ends while
    // its connection is still open, and the lock is gone when the pass is over.
    db::Database other;
    std::unique_ptr<db::Transaction> writing;
    if (std::string(c.name) == "read-only") {
      // What a read-only file or mount does to the connection.
      ASSERT_GE(m_dm.ExeSQL("PRAGMA query_only = 1"), 0);
    } else {
      ASSERT_EQ(other.Open(m_dm.DbPath(), m_settings.Read(settings::kDatabasePassword), false), db::kDbOk);
      writing = std::make_unique<db::Transaction>(other);
      // The open transaction holds SQLite's write lock from this statement on. An empty table does
      // no harm, since a DELETE takes the lock even when it removes no row.
      ASSERT_GE(other.Exec("DELETE FROM Invoice"), 0);
    }
    Show();
    const size_t before = m_sim.Received().size();
    // The exact result is left open; what counts is that the login is refused with a text that
    // names the real cause.
    EXPECT_NE(m_flow.BtnOKClick("admin", "580317", false), LoginFlow::OkResult::LoggedIn);
    const std::string info = base::text::GbkToUtf8(m_view.LastInfo());
    EXPECT_NE(info.find(c.told), std::string::npos) << info;
    EXPECT_EQ(info.find("操作员编号输入错误"), std::string::npos) << info;
    ASSERT_EQ(m_view.boxes.size(), 1u);
    EXPECT_EQ(m_view.boxes[0].icon, BoxIcon::Warning);
    EXPECT_EQ(m_sim.Received().size(), before) << "the collector is not asked";
    // The connection lives on into the next pass, where the lock alone has to cause the failure.
    m_dm.ExeSQL("PRAGMA query_only = 0");
  }
}

// "CommPort=4294967297" overflowed to port 1 and logged in on COM1; "257"
// did the same through the port's low byte.
TEST_F(LoginFlowTest, SerialPortNumberOutsideOneTo99IsRefusedNotOpenedAsAnotherPort) {
  // 4294967297 is 2^32 + 1 and 257 is 256 + 1, so both turn into 1 when cut to 32 or 8 bits. 100
  // and 0 lie just outside the range; the others are a negative number, a number with a letter
  // behind it and an empty text.
  for (const char* port : {"4294967297", "257", "100", "0", "-1", "1x", ""}) {
    SCOPED_TRACE(port);
    m_state.taxpayer.ComPortNo = port;
    // Chosen again on each pass, so the attempt goes over the serial port and the port number
    // really is looked at.
    m_state.taxpayer.CollectorCommType = 0;
    m_state.taxpayer.ReaderLinked = false;
    const size_t before = m_sim.Received().size();
    EXPECT_EQ(m_flow.ConnectCollector(), ConnectResult::Failed);
    const std::string info = base::text::GbkToUtf8(m_view.LastInfo());
    EXPECT_NE(info.find("1到99"), std::string::npos) << info;
    EXPECT_EQ(m_sim.Received().size(), before);
    EXPECT_FALSE(m_state.taxpayer.ReaderLinked);
  }
  // Blanks around a port in range are no reason to refuse it.
  m_state.taxpayer.ComPortNo = " 1 ";
  m_state.taxpayer.CollectorCommType = 0;
  // The result is not looked at, because the link flag alone shows that port 1 was opened and
  // answered.
  m_flow.ConnectCollector();
  EXPECT_TRUE(m_state.taxpayer.ReaderLinked) << m_view.LastInfo();
}

TEST_F(LoginFlowTest, HidCollectorIsPreferredWhateverTheSettingSaid) {
  // The setting asks for serial and the serial collector is reachable too, so choosing HID is a
  // real preference and not a fallback. The choice is written back as 1.
  m_settings.Write(settings::kCommType, 0);
  m_bus->SetCollectorPresent(true);
  Show();
  EXPECT_EQ(m_state.taxpayer.CollectorCommType, 1);
  EXPECT_EQ(m_settings.Read(settings::kCommType), 1);
}

TEST_F(LoginFlowTest, NoCollectorOnEitherLinkNamesThePort) {
  ::setenv("K7_COM1", "/nonexistent/tty", 1);
  // With no HID collector and a device path that does not exist, both probes fail, and the message
  // has to name both links.
  Show();
  EXPECT_EQ(m_view.LastInfo(), base::text::Gbk("HID设备及串口1初始化失败，采集器未连接..."));
  // Nothing found leaves the link kind unknown, which is tried as HID.
  EXPECT_EQ(m_flow.ConnectCollector(), ConnectResult::Failed);
  EXPECT_EQ(m_view.LastInfo(), base::text::Gbk("未找到匹配的HID设备，请检查采集器..."));
  // Naming the link kind as serial changes which message the same failure gives: now the port is
  // reported, not a missing HID device.
  m_state.taxpayer.CollectorCommType = 0;
  EXPECT_EQ(m_flow.ConnectCollector(), ConnectResult::Failed);
  EXPECT_EQ(m_view.LastInfo(), base::text::Gbk("串口1初始化失败，请检查采集器..."));
  EXPECT_FALSE(m_state.taxpayer.ReaderOpened);
}

TEST_F(LoginFlowTest, FirmwareGateEndsTheProgramUpTo1052) {
  const struct {
    const char* version;
    // 10.52 is the last version refused and 10.53 the first accepted, so the two cases sit on both
    // sides of the limit.
    LoginFlow::OkResult result;
  } kCases[] = {{"1052", LoginFlow::OkResult::ProgramEnds}, {"1053", LoginFlow::OkResult::LoggedIn}};
  Show();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.version);
    m_view.boxes.clear();
    // The services and the flow are shared by both passes, so the counters start again at zero.
    m_services.terminations = m_services.tradeTypeReads = 0;
    // Two answers are queued so that a second version read in the same login does not fall back to
    // the simulator's own 11.60.
    ScriptVersion(c.version, 2);
    EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", false), c.result);
    const bool isEnd = c.result == LoginFlow::OkResult::ProgramEnds;
    EXPECT_EQ(m_services.terminations, isEnd ? 1 : 0);
    ASSERT_EQ(m_view.boxes.size(), isEnd ? 1u : 0u);
    if (isEnd) {
      EXPECT_EQ(m_view.boxes[0].text, base::text::Gbk("下位软件版本10.52过低,不能使用该版本开票软件"));
      EXPECT_EQ(m_view.boxes[0].icon, BoxIcon::Warning);
      // The one read belongs to the part before the gate. A second would mean that the login
      // carried on after asking for the program to end.
      EXPECT_EQ(m_services.tradeTypeReads, 1) << "nothing runs after the end of the program";
    }
  }
}

TEST_F(LoginFlowTest, TestInvoiceModeStopsAfterTheHandshake) {
  Show();
  const size_t before = m_sim.Received().size();
  // The third argument selects the test-invoice mode, in which the login succeeds once the
  // collector has answered the handshake.
  EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", true), LoginFlow::OkResult::LoggedIn);
  EXPECT_TRUE(m_state.taxpayer.ReaderLinked);
  EXPECT_EQ(m_taxSim.VerifiedSessions(), 0u);
  std::vector<uint8_t> commands;
  const auto received = m_sim.Received();
  // Starts at the count taken after Show, so requests made while the form was opening do not enter
  // the check.
  for (size_t i = before; i < received.size(); ++i) commands.push_back(received[i].cmd);
  for (uint8_t cmd : commands) EXPECT_NE(cmd, 0x4A) << "no version read in test mode";
}

TEST_F(LoginFlowTest, FailedHandshakeLeavesTheCollectorUnlinked) {
  Show();
  // Command 0x00 is the handshake. One error answer is enough to end the connection attempt, and
  // the OK click reports ConnectFailed.
  m_sim.Push(Script{.cmd = 0x00, .reply = Reply::Er(0x00010000)});
  EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", false), LoginFlow::OkResult::ConnectFailed);
  EXPECT_FALSE(m_state.taxpayer.ReaderLinked);
  // Only the beginning is compared, so whatever follows the handshake text is left open.
  EXPECT_EQ(m_view.LastInfo().rfind(base::text::Gbk("握手失败..."), 0), 0u);
}

// A replaced or uninitialised collector cannot give its card data; the
// backup still runs (it is what restores such a collector), and the login
// then ends without any server work.
TEST_F(LoginFlowTest, FailedCardReadStillBacksUpAndEndsWithoutServerWork) {
  Show();
  // 0x60 is the card read. It is refused once, after the handshake has gone through, so the
  // collector is linked but its card data is missing.
  m_sim.Push(Script{.cmd = 0x60, .reply = Reply::Er(0x00B80000)});
  EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", false), LoginFlow::OkResult::LoggedIn) << m_view.LastInfo();
  EXPECT_EQ(m_services.backups, 1);
  EXPECT_TRUE(m_taxSim.Received().empty()) << "no verification without the card's data";
  EXPECT_FALSE(m_state.server.IdentityChecked);
  EXPECT_EQ(m_services.uploads, 0);
  EXPECT_EQ(m_services.saved, 0u);
  // The progress line for connecting to the server must not appear either, so the user is not told
  // of a step that was skipped.
  for (const std::string& info : m_view.infos) EXPECT_NE(info, base::text::Gbk("开始连接服务器...40%"));
}

TEST_F(LoginFlowTest, FailedBackupStopsTheLoginEvenWhenTheCardReadFailed) {
  Show();
  // The same card error as in the test above ends in ConnectFailed here: the result of the backup
  // outweighs the tolerated card failure.
  m_services.backup = [](LoginView&) { return false; };
  m_sim.Push(Script{.cmd = 0x60, .reply = Reply::Er(0x00B80000)});
  EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", false), LoginFlow::OkResult::ConnectFailed);
  EXPECT_EQ(m_services.backups, 1);
}

// The program's own backup on an uninitialised collector whose card cannot
// be read: the login reaches the new-machine offer.
TEST_F(LoginFlowTest, UninitialisedCollectorWithoutCardDataReachesTheNewMachineOffer) {
  m_settings.Write(settings::kBackupDir, (m_dir.Path() / "bak").string());
  // Opened and closed once, so that a backup database lies at the template path before the backup
  // needs it.
  ASSERT_EQ(m_dm.ConnectBackupDb(BackupTemplatePath(m_dir.Path().string())), db::kDbOk);
  m_dm.CloseBackupDb();
  RecordingSessionUi sessionUi;
  CollectorSession session(m_dm, m_state, sessionUi);
  UBakData bak(m_dm, sessionUi, session, m_dir.Path().string());
  // Runs the program's own backup in place of the default success. The lambda refers to locals of
  // this test, so it may be called only before the test returns.
  m_services.backup = [&bak](LoginView&) { return bak.BackupMacInfo(nullptr); };
  Show();
  ASSERT_EQ(SetCommType(0), 0);
  ASSERT_TRUE(InitReader(1));
  std::string block;
  // The collector's real answer serves as the pattern: one byte is changed and the rest stays
  // valid, so the flag alone sends the login another way.
  ASSERT_EQ(GetMacInfo(block), 0);
  std::string bytes;
  ASSERT_TRUE(base::text::HexToBytes(block, bytes));
  bytes[8] = '\0';  // the initialisation flag of an uninitialised collector
  m_sim.Push(Script{.cmd = 0x60, .reply = Reply::Er(0x00B80000)});
  // Command 0x20 returns the machine block. The changed copy is the answer to the backup's read,
  // while the simulator itself stays initialised.
  m_sim.Push(Script{.cmd = 0x20, .reply = Reply::Ok(bytes)});
  // The recorder answers No to the offer, so the backup fails and the login stops. Nothing has
  // gone to the tax server by then.
  EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", false), LoginFlow::OkResult::ConnectFailed);
  ASSERT_EQ(sessionUi.questions.size(), 1u);
  EXPECT_EQ(sessionUi.questions[0], base::text::Gbk("您确认该机器是尚未使用的新机，并现在开始初始化么？？？"));
  EXPECT_TRUE(m_taxSim.Received().empty());
}

TEST_F(LoginFlowTest, FirstUsbAdapterReplacesTheDeliveredPortOne) {
  const struct {
    const char* configured;
    const char* listed;
    const char* port;
  } kCases[] = {{"1", "COM5", "5"}, {"3", "COM5", "3"}, {"1", "com1", "1"}};
  // Port 1 is the delivered value and gives way to the first adapter found, so COM5 makes it 5. A
  // port set to 3 is kept, and "com1" in small letters still yields 1.
  m_services.ports = {};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.configured) + " " + c.listed);
    m_settings.Write(settings::kCommPort, c.configured);
    m_state.taxpayer.ComPortNo = c.configured;
    m_services.ports = {c.listed};
    // The result is ignored: no collector is simulated behind ports 3 and 5, and the choice of the
    // port is made before the attempt can fail.
    m_flow.ConnectCollector();
    EXPECT_EQ(m_state.taxpayer.ComPortNo, c.port);
    EXPECT_EQ(m_settings.Read(settings::kCommPort), c.port);
  }
}

TEST_F(LoginFlowTest, UnfinishedFirmwareUpgradeIsRepeatedFirstWhenItCanBe) {
  // 0 marks the last firmware upgrade as not finished. The connection then shows the box and
  // starts the upgrade once.
  m_settings.Write(settings::kUpdateSuccess, 0);
  Show();
  m_flow.ConnectCollector();
  EXPECT_EQ(m_services.upgrades, 1);
  ASSERT_FALSE(m_view.boxes.empty());
  EXPECT_EQ(m_view.boxes[0].text,
            base::text::Gbk("采集器软件上次升级未成功。 \r系统将自动进入升级界面，请勿切断采集器的电源！"));
}

// Without a firmware upgrade in the build the box would promise one and come
// back at every login: the login goes on instead.
TEST_F(LoginFlowTest, UnfinishedFirmwareUpgradeWithoutAnUpgraderShowsNoBox) {
  m_settings.Write(settings::kUpdateSuccess, 0);
  m_services.hasFirmwareUpgrade = false;
  RegisterCard();
  Show();
  EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", false), LoginFlow::OkResult::LoggedIn) << m_view.LastInfo();
  EXPECT_EQ(m_services.upgrades, 0);
  EXPECT_TRUE(m_view.boxes.empty());
}

TEST(DetailPending, TwoDaysByTheCollectorClockMakeDetailsPending) {
  // A quarter day is exact in binary, so adding 2.0 gives a difference of exactly two days and the
  // boundary case does not hang on rounding.
  const double issued = 45000.25;
  const struct {
    double ageDays;
    // The limit is inclusive: 2.0 days is pending, while 1.99999 days, a little under one second
    // short, is not.
    bool isPending;
  } kCases[] = {{0, false}, {1.9, false}, {1.99999, false}, {2.0, true}, {2.5, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ageDays);
    EXPECT_EQ(IsDetailPending(issued + c.ageDays, issued), c.isPending);
  }
}

class UndeclaredInvoicesTest : public LoginFlowTest {
 protected:
  // One invoice issued on the initialised collector and one in the main
  // database; the tax server does not know the card, so the verification
  // fails.
  TDateTime IssueOne() {
    // EXPECT is used here because gtest's ASSERT macros return without a value and so cannot stand
    // in a function that returns one.
    EXPECT_EQ(SetCommType(0), 0);
    EXPECT_TRUE(InitReader(1));
    const TrecordIn in = k7test::RecordInBuilder()
                             .Line(k7test::LineBuilder("Paper", "100"))
                             .Set(&TrecordIn::UserDTLNO, "1")
                             .Set(&TrecordIn::Customer, "C")
                             .Set(&TrecordIn::UserName, "admin")
                             .Set(&TrecordIn::IssueFlag, "0")
                             .Build();
    TrecordOut out;
    EXPECT_EQ(WriteRecord(in, out), 0);
    TInvDatas list;
    EXPECT_EQ(GetNotRepInv(list), 0);
    EXPECT_FALSE(list.Items.empty());
    // Gives the collector's own issue time, from which tests place the clock. An empty list has
    // already failed above and yields 0 instead of reading a missing element.
    return list.Items.empty() ? 0 : list.Items.front().InvDateTime;
  }
  void StoreOneInMain() {
    // One row is enough to make the main database count as filled, which turns off storing the
    // collector's invoices at login.
    EXPECT_EQ(m_dm.ExeSQL("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type) VALUES ('1', '00000001', 1)"), 1);
  }
};

TEST_F(UndeclaredInvoicesTest, FailedVerificationCollectsAndMarksOldDetails) {
  const struct {
    double clockAfterDays;
    bool isPending;
  } kCases[] = {{3.0, true}, {0.5, false}};
  // The same invoice serves both passes; moving the collector's clock to 3 days or half a day
  // after its issue is what makes it old or recent.
  const TDateTime issued = IssueOne();
  StoreOneInMain();
  Show();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.clockAfterDays);
    m_state.invoice.DetailsPending = false;
    m_services.saved = 0;
    ASSERT_EQ(SetDateTime(issued + c.clockAfterDays), 0);
    // The failed verification does not stop the login. It leads to the undeclared invoices being
    // checked for their age instead of being uploaded.
    EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", false), LoginFlow::OkResult::LoggedIn) << m_view.LastInfo();
    EXPECT_FALSE(m_state.server.IdentityChecked);
    EXPECT_EQ(m_state.invoice.DetailsPending, c.isPending);
    EXPECT_EQ(m_services.saved, 0u) << "a main database that holds invoices stores nothing at login";
    EXPECT_EQ(m_services.uploads, 0);
  }
}

TEST_F(UndeclaredInvoicesTest, EmptyMainDatabaseStoresTheUnverifiedInvoices) {
  IssueOne();
  TInvDatas unverified;
  // Read before the login as the list to expect. The comparison then goes by number and code, in
  // the same order.
  ASSERT_EQ(GetNotYJData(unverified), 0);
  ASSERT_FALSE(unverified.Items.empty());
  Show();
  EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", false), LoginFlow::OkResult::LoggedIn) << m_view.LastInfo();
  EXPECT_FALSE(m_state.server.IdentityChecked);
  ASSERT_EQ(m_services.savedLists.size(), 1u);
  ASSERT_EQ(m_services.savedLists[0].Items.size(), unverified.Items.size());
  for (size_t i = 0; i < unverified.Items.size(); ++i) {
    EXPECT_EQ(m_services.savedLists[0].Items[i].InvNo, unverified.Items[i].InvNo);
    EXPECT_EQ(m_services.savedLists[0].Items[i].InvCode, unverified.Items[i].InvCode);
  }
  EXPECT_FALSE(m_state.invoice.DetailsPending) << "only the undeclared list decides on a pending upload";
}

// A store of the unverified invoices that failed (the backup database
// refused them) used to let the login go on as if they were kept.
TEST_F(UndeclaredInvoicesTest, FailedStoreOfTheUnverifiedInvoicesStopsTheLogin) {
  // The main database is left empty on purpose, since only then does the login try to store the
  // invoices.
  IssueOne();
  m_services.isSaveOk = false;
  Show();
  EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", false), LoginFlow::OkResult::ConnectFailed) << m_view.LastInfo();
  // One attempt was made and not repeated; the login ends there, before any upload.
  EXPECT_EQ(m_services.savedLists.size(), 1u);
  EXPECT_EQ(m_services.uploads, 0);
}

// An export invoice whose extended-part date the collector holds as no date
// is stored at login with that date empty; it used to fail the whole
// read-back, so none of the collector's invoices was stored.
TEST_F(UndeclaredInvoicesTest, ExportDateThatIsNoDateLeavesItEmptyAndTheInvoicesAreStored) {
  // Changed on the simulator first and then read through the library, because the library issues
  // by the trade type it last read.
  m_sim.State()->tradeTypeByte = 0x44;  // export goods, extended layout
  EXPECT_EQ(SetCommType(0), 0);
  EXPECT_TRUE(InitReader(1));
  uint8_t tradeType = 0;
  ASSERT_EQ(GetTradeType(tradeType), 0);
  const TrecordIn in = k7test::RecordInBuilder()
                           .Line(k7test::LineBuilder("Paper", "100"))
                           .Set(&TrecordIn::UserDTLNO, "1")
                           .Set(&TrecordIn::Customer, "C")
                           .Set(&TrecordIn::UserName, "admin")
                           .Set(&TrecordIn::RQ, "2024/03/09")
                           .Set(&TrecordIn::YBF, "0")
                           .Set(&TrecordIn::IssueFlag, "0")
                           .Build();
  TrecordOut out;
  ASSERT_EQ(WriteRecord(in, out), 0);
  {
    const auto state = m_sim.State();
    // The invoice was issued with a valid date, so the bad one has to be planted afterwards. The
    // body is encoded from the fields and must be built again for the change to reach a read-back.
    for (k7sim::SimInvoice& inv : state->taxControl.invoices) {
      ASSERT_TRUE(inv.fields.hasExt);
      // The date is four BCD bytes: 20 24 for the year, then month and day.
      inv.fields.head["RQ"] = std::string("\x20\x24\x13\x01", 4);  // month 13
      inv.body = k7sim::EncodeIssueBody(inv.fields);
    }
  }
  Show();
  EXPECT_EQ(m_flow.BtnOKClick("admin", "580317", false), LoginFlow::OkResult::LoggedIn) << m_view.LastInfo();
  ASSERT_EQ(m_services.savedLists.size(), 1u);
  ASSERT_EQ(m_services.savedLists[0].Items.size(), 1u);
  EXPECT_EQ(m_services.savedLists[0].Items[0].RQ, "");
  // Compared as numbers, so leading zeros in either text make no difference.
  EXPECT_EQ(std::stoul(m_services.savedLists[0].Items[0].InvNo), std::stoul(out.InvNo));
  // The library keeps the trade type it read: the tests after this one
  // issue under trade type 0 again.
  m_sim.State()->tradeTypeByte = 0;
  ASSERT_EQ(GetTradeType(tradeType), 0);
}

}  // namespace
