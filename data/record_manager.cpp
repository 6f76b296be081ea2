// The record manager over a StorageBackend: record buffers to rows and
// back, cursors along key orders, holds, transactions and error codes.
#include "data/record_manager.h"

#include <sys/statfs.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <system_error>

#include "data/cp437.h"
#include "data/holds.h"
#include "data/pg_storage.h"
#include "data/sqlite_storage.h"
#include "data/storage.h"

namespace inv {

std::string ErrorText(int code) {
  switch (code) {
    case kOk:
      return "";
    case kFileNotFound:
      return "FILE NOT FOUND";
    case kPathNotFound:
      return "PATH NOT FOUND";
    case kAccessDenied:
      return "ACCESS DENIED";
    case kInsufficientMemory:
      return "INSUFFICIENT MEMORY";
    case kInvalidData:
      return "INVALID DATA";
    case kRecordNotAvailable:
      return "RECORD NOT AVAILABLE";
    case kRecordNotFound:
      return "RECORD NOT FOUND";
    case kDuplicateKey:
      return "CREATES DUPLICATE KEY";
    case kRecordHeld:
      return "RECORD IS ALREADY HELD";
    case kInvalidFilename:
      return "INVALID FILENAME";
    case kKeyFileMustBeRebuilt:
      return "KEY FILE MUST BE REBUILT";
    case kFileNotOpen:
      return "FILE NOT OPEN";
    case kDiskFull:
      return "DISK FULL";
    case kDatabaseBusy:
      return "DATA FILES ARE BUSY";
    case kNetworkFileSystem:
      return "DATA DIRECTORY IS ON A NETWORK FILE SYSTEM";
    case kConnectionLost:
      return "CONNECTION TO THE DATABASE SERVER LOST";
    case kServerUnavailable:
      return "DATABASE SERVER NOT AVAILABLE";
    case kServerTooOld:
      return "DATABASE SERVER TOO OLD";
    default:
      return "DATA FILE ERROR";
  }
}

bool IsNetworkFileSystemType(int64_t f_type) {
  switch (static_cast<uint32_t>(f_type)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- Database

namespace {
std::atomic<int> next_station_id{1};
}

Database::Database(const DataSource& source, bool read_only)
    : dir_(source.dir), uri_(source.database), station_id_(next_station_id.fetch_add(1)) {
  const std::filesystem::path& dir = source.dir;
  auto fail = [this](int code) {
    open_error_ = code;
    last_error_ = code;
  };
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    fail(kPathNotFound);
    return;
  }
  // The database is on a server: the directory only holds other files.
  if (source.on_server()) {
    auto pg = std::make_unique<PgStorage>(source.database);
    int rc = pg->open(dir, read_only);
    holds_ = pg->make_holds();
    backend_ = std::move(pg);
    if (rc != kOk) fail(rc);
    return;
  }
  struct statfs fs;
  if (statfs(dir.c_str(), &fs) == 0 && IsNetworkFileSystemType(fs.f_type)) {
    fail(kNetworkFileSystem);
    return;
  }
  backend_ = std::make_unique<SqliteStorage>();
  auto holds = std::make_unique<FileHoldLocks>();
  int rc = backend_->open(dir, read_only);
  if (rc == kOk && !read_only) rc = holds->open(dir / kHoldsFileName);
  holds_ = std::move(holds);
  if (rc != kOk) fail(rc);
}

Database::~Database() = default;

bool Database::ok() const { return open_error_ == kOk; }

Transaction Database::transaction() { return Transaction(*this); }

ReadSnapshot Database::read_snapshot() { return ReadSnapshot(*this); }

BulkLoad Database::bulk_load(const std::vector<const FileDef*>& files) {
  return BulkLoad(*this, files);
}

std::string Database::check_all() {
  if (!ok()) return ErrorText(open_error_);
  std::string report;
  int rc = backend_->check_all(&report);
  last_error_ = rc;
  return rc == kOk ? "" : (report.empty() ? ErrorText(rc) : report);
}

std::string Database::check_schema() {
  if (!ok()) return ErrorText(open_error_);
  std::string report;
  int worst = kOk;
  for (const FileDef* def : AllFiles()) {
    std::string found;
    int rc = backend_->check_schema(*def, &found);
    if (rc == kOk) continue;
    if (found.empty()) found = std::string(def->table) + ": " + ErrorText(rc) + "\n";
    report += found;
    worst = rc;
    for (size_t k = 0; k < def->keys.size(); ++k) {
      const std::string name = IndexName(*def, static_cast<KeyId>(k));
      if (def->keys[k].duplicates || found.find("index " + name + " ") == std::string::npos)
        continue;
      std::string shared;
      if (backend_->duplicates(*def, static_cast<KeyId>(k), 20, &shared) == kOk) report += shared;
    }
  }
  last_error_ = worst;
  return report;
}

// ------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db) : db_(&db) {
  if (!db.ok()) {
    db.set_error(db.open_error());
    return;
  }
  if (db.tx_depth_ == 0) {
    int rc = db.backend().begin();
    db.set_error(rc);
    if (rc != kOk) return;
    outer_ = true;
    db.tx_doomed_ = false;
    db.tx_failed_write_ = kOk;
  }
  ++db.tx_depth_;
  active_ = true;
}

Transaction::Transaction(Transaction&& o) noexcept
    : db_(o.db_), active_(o.active_), outer_(o.outer_) {
  o.db_ = nullptr;
  o.active_ = false;
}

Transaction::~Transaction() {
  if (!active_ || db_ == nullptr) return;
  --db_->tx_depth_;
  if (outer_) {
    db_->backend().rollback();
    ++db_->writes_;  // what was read inside may be gone
    db_->tx_doomed_ = false;
    db_->tx_failed_write_ = kOk;
  } else {
    db_->tx_doomed_ = true;
  }
}

bool Transaction::commit() {
  if (!active_ || db_ == nullptr) return false;
  active_ = false;
  --db_->tx_depth_;
  if (!outer_) {
    if (db_->tx_failed_write_ == kOk) return true;
    db_->set_error(db_->tx_failed_write_);
    return false;
  }
  int rc = db_->tx_failed_write_ != kOk ? db_->tx_failed_write_
           : db_->tx_doomed_            ? kOtherError
                                        : db_->backend().commit();
  db_->tx_doomed_ = false;
  db_->tx_failed_write_ = kOk;
  if (rc != kOk) {
    db_->backend().rollback();
    ++db_->writes_;
  }
  db_->set_error(rc);
  return rc == kOk;
}

// ------------------------------------------------------------ ReadSnapshot

// The read transaction itself begins with the first read (FileOps::
// BeginRead) and is ended by writes and holds; this only marks the span.
ReadSnapshot::ReadSnapshot(Database& db) : db_(&db) { ++db.snapshot_depth_; }

ReadSnapshot::ReadSnapshot(ReadSnapshot&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }

ReadSnapshot::~ReadSnapshot() {
  if (db_ == nullptr) return;
  if (--db_->snapshot_depth_ == 0 && db_->ok()) db_->backend().end_read();
}

// --------------------------------------------------------------- BulkLoad

BulkLoad::BulkLoad(Database& db, const std::vector<const FileDef*>& files) : db_(&db) {
  if (!db.ok()) {
    start_error_ = db.open_error();
  } else if (db.bulk_loading_) {
    db_ = nullptr;  // joined to the load under way, which ends it
  } else {
    start_error_ = db.backend().begin_bulk_load(files);
    db.bulk_loading_ = start_error_ == kOk;
    ++db.writes_;
  }
  if (start_error_ != kOk) db_ = nullptr;
  db.set_error(start_error_);
}

BulkLoad::BulkLoad(BulkLoad&& o) noexcept : db_(o.db_), start_error_(o.start_error_) {
  o.db_ = nullptr;
}

BulkLoad::~BulkLoad() { finish(); }

int BulkLoad::finish() {
  if (db_ == nullptr) return kOk;
  Database& db = *db_;
  db_ = nullptr;
  int rc = db.backend().end_bulk_load();
  db.bulk_loading_ = false;
  ++db.writes_;
  db.set_error(rc);
  return rc;
}

// ---------------------------------------------------------------- FileBase

namespace {

// Files whose largest record number is at most this are checked by open():
// the routing files and other small files, never a large one.
constexpr int64_t kOpenCheckLimit = 2000;

enum class Pos { kBoundary, kAt, kPastEnd, kBeforeStart };

int CompareValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
  if (const auto* x = std::get_if<int64_t>(&a)) {
    int64_t y = std::get<int64_t>(b);
    return *x < y ? -1 : (*x > y ? 1 : 0);
  }
  if (const auto* x = std::get_if<double>(&a)) {
    double y = std::get<double>(b);
    return *x < y ? -1 : (*x > y ? 1 : 0);
  }
  int c = std::get<std::string>(a).compare(std::get<std::string>(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int ComparePosition(const KeyPosition& a, const KeyPosition& b) {
  for (size_t i = 0; i < a.keys.size() && i < b.keys.size(); ++i)
    if (int c = CompareValue(a.keys[i], b.keys[i])) return c;
  return a.recno < b.recno ? -1 : (a.recno > b.recno ? 1 : 0);
}

// PC characters to UTF-8, without the trailing blanks.
void TextToStored(const char* p, size_t n, std::string& out) {
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
  out.clear();
  for (size_t i = 0; i < n; ++i) {
    auto ch = static_cast<uint8_t>(p[i]);
    if (ch >= 0x20 && ch < 0x7F)
      out += static_cast<char>(ch);
    else
      out += Cp437Glyph(ch);
  }
}

void StoredToText(const std::string& s, char* p, size_t n) {
  bool ascii = true;
  for (char c : s)
    if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) >= 0x7F) {
      ascii = false;
      break;
    }
  if (ascii) {
    TextSlice(p, n).set(s);
  } else {
    TextSlice(p, n).set(Utf8ToCp437(s));
  }
}

int64_t Pow10(int d) {
  int64_t s = 1;
  for (int i = 0; i < d; ++i) s *= 10;
  return s;
}

}  // namespace

// Rows fetched per query by successive next() (previous()) calls: a few
// at first, so that a page of a browse table or the step after a set_at()
// stays one short query, then more and more for a long scan, up to the
// backend's read_ahead_limit().
constexpr int kReadAhead[] = {4, 16, 64, 256, 1024};

// Rows of one scan along the cursor's order, served one by one.
struct ReadAhead {
  std::vector<StoredRow> rows;  // rows[0, count) fetched; the rest spare
  size_t count = 0;
  size_t next = 0;  // the row the next step serves
  bool forward = true;
  uint64_t writes = 0;  // the station's write count when fetched
  size_t fetches = 0;   // scans since the cursor was placed
  void drop() {
    count = next = 0;
    fetches = 0;
  }
  bool serves(bool fwd, uint64_t station_writes) const {
    return next < count && forward == fwd && writes == station_writes;
  }
};

struct FileBase::State {
  std::vector<int> stored;     // stored field indexes
  std::vector<int> column_of;  // field index -> column (-1 for group parts)
  KeyId key = kRecordNumberOrder;
  Pos pos = Pos::kBoundary;
  KeyPosition pivot;
  KeyPosition at;  // scratch of a step: the place of the row it reads
  bool hold_next = false;
  // The schema lacks a key index or a column (found by open()): the file
  // is read but not written until its keys are rebuilt, so that a missing
  // unique index lets no duplicate in.
  bool schema_damaged = false;
  bool unfit = false;  // the last record read holds a value its field cannot take
  int64_t held = 0;    // record this station holds, 0 when none
  std::vector<Value> row;
  std::vector<StoredRow> rows;  // scratch of at_end(), at_start(), skip()
  StoredRow one;
  ReadAhead ahead;
  // Places the cursor: nothing read ahead is served any more.
  void place(KeyId k, Pos p) {
    key = k;
    pos = p;
    ahead.drop();
  }
};

FileBase::FileBase(Database& db, const FileDef& def, void* buffer)
    : db_(db), def_(def), buffer_(buffer), state_(std::make_unique<State>()) {
  state_->stored = StoredFields(def);
  state_->column_of.assign(def.fields.size(), -1);
  for (size_t i = 0; i < state_->stored.size(); ++i)
    state_->column_of[state_->stored[i]] = static_cast<int>(i);
  state_->row.resize(state_->stored.size());
  for (size_t i = 0; i < state_->stored.size(); ++i)
    if (def.fields[state_->stored[i]].kind == FieldKind::kText) state_->row[i] = std::string();
}

FileBase::~FileBase() { close(); }

namespace {

char* FieldPtr(void* buffer, const FieldDef& f) { return static_cast<char*>(buffer) + f.offset; }

// The value of field f of the buffer as stored (text trimmed UTF-8).
void FieldToValue(void* buffer, const FieldDef& f, Value& v) {
  const char* p = FieldPtr(buffer, f);
  switch (f.kind) {
    case FieldKind::kText:
      if (!std::holds_alternative<std::string>(v)) v = std::string();
      TextToStored(p, static_cast<size_t>(f.width), std::get<std::string>(v));
      break;
    case FieldKind::kLong:
    case FieldKind::kDate: {
      int32_t x;
      std::memcpy(&x, p, sizeof x);
      v = static_cast<int64_t>(x);
      break;
    }
    case FieldKind::kDecimal: {
      int64_t u;
      std::memcpy(&u, p, sizeof u);
      v = u;
      break;
    }
    case FieldKind::kReal: {
      double d;
      std::memcpy(&d, p, sizeof d);
      v = d;
      break;
    }
  }
}

// A stored value fits field f (decimals within their digits, longs 32-bit).
bool ValueFits(const FieldDef& f, const Value& v) {
  switch (f.kind) {
    case FieldKind::kText:
      return std::holds_alternative<std::string>(v);
    case FieldKind::kLong:
    case FieldKind::kDate: {
      const auto* x = std::get_if<int64_t>(&v);
      return x && *x >= INT32_MIN && *x <= INT32_MAX;
    }
    case FieldKind::kDecimal: {
      const auto* x = std::get_if<int64_t>(&v);
      int64_t max = Pow10(f.width + f.decimals) - 1;
      return x && *x >= -max && *x <= max;
    }
    case FieldKind::kReal:
      return std::holds_alternative<double>(v);
  }
  return false;
}

void ValueToField(const Value& v, const FieldDef& f, void* buffer) {
  char* p = FieldPtr(buffer, f);
  switch (f.kind) {
    case FieldKind::kText:
      StoredToText(std::get<std::string>(v), p, static_cast<size_t>(f.width));
      break;
    case FieldKind::kLong:
    case FieldKind::kDate: {
      auto x = static_cast<int32_t>(std::get<int64_t>(v));
      std::memcpy(p, &x, sizeof x);
      break;
    }
    case FieldKind::kDecimal: {
      int64_t u = std::get<int64_t>(v);
      std::memcpy(p, &u, sizeof u);
      break;
    }
    case FieldKind::kReal: {
      double d = std::get<double>(v);
      std::memcpy(p, &d, sizeof d);
      break;
    }
  }
}

}  // namespace

// Helpers that need the private state; kept out of the header.
struct FileOps {
  static int Check(FileBase& f) {
    if (!f.db_.ok()) return f.db_.open_error();
    if (!f.open_) return kFileNotOpen;
    return kOk;
  }

