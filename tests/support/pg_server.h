// The data tests on PostgreSQL: the same tests run on either backend, and
// INVOICE_TEST_BACKEND=postgresql picks the server (CTest registers the
// data tests a second time, with postgresql:FILE, FILE naming the server
// its fixture started). The server is a throwaway one:
// initdb into a temporary directory, run as an unprivileged user (nobody
// when the tests run as root), listening on a Unix socket in that
// directory only, no TCP port. Under CTest a fixture starts it once for
// all tests (tests/support/pg_test_server_main.cpp) and stops it at the
// end; a test program run by hand starts its own and stops it at exit.
// Each test's directory gets its own database, dropped with the directory.
#pragma once

#include <filesystem>
#include <string>

#include "data/record_manager.h"

namespace inv::testkit {

// The binaries of the server the tests use.
inline constexpr const char* kPgBinDir = "/usr/lib/postgresql/15/bin";

// True when the tests run on PostgreSQL.
bool OnPostgres();

// The data source of the stations of a test whose directory is `dir`: the
// directory itself on SQLite; on PostgreSQL the directory and a database
// of the test server of its own, created empty at the first call.
// Throws when the server cannot be had (GTEST_SKIP is for missing binaries,
// see PgSkipReason()).
DataSource TestSource(const std::filesystem::path& dir);

// Why the tests on PostgreSQL cannot run here ("" when they can): the
// server binaries are missing. Tests skip with it, loudly.
std::string PgSkipReason();

// Drops the database TestSource() made for `dir`, if any (TempDir's
// destructor calls it).
void DropTestDatabase(const std::filesystem::path& dir);

// A connection URI for database `name` of the test server, as the
// superuser (for tests that create databases of their own).
std::string TestServerUri(const std::string& name);

// Starts a server in a new temporary directory; returns that directory
// (the socket directory too). Throws with the server's log on failure.
std::filesystem::path StartPgServer();
// Stops the server of StartPgServer() and removes its directory.
void StopPgServer(const std::filesystem::path& dir);

}  // namespace inv::testkit

// Skips the current test unless it runs on SQLite.
#define SKIP_ON_POSTGRES(why) \
  if (inv::testkit::OnPostgres()) GTEST_SKIP() << "not on PostgreSQL: " << why
