// Feeds arbitrary files to the workbook reader, as the batch import opens
// them: whatever the bytes, it answers one of its results without crashing,
// and what it answers Ok for stays inside the rows and columns it reads.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "batch/SheetFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/k7-sheet-fuzz-" + std::to_string(::getpid()) + ".bin";
  }();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }
  desk::SheetRows rows;
  std::string refusal;
  const desk::SheetReadResult result = desk::ReadFirstSheet(path, rows, &refusal);
  switch (result) {
    case desk::SheetReadResult::Ok:
      if (rows.size() > desk::kMaxSheetRows + 1) std::abort();
      for (const auto& row : rows)
        if (row.size() > desk::kBatchFields) std::abort();
      break;
    case desk::SheetReadResult::TooLarge:
      if (refusal.empty()) std::abort();
      break;
    case desk::SheetReadResult::NotWorkbook:
      break;
  }
  return 0;
}
