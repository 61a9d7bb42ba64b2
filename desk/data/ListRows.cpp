/*
 * Serves each edited list as rows and columns over one data set of the data module. A static table
 * maps a list to its database table, its columns and its sort order; the constructor looks the
 * list up there, and from then on callers name columns by position. Reads and edits go straight to
 * the data set, whose cursor and edit state are the only row state kept. When the data module has
 * no such table, the methods answer with empty values or failures.
 */
#include "data/ListRows.h"

#include "core/Money.h"

namespace desk {

namespace {

struct ListDef {
  EditedList list;
  const char* table;
  // A position here is the column number callers pass, so reordering the names without the enum
  // makes fields read and write the wrong column.
  std::vector<std::string> columns;  // in the order of the list's column enum
  const char* orderBy;
};

const std::vector<ListDef>& ListDefs() {
  static const std::vector<ListDef> defs = {
      {EditedList::Currency, "BZInfo", {"BZNo", "BZName"}, "BZNo"},
      {EditedList::VehicleModels, "CPXH", {"CPXH"}, "ID"},
      {EditedList::VehicleTypes, "CLLX", {"CLLX"}, "ID"},
      {EditedList::Origins, "CDXX", {"CDName"}, "ID"},
      {EditedList::Buyers, "UserNameList", {"UserName", "UserID", "String1", "String2"}, "UserName"},
      {EditedList::Seller,
       "sys_UserInfo",
       {"Tax_NO", "Comp_Name", "Tel", "Addr", "Bank", "Account", "Station_NO", "StationName", "ZSL"},
       ""},
      {EditedList::VehicleOffices, "CGS", {"CGS"}, "ID"},
      {EditedList::Dealers, "JYDW", {"UserName", "UserADDr", "UserID", "UserZH", "UserDH"}, "ID"},
      {EditedList::Products,
       "Product_Item",
       {"Product_NO", "Product_Name", "Prod_Unit", "Product_Price", "ShortName", "TaxItemNO", "TaxItemIndex"},
       "Product_NO"},
      {EditedList::Operators,
       "Operator",
       {"OperatorName", "UserNo", "OperatorPwd", "OperatorRight", "OperatorType", "Remark"},
       "Remark"},
      {EditedList::Units, "Units", {"Unit_No", "Unit_Name"}, "Unit_Name"},
  };
  return defs;
}

const ListDef& DefOf(EditedList list) {
  for (const ListDef& def : ListDefs()) {
    if (def.list == list) return def;
  }
  // A list without an entry falls back to the first one, so the returned reference is valid for
  // every value.
  return ListDefs().front();
}

RowEditor::Result ResultOf(int status) {
  if (status == db::kDbOk) return RowEditor::Result::Done;
  // An aborted operation is told apart from a failed one, so a caller can treat a refusal
  // differently from a database error.
  return status == db::kDbAborted ? RowEditor::Result::Refused : RowEditor::Result::Failed;
}

// Column returns a reference, so its out-of-range answer needs a string that outlives the call.
const std::string kNoColumn;

}  // namespace

ListRows::ListRows(TDm_Tax& dm, EditedList list)
    : m_data(dm.Table(DefOf(list).table)), m_columns(DefOf(list).columns), m_orderBy(DefOf(list).orderBy) {}

std::string ListRows::ListName() const { return m_data ? m_data->Table().name : std::string(); }

const std::string& ListRows::Column(size_t column) const {
  return column < m_columns.size() ? m_columns[column] : kNoColumn;
}

std::string ListRows::ColumnName(size_t column) const { return Column(column); }

size_t ListRows::ColumnWidth(size_t column) const {
  if (!m_data) return 0;
  const db::ColumnDef* def = m_data->Table().Column(Column(column));
  return def ? static_cast<size_t>(def->width) : 0;
}

int ListRows::Open() {
  if (!m_data) return db::kDbNotOpen;
  // A pending edit or insert is dropped, not posted, before the set is closed and read again in
  // the list's order.
  if (m_data->GetState() == db::Dataset::State::Edit || m_data->GetState() == db::Dataset::State::Insert)
    m_data->Cancel();
  if (m_data->IsOpen()) m_data->Close();
  return m_data->Open({}, {}, m_orderBy);
}

void ListRows::Close() {
  if (!m_data) return;
  if (IsEditing()) m_data->Cancel();
  if (m_data->IsOpen()) m_data->Close();
}

RowEditor::Mode ListRows::GetMode() const {
  if (!m_data) return Mode::Closed;
  switch (m_data->GetState()) {
    case db::Dataset::State::Inactive:
      return Mode::Closed;
    case db::Dataset::State::Browse:
      return Mode::Browse;
    case db::Dataset::State::Edit:
      return Mode::Edit;
    case db::Dataset::State::Insert:
      return Mode::Append;
  }
  return Mode::Closed;
}

size_t ListRows::RowCount() const { return m_data ? m_data->RecordCount() : 0; }

size_t ListRows::Current() const {
  // Past the last row the answer is the row count, an index no row has: with 3 rows, 3.
  if (!m_data || m_data->Eof()) return RowCount();
  return m_data->RecNo();
}

bool ListRows::MoveTo(size_t row) { return m_data && m_data->MoveTo(row); }

void ListRows::First() {
  if (m_data) m_data->First();
}

void ListRows::Last() {
  if (m_data) m_data->Last();
}

bool ListRows::Locate(size_t column, const std::string& text) {
  return m_data && m_data->Locate(Column(column), {text});
}

// Expects m_data to be set; Cell, Text and Fen check it before they call or read.
std::string ListRows::ValueText(size_t column) const {
  const db::Value value = m_data->Field(Column(column));
  // A stored amount is whole fen, shown as yuan without trailing zeros; a
  // text typed into the edited row is shown as it was typed.
  const db::ColumnDef* def = m_data->Table().Column(Column(column));
  // Only a whole number is converted, so 1250 fen reads 12.5; typed text or an empty value falls
  // through to AsText.
  if (def && def->type == db::ColumnType::Money) {
    if (const int64_t* fen = std::get_if<int64_t>(&value)) return FenGeneralText(*fen);
  }
  return db::AsText(value);
}

std::string ListRows::Cell(size_t row, size_t column) {
  if (!m_data || row >= m_data->RecordCount()) return {};
  // Reading another row moves the shared cursor, so the current position is kept and restored
  // afterwards.
  const size_t current = m_data->RecNo();
  m_data->MoveTo(row);
  std::string text = ValueText(column);
  m_data->MoveTo(current);
  return text;
}

std::string ListRows::Text(size_t column) const {
  // Eof counts only outside editing: a row being appended to an empty table must still be
  // readable.
  if (!m_data || (!IsEditing() && m_data->Eof())) return {};
  return ValueText(column);
}

std::optional<int64_t> ListRows::Fen(size_t column) const {
  if (!m_data || (!IsEditing() && m_data->Eof())) return std::nullopt;
  const db::Value value = m_data->Field(Column(column));
  // An empty amount gives no value, which keeps it distinct from a stored zero.
  if (db::IsNull(value)) return std::nullopt;
  return db::AsFen(value);
}

void ListRows::SetText(size_t column, const std::string& text) {
  if (m_data) m_data->SetField(Column(column), text);
}

void ListRows::SetEmpty(size_t column) {
  // Writes a default-constructed value instead of an empty text.
  if (m_data) m_data->SetField(Column(column), db::Value{});
}

RowEditor::Result ListRows::Append() {
  if (!m_data) return Result::Failed;
  // A list not opened yet is opened first, in its own sort order, so callers may append without
  // calling Open.
  if (!m_data->IsOpen()) m_data->Open({}, {}, m_orderBy);
  return ResultOf(m_data->Append());
}

RowEditor::Result ListRows::Edit() {
  if (!m_data) return Result::Failed;
  if (!m_data->IsOpen()) m_data->Open({}, {}, m_orderBy);
  return ResultOf(m_data->Edit());
}

RowEditor::Result ListRows::Post() { return m_data ? ResultOf(m_data->Post()) : Result::Failed; }

void ListRows::Cancel() {
  if (m_data) m_data->Cancel();
}

RowEditor::Result ListRows::Delete() { return m_data ? ResultOf(m_data->Delete()) : Result::Failed; }

// The caller owns the editor, but the editor only points to the data set it got from dm, so dm
// must outlive it.
std::unique_ptr<RowEditor> MakeListRows(TDm_Tax& dm, EditedList list) { return std::make_unique<ListRows>(dm, list); }

}  // namespace desk
