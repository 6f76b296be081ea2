#include "data/sqlite_storage.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "data/record_manager.h"

namespace inv {

std::vector<int> StoredFields(const FileDef& def) {
  std::vector<int> out;
  for (size_t i = 0; i < def.fields.size(); ++i)
    if (def.fields[i].part_of < 0) out.push_back(static_cast<int>(i));
  return out;
}

void UpperAscii(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

int ErrorFromSqlite(int rc, int sys_errno) {
  if ((rc & 0xFF) == SQLITE_IOERR || (rc & 0xFF) == SQLITE_CANTOPEN) {
    if (sys_errno == ENOSPC || sys_errno == EDQUOT) return kDiskFull;
    if (sys_errno == EROFS || sys_errno == EACCES || sys_errno == EPERM) return kAccessDenied;
  }
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return kOk;
    case SQLITE_CORRUPT:
      return kKeyFileMustBeRebuilt;
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return kInvalidData;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kDatabaseBusy;
    case SQLITE_FULL:
      return kDiskFull;
    case SQLITE_NOMEM:
      return kInsufficientMemory;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return kAccessDenied;
    case SQLITE_CANTOPEN:
      return kFileNotFound;
    case SQLITE_CONSTRAINT:
      return rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ? kDuplicateKey
                                                                                  : kInvalidData;
    default:
      return kOtherError;
  }
}

namespace {

// The page cache of a connection (64 MB), and during a bulk load (256 MB),
// which touches far more index pages than the usual cache holds.
constexpr const char* kCacheSizePragma = "PRAGMA cache_size=-65536";
constexpr const char* kBulkCacheSizePragma = "PRAGMA cache_size=-262144";

std::string Quote(const char* name) { return std::string("\"") + name + "\""; }

// The SQL expression a key component is ordered by.
std::string KeyExpr(const FieldDef& f) {
  return f.kind == FieldKind::kText ? "upper(" + Quote(f.name) + ")" : Quote(f.name);
}

const char* ColumnType(FieldKind k) {
  switch (k) {
    case FieldKind::kText:
      return "TEXT NOT NULL DEFAULT ''";
    case FieldKind::kReal:
      return "REAL NOT NULL DEFAULT 0";
    default:
      return "INTEGER NOT NULL DEFAULT 0";
  }
}

}  // namespace

std::string IndexName(const FileDef& def, KeyId k) {
  return std::string(def.table) + "_" + def.keys[k].name;
}

std::string CreateIndexSql(const FileDef& def, KeyId k) {
  const KeyDef& key = def.keys[k];
  std::string sql =
      key.duplicates ? "CREATE INDEX IF NOT EXISTS " : "CREATE UNIQUE INDEX IF NOT EXISTS ";
  sql += Quote(IndexName(def, k).c_str()) + " ON " + Quote(def.table) + " (";
  for (size_t i = 0; i < key.components.size(); ++i) {
    if (i) sql += ", ";
    sql += KeyExpr(def.fields[key.components[i]]);
  }
  return sql + ")";
}

struct SqliteStorage::Stmt {
  sqlite3_stmt* s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};

// Statements of one table, prepared on first use and kept.
struct SqliteStorage::TableCache {
  std::vector<int> stored;  // stored field indexes = column order after RECNO
  std::string columns;      // "RECNO", "CD", ...
  std::unique_ptr<Stmt> insert, insert_numbered, update, erase, read, count, max_recno;
  struct Key {
    std::vector<std::string> exprs;                // ordering expression of each component
    std::unique_ptr<Stmt> start[2];                // [forward]: from either end
    std::vector<std::unique_ptr<Stmt>> levels[2];  // [forward][level]: from a position
    std::unique_ptr<Stmt> find;
  };
  std::vector<Key> keys;
  Key by_number;
};

SqliteStorage::SqliteStorage() = default;

SqliteStorage::~SqliteStorage() {
  drop_cache();
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

void SqliteStorage::drop_cache() {
  tables_.clear();
  begin_.reset();
  commit_.reset();
  rollback_.reset();
  begin_read_.reset();
}

int SqliteStorage::fail(int rc) {
  if (db_ == nullptr) return ErrorFromSqlite(rc);
  message_ = sqlite3_errmsg(db_);
  return ErrorFromSqlite(rc, sqlite3_system_errno(db_));
}

int SqliteStorage::exec(const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    message_ = err != nullptr ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return ErrorFromSqlite(rc, sqlite3_system_errno(db_));
  }
  return kOk;
}

sqlite3_stmt* SqliteStorage::prepare(std::unique_ptr<Stmt>& slot, const std::string& sql, int* rc) {
  if (slot) {
    *rc = kOk;
    return slot->s;
  }
  auto st = std::make_unique<Stmt>();
  int r = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st->s, nullptr);
  if (r != SQLITE_OK) {
    *rc = fail(r);
    return nullptr;
  }
  slot = std::move(st);
  *rc = kOk;
  return slot->s;
}

