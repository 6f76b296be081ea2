// Moving a business between backends: every record of every file of one
// station's data copied into another's, e.g. a SQLite data directory onto
// an empty PostgreSQL database (`invoice --data DIR --copy-to URI`) and
// back (`invoice --database URI --copy-to DIR`).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/record_manager.h"

namespace inv {

// The receivables invariants of one database: what the reports rely on.
struct Invariants {
  int64_t invoices_paid_wrong = 0;      // INV:AMTPAID not the sum of its receipts
  int64_t invoices_returned_wrong = 0;  // INV:AMTRET not the sum of its returns' SRE:SREAMT
  int64_t lines_without_invoice = 0;    // INVITM lines whose invoice is missing
  int64_t items_without_return = 0;     // SRETITM items whose return is missing
  bool operator==(const Invariants&) const = default;
  bool sound() const { return *this == Invariants{}; }
  std::string describe() const;  // "" when sound
};

// Reads the invariants of `db` (a full read of the four files).
int ReadInvariants(Database& db, Invariants* out);

struct CopyOutcome {
  int error = 0;                                        // 0 when the copy is committed
  std::string message;                                  // why it failed
  std::vector<std::pair<std::string, int64_t>> counts;  // records per file
  Invariants invariants;                                // of the copy (the same as the source's)
};

// Copies every file of `from` into `to` in one transaction of `to`, from one
// read snapshot of `from`: the tables and keys are created where missing,
// the records keep their numbers. Refused (nothing written) when a file of
// `to` holds records. Before the commit, the copy is read back: every file
// must hold the same rows as the source, and its invariants must be the
// source's; else it is rolled back. Nothing else may write to `to` meanwhile.
CopyOutcome CopyAllData(Database& from, Database& to);

}  // namespace inv
