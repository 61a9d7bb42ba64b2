// The rules of the link and port dialogs, the network type and the about
// box's texts, with the collector simulator answering on a pty.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "SettingsFixture.h"
#include "SimDevice.h"
#include "settings/SettingsFlow.h"

namespace {

using k7test::At;
using k7test::SimAt;

// The stored number is looked up by port name, not used as an index: "3" finds COM3 at index 1 and
// "12" finds COM12 at index 2. A port is still chosen when HID disables the box.
TEST(CommSetStart, LinkKindAndPortFromTheSettings) {
  const std::vector<std::string> ports = {"COM1", "COM3", "COM12"};
  const struct {
    int commType;
    std::string commPort;
    std::vector<std::string> ports;
    int linkIndex;
    bool isPortEnabled;
    int portIndex;
  } cases[] = {
      {99, "1", ports, 1, false, 0},  // never detected: HID, the port box disabled
      {1, "3", ports, 1, false, 1},  {0, "3", ports, 0, true, 1},
      {0, "12", ports, 0, true, 2},  {0, "7", ports, 0, true, -1},  // not in the list: none
      {0, "1", ports, 0, true, 0},                                  // the default: the first port
      {0, "1", {}, 0, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.commType) + " " + c.commPort);
    const desk::CommSetView view = desk::CommSetStart(c.ports, c.commType, c.commPort);
    EXPECT_EQ(view.linkIndex, c.linkIndex);
    EXPECT_EQ(view.isPortEnabled, c.isPortEnabled);
    EXPECT_EQ(view.portIndex, c.portIndex);
  }
  // The other dialog looks ports up the same way but takes no link type; a port missing from the
  // list gives -1.
  EXPECT_EQ(desk::IniPortStart(ports, "7"), -1);
  EXPECT_EQ(desk::IniPortStart(ports, "3"), 1);
}

// Text that is no number yields 0 instead of an error. COMx1 ends in a digit and still counts as
// 0, so digits are not picked out of the middle.
TEST(PortNumber, EmptyOrNonNumericCountsAsPortZero) {
  EXPECT_EQ(desk::PortNumberValue(desk::PortNumberText("", 2, false)), 0);
  EXPECT_EQ(desk::PortNumberValue(desk::PortNumberText("COM", 3, true)), 0);
  EXPECT_EQ(desk::PortNumberValue(desk::PortNumberText("COMx1", 3, true)), 0);
  EXPECT_EQ(desk::PortNumberValue(desk::PortNumberText("COM7", 2, false)), 7);
}

using CommSetTest = k7test::SettingsFixture;

