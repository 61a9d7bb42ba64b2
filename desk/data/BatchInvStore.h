#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/dmMain.h"

// The prepared invoices of batch issuing: TmpBatchInv of the main database.
namespace desk {

constexpr size_t kBatchLines = 6;

// One item line of a prepared invoice; an absent number is an empty column.
struct BatchLineRow {
  std::string ItemName;  // GBK, as imported (not trimmed)
  std::optional<double> Price;
  std::optional<double> Number;
  std::string Unit;
};

// One prepared invoice, texts GBK.
struct BatchRow {
  int64_t ListNO = 0;
  std::string TradeName;
  std::string Customer;
  std::string UserName;
  std::string Payee;
  std::string Memo1;
  std::optional<double> Zhekou1;
  std::array<BatchLineRow, kBatchLines> Lines;
  bool Isprint = false;
  bool Canprint = false;
};

// A column of the batch grid: its caption over the TmpBatchInv column it
// shows and the import field (0-based) of that column, or one of the marks
// below for the columns that are no import field.
struct BatchGridColumn {
  const char* captionUtf8;  // empty: a hidden column, headed by its column's name
  const char* column;
  int field;
};
constexpr int kBatchGridCanprint = -1, kBatchGridIsprint = -2, kBatchGridListNo = -3;

// The grid's columns left to right.
const std::vector<BatchGridColumn>& BatchGridColumns();

class BatchInvStore {
 public:
  explicit BatchInvStore(TDm_Tax& dm) : m_dm(dm) {}

  // Every row in ListNO order; the row count or a negative status.
  int List(std::vector<BatchRow>& rows);
  // The row of that number; false when there is none or it cannot be read.
  bool Find(int64_t listNo, BatchRow& row);
  // Empties the table and stores `rows` in their place, all in one
  // transaction: either the new rows are in the table or the old ones stay.
  int Replace(const std::vector<BatchRow>& rows);
  // Saves the fields of an unissued row as edited; 0 when the row is issued
  // or gone, else 1 or a negative status.
  int Update(const BatchRow& row);
  // Removes the row of that number; the rows removed or a negative status.
  int Remove(int64_t listNo);
  // Rows not yet issued; negative status when the table cannot be read.
  int CountUnissued();
  // Unissued rows marked for the next run; negative status when the table
  // cannot be read.
  int CountMarked();
  // The row was issued by the collector: it stays issued for good.
  int MarkIssued(int64_t listNo);
  // Marks or unmarks one unissued row for the next run.
  int SetCanprint(int64_t listNo, bool isMarked);
  // Marks or unmarks every unissued row, in one statement.
  int SetCanprintAll(bool isMarked);

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