int SqliteStorage::open(const std::filesystem::path& dir, bool read_only) {
  std::string path = (dir / kDatabaseFileName).string();
  // A connection belongs to one station and is used by one thread at a time.
  int flags = SQLITE_OPEN_NOMUTEX |
              (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc == SQLITE_OK && read_only) {
    // On read-only media the log's index (invoice.db-shm) cannot be made:
    // the file is then read as it stands, which nothing can change there.
    rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if ((rc & 0xFF) == SQLITE_CANTOPEN || (rc & 0xFF) == SQLITE_READONLY) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      char* uri = sqlite3_mprintf("file:%s?immutable=1", path.c_str());
      rc = sqlite3_open_v2(uri, &db_, flags | SQLITE_OPEN_URI, nullptr);
      sqlite3_free(uri);
    } else {
      rc = SQLITE_OK;
    }
  }
  if (rc != SQLITE_OK) {
    int code = fail(rc);
    int err = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    if (err == EACCES || err == EPERM || err == EROFS) code = kAccessDenied;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return code;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // The first statement reads the header: a file that is not a database
  // shows here. While another station is making the new database (its
  // journal mode, its first tables), SQLite may answer busy without
  // waiting: the set-up is tried again for as long as a statement waits.
  auto set_up = [this, read_only] {
    int c = read_only ? kOk : exec("PRAGMA journal_mode=WAL");
    if (c == kOk && !read_only) c = exec("PRAGMA synchronous=FULL");
    // The write-ahead log is folded back into the database every
    // kWalCheckpointPages pages and cut back to kWalSizeLimit bytes when it
    // starts over, so it stays small on a small disk.
    if (c == kOk) sqlite3_wal_autocheckpoint(db_, kWalCheckpointPages);
    if (c == kOk) c = exec("PRAGMA journal_size_limit=" + std::to_string(kWalSizeLimit));
    // 64 MB of page cache: long key walks stay in memory.
    if (c == kOk) c = exec(kCacheSizePragma);
    if (c == kOk) c = exec("SELECT count(*) FROM sqlite_master");
    return c;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  int code = set_up();
  while (code == kDatabaseBusy && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    code = set_up();
  }
  if (code == kFileNotFound) {
    int err = sqlite3_system_errno(db_);
    if (err == EACCES || err == EPERM || err == EROFS) code = kAccessDenied;
  }
  return code;
}

bool DatabaseFileTruncated(const std::filesystem::path& file, int64_t* expected, int64_t* actual) {
  std::error_code ec;
  std::filesystem::path wal = file;
  wal += "-wal";
  if (std::filesystem::exists(wal, ec) && std::filesystem::file_size(wal, ec) > 0) return false;
  std::ifstream in(file, std::ios::binary);
  unsigned char h[100];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
  if (std::memcmp(h, "SQLite format 3", 16) != 0) return false;
  auto be32 = [&h](int at) {
    return (static_cast<uint32_t>(h[at]) << 24) | (static_cast<uint32_t>(h[at + 1]) << 16) |
           (static_cast<uint32_t>(h[at + 2]) << 8) | static_cast<uint32_t>(h[at + 3]);
  };
  int64_t page_size = (h[16] << 8) | h[17];
  if (page_size == 1) page_size = 65536;
  // The page count in the header holds only when written by a version
  // that keeps it (its "valid for" number equals the change counter).
  if (be32(24) != be32(92)) return false;
  const int64_t want = page_size * be32(28);
  const auto have = static_cast<int64_t>(std::filesystem::file_size(file, ec));
  if (ec || have >= want) return false;
  *expected = want;
  *actual = have;
  return true;
}

int SqliteStorage::table_exists(const FileDef& def) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1", -1,
                              &s, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_bind_text(s, 1, def.table, -1, SQLITE_STATIC);
  rc = sqlite3_step(s);
  sqlite3_finalize(s);
  if (rc == SQLITE_ROW) return kOk;
  if (rc == SQLITE_DONE) return kFileNotFound;
  return fail(rc);
}

