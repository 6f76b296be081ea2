// The procedures behind the main menu's items. Items without one here show
// that they are not available yet.
#include "app/main_menu.h"
#include "masters/masters.h"

namespace inv {

MenuSetup StandardMenu(const std::string& backup_program) {
  MenuSetup setup;
  setup.procedures[7] = PRMFRM;
  setup.procedures[8] = TAXTBL;
  setup.procedures[9] = SLSTBL;
  setup.procedures[kBackupItem] = [backup_program](Station& st) {
    BackupRestore(st, backup_program);
  };
  setup.procedures[12] = CSTTBL;
  setup.procedures[14] = ITMTBL;
  return setup;
}

}  // namespace inv
