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
#include <vector>

#include "data/record_manager.h"
#include "data/records.h"
#include "ui/console.h"

namespace inv {

struct Station {
  Station(const std::filesystem::path& data_dir, ui::Console& console);

  ui::Console& console;
  Database db;

  // Record buffers, one per file.
  CSTRecord CST;
  INVRecord INV;
  INIRecord INI;
  ITMRecord ITM;
  PRMRecord PRM;
  SLMRecord SLM;
  SRERecord SRE;
  SLIRecord SLI;
  RECRecord REC;
  TAXRecord TAX;
  CFGRecord CFG;
  PRNRecord PRN;
  PORRecord POR;

  // The files, named as the data files without ".DAT".
  RecordFile<CSTRecord> CSTMST{db, CST};
  RecordFile<INVRecord> INVOICE{db, INV};
  RecordFile<INIRecord> INVITM{db, INI};
  RecordFile<ITMRecord> ITMMST{db, ITM};
  RecordFile<PRMRecord> PRMMST{db, PRM};
  RecordFile<SLMRecord> SLSMST{db, SLM};
  RecordFile<SRERecord> SRETURN{db, SRE};
  RecordFile<SLIRecord> SRETITM{db, SLI};
  RecordFile<RECRecord> RECD{db, REC};
  RecordFile<TAXRecord> TAXMST{db, TAX};
  RecordFile<CFGRecord> QV5CNFG{db, CFG};
  RecordFile<PRNRecord> QV5PNTR{db, PRN};
  RecordFile<PORRecord> QV5PORT{db, POR};

  // 0 done or chosen, 1 add, 2 change, 3 delete, 4 look-up.
  int16_t RecordAction = 0;
  Text<30> StatusMessage;
  bool NewInvoicePending = false;
  Text<30> ReportFileName;
  Text<20> CurrentPrinter;
  Text<4> CurrentPort;

  // The thirteen files in the order of the record definitions.
  std::vector<FileBase*> files();
  // Opens every file for shared use, creating the missing ones (what
  // start-up does, without its screens); for tests and tools. Returns 0 or
  // the first error.
  int open_all();
};

// RecordAction values.
enum : int16_t { kDone = 0, kAdd = 1, kChange = 2, kDelete = 3, kLookup = 4 };

}  // namespace inv
