// The storage seam of the record manager. record_manager.cpp turns record
// buffers into rows of plain values and asks a StorageBackend to keep them;
// all SQL lives in the backend (SqliteStorage today). A backend for another
// engine implements this interface and nothing else changes.
//
// Rows hold one value per stored field of the FileDef (the fields with
// part_of < 0, in order): text as trimmed UTF-8, long/date/decimal as
// integers, real as double. Key values hold one value per key component,
// text upper-cased (ASCII letters only, as SQL's upper() does).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "data/records.h"

namespace inv {

using Value = std::variant<int64_t, double, std::string>;

struct StoredRow {
  int64_t recno = 0;
  std::vector<Value> values;  // stored fields in FileDef order
  // From scan() and find_equal() along a key: the key values as the key
  // index holds them (equal to those of `values` unless the index is wrong).
  std::vector<Value> index_keys;
};

// A place in a key order: the key values of a record and its number.
struct KeyPosition {
  std::vector<Value> keys;
  int64_t recno = 0;
};

// Key id meaning "record-number order" in scan().
inline constexpr KeyId kRecordNumberOrder = -1;

// Indexes of the stored fields of a file (fields that are not group parts).
std::vector<int> StoredFields(const FileDef& def);
// Upper-cases the ASCII letters of s in place.
void UpperAscii(std::string& s);

class StorageBackend {
 public:
  virtual ~StorageBackend() = default;

  // Every function returns an ErrorCode (0 on success).

  // Opens (creating when absent) the database in `dir`. `read_only`: opens
  // an existing database only for reading and changes nothing in the
  // directory (for checks, also on read-only media).
  virtual int open(const std::filesystem::path& dir, bool read_only = false) = 0;
  // 0 when the file's table exists, 2 when it does not.
  virtual int table_exists(const FileDef& def) = 0;
  // Compares the file's table, columns and key indexes in the schema with
  // its definition (a read of the schema only, not of the records): 0 when
  // they agree; 46 when a column or a key index is missing or a key index
  // differs (its components, its UNIQUE flag), which rebuild_keys() mends;
  // 13 when a column has another type; 2 when the table is missing.
  // `report` receives one line per finding ("" when they agree).
  virtual int check_schema(const FileDef& def, std::string* report) = 0;
  // Lists, one per line, the values of key `key` that several records
  // share, with their record numbers (at most `limit` values). 0 and ""
  // when there are none. Reads the whole file.
  virtual int duplicates(const FileDef& def, KeyId key, int limit, std::string* report) = 0;
  // Creates the table and its key indexes; 0 when they exist already.
  virtual int create_table(const FileDef& def) = 0;

  // Write transaction that takes the write lock at once. begin() ends a
  // read transaction first.
  virtual int begin() = 0;
  virtual int commit() = 0;
  virtual int rollback() = 0;
  // True while a write transaction is open (not for a read transaction).
  virtual bool in_transaction() = 0;

  // Read transaction: the reads until end_read() share one view of the
  // data and one set of locks. begin_read() does nothing while a
  // transaction of either kind is open. Every write (insert, update,
  // erase, begin, create_table, rebuild_keys) ends the read transaction
  // before it starts, so none is ever upgraded to a write transaction.
  virtual int begin_read() = 0;
  virtual void end_read() = 0;

  // Large load by this connection alone: begin_bulk_load() enlarges the
  // page cache and drops the indexes of the keys with duplicates of
  // `files`; end_bulk_load() creates them again and restores the cache.
  // Unique indexes stay, so inserts keep failing with 40 on a duplicate.
  virtual int begin_bulk_load(const std::vector<const FileDef*>& files) = 0;
  virtual int end_bulk_load() = 0;

  // Writes a new record; *recno receives its number. When *recno is above 0
  // on entry the record gets exactly that number (40 when it is taken). 40
  // when a key without duplicates would be shared (nothing written).
  virtual int insert(const FileDef& def, const std::vector<Value>& row, int64_t* recno) = 0;
  // Overwrites record `recno`; 35 when it does not exist, 40 as insert.
  virtual int update(const FileDef& def, int64_t recno, const std::vector<Value>& row) = 0;
  // Deletes record `recno`; 35 when it does not exist.
  virtual int erase(const FileDef& def, int64_t recno) = 0;
  // Reads record `recno`; 35 when it does not exist.
  virtual int read(const FileDef& def, int64_t recno, StoredRow* out) = 0;

  // Up to `limit` records of `key`'s order (kRecordNumberOrder: by number)
  // strictly after `from` (forward) or strictly before it (backward), in
  // the order met. from == nullptr starts at the first / last record.
  virtual int scan(const FileDef& def, KeyId key, bool forward, const KeyPosition* from, int limit,
                   std::vector<StoredRow>* out) = 0;
  // The first record (lowest number) whose `key` equals `keys`, other than
  // record `except` (0: none excepted). 35 when there is none.
  // The largest batch a run of next() (previous()) calls asks scan() for
  // once it has grown; a backend whose every scan is a round trip to a
  // server asks for more rows per trip.
  virtual int read_ahead_limit() const { return 64; }
  virtual int find_equal(const FileDef& def, KeyId key, const std::vector<Value>& keys,
                         int64_t except, StoredRow* out) = 0;

  virtual int count(const FileDef& def, int64_t* n) = 0;
  // Largest record number in use (0 when empty); cheap.
  virtual int max_recno(const FileDef& def, int64_t* n) = 0;

  // Adds the file's missing columns and rebuilds every key index from its
  // records. 40 when records share a value of a key without duplicates:
  // nothing of that key is changed (no record is dropped) and
  // last_message() names the shared values and their records.
  virtual int rebuild_keys(const FileDef& def) = 0;
  // Structural check of the file's table and indexes: 0 or 46; `report`
  // receives the findings.
  virtual int quick_check(const FileDef& def, std::string* report) = 0;
  // Full check of the whole database; "" in `report` when sound.
  virtual int check_all(std::string* report) = 0;

  // The engine's own message for the last failure, for logs and checks.
  virtual std::string last_message() const = 0;
};

}  // namespace inv
