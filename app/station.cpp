#include "app/station.h"

namespace inv {

Station::Station(const std::filesystem::path& data_dir, ui::Console& console_in)
    : console(console_in), db(data_dir) {}

}  // namespace inv