  // Check() for an add or change: refused while the schema lacks a key.
  static int CheckWrite(FileBase& f) {
    int rc = Check(f);
    return rc == kOk && f.state_->schema_damaged ? kKeyFileMustBeRebuilt : rc;
  }

  // Check() and a key of this file (or record-number order) to walk.
  static int CheckCursor(FileBase& f) {
    int rc = Check(f);
    KeyId k = f.state_->key;
    if (rc == kOk && k != kRecordNumberOrder &&
        (k < 0 || static_cast<size_t>(k) >= f.def_.keys.size()))
      rc = kInvalidData;
    return rc;
  }

  static const std::vector<Value>& BufferRow(FileBase& f) {
    auto& st = *f.state_;
    for (size_t i = 0; i < st.stored.size(); ++i)
      FieldToValue(f.buffer_, f.def_.fields[st.stored[i]], st.row[i]);
    return st.row;
  }

  // The buffer's values of the components of `key`, as the index holds them.
  static std::vector<Value> BufferKeys(FileBase& f, KeyId key) {
    std::vector<Value> keys;
    for (int c : f.def_.keys[key].components) {
      const FieldDef& fd = f.def_.fields[c];
      Value v;
      FieldToValue(f.buffer_, fd, v);
      if (auto* s = std::get_if<std::string>(&v)) UpperAscii(*s);
      keys.push_back(std::move(v));
    }
    return keys;
  }

