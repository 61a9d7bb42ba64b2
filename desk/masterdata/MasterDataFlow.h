#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/RowEditor.h"

// The master-data lists the currency, common information and product
// catalogue forms edit: each list's rows, and the look-ups, checks and
// file exchanges around them. Plain C++: the forms copy values only.
namespace desk {

class TDm_Tax;
struct ProductSaveInput;
enum class ProductRefusal;

// One tax item the catalogue offers (texts GBK).
struct TaxItemChoice {
  std::string Index;
  std::string Number;
  std::string Name;
};

class MasterDataFlow {
 public:
  explicit MasterDataFlow(TDm_Tax& dm) : m_dm(dm) {}

  // A list's rows; the data module keeps one data set per table, so every
  // form over a list sees the rows another one wrote.
  std::unique_ptr<RowEditor> Rows(EditedList list);

  // How many currencies carry this code / this name; negative when the list
  // cannot be read.
  int CountCurrencyCode(const std::string& code);
  int CountCurrencyName(const std::string& nameGbk);
  // The currency the list opens on when it has it.
  static std::string DefaultCurrencyCode();

  // The buyers written to the file at `path`; `count` the buyers written.
  enum class FileResult { Done, ReadFailed, WriteFailed };
  FileResult ExportBuyers(const std::string& path, size_t& count);
  // The whole buyer file or nothing; the box to show at the end (GBK).
  std::string ImportBuyers(const std::string& fileGbk);
  // The same from the file at `path`, read as every text import reads (its
  // size bounded, GBK only, no NUL): a file that fails that replaces no
  // buyer, and the box names the file and the fault.
  std::string ImportBuyersFrom(const std::string& path);

  // The tax items by index, in the card's order; empty when unreadable.
  std::vector<TaxItemChoice> TaxItems();
  // The next free product number of `width` digits; empty when none is free.
  std::string NextProductNo(int width);
  ProductRefusal CheckProductSave(const ProductSaveInput& input);
  // The whole catalogue written to `path`; `count` the products written.
  FileResult ExportProducts(const std::string& path, size_t& count);
  // The catalogue replaced by a file's products, all or none; the box to
  // show at the end (GBK). `tradeType` decides the file's columns.
  std::string ImportProducts(const std::string& fileGbk, uint8_t tradeType, bool& isDone);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
