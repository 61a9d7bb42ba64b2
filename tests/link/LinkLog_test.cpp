/*
 * Checks the link log through the file it leaves on disk: each test points the data root at a
 * temporary directory, writes lines and reads W730Log.Txt back. One test fixes the line format,
 * the other the size at which a write first empties the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "TempDir.h"
#include "text/Gbk.h"
#include "wire/LinkLog.h"

namespace {

TEST(LinkLog, LineFormatIsDateTimeSizeAndText) {
  k7test::TempDir dir;
  k7test::DataRoot root(dir.Path());
  k7wire::WriteLinkLogUtf8("发送数据：", "1B1000000006CF8C");
  k7wire::WriteLinkLog("second");
  std::string log = base::text::GbkToUtf8(k7test::ReadFile(dir.File("W730Log.Txt")));
  std::regex line(R"(^\d{4}/\d{2}/\d{2}( \d{2}:\d{2}:\d{2})?-0,   发送数据：1B1000000006CF8C\r\n)"
                  R"(\d{4}/\d{2}/\d{2}( \d{2}:\d{2}:\d{2})?-0,   second\r\n$)");
  EXPECT_TRUE(std::regex_match(log, line)) << log;
}

TEST(LinkLog, EmptiedOnceItHoldsMoreThan102399Blocks) {
  struct Case {
    const char* name;
    uintmax_t size;
    bool emptied;
    // The size in a line is the file's size before the write, in whole 128-byte blocks: 13107199 /
    // 128 gives 102399 and 13107200 / 128 gives 102400.
    const char* blocks;
  } cases[] = {
      {"one byte below the limit", 13107199, false, "-102399,   "},
      {"at the limit", 13107200, true, "-102400,   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    k7test::TempDir dir;
    k7test::DataRoot root(dir.Path());
    std::string path = dir.File("W730Log.Txt");
    { std::ofstream(path, std::ios::binary); }
    std::filesystem::resize_file(path, c.size);  // sparse
    k7wire::WriteLinkLog("x");
    uintmax_t after = std::filesystem::file_size(path);
    if (c.emptied) {
      EXPECT_LT(after, 100u);
      EXPECT_NE(k7test::ReadFile(path).find(c.blocks), std::string::npos);
    } else {
      EXPECT_GT(after, c.size);
    }
  }
}

}  // namespace
