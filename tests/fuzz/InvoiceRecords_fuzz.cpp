// Feeds arbitrary answers to the invoice record decoder. The first byte picks
// the collector layout; the second whether the rest goes in as raw text (any
// character, odd lengths) or as the hex of its bytes, which reaches deeper.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commands/ReadBackCommands.h"
#include "text/HexText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2) return 0;
  k7cmd::LinkLayout layout{bytes[0] & 0x3F, (bytes[0] >> 6) == 1};
  std::string_view rest(reinterpret_cast<const char*>(bytes + 2), size - 2);
  std::string dataHex = (bytes[1] & 1) ? std::string(rest) : base::text::BytesToHex(rest);
  TInvDatas data;
  int rc = k7cmd::DecodeInvoiceRecords(dataHex, layout, data);
  if (rc != 0 && rc != -1 && rc != -3) std::abort();
  if (data.Count < 0 || static_cast<size_t>(data.Count) > data.Items.size()) std::abort();
  if (rc == 0 && static_cast<size_t>(data.Count) != data.Items.size() && data.Count != 0) std::abort();
  return 0;
}