namespace {

// The text of a CREATE statement as compared: without blanks, quotes and
// "IF NOT EXISTS", in capitals (SQLite keeps the text as it was typed).
std::string Normalised(std::string sql) {
  UpperAscii(sql);
  const std::string ine = "IFNOTEXISTS";
  std::string out;
  for (char c : sql)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '"' && c != '`' && c != '[' &&
        c != ']')
      out += c;
  size_t at = out.find(ine);
  if (at != std::string::npos && at < 24) out.erase(at, ine.size());
  return out;
}

const char* ColumnTypeName(FieldKind k) {
  switch (k) {
    case FieldKind::kText:
      return "TEXT";
    case FieldKind::kReal:
      return "REAL";
    default:
      return "INTEGER";
  }
}

}  // namespace

int SqliteStorage::check_schema(const FileDef& def, std::string* report) {
  report->clear();
  int code = table_exists(def);
  if (code != kOk) {
    if (code == kFileNotFound) *report = std::string(def.table) + ": the table is missing\n";
    return code;
  }
  auto worst = [&code](int c) {
    if (c == kInvalidData || code == kOk) code = c;
  };
  // Columns: name, type and NOT NULL of every stored field.
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(
      db_, "SELECT name, upper(type), \"notnull\" FROM pragma_table_info(?1)", -1, &s, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_bind_text(s, 1, def.table, -1, SQLITE_STATIC);
  struct Column {
    std::string type;
    bool not_null;
  };
  std::unordered_map<std::string, Column> columns;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    const unsigned char* t = sqlite3_column_text(s, 1);
    UpperAscii(name);
    columns[name] = {t ? reinterpret_cast<const char*>(t) : "", sqlite3_column_int(s, 2) != 0};
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) return fail(rc);
  for (int f : StoredFields(def)) {
    const FieldDef& fd = def.fields[f];
    std::string name = fd.name;
    UpperAscii(name);
    auto it = columns.find(name);
    if (it == columns.end()) {
      *report += std::string(def.table) + ": column " + fd.name + " is missing\n";
      worst(kKeyFileMustBeRebuilt);
    } else if (it->second.type != ColumnTypeName(fd.kind) || !it->second.not_null) {
      *report += std::string(def.table) + ": column " + fd.name + " is " + it->second.type +
                 (it->second.not_null ? "" : " (may be NULL)") + ", not " +
                 ColumnTypeName(fd.kind) + " NOT NULL\n";
      worst(kInvalidData);
    }
  }
  // Key indexes: present, on this table, made as the key says.
  rc = sqlite3_prepare_v2(db_,
                          "SELECT tbl_name, sql FROM sqlite_master WHERE type='index' AND name=?1",
                          -1, &s, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  for (size_t k = 0; k < def.keys.size(); ++k) {
    std::string name = IndexName(def, static_cast<KeyId>(k));
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) {
      *report += std::string(def.table) + ": index " + name + " is missing\n";
      worst(kKeyFileMustBeRebuilt);
    } else if (rc == SQLITE_ROW) {
      const unsigned char* table = sqlite3_column_text(s, 0);
      const unsigned char* sql = sqlite3_column_text(s, 1);
      bool same = table != nullptr && sql != nullptr &&
                  std::string(reinterpret_cast<const char*>(table)) == def.table &&
                  Normalised(reinterpret_cast<const char*>(sql)) ==
                      Normalised(CreateIndexSql(def, static_cast<KeyId>(k)));
      if (!same) {
        *report += std::string(def.table) + ": index " + name + " differs from the key (" +
                   (def.keys[k].duplicates ? "with" : "without") + " duplicates)\n";
        worst(kKeyFileMustBeRebuilt);
      }
    } else {
      sqlite3_finalize(s);
      return fail(rc);
    }
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  if (code != kOk) message_ = *report;
  return code;
}

int SqliteStorage::duplicates(const FileDef& def, KeyId key, int limit, std::string* report) {
  report->clear();
  const KeyDef& kd = def.keys[key];
  std::string exprs, shown;
  for (size_t i = 0; i < kd.components.size(); ++i) {
    const FieldDef& f = def.fields[kd.components[i]];
    if (i) {
      exprs += ", ";
      shown += " || ' ' || ";
    }
    exprs += KeyExpr(f);
    shown += "quote(" + Quote(f.name) + ")";
  }
  std::string sql = "SELECT min(" + shown + "), group_concat(RECNO, ', ') FROM (SELECT * FROM " +
                    Quote(def.table) + " ORDER BY RECNO) GROUP BY " + exprs +
                    " HAVING count(*) > 1 LIMIT " + std::to_string(limit);
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const unsigned char* v = sqlite3_column_text(s, 0);
    const unsigned char* r = sqlite3_column_text(s, 1);
    *report += std::string(def.table) + ": " + kd.name + " " +
               (v ? reinterpret_cast<const char*>(v) : "") + " is shared by records " +
               (r ? reinterpret_cast<const char*>(r) : "") + "\n";
  }
  sqlite3_finalize(s);
  return rc == SQLITE_DONE ? kOk : fail(rc);
}

