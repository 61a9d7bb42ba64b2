// The firmware upgrade dialog offscreen over the collector simulator on the
// HID bus: its heading says the upgrade is done only once the collector took
// the image, on the chosen-file way and on the downloaded-image way.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "CollectorSim.h"
#include "FakeHid.h"
#include "K7K8Link.h"
#include "TempDir.h"
#include "UpdateKit.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"
#include "update/ui/FrmUpdateSoft.h"

namespace {

namespace fs = std::filesystem;
using desk::ui::ScriptedUi;

constexpr char kDone[] = "采集器软件升级完成！";

// Both tests drive a real form; its effects are read back from the simulator's state, the settings
// folder and m_update rather than from the form alone.
class FrmUpdateSoftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_backup);
    std::ofstream(m_backup / "usb_tax_app.bin", std::ios::binary) << m_firmware;
    // The description the image came with: line 8 is its digest.
    std::ofstream(m_backup / "ver.txt", std::ios::binary) << "4.18\r\n10.54\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
                                                          << base::kit::Md5Hex(m_firmware) << "\r\n\r\n";
    std::ofstream(m_dir.Path() / "chosen.BIN", std::ios::binary) << m_firmware;
    k7sim::PlugFakeHid(m_bus);
    m_state.taxpayer.CollectorVersion = "10530000";
    m_state.taxpayer.CollectorCommType = 1;
    // Waits in the upgrade return at once, so the tests don't spend real time on them.
    m_services.Sleep = [](int) {};
  }
  // gtest runs this before the fixture's members are destroyed, so the bus is unplugged while
  // m_sim still exists. Both calls reset state held outside the fixture, which would otherwise
  // carry over into the next test.
  void TearDown() override {
    SetCommType(0);
    k7sim::PlugFakeHid(nullptr);
  }

  std::unique_ptr<desk::TFrm_UpdateSoft> Form() {
    auto form = std::make_unique<desk::TFrm_UpdateSoft>(desk::UpdateSoftFlow(
        m_state, m_update, base::config::Settings(m_dir.Path().string()), m_services, m_backup.string()));
    // A fixed path stands in for the file dialog. The lambda captures this, so the form must not
    // outlive the fixture; each test holds it in a local, which goes first.
    form->OpenDialog1 = [this] { return QString::fromStdString((m_dir.Path() / "chosen.BIN").string()); };
    return form;
  }
  // Builds a new Settings on the folder the form was given, so the value comes from there and not
  // from an object the form holds.
  int UpdateSuccess() {
    return base::config::Settings(m_dir.Path().string()).Read(base::config::settings::kUpdateSuccess);
  }
  static bool SaysDone(const QLabel& heading) { return heading.text().contains(QString::fromUtf8(kDone)); }

  k7test::TempDir m_dir;
  // Initialised from m_dir, so it must stay declared after it; likewise m_bus after m_sim.
  fs::path m_backup = m_dir.Path() / "bak";
  // 5000 filler bytes plus a 9-byte tail, 5009 in all.
  std::string m_firmware = std::string(5000, '\x3C') + "image end";
  k7sim::CollectorSim m_sim;
  std::shared_ptr<k7sim::FakeHidBus> m_bus = std::make_shared<k7sim::FakeHidBus>(m_sim);
  desk::SessionState m_state;
  desk::UpdateState m_update;
  desk::UpdateServices m_services;
};

TEST_F(FrmUpdateSoftTest, ChosenImageSaysDoneOnlyAfterTheCollectorTookIt) {
  ScriptedUi script;
  auto form = Form();
  form->show();
  QApplication::processEvents();
  EXPECT_TRUE(form->BtnReportAll->isVisible());
  form->SpeedButton1->click();

  // The collector does not take it: no finished heading, nothing recorded.
  m_bus->FailWrites(true);
  form->BtnReportAll->click();
  EXPECT_FALSE(SaysDone(*form->Label3)) << form->Label3->text().toStdString();
  EXPECT_NE(m_sim.State()->firmwareImage, m_firmware);

  m_bus->FailWrites(false);
  // The same form tries again without choosing the file anew, so a failed attempt must leave it
  // usable.
  form->BtnReportAll->click();
  EXPECT_TRUE(SaysDone(*form->Label3)) << form->Label3->text().toStdString();
  EXPECT_EQ(m_sim.State()->firmwareImage, m_firmware);
  EXPECT_EQ(UpdateSuccess(), 1);
  EXPECT_EQ(form->PB1->value(), form->PB1->maximum());
  form->grab().save(QString::fromUtf8(UPDATE_SHOTS "/TFrm_UpdateSoft.png"));
  form->BtnClose->click();
}

TEST_F(FrmUpdateSoftTest, DownloadedImageRunsAtOnceAndTheFlagIsClearedOnClose) {
  ScriptedUi script;
  // Set before the form is built and shown, since it selects the way that needs no click.
  m_update.UpgradeRecordFlag = true;
  auto form = Form();
  form->show();
  EXPECT_FALSE(form->edAddr->isEnabled());
  // Must come before processEvents: show() alone has not finished the upgrade, the event loop runs
  // it.
  EXPECT_FALSE(SaysDone(*form->Label3));
  QApplication::processEvents();
  EXPECT_TRUE(SaysDone(*form->Label3)) << form->Label3->text().toStdString();
  EXPECT_EQ(m_sim.State()->firmwareImage, m_firmware);
  EXPECT_EQ(m_sim.State()->firmwareLoads, 1u);
  EXPECT_FALSE(form->BtnReportAll->isVisible());
  form->BtnClose->click();
  EXPECT_FALSE(m_update.UpgradeRecordFlag);
}

}  // namespace
