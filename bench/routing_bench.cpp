// The report routing: the viewer opening and scrolling files of 10^5 and
// 6000 lines, and copying a 50 MB report to a disk file, against cp of the
// same file in the same run.
//
// The files are made once into /tmp/invoice-bench-routing.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "routing/copy.h"
#include "routing/ports.h"
#include "routing/viewer.h"
#include "station/station.h"
#include "ui/headless.h"
#include "ui/keys.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path& Dir() {
  static fs::path d = [] {
    fs::path p = fs::temp_directory_path() / "invoice-bench-routing";
    fs::create_directories(p);
    return p;
  }();
  return d;
}

// A report of `lines` lines of 78 characters and CR LF, a control marker
// in every tenth line, built on first use.
fs::path ReportOf(int64_t lines) {
  fs::path p = Dir() / ("report-" + std::to_string(lines) + ".prn");
  if (fs::exists(p) && fs::file_size(p) == static_cast<uintmax_t>(lines) * 80) return p;
  std::ofstream out(p, std::ios::binary);
  std::string plain(78, 'x'), marked = "\x07\x0F" + std::string(76, 'y');
  for (int64_t i = 0; i < lines; ++i) out << (i % 10 == 0 ? marked : plain) << "\r\n";
  return p;
}

struct Viewer {
  Viewer() : console(backend), st(Dir(), console) {}
  inv::ui::HeadlessBackend backend;
  inv::ui::Console console;
  inv::Station st;
};

void BM_ViewerOpen(benchmark::State& state) {
  fs::path p = ReportOf(state.range(0));
  Viewer v;
  for (auto _ : state) {
    inv::TextView view(v.st, 1, 1, 24, 80, 0x1F);
    if (view.open(p.string()) != 0) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(view.lines());
  }
}
BENCHMARK(BM_ViewerOpen)->Arg(6000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Opens the viewer on the report, sends it `first` when given, then times
// `a` and `b` in turn.
void RunViewerKeys(benchmark::State& state, int first, int a, int b) {
  fs::path p = ReportOf(state.range(0));
  Viewer v;
  inv::TextView view(v.st, 1, 1, 24, 80, 0x1F);
  view.open(p.string());
  if (first != inv::ui::kNoKey) view.key(first);
  for (auto _ : state) {
    view.key(a);
    view.key(b);
  }
}

// One Down and one Up: two one-row scrolls.
void BM_ViewerScrollRow(benchmark::State& state) {
  RunViewerKeys(state, inv::ui::kPgDn, inv::ui::kDown, inv::ui::kUp);
}
BENCHMARK(BM_ViewerScrollRow)->Arg(6000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// End, then Home: two pages drawn from the index.
void BM_ViewerEndHome(benchmark::State& state) {
  RunViewerKeys(state, inv::ui::kNoKey, inv::ui::kEnd, inv::ui::kHome);
}
BENCHMARK(BM_ViewerEndHome)->Arg(6000)->Arg(100000)->Unit(benchmark::kMicrosecond);

constexpr int64_t k50MB = 50 * 1000 * 1000 / 80;

void BM_CopyToDisk(benchmark::State& state) {
  fs::path p = ReportOf(k50MB);
  fs::path target = Dir() / "copy.prn";
  for (auto _ : state) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    std::string error;
    auto out = inv::OpenDiskFile(target, &error);
    inv::CopyHooks hooks;
    hooks.esc = [] { return false; };
    hooks.control = [](int code) {
      return code == 15 ? std::string(
                              "\x1B"
                              "E")
                        : std::string();
    };
    if (inv::CopyReport(f, *out, hooks) != inv::CopyEnd::kComplete || !out->finish())
      state.SkipWithError("copy failed");
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(p)));
}
BENCHMARK(BM_CopyToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpSameFile(benchmark::State& state) {
  fs::path p = ReportOf(k50MB);
  fs::path target = Dir() / "cp.prn";
  for (auto _ : state) {
    std::string src = p.string(), dst = target.string();
    char* argv[] = {const_cast<char*>("cp"), src.data(), dst.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cp not started");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(p)));
}
BENCHMARK(BM_CpSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
