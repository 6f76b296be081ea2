// ROUTE_FILE: the destination menu.
#include <filesystem>
#include <system_error>

#include "routing/printing.h"

namespace inv {

void ROUTE_FILE(Station& st, std::string_view name) {
  std::error_code ec;
  std::filesystem::remove(ReportFilePath(st, name), ec);
}

}  // namespace inv
