#pragma once

// The workstation's forms over a fresh data root and a simulated collector
// on a pseudo-terminal; the tax server is not reachable, so the login takes
// the way of a failed verification.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>

#include <cstdlib>
#include <memory>

#include "CollectorSim.h"
#include "DeskLogin.h"
#include "FakeHid.h"
#include "PtyCollector.h"
#include "TempDir.h"
#include "app/DataUi.h"
#include "app/FrmLogin.h"
#include "app/FrmMain.h"
#include "app/FrmPrtTest.h"
#include "core/ui/UiSeam.h"
#include "core/SessionState.h"
#include "operations/LoginFlow.h"
#include "operations/LoginState.h"

namespace k7test {

class OfflineServices : public desk::LoginServices {
 public:
  bool ListSerialPorts(std::vector<std::string>& list) override {
    list.clear();
    return true;
  }
  void BuildUpdateUrls() override {}
  bool HasFirmwareUpgrade() override { return false; }
  void StartFirmwareUpgrade(desk::LoginView&) override {}
  bool CheckForUpdates(desk::LoginView&) override { return false; }
  bool BackupMacInfo(desk::LoginView&) override { return true; }
  int IdentityVerify(const std::string&) override { return identityStatus; }
  void StartWaitScreen() override {}
  void EndWaitScreen() override {}
  void UploadInvoices() override {}
  int ReadTradeType(uint8_t& tradeType) override {
    ++tradeTypeReads;
    const int s = GetTradeType(tradeType);
    tradeType &= 0x3F;
    return s;
  }
  bool SaveInvoices(const TInvDatas&) override { return true; }
  void TerminateProgram() override { ++terminations; }
  int identityStatus = 0;
  int terminations = 0;
  int tradeTypeReads = 0;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulator answers on the first serial port.
    m_state.taxpayer.ComPortNo = "1";
    ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk) << m_dm.ErrorText();
    ASSERT_TRUE(m_pty.IsOpen());
    ::setenv("K7_COM1", m_pty.SlavePath().c_str(), 1);
    m_bus->SetCollectorPresent(false);
    k7sim::PlugFakeHid(m_bus);
  }
  void TearDown() override {
    SetCommType(0);
    k7sim::PlugFakeHid(nullptr);
    ::unsetenv("K7_COM1");
  }
  static std::function<int(QDialog&)> LoginAs(QString name, QString password) {
    return k7test::LoginAs(std::move(name), std::move(password));
  }

  // A formal login through the main window: the login dialog, then its notice.
  static void QueueLogin(desk::ui::ScriptedUi& script, QString name, QString password) {
    script.QueueForm(LoginAs(std::move(name), std::move(password)));
    script.QueueForm(NoticeClosed());
  }

  TempDir m_dir;
  DataRoot m_root{m_dir.Path()};
  desk::ui::UiDataPrompts m_prompts;
  desk::TDm_Tax m_dm{m_dir.Path().string(), m_prompts};
  k7sim::CollectorSim m_sim;
  k7sim::PtyCollector m_pty{m_sim};
  std::shared_ptr<k7sim::FakeHidBus> m_bus = std::make_shared<k7sim::FakeHidBus>(m_sim);
  OfflineServices m_services;
  desk::SessionState m_state;
};

}  // namespace k7test
