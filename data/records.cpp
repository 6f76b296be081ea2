// Field and key tables of the thirteen record files.
#include "data/records.h"

#include <cstring>
#include <string>

namespace inv {

// Describes thirteen record structs as data, so that generic code can find a field by name, offset
// and width without knowing the struct. Each definition is a function-local static, built on first
// call and then shared by reference; AllFiles gathers their addresses in one list. Keys refer to
// fields by position and callers refer to keys by position, so the order of both lists is part of
// the contract. The printer names here, the offsets in PRNRecord::Control and the parts in PRNDef
// describe the same 35 slices and have to stay in step.
const char* const kPrinterControlNames[35] = {
    "SETUPX",    "FINISHUPX",  "PICAX",      "ELITEX",    "COND_BEGX", "COND_ENDX", "DBW_BEGX",
    "DBW_ENDX",  "SUPER_BEGX", "SUPER_ENDX", "SUB_BEGX",  "SUB_ENDX",  "ENH_BEGX",  "ENH_ENDX",
    "EMP_BEGX",  "EMP_ENDX",   "ITA_BEGX",   "ITA_ENDX",  "UTLX",      "NLQX",      "HSDX",
    "UND_BEGX",  "UND_ENDX",   "CHR1X",      "CHR2X",     "CHR3X",     "CHR4X",     "USR1_BEGX",
    "USR1_ENDX", "USR2_BEGX",  "USR2_ENDX",  "USR3_BEGX", "USR3_ENDX", "USR4_BEGX", "USR4_ENDX"};

// Returns a slice of HEX_GRP itself, located through a table of start offsets. The index is not
// checked: k must be 0 to 34, matching the positions in kPrinterControlNames.
TextSlice PRNRecord::Control(int k) {
  // There are 36 entries for 35 parts. The last one, 410, is the end of the group and lets the
  // final part get its length the same way as the others.
  static const int kOffsets[36] = {0,   40,  80,  90,  100, 110, 120, 130, 140, 150, 160, 170,
                                   180, 190, 200, 210, 220, 230, 240, 250, 260, 270, 280, 290,
                                   300, 310, 320, 330, 340, 350, 360, 370, 380, 390, 400, 410};
  // The length is the distance to the next start. For k = 1 that is 80 - 40 = 40 characters from
  // offset 40; for k = 34 it is 410 - 400 = 10 characters from offset 400.
  return HEX_GRP.slice(kOffsets[k], kOffsets[k + 1] - kOffsets[k]);
}

// Overwrites the lines it sets, so the company particulars must be in p before the call and any
// edited text in those lines is lost. HEADER5 and FOOTER6 are not touched: they are blank in a new
// record but keep their old text in a reused one.
void FillDefaultHeaderFooter(PRMRecord& p) {
  p.HEADER1 = p.CONM.str();
  p.HEADER2 = p.ADD1.str();
  // Even with all three parts at full width this is 15 + 3 + 2 + 1 + 10 = 31 characters, well
  // inside the 75 of a header line.
  p.HEADER3 = p.CITY.str() + "   " + p.STATE.str() + " " + p.ZIP.str();
  p.HEADER4 = p.PHONENO.str();
  // The sentence runs on into FOOTER2, so the two lines have to be changed together.
  p.FOOTER1 = "WARRANTY : Unless  otherwise  noted  all items carry a 90 day";
  p.FOOTER2 = "carry-in service warranty.";
  p.FOOTER3 = "";
  // The 2% is fixed text and is not taken from FIN_RATE; a change to that field does not alter
  // this line. The sentence ends in FOOTER5.
  p.FOOTER4 = "A Finance Charge of 2% per month for balances outstanding";
  p.FOOTER5 = "over 30 days will be applied. ";
  // The rule is 75 dashes because that is the declared width of a footer line; change the two
  // together.
  p.FOOTER7 = std::string(75, '-');
  p.FOOTER8 = "";
  p.FOOTER9 = "Date Received : -------------                       Signature:-------------";
}

// Scans the fields in order and returns the first exact, case-sensitive match. Group parts are
// entries of their own and are found too: in INIDef "ITMCD" gives 5, while its group "ITMCDGRP"
// gives 2. The result is the same kind of index that KeyDef::components and part_of hold.
int FileDef::FieldIndex(const char* name) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (std::strcmp(fields[i].name, name) == 0) return static_cast<int>(i);
  // Callers must test for -1 before using the result as an index into fields.
  return -1;
}

