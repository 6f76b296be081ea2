// The printing contract: how every printed output (documents, lists,
// reports) is built into the station's report file and handed to the
// destination menu. Reports and documents call PrintReport and never
// repeat the steps themselves.
//
// The report file is st.ReportFileName ("device.prn") in the station's own
// directory st.report_dir, never in the working or the data directory, so
// two stations printing at once never share a report file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>

#include "station/station.h"

namespace inv {

// The path of the report file `name` (a leading "+" is not part of it):
// its last component in the station's report directory, which is made at
// the first call; a report file never lies anywhere else. Throws std::system_error when the
// directory cannot be made.
std::filesystem::path ReportFilePath(Station& st, std::string_view name);
// The same for st.ReportFileName.
std::filesystem::path ReportFilePath(Station& st);

// Opens the report file as st.ReportFileName says: a name beginning with
// "+" opens the file named by the rest for appending, creating it when it
// does not exist; a name without "+" creates it empty. nullptr with errno
// set when it cannot be opened (or the report directory cannot be made).
std::FILE* OpenReportFile(Station& st);

// Builds one printout and routes it, in this order:
//  1. puts a "+" in front of st.ReportFileName unless it has one;
//  2. opens the report file for appending (OpenReportFile);
//  3. calls build(file), which writes the whole report into `file`; it
//     returns true when the report is complete, false when the operator
//     cancelled building (or the builder gave up);
//  4. closes the file;
//  5. takes the "+" off again if step 1 put it there;
//  6. (the builder's own progress window must be closed when build
//     returns: keep it in the builder's scope);
//  7. calls ROUTE_FILE with st.ReportFileName.
// Outcomes:
//  - true: the report was complete and ROUTE_FILE ran; the report file is
//    gone when PrintReport returns (ROUTE_FILE deletes it).
//  - false, build returned false: the half-built file is deleted, nothing
//    is routed, no window is shown.
//  - false, the file could not be opened, written or closed (disk full, no
//    report directory, permission): a window shows the error's text, the
//    file is deleted, nothing is routed. build is not called when the open
//    failed.
// st.ReportFileName is left as it was on entry in every case; a builder
// that throws (ui::ProgramExit) leaves it so too, with the file deleted.
bool PrintReport(Station& st, const std::function<bool(std::FILE*)>& build);

// The destination menu: sends the finished report file `name` (without the
// "+", resolved as ReportFilePath does) to the screen, a printer or a disk
// file as often as the operator wants, and deletes it when the operator
// leaves the menu with Esc or cancels a copy with Esc. Opens and closes its
// own windows; the caller's screen is left as it was.
void ROUTE_FILE(Station& st, std::string_view name);

}  // namespace inv
