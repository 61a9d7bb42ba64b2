#include "data/Database.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <fcntl.h>
#include <cerrno>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "text/Gbk.h"

namespace desk::db {

bool IsNull(const Value& v) { return std::holds_alternative<Null>(v); }

std::string AsText(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, *d);
    return std::string(buf, res.ptr);
  }
  return {};
}

int64_t AsInt(const Value& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return std::isfinite(*d) ? static_cast<int64_t>(*d) : 0;
  if (const auto* s = std::get_if<std::string>(&v)) {
    int64_t out = 0;
    size_t start = s->find_first_not_of(' ');
    if (start == std::string::npos) return 0;
    std::from_chars(s->data() + start, s->data() + s->size(), out);
    return out;
  }
  return 0;
}

double AsDouble(const Value& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* s = std::get_if<std::string>(&v)) {
    double out = 0;
    size_t start = s->find_first_not_of(' ');
    if (start == std::string::npos) return 0;
    std::from_chars(s->data() + start, s->data() + s->size(), out);
    return out;
  }
  return 0;
}

bool AsBool(const Value& v) { return AsInt(v) != 0; }

namespace {

// ASCII reads the same in GBK and UTF-8, and most stored values (numbers,
// codes, dates) are nothing else: they cross the edge without a conversion.
bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string ToStoredText(std::string_view gbk) { return IsAscii(gbk) ? std::string(gbk) : base::text::GbkToUtf8(gbk); }

}  // namespace

// --- RowSet

static bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

int RowSet::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < m_columns.size(); ++i) {
    if (SameAsciiNoCase(m_columns[i], name)) return static_cast<int>(i);
  }
  return -1;
}

const Value& RowSet::At(size_t row, size_t column) const {
  static const Value kNull;
  if (column >= m_columns.size() || row >= m_rowCount) return kNull;
  return m_cells[column][row];
}

const Value& RowSet::At(size_t row, std::string_view column) const {
  static const Value kNull;
  int index = ColumnIndex(column);
  if (index < 0) return kNull;
  return At(row, static_cast<size_t>(index));
}

void RowSet::Clear() {
  m_columns.clear();
  for (auto& column : m_cells) column.clear();
  m_rowCount = 0;
  m_nextColumn = 0;
}

void RowSet::SetColumns(std::vector<std::string> columns) {
  Clear();
  m_columns = std::move(columns);
  if (m_cells.size() < m_columns.size()) m_cells.resize(m_columns.size());
}

void RowSet::AddCell(Value value) {
  if (m_columns.empty()) return;
  m_cells[m_nextColumn].push_back(std::move(value));
  if (++m_nextColumn == m_columns.size()) {
    m_nextColumn = 0;
    ++m_rowCount;
  }
}

void RowSet::AddColumn(std::string name, std::vector<Value> values) {
  values.resize(m_rowCount);
  m_columns.push_back(std::move(name));
  if (m_cells.size() < m_columns.size()) m_cells.resize(m_columns.size());
  m_cells[m_columns.size() - 1] = std::move(values);
}

// --- Database

void Database::StmtDeleter::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

Database::Database() = default;

Database::~Database() { Close(); }

void Database::Close() {
  m_cache.clear();
  if (m_db) sqlite3_close_v2(m_db);
  m_db = nullptr;
  m_depth = 0;
}

std::string DiskFullText(const std::string& folder) {
  return base::text::Gbk("磁盘已满，数据库无法写入，请清理磁盘空间（文件夹 ") + folder + base::text::Gbk("）。");
}

