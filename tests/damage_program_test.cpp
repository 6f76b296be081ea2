// The program on data it cannot trust: many stations starting at once on
// an empty directory, an altered schema, data on read-only or full disks,
// truncated databases and wrong paths on the command line.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/record_manager.h"
#include "data/sqlite_storage.h"
#include "tests/support/invoice_runner.h"
#include "tests/support/sql_rows.h"
#include "tests/support/tempdir.h"

namespace {

using inv::testkit::RunInvoice;
using inv::testkit::TempDir;
using inv::testkit::WriteFile;

// The rows of a query on a plain connection, columns joined by '|'.
std::vector<std::string> Query(const std::filesystem::path& dir, const std::string& sql) {
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open((dir / inv::kDatabaseFileName).c_str(), &raw), SQLITE_OK);
  std::vector<std::string> out = inv::testkit::SqlRows(raw, sql);
  sqlite3_close(raw);
  return out;
}

TEST(StartTogetherTest, StationsStartingAtOnceOnAnEmptyDirectoryAllReachTheMenu) {
  TempDir work;
  const std::string script = (work.path() / "menu.keys").string();
  WriteFile(script, "{dump}");
  constexpr int kRounds = 8, kStations = 16;
  int failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    TempDir data;
    std::vector<inv::testkit::RunResult> results(kStations);
    std::vector<std::thread> starts;
    for (int i = 0; i < kStations; ++i)
      starts.emplace_back([&, i] {
        results[i] = RunInvoice({"--data", data.str(), "--keys", script, "--today", "12/22/26"});
      });
    for (std::thread& t : starts) t.join();
    for (const inv::testkit::RunResult& r : results) {
      bool menu = r.out.find("M A I N     M E N U") != std::string::npos;
      if (r.status != 0 || !menu) {
        ++failures;
        ADD_FAILURE() << "round " << round << ": exit " << r.status << " " << r.err
                      << r.out.substr(0, 2000);
      }
    }
    EXPECT_EQ(Query(data.path(), "SELECT count(*) FROM QV5CNFG"), std::vector<std::string>{"1"});
    EXPECT_EQ(Query(data.path(),
                    "SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                    "name NOT LIKE 'sqlite%'"),
              std::vector<std::string>{"13"});
    if (failures > 4) break;
  }
}

// Runs `mount_commands` and then the program with `args` in a mount
// namespace of its own (the mounts vanish with it). nullopt when this
// machine does not allow it (no root, no unshare).
std::optional<inv::testkit::RunResult> RunWithMounts(const std::string& mount_commands,
                                                     const std::vector<std::string>& args) {
  static const bool can =
      inv::testkit::Run("/bin/sh", {"-c", "unshare -m mount -t tmpfs none /mnt"}).status == 0;
  if (!can) return std::nullopt;
  std::string command = mount_commands + " && exec " +
                        inv::testkit::ShellQuote(inv::testkit::InvoiceBinary().string());
  for (const std::string& a : args) command += " " + inv::testkit::ShellQuote(a);
  return inv::testkit::Run("/bin/sh",
                           {"-c", "unshare -m sh -c " + inv::testkit::ShellQuote(command)});
}

// A data directory with a database made by a first start.
void FirstStart(const TempDir& data, const std::string& script) {
  inv::testkit::RunResult r = RunInvoice({"--data", data.str(), "--keys", script});
  ASSERT_EQ(r.status, 0) << r.err;
}