// The static is initialised once, on the first call, even if several threads arrive together. The
// reference stays valid until static objects are destroyed at program exit, so callers may keep
// it.
const FileDef& CSTDef() {
  // Key components are positions in the field list above them: TYPEKEY {1, 0} is TYPE, then CD.
  // Inserting a field before the end shifts those numbers, so the keys must be renumbered with it.
  // The key order must also match CST_KEY = 0 and CST_TYPEKEY = 1.
  static const FileDef def{
      "CSTMST",
      "CST",
      sizeof(CSTRecord),
      {
          {"CD", FieldKind::kText, offsetof(CSTRecord, CD), 6, 0, -1},
          {"TYPE", FieldKind::kText, offsetof(CSTRecord, TYPE), 4, 0, -1},
          {"NAME", FieldKind::kText, offsetof(CSTRecord, NAME), 30, 0, -1},
          {"CONM", FieldKind::kText, offsetof(CSTRecord, CONM), 35, 0, -1},
          {"ADD1", FieldKind::kText, offsetof(CSTRecord, ADD1), 30, 0, -1},
          {"ADD2", FieldKind::kText, offsetof(CSTRecord, ADD2), 30, 0, -1},
          {"CITY", FieldKind::kText, offsetof(CSTRecord, CITY), 15, 0, -1},
          {"STATE", FieldKind::kText, offsetof(CSTRecord, STATE), 2, 0, -1},
          {"ZIP", FieldKind::kText, offsetof(CSTRecord, ZIP), 9, 0, -1},
          {"TERMS", FieldKind::kText, offsetof(CSTRecord, TERMS), 15, 0, -1},
          {"WRKPHONE", FieldKind::kText, offsetof(CSTRecord, WRKPHONE), 15, 0, -1},
          {"HOMEPHONE", FieldKind::kText, offsetof(CSTRecord, HOMEPHONE), 15, 0, -1},
          {"REMARKS1", FieldKind::kText, offsetof(CSTRecord, REMARKS1), 60, 0, -1},
          {"REMARKS2", FieldKind::kText, offsetof(CSTRecord, REMARKS2), 60, 0, -1},
          {"TOTSALES", FieldKind::kDecimal, offsetof(CSTRecord, TOTSALES), 7, 2, -1},
          {"LASTBGHTDT", FieldKind::kDate, offsetof(CSTRecord, LASTBGHTDT), 0, 0, -1},
          {"LASTBGHTAMT", FieldKind::kDecimal, offsetof(CSTRecord, LASTBGHTAMT), 5, 2, -1},
      },
      {
          {"KEY", {0}, false},
          {"TYPEKEY", {1, 0}, true},
      }};
  return def;
}

// Only NOKEY is unique. CSTKEY {2, 0} orders by CSTCD and then INVNO, which keeps one customer's
// invoices together in number order; TAXKEY {8, 1} is TAXCD, then DATE.
const FileDef& INVDef() {
  // For decimals the two numbers must repeat the template arguments of the struct member: INVAMT
  // is Decimal<9, 2>, so it is listed as 9, 2, meaning nine digits before the point and two after.
  // Long and date fields carry 0, 0.
  static const FileDef def{
      "INVOICE",
      "INV",
      sizeof(INVRecord),
      {
          {"INVNO", FieldKind::kLong, offsetof(INVRecord, INVNO), 0, 0, -1},
          {"DATE", FieldKind::kDate, offsetof(INVRecord, DATE), 0, 0, -1},
          {"CSTCD", FieldKind::kText, offsetof(INVRecord, CSTCD), 6, 0, -1},
          {"SHPCD", FieldKind::kText, offsetof(INVRecord, SHPCD), 6, 0, -1},
          {"SALEPERSON", FieldKind::kText, offsetof(INVRecord, SALEPERSON), 3, 0, -1},
          {"CSTPURNO", FieldKind::kText, offsetof(INVRecord, CSTPURNO), 20, 0, -1},
          {"SHPVIA", FieldKind::kText, offsetof(INVRecord, SHPVIA), 15, 0, -1},
          {"TERMS", FieldKind::kText, offsetof(INVRecord, TERMS), 10, 0, -1},
          {"TAXCD", FieldKind::kText, offsetof(INVRecord, TAXCD), 2, 0, -1},
          {"SHIPHAND", FieldKind::kDecimal, offsetof(INVRecord, SHIPHAND), 5, 2, -1},
          {"INVAMT", FieldKind::kDecimal, offsetof(INVRecord, INVAMT), 9, 2, -1},
          {"AMTPAID", FieldKind::kDecimal, offsetof(INVRecord, AMTPAID), 9, 2, -1},
          {"AMTRET", FieldKind::kDecimal, offsetof(INVRecord, AMTRET), 9, 2, -1},
          {"CHQNO", FieldKind::kText, offsetof(INVRecord, CHQNO), 6, 0, -1},
          {"DEPOSIT", FieldKind::kDecimal, offsetof(INVRecord, DEPOSIT), 9, 2, -1},
          {"REMARKS", FieldKind::kText, offsetof(INVRecord, REMARKS), 60, 0, -1},
      },
      {
          {"NOKEY", {0}, false},
          {"CSTKEY", {2, 0}, true},
          {"DATEKEY", {1}, true},
          {"TAXKEY", {8, 1}, true},
      }};
  return def;
}

