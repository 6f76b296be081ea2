#include "station/station.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace inv {

PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

const std::filesystem::path& PrivateDirectory::path() {
  if (!path_.empty()) return path_;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  std::string name = base + "/invoice-station-XXXXXX";
  if (!mkdtemp(name.data()))
    throw std::system_error(errno, std::generic_category(), "cannot make the report directory");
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
