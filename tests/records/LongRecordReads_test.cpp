// Records reads whose answer is longer than one part of the collector's
// answer: every invoice of a busy day reaches both databases.

#include <gtest/gtest.h>

#include "RecordsFixture.h"

namespace {

using base::text::GbkToUtf8;
using k7test::RecordDtlTest;

// One invoice issued over the link, then 299 more of the same day recorded
// on the collector's roll: the read-back of all of them is far longer than
// one answer part.
class LongRecordReadTest : public RecordDtlTest {
 protected:
  void IssueThreeHundred() {
    m_first = Issue();
    const auto state = m_sim->State();
    k7sim::SimDevice& d = *state;
    const k7sim::SimInvoice issued = d.taxControl.invoices.back();
    k7sim::SimRoll* roll = k7sim::CurrentRoll(d);
    ASSERT_NE(roll, nullptr);
    roll->endNo = issued.number + 499;  // a roll of 500 numbers
    for (uint32_t i = 1; i < 300; ++i) {
      k7sim::SimInvoice copy = issued;
      copy.number = issued.number + i;
      d.taxControl.invoices.push_back(copy);
    }
    roll->nextNo = issued.number + 300;
    m_last = base::text::PadStr(std::to_string(issued.number + 299), "0", "L", 8);
  }

  std::string m_first, m_last;
};

TEST_P(LongRecordReadTest, ReadsOfThreeHundredInvoicesStoreAllThreeHundred) {
  ASSERT_NO_FATAL_FAILURE(IssueThreeHundred());
  const struct {
    const char* name;
    desk::RecordRange range;
  } kReads[] = {{"by dates", Dates()}, {"by numbers", Numbers(m_first, m_last)}};
  for (const auto& read : kReads) {
    SCOPED_TRACE(read.name);
    const size_t before = m_sim->NextPacketRequests();
    m_ui.answers = {true};
    const auto outcome = m_flow->Read(read.range);
    ASSERT_TRUE(outcome.isOk) << GbkToUtf8(outcome.infoText) << (m_ui.warnings.empty() ? "" : m_ui.warnings.back());
    EXPECT_EQ(GbkToUtf8(outcome.infoText), "本次成功读取300笔发票");
    EXPECT_GT(m_sim->NextPacketRequests(), before) << "the answer came in parts";
    EXPECT_EQ(Count(false, "Select Count(*) From Invoice"), 300);
    EXPECT_EQ(Count(true, "Select Count(*) From Invoice"), 300);
    EXPECT_EQ(Count(false, "Select Count(*) From Invoice Where Invoice_NO = ?", {m_last}), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, LongRecordReadTest, ::testing::Values(k7test::Link::Serial, k7test::Link::Hid),
                         k7test::LinkName);

}  // namespace
