/*
 * Stores the program's records in PostgreSQL tables over one libpq connection and keeps record
 * holds as advisory locks in that same session. A record operation first calls ready(), takes the
 * table's TableCache, builds SQL if its statement slot is still empty, and hands both to run(),
 * which prepares the statement once and later executes it by name. result_code() turns what the
 * server answers into the program's codes and leaves the error text in message_. open() has to
 * succeed before the rest can work, and the COPY calls must run in the order begin, rows, end.
 * Transactions, holds and prepared statements die with the session, so txn_, read_txn_ and held_
 * decide whether ready() may reconnect.
 */
#include "data/pg_storage.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "data/record_manager.h"
#include "data/sqlite_storage.h"

namespace inv {

namespace {

// The advisory lock that write transactions take one after the other, and
// the one that start-up takes while it creates tables. Two 32-bit keys, so
// they never meet the bigint keys of the holds.
constexpr const char* kWriteLockSql = "SELECT pg_advisory_xact_lock(1229870665, 1)";
// Both are transaction locks: the server releases them at COMMIT or ROLLBACK, so there is no
// unlock statement to pair with them.
constexpr const char* kSchemaLockSql = "SELECT pg_advisory_xact_lock(1229870665, 2)";

// Changes just A to Z, whatever the locale, and leaves the bytes of other characters alone.
// PgIdent() and the catalog comparisons in check_schema() must fold names the same way, or
// existing columns and indexes would be reported missing.
std::string Lower(const char* name) {
  std::string s = name;
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The SQL expression a key component is ordered by.
std::string KeyExpr(const FieldDef& f) {
  std::string col = PgIdent(f.name);
  // Under the "C" collation upper() folds ASCII letters and the order is by bytes, so 'abc' and
  // 'ABC' are the same key value. Index, WHERE and ORDER BY must all use this same expression, or
  // the server cannot serve the query from the index.
  return f.kind == FieldKind::kText ? "upper(" + col + " COLLATE \"C\")" : col;
}

// NOT NULL with a blank default means a stored field is not read back as NULL, and lets
// rebuild_keys() add a column to a table that already has rows. check_schema() spells out the same
// three types, so a change here needs one there.
const char* ColumnType(FieldKind k) {
  switch (k) {
    case FieldKind::kText:
      return "text COLLATE \"C\" NOT NULL DEFAULT ''";
    case FieldKind::kReal:
      return "double precision NOT NULL DEFAULT 0";
    default:
      return "bigint NOT NULL DEFAULT 0";
  }
}

// Folding and quoting happen after the parts are joined: table Cust and key ByName give
// "cust_byname". check_schema() builds the same name without the quotes to find the index in the
// catalog.
std::string PgIndexName(const FileDef& def, KeyId k) {
  return PgIdent(std::string(def.table) + "_" + def.keys[k].name);
}

// The order is a contract: FetchRow() reads by position, with recno in column 0 and the stored
// fields from column 1, and copy_rows() writes its values in this order too.
std::string Columns(const FileDef& def) {
  std::string columns = "\"recno\"";
  for (int f : StoredFields(def)) columns += ", " + PgIdent(def.fields[f].name);
  return columns;
}

// Components of `key` in its order; a key without duplicates is ordered by
// them alone (its index is unique), one with duplicates also by number.
std::vector<std::string> OrderTerms(const FileDef& def, KeyId key) {
  std::vector<std::string> terms;
  if (key != kRecordNumberOrder)
    for (int c : def.keys[key].components) terms.push_back(KeyExpr(def.fields[c]));
  // A key on name and city with duplicates gives upper(name), upper(city), recno. The number
  // breaks ties, so a scan can continue in the middle of a run of equal keys without skipping or
  // repeating records.
  if (key == kRecordNumberOrder || def.keys[key].duplicates) terms.push_back("\"recno\"");
  return terms;
}

// Results are freed when they leave scope.
struct Result {
  PGresult* r = nullptr;
  explicit Result(PGresult* p) : r(p) {}
  // PQclear() accepts a null pointer, which is what run() returns on failure.
  ~Result() { PQclear(r); }
  // A copy would clear the same result a second time.
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
};

// Values arrive in text format. Text takes its length from the caller, while the number
// conversions rely on the zero byte that libpq puts after a value.
void ParseValue(const char* p, int len, FieldKind kind, Value& v) {
  switch (kind) {
    case FieldKind::kText:
      // A string already in the variant is kept, so its buffer is used again when the same row
      // object is filled repeatedly.
      if (!std::holds_alternative<std::string>(v)) v = std::string();
      std::get<std::string>(v).assign(p, static_cast<size_t>(len));
      break;
    case FieldKind::kReal:
      v = std::strtod(p, nullptr);
      break;
    default:
      v = static_cast<int64_t>(std::strtoll(p, nullptr, 10));
      break;
  }
}

// Reads row `i` of a result: recno, the stored fields, then (scan and
// find) the key values.
void FetchRow(PGresult* r, int i, const FileDef& def, const std::vector<int>& stored, KeyId key,
              StoredRow* out) {
  out->recno = std::strtoll(PQgetvalue(r, i, 0), nullptr, 10);
  out->values.resize(stored.size());
  // With three stored fields and a key of two components the columns are 0 for recno, 1 to 3 for
  // the fields and 4 to 5 for the key values; col runs on from one loop into the next.
  int col = 1;
  for (size_t f = 0; f < stored.size(); ++f, ++col)
    ParseValue(PQgetvalue(r, i, col), PQgetlength(r, i, col), def.fields[stored[f]].kind,
               out->values[f]);
  // Record-number order has no KeyDef, and its statements select no key values, so nothing follows
  // the stored fields.
  if (key == kRecordNumberOrder) {
    out->index_keys.clear();
    return;
  }
  const auto& comps = def.keys[key].components;
  out->index_keys.resize(comps.size());
  for (size_t c = 0; c < comps.size(); ++c, ++col)
    ParseValue(PQgetvalue(r, i, col), PQgetlength(r, i, col), def.fields[comps[c]].kind,
               out->index_keys[c]);
}

}  // namespace

bool IsConnectionUri(const std::string& text) {
  // Searching backwards from position 0 can match at the start alone, so a URI further inside the
  // text does not count.
  return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

// Returns an empty string when the URI can be used, otherwise a sentence for the user. The texts
// do not quote the URI, since it may hold a password.
std::string ConnectionUriProblem(const std::string& uri) {
  if (!IsConnectionUri(uri))
    return "the database must be given as a connection URI (postgresql://host/database)";
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(uri.c_str(), &err);
  if (opts == nullptr) {
    PQfreemem(err);  // may quote the URI: not shown
    return "the connection URI is not valid";
  }
  bool password = false;
  // The list holds every option libpq knows, set or not, and ends with a null keyword, so an entry
  // counts only when it has a value. A password before the host and one given as a query parameter
  // land in the same option, and one test finds both.
  for (PQconninfoOption* o = opts; o->keyword != nullptr; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val != nullptr && *o->val != '\0')
      password = true;
  PQconninfoFree(opts);
  if (password)
    return "the connection URI holds a password; put the password in ~/.pgpass (or "
           "PGPASSWORD, or a service file) and leave it out of the URI";
  return "";
}

// Quoting lets reserved words serve as names, and lower case makes the name equal to what the
// server makes of the same word written without quotes.
std::string PgIdent(const std::string& name) { return "\"" + Lower(name.c_str()) + "\""; }

// Table Cust with a key ByName on name, duplicates allowed, gives CREATE INDEX IF NOT EXISTS
// "cust_byname" ON "cust" (upper("name" COLLATE "C"), "recno"). check_schema() compares this text
// with the server's own definition, so a change of wording here may need a matching one in
// Normalised().
std::string PgCreateIndexSql(const FileDef& def, KeyId k) {
  const KeyDef& key = def.keys[k];
  std::string sql =
      key.duplicates ? "CREATE INDEX IF NOT EXISTS " : "CREATE UNIQUE INDEX IF NOT EXISTS ";
  sql += PgIndexName(def, k) + " ON " + PgIdent(def.table) + " (";
  std::vector<std::string> terms = OrderTerms(def, k);
  for (size_t i = 0; i < terms.size(); ++i) sql += (i ? ", " : "") + terms[i];
  return sql + ")";
}

// Continues a scan by value instead of by offset. A key of two components, forward from a
// position, gives WHERE (a, b, "recno") > ($1, $2, $3) ORDER BY its terms LIMIT $4; without a
// position the limit is $1. scan() must add its parameters in exactly this order.
std::string PgScanSql(const FileDef& def, KeyId key, bool forward, bool from_position) {
  std::string columns = Columns(def);
  // Stays 0 for record-number order, which makes the separators below vanish and leaves recno as
  // $1.
  size_t n = 0;
  if (key != kRecordNumberOrder) {
    n = def.keys[key].components.size();
    // The key values follow the stored columns, where FetchRow() looks for them.
    for (int c : def.keys[key].components) columns += ", " + KeyExpr(def.fields[c]);
  }
  const std::vector<std::string> terms = OrderTerms(def, key);
  std::string sql = "SELECT " + columns + " FROM " + PgIdent(def.table);
  if (from_position) {
    // The position's key values and number, in the order of the terms (a
    // unique key's terms lack the number: its values alone place a record,
    // but a position may be the place of a record since deleted).
    std::string left, right;
    for (size_t i = 0; i < n; ++i) {
      left += (i ? ", " : "") + KeyExpr(def.fields[def.keys[key].components[i]]);
      right += (i ? ", $" : "$") + std::to_string(i + 1);
    }
    left += std::string(n ? ", " : "") + "\"recno\"";
    right += std::string(n ? ", $" : "$") + std::to_string(n + 1);
    // A row comparison goes left to right and looks at the next value only on a tie. It is strict,
    // so the record at the position itself is not returned again.
    sql += " WHERE (" + left + ")" + (forward ? " > " : " < ") + "(" + right + ")";
  }
  sql += " ORDER BY ";
  // DESC applies to a single term in SQL, so a backward scan has to repeat it after each one.
  for (size_t i = 0; i < terms.size(); ++i)
    sql += (i ? ", " : "") + terms[i] + (forward ? "" : " DESC");
  return sql + " LIMIT $" + std::to_string(from_position ? n + 2 : 1);
}

// Parameters of one statement, as text.
struct PgStorage::Params {
  // run() passes pointers into these strings, so the object must live, unchanged, until the
  // statement has been executed.
  std::vector<std::string> text;
  void add(const Value& v) {
    if (const auto* n = std::get_if<int64_t>(&v)) {
      text.push_back(std::to_string(*n));
    } else if (const auto* d = std::get_if<double>(&v)) {
      char buf[64];
      // to_chars() writes the shortest text that reads back as the same double, with a point in
      // any locale. It adds no terminating zero, hence the end pointer.
      auto res = std::to_chars(buf, buf + sizeof buf, *d);
      text.emplace_back(buf, res.ptr);
    } else {
      text.push_back(std::get<std::string>(v));
    }
  }
  void add(int64_t n) { text.push_back(std::to_string(n)); }
};

// Statements of one table, prepared on first use (their names kept).
struct PgStorage::TableCache {
  // The field numbers in the order in which insert() and update() number their parameters and the
  // callers must give the values of a row.
  std::vector<int> stored;
  std::string columns;
  // An empty string means not yet prepared in this session; otherwise it is the name run() gave
  // the statement. Variants with different SQL, such as read and read_locked, need a slot each.
  std::string insert, insert_numbered, advance, update, erase, read, read_locked, count, max_recno;
  struct Key {
    // start begins at the end of the order that the direction calls for, from continues after a
    // position. Index 1 is forward and 0 backward.
    std::string start[2], from[2];  // [forward]
    std::string find, find_locked;
  };
  // Indexed by KeyId. Record-number order is not a key of the table and uses by_number instead.
  std::vector<Key> keys;
  Key by_number;
};

// Stores the URI and nothing more; open() checks it and connects.
PgStorage::PgStorage(std::string uri) : uri_(std::move(uri)) {}

PgStorage::~PgStorage() {
  if (conn_ != nullptr) PQfinish(conn_);
}

// The holds work on this object's connection, statement slots and counter, so the storage must
// outlive them.
std::unique_ptr<HoldLocks> PgStorage::make_holds() { return std::make_unique<PgHoldLocks>(*this); }

// Entries are found by the address of the FileDef, so callers must pass the same lasting object
// and not a copy. Each entry is allocated on its own and keeps its address when further tables are
// added, which callers rely on while they hold the reference.
PgStorage::TableCache& PgStorage::cache(const FileDef& def) {
  auto it = tables_.find(&def);
  if (it != tables_.end()) return *it->second;
  auto t = std::make_unique<TableCache>();
  t->stored = StoredFields(def);
  t->columns = Columns(def);
  t->keys.resize(def.keys.size());
  // Taken before the move, after which t is empty.
  TableCache& ref = *t;
  tables_.emplace(&def, std::move(t));
  return ref;
}

// A null result means that libpq could not obtain one, and the text then comes from the
// connection. On success message_ is left as it was, so it has a meaning only after a failure.
int PgStorage::result_code(PGresult* r) {
  ExecStatusType st = r != nullptr ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  // A COPY that has started counts as success, because copy_begin() sends its statement through
  // exec().
  if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_COPY_IN ||
      st == PGRES_COPY_OUT)
    return kOk;
  message_ = r != nullptr ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
  while (!message_.empty() && message_.back() == '\n') message_.pop_back();
  // Tested before the SQLSTATE: whatever the statement's own error was, a dead connection is what
  // the caller has to deal with.
  if (PQstatus(conn_) != CONNECTION_OK) return kConnectionLost;
  const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  const std::string s = state != nullptr ? state : "";
  // The full code has to come before its class 23 in the next line, or a shared key would be
  // reported as invalid data.
  if (s == "23505") return kDuplicateKey;
  if (s.rfind("23", 0) == 0 || s.rfind("22", 0) == 0) return kInvalidData;
  // Lock timeout, deadlock, serialization failure and cancelled statement: cases in which the same
  // work may succeed when tried again. The first follows from the lock_timeout that
  // setup_session() sets.
  if (s == "55P03" || s == "40P01" || s == "40001" || s == "57014") return kDatabaseBusy;
  if (s == "53100") return kDiskFull;
  if (s == "53200") return kInsufficientMemory;
  if (s == "42501" || s.rfind("28", 0) == 0) return kAccessDenied;
  if (s == "42P01") return kFileNotFound;
  if (s == "XX001" || s == "XX002") return kKeyFileMustBeRebuilt;
  if (s.rfind("08", 0) == 0 || s.rfind("57P", 0) == 0) return kConnectionLost;
  return kOtherError;
}

// Runs after open() connects and again after each reconnect in ready(), since these settings
// belong to the session and a new one starts with the server's defaults.
int PgStorage::setup_session() {
  if (PQserverVersion(conn_) < kOldestServerVersion) {
    // The server's number for 14.12 is 140012, and dividing by 10000 leaves 14.
    message_ = "the database server is version " + std::to_string(PQserverVersion(conn_) / 10000) +
               "; version 15 or later is needed";
    return kServerTooOld;
  }
  // With UTF-8 on both sides text passes without conversion, so a value comes back with the bytes
  // that were sent.
  if (PQsetClientEncoding(conn_, "UTF8") != 0) {
    message_ = PQerrorMessage(conn_);
    return kServerUnavailable;
  }
  const char* enc = PQparameterStatus(conn_, "server_encoding");
  if (enc == nullptr || std::strcmp(enc, "UTF8") != 0) {
    message_ = std::string("the database stores text as ") + (enc ? enc : "?") +
               "; it must be created with ENCODING 'UTF8'";
    return kInvalidData;
  }
  // lock_timeout turns an endless wait for a lock into kDatabaseBusy, and extra_float_digits makes
  // the server write doubles with enough digits to read back exactly. exec() calls ready(), which
  // returns at once because the connection is up, so this does not recurse.
  return exec("SET lock_timeout = " + std::to_string(kBusyTimeoutMs) +
              "; SET standard_conforming_strings = on; SET extra_float_digits = 1"
              "; SET tcp_keepalives_idle = 60; SET tcp_keepalives_interval = 10"
              "; SET tcp_keepalives_count = 3");
}

// The path has no use here, as the database is named by the URI given to the constructor.
int PgStorage::open(const std::filesystem::path&, bool read_only) {
  std::string problem = ConnectionUriProblem(uri_);
  if (!problem.empty()) {
    message_ = problem;
    return kServerUnavailable;
  }
  // Keep-alive probes on both ends, so that a station whose computer or
  // network is gone loses its session, and with it its holds, within about
  // a minute and a half instead of the system's two hours. The URI's own
  // settings come later and win.
  const char* keys[] = {"keepalives_idle", "keepalives_interval",       "keepalives_count",
                        "dbname",          "fallback_application_name", nullptr};
  const char* values[] = {"60", "10", "3", uri_.c_str(), "invoice", nullptr};
  // The last argument makes libpq expand a dbname that is itself a URI; with 0 the whole text
  // would be taken as the name of a database.
  conn_ = PQconnectdbParams(keys, values, 1);
  // A failed attempt usually still yields a connection object. It holds the reason and is kept in
  // conn_, where the destructor frees it.
  if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
    message_ = conn_ != nullptr ? PQerrorMessage(conn_) : "out of memory";
    while (!message_.empty() && message_.back() == '\n') message_.pop_back();
    return kServerUnavailable;
  }
  int code = setup_session();
  if (code == kOk && read_only) code = exec("SET default_transaction_read_only = on");
  return code;
}

// Before every operation: a connection that was lost is made again once the
// station has nothing open on it (no transaction, no hold), since a new
// session would silently lack them.
int PgStorage::ready() {
  // PQstatus() reports what libpq knows and sends nothing, so this is cheap enough for every
  // operation, but a break shows only after a statement has failed on it.
  if (conn_ == nullptr) return kServerUnavailable;
  if (PQstatus(conn_) == CONNECTION_OK) return kOk;
  if (txn_ || read_txn_ || held_ > 0) return kConnectionLost;
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) {
    message_ = PQerrorMessage(conn_);
    return kConnectionLost;
  }
  // The new session has no prepared statements (the caches stay: callers
  // may hold references to them).
  for (auto& [def, t] : tables_) {
    // Statement names mean nothing to the new session, and an empty slot makes run() prepare
    // again. The field list and column text depend on the FileDef alone and are carried over.
    auto fresh = std::make_unique<TableCache>();
    fresh->stored = std::move(t->stored);
    fresh->columns = std::move(t->columns);
    fresh->keys.resize(t->keys.size());
    *t = std::move(*fresh);
  }
  try_lock_.clear();
  unlock_.clear();
  held_by_other_.clear();
  int rc = setup_session();
  return rc == kOk ? kOk : kConnectionLost;
}

