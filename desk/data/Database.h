#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The one wrapper around the encrypted SQLite engine. Text inside the program
// is GBK; the files hold UTF-8, converted here and nowhere else. Every value
// travels as a bound parameter: statement texts are fixed texts of the storage
// layer and never carry data.
namespace desk::db {

// Status codes of the database layer. 0 is success; every failure is negative
// so that a call that also yields a count can answer either.
constexpr int kDbOk = 0;
constexpr int kDbError = -1;         // the engine refused the statement (constraint, syntax, I/O)
constexpr int kDbNotOpen = -2;       // no connection
constexpr int kDbWrongKey = -3;      // the file does not open with the key given (or is no database)
constexpr int kDbCannotOpen = -4;    // the file or its directory cannot be opened or created
constexpr int kDbConstraint = -5;    // a key, width or type rule of the table refused the row
constexpr int kDbNoRow = -6;         // the dataset has no current row
constexpr int kDbAborted = -7;       // a dataset check refused the action
constexpr int kDbBadState = -8;      // the dataset is not in the state the call needs
constexpr int kDbUnknownField = -9;  // a field name the table does not have
constexpr int kDbInUse = -10;        // another connection has the file open
constexpr int kDbReadOnly = -11;     // the file or its folder takes no writes
constexpr int kDbLocked = -12;       // another program holds the file's write lock

struct Null {};
// One value as the program sees it: text in GBK.
using Value = std::variant<Null, int64_t, double, std::string>;

bool IsNull(const Value& v);
// Conversions that never throw: a Null or unconvertible value gives the zero value.
std::string AsText(const Value& v);
int64_t AsInt(const Value& v);
double AsDouble(const Value& v);
bool AsBool(const Value& v);

using Params = std::vector<Value>;

// The rows of one query, read in full when the query runs (a static cursor):
// later writes do not move them, and they stay readable after the statement
// is gone.
class RowSet {
 public:
  size_t RowCount() const { return m_rowCount; }
  size_t ColumnCount() const { return m_columns.size(); }
  const std::vector<std::string>& Columns() const { return m_columns; }
  // Column position by name, ignoring ASCII case as the engine does; -1 when absent.
  int ColumnIndex(std::string_view name) const;
  // The value at (row, column); Null when either is out of range.
  const Value& At(size_t row, size_t column) const;
  const Value& At(size_t row, std::string_view column) const;

  // Empties the rows but keeps the memory, so that a row set used for query
  // after query (Run_Query) does not allocate again.
  void Clear();
  // Filling, for the database layer: the columns first, then the cells row
  // after row.
  void SetColumns(std::vector<std::string> columns);
  void AddCell(Value value);
  // Appends a calculated column with one value per row.
  void AddColumn(std::string name, std::vector<Value> values);

 private:
  std::vector<std::string> m_columns;
  // Column-major, so that a calculated column is added without moving the rest.
  std::vector<std::vector<Value>> m_cells;
  size_t m_rowCount = 0;
  size_t m_nextColumn = 0;
};

// What a failed call leaves behind for the caller to show.
struct DbError {
  int code = kDbOk;
  // GBK: what happened in words the operator reads (a full disk with its
  // folder, a read-only or locked file), followed by the engine's message.
  std::string text;
  // The disk (or the file's size limit) took no more bytes: the way on is
  // room on the disk, not a repair of the database.
  bool isDiskFull = false;
  // The engine found the file's pages malformed or no database.
  bool isDamaged = false;
};

// The words for a full disk below `folder` (GBK): "磁盘已满…（文件夹 …）。"
std::string DiskFullText(const std::string& folder);

class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (and creates when `mayCreate`) the file at `path` with `key`; an
  // existing file is read once at once, so a wrong key is known here and not
  // at the first query. kDbOk, kDbCannotOpen or kDbWrongKey.
  int Open(const std::string& path, std::string_view key, bool mayCreate);
  // The same engine and settings without the cipher: an unencrypted file.
  // No setting reaches it; it exists so that the benchmarks can show what
  // the cipher costs.
  int OpenUnencrypted(const std::string& path, bool mayCreate);
  void Close();
  bool IsOpen() const { return m_db != nullptr; }
  const std::string& Path() const { return m_path; }

  // Runs one statement with its values bound in order. Answers the number of
  // rows changed, or a negative status.
  int Exec(std::string_view sql, const Params& params = {});
  // Runs one query into `rows`. Answers the row count, or a negative status
  // (`rows` is then empty).
  int Query(std::string_view sql, const Params& params, RowSet& rows);
  // Runs several statements without values (schema scripts only).
  int ExecScript(std::string_view sql);

  // Makes this connection the file's only one until Close(): its log goes
  // back into the file, the file leaves write-ahead mode and stays locked
  // against every other connection, of this process or another. kDbInUse
  // when another connection has the file open (nothing is changed then).
  // A file is replaced on disk only under such a hold: a connection still
  // open on the old file would go on writing into a file no name reaches.
  int HoldAlone();
  // Whether a write could start now: kDbOk, kDbReadOnly or kDbLocked (after
  // the usual wait), with the reason in LastError(). Nothing is written.
  int CheckWritable();
  // Writes the whole database afresh into a new file at `path` under `key`
  // (the engine's export: every table and index rebuilt, free pages gone,
  // as a compaction wants). The source is read through this connection, so
  // a hold taken before stays in force. kDbOk or kDbError.
  int ExportTo(const std::string& path, std::string_view key);

  // Makes the statement this connection runs on another thread end soon
  // (it fails as interrupted). Safe from any thread while the connection
  // stays open.
  void Interrupt();

  int64_t LastInsertRowId() const;
  const DbError& LastError() const { return m_lastError; }

  // Nested transactions as savepoints; see Transaction.
  int Begin();
  int Release();
  int RollbackToLast();
  int Depth() const { return m_depth; }
  // Whether the engine holds a transaction open on this connection. False
  // after it rolled one back by itself (a full disk, an I/O error) while
  // guards are still open: a savepoint begun then would commit on its own.
  bool IsInTransaction() const;

 private:
  int OpenFile(const std::string& path, const std::string_view* key, bool mayCreate);
  sqlite3_stmt* Prepare(std::string_view sql, int& status);
  int Fail(int code);
  int Bind(sqlite3_stmt* stmt, const Params& params);

  sqlite3* m_db = nullptr;
  std::string m_path;
  DbError m_lastError;
  int m_depth = 0;
  struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const;
  };
  // Prepared statements kept by their text: the storage layer repeats a
  // handful of fixed statements, and preparing each once saves most of the
  // cost of a small write.
  std::map<std::string, std::unique_ptr<sqlite3_stmt, StmtDeleter>, std::less<>> m_cache;
};

// Begins a transaction (a savepoint when one is already open) when built;
// Commit() keeps the work; anything not committed is rolled back when the
// guard goes, so an early return or a failed row leaves nothing half written.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool IsActive() const { return m_status == kDbOk && !m_done; }
  int Status() const { return m_status; }
  // kDbOk when the work was kept; a failed commit rolls back and says so.
  int Commit();

 private:
  Database& m_db;
  int m_status;
  bool m_done = false;
};

}  // namespace desk::db
