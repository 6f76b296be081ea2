#include "station/station.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace inv {

namespace {

constexpr const char* kPrivatePrefix = "invoice-station-";
constexpr const char* kLockName = ".in-use";

// Directories of stations that ended without removing theirs (killed, a
// crash): their lock file is there but no longer locked. A directory whose
// lock file is not there yet is being made, and is left alone.
void RemoveAbandoned(const std::filesystem::path& base) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(kPrivatePrefix, 0) != 0) continue;
    struct stat sb;
    if (::lstat(entry.path().c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode) || sb.st_uid != ::getuid())
      continue;
    int fd = ::open((entry.path() / kLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (abandoned) std::filesystem::remove_all(entry.path(), ec);
    ::close(fd);
  }
}

}  // namespace

PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

const std::filesystem::path& PrivateDirectory::path() {
  if (!path_.empty()) return path_;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  RemoveAbandoned(base);
  std::string name = base + "/" + kPrivatePrefix + "XXXXXX";
  if (!mkdtemp(name.data()))
    throw std::system_error(errno, std::generic_category(), "cannot make the report directory");
  // The lock file is locked before it gets its name, so that a lock file
  // that can be locked always belongs to a station that is gone.
  std::string making = name + "/.making";
  lock_fd_ = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (lock_fd_ >= 0 && ::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0)
    ::rename(making.c_str(), (name + "/" + kLockName).c_str());
  path_ = name;
  return path_;
}

void CallPrintout(Station& st, const Procedure& printout, std::string_view what) {
  if (printout)
    printout(st);
  else
    ui::NotAvailableWindow(st.console, what);
}

}  // namespace inv