// Both keys allow duplicates, so many lines can share one INVNO and no key here identifies a
// single line.
const FileDef& INIDef() {
  // ITMCDGRP is stored once, and PC, SC and ITMCD are views into the same bytes: 2 + 2 + 16 = 20
  // characters at offsets 0, 2 and 4. Their part_of is 2, the position of ITMCDGRP. Code that
  // walks the fields must skip entries with part_of other than -1 or it will handle those bytes
  // twice.
  static const FileDef def{
      "INVITM",
      "INI",
      sizeof(INIRecord),
      {
          {"INVNO", FieldKind::kLong, offsetof(INIRecord, INVNO), 0, 0, -1},
          {"NOTE", FieldKind::kText, offsetof(INIRecord, NOTE), 70, 0, -1},
          {"ITMCDGRP", FieldKind::kText, offsetof(INIRecord, ITMCDGRP), 20, 0, -1},
          {"PC", FieldKind::kText, offsetof(INIRecord, ITMCDGRP) + 0, 2, 0, 2},
          {"SC", FieldKind::kText, offsetof(INIRecord, ITMCDGRP) + 2, 2, 0, 2},
          {"ITMCD", FieldKind::kText, offsetof(INIRecord, ITMCDGRP) + 4, 16, 0, 2},
          {"QTY", FieldKind::kDecimal, offsetof(INIRecord, QTY), 7, 2, -1},
          {"RATE", FieldKind::kDecimal, offsetof(INIRecord, RATE), 6, 3, -1},
          {"DISC", FieldKind::kDecimal, offsetof(INIRecord, DISC), 3, 2, -1},
      },
      {
          {"INVNOKEY", {0}, true},
          {"ITMCDGRPKEY", {2}, true},
      }};
  return def;
}

// The unique key is the whole 20-character group, so the same CD may occur again under another PC
// or SC.
const FileDef& ITMDef() {
  // The group is the first field here, so its parts carry part_of 0. The test for a plain field is
  // therefore -1, not zero.
  static const FileDef def{"ITMMST",
                           "ITM",
                           sizeof(ITMRecord),
                           {
                               {"CDGRP", FieldKind::kText, offsetof(ITMRecord, CDGRP), 20, 0, -1},
                               {"PC", FieldKind::kText, offsetof(ITMRecord, CDGRP) + 0, 2, 0, 0},
                               {"SC", FieldKind::kText, offsetof(ITMRecord, CDGRP) + 2, 2, 0, 0},
                               {"CD", FieldKind::kText, offsetof(ITMRecord, CDGRP) + 4, 16, 0, 0},
                               {"DESC1", FieldKind::kText, offsetof(ITMRecord, DESC1), 25, 0, -1},
                               {"UNIT", FieldKind::kText, offsetof(ITMRecord, UNIT), 2, 0, -1},
                               {"RATE", FieldKind::kDecimal, offsetof(ITMRecord, RATE), 6, 3, -1},
                           },
                           {
                               {"KEY", {0}, false},
                           }};
  return def;
}

