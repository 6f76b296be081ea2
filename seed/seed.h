// The data generator: fills a data directory with customers, items,
// salespeople, tax codes, invoices with their lines, receipts and sales
// returns, consistent with one another as the program itself would have
// written them (amounts, paid and returned figures, counters, dates).
// Used by the program invoice-seed (demo data for a newcomer), by the
// benchmarks (files of a million records) and by tests.
//
// The same options give the same data: every choice comes from a seeded
// generator and every date from a fixed last day. The amounts come from the
// invoicing layer's money rules (invoicing/money.h), the ones the line
// tables use, and every field is written as the program's forms would
// write it (codes and salespeople's names in capitals, zips as the zip
// pattern keeps them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/fields.h"
#include "data/record_manager.h"

namespace inv {

struct SeedOptions {
  int64_t invoices = 200;
  // -1: derived from the number of invoices (DerivedCounts below).
  int64_t customers = -1;
  int64_t items = -1;
  int64_t salespeople = -1;
  int64_t taxcodes = -1;
  // Average lines of an invoice; each invoice gets 1 to 2n-1 lines (0: none).
  int64_t lines_per_invoice = 3;
  uint64_t seed = 1;
  // The last day of the data ("today" of the generated business); the
  // invoices spread over the three years up to it. Day 0: kDefaultSeedToday.
  Date today;
  // Replace the data a directory already holds instead of refusing it.
  bool force = false;
  // Records written per transaction. Large ones pay: every commit writes
  // out each index page it touched, and a million invoices touch most of
  // them again and again (50000 took half as long again as 500000).
  int64_t commit_every = 500000;
};

// 11/30/2026: the default last day of the data.
Date DefaultSeedToday();

// Limits of the options (inclusive), for validation and --help.
inline constexpr int64_t kMaxSeedInvoices = 10'000'000;
inline constexpr int64_t kMaxSeedCustomers = 1'000'000;
inline constexpr int64_t kMaxSeedItems = 100'000;
inline constexpr int64_t kMaxSeedSalespeople = 900;
inline constexpr int64_t kMaxSeedTaxcodes = 20;
inline constexpr int64_t kMaxSeedLinesPerInvoice = 50;

// The options with every derived count filled in: customers N/8, items
// N/10, salespeople 3 + N/25000 and tax codes 5 + N/100000 for N invoices,
// each kept within sensible bounds (see --help).
SeedOptions DerivedCounts(const SeedOptions& o);

// "" when the options can be generated, else what is wrong with them.
std::string ValidateSeedOptions(const SeedOptions& o);

struct SeedReport {
  bool ok = false;
  std::string error;  // why it failed, when !ok
  int64_t customers = 0, items = 0, salespeople = 0, taxcodes = 0;
  int64_t invoices = 0, invoice_lines = 0;
  int64_t receipts = 0, payments = 0;  // receipt records; payments they come from
  int64_t returns = 0, return_lines = 0;
  Date first_date, last_date;  // of the invoices
  double seconds = 0;
};

// Creates `dir` and its files when missing and fills them. Refuses (ok
// false, nothing written) a directory whose application files already hold
// records, unless o.force, which first deletes the database there.
// `source`: a data directory, or (on_server()) a PostgreSQL database.
SeedReport Seed(const DataSource& source, const SeedOptions& o);

// The command line of invoice-seed, parsed.
struct SeedCommand {
  std::filesystem::path dir;
  std::string database;  // --database: a PostgreSQL database to fill instead
  SeedOptions options;
  bool help = false;
  bool quiet = false;
  std::string error;  // not empty: the command line is wrong, and why
};

SeedCommand ParseSeedCommandLine(const std::vector<std::string>& args);
// The text of --help.
std::string SeedUsage();
// The summary printed after a run.
std::string FormatSeedReport(const std::filesystem::path& dir, const SeedReport& r);

}  // namespace inv