namespace {

// The system's answers of a write for which the disk had no room.
bool IsNoRoomErrno(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace

int Database::Fail(int code) {
  m_lastError.code = code;
  m_lastError.text.clear();
  m_lastError.isDiskFull = false;
  m_lastError.isDamaged = false;
  if (!m_db) return code;
  const int rc = sqlite3_extended_errcode(m_db);
  m_lastError.isDamaged = (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB;
  const std::string folder = std::filesystem::path(m_path).parent_path().string();
  // The engine tells a full disk as such only for the database file's own
  // pages; the log and the shared-memory file that every connection first
  // grows fail as "disk I/O error", the system's reason kept beside it.
  const bool isNoRoom =
      (rc & 0xFF) == SQLITE_FULL || ((rc & 0xFF) == SQLITE_IOERR && IsNoRoomErrno(sqlite3_system_errno(m_db)));
  if (isNoRoom) {
    m_lastError.isDiskFull = true;
    m_lastError.text = DiskFullText(folder);
    m_lastError.text += base::text::Utf8ToGbk(sqlite3_errmsg(m_db));
    return code;
  }
  switch (rc & 0xFF) {
    case SQLITE_OK:
      // The failing call left no message of the engine's behind.
      m_lastError.text = base::text::Gbk("数据库操作失败：") + m_path;
      return code;
    case SQLITE_READONLY:
      m_lastError.text = base::text::Gbk("数据库是只读的，无法写入：") + m_path + " ";
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      m_lastError.text = base::text::Gbk("数据库正被另一个程序锁定，请稍后再试：") + m_path + " ";
      break;
    case SQLITE_IOERR:
      if (rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_FSYNC) {
        m_lastError.text = base::text::Gbk("数据库文件写入磁盘失败（文件夹 ") + folder + base::text::Gbk("）：");
      }
      break;
    default:
      break;
  }
  m_lastError.text += base::text::Utf8ToGbk(sqlite3_errmsg(m_db));
  return code;
}

void Database::Interrupt() {
  if (m_db) sqlite3_interrupt(m_db);
}

int Database::Open(const std::string& path, std::string_view key, bool mayCreate) {
  return OpenFile(path, &key, mayCreate);
}

int Database::OpenUnencrypted(const std::string& path, bool mayCreate) { return OpenFile(path, nullptr, mayCreate); }

int Database::OpenFile(const std::string& path, const std::string_view* key, bool mayCreate) {
  Close();
  m_lastError = {};
  // An empty key would open the file unencrypted: a new file would be made
  // without its protection, an existing one would not read.
  if (key != nullptr && key->empty()) {
    m_lastError = {kDbWrongKey, base::text::Gbk("数据库密钥缺失（程序配置中的数据库密码为空）。")};
    return kDbWrongKey;
  }
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec);
  if (!existed && !mayCreate) {
    m_lastError = {kDbCannotOpen, base::text::Utf8ToGbk("unable to open database file: " + path)};
    return kDbCannotOpen;
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mayCreate ? SQLITE_OPEN_CREATE : 0);
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  m_db = handle;
  if (rc != SQLITE_OK) {
    Fail(kDbCannotOpen);
    Close();
    return kDbCannotOpen;
  }
  m_path = path;
  if (key != nullptr) {
    if (sqlite3_key(m_db, key->data(), static_cast<int>(key->size())) != SQLITE_OK) {
      m_lastError = {kDbWrongKey, base::text::Gbk("数据库密钥无法设置。")};
      Close();
      return kDbWrongKey;
    }
    // Pages of 4 KiB (the engine's own default is 1 KiB) keep the trees
    // shallow, so that one invoice touches few pages. It is part of the
    // file's format: every file of ours is made and opened with it.
    sqlite3_exec(m_db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
  } else {
    sqlite3_exec(m_db, "PRAGMA page_size = 4096", nullptr, nullptr, nullptr);
  }
  // The key is only tried when a page is read: read one now so that a wrong
  // key fails the opening instead of some later form.
  rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    int code = (rc == SQLITE_NOTADB) ? kDbWrongKey : kDbCannotOpen;
    Fail(code);
    Close();
    return code;
  }
  // Every commit is synced to the disk before it counts: an invoice the
  // collector has issued must still be in the database after a power cut,
  // which normal syncing of the write-ahead log does not promise.
  sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-16384;", nullptr, nullptr,
               nullptr);
  sqlite3_busy_timeout(m_db, 5000);
  return kDbOk;
}

sqlite3_stmt* Database::Prepare(std::string_view sql, int& status) {
  status = kDbOk;
  if (!m_db) {
    m_lastError = {kDbNotOpen, {}};
    status = kDbNotOpen;
    return nullptr;
  }
  auto it = m_cache.find(sql);
  if (it != m_cache.end()) {
    sqlite3_reset(it->second.get());
    sqlite3_clear_bindings(it->second.get());
    return it->second.get();
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK) {
    status = Fail(kDbError);
    return nullptr;
  }
  if (!stmt) {  // only blanks or comments
    status = kDbOk;
    return nullptr;
  }
  // A second statement behind the first would be dropped without a word;
  // one text runs one statement (schema scripts go through ExecScript).
  const char* end = sql.data() + sql.size();
  while (tail && tail < end && (*tail == ' ' || *tail == ';' || *tail == '\n' || *tail == '\r' || *tail == '\t'))
    ++tail;
  if (tail && tail < end) {
    sqlite3_finalize(stmt);
    m_lastError = {kDbError, "more than one statement in one text"};
    status = kDbError;
    return nullptr;
  }
  // The storage layer's statements are a fixed few; texts made once (schema
  // work) must not pile up.
  constexpr size_t kMaxCached = 256;
  if (m_cache.size() >= kMaxCached) m_cache.clear();
  auto [pos, inserted] = m_cache.emplace(std::string(sql), std::unique_ptr<sqlite3_stmt, StmtDeleter>(stmt));
  (void)inserted;
  return pos->second.get();
}

int Database::Bind(sqlite3_stmt* stmt, const Params& params) {
  const int expected = sqlite3_bind_parameter_count(stmt);
  if (expected != static_cast<int>(params.size())) {
    m_lastError = {kDbError, base::text::Utf8ToGbk("parameter count mismatch")};
    return kDbError;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    const int pos = static_cast<int>(i + 1);
    const Value& v = params[i];
    int rc = SQLITE_OK;
    if (const auto* n = std::get_if<int64_t>(&v)) {
      rc = sqlite3_bind_int64(stmt, pos, *n);
    } else if (const auto* d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(stmt, pos, *d);
    } else if (const auto* s = std::get_if<std::string>(&v)) {
      std::string utf8 = ToStoredText(*s);
      rc = sqlite3_bind_text(stmt, pos, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    } else {
      rc = sqlite3_bind_null(stmt, pos);
    }
    if (rc != SQLITE_OK) return Fail(kDbError);
  }
  return kDbOk;
}

static int CodeOf(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
      return kDbConstraint;
    case SQLITE_NOTADB:
      return kDbWrongKey;
    default:
      return kDbError;
  }
}

int Database::Exec(std::string_view sql, const Params& params) {
  int status = kDbOk;
  sqlite3_stmt* stmt = Prepare(sql, status);
  if (!stmt) return status;
  if ((status = Bind(stmt, params)) != kDbOk) return status;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    status = Fail(CodeOf(sqlite3_extended_errcode(m_db)));
    sqlite3_reset(stmt);
    return status;
  }
  sqlite3_reset(stmt);
  return sqlite3_changes(m_db);
}