// Uses the simple protocol, so one string may hold several statements separated by semicolons; the
// server stops at the first that fails, and that error is the one reported. It takes no
// parameters.
int PgStorage::exec(const std::string& sql) {
  int rc = ready();
  if (rc != kOk) return rc;
  Result r(PQexec(conn_, sql.c_str()));
  return result_code(r.r);
}

// sql may be empty only when the slot is already filled. The caller owns the returned result; on
// failure it is null and the reason is in code and message_.
PGresult* PgStorage::run(std::string& slot, const std::string& sql, const Params& p, int* code) {
  *code = ready();
  if (*code != kOk) return nullptr;
  if (slot.empty()) {
    if (sql.empty()) {  // the session was made again after the caller looked
      *code = kOtherError;
      return nullptr;
    }
    // The counter keeps rising across sessions and tables, so a name is not used twice.
    std::string name = "rm" + std::to_string(++next_statement_);
    // No parameter types are given, so the server infers them from the SQL. That is why statements
    // such as the advisory lock calls cast $1 to bigint.
    Result prep(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
    *code = result_code(prep.r);
    if (*code != kOk) return nullptr;
    // Filled only after the server accepted the statement, so a failed attempt is repeated next
    // time. Prepared statements are not undone by a rollback, and the name stays valid after one.
    slot = name;
  }
  std::vector<const char*> values;
  values.reserve(p.text.size());
  for (const auto& t : p.text) values.push_back(t.c_str());
  PGresult* r = PQexecPrepared(conn_, slot.c_str(), static_cast<int>(values.size()), values.data(),
                               nullptr, nullptr, 0);
  *code = result_code(r);
  if (*code != kOk) {
    PQclear(r);
    return nullptr;
  }
  return r;
}

// Runs statements in a transaction of their own (or in the one open),
// after the schema lock when `serialize`.
int PgStorage::in_own_transaction(bool serialize, const std::vector<std::string>& statements) {
  // An open read transaction is READ ONLY, and the server would refuse the changes inside it.
  end_read();
  // Within a transaction from begin() the statements join it, and its COMMIT or ROLLBACK is left
  // to whoever opened it.
  const bool own = !txn_;
  int code = kOk;
  if (own) code = exec(serialize ? std::string("BEGIN; ") + kSchemaLockSql : "BEGIN");
  for (size_t i = 0; i < statements.size() && code == kOk; ++i) code = exec(statements[i]);
  if (own) {
    if (code == kOk) code = exec("COMMIT");
    if (code != kOk) {
      // ROLLBACK may itself fail and overwrite message_, which would hide the reason the caller
      // needs.
      std::string why = message_;
      exec("ROLLBACK");
      message_ = why;
    }
  }
  return code;
}

// to_regclass() answers NULL for an unknown name instead of raising an error, so asking does not
// end an open transaction. It parses its argument as an identifier, which is why the quoted form
// is passed.
int PgStorage::table_exists(const FileDef& def) {
  int code = ready();
  if (code != kOk) return code;
  const std::string name = PgIdent(def.table);
  const char* values[] = {name.c_str()};
  Result r(PQexecParams(conn_, "SELECT to_regclass($1) IS NOT NULL", 1, nullptr, values, nullptr,
                        nullptr, 0));
  code = result_code(r.r);
  if (code != kOk) return code;
  return std::strcmp(PQgetvalue(r.r, 0, 0), "t") == 0 ? kOk : kFileNotFound;
}

namespace {
// An index definition without quotes, parentheses, blanks, schema and the
// words that only one of pg_get_indexdef() and our statement writes.
std::string Normalised(std::string sql, const std::string& schema) {
  // The server writes CREATE INDEX cust_byname ON public.cust USING btree (upper((name COLLATE
  // "C")), recno). With the schema public this and our own statement both come down to
  // CREATEINDEXcust_bynameONcustuppernameCOLLATEC,recno.
  for (const std::string& drop :
       {std::string("IF NOT EXISTS "), std::string("USING btree "), " ON " + schema + "."}) {
    size_t at = sql.find(drop);
    if (at != std::string::npos) sql.replace(at, drop.size(), drop[0] == ' ' ? " ON " : "");
  }
  std::string out;
  for (char c : sql)
    if (c != '"' && c != '(' && c != ')' && c != ' ') out += c;
  return out;
}
}  // namespace

// Goes on after a fault in a column or index, so the report names all that differ, one to a line.
// It stops early only when the table is missing or a query fails.
int PgStorage::check_schema(const FileDef& def, std::string* report) {
  report->clear();
  int code = table_exists(def);
  if (code != kOk) {
    if (code == kFileNotFound) *report = std::string(def.table) + ": the table is missing\n";
    return code;
  }
  // kInvalidData wins over the rest; otherwise the first code stays. A missing index followed by a
  // wrong column type gives kInvalidData, and so does the reverse order.
  auto worst = [&code](int c) {
    if (c == kInvalidData || code == kOk) code = c;
  };
  const std::string table = Lower(def.table);
  // Columns: name, type and NOT NULL of every stored field.
  const std::string columns_sql =
      "SELECT column_name, data_type, is_nullable FROM information_schema.columns WHERE "
      "table_schema = current_schema() AND table_name = '" +
      table + "'";
  Result cols(PQexec(conn_, columns_sql.c_str()));
  if (int rc = result_code(cols.r); rc != kOk) return rc;
  for (int f : StoredFields(def)) {
    const FieldDef& fd = def.fields[f];
    const std::string want = fd.kind == FieldKind::kText   ? "TEXT"
                             : fd.kind == FieldKind::kReal ? "DOUBLE PRECISION"
                                                           : "BIGINT";
    int row = -1;
    for (int i = 0; i < PQntuples(cols.r); ++i)
      if (Lower(fd.name) == PQgetvalue(cols.r, i, 0)) row = i;
    // A missing column counts as repairable because rebuild_keys() adds it. One of the wrong type
    // does not, since ADD COLUMN IF NOT EXISTS leaves it as it is.
    if (row < 0) {
      *report += std::string(def.table) + ": column " + fd.name + " is missing\n";
      worst(kKeyFileMustBeRebuilt);
      continue;
    }
    std::string type = PQgetvalue(cols.r, row, 1);
    // The catalog gives type names in lower case, while the wanted names are in upper case for the
    // report.
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool not_null = std::strcmp(PQgetvalue(cols.r, row, 2), "NO") == 0;
    if (type != want || !not_null) {
      *report += std::string(def.table) + ": column " + fd.name + " is " + type +
                 (not_null ? "" : " (may be NULL)") + ", not " + want + " NOT NULL\n";
      worst(kInvalidData);
    }
  }
  // Key indexes: present, valid, made as the key says.
  const std::string index_sql =
      "SELECT c.relname, pg_get_indexdef(i.indexrelid), i.indisvalid, current_schema() FROM "
      "pg_index i JOIN pg_class c ON c.oid = i.indexrelid WHERE i.indrelid = to_regclass('" +
      PgIdent(def.table) + "')";
  Result idx(PQexec(conn_, index_sql.c_str()));
  if (int rc = result_code(idx.r); rc != kOk) return rc;
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const std::string shown = std::string(def.table) + "_" + def.keys[k].name;
    const std::string name = Lower(shown.c_str());
    int row = -1;
    for (int i = 0; i < PQntuples(idx.r); ++i)
      if (name == PQgetvalue(idx.r, i, 0)) row = i;
    if (row < 0) {
      *report += std::string(def.table) + ": index " + shown + " is missing\n";
      worst(kKeyFileMustBeRebuilt);
      continue;
    }
    const std::string schema = PQgetvalue(idx.r, row, 3);
    // Comparing whole definitions catches a changed component, order, collation or uniqueness in
    // one test.
    const bool same = Normalised(PQgetvalue(idx.r, row, 1), schema) ==
                      Normalised(PgCreateIndexSql(def, static_cast<KeyId>(k)), schema);
    // An index can have the right definition and still be marked invalid, in which case the server
    // does not use it for queries.
    if (!same || std::strcmp(PQgetvalue(idx.r, row, 2), "t") != 0) {
      *report += std::string(def.table) + ": index " + shown + " differs from the key (" +
                 (def.keys[k].duplicates ? "with" : "without") + " duplicates)\n";
      worst(kKeyFileMustBeRebuilt);
    }
  }
  // No statement failed here, so result_code() has left no text, and the report takes its place.
  if (code != kOk) message_ = *report;
  return code;
}

