/*
 * Makes a test's temporary directory and removes it along with its database, and finds the source
 * and build trees from the environment or a built-in default.
 */
#include "tests/support/tempdir.h"

#include <cstdlib>
#include <stdexcept>

#include "tests/support/pg_server.h"

namespace inv::testkit {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "invoice-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Does nothing unless TestSource() made a database for this directory in this process.
  DropTestDatabase(path_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

static std::filesystem::path FromEnv(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::filesystem::path(v) : std::filesystem::path(fallback);
}

std::filesystem::path SourceDir() {
  return FromEnv("INVOICE_SOURCE_DIR", INVOICE_SOURCE_DIR_DEFAULT);
}
std::filesystem::path BinaryDir() {
  return FromEnv("INVOICE_BINARY_DIR", INVOICE_BINARY_DIR_DEFAULT);
}

}  // namespace inv::testkit
