/*
 * Drives the update check, the firmware upgrade, its dialog and its menu item from end to end,
 * with a local HTTP server on one side and a simulated collector on the other. A typical test
 * publishes ver.txt with the images, lets a flow download into the backup folder, then judges by
 * the files left there, the download counts, the bytes the collector holds and the texts the fake
 * screens recorded. Flows are built afresh for separate logins, so what one leaves for the next
 * goes through the session and update state, the settings under the data root and the backup
 * folder. Link kind and HID bus outlive a test object and have to be put back after each test.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "CollectorSim.h"
#include "FakeHid.h"
#include "PtyCollector.h"
#include "RawHttpServer.h"
#include "K7K8Link.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "UpdateKit.h"
#include "config/Settings.h"
#include "text/Gbk.h"
#include "update/UpdateFlow.h"

namespace {

namespace fs = std::filesystem;
using k7test::TempDir;

// Binary mode keeps the line ends and image bytes exactly as given, which the digests depend on.
// An existing file is replaced, so a test can publish repeatedly, and the stream is closed on
// return, before a server or flow opens the file.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 0x7F can be.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The result of the read is dropped, so a failure shows only in the returned bytes. Callers
// compare these with non-empty texts.
std::string Read(const fs::path& path) {
  std::string bytes;
  base::kit::ReadFileBytes(path.string(), bytes, 1 << 26);
  return bytes;
}

// Records what the update shows and answers its question from a queue.
class FakeUpdateUi : public desk::UpdateUi {
 public:
  // The flow hands over GBK text. Converting it here lets the tests compare with the UTF-8
  // literals of this source.
  void SetInfo(const std::string& text) override { infos.push_back(base::text::GbkToUtf8(text)); }
  void SetVersionPanel(const std::string& text) override { panel = base::text::GbkToUtf8(text); }
  void ShowGauge(bool isShown) override { isGaugeShown = isShown; }
  // Keeps the maximum and drops the position, so a test can tell which gauge was set up but not
  // how far it ran.
  void SetGauge(int maximum, int) override { gaugeMaxima.push_back(maximum); }
  // Any icon other than Information counts as a warning. Tests rely on this split to tell plain
  // notices from failures.
  void Box(const std::string& text, const std::string&, desk::BoxIcon icon) override {
    (icon == desk::BoxIcon::Information ? boxes : warnings).push_back(base::text::GbkToUtf8(text));
  }
  // Each question gets the current value of `answer`, yes unless a test changes it, and is
  // recorded either way, so an empty list proves that nothing was asked.
  bool Ask(const std::string& text, const std::string&) override {
    questions.push_back(base::text::GbkToUtf8(text));
    return answer;
  }
  void SetBusy(bool) override {}

  std::vector<std::string> infos, boxes, warnings, questions;
  std::vector<int> gaugeMaxima;
  std::string panel;
  bool isGaugeShown = false;
  bool answer = true;
};

// Both simulators: the tax server serving the update folder, the collector
// on the in-process HID bus; a fresh data root and backup folder.
class UpdateFlowTest : public ::testing::Test {
 protected:
  // The server is started before its port is read, because the port goes into the session and into
  // the three addresses. File names are appended directly to the query, giving for example
  // file=rqlver.txt, while the simulator's own calls use the bare name ver.txt.
  void SetUp() override {
    fs::create_directories(m_published);
    fs::create_directories(m_backup);
    m_server.SetUpdateDir(m_published.string());
    ASSERT_TRUE(m_server.Start());
    k7sim::PlugFakeHid(m_bus);
    m_state.server.ServerHost = "127.0.0.1";
    m_state.server.ServerPort = std::to_string(m_server.Port());
    const std::string base = "http://127.0.0.1:" + std::to_string(m_server.Port()) + "/inv/downfile?file=rql";
    m_state.server.UrlVerTxt = base + "ver.txt";
    m_state.server.UrlUsbApp = base + "usb_tax_app.bin";
    m_state.server.UrlCodeRar = base + "code.rar";
    // Stands for version 10.53, as the message texts below show, so publishing firmware 10.54
    // makes an upgrade due. Tests about the program alone set 10540000 to keep the firmware step
    // out of the way.
    m_state.taxpayer.CollectorVersion = "10530000";
    m_state.taxpayer.CollectorCommType = 1;
    m_state.taxpayer.CurrUserMacTime.TaxNo = "440301123456789";
    // Only the surroundings are replaced: the ping succeeds, the handover to the updater is
    // counted and waits take no time. Downloads use the real function over the loopback address,
    // so its handling of cut or damaged replies is tested too.
    m_services.PingHost = [](const std::string&) { return true; };
    m_services.DownloadFile = [](const std::string& url, const std::string& path, const desk::DownloadProgress& p) {
      return desk::DownloadFile(url, path, p);
    };
    m_services.ReadTradeType = [this](uint8_t& t) {
      t = m_tradeType;
      return 0;
    };
    m_services.StartRenew = [this] {
      ++m_renewStarts;
      return true;
    };
    m_services.Sleep = [](int) {};
  }
  // The link kind and the plugged bus are not members of the fixture, so without this a later test
  // would start with HID selected or with a bus whose simulator is gone.
  void TearDown() override {
    SetCommType(0);
    k7sim::PlugFakeHid(nullptr);
  }

  // The published description with the package's and firmware's digests.
  void Publish(const std::string& program, const std::string& firmware, const std::string& vital = "",
               const std::string& must = "", const std::string& programScope = "", const std::string& region = "") {
    Write(m_published / "code.rar", m_package);
    Write(m_published / "usb_tax_app.bin", m_firmware);
    // Lines count from 0: program version, firmware version, vital, must, trade type scope, an
    // empty line, then the digests of the package (6), of the text "new desk" (7) and of the
    // firmware (8), and the regions (9). The digests come from the intact bytes, so a download
    // spoiled by the simulator cannot match them.
    Write(m_published / "ver.txt", program + "\r\n" + firmware + "\r\n" + vital + "\r\n" + must + "\r\n" +
                                       programScope + "\r\n\r\n" + base::kit::Md5Hex(m_package) + "\r\n" +
                                       base::kit::Md5Hex("new desk") + "\r\n" + base::kit::Md5Hex(m_firmware) + "\r\n" +
                                       region + "\r\n");
  }

  // Each call gives a new flow over the same session, settings folder and backup folder, which is
  // how the tests play a second login.
  desk::UpdateFlow Flow() {
    return desk::UpdateFlow(m_state, m_update, base::config::Settings(m_dir.Path().string()), m_ui, m_services,
                            m_backup.string());
  }
  int UpdateSuccess() {
    return base::config::Settings(m_dir.Path().string()).Read(base::config::settings::kUpdateSuccess);
  }

  // The order of these members matters. The two folders are built from m_dir and the bus from
  // m_sim, so both sources must be declared first; destruction in reverse order removes the
  // directory after the server and the bus have gone.
  TempDir m_dir;
  fs::path m_published = m_dir.Path() / "published";
  fs::path m_backup = m_dir.Path() / "bak";
  std::string m_package = std::string("PK\x03\x04 package bytes ") + std::string(5000, 'p');
  // 3012 bytes: two whole blocks of 1024 and a rest of 964, so a transfer that drops or pads a
  // short last block would not match.
  std::string m_firmware = std::string(3000, '\x5A') + "firmware end";
  k7sim::TaxServerSim m_server;
  k7sim::CollectorSim m_sim;
  std::shared_ptr<k7sim::FakeHidBus> m_bus = std::make_shared<k7sim::FakeHidBus>(m_sim);
  desk::SessionState m_state;
  desk::UpdateState m_update;
  desk::UpdateServices m_services;
  FakeUpdateUi m_ui;
  uint8_t m_tradeType = 1;
  int m_renewStarts = 0;
};

TEST_F(UpdateFlowTest, NewerProgramIsFetchedCheckedAndHandedToTheUpdater) {
  m_state.taxpayer.CollectorVersion = "10540000";
  Publish("4.19", "10.54", "", "MUST");
  EXPECT_TRUE(Flow().CheckForUpdates());
  EXPECT_EQ(m_renewStarts, 1);
  EXPECT_EQ(Read(m_backup / "code.rar"), m_package);
  EXPECT_FALSE(fs::exists(m_backup / "code.rar.download"));
  EXPECT_TRUE(m_ui.questions.empty());  // compulsory: nothing asked
  EXPECT_EQ(m_ui.boxes.back(), "开票软件有新的升级程序,系统将退出并进行升级处理！");
  // The package at hand is not fetched again.
  m_renewStarts = 0;
  // The second check finds the package in the backup folder with the right digest and hands it
  // over again. The download count covers the server's whole life, so 1 means that only the first
  // check fetched it.
  EXPECT_TRUE(Flow().CheckForUpdates());
  EXPECT_EQ(m_server.DownloadsOf("code.rar"), 1u);
}

TEST_F(UpdateFlowTest, ProgramVersionAndScopeEdges) {
  // Scope is read as two-digit codes. "0102" holds 01 and 02; trade type 10 appears only at
  // characters 2 and 3, across two codes, and must not match. A region is compared with the first
  // six digits of the tax number, 440301 here, or with 000000 when there is none. A version that
  // is not a number offers nothing.
  struct Row {
    const char* name;
    const char* program;
    const char* scope;
    uint8_t tradeType;
    const char* region;
    std::string taxNo;
    bool isDue;
  } rows[] = {
      {"same version", "4.18", "", 1, "", "440301123456789", false},
      {"newer", "4.19", "", 1, "", "440301123456789", true},
      {"trade type at an odd place", "4.19", "0102", 1, "", "440301123456789", true},
      {"10 only at an even place", "4.19", "0102", 10, "", "440301123456789", false},
      {"region listed", "4.19", "", 1, "110000,440301", "440301123456789", true},
      {"region not listed", "4.19", "", 1, "110000", "440301123456789", false},
      {"no tax number looks for 000000", "4.19", "", 1, "000000", "", true},
      {"not a number", "4.1x", "", 1, "", "440301123456789", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_state.taxpayer.CollectorVersion = "10540000";
    m_state.taxpayer.CurrUserMacTime.TaxNo = row.taxNo;
    m_tradeType = row.tradeType;
    Publish(row.program, "10.54", "", "", row.scope, row.region);
    // Refusing makes the question the only sign of a due update. The must field stays empty for
    // the same reason, since a compulsory update asks nothing.
    m_ui.answer = false;
    m_ui.questions.clear();
    Flow().CheckForUpdates();
    EXPECT_EQ(m_ui.questions.size(), row.isDue ? 1u : 0u);
  }
}

// The word in the must field is matched without regard to case but not trimmed: "must" skips the
// question, while " MUST" with its leading space is treated as an ordinary update and asked.
TEST_F(UpdateFlowTest, QuestionTextFollowsVitalAndMust) {
  struct Row {
    const char* vital;
    const char* must;
    bool isAsked;
    bool isVitalText;
  } rows[] = {{"", "", true, false}, {"vital", "", true, true}, {"", "must", false, false}, {"", " MUST", true, false}};
  m_state.taxpayer.CollectorVersion = "10540000";
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.vital) + "/" + row.must);
    Publish("4.19", "10.54", row.vital, row.must);
    // The compulsory row runs through without a question and leaves its package here. Removing it
    // lets each row start without one.
    fs::remove(m_backup / "code.rar");
    m_ui.questions.clear();
    m_ui.answer = false;
    Flow().CheckForUpdates();
    ASSERT_EQ(m_ui.questions.size(), row.isAsked ? 1u : 0u);
    if (row.isAsked) {
      // Comparing the two truth values also demands that the strong advice is absent from the
      // ordinary question. The version sentence has to stand at the very start, hence position 0.
      EXPECT_EQ(m_ui.questions[0].find("程序有重大的修改，强烈建议您升级") != std::string::npos, row.isVitalText);
      EXPECT_EQ(m_ui.questions[0].find("当前开票软件程序版本是<4.18>，最新版本是<4.19>"), 0u);
    }
  }
}

TEST_F(UpdateFlowTest, WrongPackageBytesThreeTimesAreNeverHandedOver) {
  m_state.taxpayer.CollectorVersion = "10540000";
  Publish("4.19", "10.54", "", "MUST");
  // Each queued fault spoils one download, so three of them use up the tries the flow gives a
  // package with a wrong digest. A fourth fetch would get good bytes and show up in the count.
  for (int i = 0; i < 3; ++i) m_server.PushDownload("code.rar", k7sim::DownloadFault::WrongBytes);
  EXPECT_FALSE(Flow().CheckForUpdates());
  EXPECT_EQ(m_renewStarts, 0);
  EXPECT_EQ(m_server.DownloadsOf("code.rar"), 3u);
  EXPECT_TRUE(m_ui.warnings.empty());  // a wrong digest ends the check without a message
}

TEST_F(UpdateFlowTest, CutAndRefusedDownloadsLeaveTheFileThatWasThere) {
  m_state.taxpayer.CollectorVersion = "10540000";
  Publish("4.19", "10.54", "", "MUST");
  // An older package must survive both a body that breaks off and plain refusals, which holds only
  // if partial bytes do not go under the final name.
  Write(m_backup / "code.rar", "older package");
  m_server.PushDownload("code.rar", k7sim::DownloadFault::CutBody);
  m_server.PushDownload("code.rar", k7sim::DownloadFault::NotFound);
  m_server.PushDownload("code.rar", k7sim::DownloadFault::NotFound);
  EXPECT_FALSE(Flow().CheckForUpdates());
  EXPECT_EQ(Read(m_backup / "code.rar"), "older package");
  ASSERT_EQ(m_ui.warnings.size(), 1u);
  EXPECT_NE(m_ui.warnings[0].find("下载出错!"), std::string::npos);
  // The progress line is cleared once the failure has been put in a box.
  EXPECT_EQ(m_ui.infos.back(), "");
}

TEST_F(UpdateFlowTest, NoDescriptionOnlySaysSo) {
  // Two refusals cover both tries for the description. Its failure shows in the progress line,
  // unlike a package's failure, which also raises a warning box.
  m_server.PushDownload("ver.txt", k7sim::DownloadFault::NotFound);
  m_server.PushDownload("ver.txt", k7sim::DownloadFault::NotFound);
  EXPECT_FALSE(Flow().CheckForUpdates());
  EXPECT_EQ(m_ui.infos.back(), "下载升级文件失败...30%");
  EXPECT_EQ(m_server.DownloadsOf("ver.txt"), 2u);
}

// A size line that wraps once had the download throw out of the login; it
// is the download's failure like any other, tried twice and said so.
TEST_F(UpdateFlowTest, DamagedChunkSizeOfTheDescriptionEndsTheCheckAsAFailedDownloadNotAnException) {
  // The chunk size is the largest 64-bit value, so adding even the two bytes of the line end wraps
  // it around to 1. The server answers two connections this way, one for each try.
  k7test::RawHttpServer hostile(
      [](k7test::RawHttpServer& s) {
        s.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFF\r\n4.19\r\n");
      },
      2);
  m_state.server.UrlVerTxt = hostile.Url("ver.txt");
  // Starts as true so that the check after the call cannot pass on a value the flow did not set.
  bool isChecked = true;
  EXPECT_NO_THROW(isChecked = Flow().CheckForUpdates());
  EXPECT_FALSE(isChecked);
  // Waits for the server to finish, so that the count read next is final.
  hostile.Join();
  EXPECT_EQ(hostile.Served(), 2);
  ASSERT_FALSE(m_ui.infos.empty());
  EXPECT_EQ(m_ui.infos.back(), "下载升级文件失败...30%");
  EXPECT_TRUE(m_ui.warnings.empty());
  EXPECT_TRUE(fs::is_empty(m_backup));
}

TEST_F(UpdateFlowTest, NewerFirmwareReachesTheCollectorByteForByteOverHid) {
  Publish("4.18", "10.54");
  // The mark starts at 1, so the 0 seen during the transfer proves that the flow cleared it before
  // sending and set it again only afterwards.
  Write(m_dir.Path() / "UserFile.ini", "[Login]\r\nUpdateSuccess=1\r\n");
  int successWhileSending = -1;
  // The wait between steps serves as a probe: each call reads the stored mark in the middle of the
  // upgrade. A value still at -1 would mean the flow did not wait at all.
  m_services.Sleep = [&](int) { successWhileSending = UpdateSuccess(); };
  // False although the firmware was upgraded: the program version is unchanged, so nothing was
  // handed to the updater and the login can go on.
  EXPECT_FALSE(Flow().CheckForUpdates());
  EXPECT_EQ(m_sim.State()->firmwareImage, m_firmware);
  EXPECT_EQ(successWhileSending, 0);
  EXPECT_EQ(UpdateSuccess(), 1);
  EXPECT_EQ(m_ui.boxes.back(), "采集器软件升级成功！");
  EXPECT_NE(m_ui.boxes.front().find("采集器软件当前版本是<10.53>，最新版本是<10.54>"), std::string::npos);
  EXPECT_EQ(m_ui.gaugeMaxima.back(), desk::kFirmwareGaugeMax);
}

TEST_F(UpdateFlowTest, SameFirmwareIsNotSent) {
  m_state.taxpayer.CollectorVersion = "10540000";
  Publish("4.18", "10.54");
  Flow().CheckForUpdates();
  EXPECT_EQ(m_sim.State()->firmwareLoads, 0u);
}

TEST_F(UpdateFlowTest, FirmwareWithAnotherDigestIsNeverSent) {
  Publish("4.18", "10.54");
  for (int i = 0; i < 3; ++i) m_server.PushDownload("usb_tax_app.bin", k7sim::DownloadFault::WrongBytes);
  Flow().CheckForUpdates();
  EXPECT_EQ(m_sim.State()->firmwareLoads, 0u);
}

TEST_F(UpdateFlowTest, InterruptedTransferLeavesTheMarkAndIsRepeated) {
  Publish("4.18", "10.54");
  m_bus->FailWrites(true);
  Flow().CheckForUpdates();
  // The mark stays at 0 on disk after the broken transfer, which is what tells a later login to
  // repeat the upgrade.
  EXPECT_EQ(UpdateSuccess(), 0);
  EXPECT_FALSE(m_ui.warnings.empty());
  m_bus->FailWrites(false);
  // Fetches nothing itself; it works from the image and ver.txt that the first check left in the
  // backup folder.
  Flow().StartFirmwareUpgrade();  // the next login's repeat
  EXPECT_EQ(m_sim.State()->firmwareImage, m_firmware);
  EXPECT_EQ(UpdateSuccess(), 1);
}

TEST_F(UpdateFlowTest, SerialLinkStaysSerialAfterTheUpgrade) {
  Publish("4.18", "10.54");
  // The upgrade is started without a check before it, so the test supplies both files it needs:
  // the image and the description holding its digest.
  fs::copy_file(m_published / "ver.txt", m_backup / "ver.txt");
  m_state.taxpayer.CollectorCommType = 0;
  Write(m_backup / "usb_tax_app.bin", m_firmware);
  Flow().StartFirmwareUpgrade();
  EXPECT_EQ(m_sim.State()->firmwareImage, m_firmware);
  // The link kind went back to serial: no HID collector is asked any more.
  const size_t before = m_bus->ReportsWritten();
  std::string version;
  GetSoftVer(version);
  EXPECT_EQ(m_bus->ReportsWritten(), before);
}

TEST_F(UpdateFlowTest, MissingImageSaysSoAndSendsNothing) {
  Flow().StartFirmwareUpgrade();
  ASSERT_EQ(m_ui.warnings.size(), 1u);
  EXPECT_EQ(m_ui.warnings[0], "采集器升级文件不存在！");
  // The flag is set even though nothing was sent. It makes the upgrade dialog open in its
  // automatic mode.
  EXPECT_TRUE(m_update.UpgradeRecordFlag);
}

// Stands in for the upgrade dialog's window. It declines questions and file choices, so tests in
// manual mode give the path to the flow directly, and it keeps just the latest progress position.
class FakeSoftUi : public desk::UpdateSoftUi {
 public:
  void SetStatus(const std::string& text) override { status = base::text::GbkToUtf8(text); }
  void SetHeading(const std::string& text) override { heading = base::text::GbkToUtf8(text); }
  void SetPath(const std::string&) override {}
  bool ChooseFile(std::string&) override { return false; }
  void SetProgress(int, int position) override { lastBlock = position; }
  void Box(const std::string& text, const std::string&, desk::BoxIcon icon) override {
    (icon == desk::BoxIcon::Information ? boxes : warnings).push_back(base::text::GbkToUtf8(text));
  }
  bool Ask(const std::string&, const std::string&) override { return false; }
  void SetBusy(bool) override {}
  std::string status, heading;
  std::vector<std::string> boxes, warnings;
  int lastBlock = 0;
};

TEST_F(UpdateFlowTest, DialogSaysTheUpgradeIsDoneOnlyAfterTheCollectorTookTheImage) {
  Publish("4.18", "10.54");
  fs::copy_file(m_published / "ver.txt", m_backup / "ver.txt");
  Write(m_backup / "usb_tax_app.bin", m_firmware);
  // Puts the dialog in the state an unfinished upgrade leaves behind: FormShow then reports
  // automatic mode, and the image is taken from the backup folder without being chosen.
  m_update.UpgradeRecordFlag = true;
  desk::UpdateSoftFlow flow(m_state, m_update, base::config::Settings(m_dir.Path().string()), m_services,
                            m_backup.string());
  EXPECT_TRUE(flow.FormShow().isAutomatic);
  FakeSoftUi ui;
  // The first press fails and the second uses the same flow object, so a failed transfer has to
  // leave the dialog usable, the heading empty and the mark at 0.
  m_bus->FailWrites(true);
  EXPECT_FALSE(flow.BtnReportAllClick(ui));
  EXPECT_EQ(ui.heading, "");
  EXPECT_EQ(UpdateSuccess(), 0);
  m_bus->FailWrites(false);
  EXPECT_TRUE(flow.BtnReportAllClick(ui));
  EXPECT_EQ(ui.heading.find("采集器软件升级完成！"), 0u);
  // 3012 / 1024 gives 2 in whole numbers, so the last position reported is 2, not 3.
  EXPECT_EQ(ui.lastBlock, static_cast<int>(m_firmware.size() / 1024));
  EXPECT_EQ(m_sim.State()->firmwareImage, m_firmware);
  EXPECT_EQ(UpdateSuccess(), 1);
  // Closing clears the flag; otherwise the next opening from the menu would count as automatic
  // again.
  flow.FormClose();
  EXPECT_FALSE(m_update.UpgradeRecordFlag);
}

TEST_F(UpdateFlowTest, FirmwareFailingItsDigestThreeTimesIsNeverSentAtLoginNorByTheDialogInEitherMode) {
  const struct {
    const char* name;
    bool hasStoredImage;  // an older image from an earlier download
  } cases[] = {{"no image stored before", false}, {"an older image stored", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is emptied for each case, because the file count below would include leftovers of
    // the case before.
    fs::remove_all(m_backup);
    fs::create_directories(m_backup);
    const fs::path image = m_backup / "usb_tax_app.bin";
    if (c.hasStoredImage) Write(image, "older image");
    Publish("4.18", "10.54");
    for (int i = 0; i < 3; ++i) m_server.PushDownload("usb_tax_app.bin", k7sim::DownloadFault::WrongBytes);
    m_ui.warnings.clear();
    Flow().CheckForUpdates();
    EXPECT_EQ(m_sim.State()->firmwareLoads, 0u);
    ASSERT_EQ(m_ui.warnings.size(), 1u);
    EXPECT_NE(m_ui.warnings[0].find("校验码不符"), std::string::npos) << m_ui.warnings[0];
    // The wrong download never took the stored image's name.
    EXPECT_EQ(fs::exists(image), c.hasStoredImage);
    if (c.hasStoredImage) {
      EXPECT_EQ(Read(image), "older image");
    }
    // Only ver.txt may remain, plus the older image where there was one. A higher count would mean
    // a partial or refused download was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_backup), fs::directory_iterator()), c.hasStoredImage ? 2 : 1);

    // The next login repeats the unfinished upgrade.
    base::config::Settings(m_dir.Path().string()).Write(base::config::settings::kUpdateSuccess, 0);
    m_ui.warnings.clear();
    m_ui.boxes.clear();
    Flow().StartFirmwareUpgrade();
    EXPECT_EQ(m_sim.State()->firmwareLoads, 0u);
    // The two reasons may go to different lists, a missing file and a digest that does not match,
    // so the sum is checked: exactly one message, whichever it is.
    EXPECT_EQ(m_ui.warnings.size() + m_ui.boxes.size(), 1u);  // told why: no image, or not the described one

    // The dialog, opened by that repeat (automatic) and by the menu (manual).
    for (const bool isAutomatic : {true, false}) {
      SCOPED_TRACE(isAutomatic ? "automatic" : "manual");
      m_update.UpgradeRecordFlag = isAutomatic;
      desk::UpdateSoftFlow dialog(m_state, m_update, base::config::Settings(m_dir.Path().string()), m_services,
                                  m_backup.string());
      EXPECT_EQ(dialog.FormShow().isAutomatic, isAutomatic);
      // Automatic mode finds the image itself; manual mode needs a path, here one that may not
      // exist.
      if (!isAutomatic) dialog.ChooseFile(image.string());
      FakeSoftUi ui;
      EXPECT_FALSE(dialog.BtnReportAllClick(ui));
      EXPECT_EQ(m_sim.State()->firmwareLoads, 0u);
      EXPECT_EQ(ui.warnings.size() + ui.boxes.size(), 1u);
      EXPECT_EQ(ui.heading, "");
      dialog.FormClose();
    }
    // Still 0 after the refused login and both dialog modes, so no refusal passes for a finished
    // upgrade.
    EXPECT_EQ(UpdateSuccess(), 0);
  }
}

TEST_F(UpdateFlowTest, ImageWithoutAMatchingDigestIsNotSentByAnyWayAndTheOperatorIsTold) {
  const struct {
    const char* name;
    std::string description;  // the backup folder's ver.txt; empty: none
    const char* told;
  } cases[] = {
      {"no description", "", "没有采集器升级文件的校验码"},
      {"a description without line 8", "4.18\r\n10.54\r\n\r\n\r\n\r\n\r\n", "没有采集器升级文件的校验码"},
      {"another digest in line 8",
       "4.18\r\n10.54\r\n\r\n\r\n\r\n\r\n\r\n\r\n" + base::kit::Md5Hex("another image") + "\r\n\r\n",
       "的校验码与升级说明 ver.txt 不符"},
      {"the digest in lower case",
       "4.18\r\n10.54\r\n\r\n\r\n\r\n\r\n\r\n\r\n" + Lower(base::kit::Md5Hex(m_firmware)) + "\r\n\r\n",
       "的校验码与升级说明 ver.txt 不符"},
  };
  const fs::path image = m_backup / "usb_tax_app.bin";
  Write(image, m_firmware);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed first, because an empty description in the table means no file at all, not an empty
    // one.
    fs::remove(m_backup / "ver.txt");
    if (!c.description.empty()) Write(m_backup / "ver.txt", c.description);
    m_ui.warnings.clear();
    Flow().StartFirmwareUpgrade();
    ASSERT_EQ(m_ui.warnings.size(), 1u);
    EXPECT_NE(m_ui.warnings[0].find(c.told), std::string::npos) << m_ui.warnings[0];
    for (const bool isAutomatic : {true, false}) {
      SCOPED_TRACE(isAutomatic ? "automatic" : "manual");
      m_update.UpgradeRecordFlag = isAutomatic;
      desk::UpdateSoftFlow dialog(m_state, m_update, base::config::Settings(m_dir.Path().string()), m_services,
                                  m_backup.string());
      dialog.FormShow();
      // Choosing the good image by hand must not get round the digest check; the operator gets the
      // same reason in both modes.
      if (!isAutomatic) dialog.ChooseFile(image.string());
      FakeSoftUi ui;
      EXPECT_FALSE(dialog.BtnReportAllClick(ui));
      ASSERT_EQ(ui.warnings.size(), 1u);
      EXPECT_NE(ui.warnings[0].find(c.told), std::string::npos) << ui.warnings[0];
      dialog.FormClose();
    }
    EXPECT_EQ(m_sim.State()->firmwareLoads, 0u);
  }
}

TEST_F(UpdateFlowTest, DialogRefusesAnotherFileKind) {
  // The bytes are those of the real image, so it is the file name that causes the refusal.
  Write(m_dir.Path() / "image.hex", m_firmware);
  desk::UpdateSoftFlow flow(m_state, m_update, base::config::Settings(m_dir.Path().string()), m_services,
                            m_backup.string());
  flow.FormShow();
  flow.ChooseFile((m_dir.Path() / "image.hex").string());
  FakeSoftUi ui;
  EXPECT_FALSE(flow.BtnReportAllClick(ui));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], "文件不存在或文件类型错误！");
  EXPECT_EQ(m_sim.State()->firmwareLoads, 0u);
}

}  // namespace

namespace {

// The simulator's scripted republication: the file changes after the next
// whole fetch of it, not after a spoiled one, and only once.
TEST_F(UpdateFlowTest, SimulatorChangesAFileOnlyAfterItsNextWholeFetch) {
  Write(m_published / "ver.txt", "4.19\r\nfirst\r\n");
  // The fault is queued for the first fetch, so the scripted change has to wait for the second,
  // which still delivers the old text. The third and fourth then bring the new one.
  m_server.PushDownload("ver.txt", k7sim::DownloadFault::CutBody);
  m_server.ChangeAfterFetch("ver.txt", "4.20\r\nsecond\r\n");
  const std::string url = m_state.server.UrlVerTxt;
  const fs::path got = m_dir.Path() / "got.txt";
  const auto fetch = [&] {
    // Removing the earlier copy makes sure that what is read afterwards came from this fetch.
    fs::remove(got);
    return desk::DownloadFile(url, got.string(), nullptr);
  };
  EXPECT_FALSE(fetch());  // cut: the folder keeps its file
  EXPECT_EQ(Read(m_published / "ver.txt"), "4.19\r\nfirst\r\n");
  ASSERT_TRUE(fetch());
  EXPECT_EQ(Read(got), "4.19\r\nfirst\r\n");
  ASSERT_TRUE(fetch());
  EXPECT_EQ(Read(got), "4.20\r\nsecond\r\n");
  ASSERT_TRUE(fetch());
  EXPECT_EQ(Read(got), "4.20\r\nsecond\r\n");
  // The cut fetch counts as well: the counter follows requests, not successes.
  EXPECT_EQ(m_server.DownloadsOf("ver.txt"), 4u);
}

}  // namespace

namespace {

// The menu item's boxes: the operator's answer from the case, what was said.
class FakeMenuUi : public desk::UpgradeMenuUi {
 public:
  explicit FakeMenuUi(bool answer) : m_answer(answer) {}
  bool Ask(const std::string& text, const std::string&) override {
    questions.push_back(base::text::GbkToUtf8(text));
    return m_answer;
  }
  void Box(const std::string& text, const std::string&, desk::BoxIcon icon) override {
    (icon == desk::BoxIcon::Information ? boxes : warnings).push_back(base::text::GbkToUtf8(text));
  }
  void SetBusy(bool) override {}
  // Opening the dialog is only counted, so the menu item is tested apart from the upgrade itself.
  void OpenUpdateSoft() override { ++opened; }
  std::vector<std::string> questions, boxes, warnings;
  int opened = 0;

 private:
  bool m_answer;
};

struct MenuCase {
  const char* name;
  int commType;  // the link the login found: 0 serial, 1 HID
  bool answer;
  int opened;       // the upgrade dialog
  bool isPrepared;  // the collector told to take its image from its stick
  const char* box;  // the box after the collector's answer, "" for none
};

// The first base brings the simulators and their setup, the second adds the table row as
// parameter.
class N11ClickTest : public UpdateFlowTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(N11ClickTest, HidOpensTheDialogAndSerialUpgradesFromTheStick) {
  const MenuCase& c = GetParam();
  // Puts the same simulated collector behind a pseudo-terminal as well. K7_COM1 has to name its
  // slave side before InitReader opens the link, and is unset after the click so that no later
  // test finds the path of a closed terminal.
  k7sim::PtyCollector pty(m_sim);
  ASSERT_TRUE(pty.IsOpen());
  ::setenv("K7_COM1", pty.SlavePath().c_str(), 1);
  // On a serial row the bus shows no collector, so an answer can come only through the terminal.
  m_bus->SetCollectorPresent(c.commType != 0);
  m_state.taxpayer.CollectorCommType = c.commType;
  ASSERT_EQ(SetCommType(c.commType), 0);
  ASSERT_TRUE(InitReader(c.commType == 0 ? 1 : 0));
  FakeMenuUi ui(c.answer);
  desk::N11Click(m_state, ui);
  ::unsetenv("K7_COM1");

  ASSERT_EQ(ui.questions.size(), 1u);
  // The session holds 10530000, yet the question names 11.6.0, so the version shown is not the one
  // remembered from the login.
  EXPECT_NE(ui.questions[0].find("采集器软件当前版本是 《 11.6.0 》"), std::string::npos) << ui.questions[0];
  EXPECT_EQ(ui.opened, c.opened);
  EXPECT_EQ(m_sim.State()->firmwarePrepared, c.isPrepared);
  EXPECT_TRUE(ui.warnings.empty());
  // An empty text in the row demands that no box appeared at all.
  if (*c.box) {
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], c.box);
  } else {
    EXPECT_TRUE(ui.boxes.empty());
  }
}

// The row names become part of the test names, so they must be unique and contain only characters
// that googletest accepts there.
INSTANTIATE_TEST_SUITE_P(Links, N11ClickTest,
                         ::testing::Values(MenuCase{"HidYes", 1, true, 1, false, ""},
                                           MenuCase{"HidNo", 1, false, 0, false, ""},
                                           MenuCase{"SerialYes", 0, true, 0, true, "升级成功！"},
                                           MenuCase{"SerialNo", 0, false, 0, false, ""}),
                         [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

}  // namespace