TEST(DataProblemTest, ReadOnlyFileSystemIsNamedAndCheckStillWorks) {
  TempDir data, mnt, work;
  const std::string script = (work.path() / "menu.keys").string();
  WriteFile(script, "{dump}");
  FirstStart(data, script);
  const std::string ro = "mount --bind " + inv::testkit::ShellQuote(data.str()) + " " +
                         inv::testkit::ShellQuote(mnt.str()) + " && mount -o remount,bind,ro " +
                         inv::testkit::ShellQuote(mnt.str());
  auto r = RunWithMounts(ro, {"--data", mnt.str(), "--keys", script});
  if (!r) GTEST_SKIP() << "mounts are not allowed here";
  EXPECT_EQ(r->status, 1);
  EXPECT_EQ(r->err, "invoice: the data directory " + mnt.str() +
                        " is on a read-only file system; the program writes there (invoice "
                        "--check only reads)\n");
  EXPECT_EQ(r->out, "");
  r = RunWithMounts(ro, {"--data", mnt.str(), "--check"});
  EXPECT_EQ(r->status, 0) << r->err;
  EXPECT_EQ(r->out, "invoice.db: no damage found\n");
  // Damage found on read-only media too.
  r = RunWithMounts("sqlite3 " + inv::testkit::ShellQuote((data.path() / "invoice.db").string()) +
                        " 'DROP INDEX CSTMST_KEY' && " + ro,
                    {"--data", mnt.str(), "--check"});
  EXPECT_EQ(r->status, 1) << r->err;
  EXPECT_EQ(r->out, "invoice.db is damaged:\nCSTMST: index CSTMST_KEY is missing\n");
}

TEST(DataProblemTest, FullDiskBeforeTheDatabaseOpensSaysDiskFull) {
  TempDir mnt, work;
  const std::string script = (work.path() / "menu.keys").string();
  WriteFile(script, "{dump}");
  // A disk of 64 KB with 8 to 60 KB taken: the database cannot be made.
  for (int used : {8, 24, 32, 40, 56, 60}) {
    SCOPED_TRACE(used);
    auto r = RunWithMounts(fmt::format("mount -t tmpfs -o size=64k tmpfs {0} && "
                                       "dd if=/dev/zero of={0}/fill bs=1k count={1} 2>/dev/null",
                                       inv::testkit::ShellQuote(mnt.str()), used),
                           {"--data", mnt.str(), "--keys", script});
    if (!r) GTEST_SKIP() << "mounts are not allowed here";
    const bool refused = r->status == 1 && r->err == "invoice: cannot open the database in " +
                                                         mnt.str() + ": " +
                                                         inv::ErrorText(inv::kDiskFull) + "\n";
    const bool stopped = r->status == 0 && r->out.find("'QV5CNFG: DISK FULL'") != std::string::npos;
    EXPECT_TRUE(refused || stopped) << r->status << " " << r->err << r->out;
    EXPECT_EQ(r->out.find("DATA FILE ERROR"), std::string::npos);
  }
}