int SqliteStorage::create_table(const FileDef& def) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + Quote(def.table) +
                    " (RECNO INTEGER PRIMARY KEY AUTOINCREMENT";
  for (int f : StoredFields(def)) {
    sql += ", " + Quote(def.fields[f].name) + " " + ColumnType(def.fields[f].kind);
  }
  sql += ") STRICT";
  end_read();
  bool own = sqlite3_get_autocommit(db_) != 0;
  if (own) {
    int code = exec("BEGIN IMMEDIATE");
    if (code != kOk) return code;
  }
  int code = exec(sql);
  for (size_t k = 0; k < def.keys.size() && code == kOk; ++k)
    code = exec(CreateIndexSql(def, static_cast<KeyId>(k)));
  if (own) {
    if (code == kOk) code = exec("COMMIT");
    if (code != kOk) exec("ROLLBACK");
  }
  return code;
}

int SqliteStorage::begin() {
  end_read();
  int rc;
  sqlite3_stmt* s = prepare(begin_, "BEGIN IMMEDIATE", &rc);
  if (!s) return rc;
  int r = sqlite3_step(s);
  sqlite3_reset(s);
  return r == SQLITE_DONE ? kOk : fail(r);
}

int SqliteStorage::commit() {
  int rc;
  sqlite3_stmt* s = prepare(commit_, "COMMIT", &rc);
  if (!s) return rc;
  int r = sqlite3_step(s);
  sqlite3_reset(s);
  return r == SQLITE_DONE ? kOk : fail(r);
}

int SqliteStorage::rollback() {
  if (sqlite3_get_autocommit(db_)) return kOk;  // rolled back already (e.g. by an I/O error)
  int rc;
  sqlite3_stmt* s = prepare(rollback_, "ROLLBACK", &rc);
  if (!s) return rc;
  int r = sqlite3_step(s);
  sqlite3_reset(s);
  return r == SQLITE_DONE ? kOk : fail(r);
}

bool SqliteStorage::in_transaction() {
  if (db_ == nullptr || sqlite3_get_autocommit(db_)) return false;
  return !read_txn_;
}

// A deferred BEGIN takes no lock; the first read takes the read lock of
// the write-ahead log and keeps it, with its view of the data, to COMMIT.
int SqliteStorage::begin_read() {
  if (db_ == nullptr || sqlite3_get_autocommit(db_) == 0) return kOk;
  int rc;
  sqlite3_stmt* s = prepare(begin_read_, "BEGIN DEFERRED", &rc);
  if (!s) return rc;
  int r = sqlite3_step(s);
  sqlite3_reset(s);
  if (r != SQLITE_DONE) return fail(r);
  read_txn_ = true;
  return kOk;
}

void SqliteStorage::end_read() {
  if (!read_txn_) return;
  read_txn_ = false;
  if (sqlite3_get_autocommit(db_)) return;  // rolled back already by an error
  // COMMIT of a transaction that wrote nothing only lets go of the lock.
  if (commit() != kOk) rollback();
}

int SqliteStorage::begin_bulk_load(const std::vector<const FileDef*>& files) {
  end_read();
  if (bulk_loading_) return kOk;
  int code = exec(kBulkCacheSizePragma);
  const bool own = sqlite3_get_autocommit(db_) != 0;
  if (code == kOk && own) code = exec("BEGIN IMMEDIATE");
  if (code != kOk) {
    exec(kCacheSizePragma);
    return code;
  }
  for (const FileDef* def : files) {
    tables_.erase(def);  // statements are planned again without the indexes
    for (size_t k = 0; k < def->keys.size() && code == kOk; ++k)
      if (def->keys[k].duplicates)
        code =
            exec("DROP INDEX IF EXISTS " + Quote(IndexName(*def, static_cast<KeyId>(k)).c_str()));
  }
  if (own) {
    if (code == kOk) code = exec("COMMIT");
    if (code != kOk) exec("ROLLBACK");
  }
  if (code != kOk) {
    exec(kCacheSizePragma);
    return code;
  }
  bulk_ = files;
  bulk_loading_ = true;
  return kOk;
}

