#pragma once

// The workstation against both simulators, as the end-to-end tests drive it
// from the main window: a fresh data root, the collector on the first serial
// port and, when the test asks for it, on the HID link too; the tax server on
// 127.0.0.1 knowing the collector's card; invoices printed on the PDF
// printer; the program started and logged in as the built-in operator.

#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "CardSigner.h"
#include "CollectorSim.h"
#include "DeskLogin.h"
#include "FakeHid.h"
#include "FormChild.h"
#include "PtyCollector.h"
#include "SimLink.h"
#include "TaxBusinessState.h"
#include "TaxServerSim.h"
#include "TempDir.h"
#include "app/DataUi.h"
#include "app/FrmLogin.h"
#include "app/FrmMain.h"
#include "core/SessionState.h"
#include "core/ui/UiSeam.h"
#include "config/Settings.h"
#include "data/dmMain.h"
#include "print/ui/PrinterChoice.h"

namespace k7test {

constexpr char kOnlineCardNo[] = "5310000012345678";

// What the login is scripted to meet after the login dialog: nothing more,
// or the notice of a formal login, closed.
enum class LoginNotice { Unscripted, Closed };

// Base of a test class: Base is ::testing::Test or a parameterised test.
template <typename Base>
class OnlineDesk : public Base {
 protected:
  // Call from SetUp. The login finds the collector on the HID link when one
  // answers there, else on the first serial port; the settings name the link.
  void StartOnline(uint8_t tradeType, Link link) {
    m_collector.State()->tradeTypeByte = tradeType;
    m_bus->SetCollectorPresent(link == Link::Hid);
    k7sim::PlugFakeHid(m_bus);
    m_business = k7sim::RegisterTaxHandlers(m_taxServer);
    m_taxServer.AddCard(kOnlineCardNo, std::string(k7sim::kTestCardKey));
    ASSERT_TRUE(m_pty.IsOpen());
    ASSERT_TRUE(m_taxServer.Start());
    ::setenv("K7_COM1", m_pty.SlavePath().c_str(), 1);
    base::config::Settings settings;
    settings.Write(base::config::settings::kTaxServerHost, "127.0.0.1");
    settings.Write(base::config::settings::kTaxServerPort, std::to_string(m_taxServer.Port()));
    settings.Write(base::config::settings::kCommType, link == Link::Hid ? 1 : 0);
    settings.Write(base::config::settings::kPdfPrinter, 1);
    desk::ui::SetCurrentPagePrinter(desk::ui::kPdfPrinterName);
    ASSERT_EQ(m_dm.DataModuleCreate(), desk::db::kDbOk) << m_dm.ErrorText();
  }

  // The program logged in: queues the login as the built-in operator (and
  // the notice after it) on `script`, shows `frm`, which runs the login, with
  // its menus ready and no program end, and checks that the login linked the
  // collector.
  void ShowLoggedIn(desk::ui::ScriptedUi& script, desk::TFrm_Main& frm, LoginNotice notice = LoginNotice::Unscripted) {
    script.QueueForm(AdminLogin());
    if (notice == LoginNotice::Closed) script.QueueForm(NoticeClosed());
    frm.SetTerminate([] {});
    ShowForMenus(frm);
    ASSERT_TRUE(m_state.taxpayer.ReaderLinked);
  }

  void TearDown() override {
    SetCommType(0);
    k7sim::PlugFakeHid(nullptr);
    ::unsetenv("K7_COM1");
  }

  TempDir m_dir;
  DataRoot m_root{m_dir.Path()};
  k7sim::CollectorSim m_collector;
  k7sim::PtyCollector m_pty{m_collector};
  std::shared_ptr<k7sim::FakeHidBus> m_bus = std::make_shared<k7sim::FakeHidBus>(m_collector);
  k7sim::TaxServerSim m_taxServer;
  desk::ui::UiDataPrompts m_prompts;
  desk::TDm_Tax m_dm{base::platform::ProgramDir(), m_prompts};
  desk::SessionState m_state;
  std::shared_ptr<k7sim::TaxBusinessState> m_business;
};

}  // namespace k7test