  static void RowKeys(FileBase& f, KeyId key, const StoredRow& row, KeyPosition* out) {
    out->recno = row.recno;
    if (key == kRecordNumberOrder) {
      out->keys.clear();
      return;
    }
    const auto& comps = f.def_.keys[key].components;
    out->keys.resize(comps.size());
    for (size_t i = 0; i < comps.size(); ++i) {
      out->keys[i] = row.values[f.state_->column_of[comps[i]]];
      if (auto* s = std::get_if<std::string>(&out->keys[i])) UpperAscii(*s);
    }
  }

  // Copies a row into the buffer; 13 (buffer unchanged) when the row does
  // not match the file. A value its field cannot take (written by another
  // tool) is still read, so that the rest of the file can be: a decimal
  // wider than its digits is kept as stored (its picture shows the overflow
  // mark), a long beyond 32 bits is clamped; unfit() tells.
  static int Load(FileBase& f, const StoredRow& row) {
    auto& st = *f.state_;
    if (row.values.size() != st.stored.size()) return kInvalidData;
    for (size_t i = 0; i < st.stored.size(); ++i) {
      const FieldDef& fd = f.def_.fields[st.stored[i]];
      const bool is_text = fd.kind == FieldKind::kText;
      const bool is_real = fd.kind == FieldKind::kReal;
      if (is_text != std::holds_alternative<std::string>(row.values[i]) ||
          is_real != std::holds_alternative<double>(row.values[i]))
        return kInvalidData;
    }
    st.unfit = false;
    for (size_t i = 0; i < st.stored.size(); ++i) {
      const FieldDef& fd = f.def_.fields[st.stored[i]];
      const Value& v = row.values[i];
      if (!ValueFits(fd, v)) {
        st.unfit = true;
        if (fd.kind == FieldKind::kLong || fd.kind == FieldKind::kDate) {
          int64_t x = std::clamp<int64_t>(std::get<int64_t>(v), INT32_MIN, INT32_MAX);
          ValueToField(Value(x), fd, f.buffer_);
          continue;
        }
      }
      ValueToField(v, fd, f.buffer_);
    }
    f.recno_ = row.recno;
    return kOk;
  }