int SqliteStorage::end_bulk_load() {
  if (!bulk_loading_) return kOk;
  end_read();
  const bool own = sqlite3_get_autocommit(db_) != 0;
  int code = own ? exec("BEGIN IMMEDIATE") : kOk;
  for (const FileDef* def : bulk_) {
    tables_.erase(def);
    for (size_t k = 0; k < def->keys.size() && code == kOk; ++k)
      if (def->keys[k].duplicates) code = exec(CreateIndexSql(*def, static_cast<KeyId>(k)));
  }
  if (own) {
    if (code == kOk) code = exec("COMMIT");
    if (code != kOk) exec("ROLLBACK");
  }
  bulk_.clear();
  bulk_loading_ = false;
  exec(kCacheSizePragma);
  return code;
}

SqliteStorage::TableCache& SqliteStorage::cache(const FileDef& def) {
  auto it = tables_.find(&def);
  if (it != tables_.end()) return *it->second;
  auto t = std::make_unique<TableCache>();
  t->stored = StoredFields(def);
  t->columns = "RECNO";
  for (int f : t->stored) t->columns += ", " + Quote(def.fields[f].name);
  t->keys.resize(def.keys.size());
  for (size_t k = 0; k < def.keys.size(); ++k)
    for (int c : def.keys[k].components) t->keys[k].exprs.push_back(KeyExpr(def.fields[c]));
  TableCache& ref = *t;
  tables_.emplace(&def, std::move(t));
  return ref;
}

namespace {

void Bind(sqlite3_stmt* s, int i, const Value& v) {
  if (const auto* n = std::get_if<int64_t>(&v)) {
    sqlite3_bind_int64(s, i, *n);
  } else if (const auto* d = std::get_if<double>(&v)) {
    sqlite3_bind_double(s, i, *d);
  } else {
    const std::string& t = std::get<std::string>(v);
    sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
  }
}

// Reads the current result row (RECNO first, then the stored fields).
void Fetch(sqlite3_stmt* s, const FileDef& def, const std::vector<int>& stored, StoredRow* out) {
  out->recno = sqlite3_column_int64(s, 0);
  out->values.resize(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    int col = static_cast<int>(i) + 1;
    Value& v = out->values[i];
    switch (def.fields[stored[i]].kind) {
      case FieldKind::kText: {
        const unsigned char* p = sqlite3_column_text(s, col);
        int n = sqlite3_column_bytes(s, col);
        if (!std::holds_alternative<std::string>(v)) v = std::string();
        std::get<std::string>(v).assign(p ? reinterpret_cast<const char*>(p) : "",
                                        static_cast<size_t>(n));
        break;
      }
      case FieldKind::kReal:
        v = sqlite3_column_double(s, col);
        break;
      default:
        v = static_cast<int64_t>(sqlite3_column_int64(s, col));
        break;
    }
  }
}

// Reads the key values that follow the stored fields in a scan or find.
void FetchIndexKeys(sqlite3_stmt* s, const FileDef& def, KeyId key, size_t first, StoredRow* out) {
  out->index_keys.clear();
  if (key == kRecordNumberOrder) return;
  const auto& comps = def.keys[key].components;
  for (size_t i = 0; i < comps.size(); ++i) {
    int col = static_cast<int>(first + i);
    switch (def.fields[comps[i]].kind) {
      case FieldKind::kText: {
        const unsigned char* p = sqlite3_column_text(s, col);
        out->index_keys.emplace_back(
            std::string(p ? reinterpret_cast<const char*>(p) : "",
                        static_cast<size_t>(sqlite3_column_bytes(s, col))));
        break;
      }
      case FieldKind::kReal:
        out->index_keys.emplace_back(sqlite3_column_double(s, col));
        break;
      default:
        out->index_keys.emplace_back(static_cast<int64_t>(sqlite3_column_int64(s, col)));
        break;
    }
  }
}

// Resets a statement when it leaves scope, so that no read stays open.
struct Resetter {
  sqlite3_stmt* s;
  ~Resetter() {
    if (s) sqlite3_reset(s);
  }
};

}  // namespace

int SqliteStorage::insert(const FileDef& def, const std::vector<Value>& row, int64_t* recno) {
  end_read();
  TableCache& t = cache(def);
  const bool numbered = *recno > 0;
  auto& slot = numbered ? t.insert_numbered : t.insert;
  int rc;
  sqlite3_stmt* s = nullptr;
  if (!slot) {
    std::string cols, params;
    for (size_t i = 0; i < t.stored.size(); ++i) {
      if (i) {
        cols += ", ";
        params += ", ";
      }
      cols += Quote(def.fields[t.stored[i]].name);
      params += "?" + std::to_string(i + 1);
    }
    if (numbered) {
      cols += ", RECNO";
      params += ", ?" + std::to_string(t.stored.size() + 1);
    }
    s = prepare(slot, "INSERT INTO " + Quote(def.table) + " (" + cols + ") VALUES (" + params + ")",
                &rc);
  } else {
    s = slot->s;
  }
  if (!s) return rc;
  Resetter r{s};
  for (size_t i = 0; i < row.size(); ++i) Bind(s, static_cast<int>(i) + 1, row[i]);
  if (numbered) sqlite3_bind_int64(s, static_cast<int>(row.size()) + 1, *recno);
  int st = sqlite3_step(s);
  if (st != SQLITE_DONE) return fail(st);
  *recno = sqlite3_last_insert_rowid(db_);
  return kOk;
}