// Groups by the expressions the index uses, so the groups found are the ones a unique index would
// refuse. Finding none is kOk with an empty report; limit bounds the number of groups, not of
// records.
int PgStorage::duplicates(const FileDef& def, KeyId key, int limit, std::string* report) {
  report->clear();
  if (int rc = ready(); rc != kOk) return rc;
  const KeyDef& kd = def.keys[key];
  std::string exprs, shown;
  for (size_t i = 0; i < kd.components.size(); ++i) {
    const FieldDef& f = def.fields[kd.components[i]];
    exprs += (i ? ", " : "") + KeyExpr(f);
    // Text is shown quoted so that blanks can be seen: a name Smith and a number 7 appear as
    // 'Smith' 7. Members of a group may differ in case, and min() picks one spelling to stand for
    // them.
    shown += std::string(i ? " || ' ' || " : "") + (f.kind == FieldKind::kText
                                                        ? "quote_literal(" + PgIdent(f.name) + ")"
                                                        : PgIdent(f.name) + "::text");
  }
  const std::string sql =
      "SELECT min((" + shown +
      ") COLLATE \"C\"), string_agg(\"recno\"::text, ', ' ORDER BY \"recno\") FROM " +
      PgIdent(def.table) + " GROUP BY " + exprs + " HAVING count(*) > 1 LIMIT " +
      std::to_string(limit);
  Result r(PQexec(conn_, sql.c_str()));
  if (int rc = result_code(r.r); rc != kOk) return rc;
  for (int i = 0; i < PQntuples(r.r); ++i)
    *report += std::string(def.table) + ": " + kd.name + " " + PQgetvalue(r.r, i, 0) +
               " is shared by records " + PQgetvalue(r.r, i, 1) + "\n";
  return kOk;
}