  static bool IndexAgrees(const KeyPosition& record, const StoredRow& row) {
    if (row.index_keys.empty()) return true;
    if (row.index_keys.size() != record.keys.size()) return false;
    for (size_t i = 0; i < record.keys.size(); ++i)
      if (CompareValue(record.keys[i], row.index_keys[i]) != 0) return false;
    return true;
  }

  // Inside a read snapshot, makes sure a read transaction is open before a
  // read; a held read stays outside it, so that it sees the latest record.
  static void BeginRead(FileBase& f) {
    if (f.db_.snapshot_depth_ > 0 && !f.state_->hold_next) f.db_.backend().begin_read();
  }

  // Called by every write of a file: drops what any file of the station
  // read ahead.
  static void Wrote(FileBase& f) { ++f.db_.writes_; }

  // The end of an add, change or remove: its error becomes the last error,
  // and a failure inside a transaction dooms the transaction.
  static bool WriteDone(FileBase& f, int rc) {
    Database& db = f.db_;
    if (rc != kOk && db.tx_depth_ > 0 && db.tx_failed_write_ == kOk) db.tx_failed_write_ = rc;
    db.set_error(rc);
    return rc == kOk;
  }

  static void Release(FileBase& f) {
    auto& st = *f.state_;
    if (st.held != 0 && f.db_.ok()) f.db_.holds().unlock(f.def_, st.held);
    st.held = 0;
    st.hold_next = false;
  }