int SqliteStorage::update(const FileDef& def, int64_t recno, const std::vector<Value>& row) {
  end_read();
  TableCache& t = cache(def);
  int rc;
  sqlite3_stmt* s = nullptr;
  if (!t.update) {
    std::string sets;
    for (size_t i = 0; i < t.stored.size(); ++i) {
      if (i) sets += ", ";
      sets += Quote(def.fields[t.stored[i]].name) + "=?" + std::to_string(i + 1);
    }
    s = prepare(t.update,
                "UPDATE " + Quote(def.table) + " SET " + sets + " WHERE RECNO=?" +
                    std::to_string(t.stored.size() + 1),
                &rc);
  } else {
    s = t.update->s;
  }
  if (!s) return rc;
  Resetter r{s};
  for (size_t i = 0; i < row.size(); ++i) Bind(s, static_cast<int>(i) + 1, row[i]);
  sqlite3_bind_int64(s, static_cast<int>(t.stored.size()) + 1, recno);
  int st = sqlite3_step(s);
  if (st != SQLITE_DONE) return fail(st);
  return sqlite3_changes(db_) == 0 ? kRecordNotFound : kOk;
}

int SqliteStorage::erase(const FileDef& def, int64_t recno) {
  end_read();
  TableCache& t = cache(def);
  int rc;
  sqlite3_stmt* s = prepare(t.erase, "DELETE FROM " + Quote(def.table) + " WHERE RECNO=?1", &rc);
  if (!s) return rc;
  Resetter r{s};
  sqlite3_bind_int64(s, 1, recno);
  int st = sqlite3_step(s);
  if (st != SQLITE_DONE) return fail(st);
  return sqlite3_changes(db_) == 0 ? kRecordNotFound : kOk;
}

int SqliteStorage::read(const FileDef& def, int64_t recno, StoredRow* out) {
  TableCache& t = cache(def);
  int rc;
  sqlite3_stmt* s =
      prepare(t.read, "SELECT " + t.columns + " FROM " + Quote(def.table) + " WHERE RECNO=?1", &rc);
  if (!s) return rc;
  Resetter r{s};
  sqlite3_bind_int64(s, 1, recno);
  int st = sqlite3_step(s);
  if (st == SQLITE_DONE) return kRecordNotFound;
  if (st != SQLITE_ROW) return fail(st);
  Fetch(s, def, t.stored, out);
  return kOk;
}

std::string ScanSql(const FileDef& def, KeyId key, bool forward, int level) {
  std::vector<std::string> exprs;
  if (key != kRecordNumberOrder)
    for (int c : def.keys[key].components) exprs.push_back(KeyExpr(def.fields[c]));
  std::string columns = "RECNO";
  for (int f : StoredFields(def)) columns += ", " + Quote(def.fields[f].name);
  // The key expressions last: SQLite reads their values from the index.
  for (const auto& e : exprs) columns += ", " + e;
  const size_t n = exprs.size();
  const char* dir = forward ? "" : " DESC";
  const char* cmp = forward ? " > " : " < ";
  // ORDER BY the components from `first` on: the planner does not see that
  // an upper() term held equal needs no sorting, and would sort the lot.
  auto order = [&](size_t first) {
    std::string o = " ORDER BY ";
    for (size_t i = first; i < n; ++i) o += exprs[i] + dir + ", ";
    return o + "RECNO" + dir;
  };
  const std::string limit = " LIMIT ?" + std::to_string(n + 2);
  const std::string head = "SELECT " + columns + " FROM " + Quote(def.table);
  if (level < 0) return head + order(0) + limit;
  const auto equal = std::min(static_cast<size_t>(level), n);
  // `equal` components equal, the next one (or RECNO) beyond.
  std::string where;
  for (size_t i = 0; i < equal; ++i) where += exprs[i] + " = ?" + std::to_string(i + 1) + " AND ";
  if (equal == n)
    where += "RECNO" + std::string(cmp) + "?" + std::to_string(n + 1);
  else
    where += exprs[equal] + cmp + "?" + std::to_string(equal + 1);
  return head + " WHERE " + where + order(equal) + limit;
}

