#include <gtest/gtest.h>

#include "InvoiceBuilder.h"
#include "K7K8Link.h"
#include "SimCollectorFixture.h"

namespace {

using k7sim::Reply;
using k7sim::Script;
using k7test::Link;

constexpr size_t kPlainPayloadBytes = 76 + 1 + 171;  // head with a one-byte payer, one line
constexpr size_t kExtBytes = 156;

class TradeTypeTest : public k7test::SimLinkTest {
 protected:
  // The payload bytes WriteRecord sends for a one-line invoice under the
  // layout the library currently knows.
  size_t IssuedPayloadBytes() {
    const TrecordIn in = k7test::RecordInBuilder()
                             .Line(k7test::LineBuilder("Item", "100"))
                             .Set(&TrecordIn::UserDTLNO, "0")
                             .Set(&TrecordIn::Customer, "B")
                             .Set(&TrecordIn::YBF, "0")
                             .Set(&TrecordIn::RQ, "2024/03/09")
                             .Build();
    TrecordOut out;
    // A collector laid out otherwise refuses the request; its size is what counts here.
    WriteRecord(in, out);
    return m_sim->Received().back().payload.size();
  }
};

TEST_P(TradeTypeTest, TradeTypeIsTakenOnceAndReadBack) {
  k7sim::ResetToBlankCollector(*m_sim->State());
  ASSERT_EQ(SetTradeType(0x146), 0);  // only the low byte goes
  uint8_t typeByte = 0;
  ASSERT_EQ(GetTradeType(typeByte), 0);
  EXPECT_EQ(typeByte, 0x46);
  EXPECT_EQ(SetTradeType(0x00), 0x00AD0000);
  ASSERT_EQ(GetTradeType(typeByte), 0);
  EXPECT_EQ(typeByte, 0x46);
}

TEST_P(TradeTypeTest, TypeByteDecidesTheRecordLayout) {
  struct Case {
    uint8_t typeByte;
    bool extended;
  } cases[] = {{0x45, true}, {0x85, false}, {0x06, true}, {0x00, false}, {0x40, true}, {0x1E, true}, {0x33, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.typeByte));
    m_sim->State()->tradeTypeByte = c.typeByte;
    uint8_t read = 0;
    ASSERT_EQ(GetTradeType(read), 0);
    EXPECT_EQ(read, c.typeByte);
    EXPECT_EQ(IssuedPayloadBytes(), kPlainPayloadBytes + (c.extended ? kExtBytes : 0));
  }
}

// Records carry the extended part from the moment the read starts; only an
// OK answer changes the trade type or takes the extended part away.
TEST_P(TradeTypeTest, AFailedReadLeavesTheTradeTypeAndTheExtendedLayout) {
  struct Case {
    const char* name;
    Script script;
    int expected;
  } cases[] = {
      {"ER answer", Script{.reply = Reply::Er(0x00B80000)}, 0x00B80000},
      {"empty answer", Script{.reply = Reply::Ok()}, -3},
      {"silence", Script{.silent = true}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetTimeOut(2000), 0);
    m_sim->State()->tradeTypeByte = 0x85;
    uint8_t typeByte = 0;
    ASSERT_EQ(GetTradeType(typeByte), 0);
    ASSERT_EQ(IssuedPayloadBytes(), kPlainPayloadBytes);

    ASSERT_EQ(SetTimeOut(400), 0);
    Script s = c.script;
    s.cmd = 0x9B;
    m_sim->Push(s);
    typeByte = 0x77;
    EXPECT_EQ(GetTradeType(typeByte), c.expected);
    EXPECT_EQ(typeByte, 0x77);
    EXPECT_EQ(IssuedPayloadBytes(), kPlainPayloadBytes + kExtBytes);
  }
}

TEST_P(TradeTypeTest, TheTypeIsTheFirstAnswerByteWhateverFollows) {
  m_sim->Push(Script{.cmd = 0x9B, .reply = Reply::Ok(std::string("\x85\x46", 2))});
  uint8_t typeByte = 0;
  ASSERT_EQ(GetTradeType(typeByte), 0);
  EXPECT_EQ(typeByte, 0x85);
  EXPECT_EQ(IssuedPayloadBytes(), kPlainPayloadBytes);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, TradeTypeTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
