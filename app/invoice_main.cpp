// The `invoice` program: reads the command line, checks the data directory,
// picks the console's backend (the terminal, or the headless backend of a
// key script) and runs the start-up procedure INVOICE.
//
// BackUp Restore ends the session by throwing BackupHandOver; everything is
// closed by then (screens, data files, the terminal put back) and the
// backup program is started in this process's place. Should that still
// fail, a new session starts and shows why, so the operator loses nothing.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <iomanip>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_menu.h"
#include "app/startup.h"
#include "data/copy_data.h"
#include "data/pg_storage.h"
#include "data/record_manager.h"
#include "data/sqlite_storage.h"
#include "data/storage.h"
#include "station/station.h"
#include "ui/console.h"
#include "ui/headless.h"
#include "ui/terminal.h"

#ifndef INVOICE_VERSION
#define INVOICE_VERSION "unknown"
#endif

namespace {

using inv::ProgramOptions;

constexpr int kFailure = 1;
constexpr int kUsage = 2;

// Why the database file in `dir` cannot be trusted at all, or "".
std::string DatabaseFileProblem(const std::filesystem::path& dir) {
  int64_t expected = 0, actual = 0;
  if (inv::DatabaseFileTruncated(dir / inv::kDatabaseFileName, &expected, &actual))
    return "the database " + (dir / inv::kDatabaseFileName).string() + " is cut short (" +
           std::to_string(actual) + " of its " + std::to_string(expected) +
           " bytes): it cannot be mended here; restore it from a backup";
  return "";
}

bool ReadOnlyFileSystem(const std::filesystem::path& dir) {
  struct statvfs fs;
  return statvfs(dir.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

// Why the database on the server cannot be used, or "" when it can.
std::string ServerProblem(const ProgramOptions& o) {
  inv::Database probe(inv::DataSource(o.data_dir, o.database));
  if (probe.ok()) return "";
  // libpq's messages name host, port and user, never the password.
  return "cannot use the database on the server: " + inv::ErrorText(probe.open_error()) + " (" +
         probe.backend().last_message() + ")";
}

// Why a data directory cannot hold the database, or "" when it can. With
// --database the directory only holds the program's other files.
std::string DataDirectoryProblem(const ProgramOptions& o) {
  const std::filesystem::path& dir = o.data_dir;
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec))
    return "the data directory " + dir.string() + " does not exist";
  if (!std::filesystem::is_directory(dir, ec))
    return dir.string() + " is not a directory (--data names the folder that holds " +
           inv::kDatabaseFileName + ")";
  if (!o.database.empty()) return ServerProblem(o);
  if (ReadOnlyFileSystem(dir))
    return "the data directory " + dir.string() +
           " is on a read-only file system; the program writes there (invoice --check only "
           "reads)";
  std::string damaged = DatabaseFileProblem(dir);
  if (!damaged.empty()) return damaged;
  inv::Database probe(dir);
  if (probe.ok()) return "";
  if (probe.open_error() == inv::kNetworkFileSystem)
    return "the data directory " + dir.string() +
           " is on a network file system (NFS, SMB); the database must be on a local disk";
  return "cannot open the database in " + dir.string() + ": " + inv::ErrorText(probe.open_error());
}

// --check of the database on a server.
int RunServerCheck(const ProgramOptions& o) {
  std::string problem = ServerProblem(o);
  if (!problem.empty()) {
    std::cerr << "invoice: " << problem << "\n";
    return kFailure;
  }
  inv::Database db(inv::DataSource(o.data_dir, o.database), true);
  std::string report = db.check_schema() + db.check_all();
  if (report.empty()) {
    std::cout << "the database on the server: no damage found\n";
    return 0;
  }
  std::cout << "the database on the server is damaged:\n" << report;
  if (report.back() != '\n') std::cout << "\n";
  return kFailure;
}

int RunCheck(const ProgramOptions& o) {
  if (!o.database.empty()) return RunServerCheck(o);
  std::error_code ec;
  if (!std::filesystem::is_directory(o.data_dir, ec)) {
    std::cerr << "invoice: " << DataDirectoryProblem(o) << "\n";
    return kFailure;
  }
  if (!std::filesystem::exists(o.data_dir / "invoice.db", ec)) {
    std::cerr << "invoice: there is no database (invoice.db) in " << o.data_dir.string() << "\n";
    return kFailure;
  }
  std::string problem = DatabaseFileProblem(o.data_dir);
  if (!problem.empty()) {
    std::cout << "invoice.db is damaged:\n" << problem << "\n";
    return kFailure;
  }
  // Read only: the check changes nothing, and works on read-only media.
  inv::Database db(o.data_dir, true);
  if (!db.ok()) {
    std::cerr << "invoice: cannot open the database in " << o.data_dir.string() << ": "
              << inv::ErrorText(db.open_error()) << "\n";
    return kFailure;
  }
  std::string report = db.check_schema() + db.check_all();
  if (report.empty()) {
    std::cout << "invoice.db: no damage found\n";
    return 0;
  }
  std::cout << "invoice.db is damaged:\n" << report;
  if (report.back() != '\n') std::cout << "\n";
  return kFailure;
}

// --copy-to: every record of the data (--data, or --database) into an
// empty target, a PostgreSQL database or a data directory.
int RunCopy(const ProgramOptions& o) {
  std::string problem = DataDirectoryProblem(o);
  if (!problem.empty()) {
    std::cerr << "invoice: " << problem << "\n";
    return kFailure;
  }
  inv::Database from(inv::DataSource(o.data_dir, o.database));
  const bool to_server = inv::IsConnectionUri(o.copy_to);
  std::filesystem::path target_dir = o.data_dir;
  if (!to_server) {
    std::error_code ec;
    target_dir = std::filesystem::absolute(o.copy_to, ec);
    std::filesystem::create_directories(target_dir, ec);
    if (o.database.empty() && std::filesystem::equivalent(target_dir, o.data_dir, ec)) {
      std::cerr << "invoice: --copy-to names the data directory itself\n";
      return kUsage;
    }
  }
  inv::Database to(to_server ? inv::DataSource(o.data_dir, o.copy_to)
                             : inv::DataSource(target_dir));
  if (!to.ok()) {
    std::cerr << "invoice: cannot open the target: " << inv::ErrorText(to.open_error()) << " ("
              << to.backend().last_message() << ")\n";
    return kFailure;
  }
  const auto start = std::chrono::steady_clock::now();
  inv::CopyOutcome c = inv::CopyAllData(from, to);
  if (c.error != inv::kOk) {
    std::cerr << "invoice: nothing copied: " << c.message << "\n";
    return kFailure;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int64_t total = 0;
  for (const auto& [file, n] : c.counts) {
    std::cout << file << ": " << n << " records\n";
    total += n;
  }
  std::cout << "copied " << total << " records in " << std::fixed << std::setprecision(1) << seconds
            << " s; counts and rows checked\n";
  if (!c.invariants.sound())
    std::cout << "the data had these faults before the copy, and has them still:\n"
              << c.invariants.describe();
  return 0;
}

// Opens the key script: standard input for "-". -1 and *why when it cannot
// be read.
int OpenScript(const std::string& file, std::string* why) {
  if (file == "-") return STDIN_FILENO;
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    *why = "cannot read the key script " + file + ": it is a directory";
    return -1;
  }
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) *why = "cannot read the key script " + file;
  return fd;
}

