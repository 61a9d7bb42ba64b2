#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// A list that a browse/edit form works on one row at a time: its rows as
// texts in the order of its columns, and the one row being edited or
// appended. The stores behind it keep the table's checks (a deletion asked
// for once more, a row refused before it is written); the form sees only
// texts and whether an action was done, refused by a check or failed.
namespace desk {

// The lists edited this way, and their columns in the order the store
// gives them.
enum class EditedList {
  Currency,
  VehicleModels,
  VehicleTypes,
  Origins,
  Buyers,
  Seller,
  VehicleOffices,
  Dealers,
  Products,
  Operators,
  Units
};

namespace listcol {
enum Currency : size_t { kCurrencyCode, kCurrencyName };
// The vehicle models, vehicle types, origins and vehicle offices have one
// column each.
enum Single : size_t { kSingleText };
enum Buyer : size_t { kBuyerName, kBuyerId, kBuyerAddress, kBuyerPhone };
enum Seller : size_t {
  kSellerTaxNo,
  kSellerName,
  kSellerPhone,
  kSellerAddress,
  kSellerBank,
  kSellerAccount,
  kSellerOfficeCode,
  kSellerOfficeName,
  kSellerLevyRate
};
enum Dealer : size_t { kDealerName, kDealerAddress, kDealerTaxNo, kDealerBankAccount, kDealerPhone };
enum Product : size_t {
  kProductNo,
  kProductName,
  kProductUnit,
  kProductPrice,
  kProductTaxItemName,
  kProductTaxItemNo,
  kProductTaxItemIndex
};
enum Operator : size_t { kOperatorName, kOperatorNo, kOperatorPwd, kOperatorRight, kOperatorType, kOperatorRemark };
enum Unit : size_t { kUnitNo, kUnitName };
}  // namespace listcol

class RowEditor {
 public:
  enum class Mode { Closed, Browse, Edit, Append };
  enum class Result { Done, Refused, Failed };

  virtual ~RowEditor() = default;

  // The list's own name and its columns' names: keys the forms name their
  // pages and edits after.
  virtual std::string ListName() const = 0;
  virtual size_t ColumnCount() const = 0;
  virtual std::string ColumnName(size_t column) const = 0;
  // The most GBK bytes a column takes; 0 for no bound.
  virtual size_t ColumnWidth(size_t column) const = 0;

  // Reads the rows afresh in the list's order (an edit in progress is
  // dropped). The row count or a negative status.
  virtual int Open() = 0;
  virtual void Close() = 0;
  virtual Mode GetMode() const = 0;
  bool IsOpen() const { return GetMode() != Mode::Closed; }
  bool IsEditing() const { return GetMode() == Mode::Edit || GetMode() == Mode::Append; }

  virtual size_t RowCount() const = 0;
  // The current row; RowCount() when there is none.
  virtual size_t Current() const = 0;
  bool HasCurrent() const { return Current() < RowCount(); }
  virtual bool MoveTo(size_t row) = 0;
  virtual void First() = 0;
  virtual void Last() = 0;
  // Makes the first row whose `column` holds `text` current; false (and no
  // move) when none does.
  virtual bool Locate(size_t column, const std::string& text) = 0;

  // The text of a cell as a grid shows it; the current row stays.
  virtual std::string Cell(size_t row, size_t column) = 0;
  // The current row's (or the edited row's) text; empty off the rows.
  virtual std::string Text(size_t column) const = 0;
  // The same of a money column in whole fen; none for an empty value.
  virtual std::optional<int64_t> Fen(size_t column) const = 0;
  // Into the edited row: a text, or no value at all.
  virtual void SetText(size_t column, const std::string& text) = 0;
  virtual void SetEmpty(size_t column) = 0;

  virtual Result Append() = 0;
  virtual Result Edit() = 0;
  // Writes the edited row; it stays in editing unless Done.
  virtual Result Post() = 0;
  virtual void Cancel() = 0;
  virtual Result Delete() = 0;
};

}  // namespace desk
