// The thirteen record buffers of one station and its files bound to them,
// on the station's own connection to the data directory. The program's
// Station builds on it; tools such as the data generator use it alone.
#pragma once

#include <filesystem>
#include <vector>

#include "data/record_manager.h"
#include "data/records.h"

namespace inv {

struct DataFiles {
  // Opens the connection to the data (see Database for its errors); the
  // files are bound but not opened.
  explicit DataFiles(const DataSource& data) : db(data) {}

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

  // The thirteen files in the order of the record definitions.
  std::vector<FileBase*> files() {
    return {&CSTMST,  &INVOICE, &INVITM, &ITMMST,  &PRMMST,  &SLSMST, &SRETURN,
            &SRETITM, &RECD,    &TAXMST, &QV5CNFG, &QV5PNTR, &QV5PORT};
  }
  // The ten application files in the order start-up opens them.
  std::vector<FileBase*> application_files() {
    return {&PRMMST,  &TAXMST, &SLSMST,  &CSTMST,  &ITMMST,
            &INVOICE, &INVITM, &SRETURN, &SRETITM, &RECD};
  }
  // Opens every file for shared use, creating the missing ones (what
  // start-up does, without its screens); for tests and tools. Returns 0 or
  // the first error.
  int open_all() {
    for (FileBase* f : files()) {
      int rc = f->open();
      if (rc == kFileNotFound) {
        f->create();
        rc = f->open();
      }
      if (rc != kOk) return rc;
    }
    return kOk;
  }
};

}  // namespace inv
