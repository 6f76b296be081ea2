// The printing contract (printing.h).
#include "routing/printing.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "routing/routing_windows.h"

namespace inv {

namespace {

// Takes off one "+" at most and returns a view into the caller's characters, so it must not
// outlive them.
std::string_view WithoutPlus(std::string_view name) {
  if (!name.empty() && name.front() == '+') name.remove_prefix(1);
  return name;
}

// Puts the name back as it was when the contract ends, however it ends.
class PlusGuard {
 public:
  explicit PlusGuard(Station& st) : st_(st) {
    std::string name = st.ReportFileName.str();
    added_ = name.empty() || name.front() != '+';
    if (added_) st.ReportFileName = "+" + name;
  }
  ~PlusGuard() { release(); }
  void release() {
    // The view is copied into a string of its own before the name is assigned. Clearing added_
    // makes a second call, such as the destructor's, do nothing.
    if (added_) st_.ReportFileName = std::string(WithoutPlus(st_.ReportFileName.str()));
    added_ = false;
  }

 private:
  Station& st_;
  bool added_;
};

}  // namespace

std::filesystem::path ReportFilePath(Station& st, std::string_view name) {
  std::filesystem::path p = std::filesystem::path(WithoutPlus(name)).filename();
  return st.report_dir.path() / p;
}

std::filesystem::path ReportFilePath(Station& st) {
  return ReportFilePath(st, st.ReportFileName.str());
}

std::FILE* OpenReportFile(Station& st) {
  std::string name = st.ReportFileName.str();
  bool append = !name.empty() && name.front() == '+';
  std::filesystem::path path;
  try {
    path = ReportFilePath(st, name);
  } catch (const std::system_error& e) {
    // Turned into errno so that callers handle a missing directory just like a failed fopen.
    errno = e.code().value();
    return nullptr;
  }
  return std::fopen(path.c_str(), append ? "ab" : "wb");
}

bool PrintReport(Station& st, const std::function<bool(std::FILE*)>& build) {
  PlusGuard plus(st);
  std::FILE* f = OpenReportFile(st);
  if (!f) {
    // Saved at once, since restoring the name or drawing the window may change errno.
    int err = errno;
    plus.release();
    ErrorNotice(st.console,
                {"The report file cannot be opened:", std::strerror(err), "Nothing was printed."});
    return false;
  }
  std::filesystem::path path = ReportFilePath(st);
  bool complete = false;
  // Cleared so that an old value is not taken for the reason of a write error; if none is set, EIO
  // is used.
  errno = 0;
  try {
    complete = build(f);
  } catch (...) {
    std::fclose(f);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw;
  }
  int err = std::ferror(f) ? (errno ? errno : EIO) : 0;
  // fclose writes out what stdio still holds, so a full disk may show only here. An earlier error
  // is kept.
  if (std::fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
  plus.release();
  if (!complete || err != 0) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // A cancelled build stays silent even if a write failed as well.
    if (complete)
      ErrorNotice(st.console, {"The report file could not be written:", std::strerror(err),
                               "Nothing was printed."});
    return false;
  }
  ROUTE_FILE(st, st.ReportFileName.str());
  return true;
}

}  // namespace inv
