// invoice-seed: fills a data directory with generated, consistent data
// (demo data for a newcomer, large files for the benchmarks). See --help.
#include <cstdio>
#include <string>
#include <vector>

#include "seed/seed.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  inv::SeedCommand cmd = inv::ParseSeedCommandLine(args);
  if (cmd.help) {
    std::fputs(inv::SeedUsage().c_str(), stdout);
    return 0;
  }
  if (!cmd.error.empty()) {
    std::fprintf(stderr, "invoice-seed: %s\n", cmd.error.c_str());
    return 2;
  }
  inv::SeedReport report = inv::Seed(inv::DataSource(cmd.dir, cmd.database), cmd.options);
  if (!report.ok) {
    std::fprintf(stderr, "invoice-seed: %s\n", report.error.c_str());
    return 1;
  }
  const std::filesystem::path where =
      cmd.database.empty() ? cmd.dir : std::filesystem::path("the database on the server");
  if (!cmd.quiet) std::fputs(inv::FormatSeedReport(where, report).c_str(), stdout);
  return 0;
}
