// The reports of the master files: the price list and the item labels, the
// customer mailing lists, and the code lists of tax codes, salespeople and
// customers. Each takes the station and returns nothing; its output goes
// to the destination menu (routing/printing.h).
//
// Every one of them: Esc in its range window returns with nothing written;
// Esc while building stops and deletes the half-built file; a write error
// is shown and nothing is routed (reports/frame.h).
#pragma once

#include "station/station.h"

namespace inv {

// The price list over a range of item codes (main menu).
void PRCLST(Station& st);
// Item labels over a range of item codes, each printed a chosen number of
// times (the item table).
void ITMLABELREP(Station& st);

// The choice of mailing list: by customer code or by customer type; the
// chosen list runs and the choice comes back until Esc.
void CSTMAILMNU(Station& st);
// Address labels two across over a range of customer codes / types.
void CSTMAILCD(Station& st);
void CSTMAILTYPE(Station& st);

// The code lists of every tax code, salesperson and customer in key order.
// The file's buffer is left holding its last record (the calling table
// rebuilds its page from it).
void TAXPRT(Station& st);
void SLSPRT(Station& st);
void CSTPRT(Station& st);

// Fills the report entries of the table of printouts.
void AddMasterReports(Printouts& p);

}  // namespace inv
