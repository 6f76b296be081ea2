// The start-up procedure INVOICE: the program's main procedure once the
// command line has been read (app/invoice_main.cpp). It clears the screen,
// sets the report routing's globals, opens every data file (creating the
// missing ones, rebuilding the damaged keys of the three routing files),
// picks the current printer from the routing configuration and runs the main
// menu.
#pragma once

#include <filesystem>

#include "app/main_menu.h"
#include "station/station.h"

namespace inv {

// Runs the start-up and then MAIN with `menu`; returns when the operator has
// confirmed the exit. A routing file that cannot be opened shows the stop
// window until the operator ends the program there (ui::ProgramExit).
void INVOICE(Station& st, const MenuSetup& menu);

// The help file: $INVOICE_HELP when set, else INVOICE.HLP in the program's
// own directory.
std::filesystem::path HelpFilePath();

}  // namespace inv