int Database::Query(std::string_view sql, const Params& params, RowSet& rows) {
  rows.Clear();
  int status = kDbOk;
  sqlite3_stmt* stmt = Prepare(sql, status);
  if (!stmt) return status;
  if ((status = Bind(stmt, params)) != kDbOk) return status;
  const int columns = sqlite3_column_count(stmt);
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) names.emplace_back(sqlite3_column_name(stmt, c));
  rows.SetColumns(std::move(names));
  // Names, units and drawers repeat from row to row: each distinct text is
  // converted once per query.
  constexpr size_t kMaxRemembered = 4096;
  std::unordered_map<std::string, std::string> converted;
  auto fromStored = [&converted](std::string_view utf8) -> std::string {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string key(utf8);
    auto it = converted.find(key);
    if (it != converted.end()) return it->second;
    std::string gbk = base::text::Utf8ToGbk(utf8);
    if (converted.size() < kMaxRemembered) converted.emplace(std::move(key), gbk);
    return gbk;
  };
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
          rows.AddCell(static_cast<int64_t>(sqlite3_column_int64(stmt, c)));
          break;
        case SQLITE_FLOAT:
          rows.AddCell(sqlite3_column_double(stmt, c));
          break;
        case SQLITE_TEXT: {
          const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          rows.AddCell(fromStored(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c)))));
          break;
        }
        case SQLITE_BLOB: {
          const char* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
          rows.AddCell(std::string(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
          break;
        }
        default:
          rows.AddCell(Null{});
      }
    }
  }
  if (rc != SQLITE_DONE) {
    status = Fail(CodeOf(sqlite3_extended_errcode(m_db)));
    sqlite3_reset(stmt);
    rows.Clear();
    return status;
  }
  sqlite3_reset(stmt);
  return static_cast<int>(rows.RowCount());
}

int Database::ExecScript(std::string_view sql) {
  if (!m_db) return kDbNotOpen;
  std::string text(sql);
  if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Fail(CodeOf(sqlite3_extended_errcode(m_db)));
  }
  return kDbOk;
}

