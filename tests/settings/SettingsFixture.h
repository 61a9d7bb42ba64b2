/*
 * Runs the settings dialogs' rules against a simulated collector on a pseudo-terminal and records
 * what they do to the outside world. The message boxes, the computer's clock and the tax server
 * are replaced by objects that keep what they were handed, so a test checks effects instead of
 * windows. SetUp must point K7_COM12 at the pty before a test opens the port; TearDown withdraws
 * the name and closes the reader.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "CollectorSim.h"
#include "K7K8Link.h"
#include "PtyCollector.h"
#include "TempDir.h"
#include "time/DateTime.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/SystemClock.h"
#include "settings/SettingsUi.h"
#include "taxserver/NoTaxServer.h"
#include "text/Gbk.h"

namespace k7test {

// Records what the dialogs show.
class FakeSettingsUi : public desk::SettingsUi {
 public:
  // Text comes in as GBK and is kept as UTF-8, so tests can compare it with plain literals. An
  // icon other than Information counts as a warning.
  void Box(const std::string& text, const std::string&, desk::BoxIcon icon) override {
    (icon == desk::BoxIcon::Information ? infos : warnings).push_back(base::text::GbkToUtf8(text));
  }
  bool Ask(const std::string&, const std::string&) override { return false; }
  void SetBusy(bool) override {}
  void Status(const std::string& text) override { status = base::text::GbkToUtf8(text); }
  void Info(const std::string& text) override { info = base::text::GbkToUtf8(text); }
  void EndProgram() override { ++endings; }

  std::vector<std::string> warnings, infos;
  std::string status, info;
  int endings = 0;
};

class FakeClock : public desk::SystemClock {
 public:
  TDateTime Now() override { return now; }
  bool SetLocalTime(TDateTime value) override {
    setTo.push_back(value);
    return false;  // a desktop process may not set the clock
  }
  TDateTime now = 0;
  std::vector<TDateTime> setTo;
};

// The tax server's clock answer, or none.
class ClockServer : public desk::NoTaxServer {
 public:
  int NetReadClock(const TUserMacTime&, TDateTime& serverTime) override {
    ++asked;
    // A time left at 0 means no answer: serverTime stays untouched, but the call has already been
    // counted.
    if (time <= 0) return desk::kServerFailed;
    serverTime = time;
    return desk::kServerOk;
  }
  TDateTime time = 0;
  int asked = 0;
};

inline TDateTime At(int y, int m, int d, int h = 0, int mi = 0) {
  TDateTime t = 0;
  base::time::EncodeDateTime(y, m, d, h, mi, 0, t);
  return t;
}

inline std::chrono::sys_seconds SimAt(int y, int m, int d, int h = 0) {
  using namespace std::chrono;
  return sys_seconds(sys_days(year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}) + hours{h});
}

// The collector simulator on a pty that answers as COM12.
class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pty.IsOpen());
    for (const char* port : {"K7_COM12"}) ::setenv(port, m_pty.SlavePath().c_str(), 1);
    // Type and time-out are kept outside the fixture, so a value from an earlier test would carry
    // over.
    SetCommType(0);
    SetTimeOut(3000);
  }
  void TearDown() override {
    for (const char* port : {"K7_COM12"}) ::unsetenv(port);
    CloseReader();
    SetCommType(0);
  }

  TempDir m_dir;
  DataRoot m_root{m_dir.Path()};
  k7sim::CollectorSim m_collector;
  // Declared after the collector it is given, so it is destroyed first.
  k7sim::PtyCollector m_pty{m_collector};
  base::config::Settings m_settings;
  desk::SessionState m_state;
  FakeSettingsUi m_ui;
};

}  // namespace k7test
