/*
 * Lists a station's data files in one fixed order and opens them in that order, creating any that
 * is not found.
 */
#include "app/station.h"

namespace inv {

Station::Station(const std::filesystem::path& data_dir, ui::Console& console_in)
    : console(console_in), db(data_dir) {}

std::vector<FileBase*> Station::files() {
  return {&CSTMST,  &INVOICE, &INVITM, &ITMMST,  &PRMMST,  &SLSMST, &SRETURN,
          &SRETITM, &RECD,    &TAXMST, &QV5CNFG, &QV5PNTR, &QV5PORT};
}

int Station::open_all() {
  for (FileBase* f : files()) {
    int rc = f->open();
    if (rc == kFileNotFound) {
      f->create();
      rc = f->open();
    }
    // The first failure ends the pass; files already opened stay open.
    if (rc != kOk) return rc;
  }
  return kOk;
}

}  // namespace inv