int PgStorage::create_table(const FileDef& def) {
  // BY DEFAULT lets insert() give a number of its own, while the server counts up for the rows
  // that come without one.
  std::string sql = "CREATE TABLE IF NOT EXISTS " + PgIdent(def.table) +
                    " (\"recno\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
  for (int f : StoredFields(def))
    sql += ", " + PgIdent(def.fields[f].name) + " " + ColumnType(def.fields[f].kind);
  sql += ")";
  std::vector<std::string> statements{sql};
  for (size_t k = 0; k < def.keys.size(); ++k)
    statements.push_back(PgCreateIndexSql(def, static_cast<KeyId>(k)));
  // Stations starting at once would otherwise race on the catalog.
  return in_own_transaction(true, statements);
}

// The lock is taken at the start, so a second writer waits here and not halfway through its work.
// If lock_timeout passes first, the caller gets kDatabaseBusy and no transaction is open.
int PgStorage::begin() {
  end_read();
  int code = exec(std::string("BEGIN; ") + kWriteLockSql);
  if (code != kOk) {
    std::string why = message_;
    // BEGIN may have succeeded before the lock was refused, which leaves the session in a failed
    // transaction that accepts nothing but its end.
    if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
    message_ = why;
    return code;
  }
  txn_ = true;
  return kOk;
}