// The two dialogs keep a different number of digits: COM123 is stored as 123 by the first and as
// 12 by the second. COM12 alone would not show the difference.
TEST_F(CommSetTest, PortNumberStoredByEachDialog) {
  const struct {
    const char* port;
    const char* commSet;
    const char* iniPort;
  } cases[] = {{"COM12", "12", "12"}, {"COM123", "123", "12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    ASSERT_EQ(desk::CommSetApply(0, c.port, m_state.taxpayer, m_settings, m_ui), desk::DialogEnd::Close)
        << m_ui.status << " " << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
    EXPECT_EQ(m_settings.Read(base::config::settings::kCommPort), c.commSet);
    EXPECT_EQ(m_settings.Read(base::config::settings::kCommType), 0);
    // Overwrites what CommSetApply stored, so the last check proves that IniPortApply wrote the
    // port itself.
    m_settings.Write(base::config::settings::kCommPort, "1");
    desk::IniPortDeps deps;
    deps.ReadTradeType = [](uint8_t& t) {
      t = 3;
      return 0;
    };
    k7test::FakeClock clock;
    // Turns Unix seconds into a TDateTime: 86400 seconds make a day, and 25569 is the day number
    // of 1970-01-01. For example, 129600 seconds are 1.5 days and give 25570.5. The computer's
    // clock thus agrees with the collector's, and no server has to be given in deps.
    clock.now = k7sim::CollectorNow(*m_collector.State()).time_since_epoch().count() / 86400.0 + 25569.0;
    deps.Clock = &clock;
    desk::IniPortApply(c.port, m_state.taxpayer, m_settings, m_ui, deps);
    EXPECT_EQ(m_settings.Read(base::config::settings::kCommPort), c.iniPort);
  }
}

TEST_F(CommSetTest, HandshakeAnsweredZeroLinksAndCloses) {
  // Starts as false, so the true checked below can come only from the handshake.
  m_state.taxpayer.ReaderLinked = false;
  EXPECT_EQ(desk::CommSetApply(0, "COM12", m_state.taxpayer, m_settings, m_ui), desk::DialogEnd::Close);
  EXPECT_TRUE(m_state.taxpayer.ReaderOpened);
  EXPECT_TRUE(m_state.taxpayer.ReaderLinked);
  EXPECT_EQ(m_state.taxpayer.CollectorCommType, 0);
  EXPECT_EQ(m_ui.status, "通信端口初始化成功...");
  EXPECT_TRUE(m_ui.warnings.empty());
}

TEST_F(CommSetTest, FailedHandshakeLeavesTheReaderUnlinkedAndTheDialogOpen) {
  // Starts as true, so the test shows that a refused handshake also clears an earlier link.
  m_state.taxpayer.ReaderLinked = true;
  k7sim::Script refuse;
  // The script waits for a request with this command and is used up by it; requests with other
  // commands pass it by.
  refuse.cmd = 0x00;
  refuse.reply = k7sim::Reply::Er(0x00340000);
  m_collector.Push(refuse);
  EXPECT_EQ(desk::CommSetApply(0, "COM12", m_state.taxpayer, m_settings, m_ui), desk::DialogEnd::StayOpen);
  // Opened and linked are separate states: the port did open, and only the handshake on it failed.
  EXPECT_TRUE(m_state.taxpayer.ReaderOpened);
  EXPECT_FALSE(m_state.taxpayer.ReaderLinked);
  EXPECT_EQ(m_ui.warnings.size(), 1u);
}

TEST_F(CommSetTest, PortThatDoesNotOpenWritesNoSettings) {
  m_settings.Write(base::config::settings::kCommPort, "12");
  // The fixture gives a device to COM12 alone, so opening COM5 fails before a handshake can take
  // place.
  EXPECT_EQ(desk::CommSetApply(0, "COM5", m_state.taxpayer, m_settings, m_ui), desk::DialogEnd::StayOpen);
  EXPECT_FALSE(m_state.taxpayer.ReaderOpened);
  EXPECT_EQ(m_ui.status, "串口COM5初始化失败...");
  EXPECT_EQ(m_settings.Read(base::config::settings::kCommPort), "12");
  // 99 is what an unwritten type reads as, so this shows that the failed attempt stored no link
  // kind. The port is checked against the 12 written above.
  EXPECT_EQ(m_settings.Read(base::config::settings::kCommType), 99);
}

// A settings file that cannot be written: its name is taken by a folder, so
// that even a process allowed everything cannot replace it.
base::config::Settings UnwritableSettings(const k7test::TempDir& dir) {
  std::filesystem::create_directories(dir.Path() / base::config::kUserFileName);
  return base::config::Settings(dir.Path().string() + "/");
}

TEST_F(CommSetTest, PortDialogsWhoseSettingsCannotBeWrittenSayItAndStayOpen) {
  k7test::TempDir other;
  base::config::Settings unwritable = UnwritableSettings(other);
  // Checks the premise first: if this write went through, the dialogs below would have no failure
  // to report.
  ASSERT_FALSE(unwritable.Write(base::config::settings::kCommPort, "12"));
  desk::IniPortDeps deps;
  deps.ReadTradeType = [](uint8_t& t) {
    t = 3;
    return 0;
  };
  const struct {
    const char* name;
    std::function<desk::DialogEnd()> apply;
  } dialogs[] = {
      {"TFrm_CommSet", [&] { return desk::CommSetApply(0, "COM12", m_state.taxpayer, unwritable, m_ui); }},
      {"TFrm_IniPort", [&] { return desk::IniPortApply("COM12", m_state.taxpayer, unwritable, m_ui, deps); }},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.name);
    // Warnings pile up in the recorder. Without a fresh one, the second dialog would find two and
    // fail the count of one.
    m_ui = {};
    // Set by hand so that the false at the end proves the dialog gave the reader up after the
    // failed write.
    m_state.taxpayer.ReaderOpened = true;
    EXPECT_EQ(d.apply(), desk::DialogEnd::StayOpen);
    ASSERT_EQ(m_ui.warnings.size(), 1u);
    EXPECT_NE(m_ui.warnings[0].find("无法写入用户文件"), std::string::npos) << m_ui.warnings[0];
    // The port itself answers here, so the status must not announce success when the choice could
    // not be stored.
    EXPECT_EQ(m_ui.status.find("成功"), std::string::npos) << m_ui.status;
    EXPECT_FALSE(m_state.taxpayer.ReaderOpened);
  }
}