// The records after (before) a position in a key order are found by one
// index seek per level: first those with the same key values and a higher
// record number, then those equal in all but the last component and higher
// in it, and so on up to a higher first component; each level comes sorted,
// so the levels in that order are the key order. The levels run as separate
// plain statements, inside one read transaction, and only until the limit
// is reached. (A single row-value comparison over upper() expressions would
// scan instead of seek; the levels joined by UNION ALL cost SQLite twice as
// much per row, as every level must be a subquery with its own LIMIT.)
int SqliteStorage::scan(const FileDef& def, KeyId key, bool forward, const KeyPosition* from,
                        int limit, std::vector<StoredRow>* out) {
  TableCache& t = cache(def);
  TableCache::Key& kc = key == kRecordNumberOrder ? t.by_number : t.keys[key];
  const size_t n = kc.exprs.size();
  const int dir = forward ? 1 : 0;
  if (kc.levels[dir].empty()) kc.levels[dir].resize(n + 1);
  // Several levels share one view of the data and one set of locks.
  const bool own = from != nullptr && n > 0 && sqlite3_get_autocommit(db_) != 0;
  if (own) {
    int rc = begin_read();
    if (rc != kOk) return rc;
  }
  size_t got = 0;
  int code = kOk;
  for (int level = from ? static_cast<int>(n) : -1; code == kOk && static_cast<int>(got) < limit;
       --level) {
    std::unique_ptr<Stmt>& slot = level < 0 ? kc.start[dir] : kc.levels[dir][level];
    sqlite3_stmt* s = slot ? slot->s : prepare(slot, ScanSql(def, key, forward, level), &code);
    if (!s) break;
    Resetter r{s};
    if (from) {
      for (size_t i = 0; i < n; ++i) Bind(s, static_cast<int>(i) + 1, from->keys[i]);
      sqlite3_bind_int64(s, static_cast<int>(n) + 1, from->recno);
    }
    sqlite3_bind_int(s, static_cast<int>(n) + 2, limit - static_cast<int>(got));
    int st;
    while ((st = sqlite3_step(s)) == SQLITE_ROW) {
      if (out->size() <= got) out->emplace_back();
      Fetch(s, def, t.stored, &(*out)[got]);
      FetchIndexKeys(s, def, key, t.stored.size() + 1, &(*out)[got]);
      ++got;
    }
    if (st != SQLITE_DONE) code = fail(st);
    if (level <= 0) break;
  }
  if (own) end_read();
  out->resize(got);
  return code;
}

std::string FindSql(const FileDef& def, KeyId key) {
  std::string columns = "RECNO";
  for (int f : StoredFields(def)) columns += ", " + Quote(def.fields[f].name);
  std::string where;
  const auto& comps = def.keys[key].components;
  for (int c : comps) columns += ", " + KeyExpr(def.fields[c]);
  for (size_t i = 0; i < comps.size(); ++i)
    where += KeyExpr(def.fields[comps[i]]) + " = ?" + std::to_string(i + 1) + " AND ";
  where += "RECNO <> ?" + std::to_string(comps.size() + 1);
  return "SELECT " + columns + " FROM " + Quote(def.table) + " WHERE " + where +
         " ORDER BY RECNO LIMIT 1";
}

int SqliteStorage::find_equal(const FileDef& def, KeyId key, const std::vector<Value>& keys,
                              int64_t except, StoredRow* out) {
  TableCache& t = cache(def);
  TableCache::Key& kc = t.keys[key];
  const size_t n = kc.exprs.size();
  int rc;
  sqlite3_stmt* s = kc.find ? kc.find->s : nullptr;
  if (!s) {
    s = prepare(kc.find, FindSql(def, key), &rc);
    if (!s) return rc;
  }
  Resetter r{s};
  for (size_t i = 0; i < n; ++i) Bind(s, static_cast<int>(i) + 1, keys[i]);
  sqlite3_bind_int64(s, static_cast<int>(n) + 1, except);
  int st = sqlite3_step(s);
  if (st == SQLITE_DONE) return kRecordNotFound;
  if (st != SQLITE_ROW) return fail(st);
  Fetch(s, def, t.stored, out);
  FetchIndexKeys(s, def, key, t.stored.size() + 1, out);
  return kOk;
}

int SqliteStorage::count(const FileDef& def, int64_t* n) {
  TableCache& t = cache(def);
  int rc;
  sqlite3_stmt* s = prepare(t.count, "SELECT count(*) FROM " + Quote(def.table), &rc);
  if (!s) return rc;
  Resetter r{s};
  int st = sqlite3_step(s);
  if (st != SQLITE_ROW) return fail(st);
  *n = sqlite3_column_int64(s, 0);
  return kOk;
}

