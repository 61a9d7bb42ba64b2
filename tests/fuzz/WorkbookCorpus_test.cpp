// The workbook reader's fuzz corpus as an ordinary test: every seed goes
// through the fuzz target, and each hostile workbook is refused with the
// limit it went beyond named, while the small valid one is read.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "batch/SheetFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size);

namespace {

const std::filesystem::path kCorpus = WORKBOOK_CORPUS_DIR;

TEST(WorkbookCorpus, EverySeedPassesTheFuzzTarget) {
  size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    ++seeds;
  }
  EXPECT_GT(seeds, 0u);
}

TEST(WorkbookCorpus, HostileWorkbooksAreRefusedNamingTheirLimit) {
  const struct {
    const char* file;
    desk::SheetReadResult result;
    const char* named;  // part of the refusal
  } cases[] = {
      {"deep_nesting.xlsx", desk::SheetReadResult::TooLarge, "嵌套超过64层"},
      {"zip_bomb.xlsx", desk::SheetReadResult::TooLarge, "解压后超过24MB"},
      {"huge_shared_strings.xlsx", desk::SheetReadResult::TooLarge, "共享字符串超过200000个"},
      {"many_cells.xlsx", desk::SheetReadResult::TooLarge, "单元格超过400000个"},
      {"small_valid.xlsx", desk::SheetReadResult::Ok, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    desk::SheetRows rows;
    std::string refusal;
    EXPECT_EQ(desk::ReadFirstSheet((kCorpus / c.file).string(), rows, &refusal), c.result);
    EXPECT_NE(refusal.find(c.named), std::string::npos) << refusal;
    if (c.result == desk::SheetReadResult::Ok) {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].size(), 7u);
    }
  }
}

}  // namespace
