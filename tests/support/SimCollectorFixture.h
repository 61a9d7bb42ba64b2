#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CollectorSim.h"
#include "FakeHid.h"
#include "K7K8Link.h"
#include "PtyCollector.h"
#include "SimLink.h"
#include "TempDir.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace k7test {

// One simulated collector per test, plugged in over the link under test and
// reached through the shipped library. Connect() runs the link set-up as the
// workstation does; a test that checks those steps runs them itself.
class SimCollectorTest : public ::testing::TestWithParam<Link> {
 protected:
  static constexpr int kPort = 3;

  void SetUp() override {
    m_root = std::make_unique<DataRoot>(m_dir.Path());
    m_sim = std::make_unique<k7sim::CollectorSim>();
    if (IsSerial()) {
      m_pty = std::make_unique<k7sim::PtyCollector>(*m_sim);
      ASSERT_TRUE(m_pty->IsOpen());
      ::setenv(PortVariable().c_str(), m_pty->SlavePath().c_str(), 1);
    } else {
      m_bus = std::make_shared<k7sim::FakeHidBus>(*m_sim);
      k7sim::PlugFakeHid(m_bus);
    }
  }

  void TearDown() override {
    SetCommType(0);
    k7sim::PlugFakeHid(nullptr);
    ::unsetenv(PortVariable().c_str());
    m_pty.reset();
  }

  void Connect(int timeOutMs = 5000) {
    ASSERT_EQ(SetCommType(IsSerial() ? 0 : 1), 0);
    ASSERT_TRUE(InitReader(kPort));
    CloseReader();
    ASSERT_EQ(SetTimeOut(timeOutMs), 0);
  }

  bool IsSerial() const { return GetParam() == Link::Serial; }
  static std::string PortVariable() { return "K7_COM" + std::to_string(kPort); }
  std::string Log() const { return base::text::GbkToUtf8(ReadFile(m_dir.File("W730Log.Txt"))); }
  // The collector's tax-control state under the simulator's lock (see
  // k7sim::Locked).
  k7sim::Locked<k7sim::SimTaxControlState> Device() { return {m_sim->Lock(), m_sim->Device().taxControl}; }

  // The simulator starts ready to issue; tests of registration, rolls and
  // declarations start from a collector fresh from the factory instead, its
  // clock held so the days they count are known.
  void StartBlankOn(k7sim::SimDay day) {
    k7sim::ResetToBlankCollector(*m_sim->State());
    SetToday(day);
  }
  // The collector clock, held at the start of `day`: the tax-control day
  // follows it.
  void SetToday(k7sim::SimDay day) { k7sim::HoldClock(*m_sim->State(), day); }

  // The command codes the collector received, in order.
  std::vector<uint8_t> Commands() const {
    std::vector<uint8_t> cmds;
    for (const k7sim::Request& r : m_sim->Received()) cmds.push_back(r.cmd);
    return cmds;
  }

  TempDir m_dir;
  std::unique_ptr<DataRoot> m_root;
  std::unique_ptr<k7sim::CollectorSim> m_sim;
  std::unique_ptr<k7sim::PtyCollector> m_pty;
  std::shared_ptr<k7sim::FakeHidBus> m_bus;
};

// The same, with the link set up before every test.
class SimLinkTest : public SimCollectorTest {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    Connect(2000);
  }

  // The collector is registered for a trade type, and the library has read it.
  void UseTradeType(uint8_t typeByte) {
    m_sim->State()->tradeTypeSet = false;
    ASSERT_EQ(SetTradeType(typeByte), 0);
    uint8_t read = 0xEE;
    ASSERT_EQ(GetTradeType(read), 0);
    ASSERT_EQ(read, typeByte);
  }
};

inline k7sim::SimDay SimDate(int y, unsigned m, unsigned d) {
  return k7sim::SimDay{std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}};
}

// The record form of a simulated day: days since 30 December 1899.
inline TDateTime ToDateTime(k7sim::SimDay d) { return static_cast<TDateTime>((d - SimDate(1899, 12, 30)).count()); }

// The ways a collector can take an invoice and lose its answer: a damaged
// frame, or silence after it carried the command out; each with the link
// time-out that makes the loss quick to see.
struct LostIssueAnswer {
  const char* name;
  k7sim::Script script;
  int timeOutMs;
};
inline std::vector<LostIssueAnswer> LostIssueAnswers(uint8_t cmd) {
  return {
      {"damaged CRC", k7sim::Script{.cmd = cmd, .damageCrcPart = 1}, 1000},
      {"silence after the issue", k7sim::Script{.cmd = cmd, .silentAfterHandling = true}, 300},
  };
}

}  // namespace k7test