int Database::HoldAlone() {
  if (!m_db) return kDbNotOpen;
  // Every connection in write-ahead mode keeps a shared lock on the file for
  // as long as it is open; leaving that mode needs the file's exclusive
  // lock, which is only to be had when no other connection exists. A short
  // wait is enough: the others do not let go while they are open.
  sqlite3_busy_timeout(m_db, 200);
  int rc = sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
  RowSet mode;
  if (rc == SQLITE_OK && Query("PRAGMA journal_mode=DELETE", {}, mode) == 1 &&
      AsText(mode.At(0, size_t{0})) == "delete") {
    return kDbOk;
  }
  const int code = (sqlite3_extended_errcode(m_db) & 0xFF) == SQLITE_BUSY ? kDbInUse : kDbError;
  Fail(code);
  sqlite3_exec(m_db, "PRAGMA locking_mode=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(m_db, 5000);
  return code;
}

int Database::ExportTo(const std::string& path, std::string_view key) {
  if (!m_db) return kDbNotOpen;
  // The attached file opens with this connection's flags, which may not
  // allow making a file: it is made empty here, and only when it is new.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    m_lastError = {kDbCannotOpen, base::text::Utf8ToGbk("unable to create " + path)};
    return kDbCannotOpen;
  }
  ::close(fd);
  sqlite3_stmt* attach = nullptr;
  if (sqlite3_prepare_v2(m_db, "ATTACH DATABASE ? AS k7_export KEY ?", -1, &attach, nullptr) != SQLITE_OK) {
    return Fail(kDbError);
  }
  // The key goes as the bytes the main file was opened with.
  sqlite3_bind_text(attach, 1, path.c_str(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(attach, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(attach);
  sqlite3_finalize(attach);
  if (rc != SQLITE_DONE) return Fail(kDbError);
  rc = sqlite3_exec(m_db, "PRAGMA k7_export.cipher_page_size = 4096; SELECT sqlcipher_export('k7_export');", nullptr,
                    nullptr, nullptr);
  const int status = rc == SQLITE_OK ? kDbOk : Fail(CodeOf(sqlite3_extended_errcode(m_db)));
  if (sqlite3_exec(m_db, "DETACH DATABASE k7_export", nullptr, nullptr, nullptr) != SQLITE_OK && status == kDbOk) {
    return Fail(kDbError);
  }
  return status;
}

int Database::CheckWritable() {
  if (!m_db) return kDbNotOpen;
  if (sqlite3_db_readonly(m_db, "main") == 1) {
    m_lastError = {kDbReadOnly, base::text::Gbk("数据库是只读的，无法写入：") + m_path};
    return kDbReadOnly;
  }
  if (m_depth > 0) return kDbOk;  // a write is under way on this connection
  if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const int rc = sqlite3_extended_errcode(m_db) & 0xFF;
    const bool isLocked = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
    const int code = rc == SQLITE_READONLY ? kDbReadOnly : isLocked ? kDbLocked : kDbError;
    return Fail(code);
  }
  sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  return kDbOk;
}

bool Database::IsInTransaction() const { return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0; }

int64_t Database::LastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

int Database::Begin() {
  if (!m_db) return kDbNotOpen;
  std::string sql = "SAVEPOINT k7_" + std::to_string(m_depth + 1);
  if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(kDbError);
  ++m_depth;
  return kDbOk;
}

int Database::Release() {
  if (!m_db) return kDbNotOpen;
  if (m_depth <= 0) return kDbBadState;
  // Nothing is left to keep when the engine already rolled the work back.
  if (sqlite3_get_autocommit(m_db)) return m_lastError.code != kDbOk ? m_lastError.code : kDbError;
  std::string sql = "RELEASE k7_" + std::to_string(m_depth);
  if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return Fail(CodeOf(sqlite3_extended_errcode(m_db)));
  --m_depth;
  return kDbOk;
}

int Database::RollbackToLast() {
  if (!m_db) return kDbNotOpen;
  if (m_depth <= 0) return kDbBadState;
  // The engine rolls a whole transaction back by itself after some errors
  // (a full disk, an I/O error): the savepoint is gone with it, and the
  // error that caused it is what the caller has to show.
  if (sqlite3_get_autocommit(m_db)) {
    --m_depth;
    return kDbOk;
  }
  std::string name = "k7_" + std::to_string(m_depth);
  std::string sql = "ROLLBACK TO " + name + "; RELEASE " + name;
  int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
  --m_depth;
  return rc == SQLITE_OK ? kDbOk : Fail(kDbError);
}

// --- Transaction

Transaction::Transaction(Database& db) : m_db(db), m_status(db.Begin()) {}

Transaction::~Transaction() {
  if (m_status == kDbOk && !m_done) m_db.RollbackToLast();
}

int Transaction::Commit() {
  if (m_status != kDbOk) return m_status;
  if (m_done) return kDbBadState;
  int rc = m_db.Release();
  if (rc != kDbOk) {
    m_db.RollbackToLast();
    m_done = true;
    m_status = rc;
    return rc;
  }
  m_done = true;
  return kDbOk;
}

}  // namespace desk::db
