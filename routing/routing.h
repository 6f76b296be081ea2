// The report routing procedures: the viewer, copies and printer readiness,
// control strings, the disk file name and the printer set-up. ROUTE_FILE,
// the destination menu, and the printing contract are in printing.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "station/station.h"
#include "ui/form.h"

namespace inv {

// The viewer. SHOW_FILE shows `name` (a report file name is looked for in
// the station's report directory first, see printing.h) full screen until
// Esc; when the viewer fails it shows the error box and waits for a key.
void SHOW_FILE(Station& st, std::string_view name);
// The scrolling text view of `path` in the area given (1-based), text in
// colour bg * 16 + fg. Returns 0 after Esc, or at once the error: 13
// INVALID DATA for an area off rows 1 to 24 or columns 1 to 80 or smaller
// than 3 x 3, the system's code when the file cannot be opened (2 when it
// does not exist), 8 INSUFFICIENT MEMORY when the line index cannot be
// had. Keeps the file open and an index of at most 6000 line starts; reads
// every line from the file when it comes into view.
int SHOWTEXT(Station& st, const std::string& path, int top, int left, int rows, int cols, int fg,
             int bg);
inline constexpr int kViewerMaxLines = 6000;
inline constexpr int kViewerLineWidth = 300;

// The copies window: 1 to 9, or 0 when the operator quits. Also sets the
// current printer and port from the configured slot (record 1 of
// QV5CNFG, the slot CFG:LASTPNTR names), "EPSON FX SERIES" and "LPT1" for
// a blank printer or port.
int GET_CPY(Station& st);
// Asks the printer of CurrentPort whether it is ready; while it is not,
// the not-ready window (opened once, kept open across retries) offers
// Retry and Cancel. true when ready, false when the operator cancelled.
bool PRINTR_READY(Station& st);
// The control string `code` (1 to 35) of CurrentPrinter's definition in
// QV5PNTR, trailing blanks removed; empty for another code. When the
// definition cannot be read: the stop window with the error, then empty.
std::string GETCTLSTR(Station& st, int code);

// The disk file name window: the validated name expanded to a full path,
// or empty when the operator quits. F4 opens the printer set-up.
// RecordAction is left as the caller had it, whichever way it ends.
std::string GET_FILENAME(Station& st);
// Expands `name` to a full path and checks its last component: error 3
// PATH NOT FOUND when it cannot be expanded (empty, or its directory does
// not exist), 45 INVALID FILENAME for a name part empty or longer than 8
// characters, an extension (with its dot) longer than 4, or a blank, a
// control character or one of " * + , . / : ; < = > ? [ \ ] | in either.
// `error` gets 0 or the code; the result is the expanded name (or the
// name as given when it could not be expanded).
std::string FILEVALID(std::string_view name, int* error);

// The printer set-up form on record 1 of QV5CNFG (RecordAction 2): 0 when
// saved, unchanged when left without saving.
void UPDCNFG(Station& st);
// The same form opened on record 1 as UPDCNFG opens it, for tests that run
// it pass by pass.
std::unique_ptr<UpdateForm> OpenConfigForm(Station& st);
// Pick lists of the printer definitions and of the ports (RecordAction
// 4): RecordAction 0 and the chosen record in the buffer, else unchanged.
void VUPNTR(Station& st);
void VUPORT(Station& st);

// The first contents of QV5PNTR and QV5PORT, written when start-up has
// just created them (the program never writes them otherwise): ports LPT1
// to LPT4; a plain text printer, "EPSON FX SERIES" (ESC/P) and a PCL laser
// printer. Returns 0 or the first error.
int FillPrinterDefinitions(Station& st);
int FillPorts(Station& st);

}  // namespace inv