// The key list is empty, so code that takes the first key of a definition must check for that
// before it handles this one.
const FileDef& PRMDef() {
  static const FileDef def{
      "PRMMST",
      "PRM",
      sizeof(PRMRecord),
      {
          {"CONM", FieldKind::kText, offsetof(PRMRecord, CONM), 30, 0, -1},
          {"ADD1", FieldKind::kText, offsetof(PRMRecord, ADD1), 30, 0, -1},
          {"CITY", FieldKind::kText, offsetof(PRMRecord, CITY), 15, 0, -1},
          {"STATE", FieldKind::kText, offsetof(PRMRecord, STATE), 2, 0, -1},
          {"ZIP", FieldKind::kText, offsetof(PRMRecord, ZIP), 10, 0, -1},
          {"PHONENO", FieldKind::kText, offsetof(PRMRecord, PHONENO), 15, 0, -1},
          {"INVNO", FieldKind::kLong, offsetof(PRMRecord, INVNO), 0, 0, -1},
          {"RECDNO", FieldKind::kLong, offsetof(PRMRecord, RECDNO), 0, 0, -1},
          {"SRNO", FieldKind::kLong, offsetof(PRMRecord, SRNO), 0, 0, -1},
          {"FIN_RATE", FieldKind::kLong, offsetof(PRMRecord, FIN_RATE), 0, 0, -1},
          {"HEADER1", FieldKind::kText, offsetof(PRMRecord, HEADER1), 75, 0, -1},
          {"HEADER2", FieldKind::kText, offsetof(PRMRecord, HEADER2), 75, 0, -1},
          {"HEADER3", FieldKind::kText, offsetof(PRMRecord, HEADER3), 75, 0, -1},
          {"HEADER4", FieldKind::kText, offsetof(PRMRecord, HEADER4), 75, 0, -1},
          {"HEADER5", FieldKind::kText, offsetof(PRMRecord, HEADER5), 75, 0, -1},
          {"FOOTER1", FieldKind::kText, offsetof(PRMRecord, FOOTER1), 75, 0, -1},
          {"FOOTER2", FieldKind::kText, offsetof(PRMRecord, FOOTER2), 75, 0, -1},
          {"FOOTER3", FieldKind::kText, offsetof(PRMRecord, FOOTER3), 75, 0, -1},
          {"FOOTER4", FieldKind::kText, offsetof(PRMRecord, FOOTER4), 75, 0, -1},
          {"FOOTER5", FieldKind::kText, offsetof(PRMRecord, FOOTER5), 75, 0, -1},
          {"FOOTER6", FieldKind::kText, offsetof(PRMRecord, FOOTER6), 75, 0, -1},
          {"FOOTER7", FieldKind::kText, offsetof(PRMRecord, FOOTER7), 75, 0, -1},
          {"FOOTER8", FieldKind::kText, offsetof(PRMRecord, FOOTER8), 75, 0, -1},
          {"FOOTER9", FieldKind::kText, offsetof(PRMRecord, FOOTER9), 75, 0, -1},
      },
      {}};
  return def;
}

// CD alone identifies a record. COMMISSION is a double in the struct, hence kReal with no width or
// decimals.
const FileDef& SLMDef() {
  static const FileDef def{
      "SLSMST",
      "SLM",
      sizeof(SLMRecord),
      {
          {"CD", FieldKind::kText, offsetof(SLMRecord, CD), 3, 0, -1},
          {"NM", FieldKind::kText, offsetof(SLMRecord, NM), 20, 0, -1},
          {"COMMISSION", FieldKind::kReal, offsetof(SLMRecord, COMMISSION), 0, 0, -1},
      },
      {
          {"KEY", {0}, false},
      }};
  return def;
}

// INVKEY is declared without duplicates, so two returns may not carry the same INVNO. TAXKEY {3,
// 1} is TAXCD, then DT, the same pattern as the invoice TAXKEY.
const FileDef& SREDef() {
  static const FileDef def{
      "SRETURN",
      "SRE",
      sizeof(SRERecord),
      {
          {"SRNO", FieldKind::kLong, offsetof(SRERecord, SRNO), 0, 0, -1},
          {"DT", FieldKind::kDate, offsetof(SRERecord, DT), 0, 0, -1},
          {"CSTCD", FieldKind::kText, offsetof(SRERecord, CSTCD), 6, 0, -1},
          {"TAXCD", FieldKind::kText, offsetof(SRERecord, TAXCD), 2, 0, -1},
          {"INVNO", FieldKind::kLong, offsetof(SRERecord, INVNO), 0, 0, -1},
          {"CHQNO", FieldKind::kText, offsetof(SRERecord, CHQNO), 6, 0, -1},
          {"REMARK", FieldKind::kText, offsetof(SRERecord, REMARK), 50, 0, -1},
          {"SREAMT", FieldKind::kDecimal, offsetof(SRERecord, SREAMT), 9, 2, -1},
      },
      {
          {"KEY", {0}, false},
          {"TAXKEY", {3, 1}, true},
          {"INVKEY", {4}, false},
      }};
  return def;
}

