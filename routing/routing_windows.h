// Small windows shared by the routing procedures.
#pragma once

#include <initializer_list>
#include <string>

#include "ui/console.h"

namespace inv {

// A centred window, white on red, framed, titled "Error", showing `lines`
// (each cut to 56 characters) and "Press any key to continue..."; waits for
// one key and closes. For errors of a destination or of the report file.
void ErrorNotice(ui::Console& console, std::initializer_list<std::string> lines);

}  // namespace inv
