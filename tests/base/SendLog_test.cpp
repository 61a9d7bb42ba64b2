/*
 * Checks the send log's line format, the block count each line carries, and the size limit at
 * which the log starts over. FormatSendLogLine builds the expected text, so most tests compare
 * whole files byte for byte. The count is the file size before the write divided by 128, rounded
 * down. A fixed time is passed to Write to make the lines predictable.
 */
#include "log/SendLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "TempDataRoot.h"
#include "text/Gbk.h"

namespace {

// std::tm counts years from 1900 and months from 0, so 2008 and 5 are stored as 108 and 4.
std::tm At(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return t;
}

const std::tm kWhen = At(2008, 5, 12, 10, 20, 30);

TEST(SendLog, LineCarriesStampVersionBlockCountAndText) {
  // The count follows "4.18" with no separator, so 17 blocks give "4.1817". The carriage return
  // inside the text is kept.
  EXPECT_EQ(base::log::FormatSendLogLine(kWhen, 17, "abc\rdef"), "2008/05/12 10:20:30-VerNO:4.1817,   abc\rdef\r\n");
  EXPECT_EQ(base::log::FormatSendLogLine(At(2026, 1, 2, 3, 4, 5), 0, ""), "2026/01/02 03:04:05-VerNO:4.180,   \r\n");
}

TEST(SendLog, EachLineCountsTheBlocksBeforeIt) {
  TempDataRoot root;
  base::log::SendLog log(root.Dir());
  const std::string text(200, 'x');
  ASSERT_TRUE(log.Write(text, kWhen));
  ASSERT_TRUE(log.Write("second", kWhen));
  const std::string first = base::log::FormatSendLogLine(kWhen, 0, text);
  // The first line is 35 bytes of prefix, 200 of text and 2 of line end, 237 in all; 237 / 128
  // gives a count of 1.
  const std::string second = base::log::FormatSendLogLine(kWhen, first.size() / 128, "second");
  EXPECT_EQ(root.ReadFile(base::log::kSendLogFileName), first + second);
}

// A sparse file stands for a log grown to the limit without writing 13 MB.
class SendLogLimit : public testing::Test {
 protected:
  void GrowTo(off_t size) {
    int fd = ::open(root.PathOf(base::log::kSendLogFileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate extends the empty file to the wanted size, and the added range reads as zero
    // bytes.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }
  TempDataRoot root;
};

TEST_F(SendLogLimit, FileJustBelowLimitIsAppendedTo) {
  // One byte below the limit: 13107199 / 128 rounds down to 102399.
  GrowTo(13107199);
  ASSERT_TRUE(base::log::SendLog(root.Dir()).Write("tail", kWhen));
  const std::string line = base::log::FormatSendLogLine(kWhen, 102399, "tail");
  const std::string content = root.ReadFile(base::log::kSendLogFileName);
  ASSERT_EQ(content.size(), 13107199u + line.size());
  EXPECT_EQ(content.substr(13107199), line);
}

TEST_F(SendLogLimit, FileAtLimitIsEmptiedAndLineStillShowsOldCount) {
  GrowTo(13107200);
  ASSERT_TRUE(base::log::SendLog(root.Dir()).Write("fresh", kWhen));
  // The count is taken before the file is emptied: 13107200 / 128 = 102400, though the line is now
  // the only content.
  EXPECT_EQ(root.ReadFile(base::log::kSendLogFileName), base::log::FormatSendLogLine(kWhen, 102400, "fresh"));
}

TEST(SendLog, UnwritableLogGoesToStandardErrorInstead) {
  TempDataRoot root;
  // A data root that is a plain file cannot hold the log.
  const std::string notADir = root.PathOf("plain");
  { std::ofstream(notADir) << "x"; }
  testing::internal::CaptureStderr();
  const bool isWritten = base::log::SendLog(notADir).Write("lost?", kWhen);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(isWritten);
  // The rescued line shows count 0, as there is no log to measure.
  EXPECT_NE(err.find(base::log::FormatSendLogLine(kWhen, 0, "lost?")), std::string::npos);
}

TEST(SendLog, WriteSendLogUsesTheProgramDirectory) {
  TempDataRoot root;
  // No directory is passed here; the root object above must already exist, since it points the
  // data root variable at the temporary directory.
  base::log::WriteSendLog(base::text::Gbk("发出数据"));
  const std::string content = root.ReadFile(base::log::kSendLogFileName);
  // The stamp comes from the clock, so the search starts just behind it.
  EXPECT_NE(content.find("-VerNO:4.180,   " + base::text::Gbk("发出数据") + "\r\n"), std::string::npos);
}

}  // namespace
