/*
 * Takes a taxpayer from the serial collector to a HID collector in three steps and checks what
 * each leaves behind. InitComDevice registers the taxpayer on the serial side, ImportHid brings
 * the HID collector's block into line with it, and ClearCom clears the serial collector and
 * returns to step one. The step is stored in the settings under the data root, so tests can start
 * at a later one by writing it. A step that fails must leave that number as it was, and the fault
 * tests check this together with the status text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "FakeHid.h"
#include "TempDir.h"
#include "config/Settings.h"
#include "data/SystemValues.h"
#include "device/InitMacFlow.h"
#include "device/UserInfoFlow.h"
#include "session/CommonSession.h"
#include "session/UBakData.h"

using base::config::kUserFileName;
using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using namespace desk;
using k7sim::Reply;
using k7sim::Script;
using k7test::FakeChangeServer;
using k7test::FakeDeviceUi;

// The serial collector of the session fixture and, behind the HID bus, a
// second collector fresh from the factory that knows the same card.
class InitMacTest : public k7test::SessionTest {
 public:
  // Public because the lambdas in the fault table are not members and could not reach the
  // protected fixture state.
  k7sim::CollectorSim& Sim() { return *m_sim; }
  void SetCancelChoice() { m_isChoiceCancelled = true; }

 protected:
  void SetUp() override {
    k7test::SessionTest::SetUp();
    m_state.taxpayer.CollectorCommType = 0;     // the login found the serial collector
    m_serial()->taxControl.registered = false;  // a taxpayer not yet registered
    // The HID simulator gets a default tax control state, so anything found there later was put
    // there by the flow.
    k7sim::SimDevice& blank = m_hidSim.Device();
    blank.taxControl = k7sim::SimTaxControlState{};
    k7sim::PlugFakeHid(m_bus);
    ASSERT_EQ(m_dm->ConnectBackupDb(BackupTemplatePath(m_dataRoot)), 0);
    m_dm->CloseBackupDb();
    // This single product is the witness for the catalogue: it must be gone after a successful
    // first step and still there after a failed one.
    ASSERT_EQ(m_dm->ExeSQL("Insert Into Product_Item (Product_NO, Product_Name) Values ('P1', 'x')"), 1);
    m_session = std::make_unique<CollectorSession>(*m_dm, m_state, m_ui);
    m_bak = std::make_unique<UBakData>(*m_dm, m_ui, *m_session, m_dataRoot);
    m_flow = std::make_unique<InitMacFlow>(*m_dm, m_state, m_dev, *m_bak, m_dataRoot);
    // The trade-type choice answers OK; the taxpayer form reads and stores
    // as the real one does.
    m_dev.onForm = [this](const std::string& name) {
      if (name == "TFrm_userInfo") {
        UserInfoFlow info(*m_dm, m_state, m_dev, m_server);
        UserInfoView view;
        info.Show(view);
        info.Close();
      }
      if (name == "TFrm_SelectType") return !m_isChoiceCancelled;
      return name == "TFrm_userInfo";
    };
  }

  void TearDown() override {
    // The link type and the plugged bus are set outside this object, so both are put back for the
    // next test. Unplugging here also comes before m_bus and m_hidSim are destroyed as members.
    SetCommType(0);
    k7sim::PlugFakeHid(nullptr);
    k7test::SessionTest::TearDown();
  }

  // Each use here is a temporary that is gone at the end of its statement, so no handle on the
  // state is held while the flow talks to the simulator.
  k7sim::Locked<k7sim::SimDevice> m_serial() { return m_sim->State(); }

  size_t Count(k7sim::CollectorSim& sim, uint8_t cmd) const {
    size_t n = 0;
    for (const k7sim::Request& r : sim.Received()) n += r.cmd == cmd;
    return n;
  }
  // The query's return value serves as the row count: 1 after SetUp's insert, 0 once the catalogue
  // has been emptied.
  int Products() {
    db::RowSet rows;
    return m_dm->ADOConnect().Query("Select Product_NO From Product_Item", {}, rows);
  }
  // Builds a new Settings object each time, so it shows what was really stored and can disagree
  // with the step the flow holds in memory.
  int StoredStep() { return Settings(m_dataRoot).Read(settings::kInitStep); }
  std::vector<std::string> Texts() const { return m_dev.Texts(); }

  k7sim::CollectorSim m_hidSim;
  // Built on m_hidSim and therefore declared after it; members are destroyed in reverse order, so
  // the simulator goes last of the two. The same holds for the session, backup and flow below.
  std::shared_ptr<k7sim::FakeHidBus> m_bus = std::make_shared<k7sim::FakeHidBus>(m_hidSim);
  FakeDeviceUi m_dev;
  FakeChangeServer m_server;
  std::unique_ptr<CollectorSession> m_session;
  std::unique_ptr<UBakData> m_bak;
  std::unique_ptr<InitMacFlow> m_flow;
  bool m_isChoiceCancelled = false;
};

// "0960" reads as 09, 6 and 0, and the leading zero drops out because the first pair is a number.
// Digits after the fourth are ignored, as the ten-digit case shows.
TEST(CollectorVersionText, FirstTwoDigitsAsANumberThenTheOtherTwo) {
  EXPECT_EQ(CollectorVersionText("1100"), "11.0.0");
  EXPECT_EQ(CollectorVersionText("0960"), "9.6.0");
  EXPECT_EQ(CollectorVersionText("1160000000"), "11.6.0");
}

TEST_F(InitMacTest, AMissingStepKeyEnablesTheFirstStep) { EXPECT_EQ(m_flow->Show(), 1); }

TEST_F(InitMacTest, ThreeStepsMoveTheTaxpayerToTheHidCollector) {
  ASSERT_EQ(m_flow->Show(), 1);
  // One yes for the one question each step asks; it is set again before every step.
  m_dev.answers = {true};
  m_flow->InitComDevice();
  ASSERT_EQ(m_flow->Step(), 2) << base::text::GbkToUtf8(m_flow->Info());
  EXPECT_EQ(StoredStep(), 2);
  EXPECT_TRUE(m_serial()->taxControl.registered);
  EXPECT_EQ(Products(), 0) << "a new taxpayer starts with an empty catalogue";
  EXPECT_EQ(m_dev.forms, (std::vector<std::string>{"TFrm_SelectType", "TFrm_userInfo"}));
  EXPECT_EQ(Texts(), std::vector<std::string>{"初始化操作成功！"});
  EXPECT_EQ(m_dev.questions.at(0).find("COM采集器软件当前版本是 《 11.6.0 》") != std::string::npos, true);
  UserInfoRow row;
  ASSERT_EQ(SystemValues(*m_dm).ReadUserInfo(row), 1);
  EXPECT_EQ(row.Tax_NO, "110105600000001");

  // The HID collector knows nothing yet: its block says "not initialised".
  std::string serialBlock = m_serial()->macInfo;
  ASSERT_FALSE(serialBlock.empty());
  std::string blankBlock = serialBlock;
  // The two blocks now differ in this byte alone, so the later comparison with serialBlock shows
  // that the import brought it over.
  blankBlock[8] = '\0';
  m_hidSim.Device().macInfo = blankBlock;

  m_dev.answers = {true};
  m_flow->ImportHid();
  ASSERT_EQ(m_flow->Step(), 3) << base::text::GbkToUtf8(m_flow->Info());
  EXPECT_EQ(StoredStep(), 3);
  EXPECT_EQ(m_hidSim.Device().macInfo, serialBlock);
  EXPECT_FALSE(m_state.window.HidImportPending);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"初始化操作成功！", "初始化操作成功！"}));
  // The login's serial link is set back.
  const size_t handshakes = m_serial()->handshakes;
  EXPECT_EQ(Handshake(), 0);
  EXPECT_EQ(m_serial()->handshakes, handshakes + 1);

  m_dev.answers = {true};
  m_flow->ClearCom();
  EXPECT_EQ(m_flow->Step(), 1);
  EXPECT_EQ(StoredStep(), 1);
  EXPECT_EQ(base::text::GbkToUtf8(m_flow->Info()), "设置机器号成功,机器号000000000001");
  // Sixteen digits are packed two to a byte, giving eight bytes. The explicit length is needed
  // because the first is already zero.
  EXPECT_EQ(m_serial()->macNo, std::string("\x00\x00\x00\x00\x00\x00\x00\x01", 8)) << "sixteen characters sent";
  EXPECT_FALSE(m_serial()->taxControl.registered) << "the serial collector is cleared";
}

// One way to make the first step fail. The arrange function runs after SetUp and before Show, and
// it can change the simulator or the fixture's answers.
struct StepOneFault {
  const char* name;
  std::function<void(InitMacTest&)> arrange;
  const char* info;  // UTF-8, what the status text begins with
};

// InitMacTest already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class StepOneFaultTest : public InitMacTest, public ::testing::WithParamInterface<StepOneFault> {};

TEST_P(StepOneFaultTest, LeavesTheStepAndTheCatalogue) {
  GetParam().arrange(*this);
  m_flow->Show();
  m_dev.answers = {true};
  m_flow->InitComDevice();
  EXPECT_EQ(m_flow->Step(), 1);
  EXPECT_EQ(StoredStep(), 1);
  EXPECT_EQ(base::text::GbkToUtf8(m_flow->Info()).rfind(GetParam().info, 0), 0u)
      << base::text::GbkToUtf8(m_flow->Info());
  // Shows the order inside the step: the catalogue may be emptied only once the points where these
  // faults strike are passed.
  EXPECT_EQ(Products(), 1) << "the catalogue is kept";
  EXPECT_FALSE(m_state.window.InitInProgress);
  for (const std::string& t : Texts()) EXPECT_NE(t, "初始化操作成功！");
  EXPECT_EQ(std::count(m_dev.forms.begin(), m_dev.forms.end(), "TFrm_userInfo"), 0);
  if (m_isChoiceCancelled) {
    EXPECT_EQ(Count(*m_sim, 0x30), 0u) << "nothing is written to the card";
  }
}

// The case names become the end of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, StepOneFaultTest,
    ::testing::Values(
        StepOneFault{"NoUserCard", [](InitMacTest& t) { t.Sim().State()->taxControl.userCardPresent = false; },
                     "请插入用户卡"},
        StepOneFault{"FailedBackup",
                     [](InitMacTest& t) { t.Sim().Push(Script{.cmd = 0x20, .reply = Reply::Er(0x00370000)}); },
                     "备份机器信息失败，获取机器信息失败..."},
        StepOneFault{"TradeTypeCancelled",
                     [](InitMacTest& t) {
                       // The choice is cancelled: nothing reaches the card.
                       t.SetCancelChoice();
                     },
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InitMacTest, StepThreeWithoutItsOwnSerialLinkClearsNothing) {
  // Written directly so the test starts at the third step without running the first two; Show then
  // reads it.
  Settings(m_dataRoot).Write(settings::kInitStep, 3);
  ::setenv("K7_COM3", "/nonexistent/tty", 1);
  // The flags another link left behind do not count.
  m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
  ASSERT_EQ(m_flow->Show(), 3);
  m_dev.answers = {true};
  m_flow->ClearCom();
  EXPECT_EQ(Count(*m_sim, 0xA1), 0u);
  // The link is tried before the question, so a failed link means the operator is not asked to
  // confirm anything.
  EXPECT_TRUE(m_dev.questions.empty());
  EXPECT_EQ(m_flow->Step(), 3);
  EXPECT_EQ(StoredStep(), 3);
  EXPECT_EQ(base::text::GbkToUtf8(m_flow->Info()), "串口3初始化失败");
}

TEST_F(InitMacTest, StepThreeRefusedKeepsTheStep) {
  Settings(m_dataRoot).Write(settings::kInitStep, 3);
  // The collector answers the clearing command with an error, and the stored step must stay 3 so
  // that the step can be run again.
  m_sim->Push(Script{.cmd = 0xA1, .reply = Reply::Er(0x00370000)});
  m_flow->Show();
  m_dev.answers = {true};
  m_flow->ClearCom();
  EXPECT_EQ(StoredStep(), 3);
  EXPECT_EQ(base::text::GbkToUtf8(m_flow->Info()).rfind("设置机器号失败:", 0), 0u);
}

TEST_F(InitMacTest, AStepThatCannotBeStoredIsToldAndNotReportedDone) {
  k7test::TempDir other;
  // The settings file's name is taken by a folder: no process can replace it.
  std::filesystem::create_directories(other.Path() / kUserFileName);
  // Only the settings root differs from the fixture's flow; database, session state and backup are
  // shared with it.
  InitMacFlow flow(*m_dm, m_state, m_dev, *m_bak, other.Path().string() + "/");
  flow.Show();
  m_dev.answers = {true};
  flow.ClearCom();
  const std::string info = base::text::GbkToUtf8(flow.Info());
  EXPECT_NE(info.find("初始化步骤无法写入用户文件UserFile.ini"), std::string::npos) << info;
  // The status text must not claim success even in part, since the step number was not saved.
  EXPECT_EQ(info.find("成功"), std::string::npos) << info;
  // The failure must also reach the operator as a message, not only stand in the status text.
  bool isTold = false;
  for (const std::string& text : Texts()) isTold |= text.find("初始化步骤无法写入用户文件") != std::string::npos;
  EXPECT_TRUE(isTold);
}

}  // namespace