// The single key is SRNO with duplicates, which lets one return own several item lines.
const FileDef& SLIDef() {
  // The group has the layout used in INIDef, but it stands at position 1 because there is no NOTE
  // field before it, so part_of is 1. The last part is called CD here and ITMCD there, which
  // matters when looking it up by name.
  static const FileDef def{
      "SRETITM",
      "SLI",
      sizeof(SLIRecord),
      {
          {"SRNO", FieldKind::kLong, offsetof(SLIRecord, SRNO), 0, 0, -1},
          {"ITMCDGRP", FieldKind::kText, offsetof(SLIRecord, ITMCDGRP), 20, 0, -1},
          {"PC", FieldKind::kText, offsetof(SLIRecord, ITMCDGRP) + 0, 2, 0, 1},
          {"SC", FieldKind::kText, offsetof(SLIRecord, ITMCDGRP) + 2, 2, 0, 1},
          {"CD", FieldKind::kText, offsetof(SLIRecord, ITMCDGRP) + 4, 16, 0, 1},
          {"QTY", FieldKind::kDecimal, offsetof(SLIRecord, QTY), 7, 2, -1},
          {"RATE", FieldKind::kDecimal, offsetof(SLIRecord, RATE), 6, 3, -1},
          {"DISC", FieldKind::kDecimal, offsetof(SLIRecord, DISC), 3, 2, -1},
      },
      {
          {"KEY", {0}, true},
      }};
  return def;
}

// RECKEY1 {5} allows duplicates, so several receipts can be entered against one INVNO. RECKEY2 {2,
// 5} is CSTCD, then INVNO, and RECKEY3 {1, 7} is DT, then CHK_CASH.
const FileDef& RECDef() {
  static const FileDef def{
      "RECD",
      "REC",
      sizeof(RECRecord),
      {
          {"RECDNO", FieldKind::kLong, offsetof(RECRecord, RECDNO), 0, 0, -1},
          {"DT", FieldKind::kDate, offsetof(RECRecord, DT), 0, 0, -1},
          {"CSTCD", FieldKind::kText, offsetof(RECRecord, CSTCD), 6, 0, -1},
          {"CHQAMT", FieldKind::kDecimal, offsetof(RECRecord, CHQAMT), 7, 2, -1},
          {"CHQNO", FieldKind::kText, offsetof(RECRecord, CHQNO), 6, 0, -1},
          {"INVNO", FieldKind::kLong, offsetof(RECRecord, INVNO), 0, 0, -1},
          {"AMTRECD", FieldKind::kDecimal, offsetof(RECRecord, AMTRECD), 9, 2, -1},
          {"CHK_CASH", FieldKind::kText, offsetof(RECRecord, CHK_CASH), 1, 0, -1},
      },
      {
          {"KEY", {0}, false},
          {"RECKEY1", {5}, true},
          {"RECKEY2", {2, 5}, true},
          {"RECKEY3", {1, 7}, true},
      }};
  return def;
}

const FileDef& TAXDef() {
  static const FileDef def{
      "TAXMST",
      "TAX",
      sizeof(TAXRecord),
      {
          {"CD", FieldKind::kText, offsetof(TAXRecord, CD), 2, 0, -1},
          {"COUNTYNM", FieldKind::kText, offsetof(TAXRecord, COUNTYNM), 20, 0, -1},
          {"TAXRATE", FieldKind::kReal, offsetof(TAXRecord, TAXRATE), 0, 0, -1},
      },
      {
          {"KEY", {0}, false},
      }};
  return def;
}

// Has no keys, like PRMDef. The PNTRA to PNTRD fields are 20 wide, as is ID in PRNRecord, and
// PORTA to PORTD are 4 wide, as is NAME in PORRecord; keep these widths equal if one changes.
const FileDef& CFGDef() {
  static const FileDef def{
      "QV5CNFG",
      "CFG",
      sizeof(CFGRecord),
      {
          {"LASTPNTR", FieldKind::kText, offsetof(CFGRecord, LASTPNTR), 1, 0, -1},
          {"PNTRA", FieldKind::kText, offsetof(CFGRecord, PNTRA), 20, 0, -1},
          {"PORTA", FieldKind::kText, offsetof(CFGRecord, PORTA), 4, 0, -1},
          {"PNTRB", FieldKind::kText, offsetof(CFGRecord, PNTRB), 20, 0, -1},
          {"PORTB", FieldKind::kText, offsetof(CFGRecord, PORTB), 4, 0, -1},
          {"PNTRC", FieldKind::kText, offsetof(CFGRecord, PNTRC), 20, 0, -1},
          {"PORTC", FieldKind::kText, offsetof(CFGRecord, PORTC), 4, 0, -1},
          {"PNTRD", FieldKind::kText, offsetof(CFGRecord, PNTRD), 20, 0, -1},
          {"PORTD", FieldKind::kText, offsetof(CFGRecord, PORTD), 4, 0, -1},
      },
      {}};
  return def;
}

