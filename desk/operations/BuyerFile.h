#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/BuyerStore.h"

// The buyer file of the common information lists: GBK text, one buyer a line
// ended by CR LF, name, number and address separated by one TAB.
namespace desk {

// Limits of the three columns, in GBK bytes after trimming.
constexpr size_t kBuyerNameBytes = 200;
constexpr size_t kBuyerIdBytes = 20;
constexpr size_t kBuyerAddressBytes = 60;

struct BuyerFileParse {
  std::vector<BuyerRow> rows;  // String2 stays empty: the file has no telephone
  size_t badLine = 0;          // 1-based; 0 when every line was read
  std::string MessageGbk;      // the refusal, naming its line
};

// Reads every line before anything is stored. Up to three columns from the
// left, further ones ignored; a missing column is empty, a blank line is
// skipped. The values are kept as read, untrimmed.
BuyerFileParse ParseBuyerFile(std::string_view fileGbk);
// One line per buyer: name, TAB, number, TAB, address, CR LF.
std::string FormatBuyerFile(const std::vector<BuyerRow>& rows);

struct BuyerImportResult {
  bool isDone = false;  // the file was read and stored
  size_t storedLines = 0;
  std::string MessageGbk;  // the box to show at the end
};

// The whole file or nothing: parsed first, then every buyer replaced by name
// in one transaction. A bad line or a failed write keeps the old list.
BuyerImportResult ImportBuyerFile(BuyerStore& store, std::string_view fileGbk);

}  // namespace desk
