// The CTest fixture of the tests on PostgreSQL: `pg_test_server start FILE`
// starts a throwaway server and writes its directory into FILE; `stop FILE`
// stops it and removes it. When the server binaries are missing, start
// says so loudly, writes nothing, and the tests skip.
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/pg_server.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pg_test_server start|stop FILE\n";
    return 2;
  }
  const std::string what = argv[1], file = argv[2];
  if (what == "start") {
    // A server an interrupted run left behind (its stop never ran) goes
    // first. Two test runs in one build tree at once are not supported.
    {
      std::ifstream in(file);
      std::string left;
      std::getline(in, left);
      std::error_code ec;
      if (!left.empty() && std::filesystem::exists(left, ec)) inv::testkit::StopPgServer(left);
    }
    std::ofstream(file, std::ios::trunc);  // no server until one runs
    std::string skip = inv::testkit::PgSkipReason();
    if (!skip.empty()) {
      std::cout << "*** SKIPPING THE TESTS ON POSTGRESQL: " << skip << " ***\n";
      return 0;
    }
    try {
      std::filesystem::path dir = inv::testkit::StartPgServer();
      std::ofstream(file, std::ios::trunc) << dir.string() << "\n";
      std::cout << "test server in " << dir.string() << "\n";
      return 0;
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\n";
      return 1;
    }
  }
  if (what == "stop") {
    std::ifstream in(file);
    std::string dir;
    std::getline(in, dir);
    if (!dir.empty()) inv::testkit::StopPgServer(dir);
    std::ofstream(file, std::ios::trunc);
    return 0;
  }
  std::cerr << "usage: pg_test_server start|stop FILE\n";
  return 2;
}
