/*
 * Finds or starts the PostgreSQL server the tests share and gives a test's directory a database on
 * it. TestSource() derives a name from the directory, creates the database through Admin() and
 * records it in `databases`, where DropTestDatabase() finds it again. Connections go through
 * TestServerUri(), whose call to Server() reads the fixture's file or starts a server that is
 * stopped at exit. The mutex `mu` is not recursive and TestServerUri() takes it, so Admin() has to
 * be called with it released.
 */
#include "tests/support/pg_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace inv::testkit {

namespace {

std::mutex mu;
std::filesystem::path server_dir;  // of the server in use; empty until known
pid_t server_owner = 0;            // the process that started it, 0 for CTest's
std::map<std::string, std::pair<std::string, pid_t>> databases;  // dir -> name, creator

// Makes one shell word of s. A quote inside closes the string, adds an escaped quote and opens it
// again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a server binary as the user that owns the server's files.
int RunAs(const std::string& command) {
  std::string line = geteuid() == 0 ? "runuser -u nobody -- " + command : command;
  return std::system(line.c_str());
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs at exit. A forked child inherits the handler and server_owner, but its own pid differs, so
// its exit leaves the parent's server running.
void StopOwnServer() {
  if (server_owner == getpid() && !server_dir.empty()) StopPgServer(server_dir);
}

// The server in use: the fixture's (INVOICE_TEST_BACKEND=postgresql:FILE,
// FILE holding its directory) or one of this process's own.
const std::filesystem::path& Server() {
  if (!server_dir.empty()) return server_dir;
  const std::string backend = std::getenv("INVOICE_TEST_BACKEND");
  // `postgresql:FILE` takes this branch; plain `postgresql` has no colon and goes on to a server
  // of this process.
  if (const auto colon = backend.find(':'); colon != std::string::npos) {
    const std::string file = backend.substr(colon + 1);
    std::string dir = ReadFile(file);
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == ' ')) dir.pop_back();
    if (dir.empty())
      throw std::runtime_error(std::string("no test server named in ") + file +
                               " (did the fixture pg_server_start fail?)");
    server_dir = dir;
    return server_dir;
  }
  // If this throws, server_dir stays empty and the next call tries again.
  server_dir = StartPgServer();
  server_owner = getpid();
  std::atexit(StopOwnServer);
  return server_dir;
}

void Admin(const std::string& sql) {
  std::string uri = TestServerUri("postgres");
  PGconn* c = PQconnectdb(uri.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    // Copied before PQfinish(), which frees the connection's message; the result's message below
    // is copied before PQclear() for the same reason.
    std::string why = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("test server: " + why);
  }
  PGresult* r = PQexec(c, sql.c_str());
  std::string why = PQresultStatus(r) == PGRES_COMMAND_OK ? "" : PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(c);
  if (!why.empty()) throw std::runtime_error("test server: " + sql + ": " + why);
}

}  // namespace

bool OnPostgres() {
  const char* b = std::getenv("INVOICE_TEST_BACKEND");
  return b != nullptr && std::string(b).rfind("postgresql", 0) == 0;
}

namespace {
// On PostgreSQL without the server binaries every test skips, loudly.
class PgEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!OnPostgres()) return;
    const std::string why = PgSkipReason();
    if (why.empty()) return;
    std::cout << "\n*** SKIPPING THE TESTS ON POSTGRESQL: " << why << " ***\n\n";
    GTEST_SKIP() << why;
  }
};
[[maybe_unused]] ::testing::Environment* const pg_environment =
    ::testing::AddGlobalTestEnvironment(new PgEnvironment);
}  // namespace

std::string PgSkipReason() {
  std::error_code ec;
  for (const char* bin : {"initdb", "pg_ctl", "postgres"})
    if (!std::filesystem::exists(std::filesystem::path(kPgBinDir) / bin, ec))
      return std::string("PostgreSQL server binaries missing (") + kPgBinDir + "/" + bin +
             "); install postgresql-15 (scripts/deps.sh) to run the tests on PostgreSQL";
  return "";
}