TEST(DataProblemTest, TruncatedDatabaseIsNamedAsSuch) {
  TempDir data, work;
  const std::string script = (work.path() / "menu.keys").string();
  WriteFile(script, "{dump}");
  FirstStart(data, script);
  const auto file = data.path() / inv::kDatabaseFileName;
  const auto size = std::filesystem::file_size(file);
  std::filesystem::resize_file(file, 20000);
  const std::string told = fmt::format(
      "the database {} is cut short (20000 of its {} bytes): it cannot be mended here; restore it "
      "from a backup\n",
      file.string(), size);
  inv::testkit::RunResult r = RunInvoice({"--data", data.str(), "--keys", script});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "invoice: " + told);
  EXPECT_EQ(r.out, "");
  r = RunInvoice({"--data", data.str(), "--check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "invoice.db is damaged:\n" + told);
}

TEST(DataProblemTest, CheckNamesWhatTheSchemaLacks) {
  TempDir data, work;
  const std::string script = (work.path() / "menu.keys").string();
  WriteFile(script, "{dump}");
  FirstStart(data, script);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((data.path() / inv::kDatabaseFileName).c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(raw,
                   "DROP INDEX CSTMST_KEY; INSERT INTO CSTMST (CD) VALUES ('X1'), ('x1');"
                   "DROP TABLE SRETITM; ALTER TABLE ITMMST DROP COLUMN UNIT;"
                   "DROP INDEX INVOICE_CSTKEY; CREATE INDEX INVOICE_CSTKEY ON INVOICE (CSTCD)",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(raw);
  inv::testkit::RunResult r = RunInvoice({"--data", data.str(), "--check"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "invoice.db is damaged:\n"
            "CSTMST: index CSTMST_KEY is missing\n"
            "CSTMST: KEY 'X1' is shared by records 1, 2\n"
            "INVOICE: index INVOICE_CSTKEY differs from the key (with duplicates)\n"
            "ITMMST: column UNIT is missing\n"
            "SRETITM: the table is missing\n");
}

TEST(DataProblemTest, WrongKindsOfPathOnTheCommandLine) {
  TempDir data, work;
  const std::string script = (work.path() / "menu.keys").string();
  WriteFile(script, "{dump}");
  inv::testkit::RunResult r = RunInvoice({"--data", script, "--keys", script});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "invoice: " + script +
                       " is not a directory (--data names the folder that holds invoice.db)\n");
  r = RunInvoice({"--data", script, "--check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "invoice: " + script +
                       " is not a directory (--data names the folder that holds invoice.db)\n");
  r = RunInvoice({"--data", data.str(), "--keys", work.str()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "invoice: cannot read the key script " + work.str() + ": it is a directory\n");
  EXPECT_EQ(r.out, "");
}

// The program reading its keys from a pipe, as `--keys -` does.
class PipedRun {
 public:
  explicit PipedRun(const std::string& data_dir) {
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      int devnull = ::open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      std::string program = inv::testkit::InvoiceBinary().string();
      execl(program.c_str(), program.c_str(), "--data", data_dir.c_str(), "--keys", "-", "--today",
            "12/22/26", "--now", "09:05", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    keys_ = in[1];
    out_ = out[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~PipedRun() {
    if (keys_ >= 0) ::close(keys_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }
  bool write(const std::string& keys) {
    return ::write(keys_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  }
  // What the program wrote so far, waiting up to `ms` for `text` to show.
  const std::string& output_with(const std::string& text, int ms) {
    for (int waited = 0; out.find(text) == std::string::npos && waited < ms; waited += 10) {
      char buf[65536];
      ssize_t n;
      while ((n = ::read(out_, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
      if (out.find(text) == std::string::npos) usleep(10000);
    }
    return out;
  }
  // Resident memory of the program in kB.
  long rss_kb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
  }
  // Ends the keys and waits for the exit status.
  int finish() {
    ::close(keys_);
    keys_ = -1;
    output_with("\x01never", 0);
    int status = 0;
    fcntl(out_, F_SETFL, 0);
    char buf[65536];
    ssize_t n;
    while ((n = ::read(out_, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string out;

 private:
  pid_t pid_ = -1;
  int keys_ = -1, out_ = -1;
};

TEST(KeyStreamTest, KeysFromAPipeActAsTheyArrive) {
  TempDir data;
  PipedRun run(data.str());
  ASSERT_TRUE(run.write("{dump}"));
  // The snapshot comes while the pipe is still open.
  EXPECT_NE(run.output_with("M A I N     M E N U", 10000).find("--- beeps 0\n"), std::string::npos);
  // A key name split between two writes is one key.
  ASSERT_TRUE(run.write("{Es"));
  usleep(100000);
  ASSERT_TRUE(run.write("c}{dump}"));
  EXPECT_NE(run.output_with("Exit", 10000).find("Exit"), std::string::npos) << run.out;
  ASSERT_TRUE(run.write("y"));
  EXPECT_EQ(run.finish(), 0);
}

TEST(KeyStreamTest, EndlessKeysNeitherStallNorGrowTheProgram) {
  TempDir data;
  PipedRun run(data.str());
  ASSERT_TRUE(run.write("{dump}"));
  run.output_with("M A I N     M E N U", 10000);
  const long start = run.rss_kb();
  ASSERT_GT(start, 0);
  // Arrows on the menu for two seconds, as fast as the program takes them.
  std::string block;
  for (int i = 0; i < 4096; ++i) block += i % 2 ? "{Right}" : "{Left}\n";
  long largest = start;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  size_t written = 0;
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_TRUE(run.write(block));
    written += block.size();
    largest = std::max(largest, run.rss_kb());
  }
  ASSERT_TRUE(run.write("{dump}"));
  EXPECT_NE(run.output_with("--- beeps 0\n", 10000).rfind("M A I N     M E N U"),
            std::string::npos);
  EXPECT_EQ(run.finish(), 0);
  EXPECT_LT(largest - start, 4096) << written << " bytes of keys written";
}

}  // namespace