  // Takes the hold asked for by hold() on `recno`. *reread is set when the
  // record may have changed while this station waited for it.
  static int TakeHold(FileBase& f, int64_t recno, bool* reread) {
    auto& st = *f.state_;
    *reread = false;
    if (!st.hold_next) return kOk;
    if (st.held == recno) {
      st.hold_next = false;
      return kOk;
    }
    bool waited = false;
    // Inside a write transaction the hold must not wait: the station holds
    // the database's write lock, and every other station's writes would
    // wait with it.
    const int tenths = f.db_.in_transaction() ? 0 : f.db_.timing();
    int rc = f.db_.holds().lock(f.def_, recno, tenths, &waited);
    if (rc != kOk) return rc;
    if (st.held != 0) f.db_.holds().unlock(f.def_, st.held);
    st.held = recno;
    st.hold_next = false;
    *reread = waited;
    return kOk;
  }

  // Fetches the next batch of rows after the position into the read-ahead;
  // one row only for a held read.
  static int Fetch(FileBase& f, bool forward) {
    auto& st = *f.state_;
    ReadAhead& ra = st.ahead;
    const KeyPosition* from = st.pos == Pos::kAt ? &st.pivot : nullptr;
    const size_t levels = std::size(kReadAhead);
    const int limit = st.hold_next ? 1
                                   : std::min(kReadAhead[std::min(ra.fetches, levels - 1)],
                                              f.db_.backend().read_ahead_limit());
    BeginRead(f);
    int rc = f.db_.backend().scan(f.def_, st.key, forward, from, limit, &ra.rows);
    ra.count = rc == kOk ? ra.rows.size() : 0;
    ra.next = 0;
    ra.forward = forward;
    ra.writes = f.db_.writes_;
    ++ra.fetches;
    return rc;
  }