int PgStorage::commit() {
  if (!txn_) return kOk;
  // txn_ is still true here, so ready() cannot reconnect and let COMMIT go to a new session that
  // knows nothing of the changes.
  int code = ready();
  if (code != kOk) {
    // The server rolls back when the session ends. Clearing the flag lets the next operation
    // reconnect.
    txn_ = false;
    return code;
  }
  Result r(PQexec(conn_, "COMMIT"));
  code = result_code(r.r);
  txn_ = false;
  // COMMIT of a transaction that failed answers ROLLBACK.
  if (code == kOk && std::strcmp(PQcmdStatus(r.r), "ROLLBACK") == 0) {
    message_ = "the transaction failed and was rolled back";
    code = kOtherError;
  }
  return code;
}

int PgStorage::rollback() {
  txn_ = false;
  if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) return kOk;  // gone with the session
  // Asks libpq for the actual state and not the flags; with nothing open, ROLLBACK would only
  // bring a warning.
  if (PQtransactionStatus(conn_) == PQTRANS_IDLE) return kOk;
  read_txn_ = false;
  Result r(PQexec(conn_, "ROLLBACK"));
  return result_code(r.r);
}

bool PgStorage::in_transaction() { return txn_; }

int PgStorage::begin_read() {
  if (txn_ || read_txn_) return kOk;
  // REPEATABLE READ gives all reads up to end_read() the same snapshot, so a long scan in several
  // pages does not see other stations' changes halfway. Inside a write transaction this call
  // changes nothing.
  int code = exec("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
  if (code == kOk) read_txn_ = true;
  return code;
}

// Writing operations call this first, so a write also ends the snapshot, and reads after it see
// the current data.
void PgStorage::end_read() {
  if (!read_txn_) return;
  read_txn_ = false;
  if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "COMMIT"));
}

// Drops the indexes of keys with duplicates, which are quicker to build once at the end. Unique
// indexes stay, because they must go on refusing shared keys during the load.
int PgStorage::begin_bulk_load(const std::vector<const FileDef*>& files) {
  end_read();
  if (bulk_loading_) return kOk;
  std::vector<std::string> drops;
  for (const FileDef* def : files)
    for (size_t k = 0; k < def->keys.size(); ++k)
      if (def->keys[k].duplicates)
        drops.push_back("DROP INDEX IF EXISTS " + PgIndexName(*def, static_cast<KeyId>(k)));
  int code = in_own_transaction(true, drops);
  if (code != kOk) return code;
  // A crash loses at most the last commits of the load, never their order.
  exec("SET synchronous_commit = off");
  // Remembered only after the drops were committed, so end_bulk_load() creates again what was
  // really dropped. The pointers must stay valid until then.
  bulk_ = files;
  bulk_loading_ = true;
  return kOk;
}

