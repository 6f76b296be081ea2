// The record manager: the thirteen indexed record files of one data
// directory, shared by several stations. A station owns one Database (its
// own connection) and one RecordFile per file, each bound to the station's
// record buffer for that file. Every operation sets the station's last
// error (0 on success) to one of the codes below; none throws for a
// failure of the data.
//
// Storage is one SQLite database, invoice.db, in the data directory, or a
// PostgreSQL database on a server for stations on several hosts; the SQL
// lives behind StorageBackend (data/storage.h), so no caller knows which.
// The schema is in docs/data.md, the server in docs/postgresql.md.
// A Database and its files are used by one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/records.h"

namespace inv {

// Error codes of the record manager and the texts shown to the operator.
enum ErrorCode : int {
  kOk = 0,
  kFileNotFound = 2,           // "FILE NOT FOUND"
  kPathNotFound = 3,           // "PATH NOT FOUND"
  kAccessDenied = 5,           // "ACCESS DENIED"
  kInsufficientMemory = 8,     // "INSUFFICIENT MEMORY"
  kInvalidData = 13,           // "INVALID DATA"
  kRecordNotAvailable = 33,    // "RECORD NOT AVAILABLE"
  kRecordNotFound = 35,        // "RECORD NOT FOUND"
  kDuplicateKey = 40,          // "CREATES DUPLICATE KEY"
  kRecordHeld = 43,            // "RECORD IS ALREADY HELD"
  kInvalidFilename = 45,       // "INVALID FILENAME"
  kKeyFileMustBeRebuilt = 46,  // "KEY FILE MUST BE REBUILT"
  kFileNotOpen = 47,           // "FILE NOT OPEN"
  kDiskFull = 48,              // "DISK FULL"
  kDatabaseBusy = 49,          // "DATA FILES ARE BUSY"
  kNetworkFileSystem = 50,     // "DATA DIRECTORY IS ON A NETWORK FILE SYSTEM"
  kConnectionLost = 55,        // "CONNECTION TO THE DATABASE SERVER LOST"
  kServerUnavailable = 56,     // "DATABASE SERVER NOT AVAILABLE"
  kServerTooOld = 57,          // "DATABASE SERVER TOO OLD"
  kOtherError = 90,            // "DATA FILE ERROR"
};

// The operator's text for an error code; "" for 0.
std::string ErrorText(int code);

// True for the statfs() file system types of network file systems (NFS,
// SMB, CIFS), on which the database must not live.
bool IsNetworkFileSystemType(int64_t f_type);

class StorageBackend;
class Transaction;
class ReadSnapshot;
class BulkLoad;
class HoldLocks;

// Where a station's data lives: the data directory (the working directory
// of the program's other files), and either SQLite's invoice.db in it
// (`database` empty) or the PostgreSQL database of the libpq connection
// URI `database`. A directory alone converts to a DataSource.
struct DataSource {
  DataSource(const std::filesystem::path& d) : dir(d) {}  // NOLINT: implicit on purpose
  DataSource(const std::filesystem::path& d, std::string uri) : dir(d), database(std::move(uri)) {}
  std::filesystem::path dir;
  std::string database;
  bool on_server() const { return !database.empty(); }
};

// One station's connection to the data directory.
class Database {
 public:
  // Opens (creating when absent) invoice.db in `dir`. Refuses a directory on
  // a network file system (error 50) and a missing directory (error 3).
  // With a connection URI, connects to the PostgreSQL server instead:
  // error 56 when it cannot (the reason in backend().last_message()), 57
  // when the server is older than version 15. On failure ok() is false and
  // last_error() tells why. `read_only`: an existing database only, opened
  // for reading and changing nothing in the directory (the checks of
  // --check, also on read-only media); no holds. On a server it changes
  // nothing (the checks only read).
  explicit Database(const DataSource& source, bool read_only = false);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool ok() const;
  const std::filesystem::path& dir() const { return dir_; }
  // The connection URI on a server; "" for SQLite.
  const std::string& database_uri() const { return uri_; }

