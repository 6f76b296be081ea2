// The master-file procedures: browse tables and update forms of customers,
// items, salespeople and tax codes, and the company setup form. Each takes
// the station and works through its buffers and RecordAction: a table
// entered with RecordAction 4 is a look-up and returns the chosen record in
// the buffer with RecordAction 0.
#pragma once

#include "station/station.h"

namespace inv {

void CSTTBL(Station& st);
void CSTFRM(Station& st);
void ITMTBL(Station& st);
void ITMFRM(Station& st);
void SLSTBL(Station& st);
void SLSFRM(Station& st);
void TAXTBL(Station& st);
void TAXFRM(Station& st);
void PRMFRM(Station& st);

}  // namespace inv