// Runs the port dialog with its three time sources under the test's control: HoldClock sets the
// collector's, m_clock.now the computer's and m_server.time the server's. A server time left at 0
// stands for a server that does not answer.
class IniPortClockTest : public k7test::SettingsFixture {
 protected:
  desk::DialogEnd Apply() {
    desk::IniPortDeps deps;
    // Answers the trade type query with a fixed 3 and status 0, which the first test finds again
    // in CurTradeType.
    deps.ReadTradeType = [](uint8_t& t) {
      t = 3;
      return 0;
    };
    deps.Business = &m_server;
    deps.Clock = &m_clock;
    return desk::IniPortApply("COM12", m_state.taxpayer, m_settings, m_ui, deps);
  }
  k7test::FakeClock m_clock;
  k7test::ClockServer m_server;
};

// The clocks show 09:00 and 17:00 of the same day. Only the dates are compared, so eight hours
// apart still counts as equal and the server is left alone.
TEST_F(IniPortClockTest, EqualDatesCloseWithoutAskingTheServer) {
  k7sim::HoldClock(*m_collector.State(), SimAt(2026, 12, 16, 9));
  m_clock.now = At(2026, 12, 16, 17);
  EXPECT_EQ(Apply(), desk::DialogEnd::Close);
  EXPECT_EQ(m_server.asked, 0);
  EXPECT_EQ(m_state.taxpayer.CurTradeType, 3);
  EXPECT_EQ(m_state.taxpayer.CollectorVersion.substr(0, 4), "1160");
  EXPECT_EQ(m_ui.endings, 0);
}

// The collector is six days behind, so the server is asked and its time goes to both the computer
// and the collector.
TEST_F(IniPortClockTest, ServerTimeSetsBothClocks) {
  k7sim::HoldClock(*m_collector.State(), SimAt(2026, 12, 10, 9));
  m_clock.now = At(2026, 12, 16, 17);
  m_server.time = At(2026, 12, 16, 17, 30);
  EXPECT_EQ(Apply(), desk::DialogEnd::Close);
  ASSERT_EQ(m_clock.setTo.size(), 1u);
  // FakeClock refuses the new time, yet the dialog closed and the program was not ended: a
  // computer clock that cannot be set does not stop the flow.
  EXPECT_DOUBLE_EQ(m_clock.setTo[0], m_server.time);
  TDateTime collector = 0;
  // Reads the date back over the link, which shows that the collector really took the new time.
  // Only the day is compared, not the hour.
  ASSERT_EQ(GetDateTime(collector), 0);
  EXPECT_EQ(base::time::DateText(collector), "2026/12/16");
  EXPECT_EQ(m_ui.endings, 0);
}

TEST_F(IniPortClockTest, NoServerTimeEndsTheProgramAfterItsMessage) {
  k7sim::HoldClock(*m_collector.State(), SimAt(2026, 12, 10, 9));
  m_clock.now = At(2026, 12, 16, 17);
  // The server's time is still 0, so the request fails. The result is not looked at because the
  // program is to end; the recorder merely counts that, so the call returns here.
  Apply();
  EXPECT_EQ(m_server.asked, 1);
  EXPECT_EQ(m_ui.warnings,
            std::vector<std::string>{"采集器时钟<2026/12/10>与计算机时间<2026/12/16>不一致，请调校一致后再使用！"});
  EXPECT_EQ(m_ui.endings, 1);
  EXPECT_TRUE(m_clock.setTo.empty());
}