  // Multi-station timing: how long a hold waits for a record another
  // station holds before it fails with error 43, in tenths of a second
  // (start-up gives 60, six seconds).
  void set_timing(int tenths) { timing_ = tenths; }
  int timing() const { return timing_; }

  int last_error() const { return last_error_; }
  std::string error_text() const { return ErrorText(last_error_); }
  void set_error(int code) { last_error_ = code; }

  // Starts a write transaction (BEGIN IMMEDIATE): every add, change and
  // delete until commit() is all or nothing. Nested calls join the outer
  // transaction. Destroying it without commit() rolls back. An add, change
  // or delete that fails inside it dooms it: commit() then rolls back and
  // fails with that write's error, so a save can never commit half (also
  // when the caller did not look at the failed write).
  Transaction transaction();

  // While the returned object lives, this station's reads share one read
  // transaction instead of paying the locking of one per statement (a long
  // scan with a look-up per record runs 1.5 to 2 times as fast), and
  // see the data as it was when that transaction began. This station's own
  // writes, Transactions and holds end the read transaction first and the
  // next read begins a new one, so the station always sees what it wrote
  // and a held read sees the latest record. Other stations keep writing
  // meanwhile; their changes show from the next new read transaction on.
  // Keep it around a scan (a report), not around a wait for the operator:
  // while it lasts the write-ahead log cannot be folded back into the
  // database and grows. Nested calls join the outer one.
  ReadSnapshot read_snapshot();

  // Readies `files` for a large load by this station alone (the data
  // generator, an import): a larger page cache, and the key indexes that
  // allow duplicates are dropped and built once when the load ends, which
  // is much cheaper than keeping them up to date record by record. Keys
  // without duplicates stay in place, so an add that would share one still
  // fails with error 40 during the load. Until the load ends, reads along
  // a dropped key are slow and another station opening such a file gets
  // error 46 (as it does after a crash in the middle of the load, which
  // rebuilding the keys mends). Use it while no other station works.
  BulkLoad bulk_load(const std::vector<const FileDef*>& files);

  // Full consistency check of the whole database (slow on large files):
  // "" when sound, else a description of the damage.
  std::string check_all();
  // The schema of every file against its definition (missing or altered
  // tables, columns and key indexes; the values shared by records where a
  // unique key index is missing): "" when they agree, else one line per
  // finding. Reads the records only where a unique index is missing.
  std::string check_schema();

  StorageBackend& backend() { return *backend_; }
  HoldLocks& holds() { return *holds_; }
  int station_id() const { return station_id_; }
  // The error that made the constructor fail (0 when ok()).
  int open_error() const { return open_error_; }
  // True while a Transaction of this station is open.
  bool in_transaction() const { return tx_depth_ > 0; }
  // The error of the first write that failed in the open transaction (0
  // when none did, or when no transaction is open).
  int failed_write() const { return tx_failed_write_; }

 private:
  friend class Transaction;
  friend class ReadSnapshot;
  friend class BulkLoad;
  friend struct FileOps;
  std::filesystem::path dir_;
  std::string uri_;
  std::unique_ptr<StorageBackend> backend_;
  std::unique_ptr<HoldLocks> holds_;
  int timing_ = 60;
  int last_error_ = 0;
  int open_error_ = 0;
  int station_id_;
  int tx_depth_ = 0;         // open Transaction objects, outer and joined
  bool tx_doomed_ = false;   // a joined transaction ended without commit()
  int tx_failed_write_ = 0;  // the first failed write of the open transaction
  int snapshot_depth_ = 0;   // open ReadSnapshot objects
  bool bulk_loading_ = false;
  // Counts this station's writes (add, change, remove, rollback, key
  // rebuild), so that rows read ahead before one are not served after it.
  uint64_t writes_ = 0;
};

class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();  // rolls back unless committed
  Transaction(Transaction&& o) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Makes the writes durable. false (and the station's last error) when
  // the commit failed, a write inside the transaction failed (its error),
  // or a joined transaction ended without commit() (90); the writes are
  // then rolled back. A joined transaction's commit() only hands its writes
  // to the outer one (false, with the failed write's error, when one
  // failed already).
  [[nodiscard]] bool commit();
  // False when the transaction could not start (error 49 when other
  // stations keep the data busy past the wait); writes are then not
  // grouped, so a caller that needs all-or-nothing stops here.
  bool active() const { return active_; }

 private:
  Database* db_;
  bool active_ = false;
  bool outer_ = false;  // false when joined to an enclosing transaction
};

// A read snapshot of a station (Database::read_snapshot()); ends when
// destroyed.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Database& db);
  ~ReadSnapshot();
  ReadSnapshot(ReadSnapshot&& o) noexcept;
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  Database* db_;
};