int PgStorage::end_bulk_load() {
  if (!bulk_loading_) return kOk;
  end_read();
  std::vector<std::string> creates;
  for (const FileDef* def : bulk_) {
    for (size_t k = 0; k < def->keys.size(); ++k)
      if (def->keys[k].duplicates) creates.push_back(PgCreateIndexSql(*def, static_cast<KeyId>(k)));
    // The planner's statistics still describe the table as it was before the load; ANALYZE brings
    // them up to date.
    creates.push_back("ANALYZE " + PgIdent(def->table));
  }
  int code = in_own_transaction(true, creates);
  exec("RESET synchronous_commit");
  bulk_.clear();
  bulk_loading_ = false;
  return code;
}

// A positive *recno is used as the record's number; otherwise the server assigns one. On success
// *recno holds the number stored. The row must give its values in the order of StoredFields().
int PgStorage::insert(const FileDef& def, const std::vector<Value>& row, int64_t* recno) {
  if (int rc = ready(); rc != kOk) return rc;  // before any statement name is read
  end_read();
  TableCache& t = cache(def);
  const bool numbered = *recno > 0;
  std::string& slot = numbered ? t.insert_numbered : t.insert;
  std::string sql;
  if (slot.empty()) {
    std::string cols, params;
    for (size_t i = 0; i < t.stored.size(); ++i) {
      cols += (i ? ", " : "") + PgIdent(def.fields[t.stored[i]].name);
      params += (i ? ", $" : "$") + std::to_string(i + 1);
    }
    // With three stored fields the number becomes $4, which matches its place as the last
    // parameter added below.
    if (numbered) {
      cols += std::string(t.stored.empty() ? "" : ", ") + "\"recno\"";
      params += std::string(t.stored.empty() ? "$" : ", $") + std::to_string(t.stored.size() + 1);
    }
    // A key that would be shared writes nothing and returns no row, which
    // keeps a transaction usable (a failed statement would end it).
    sql = "INSERT INTO " + PgIdent(def.table) + " (" + cols + ") VALUES (" + params +
          ") ON CONFLICT DO NOTHING RETURNING \"recno\"";
  }
  Params p;
  for (const Value& v : row) p.add(v);
  if (numbered) p.add(*recno);
  int code;
  Result r(run(slot, sql, p, &code));
  if (code != kOk) return code;
  // The conflict may be on any unique index, including the primary key when the given number is
  // already taken.
  if (PQntuples(r.r) == 0) {
    message_ = "duplicate key";
    return kDuplicateKey;
  }
  *recno = std::strtoll(PQgetvalue(r.r, 0, 0), nullptr, 10);
  if (numbered) {
    // New numbers must stay above the one given.
    const std::string table = PgIdent(def.table);
    // If the counter stands at 50, a given 20 leaves it there, while 80 moves it so that the next
    // number is 81. A counter not used yet has no last value and counts as 0.
    Params q;
    q.add(*recno);
    Result a(run(t.advance,
                 "SELECT setval(s::regclass, GREATEST($1::bigint, "
                 "coalesce(pg_sequence_last_value(s::regclass), 0))) FROM "
                 "pg_get_serial_sequence('" +
                     table + "', 'recno') AS s",
                 q, &code));
    if (code != kOk) return code;
  }
  return kOk;
}

// Writes all stored fields, not just changed ones: with three of them the values are $1 to $3 and
// the record number is $4. UPDATE has no ON CONFLICT clause, which is why insert() can do without
// the savepoint used here.
int PgStorage::update(const FileDef& def, int64_t recno, const std::vector<Value>& row) {
  if (int rc = ready(); rc != kOk) return rc;  // before any statement name is read
  end_read();
  TableCache& t = cache(def);
  std::string sql;
  if (t.update.empty()) {
    std::string sets;
    for (size_t i = 0; i < t.stored.size(); ++i)
      sets +=
          (i ? ", " : "") + PgIdent(def.fields[t.stored[i]].name) + " = $" + std::to_string(i + 1);
    sql = "UPDATE " + PgIdent(def.table) + " SET " + sets + " WHERE \"recno\" = $" +
          std::to_string(t.stored.size() + 1);
  }
  Params p;
  for (const Value& v : row) p.add(v);
  p.add(recno);
  // Inside a transaction a savepoint keeps a refused change (a shared key)
  // from ending the transaction.
  if (txn_) {
    int code = exec("SAVEPOINT rm_write");
    if (code != kOk) return code;
  }
  int code;
  Result r(run(t.update, sql, p, &code));
  if (txn_ && PQstatus(conn_) == CONNECTION_OK) {
    std::string why = message_;
    // ROLLBACK TO undoes the change but keeps the savepoint; a later one of the same name hides
    // it, and the end of the transaction removes both. The saved message_ keeps the reason for the
    // refusal.
    exec(code == kOk ? "RELEASE SAVEPOINT rm_write" : "ROLLBACK TO SAVEPOINT rm_write");
    message_ = why;
  }
  if (code != kOk) return code;
  // The server reports the number of rows changed as text, and 0 means that no record has this
  // number.
  return std::strcmp(PQcmdTuples(r.r), "0") == 0 ? kRecordNotFound : kOk;
}

int PgStorage::erase(const FileDef& def, int64_t recno) {
  if (int rc = ready(); rc != kOk) return rc;  // before any statement name is read
  end_read();
  TableCache& t = cache(def);
  Params p;
  p.add(recno);
  int code;
  // A DELETE cannot run into a shared key, so unlike update() it takes no savepoint.
  Result r(run(t.erase, "DELETE FROM " + PgIdent(def.table) + " WHERE \"recno\" = $1", p, &code));
  if (code != kOk) return code;
  return std::strcmp(PQcmdTuples(r.r), "0") == 0 ? kRecordNotFound : kOk;
}

int PgStorage::read(const FileDef& def, int64_t recno, StoredRow* out) {
  if (int rc = ready(); rc != kOk) return rc;  // before any statement name is read
  TableCache& t = cache(def);
  Params p;
  p.add(recno);
  const std::string sql =
      "SELECT " + t.columns + " FROM " + PgIdent(def.table) + " WHERE \"recno\" = $1";
  int code;
  // Inside a write transaction the row is locked until the end, so what was read is still true
  // when it is written back. The two forms differ in SQL and so have a slot each.
  Result r(txn_ ? run(t.read_locked, sql + " FOR UPDATE", p, &code) : run(t.read, sql, p, &code));
  if (code != kOk) return code;
  if (PQntuples(r.r) == 0) return kRecordNotFound;
  FetchRow(r.r, 0, def, t.stored, kRecordNumberOrder, out);
  return kOk;
}

