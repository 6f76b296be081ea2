/*
 * Copies the records of one database into another, empty one, and proves the copy before
 * committing it. CopyAllData walks the files in batches, sending the rows either through the
 * PostgreSQL bulk copy or one insert at a time, and keeps a count and a digest for each file.
 * Still inside the target's transaction, it reads the rows back and compares both figures. Then
 * ReadInvariants runs on each side and the results must be equal. The commit comes last, so a
 * failure at an earlier step returns with nothing committed.
 */
#include "data/copy_data.h"

#include <cstring>
#include <map>
#include <set>

#include "data/pg_storage.h"
#include "data/storage.h"

namespace inv {

namespace {

// Also the test for the end of a file: a scan that returns fewer rows than this is taken as the
// last.
constexpr int kBatch = 5000;

// Position of field `name` among the stored values of a file.
size_t StoredIndex(const FileDef& def, const char* name) {
  // Rows carry values for the stored fields alone, so a position in def.fields would not fit
  // r.values.
  const std::vector<int> stored = StoredFields(def);
  for (size_t i = 0; i < stored.size(); ++i)
    if (std::strcmp(def.fields[stored[i]].name, name) == 0) return i;
  return 0;
}

// The field must be held as an integer: std::get throws std::bad_variant_access for a double or a
// string.
int64_t Int(const StoredRow& r, size_t i) { return std::get<int64_t>(r.values[i]); }

// Calls f(row) for every record of the file in number order.
template <class F>
int ForEachRow(StorageBackend& b, const FileDef& def, F&& f) {
  // f receives a whole batch, not a single row, and a result other than kOk ends the walk and is
  // passed on. With 12000 records it is called with 5000, 5000 and 2000 rows; with 10000, a third,
  // empty read ends the loop.
  std::vector<StoredRow> rows;
  KeyPosition pos;
  bool first = true;
  for (;;) {
    int rc = b.scan(def, kRecordNumberOrder, true, first ? nullptr : &pos, kBatch, &rows);
    if (rc != kOk) return rc;
    if (rows.empty()) return kOk;
    if (int rc2 = f(rows); rc2 != kOk) return rc2;
    // The next scan continues from the last record number seen; the first has no position yet and
    // passes null.
    pos.recno = rows.back().recno;
    first = false;
    if (rows.size() < static_cast<size_t>(kBatch)) return kOk;
  }
}

// A digest of rows (FNV-1a over the numbers and values), to compare a copy
// with its source.
struct Digest {
  // The hash depends on the order of the rows but not on how they are batched, so both sides must
  // be read in record number order.
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  }
  void row(const StoredRow& r) {
    bytes(&r.recno, sizeof r.recno);
    for (const Value& v : r.values) {
      // The type goes in before the value, so an integer and a double with the same eight bytes
      // give different digests.
      const auto kind = static_cast<unsigned char>(v.index());
      bytes(&kind, 1);
      if (const auto* n = std::get_if<int64_t>(&v)) {
        bytes(n, sizeof *n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        bytes(d, sizeof *d);
      } else {
        const std::string& s = std::get<std::string>(v);
        // The length marks where a string ends; without it "ab","c" and "a","bc" would feed in the
        // same text bytes.
        const uint64_t len = s.size();
        bytes(&len, sizeof len);
        bytes(s.data(), s.size());
      }
    }
  }
};

bool Exists(StorageBackend& b, const FileDef& def) { return b.table_exists(def) == kOk; }

}  // namespace

std::string Invariants::describe() const {
  // Counts of zero are left out, so the text is empty when every rule holds.
  std::string out;
  auto add = [&out](int64_t n, const char* what) {
    if (n) out += std::to_string(n) + " " + what + "\n";
  };
  add(invoices_paid_wrong, "invoices whose amount paid is not the sum of their receipts");
  add(invoices_returned_wrong, "invoices whose amount returned is not that of their returns");
  add(lines_without_invoice, "invoice lines without their invoice");
  add(items_without_return, "return items without their return");
  return out;
}

int ReadInvariants(Database& db, Invariants* out) {
  *out = Invariants{};
  StorageBackend& b = db.backend();
  // Receipts and returns are read before the invoices, which are checked against these sums, and
  // the invoices before their lines. A file without a table is skipped and counts as empty. The
  // first error skips the remaining steps.
  std::map<int64_t, int64_t> paid, returned;  // invoice number -> sum
  std::set<int64_t> invoices, returns;
  int rc = kOk;
  if (Exists(b, RECDef())) {
    const size_t inv = StoredIndex(RECDef(), "INVNO"), amt = StoredIndex(RECDef(), "AMTRECD");
    rc = ForEachRow(b, RECDef(), [&](const std::vector<StoredRow>& rows) {
      for (const auto& r : rows) paid[Int(r, inv)] += Int(r, amt);
      return kOk;
    });
  }
  if (rc == kOk && Exists(b, SREDef())) {
    const size_t no = StoredIndex(SREDef(), "SRNO"), inv = StoredIndex(SREDef(), "INVNO"),
                 amt = StoredIndex(SREDef(), "SREAMT");
    rc = ForEachRow(b, SREDef(), [&](const std::vector<StoredRow>& rows) {
      for (const auto& r : rows) {
        returned[Int(r, inv)] += Int(r, amt);
        returns.insert(Int(r, no));
      }
      return kOk;
    });
  }
  if (rc == kOk && Exists(b, INVDef())) {
    const size_t no = StoredIndex(INVDef(), "INVNO"), p = StoredIndex(INVDef(), "AMTPAID"),
                 ret = StoredIndex(INVDef(), "AMTRET");
    rc = ForEachRow(b, INVDef(), [&](const std::vector<StoredRow>& rows) {
      for (const auto& r : rows) {
        const int64_t n = Int(r, no);
        invoices.insert(n);
        auto it = paid.find(n);
        // An invoice without receipts must show 0 paid. With receipts of 500 and 250 the sum is
        // 750, and a stored 700 adds one to the count, whatever the size of the difference.
        if (Int(r, p) != (it == paid.end() ? 0 : it->second)) ++out->invoices_paid_wrong;
        auto jt = returned.find(n);
        if (Int(r, ret) != (jt == returned.end() ? 0 : jt->second)) ++out->invoices_returned_wrong;
      }
      return kOk;
    });
  }
  if (rc == kOk && Exists(b, INIDef())) {
    const size_t no = StoredIndex(INIDef(), "INVNO");
    rc = ForEachRow(b, INIDef(), [&](const std::vector<StoredRow>& rows) {
      for (const auto& r : rows)
        if (!invoices.count(Int(r, no))) ++out->lines_without_invoice;
      return kOk;
    });
  }
  if (rc == kOk && Exists(b, SLIDef())) {
    const size_t no = StoredIndex(SLIDef(), "SRNO");
    rc = ForEachRow(b, SLIDef(), [&](const std::vector<StoredRow>& rows) {
      for (const auto& r : rows)
        if (!returns.count(Int(r, no))) ++out->items_without_return;
      return kOk;
    });
  }
  return rc;
}

CopyOutcome CopyAllData(Database& from, Database& to) {
  CopyOutcome out;
  auto fail = [&out](int code, std::string why) {
    out.error = code;
    out.message = std::move(why);
    return out;
  };
  if (!from.ok()) return fail(from.open_error(), "cannot open the source");
  if (!to.ok()) return fail(to.open_error(), "cannot open the target");
  StorageBackend& src = from.backend();
  StorageBackend& dst = to.backend();
  // Tables may already exist in the target as long as they hold no records.
  for (const FileDef* def : AllFiles()) {
    int64_t n = 0;
    if (Exists(dst, *def) && dst.count(*def, &n) == kOk && n > 0)
      return fail(kDuplicateKey, "the target is not empty: " + std::string(def->table) + " holds " +
                                     std::to_string(n) + " records; copy only into empty data");
  }
  // Null when the target is another kind of storage; this pointer picks bulk copy or single
  // inserts below.
  auto* pg = dynamic_cast<PgStorage*>(&dst);
  // Held until the function returns, because the source is read twice, for the rows and again for
  // its invariants, and the two readings have to agree.
  ReadSnapshot snapshot = from.read_snapshot();
  int rc = src.begin_read();
  if (rc != kOk) return fail(rc, "cannot read the source: " + src.last_message());
  Transaction t = to.transaction();
  if (!t.active()) return fail(to.last_error(), "cannot write the target: " + dst.last_message());
  std::map<const FileDef*, uint64_t> digests;
  // On the server the key indexes are built once after the rows are in,
  // much faster than entry by entry; a unique key whose values the source
  // shares fails there, and the whole copy with it.
  if (pg != nullptr) pg->exec("SET LOCAL maintenance_work_mem = '256MB'");
  // Drops or creates the indexes of one file's keys, stopping at the first failure. Call it only
  // with a PostgreSQL target, since it uses pg unchecked.
  auto key_indexes = [&](const FileDef& def, bool create) {
    for (size_t k = 0; k < def.keys.size(); ++k) {
      const KeyId key = static_cast<KeyId>(k);
      int c = pg->exec(create ? PgCreateIndexSql(def, key)
                              : "DROP INDEX IF EXISTS " +
                                    PgIdent(std::string(def.table) + "_" + def.keys[k].name));
      if (c != kOk) return c;
    }
    return static_cast<int>(kOk);
  };
  for (const FileDef* def : AllFiles()) {
    // Done even for a file the source lacks: the target then gets an empty table, with count 0 and
    // the digest of no rows.
    rc = dst.create_table(*def);
    if (rc != kOk) return fail(rc, std::string(def->table) + ": " + dst.last_message());
    int64_t copied = 0;
    Digest digest;
    if (Exists(src, *def)) {
      // The indexes are dropped before the bulk copy starts, as the connection takes no other
      // statements until the copy ends.
      if (pg != nullptr &&
          ((rc = key_indexes(*def, false)) != kOk || (rc = pg->copy_begin(*def)) != kOk))
        return fail(rc, std::string(def->table) + ": " + dst.last_message());
      rc = ForEachRow(src, *def, [&](const std::vector<StoredRow>& rows) {
        for (const auto& r : rows) digest.row(r);
        copied += static_cast<int64_t>(rows.size());
        if (pg != nullptr) return pg->copy_rows(*def, rows);
        for (const auto& r : rows) {
          int64_t recno = r.recno;
          if (int c = dst.insert(*def, r.values, &recno); c != kOk) return c;
        }
        return static_cast<int>(kOk);
      });
      if (pg != nullptr) {
        // The bulk copy is ended even when the scan failed, and the scan's error is kept over the
        // one from ending it.
        int end = pg->copy_end(*def);
        if (rc == kOk) rc = end;
        if (rc == kOk) rc = key_indexes(*def, true);
      }
      // The failure may come from reading or from writing, so the message carries the text of both
      // sides.
      if (rc != kOk)
        return fail(rc,
                    std::string(def->table) + ": " + dst.last_message() + " " + src.last_message());
    }
    digests[def] = digest.h;
    // Added in the order of AllFiles(), which lets the read-back below find a file's count by the
    // same index.
    out.counts.emplace_back(def->table, copied);
  }
  // The copy read back, inside the transaction, before it is committed.
  for (size_t i = 0; i < AllFiles().size(); ++i) {
    const FileDef* def = AllFiles()[i];
    int64_t n = 0;
    Digest digest;
    rc = dst.count(*def, &n);
    if (rc == kOk)
      rc = ForEachRow(dst, *def, [&](const std::vector<StoredRow>& rows) {
        for (const auto& r : rows) digest.row(r);
        return static_cast<int>(kOk);
      });
    if (rc != kOk) return fail(rc, std::string(def->table) + ": " + dst.last_message());
    // The digest catches changed values or record numbers that leave the count the same.
    if (n != out.counts[i].second || digest.h != digests[def])
      return fail(kInvalidData, std::string(def->table) + ": the copy holds " + std::to_string(n) +
                                    " records that differ from the " +
                                    std::to_string(out.counts[i].second) + " of the source");
  }
  Invariants source;
  rc = ReadInvariants(from, &source);
  if (rc == kOk) rc = ReadInvariants(to, &out.invariants);
  if (rc != kOk) return fail(rc, "cannot check the invariants");
  // The two sides are compared with each other, not with zero: a source with 3 wrongly paid
  // invoices copies successfully if the target also shows 3.
  if (!(source == out.invariants))
    return fail(kInvalidData,
                "the copy does not agree with the source:\n" + out.invariants.describe());
  if (!t.commit()) return fail(to.last_error(), "the commit failed: " + dst.last_message());
  return out;
}

}  // namespace inv
