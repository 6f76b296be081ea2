// A station: everything one running program shares between its procedures.
// The record buffers, the open files bound to them, RecordAction and the
// other globals, and the console. Every procedure takes the station:
//
//   void CSTTBL(Station& st);   // st.CST.CD, st.CSTMST.next(), st.console
//
// Two Station objects on one data directory are two stations, as two
// operators at two terminals would be.
//
// Screens call the printouts (documents and reports) through the station's
// table of printouts, which the program fills in at start (app/): a screen
// never includes the printing folders, which sit above it because they read
// what the screens write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "data/data_files.h"
#include "ui/console.h"
#include "ui/record_action.h"

namespace inv {

struct Station;
using Procedure = std::function<void(Station&)>;

// The printouts a screen may call. One left empty shows that it is not
// available yet.
struct Printouts {
  // Documents: the invoice, the packing slip, the ship-to label, the sales
  // return.
  Procedure INVPRT, PCKSLP, BILLTO, SLSRTNPRT;
  // Reports called from tables and forms: receivables by invoice number and
  // by customer, the code lists, the item labels, the mailing list menu.
  Procedure ARINVNO, ARCSTCD, CSTPRT, SLSPRT, TAXPRT, ITMLABELREP, CSTMAILMNU;
};

// A directory of the station's own for its report file, so that two
// stations started in one working directory never write into each other's
// report. Made (mkdtemp under $TMPDIR, else /tmp, as
// "invoice-station-XXXXXX") at the first path() and removed with
// everything in it when the object goes. It holds a lock file locked while
// the station lives; making one first removes the directories of this
// user's stations that ended without removing theirs (killed, crashed).
class PrivateDirectory {
 public:
  PrivateDirectory() = default;
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  // The directory, made at the first call; throws std::system_error when it
  // cannot be made.
  const std::filesystem::path& path();

 private:
  std::filesystem::path path_;
  int lock_fd_ = -1;
};

// Runs a printout of the table, or says that `what` is not available yet
// when it is empty.
void CallPrintout(Station& st, const Procedure& printout, std::string_view what);

struct Station : DataFiles {
  Station(const DataSource& data, ui::Console& console) : DataFiles(data), console(console) {}

  ui::Console& console;

  // 0 done or chosen, 1 add, 2 change, 3 delete, 4 look-up.
  int16_t RecordAction = 0;
  Text<30> StatusMessage;
  bool NewInvoicePending = false;
  Text<30> ReportFileName;
  Text<20> CurrentPrinter;
  Text<4> CurrentPort;
  // Where the report file named by ReportFileName lies (routing/printing.h).
  PrivateDirectory report_dir;

  Printouts printouts;
};

}  // namespace inv
