// The PostgreSQL server of the benchmarks: $INVOICE_BENCH_PG names it by a
// libpq URI of a database to manage from (e.g.
// postgresql:///postgres?host=/tmp/pg&user=postgres). Each data set gets a
// database of its own there. Without it the PostgreSQL runs are skipped.
#pragma once

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace inv::bench {

// The admin URI, "" when none is given.
inline std::string PgAdmin() {
  const char* env = std::getenv("INVOICE_BENCH_PG");
  return env != nullptr ? env : "";
}

// The URI of database `name` on the benchmark server.
inline std::string PgUri(const std::string& name) {
  const std::string admin = PgAdmin();
  const size_t slash = admin.find('/', admin.find("://") + 3);
  const size_t query = admin.find('?');
  return admin.substr(0, slash + 1) + name +
         (query == std::string::npos ? "" : admin.substr(query));
}

// Runs one statement on the admin connection; exits when the server cannot
// be reached. Errors of the statement itself (a database that exists
// already) are ignored.
inline void PgAdminExec(const std::string& sql) {
  PGconn* c = PQconnectdb(PgAdmin().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    std::fprintf(stderr, "benchmark server: %s", PQerrorMessage(c));
    std::exit(1);
  }
  PQclear(PQexec(c, sql.c_str()));
  PQfinish(c);
}

}  // namespace inv::bench
