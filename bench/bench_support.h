// Helpers of the benchmark programs: generated data directories reused
// between runs, a station on one with the headless console, the plain SQL
// side of a comparison, and the process's peak resident set.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "data/data_files.h"
#include "seed/seed.h"
#include "station/station.h"
#include "ui/headless.h"
#include "ui/keys.h"

namespace inv::bench {

// The directory `name` below the temporary folder, generated with
// `options` (forced over what is there) unless `holds` finds in its files
// what the benchmark needs. The generator runs in a child process, so that
// the memory it takes does not count in this process's peak. Aborts when
// the generator fails.
inline std::filesystem::path SeededDir(const std::string& name,
                                       const std::function<bool(DataFiles&)>& holds,
                                       SeedOptions options) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  {
    DataFiles probe(dir);
    if (probe.db.ok() && holds(probe)) return dir;
  }
  options.force = true;
  pid_t child = fork();
  if (child == 0) {
    SeedReport r = Seed(dir, options);
    if (!r.ok) std::fprintf(stderr, "seed: %s\n", r.error.c_str());
    _exit(r.ok ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || status != 0) std::abort();
  return dir;
}

// The process's peak resident set so far, in MiB.
inline double PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A keyboard on which nothing is waiting while a report builds, and every
// key read is Esc: the destination menu is left at once.
class EscBackend : public ui::HeadlessBackend {
 public:
  int read_key(int) override { return ui::kEsc; }
  int peek_key() override { return ui::kNoKey; }
};

// A station on `source` (a directory, or a database on a server) with its files open and its
// reports written to "device.prn"; aborts when the files do not open.
template <class Backend>
struct StationOn {
  explicit StationOn(const DataSource& source)
      : dir(source.dir), console(backend), st(source, console) {
    if (st.open_all() != kOk) std::abort();
    st.ReportFileName = "device.prn";
  }
  std::filesystem::path dir;
  Backend backend;
  ui::Console console;
  Station st;
};

// The database of `dir` opened read-only for plain statements; aborts when
// it does not open.
inline sqlite3* OpenPlain(const std::filesystem::path& dir) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / "invoice.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK)
    std::abort();
  return db;
}

// Steps a prepared statement to its end, reading every column of every row
// as text, and finalizes it. Returns the rows read.
inline int64_t ReadAllRows(sqlite3_stmt* s) {
  int64_t rows = 0;
  size_t bytes = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    int cols = sqlite3_column_count(s);
    for (int c = 0; c < cols; ++c) {
      sqlite3_column_text(s, c);
      bytes += static_cast<size_t>(sqlite3_column_bytes(s, c));
    }
    ++rows;
  }
  sqlite3_finalize(s);
  benchmark::DoNotOptimize(bytes);
  return rows;
}

}  // namespace inv::bench