int PgStorage::scan(const FileDef& def, KeyId key, bool forward, const KeyPosition* from, int limit,
                    std::vector<StoredRow>* out) {
  if (int rc = ready(); rc != kOk) return rc;  // before any statement name is read
  TableCache& t = cache(def);
  TableCache::Key& kc = key == kRecordNumberOrder ? t.by_number : t.keys[key];
  const int dir = forward ? 1 : 0;
  // Direction and the presence of a position make four different statements for a key.
  std::string& slot = from != nullptr ? kc.from[dir] : kc.start[dir];
  Params p;
  if (from != nullptr) {
    // The SQL compares these values as they stand with the upper-cased column, so text must
    // already be upper-cased, as it is in the index_keys that FetchRow() fills. For record-number
    // order the list must be empty.
    for (const Value& v : from->keys) p.add(v);
    p.add(from->recno);
  }
  p.add(static_cast<int64_t>(limit));
  int code;
  Result r(run(slot, slot.empty() ? PgScanSql(def, key, forward, from != nullptr) : "", p, &code));
  if (code != kOk) {
    out->clear();
    return code;
  }
  const int n = PQntuples(r.r);
  // Resizing keeps the row objects that are already there, so their strings are reused from page
  // to page. Fewer rows than limit means that the end of the order was reached.
  out->resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) FetchRow(r.r, i, def, t.stored, key, &(*out)[i]);
  return kOk;
}

// Finds the lowest-numbered record with these key values, leaving out the record numbered except,
// so that a record being changed does not meet itself. The key must be a real one, not
// record-number order, and text values must come upper-cased as for scan().
int PgStorage::find_equal(const FileDef& def, KeyId key, const std::vector<Value>& keys,
                          int64_t except, StoredRow* out) {
  if (int rc = ready(); rc != kOk) return rc;  // before any statement name is read
  TableCache& t = cache(def);
  TableCache::Key& kc = t.keys[key];
  std::string& slot = txn_ ? kc.find_locked : kc.find;
  std::string sql;
  if (slot.empty()) {
    std::string columns = t.columns, where;
    const auto& comps = def.keys[key].components;
    for (int c : comps) columns += ", " + KeyExpr(def.fields[c]);
    // Each condition can end in AND because the one on recno follows. Two components give a = $1
    // AND b = $2 AND "recno" <> $3.
    for (size_t i = 0; i < comps.size(); ++i)
      where += KeyExpr(def.fields[comps[i]]) + " = $" + std::to_string(i + 1) + " AND ";
    where += "\"recno\" <> $" + std::to_string(comps.size() + 1);
    sql = "SELECT " + columns + " FROM " + PgIdent(def.table) + " WHERE " + where +
          " ORDER BY \"recno\" LIMIT 1" + (txn_ ? " FOR UPDATE" : "");
  }
  Params p;
  for (const Value& v : keys) p.add(v);
  p.add(except);
  int code;
  Result r(run(slot, sql, p, &code));
  if (code != kOk) return code;
  if (PQntuples(r.r) == 0) return kRecordNotFound;
  FetchRow(r.r, 0, def, t.stored, key, out);
  return kOk;
}

// Counts the rows themselves, so the time grows with the table. Within begin_read() it counts the
// same snapshot that scans read.
int PgStorage::count(const FileDef& def, int64_t* n) {
  if (int rc = ready(); rc != kOk) return rc;  // before any statement name is read
  TableCache& t = cache(def);
  int code;
  Result r(run(t.count, "SELECT count(*) FROM " + PgIdent(def.table), Params{}, &code));
  if (code != kOk) return code;
  *n = std::strtoll(PQgetvalue(r.r, 0, 0), nullptr, 10);
  return kOk;
}

int PgStorage::max_recno(const FileDef& def, int64_t* n) {
  if (int rc = ready(); rc != kOk) return rc;  // before any statement name is read
  TableCache& t = cache(def);
  int code;
  // max() over an empty table is NULL, which coalesce() turns into 0. This is the largest number
  // present, not the last one assigned: after the newest record is erased the two differ.
  Result r(run(t.max_recno, "SELECT coalesce(max(\"recno\"), 0) FROM " + PgIdent(def.table),
               Params{}, &code));
  if (code != kOk) return code;
  *n = std::strtoll(PQgetvalue(r.r, 0, 0), nullptr, 10);
  return kOk;
}

// Missing columns are added first because the key indexes may be built on them.
int PgStorage::rebuild_keys(const FileDef& def) {
  // Columns another tool dropped come back with their blank values.
  std::vector<std::string> columns;
  for (int f : StoredFields(def))
    columns.push_back("ALTER TABLE " + PgIdent(def.table) + " ADD COLUMN IF NOT EXISTS " +
                      PgIdent(def.fields[f].name) + " " + ColumnType(def.fields[f].kind));
  // The name the server gives to the primary key index of a table made by create_table().
  columns.push_back("REINDEX INDEX " + PgIdent(std::string(def.table) + "_pkey"));
  int code = in_own_transaction(true, columns);
  // Each key in a transaction of its own: a key whose records share a
  // value keeps its old index, and the values are named.
  for (size_t k = 0; k < def.keys.size() && code == kOk; ++k) {
    const KeyId key = static_cast<KeyId>(k);
    // Dropping and creating in one transaction means that a failed build brings the old index
    // back. Keys finished earlier stay rebuilt, and the loop stops at the first failure.
    code = in_own_transaction(
        true, {"DROP INDEX IF EXISTS " + PgIndexName(def, key), PgCreateIndexSql(def, key)});
    if (code == kDuplicateKey) {
      std::string found;
      // Runs after the rollback and names at most 20 shared values; if it finds none, the general
      // text below is used.
      duplicates(def, key, 20, &found);
      message_ =
          found.empty() ? "records share a value of " + std::string(def.keys[k].name) : found;
    }
  }
  return code;
}

// The keys must be present and valid; when the amcheck extension is
// installed in the database, it also checks the index structure.
int PgStorage::quick_check(const FileDef& def, std::string* report) {
  int code = check_schema(def, report);
  if (code != kOk) return code;
  Result ext(PQexec(conn_, "SELECT 1 FROM pg_extension WHERE extname = 'amcheck'"));
  // Without the extension the answer is that of check_schema() alone.
  if (result_code(ext.r) != kOk || PQntuples(ext.r) == 0) return kOk;
  const std::string sql =
      "SELECT bt_index_check(indexrelid, true) FROM pg_index WHERE indrelid = to_regclass('" +
      PgIdent(def.table) + "')";
  // bt_index_check() raises an error when it finds damage, so its rows need no reading. With true
  // as second argument it also checks that the table's rows have their entries in the index.
  code = exec(sql);
  if (code != kOk) *report = message_;
  return code == kOk ? kOk : kKeyFileMustBeRebuilt;
}