// A bulk load of a station (Database::bulk_load()). finish() builds the
// dropped indexes and restores the cache; destroying it without finish()
// does the same.
class BulkLoad {
 public:
  BulkLoad(Database& db, const std::vector<const FileDef*>& files);
  ~BulkLoad();
  BulkLoad(BulkLoad&& o) noexcept;
  BulkLoad(const BulkLoad&) = delete;
  BulkLoad& operator=(const BulkLoad&) = delete;
  // 0, or the error that kept the load from starting (it then runs as
  // ordinary adds).
  int start_error() const { return start_error_; }
  // Ends the load: 0, or the error of building the indexes (the file then
  // reports 46 at open until its keys are rebuilt).
  int finish();

 private:
  Database* db_;
  int start_error_ = 0;
};

// One record file of a station, bound to the station's buffer for it.
// Not templated on the record so that callers and engines can hold any
// file; RecordFile<R> below adds the typed buffer.
class FileBase {
 public:
  FileBase(Database& db, const FileDef& def, void* buffer);
  virtual ~FileBase();
  FileBase(const FileBase&) = delete;
  FileBase& operator=(const FileBase&) = delete;

  const FileDef& def() const { return def_; }
  Database& db() { return db_; }

  // Opens for shared use. Error 2 when the file does not exist yet; error 46
  // when the schema lacks one of its columns or key indexes, or holds a key
  // index that differs from the key (a read of the schema only), or, for a
  // file of at most 2000 records, when an index is damaged (larger files are
  // not read at open: their damage shows as error 46 when met); error 13
  // when a column has another type. After 46 or 13 the file is open; after
  // a 46 of the schema, add and change fail with 46 until rebuild_keys()
  // has mended it. Returns the code.
  int open();
  // Creates the file empty with its keys (no-op when it exists).
  int create();
  void close();  // also ends this station's hold
  bool is_open() const { return open_; }
  // Rebuilds every key index from the records and adds missing columns
  // (mends error 46); also on a closed file. Not inside a Transaction when
  // index pages are unreadable. Error 40 when records share a value of a
  // key without duplicates: no record is dropped, and
  // db().backend().last_message() names the values and records.
  int rebuild_keys();
  // Quick check of this file's table and indexes: 0 or 46.
  int quick_check();

  // Positions at the start of `key`'s order: next() reads the first record,
  // previous() the last.
  void set(KeyId key);
  // Positions before the first record whose key is not less than the key
  // fields now in the buffer (text compared upper-cased).
  void set_at(KeyId key);
  // Positions at the place of record number `recno` among the records with
  // the key fields now in the buffer, as if that record had just been read:
  // next() reads the first record after that place, previous() the last one
  // before it. The record need not exist (a deleted record's place), and on
  // a key with duplicates this is its own place, not the first of its equal
  // values.
  void set_at_record(KeyId key, int64_t recno);
  // Record-number order, for files without keys.
  void set_by_number();