// Values 0, 1 and 2 share the first item but have their own names, and 3 is the second item. Other
// values choose nothing and are named as abnormal. A failed status wins over the value: -5 with 2
// gives no item and an empty name.
TEST(ConnType, ChoiceAndNameByValue) {
  const struct {
    int status;
    uint8_t value;
    int index;
    const char* name;
  } cases[] = {{0, 0, 0, "中国电信"}, {0, 1, 0, "联通3G"},    {0, 2, 0, "网络"}, {0, 3, 1, "备用"},
               {0, 4, -1, "有异常"},  {0, 255, -1, "有异常"}, {-5, 2, -1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.value));
    const desk::ConnTypeView view = desk::ConnTypeChoice(c.status, c.value);
    EXPECT_EQ(view.index, c.index);
    EXPECT_EQ(base::text::GbkToUtf8(view.name), c.name);
  }
  // The way back is not an exact inverse: the first item stands for 2, even when 0 or 1 led to it.
  EXPECT_EQ(desk::ConnTypeOfItem(0), 2);
  EXPECT_EQ(desk::ConnTypeOfItem(1), 3);
}

using SetNetTest = k7test::SettingsFixture;

TEST_F(SetNetTest, SentTypeIsStoredAndNamed) {
  ASSERT_TRUE(InitReader(12));
  // The command starts with the port closed, although the flags below say that it is open and
  // linked.
  CloseReader();
  // SetNetCommand goes by these flags. They are set by hand because no dialog has run to set them.
  m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
  m_state.taxpayer.NetConnType = 3;
  desk::SetNetCommand(m_state.taxpayer, false, m_settings, m_ui);
  EXPECT_EQ(m_ui.infos, std::vector<std::string>{"备用网络设置成功！"});
  EXPECT_EQ(m_settings.Read(base::config::settings::kConnType), 3);
  // Looks into the simulated device itself: the message and the stored setting alone would not
  // prove that the command arrived.
  EXPECT_EQ(m_collector.State()->connType, 3);
}

TEST_F(SetNetTest, UnlinkedReaderSendsNothing) {
  m_state.taxpayer.NetConnType = 2;
  desk::SetNetCommand(m_state.taxpayer, false, m_settings, m_ui);
  EXPECT_EQ(m_ui.warnings, std::vector<std::string>{"串口尚未初始化或未联机，请先打开串口！"});
  // 1 is the type the simulated device starts with; had the command been sent, it would be 2.
  EXPECT_EQ(m_collector.State()->connType, 1);
}

TEST(AboutTexts, FirmwareVersionMachineNumberAndMemory) {
  // The first two digits are read as one number and the next two stand alone: 1053 gives 10, 5 and
  // 3, while 0531 gives 5, 3 and 1 with the leading zero gone. Fewer than four characters give an
  // empty text.
  EXPECT_EQ(desk::MacVerText("10531234567890123456"), "10.5.3");
  EXPECT_EQ(desk::MacVerText("0531"), "5.3.1");
  EXPECT_EQ(desk::MacVerText("105"), "");
  // Skips the four version characters and takes the next sixteen, so the trailing 789 is left out.
  // With nothing after the version, the result is empty.
  EXPECT_EQ(desk::MacNoText("10531234567890123456789"), "1234567890123456");
  EXPECT_EQ(desk::MacNoText("1053"), "");
  EXPECT_EQ(desk::PhysMemText(16318464), "16,318,464 KB");
  EXPECT_EQ(desk::PhysMemText(1000), "1,000 KB");
  EXPECT_EQ(desk::PhysMemText(999), "999 KB");
  // The short version keeps the first two numbers of the release, 6.1, and the full release goes
  // into the brackets. The colon appears only when a build text follows it.
  EXPECT_EQ(desk::OsText("Linux", "6.1.0-18-amd64", "#1 SMP"), "Linux 6.1 (Build 6.1.0-18-amd64: #1 SMP)");
  EXPECT_EQ(desk::OsText("Linux", "6.1.0-18-amd64", ""), "Linux 6.1 (Build 6.1.0-18-amd64)");
}

}  // namespace
