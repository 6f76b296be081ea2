// A station: everything one running program shares between its procedures.
// The record buffers, the open files bound to them, RecordAction and the
// other globals, and the console. Every procedure takes the station:
//
//   void CSTTBL(Station& st);   // st.CST.CD, st.CSTMST.next(), st.console
//
// Two Station objects on one data directory are two stations, as two
// operators at two terminals would be.
#pragma once

#include <cstdint>
#include <filesystem>

#include "data/data_files.h"
#include "ui/console.h"

namespace inv {

struct Station : DataFiles {
  Station(const std::filesystem::path& data_dir, ui::Console& console)
      : DataFiles(data_dir), console(console) {}

  ui::Console& console;

  // 0 done or chosen, 1 add, 2 change, 3 delete, 4 look-up.
  int16_t RecordAction = 0;
  Text<30> StatusMessage;
  bool NewInvoicePending = false;
  Text<30> ReportFileName;
  Text<20> CurrentPrinter;
  Text<4> CurrentPort;
};

// RecordAction values.
enum : int16_t { kDone = 0, kAdd = 1, kChange = 2, kDelete = 3, kLookup = 4 };

}  // namespace inv