std::string TestServerUri(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu);
  return "postgresql:///" + name + "?host=" + Server().string() + "&user=postgres";
}

DataSource TestSource(const std::filesystem::path& dir) {
  if (!OnPostgres()) return DataSource(dir);
  std::string name;
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = databases.find(dir.string());
    if (it != databases.end()) name = it->second.first;
  }
  if (name.empty()) {
    // The pid keeps processes that share a server apart: directory invoice-test-Ab12Cd in process
    // 77 gives t_invoice_test_Ab12Cd_77.
    name = "t_" + dir.filename().string() + "_" + std::to_string(getpid());
    for (char& c : name)
      if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    // The double quotes keep the capitals of the name, which PostgreSQL would otherwise fold to
    // lower case.
    Admin("CREATE DATABASE \"" + name + "\" TEMPLATE template0 STRATEGY FILE_COPY");
    std::lock_guard<std::mutex> lock(mu);
    databases[dir.string()] = {name, getpid()};
  }
  return DataSource(dir, TestServerUri(name));
}

void DropTestDatabase(const std::filesystem::path& dir) {
  std::string name;
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = databases.find(dir.string());
    // On SQLite the map is empty, so no server is started just to drop nothing. A forked child
    // leaves its parent's databases alone.
    if (it == databases.end() || it->second.second != getpid()) return;
    name = it->second.first;
    databases.erase(it);
  }
  // TempDir's destructor calls this, and an exception leaving a destructor would end the program.
  try {
    // FORCE ends sessions still connected, which would otherwise make the drop fail.
    Admin("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
  }
}

std::filesystem::path StartPgServer() {
  std::string skip = PgSkipReason();
  if (!skip.empty()) throw std::runtime_error(skip);
  std::string pattern = (std::filesystem::temp_directory_path() / "invoice-pg-XXXXXX").string();
  // mkdtemp() writes the real name over the X's in `pattern`, and the directory is open to its
  // owner alone, hence the chown below.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::filesystem::path dir = pattern;
  if (geteuid() == 0) {
    // The server refuses to run as root: its files belong to nobody.
    struct passwd* pw = getpwnam("nobody");
    if (pw == nullptr || chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0)
      throw std::runtime_error("cannot hand " + dir.string() + " to user nobody");
  }
  const std::string bin = kPgBinDir;
  // The server writes its own log; the output of the commands goes to
  // another file (the shell that writes it runs as root).
  const std::string data = (dir / "data").string(), log = (dir / "setup.log").string(),
                    server_log = (dir / "server.log").string();
  int rc = RunAs(bin + "/initdb -D " + Quoted(data) +
                 " -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync > " + Quoted(log) +
                 " 2>&1");
  // With -w pg_ctl waits until the server is ready, so the first connection does not race its
  // start.
  if (rc == 0)
    rc = RunAs(bin + "/pg_ctl -D " + Quoted(data) + " -l " + Quoted(server_log) + " -w -o " +
               Quoted("-k " + dir.string() +
                      " -c listen_addresses= -c fsync=off -c full_page_writes=off"
                      " -c max_connections=300") +
               " start >> " + Quoted(log) + " 2>&1");
  if (rc != 0) {
    // Both logs lie in the directory, so they are read before it is removed.
    std::string why = ReadFile(log) + ReadFile(server_log);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    throw std::runtime_error("the test server did not start:\n" + why);
  }
  return dir;
}

void StopPgServer(const std::filesystem::path& dir) {
  RunAs(std::string(kPgBinDir) + "/pg_ctl -D " + Quoted((dir / "data").string()) +
        " -m immediate stop > /dev/null 2>&1");
  // The status of the stop is ignored: the directory goes even when no server was running.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace inv::testkit
