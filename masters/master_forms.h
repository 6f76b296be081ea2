// The master files' update forms as objects, opened on the station's
// buffer and RecordAction as the procedures in masters.h open them. The
// procedures run them to the end; tests drive them pass by pass, so that
// two stations can interleave in one thread.
#pragma once

#include <memory>

#include "station/station.h"
#include "ui/browse.h"
#include "ui/form.h"

namespace inv {

// Opened with RecordAction 1, 2 or 3 and the record in the buffer (read by
// its record number for 2 and 3).
std::unique_ptr<UpdateForm> OpenCustomerForm(Station& st);
std::unique_ptr<UpdateForm> OpenItemForm(Station& st);
std::unique_ptr<UpdateForm> OpenSalespersonForm(Station& st);
std::unique_ptr<UpdateForm> OpenTaxForm(Station& st);
// Takes the station's PRM buffer as the saved copy, reads record 1 and sets
// RecordAction to 1 (no setup yet) or 2.
std::unique_ptr<UpdateForm> OpenCompanyForm(Station& st);

// The customer table's screen as CSTTBL shows it, on the station's CST
// buffer (the browse benchmark measures this very table).
ui::BrowseDef CustomerTableDef(Station& st);

}  // namespace inv
