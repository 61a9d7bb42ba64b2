/*
 * Keeps an in-memory copy of one table's rows and writes changes back one row at a time, by rowid.
 * Open stores the query parts and Refresh runs them, filling m_rows and m_rowIds in step, so that
 * m_current picks both a row and its key. Append and Edit fill m_buffer and leave Browse; SetField
 * touches only that buffer. Post turns the buffer into SQL and then puts it into m_rows, while
 * Cancel drops it. StoredValue brings values to their column's form, both for writing and for
 * finding out which columns an edit changed.
 */
#include "data/Dataset.h"

#include <charconv>

#include "core/Common.h"

namespace desk::db {

namespace {

std::string Quote(std::string_view name) { return "\"" + std::string(name) + "\""; }

// A text that spells a whole number or a decimal, and nothing else.
bool ParseWhole(const std::string& s, int64_t& out) {
  // from_chars stops at the first character it cannot use, so "12a" parses as 12 but fails the
  // end-of-text test. Leading blanks and a plus sign are not skipped, and a number too large for
  // int64_t sets an error code.
  auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  return res.ec == std::errc() && res.ptr == s.data() + s.size() && !s.empty();
}
bool ParseDecimal(const std::string& s, double& out) {
  auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  return res.ec == std::errc() && res.ptr == s.data() + s.size() && !s.empty();
}

// Null equals only null. If either side is text both are compared as text; two numbers are
// compared as doubles, so integer 1 matches 1.0.
bool SameValue(const Value& a, const Value& b) {
  if (IsNull(a) || IsNull(b)) return IsNull(a) && IsNull(b);
  const bool aText = std::holds_alternative<std::string>(a), bText = std::holds_alternative<std::string>(b);
  if (aText || bText) return AsText(a) == AsText(b);
  return AsDouble(a) == AsDouble(b);
}

}  // namespace

Value StoredValue(const ColumnDef& col, const Value& v) {
  // Null leaves before the switch, so an empty yes/no value stays null here; Append is what gives
  // a new row its 0.
  if (IsNull(v)) return v;
  const std::string* text = std::get_if<std::string>(&v);
  switch (col.type) {
    case ColumnType::Money: {
      // Yuan text is taken on its digits, rounded half up once at the fen;
      // a text that is no amount is left for the column's rule to refuse.
      if (text) {
        const std::optional<Fen> fen = TextToFen(*text);
        return fen ? Value(*fen) : v;
      }
      // An integer is already fen and must skip YuanToFen: 1250 stays 1250, while the double 12.5
      // becomes 1250. This also lets Post convert a stored value again without changing it.
      if (const int64_t* fen = std::get_if<int64_t>(&v)) return *fen;
      return static_cast<int64_t>(YuanToFen(AsDouble(v)));
    }
    case ColumnType::Bool:
      return static_cast<int64_t>(AsBool(v) ? 1 : 0);
    case ColumnType::SmallInt:
    case ColumnType::Integer:
    case ColumnType::AutoId: {
      if (text) {
        int64_t n = 0;
        // For "12.5" the parse stops at the point, so the text itself is returned and not a
        // cut-off 12.
        return ParseWhole(*text, n) ? Value(n) : v;
      }
      return AsInt(v);
    }
    case ColumnType::Float: {
      if (text) {
        double d = 0;
        return ParseDecimal(*text, d) ? Value(d) : v;
      }
      return AsDouble(v);
    }
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Date:
      return AsText(v);
  }
  // A column type that no case names keeps its value as it came.
  return v;
}

int64_t AsFen(const Value& v) {
  // A nameless money column sends the value through StoredValue's Money case, so reads and saves
  // share one rounding rule.
  static const ColumnDef kMoney{"", ColumnType::Money, 0};
  const Value stored = StoredValue(kMoney, v);
  const int64_t* fen = std::get_if<int64_t>(&stored);
  return fen ? *fen : 0;
}

// Unlike AsFen, this has no shortcut for integers: an integer 12 is twelve yuan and gives 1200
// fen, where AsFen would answer 12.
int64_t RealYuanToFen(const Value& v) {
  if (IsNull(v)) return 0;
  return YuanToFen(AsDouble(v));
}

// Both arguments are kept as references and must outlive the dataset. Nothing is read until Open
// or Refresh.
Dataset::Dataset(Database& db, const TableDef& table) : m_db(db), m_table(table) {}

int Dataset::ColumnIndex(std::string_view name) const {
  const ColumnDef* col = m_table.Column(name);
  // The subtraction needs Column to point into m_table.columns. The result also indexes m_buffer
  // and each row of m_rows.
  return col ? static_cast<int>(col - m_table.columns.data()) : -1;
}

// The query parts are copied into members so that Refresh can run the same selection again.
int Dataset::Open(std::string_view where, const Params& params, std::string_view orderBy) {
  m_where = where;
  m_params = params;
  m_orderBy = orderBy;
  m_state = State::Browse;
  return Refresh();
}

int Dataset::Refresh() {
  std::string sql = "SELECT rowid";
  for (const auto& c : m_table.columns) sql += ", " + Quote(c.name);
  sql += " FROM " + Quote(m_table.name);
  if (!m_where.empty()) sql += " WHERE " + m_where;
  // Without an order from the caller, rows come by rowid, which gives repeated reads a stable
  // sequence.
  sql += " ORDER BY " + (m_orderBy.empty() ? std::string("rowid") : m_orderBy);
  RowSet rows;
  int rc = m_db.Query(sql, m_params, rows);
  // The old rows, the position and any unsaved buffer go before the result is tested, so a failed
  // read leaves an empty, inactive dataset.
  m_rows.clear();
  m_rowIds.clear();
  m_buffer.clear();
  m_current = 0;
  if (rc < 0) {
    m_state = State::Inactive;
    return rc;
  }
  m_state = State::Browse;
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    m_rowIds.push_back(AsInt(rows.At(r, size_t{0})));
    std::vector<Value> row;
    row.reserve(m_table.columns.size());
    // Result column 0 is the rowid, so table column c sits at c + 1.
    for (size_t c = 0; c < m_table.columns.size(); ++c) row.push_back(rows.At(r, c + 1));
    m_rows.push_back(std::move(row));
  }
  return static_cast<int>(m_rows.size());
}