int PgStorage::check_all(std::string* report) {
  report->clear();
  int worst = kOk;
  for (const FileDef* def : AllFiles()) {
    int code = table_exists(*def);
    // A table that has not been created yet is no fault here and is passed over.
    if (code == kFileNotFound) continue;
    std::string one;
    if (code == kOk) code = quick_check(*def, &one);
    if (code != kOk) {
      *report += std::string(def->table) + ": " + (one.empty() ? message_ : one) + "\n";
      worst = code;
    }
  }
  return worst;
}

// On success the connection is in COPY mode and accepts no other statement until copy_end() has
// finished it.
int PgStorage::copy_begin(const FileDef& def) {
  end_read();
  return exec("COPY " + PgIdent(def.table) + " (" + Columns(def) + ") FROM STDIN");
}

namespace {
// A text value in COPY's text format.
void AppendCopyText(const std::string& t, std::string& out) {
  // In this format a tab separates values, a line break ends the row and a backslash starts an
  // escape. Doubling the backslash also keeps a text of \N from being read as NULL, while an empty
  // text stays empty.
  for (char c : t) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}
}  // namespace

// Each row's values must follow the order of Columns(), as the table is not looked at. ready() is
// not called, because a new session would have no COPY running.
int PgStorage::copy_rows(const FileDef&, const std::vector<StoredRow>& rows) {
  std::string buf;
  for (const StoredRow& row : rows) {
    buf += std::to_string(row.recno);
    for (const Value& v : row.values) {
      buf += '\t';
      if (const auto* n = std::get_if<int64_t>(&v)) {
        buf += std::to_string(*n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        char num[64];
        auto res = std::to_chars(num, num + sizeof num, *d);
        buf.append(num, res.ptr);
      } else {
        AppendCopyText(std::get<std::string>(v), buf);
      }
    }
    buf += '\n';
  }
  // Success means that libpq has taken the data; a row the server rejects is reported by
  // copy_end(). The length is passed as an int, which bounds how many rows one call may carry.
  if (PQputCopyData(conn_, buf.data(), static_cast<int>(buf.size())) != 1) {
    message_ = PQerrorMessage(conn_);
    return PQstatus(conn_) == CONNECTION_OK ? kOtherError : kConnectionLost;
  }
  return kOk;
}

int PgStorage::copy_end(const FileDef& def) {
  // The null pointer ends the COPY normally; a text there would make the server abandon it.
  if (PQputCopyEnd(conn_, nullptr) != 1) {
    message_ = PQerrorMessage(conn_);
    return PQstatus(conn_) == CONNECTION_OK ? kOtherError : kConnectionLost;
  }
  int code = kOk;
  // Results must be read until null comes back, or the connection would refuse the next statement.
  // The first failure is kept, and as COPY is a single statement a failure means that none of its
  // rows are stored.
  while (PGresult* r = PQgetResult(conn_)) {
    if (code == kOk) code = result_code(r);
    PQclear(r);
  }
  // After a failed COPY the counter is left alone. Otherwise the false passed to setval() makes
  // its value the next number itself: a largest number of 80 gives 81, and an empty table gives 1.
  if (code != kOk) return code;
  // New numbers continue after the largest one copied.
  return exec("SELECT setval(pg_get_serial_sequence('" + PgIdent(def.table) +
              "', 'recno'), coalesce(max(\"recno\"), 0) + 1, false) FROM " + PgIdent(def.table));
}

// ------------------------------------------------------------- PgHoldLocks

namespace {
// Table and record are folded into one 64-bit number. held_by_other() starts from the same
// HoldOffset(), so both speak of the same lock.
std::string LockKey(const FileDef& def, int64_t recno) {
  return std::to_string(HoldOffset(def, recno));
}
}  // namespace

// Answers at once instead of waiting, with kRecordHeld when another session has the lock. It is a
// session lock and outlasts COMMIT and ROLLBACK. The same session may take it again, and then
// needs one unlock() for each success.
int PgHoldLocks::try_lock(const FileDef& def, int64_t recno) {
  PgStorage::Params p;
  p.text.push_back(LockKey(def, recno));
  int code;
  Result r(pg_.run(pg_.try_lock_, "SELECT pg_try_advisory_lock($1::bigint)", p, &code));
  if (code != kOk) return code;
  if (std::strcmp(PQgetvalue(r.r, 0, 0), "t") != 0) return kRecordHeld;
  // While this count is above 0, ready() refuses to reconnect, since a new session would not have
  // the lock.
  ++pg_.held_;
  return kOk;
}

void PgHoldLocks::unlock(const FileDef& def, int64_t recno) {
  // Counted down even when the connection is gone, so that ready() may reconnect once the last
  // hold has been given up. Call it once for each successful try_lock(), or the count no longer
  // matches the locks.
  if (pg_.held_ > 0) --pg_.held_;
  if (pg_.conn_ == nullptr || PQstatus(pg_.conn_) != CONNECTION_OK) return;  // gone already
  PgStorage::Params p;
  p.text.push_back(LockKey(def, recno));
  int code;
  Result r(pg_.run(pg_.unlock_, "SELECT pg_advisory_unlock($1::bigint)", p, &code));
}

bool PgHoldLocks::held_by_other(const FileDef& def, int64_t recno) {
  // pg_locks shows a bigint key as two 32-bit halves, the high one in classid and the low one in
  // objid, with objsubid 1. A key of 4294967301 is looked up as 1 and 5. Unsigned arithmetic keeps
  // a sign bit from spreading in the shift.
  const auto key = static_cast<uint64_t>(HoldOffset(def, recno));
  PgStorage::Params p;
  p.add(static_cast<int64_t>(key >> 32));
  p.add(static_cast<int64_t>(key & 0xFFFFFFFFu));
  int code;
  Result r(pg_.run(pg_.held_by_other_,
                   "SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted AND "
                   "database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                   "AND classid = $1::bigint::oid AND objid = $2::bigint::oid AND objsubid = 1 "
                   "AND pid <> pg_backend_pid()",
                   p, &code));
  // The query leaves out this session's own locks. If it fails the answer is false, the same as
  // for a record nobody else holds.
  return code == kOk && PQntuples(r.r) > 0;
}

}  // namespace inv
