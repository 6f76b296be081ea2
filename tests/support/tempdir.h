// A fresh, empty directory under the system's temporary folder for one test,
// removed with everything in it when the object goes out of scope.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace inv::testkit {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// The whole of a file, as bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The source tree and build tree of this checkout (set by CTest).
std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();

}  // namespace inv::testkit