// The query parts stay, so a later Refresh opens the same selection again.
void Dataset::Close() {
  m_rows.clear();
  m_rowIds.clear();
  m_buffer.clear();
  m_current = 0;
  m_state = State::Inactive;
}

bool Dataset::MoveTo(size_t index) {
  if (index >= m_rows.size()) return false;
  m_current = index;
  return true;
}

bool Dataset::Locate(std::string_view fields, const Params& values) {
  const auto names = SplitFieldList(fields);
  if (names.size() != values.size()) return false;
  std::vector<int> indexes;
  // Every name is resolved before a row is looked at; one unknown field makes the whole search
  // fail.
  for (const auto& n : names) {
    int i = ColumnIndex(n);
    if (i < 0) return false;
    indexes.push_back(i);
  }
  for (size_t r = 0; r < m_rows.size(); ++r) {
    bool match = true;
    for (size_t k = 0; k < indexes.size() && match; ++k)
      match = SameValue(m_rows[r][static_cast<size_t>(indexes[k])], values[k]);
    if (match) {
      m_current = r;
      return true;
    }
  }
  return false;
}

Value Dataset::Field(std::string_view name) const {
  int i = ColumnIndex(name);
  if (i < 0) return Null{};
  // The buffer is tested before Eof because a row can be appended to an empty table, where
  // m_current points at nothing.
  if (m_state == State::Edit || m_state == State::Insert) return m_buffer[static_cast<size_t>(i)];
  if (Eof()) return Null{};
  return m_rows[m_current][static_cast<size_t>(i)];
}

// The value is kept as given and converted only in Post, so until then Field returns it in the
// caller's form.
int Dataset::SetField(std::string_view name, Value value) {
  if (m_state != State::Edit && m_state != State::Insert) return kDbBadState;
  int i = ColumnIndex(name);
  if (i < 0) return kDbUnknownField;
  m_buffer[static_cast<size_t>(i)] = std::move(value);
  return kDbOk;
}

int Dataset::Append() {
  if (m_state == State::Inactive) return kDbNotOpen;
  if (m_state != State::Browse) return kDbBadState;
  m_buffer.assign(m_table.columns.size(), Value{});
  // A yes/no column is never empty, as in Access: a new row says "no".
  for (size_t c = 0; c < m_table.columns.size(); ++c) {
    if (m_table.columns[c].type == ColumnType::Bool) m_buffer[c] = int64_t{0};
  }
  // The state changes before AfterInsert runs, because its handler can fill fields through
  // SetField only in Insert.
  m_state = State::Insert;
  if (AfterInsert) {
    int rc = AfterInsert(*this);
    if (rc != kDbOk) {
      Cancel();
      return rc;
    }
  }
  return kDbOk;
}

int Dataset::Edit() {
  if (m_state == State::Inactive) return kDbNotOpen;
  if (m_state != State::Browse) return kDbBadState;
  if (Eof()) return kDbNoRow;
  // BeforeEdit still runs in Browse, so Field gives it the stored row and SetField would answer
  // kDbBadState.
  if (BeforeEdit && !BeforeEdit(*this)) return kDbAborted;
  // The buffer is a copy; m_rows keeps the values as read, which Post needs for its comparison.
  m_buffer = m_rows[m_current];
  m_state = State::Edit;
  return kDbOk;
}