int SqliteStorage::max_recno(const FileDef& def, int64_t* n) {
  TableCache& t = cache(def);
  int rc;
  sqlite3_stmt* s =
      prepare(t.max_recno, "SELECT coalesce(max(RECNO), 0) FROM " + Quote(def.table), &rc);
  if (!s) return rc;
  Resetter r{s};
  int st = sqlite3_step(s);
  if (st != SQLITE_ROW) return fail(st);
  *n = sqlite3_column_int64(s, 0);
  return kOk;
}

int SqliteStorage::rebuild_keys(const FileDef& def) {
  end_read();
  // Cached statements may refer to the indexes; they are prepared again.
  tables_.erase(&def);
  const bool own = sqlite3_get_autocommit(db_) != 0;
  auto in_transaction = [&](auto&& work) {
    if (own) {
      int code = exec("BEGIN IMMEDIATE");
      if (code != kOk) return code;
    }
    int code = work();
    if (own) {
      if (code == kOk) code = exec("COMMIT");
      if (code != kOk) exec("ROLLBACK");
    }
    return code;
  };
  // Columns another tool dropped come back with their blank values.
  std::string schema;
  if (check_schema(def, &schema) == kKeyFileMustBeRebuilt) {
    for (int f : StoredFields(def)) {
      const FieldDef& fd = def.fields[f];
      if (schema.find(std::string(": column ") + fd.name + " is missing") == std::string::npos)
        continue;
      int code = in_transaction([&] {
        return exec("ALTER TABLE " + Quote(def.table) + " ADD COLUMN " + Quote(fd.name) + " " +
                    ColumnType(fd.kind));
      });
      if (code != kOk) return code;
    }
  }
  bool orphaned_pages = false;
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const KeyId key = static_cast<KeyId>(k);
    const std::string name = IndexName(def, key);
    // Dropping and creating again mends wrong entries and damaged pages alike.
    int code = in_transaction([&] {
      int c = exec("DROP INDEX IF EXISTS " + Quote(name.c_str()));
      return c == kOk ? exec(CreateIndexSql(def, key)) : c;
    });
    if (code == kDuplicateKey) {
      // Records share a value of a key that allows none: the drop was
      // rolled back with the create, every record stays, and the values
      // are named for the operator to mend.
      std::string found;
      duplicates(def, key, 20, &found);
      message_ = found.empty() ? "records share a value of " + name : found;
      return code;
    }
    if (code == kKeyFileMustBeRebuilt && own) {
      // The index's pages are too damaged to be freed: take the index out
      // of the schema, leave its pages behind and build it anew; VACUUM
      // below writes the file again without the abandoned pages.
      code = in_transaction([&] {
        int64_t version = 0;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA schema_version", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
          version = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        int c = exec("PRAGMA writable_schema=ON");
        if (c == kOk)
          c = exec("DELETE FROM sqlite_master WHERE type='index' AND name='" + name + "'");
        exec("PRAGMA writable_schema=OFF");
        if (c == kOk) c = exec("PRAGMA schema_version=" + std::to_string(version + 1));
        return c == kOk ? exec(CreateIndexSql(def, key)) : c;
      });
      orphaned_pages = code == kOk;
    }
    if (code != kOk) return code;
  }
  return orphaned_pages ? exec("VACUUM") : kOk;
}

int SqliteStorage::quick_check(const FileDef& def, std::string* report) {
  return run_check("PRAGMA quick_check(" + Quote(def.table) + ")", report);
}

int SqliteStorage::check_all(std::string* report) {
  return run_check("PRAGMA integrity_check", report);
}

// Runs one of SQLite's checks: every line other than "ok" is damage.
int SqliteStorage::run_check(const std::string& sql, std::string* report) {
  report->clear();
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
  if (rc != SQLITE_OK) {
    int code = fail(rc);
    *report = message_;
    return code;
  }
  int st;
  while ((st = sqlite3_step(s)) == SQLITE_ROW) {
    const unsigned char* p = sqlite3_column_text(s, 0);
    std::string line = p ? reinterpret_cast<const char*>(p) : "";
    if (line != "ok") *report += line + "\n";
  }
  sqlite3_finalize(s);
  if (st != SQLITE_DONE) {
    int code = fail(st);
    *report += message_ + "\n";
    return code;
  }
  return report->empty() ? kOk : kKeyFileMustBeRebuilt;
}

}  // namespace inv
