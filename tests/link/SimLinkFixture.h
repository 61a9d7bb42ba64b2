#pragma once

// One simulated collector per test, reached through the shipped library over
// the link under test: a pseudo-terminal or the fake HID device.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CollectorSim.h"
#include "FakeHid.h"
#include "K7K8Link.h"
#include "PtyCollector.h"
#include "TempDir.h"

namespace k7test {

enum class Link { Serial, Hid };

inline std::string LinkName(const ::testing::TestParamInfo<Link>& info) {
  return info.param == Link::Serial ? "Serial" : "Hid";
}

class SimLinkTest : public ::testing::TestWithParam<Link> {
 protected:
  static constexpr int kPort = 3;

  void SetUp() override {
    m_root = std::make_unique<DataRoot>(m_dir.Path());
    m_sim = std::make_unique<k7sim::CollectorSim>();
    if (GetParam() == Link::Serial) {
      m_pty = std::make_unique<k7sim::PtyCollector>(*m_sim);
      ASSERT_TRUE(m_pty->IsOpen());
      ::setenv(PortVariable().c_str(), m_pty->SlavePath().c_str(), 1);
      ASSERT_EQ(SetCommType(0), 0);
      ASSERT_TRUE(InitReader(kPort));
      CloseReader();
    } else {
      m_bus = std::make_shared<k7sim::FakeHidBus>(*m_sim);
      K7K8Link_SetHidBackend(m_bus);
      ASSERT_EQ(SetCommType(1), 0);
      ASSERT_TRUE(InitReader(0));
    }
    ASSERT_EQ(SetTimeOut(2000), 0);
  }

  void TearDown() override {
    SetCommType(0);
    K7K8Link_SetHidBackend(nullptr);
    ::unsetenv(PortVariable().c_str());
    m_pty.reset();
  }

  // The collector is registered for a trade type, and the library has read it.
  // The simulator starts with trade type 0 taken; a test that picks its own
  // takes it on a collector that has taken none yet.
  void UseTradeType(uint8_t typeByte) {
    m_sim->Device().tradeTypeSet = false;
    ASSERT_EQ(SetTradeType(typeByte), 0);
    uint8_t read = 0xEE;
    ASSERT_EQ(GetTradeType(read), 0);
    ASSERT_EQ(read, typeByte);
  }

  static std::string PortVariable() { return "K7_COM" + std::to_string(kPort); }

  TempDir m_dir;
  std::unique_ptr<DataRoot> m_root;
  std::unique_ptr<k7sim::CollectorSim> m_sim;
  std::unique_ptr<k7sim::PtyCollector> m_pty;
  std::shared_ptr<k7sim::FakeHidBus> m_bus;
};

}  // namespace k7test