  // Read the following / preceding record of the current order into the
  // buffer. false with error 33 when there is none (buffer unchanged); the
  // position is then past that end, so previous() after a failed next()
  // reads the last record and next() after a failed previous() the first.
  // Error 13 for a key the file does not have, 46 when the key index shows
  // damage.
  //
  // Read-ahead: successive next() (or previous()) calls fetch the records
  // that follow in batches, a few at first and up to 64 per query (1024
  // on a PostgreSQL server, where each query is a round trip), and serve
  // them one by one; each call still leaves the buffer and the
  // position on the record it read. A record served from a batch is as it
  // was when the batch was read: another station's add, change or delete
  // since then shows once the batch is used up or dropped. The batch is
  // dropped, so that the next read fetches afresh, by any add, change or
  // remove of this station (on any of its files), by a rollback, by set(),
  // set_at(), set_by_number(), skip(), get(), get_number(), hold() and
  // close(), and when the direction changes.
  [[nodiscard]] bool next();
  [[nodiscard]] bool previous();
  // Moves n records along the order (negative: back) without reading, as
  // n calls of next() (previous()) would; stops at either end (the position
  // is then past it). Returns how many records it moved.
  int skip(int n);
  // True when no record follows / precedes the current position: exactly
  // when next() / previous() would fail with error 33.
  [[nodiscard]] bool at_end();
  [[nodiscard]] bool at_start();

  // Reads the record whose `key` value equals the buffer's key fields
  // (the first one added, for a key with duplicates); error 35 if none.
  // Neither get() nor get_number() moves the cursor of set()/next().
  [[nodiscard]] bool get(KeyId key);
  // Reads the record with record number n; error 35 if it does not exist.
  [[nodiscard]] bool get_number(int64_t n);
  // Number of the last record read or added (0 when none).
  int64_t record_number() const { return recno_; }
  // True when the last record read holds a value its field cannot take
  // (written by another tool: a decimal wider than its digits, kept as
  // stored so that its picture shows the overflow mark; a long beyond 32
  // bits, clamped). Such a record is read like any other, so the records
  // after it are too; a screen that opens it reports error 13.
  bool unfit() const;

  // Writes the buffer as a new record. Error 40 and nothing written when a
  // key without duplicates would be shared. Record numbers are never
  // reused. add, change and remove end this station's hold on the file,
  // whether or not they succeed.
  [[nodiscard]] bool add();
  // Writes the buffer as record number n, for the files of one record that
  // is always number 1 (the company setup, the routing configuration).
  // Error 40 when record n exists.
  [[nodiscard]] bool add_as(int64_t n);
  // Writes the buffer over the last record read. Errors 35 (gone), 40.
  [[nodiscard]] bool change();
  // Deletes the last record read. Error 35 when it is gone already.
  [[nodiscard]] bool remove();

  // The next read locks the record it reads for this station (ending the
  // hold of the record held before). That read waits up to the timing value
  // while another station holds the record, then fails with error 43 and
  // leaves buffer and position as they were; after a wait it reads the
  // record as the other station left it. A held read never comes from a
  // read-ahead batch or a read snapshot. Plain reads ignore holds. Two
  // files of one Database are one station. Take holds before opening a
  // Transaction: inside one a held read never waits (waiting there would
  // keep every other station from writing), it fails at once with 43 when
  // another station holds the record.
  void hold();
  // Ends this station's hold on the file. The last error stays as it was
  // (the error of a failed operation is still there to be looked at).
  void release();
  // True when a record other than the last one read holds the buffer's
  // value of a key without duplicates (all such keys, or only `key`, which
  // may also be a key with duplicates).
  [[nodiscard]] bool duplicate();
  [[nodiscard]] bool duplicate(KeyId key);

  [[nodiscard]] int64_t count();
  // Blanks the buffer: text to blanks, numbers to 0. The last error stays
  // as it was.
  void clear();

 protected:
  friend struct FileOps;
  Database& db_;
  const FileDef& def_;
  void* buffer_;
  bool open_ = false;
  int64_t recno_ = 0;
  // Cursor state and hold state are kept by the implementation.
  struct State;
  std::unique_ptr<State> state_;
};

template <class R>
class RecordFile : public FileBase {
 public:
  RecordFile(Database& db, R& buffer) : FileBase(db, DefOf<R>(), &buffer), rec_(buffer) {}
  R& rec() { return rec_; }

 private:
  R& rec_;
};

}  // namespace inv