// Control part k is field k + 2, since ID and HEX_GRP come first: SETUPX (k = 0) is field 2 and
// USR4_ENDX (k = 34) is field 36.
const FileDef& PRNDef() {
  // The offsets and widths repeat the table in PRNRecord::Control. The first two parts take 40
  // characters each and the other 33 take 10, which gives 80 + 330 = 410, the full width of
  // HEX_GRP. Resizing one part moves the parts after it in both places.
  static const FileDef def{
      "QV5PNTR",
      "PRN",
      sizeof(PRNRecord),
      {
          {"ID", FieldKind::kText, offsetof(PRNRecord, ID), 20, 0, -1},
          {"HEX_GRP", FieldKind::kText, offsetof(PRNRecord, HEX_GRP), 410, 0, -1},
          {"SETUPX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 0, 40, 0, 1},
          {"FINISHUPX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 40, 40, 0, 1},
          {"PICAX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 80, 10, 0, 1},
          {"ELITEX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 90, 10, 0, 1},
          {"COND_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 100, 10, 0, 1},
          {"COND_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 110, 10, 0, 1},
          {"DBW_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 120, 10, 0, 1},
          {"DBW_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 130, 10, 0, 1},
          {"SUPER_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 140, 10, 0, 1},
          {"SUPER_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 150, 10, 0, 1},
          {"SUB_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 160, 10, 0, 1},
          {"SUB_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 170, 10, 0, 1},
          {"ENH_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 180, 10, 0, 1},
          {"ENH_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 190, 10, 0, 1},
          {"EMP_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 200, 10, 0, 1},
          {"EMP_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 210, 10, 0, 1},
          {"ITA_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 220, 10, 0, 1},
          {"ITA_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 230, 10, 0, 1},
          {"UTLX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 240, 10, 0, 1},
          {"NLQX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 250, 10, 0, 1},
          {"HSDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 260, 10, 0, 1},
          {"UND_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 270, 10, 0, 1},
          {"UND_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 280, 10, 0, 1},
          {"CHR1X", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 290, 10, 0, 1},
          {"CHR2X", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 300, 10, 0, 1},
          {"CHR3X", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 310, 10, 0, 1},
          {"CHR4X", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 320, 10, 0, 1},
          {"USR1_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 330, 10, 0, 1},
          {"USR1_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 340, 10, 0, 1},
          {"USR2_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 350, 10, 0, 1},
          {"USR2_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 360, 10, 0, 1},
          {"USR3_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 370, 10, 0, 1},
          {"USR3_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 380, 10, 0, 1},
          {"USR4_BEGX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 390, 10, 0, 1},
          {"USR4_ENDX", FieldKind::kText, offsetof(PRNRecord, HEX_GRP) + 400, 10, 0, 1},
      },
      {
          {"PNTR_KEY", {0}, false},
      }};
  return def;
}

// The only field is also the unique key, so a record says no more than that the name exists.
const FileDef& PORDef() {
  static const FileDef def{"QV5PORT",
                           "POR",
                           sizeof(PORRecord),
                           {
                               {"NAME", FieldKind::kText, offsetof(PORRecord, NAME), 4, 0, -1},
                           },
                           {
                               {"PORT_KEY", {0}, false},
                           }};
  return def;
}

// The first call builds whichever definitions do not exist yet. The list holds plain pointers to
// their statics, so callers must not delete them.
const std::vector<const FileDef*>& AllFiles() {
  // A new record type needs an entry here as well as its own definition function and DefOf
  // specialisation; without the entry, code that loops over this list does not see it.
  static const std::vector<const FileDef*> all = {
      &CSTDef(), &INVDef(), &INIDef(), &ITMDef(), &PRMDef(), &SLMDef(), &SREDef(),
      &SLIDef(), &RECDef(), &TAXDef(), &CFGDef(), &PRNDef(), &PORDef()};
  return all;
}

}  // namespace inv