int Dataset::Post() {
  if (m_state != State::Edit && m_state != State::Insert) return kDbBadState;
  // Called before any SQL is built, so the handler may still change fields. A refusal keeps the
  // buffer and the editing state.
  if (BeforePost && !BeforePost(*this)) return kDbAborted;
  Params params;
  std::string sql;
  const bool isInsert = m_state == State::Insert;
  if (isInsert) {
    std::string names, marks;
    for (size_t c = 0; c < m_table.columns.size(); ++c) {
      const auto& col = m_table.columns[c];
      // An empty AutoId column is left out so that the database assigns the number.
      if (col.type == ColumnType::AutoId && IsNull(m_buffer[c])) continue;
      names += (names.empty() ? "" : ", ") + Quote(col.name);
      marks += marks.empty() ? "?" : ", ?";
      params.push_back(ToStored(col, m_buffer[c]));
    }
    sql = "INSERT INTO " + Quote(m_table.name) + " (" + names + ") VALUES (" + marks + ")";
  } else {
    // Only the columns this edit changed are written: a column another form
    // changed since these rows were read keeps its new value.
    std::string sets;
    for (size_t c = 0; c < m_table.columns.size(); ++c) {
      const auto& col = m_table.columns[c];
      Value value = ToStored(col, m_buffer[c]);
      // Both sides are converted first, so a mere change of form is no change: the text "12.50" in
      // a money column becomes 1250 and equals a stored 1250.
      if (SameValue(value, ToStored(col, m_rows[m_current][c]))) continue;
      sets += (sets.empty() ? "" : ", ") + Quote(col.name) + " = ?";
      params.push_back(std::move(value));
    }
    if (sets.empty()) {
      // Nothing changed: the row must still be there for the save to count.
      sql = "SELECT 1 FROM " + Quote(m_table.name) + " WHERE rowid = ?";
    } else {
      sql = "UPDATE " + Quote(m_table.name) + " SET " + sets + " WHERE rowid = ?";
    }
    // The rowid goes last, to match the closing "rowid = ?" after the SET marks.
    params.emplace_back(std::in_place_type<int64_t>, m_rowIds[m_current]);
  }
  int rc = 0;
  // A lone parameter means that no column changed, since an UPDATE carries at least two. The
  // SELECT's row count then stands in for the count of updated rows.
  if (!isInsert && params.size() == 1) {
    RowSet found;
    rc = m_db.Query(sql, params, found);
    if (rc >= 0) rc = static_cast<int>(found.RowCount());
  } else {
    rc = m_db.Exec(sql, params);
  }
  if (rc < 0) return rc;  // the row stays in editing, as a refused post leaves it
  // A row another writer removed since the rows were read takes no update:
  // that is no saved edit.
  if (!isInsert && rc == 0) return kDbNoRow;
  // Keep the row as the database holds it (money in whole fen).
  std::vector<Value> stored;
  stored.reserve(m_table.columns.size());
  for (size_t c = 0; c < m_table.columns.size(); ++c) stored.push_back(ToStored(m_table.columns[c], m_buffer[c]));
  if (isInsert) {
    const int64_t rowId = m_db.LastInsertRowId();
    for (size_t c = 0; c < m_table.columns.size(); ++c) {
      // The buffer may hold no number for this column, so the new rowid is put in its place.
      if (m_table.columns[c].type == ColumnType::AutoId) stored[c] = rowId;
    }
    // The new row goes to the end whatever the sort order; Refresh puts it in its sorted place.
    m_rows.push_back(std::move(stored));
    m_rowIds.push_back(rowId);
    m_current = m_rows.size() - 1;
  } else {
    m_rows[m_current] = std::move(stored);
  }
  m_buffer.clear();
  m_state = State::Browse;
  return kDbOk;
}

void Dataset::Cancel() {
  if (m_state == State::Edit || m_state == State::Insert) {
    m_buffer.clear();
    m_state = State::Browse;
  }
}

int Dataset::Delete() {
  if (m_state == State::Inactive) return kDbNotOpen;
  if (m_state != State::Browse) return kDbBadState;
  if (Eof()) return kDbNoRow;
  if (BeforeDelete && !BeforeDelete(*this)) return kDbAborted;
  int rc = m_db.Exec("DELETE FROM " + Quote(m_table.name) + " WHERE rowid = ?", {m_rowIds[m_current]});
  if (rc < 0) return rc;
  // The row was already gone from the database; the local copy keeps it until Refresh.
  if (rc == 0) return kDbNoRow;
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(m_current));
  m_rowIds.erase(m_rowIds.begin() + static_cast<std::ptrdiff_t>(m_current));
  // After the last of three rows is deleted, m_current is 2 with two rows left, so it steps back
  // to 1.
  if (m_current >= m_rows.size() && !m_rows.empty()) m_current = m_rows.size() - 1;
  return kDbOk;
}

}  // namespace desk::db