// One session after another: a new one only when the backup hand-over
// failed after the old one had been closed.
int RunSessions(const ProgramOptions& o, inv::ui::HeadlessBackend* headless) {
  inv::MenuSetup menu = inv::StandardMenu(o.backup_program);
  for (;;) {
    std::optional<inv::BackupHandOver> handover;
    try {
      std::unique_ptr<inv::ui::TerminalBackend> terminal;
      if (headless == nullptr) terminal = std::make_unique<inv::ui::TerminalBackend>();
      inv::ui::Backend& backend =
          headless != nullptr ? static_cast<inv::ui::Backend&>(*headless) : *terminal;
      inv::ui::Console console(backend);
      if (o.today) console.fix_today(*o.today);
      if (o.now) console.fix_now(*o.now);
      inv::Station st(inv::DataSource(o.data_dir, o.database), console);
      try {
        inv::INVOICE(st, menu);
        return 0;
      } catch (const inv::BackupHandOver& h) {
        handover = h;
      }
    } catch (const inv::ui::ProgramExit& e) {
      return e.status;
    }
    // Screens, files and the terminal are closed here.
    menu.notice = inv::StartBackupProgram(*handover);
    menu.first_choice = inv::kBackupItem;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  inv::ParsedCommandLine parsed = inv::ParseCommandLine(args, std::getenv("INVOICE_BACKUP_PROGRAM"),
                                                        std::getenv("INVOICE_DATABASE"));
  if (!parsed.error.empty()) {
    std::cerr << "invoice: " << parsed.error << "\nTry 'invoice --help' for the options.\n";
    return kUsage;
  }
  const ProgramOptions& o = parsed.options;
  if (o.help) {
    std::cout << inv::HelpText();
    return 0;
  }
  if (o.version) {
    std::cout << "invoice " << INVOICE_VERSION << "\n";
    return 0;
  }
  try {
    if (o.check) return RunCheck(o);
    if (!o.copy_to.empty()) return RunCopy(o);

    // The key script is read as a stream while the program runs: from a
    // pipe the keys act as they arrive.
    std::unique_ptr<inv::ui::HeadlessBackend> headless;
    if (o.keys_file) {
      std::string why;
      int fd = OpenScript(*o.keys_file, &why);
      if (fd < 0) {
        std::cerr << "invoice: " << why << "\n";
        return kUsage;
      }
      headless = std::make_unique<inv::ui::HeadlessBackend>(&std::cout, o.attributes);
      headless->stream_from(fd);
    }
    std::string problem = DataDirectoryProblem(o);
    if (!problem.empty()) {
      std::cerr << "invoice: " << problem << "\n";
      return kFailure;
    }
    try {
      return RunSessions(o, headless.get());
    } catch (const inv::ui::KeyScriptError& e) {
      std::cout << std::flush;
      std::cerr << "invoice: " << *o.keys_file << ": " << e.what() << "\n";
      return kUsage;
    }
  } catch (const std::exception& e) {
    // The terminal is back to normal here: the session's objects are gone.
    std::cerr << "invoice: " << e.what() << "\n";
    return kFailure;
  }
}
