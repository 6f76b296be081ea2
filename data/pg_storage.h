// The PostgreSQL backend of the record manager, for stations on several
// hosts: one libpq connection per station to a database on a server
// (version 15 or later), named by a libpq connection URI. The tables,
// columns and keys are those of the SQLite backend (docs/data.md), with
// identifiers in lower case so that the names in the document work
// unquoted in psql; docs/postgresql.md tells how to set a server up.
//
// - Text is `text COLLATE "C"` (UTF-8, compared byte by byte), long, date
//   and decimal are bigint (decimals in their smallest unit), real is
//   double precision; the record number is an identity column.
// - A key is an index on its components, text ones as upper("col" COLLATE
//   "C") (ASCII letters only, as the SQLite backend folds them), then the
//   record number; a key without duplicates is a UNIQUE index on the
//   components alone, so that no two stations anywhere store one code twice.
// - A cursor step is one statement with a row comparison over the key's
//   expressions ((k1, k2, recno) > ($1, $2, $3)), which the server answers
//   with one index seek.
// - A write transaction takes one advisory transaction lock first, so write
//   transactions follow one another as SQLite's BEGIN IMMEDIATE makes them
//   do, and reads inside it lock the rows they read (FOR UPDATE), so that a
//   counter of the setup record read inside a transaction is not changed
//   underneath by a station writing without one. Lock waits end after
//   kBusyTimeoutMs with error 49.
// - Holds are advisory locks of the station's session (PgHoldLocks): they
//   vanish with the station's connection, wherever it died.
// - A lost connection fails the operation with error 55; an open write
//   transaction is rolled back by the server. The next operation after the
//   station has let go of its transaction and holds connects again.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/holds.h"
#include "data/storage.h"

namespace inv {

// The oldest server version the backend accepts (as PQserverVersion gives it).
inline constexpr int kOldestServerVersion = 150000;

// True when `text` names a PostgreSQL database: a postgresql:// or
// postgres:// URI.
bool IsConnectionUri(const std::string& text);

// Why `uri` cannot be used as a connection URI, or "" when it can: not a
// URI libpq understands, or one that holds a password (passwords belong in
// ~/.pgpass, PGPASSWORD or a service file, never on a command line). The
// text never repeats the URI.
std::string ConnectionUriProblem(const std::string& uri);

// The SQL name (quoted, lower case) of a table, column or key index.
std::string PgIdent(const std::string& name);
// CREATE [UNIQUE] INDEX statement of key `k`.
std::string PgCreateIndexSql(const FileDef& def, KeyId k);
// The SELECT scan() uses: from either end (from_position false; $1 the
// limit) or strictly after (before) a position ($1..$n its key values,
// $n+1 its record number, $n+2 the limit).
std::string PgScanSql(const FileDef& def, KeyId key, bool forward, bool from_position);

class PgStorage : public StorageBackend {
 public:
  explicit PgStorage(std::string uri);
  ~PgStorage() override;

  // Connects; `dir` is not used. 56 when the server cannot be reached or
  // refuses the connection, 57 when it is older than version 15, 13 when
  // the database does not store UTF-8. `read_only`: the session's
  // transactions are read only (the checks of --check).
  int open(const std::filesystem::path& dir, bool read_only = false) override;
  int table_exists(const FileDef& def) override;
  int check_schema(const FileDef& def, std::string* report) override;
  int duplicates(const FileDef& def, KeyId key, int limit, std::string* report) override;
  int create_table(const FileDef& def) override;

  int begin() override;
  int commit() override;
  int rollback() override;
  bool in_transaction() override;
  int begin_read() override;
  void end_read() override;
  int begin_bulk_load(const std::vector<const FileDef*>& files) override;
  int end_bulk_load() override;

  int insert(const FileDef& def, const std::vector<Value>& row, int64_t* recno) override;
  int update(const FileDef& def, int64_t recno, const std::vector<Value>& row) override;
  int erase(const FileDef& def, int64_t recno) override;
  int read(const FileDef& def, int64_t recno, StoredRow* out) override;
  int scan(const FileDef& def, KeyId key, bool forward, const KeyPosition* from, int limit,
           std::vector<StoredRow>* out) override;
  int find_equal(const FileDef& def, KeyId key, const std::vector<Value>& keys, int64_t except,
                 StoredRow* out) override;
  // Long scans fetch 1024 rows per query: each query is a round trip to
  // the server, which costs more than reading the rows.
  int read_ahead_limit() const override { return 1024; }
  int count(const FileDef& def, int64_t* n) override;
  int max_recno(const FileDef& def, int64_t* n) override;

  int rebuild_keys(const FileDef& def) override;
  int quick_check(const FileDef& def, std::string* report) override;
  int check_all(std::string* report) override;
  std::string last_message() const override { return message_; }

  // The holds of this connection's station.
  std::unique_ptr<HoldLocks> make_holds();

  // Loads rows into a table with COPY, much faster than one insert each:
  // copy_begin(), copy_rows() as often as needed, copy_end(). Rows keep
  // their record numbers, and the numbers given later stay above them.
  // Inside a transaction the rows are part of it.
  int copy_begin(const FileDef& def);
  int copy_rows(const FileDef& def, const std::vector<StoredRow>& rows);
  int copy_end(const FileDef& def);

  // The connection, for tests and tools (EXPLAIN, COPY).
  PGconn* handle() { return conn_; }
  // Runs one statement of plain SQL; 0 or the error code.
  int exec(const std::string& sql);

 private:
  friend class PgHoldLocks;
  struct TableCache;
  struct Params;
  TableCache& cache(const FileDef& def);
  int ready();
  int setup_session();
  int result_code(PGresult* r);
  // Runs prepared statement `slot` (prepared from `sql` on first use).
  PGresult* run(std::string& slot, const std::string& sql, const Params& p, int* code);
  int in_own_transaction(bool serialize, const std::vector<std::string>& statements);

  std::string uri_;
  PGconn* conn_ = nullptr;
  std::string message_;
  std::unordered_map<const FileDef*, std::unique_ptr<TableCache>> tables_;
  std::string try_lock_, unlock_, held_by_other_;  // statements of the holds
  int next_statement_ = 0;
  bool txn_ = false;       // a write transaction begin() began
  bool read_txn_ = false;  // a read transaction begin_read() began
  int held_ = 0;           // holds this session has now
  bool bulk_loading_ = false;
  std::vector<const FileDef*> bulk_;
};

// Holds as advisory locks of a PgStorage's session; the lock of record
// `recno` of `def` is the bigint HoldOffset(def, recno).
class PgHoldLocks : public HoldLocks {
 public:
  explicit PgHoldLocks(PgStorage& pg) : pg_(pg) {}
  void unlock(const FileDef& def, int64_t recno) override;
  bool held_by_other(const FileDef& def, int64_t recno) override;

 protected:
  int try_lock(const FileDef& def, int64_t recno) override;

 private:
  PgStorage& pg_;
};

}  // namespace inv