  // One step along the current order; the common part of next/previous.
  static bool Step(FileBase& f, bool forward) {
    auto& st = *f.state_;
    Database& db = f.db_;
    ReadAhead& ra = st.ahead;
    int rc = CheckCursor(f);
    if (rc != kOk) return db.set_error(rc), false;
    if ((forward && st.pos == Pos::kPastEnd) || (!forward && st.pos == Pos::kBeforeStart))
      return db.set_error(kRecordNotAvailable), false;
    if (st.hold_next || ra.forward != forward || ra.writes != db.writes_) ra.drop();
    for (int attempt = 0;; ++attempt) {
      if (!ra.serves(forward, db.writes_)) {
        rc = Fetch(f, forward);
        if (rc != kOk) return ra.drop(), db.set_error(rc), false;
        if (ra.count == 0) {
          st.pos = forward ? Pos::kPastEnd : Pos::kBeforeStart;
          ra.drop();
          return db.set_error(kRecordNotAvailable), false;
        }
      }
      const KeyPosition* from = st.pos == Pos::kAt ? &st.pivot : nullptr;
      StoredRow& row = ra.rows[ra.next];
      KeyPosition& at = st.at;
      RowKeys(f, st.key, row, &at);
      // A key index whose entries disagree with the records shows as an
      // entry whose key is not the record's, or as a step that does not
      // move along the order.
      if (!IndexAgrees(at, row)) return db.set_error(kKeyFileMustBeRebuilt), false;
      if (from) {
        int c = ComparePosition(at, *from);
        if ((forward && c <= 0) || (!forward && c >= 0))
          return db.set_error(kKeyFileMustBeRebuilt), false;
      }
      bool reread = false;
      rc = TakeHold(f, row.recno, &reread);
      if (rc != kOk) return ra.drop(), db.set_error(rc), false;
      if (reread) {
        rc = db.backend().read(f.def_, row.recno, &row);
        if (rc == kRecordNotFound && attempt < 3) {
          Release(f);
          st.hold_next = true;
          ra.drop();
          continue;  // deleted while we waited: take the one after it
        }
        if (rc != kOk) return ra.drop(), db.set_error(rc), false;
        RowKeys(f, st.key, row, &at);
      }
      rc = Load(f, row);
      if (rc != kOk) return db.set_error(rc), false;
      ++ra.next;
      std::swap(st.pivot, at);
      st.pos = Pos::kAt;
      return db.set_error(kOk), true;
    }
  }

  // at_end() / at_start(): whether a step that way would find a record.
  static bool AtBoundary(FileBase& f, bool forward) {
    auto& st = *f.state_;
    int rc = CheckCursor(f);
    if (rc != kOk) return f.db_.set_error(rc), true;
    if (st.pos == (forward ? Pos::kPastEnd : Pos::kBeforeStart)) return f.db_.set_error(kOk), true;
    // Rows read ahead that way are what the step would serve.
    if (!st.hold_next && st.ahead.serves(forward, f.db_.writes_))
      return f.db_.set_error(kOk), false;
    const KeyPosition* from = st.pos == Pos::kAt ? &st.pivot : nullptr;
    BeginRead(f);
    rc = f.db_.backend().scan(f.def_, st.key, forward, from, 1, &st.rows);
    f.db_.set_error(rc);
    return rc != kOk || st.rows.empty();
  }

