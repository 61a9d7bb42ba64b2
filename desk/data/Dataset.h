#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Database.h"
#include "data/Schema.h"

namespace desk::db {

// A value of the program's form as `col` stores it (yes/no 0 or 1, numbers
// from their texts); a text the column cannot take is left for the column's
// rule to refuse. A money column stores whole fen: an integer is taken as
// fen, a yuan text on its digits and a yuan number (double) rounded half up
// once at the fen.
Value StoredValue(const ColumnDef& col, const Value& v);

// Whole fen as a money column takes them: the one way to write an amount
// that is no text.
inline Value FenValue(int64_t fen) { return Value(std::in_place_type<int64_t>, fen); }

// A money column's value in whole fen: the stored integer as it is, any other
// value as StoredValue takes it; 0 for no value or a text that is no amount.
int64_t AsFen(const Value& v);

// A REAL column that holds yuan (a line's price, its discount) in whole fen,
// rounded half up once: the binary fraction stops at this read. 0 for no
// value.
int64_t RealYuanToFen(const Value& v);

// The rows of one table in the browse/edit style the forms are written in:
// open (a static copy of the rows), move, locate, append or edit a row,
// post or cancel it, delete it. Values are in the program's form: text GBK,
// money whole fen as the stored integer (read it with AsFen), yes/no 0 or 1,
// dates ISO text. The checks that guard a table hang on its events; a check
// that answers false aborts the action.
class Dataset {
 public:
  enum class State { Inactive, Browse, Edit, Insert };

  Dataset(Database& db, const TableDef& table);

  const TableDef& Table() const { return m_table; }
  Database& Db() { return m_db; }
  State GetState() const { return m_state; }
  bool IsOpen() const { return m_state != State::Inactive; }

  // Reads the rows; `where` and `orderBy` are fixed texts of the storage
  // layer whose values come in `params`. Answers the row count or a status.
  int Open(std::string_view where = {}, const Params& params = {}, std::string_view orderBy = {});
  int Refresh();
  void Close();

  size_t RecordCount() const { return m_rows.size(); }
  bool IsEmpty() const { return m_rows.empty(); }
  bool Eof() const { return m_rows.empty() || m_current >= m_rows.size(); }
  size_t RecNo() const { return m_current; }
  void First() { m_current = 0; }
  void Next() {
    if (m_current < m_rows.size()) ++m_current;
  }
  void Last() { m_current = m_rows.empty() ? 0 : m_rows.size() - 1; }
  bool MoveTo(size_t index);

  // Makes the first row whose `fields` ("A;B") equal `values` current; false
  // (and no move) when none does.
  bool Locate(std::string_view fields, const Params& values);

  // The current row's (or the edited buffer's) value; Null off the rows or
  // for an unknown field.
  Value Field(std::string_view name) const;
  int SetField(std::string_view name, Value value);

  int Append();
  int Edit();
  int Post();
  void Cancel();
  int Delete();

  // Events. Before-events answer false to abort the action; AfterInsert
  // answers a status, and a failing one cancels the new row.
  std::function<bool(Dataset&)> BeforeEdit;
  std::function<bool(Dataset&)> BeforePost;
  std::function<bool(Dataset&)> BeforeDelete;
  std::function<int(Dataset&)> AfterInsert;

 private:
  int ColumnIndex(std::string_view name) const;
  Value ToStored(const ColumnDef& col, const Value& v) const { return StoredValue(col, v); }

  Database& m_db;
  const TableDef& m_table;
  State m_state = State::Inactive;
  std::string m_where;
  Params m_params;
  std::string m_orderBy;
  std::vector<std::vector<Value>> m_rows;
  std::vector<int64_t> m_rowIds;
  size_t m_current = 0;
  std::vector<Value> m_buffer;  // the row being edited or inserted
};

}  // namespace desk::db
