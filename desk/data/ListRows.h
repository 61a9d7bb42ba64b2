#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/RowEditor.h"
#include "data/dmMain.h"

// The tables behind the edited lists, each a RowEditor over the data
// module's data set of that table: the data set's checks (the lists whose
// deletions are asked for once more) hold as they do for every other user.
namespace desk {

class ListRows : public RowEditor {
 public:
  ListRows(TDm_Tax& dm, EditedList list);

  std::string ListName() const override;
  size_t ColumnCount() const override { return m_columns.size(); }
  std::string ColumnName(size_t column) const override;
  size_t ColumnWidth(size_t column) const override;

  int Open() override;
  void Close() override;
  Mode GetMode() const override;
  size_t RowCount() const override;
  size_t Current() const override;
  bool MoveTo(size_t row) override;
  void First() override;
  void Last() override;
  bool Locate(size_t column, const std::string& text) override;
  std::string Cell(size_t row, size_t column) override;
  std::string Text(size_t column) const override;
  std::optional<int64_t> Fen(size_t column) const override;
  void SetText(size_t column, const std::string& text) override;
  void SetEmpty(size_t column) override;
  Result Append() override;
  Result Edit() override;
  Result Post() override;
  void Cancel() override;
  Result Delete() override;

 private:
  const std::string& Column(size_t column) const;
  // The current (or edited) row's value of `column` as a text.
  std::string ValueText(size_t column) const;

  db::Dataset* m_data;
  std::vector<std::string> m_columns;
  std::string m_orderBy;
};

// A list's rows over the data module.
std::unique_ptr<RowEditor> MakeListRows(TDm_Tax& dm, EditedList list);

}  // namespace desk