  // Reads a known row into the buffer, taking a hold when asked for.
  static bool ReadFound(FileBase& f, StoredRow& row) {
    bool reread = false;
    int rc = TakeHold(f, row.recno, &reread);
    if (rc == kOk && reread) rc = f.db_.backend().read(f.def_, row.recno, &row);
    if (rc == kOk) rc = Load(f, row);
    f.db_.set_error(rc);
    return rc == kOk;
  }
};

int FileBase::open() {
  if (!db_.ok()) return db_.set_error(db_.open_error()), db_.open_error();
  StorageBackend& b = db_.backend();
  int rc = b.table_exists(def_);
  if (rc != kOk) return db_.set_error(rc), rc;
  open_ = true;
  state_->place(def_.keys.empty() ? kRecordNumberOrder : 0, Pos::kBoundary);
  std::string schema;
  rc = b.check_schema(def_, &schema);
  state_->schema_damaged = rc == kKeyFileMustBeRebuilt;
  int64_t size = 0;
  if (rc == kOk) rc = b.max_recno(def_, &size);
  if (rc == kOk && size <= kOpenCheckLimit) {
    std::string report;
    rc = b.quick_check(def_, &report);
  }
  db_.set_error(rc);
  return rc;
}

int FileBase::create() {
  if (!db_.ok()) return db_.set_error(db_.open_error()), db_.open_error();
  FileOps::Wrote(*this);
  int rc = db_.backend().create_table(def_);
  db_.set_error(rc);
  return rc;
}

void FileBase::close() {
  FileOps::Release(*this);
  open_ = false;
  state_->place(state_->key, Pos::kBoundary);
}

int FileBase::rebuild_keys() {
  if (!db_.ok()) return db_.set_error(db_.open_error()), db_.open_error();
  FileOps::Wrote(*this);
  int rc = db_.backend().table_exists(def_);
  if (rc == kOk) rc = db_.backend().rebuild_keys(def_);
  if (rc == kOk) state_->schema_damaged = false;
  db_.set_error(rc);
  return rc;
}

int FileBase::quick_check() {
  if (!db_.ok()) return db_.set_error(db_.open_error()), db_.open_error();
  std::string report;
  int rc = db_.backend().quick_check(def_, &report);
  db_.set_error(rc);
  return rc;
}

void FileBase::set(KeyId key) {
  state_->place(key, Pos::kBoundary);
  db_.set_error(FileOps::CheckCursor(*this));
}

void FileBase::set_at(KeyId key) {
  state_->place(key, Pos::kBoundary);
  int rc = key == kRecordNumberOrder ? kInvalidData : FileOps::CheckCursor(*this);
  if (rc == kOk) {
    state_->pivot.keys = FileOps::BufferKeys(*this, key);
    state_->pivot.recno = 0;  // before every record with these key values
    state_->pos = Pos::kAt;
  }
  db_.set_error(rc);
}

void FileBase::set_at_record(KeyId key, int64_t recno) {
  set_at(key);
  if (db_.last_error() == kOk) state_->pivot.recno = recno;
}

void FileBase::set_by_number() {
  state_->place(kRecordNumberOrder, Pos::kBoundary);
  db_.set_error(FileOps::Check(*this));
}

bool FileBase::next() { return FileOps::Step(*this, true); }
bool FileBase::previous() { return FileOps::Step(*this, false); }

int FileBase::skip(int n) {
  auto& st = *state_;
  int rc = FileOps::CheckCursor(*this);
  st.ahead.drop();
  if (rc != kOk) return db_.set_error(rc), 0;
  if (n == 0) return db_.set_error(kOk), 0;
  const bool forward = n > 0;
  int64_t want = n > 0 ? n : -static_cast<int64_t>(n);
  int moved = 0;
  while (want > 0) {
    if ((forward && st.pos == Pos::kPastEnd) || (!forward && st.pos == Pos::kBeforeStart)) break;
    const KeyPosition* from = st.pos == Pos::kAt ? &st.pivot : nullptr;
    int batch = want > 1000 ? 1000 : static_cast<int>(want);
    FileOps::BeginRead(*this);
    rc = db_.backend().scan(def_, st.key, forward, from, batch, &st.rows);
    if (rc != kOk) return db_.set_error(rc), moved;
    moved += static_cast<int>(st.rows.size());
    want -= static_cast<int64_t>(st.rows.size());
    if (static_cast<int>(st.rows.size()) < batch) {
      st.pos = forward ? Pos::kPastEnd : Pos::kBeforeStart;
      break;
    }
    KeyPosition at;
    FileOps::RowKeys(*this, st.key, st.rows.back(), &at);
    st.pivot = std::move(at);
    st.pos = Pos::kAt;
  }
  db_.set_error(kOk);
  return moved;
}

bool FileBase::at_end() { return FileOps::AtBoundary(*this, true); }
bool FileBase::at_start() { return FileOps::AtBoundary(*this, false); }

bool FileBase::get(KeyId key) {
  state_->ahead.drop();
  int rc = FileOps::Check(*this);
  if (rc == kOk && (key < 0 || static_cast<size_t>(key) >= def_.keys.size())) rc = kInvalidData;
  if (rc != kOk) return db_.set_error(rc), false;
  std::vector<Value> keys = FileOps::BufferKeys(*this, key);
  StoredRow& row = state_->one;
  FileOps::BeginRead(*this);
  rc = db_.backend().find_equal(def_, key, keys, 0, &row);
  if (rc != kOk) return db_.set_error(rc), false;
  KeyPosition at;
  FileOps::RowKeys(*this, key, row, &at);
  bool agrees = FileOps::IndexAgrees(at, row);
  for (size_t i = 0; i < keys.size() && agrees; ++i)
    agrees = CompareValue(keys[i], at.keys[i]) == 0;
  if (!agrees) return db_.set_error(kKeyFileMustBeRebuilt), false;
  return FileOps::ReadFound(*this, row);
}

bool FileBase::get_number(int64_t n) {
  state_->ahead.drop();
  int rc = FileOps::Check(*this);
  if (rc != kOk) return db_.set_error(rc), false;
  if (n <= 0) return db_.set_error(kRecordNotFound), false;
  StoredRow& row = state_->one;
  FileOps::BeginRead(*this);
  rc = db_.backend().read(def_, n, &row);
  if (rc != kOk) return db_.set_error(rc), false;
  return FileOps::ReadFound(*this, row);
}

bool FileBase::unfit() const { return state_->unfit; }

bool FileBase::add() { return add_as(0); }

bool FileBase::add_as(int64_t n) {
  int rc = FileOps::CheckWrite(*this);
  if (rc == kOk && n < 0) rc = kInvalidData;
  if (rc != kOk) return FileOps::WriteDone(*this, rc);
  int64_t recno = n;
  FileOps::Wrote(*this);
  rc = db_.backend().insert(def_, FileOps::BufferRow(*this), &recno);
  FileOps::Release(*this);
  if (rc == kOk) recno_ = recno;
  return FileOps::WriteDone(*this, rc);
}

bool FileBase::change() {
  int rc = FileOps::CheckWrite(*this);
  if (rc == kOk && recno_ <= 0) rc = kRecordNotFound;
  FileOps::Wrote(*this);
  if (rc == kOk) rc = db_.backend().update(def_, recno_, FileOps::BufferRow(*this));
  FileOps::Release(*this);
  return FileOps::WriteDone(*this, rc);
}

bool FileBase::remove() {
  int rc = FileOps::Check(*this);
  if (rc == kOk && recno_ <= 0) rc = kRecordNotFound;
  FileOps::Wrote(*this);
  if (rc == kOk) rc = db_.backend().erase(def_, recno_);
  FileOps::Release(*this);
  return FileOps::WriteDone(*this, rc);
}

void FileBase::hold() {
  state_->hold_next = true;
  state_->ahead.drop();
  int rc = FileOps::Check(*this);
  // The held read must see the latest record, not a read snapshot's view.
  if (rc == kOk) db_.backend().end_read();
  db_.set_error(rc);
}

void FileBase::release() { FileOps::Release(*this); }

bool FileBase::duplicate(KeyId key) {
  int rc = FileOps::Check(*this);
  if (rc == kOk && (key < 0 || static_cast<size_t>(key) >= def_.keys.size())) rc = kInvalidData;
  if (rc != kOk) return db_.set_error(rc), false;
  FileOps::BeginRead(*this);
  rc = db_.backend().find_equal(def_, key, FileOps::BufferKeys(*this, key), recno_, &state_->one);
  if (rc == kRecordNotFound) return db_.set_error(kOk), false;
  db_.set_error(rc);
  return rc == kOk;
}

bool FileBase::duplicate() {
  for (size_t k = 0; k < def_.keys.size(); ++k) {
    if (def_.keys[k].duplicates) continue;
    if (duplicate(static_cast<KeyId>(k))) return true;
    if (db_.last_error() != kOk) return false;
  }
  return false;
}

int64_t FileBase::count() {
  int rc = FileOps::Check(*this);
  int64_t n = 0;
  if (rc == kOk) {
    FileOps::BeginRead(*this);
    rc = db_.backend().count(def_, &n);
  }
  db_.set_error(rc);
  return n;
}

void FileBase::clear() {
  for (int f : state_->stored) {
    const FieldDef& fd = def_.fields[f];
    char* p = FieldPtr(buffer_, fd);
    switch (fd.kind) {
      case FieldKind::kText:
        std::memset(p, ' ', static_cast<size_t>(fd.width));
        break;
      case FieldKind::kLong:
      case FieldKind::kDate:
        std::memset(p, 0, sizeof(int32_t));
        break;
      case FieldKind::kDecimal:
        std::memset(p, 0, sizeof(int64_t));
        break;
      case FieldKind::kReal: {
        double z = 0;
        std::memcpy(p, &z, sizeof z);
        break;
      }
    }
  }
}

}  // namespace inv
