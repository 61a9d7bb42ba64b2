/*
 * Stands between the master-data forms and the stores of one TDm_Tax, and keeps no rows of its
 * own: a call that needs a store makes one. An export reads the list before it opens the file, so
 * a failed read leaves an existing file as it was. An import hands the file's text on to be parsed
 * and stored and returns the message for the form to show, whether it worked or not.
 */
#include "masterdata/MasterDataFlow.h"

#include <fstream>
#include <map>

#include "data/BuyerStore.h"
#include "data/CurrencyStore.h"
#include "data/ListRows.h"
#include "data/ProductStore.h"
#include "entry/IssuingDialogs.h"
#include "masterdata/CatalogueRules.h"
#include "operations/BuyerFile.h"
#include "text/Gbk.h"
#include "text/GbkText.h"

namespace desk {

std::unique_ptr<RowEditor> MasterDataFlow::Rows(EditedList list) { return MakeListRows(m_dm, list); }

int MasterDataFlow::CountCurrencyCode(const std::string& code) { return CurrencyStore(m_dm).CountCode(code); }

int MasterDataFlow::CountCurrencyName(const std::string& nameGbk) { return CurrencyStore(m_dm).CountName(nameGbk); }

std::string MasterDataFlow::DefaultCurrencyCode() { return kDefaultCurrencyCode; }

MasterDataFlow::FileResult MasterDataFlow::ExportBuyers(const std::string& path, size_t& count) {
  count = 0;
  std::vector<BuyerRow> rows;
  if (BuyerStore(m_dm).List(rows) < 0) return FileResult::ReadFailed;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << FormatBuyerFile(rows);
  // Closed before the test, because the last buffered bytes may fail only when they are flushed
  // here.
  out.close();
  if (!out) return FileResult::WriteFailed;
  count = rows.size();
  return FileResult::Done;
}

std::string MasterDataFlow::ImportBuyers(const std::string& fileGbk) {
  BuyerStore store(m_dm);
  return ImportBuyerFile(store, fileGbk).MessageGbk;
}

std::string MasterDataFlow::ImportBuyersFrom(const std::string& path) {
  std::string file, fault;
  // On a fault the import ends here and no text reaches the store.
  if (!base::text::ReadGbkTextFile(path, file, fault)) return fault;
  return ImportBuyers(file);
}

std::vector<TaxItemChoice> MasterDataFlow::TaxItems() {
  std::vector<TaxItemRow> rows;
  ProductStore(m_dm).ListTaxItems(rows);
  std::vector<TaxItemChoice> items;
  items.reserve(rows.size());
  for (const TaxItemRow& row : rows) items.push_back({row.TaxItemIndex, row.TaxItemNO, row.ItemCName});
  return items;
}

std::string MasterDataFlow::NextProductNo(int width) { return m_dm.NextProductNo(width); }

ProductRefusal MasterDataFlow::CheckProductSave(const ProductSaveInput& input) {
  ProductStore store(m_dm);
  // The desk:: is needed: without it the name finds this member, which hides the free function and
  // does not take two arguments.
  return desk::CheckProductSave(store, input);
}

MasterDataFlow::FileResult MasterDataFlow::ExportProducts(const std::string& path, size_t& count) {
  count = 0;
  std::vector<ProductRow> products;
  if (!ProductStore(m_dm).ListProducts(products)) return FileResult::ReadFailed;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << FormatCatalogueFile(products);
  out.close();
  if (!out) return FileResult::WriteFailed;
  count = products.size();
  return FileResult::Done;
}

std::string MasterDataFlow::ImportProducts(const std::string& fileGbk, uint8_t tradeType, bool& isDone) {
  isDone = false;
  ProductStore store(m_dm);
  std::vector<TaxItemRow> taxItems;
  store.ListTaxItems(taxItems);
  std::map<std::string, std::string> indexByNo;
  // emplace keeps the first index when a tax item number comes up twice.
  for (const TaxItemRow& item : taxItems) indexByNo.emplace(item.TaxItemNO, item.TaxItemIndex);
  // The whole file is read before the catalogue is touched: a bad line
  // keeps the old catalogue.
  std::vector<ProductRow> products;
  std::string message;
  if (!ParseCatalogueFile(fileGbk, indexByNo, tradeType, products, message)) return message;
  std::string failedNo;
  // isDone is still false here, so the caller can tell this message from the success message
  // below, which comes back the same way.
  if (store.ReplaceProducts(products, failedNo) != db::kDbOk) {
    return base::text::Gbk("数据保存出错，请确认导入文件格式无误！引发错误的商品编号是") + failedNo;
  }
  isDone = true;
  return ExportDoneMessage(products.size());
}

}  // namespace desk
