#include <gtest/gtest.h>

#include <memory>

#include "CollectorSim.h"
#include "FakeHid.h"
#include "TempDir.h"
#include "wire/Exchange.h"
#include "wire/LinkSetup.h"
#include "wire/LinkState.h"

// The one bound on a whole exchange, shortened here so it can be seen: the
// shipped library holds it at ten minutes.

namespace {

class ExchangeCapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_bus = std::make_shared<k7sim::FakeHidBus>(m_sim);
    k7sim::PlugFakeHid(m_bus);
    ASSERT_EQ(k7wire::SetCommType(1), 0);
    ASSERT_TRUE(k7wire::InitReader(0));
    k7wire::State().timeOutMs = 400;
    k7wire::State().exchangeCapMs = 1500;
  }
  void TearDown() override {
    k7wire::State().exchangeCapMs = k7wire::kExchangeCapMs;
    k7wire::State().hidCollector.reset();
    k7wire::State().hidBackend.reset();
    k7sim::PlugFakeHid(nullptr);
    k7wire::State().commType = 0;
  }

  k7test::TempDir m_dir;
  k7test::DataRoot m_root{m_dir.Path()};
  k7sim::CollectorSim m_sim;
  std::shared_ptr<k7sim::FakeHidBus> m_bus;
};

TEST_F(ExchangeCapTest, ACollectorThatNeverStopsWaitingIsGivenUpAtTheCap) {
  // Every wait well inside the read time-out, the storm far beyond the cap.
  m_sim.Push(k7sim::Script{.waits = 100, .waitGapMs = 100});
  std::string data;
  EXPECT_EQ(k7wire::RunCommand(0x00, "", data), -1);
}

TEST_F(ExchangeCapTest, AStormInsideTheCapSucceeds) {
  m_sim.Push(k7sim::Script{.waits = 5, .waitGapMs = 100});
  std::string data;
  EXPECT_EQ(k7wire::RunCommand(0x00, "", data), 0);
}

}  // namespace
