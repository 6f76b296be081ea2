// The SQLite backend of the record manager: invoice.db in the data
// directory, WAL journal, synchronous=FULL. One table per record file,
// one index per key on the upper-cased text components, record number as
// INTEGER PRIMARY KEY. Every statement is prepared once per connection and
// kept, so a cursor step or an add costs one index seek. Used only through
// StorageBackend; the schema is described in docs/data.md.
//
// Page cache: 64 MB per connection; 256 MB during a bulk load.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/storage.h"

namespace inv {

// The name of the database file inside the data directory.
inline constexpr const char* kDatabaseFileName = "invoice.db";
// The write-ahead log: checkpointed after this many pages (SQLite's default
// is 1000, 4 MB), and truncated to this size after a checkpoint.
inline constexpr int kWalCheckpointPages = 200;
inline constexpr int64_t kWalSizeLimit = 1 << 20;
;
// How long a statement waits for another station's write to finish, in ms.
inline constexpr int kBusyTimeoutMs = 10000;

// Maps an (extended) SQLite result code to a record-manager error code;
// `sys_errno` (the system error behind an I/O failure, 0 when none) tells
// a full disk and a read-only file system from other I/O errors.
int ErrorFromSqlite(int rc, int sys_errno = 0);

// When the database file `file` is shorter than its header says (cut off by
// a failed copy or a full disk), *expected and *actual receive the two sizes
// in bytes and the result is true. False for a sound or absent file, and
// while the write-ahead log beside it holds data (its pages then count too).
bool DatabaseFileTruncated(const std::filesystem::path& file, int64_t* expected, int64_t* actual);

// The SQL name of the index of key `k` ("CSTMST_KEY").
std::string IndexName(const FileDef& def, KeyId k);
// CREATE [UNIQUE] INDEX statement of key `k`.
std::string CreateIndexSql(const FileDef& def, KeyId k);
// The SELECTs that scan() uses: level -1 reads the order from its start
// (its end, backward); level L of 0..n (n key components) reads from a
// position the records whose first L components equal the position's and
// whose next component (the record number when L == n) lies beyond it.
// ?1..?n the key values of the position, ?n+1 its record number, ?n+2 the
// limit.
std::string ScanSql(const FileDef& def, KeyId key, bool forward, int level);
// The SELECT that find_equal() uses: ?1..?n the key values, ?n+1 the
// record number excepted.
std::string FindSql(const FileDef& def, KeyId key);

class SqliteStorage : public StorageBackend {
 public:
  SqliteStorage();
  ~SqliteStorage() override;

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
  int count(const FileDef& def, int64_t* n) override;
  int max_recno(const FileDef& def, int64_t* n) override;

  int rebuild_keys(const FileDef& def) override;
  int quick_check(const FileDef& def, std::string* report) override;
  int check_all(std::string* report) override;
  std::string last_message() const override { return message_; }

  // The connection, for tests and tools that inspect the file.
  sqlite3* handle() { return db_; }

 private:
  struct Stmt;
  struct TableCache;
  TableCache& cache(const FileDef& def);
  sqlite3_stmt* prepare(std::unique_ptr<Stmt>& slot, const std::string& sql, int* rc);
  int exec(const std::string& sql);
  int run_check(const std::string& sql, std::string* report);
  int fail(int rc);
  void drop_cache();

  sqlite3* db_ = nullptr;
  std::string message_;
  std::unordered_map<const FileDef*, std::unique_ptr<TableCache>> tables_;
  std::unique_ptr<Stmt> begin_, commit_, rollback_, begin_read_;
  bool read_txn_ = false;  // a read transaction begin_read() began
  bool bulk_loading_ = false;
  std::vector<const FileDef*> bulk_;  // files of the bulk load under way
};

}  // namespace inv
