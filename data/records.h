// The thirteen record layouts and their keys. Each file has one struct whose
// members are named as its fields, and one FileDef that lists the fields
// (name, kind, place in the struct) and the keys. Generic code (storage,
// reports) works over the FileDef, so nothing is written per record.
//
// A default-constructed record is a cleared buffer: text blank, numbers 0.
// operator== compares whole records (the forms' "changed by another
// station" test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/fields.h"

namespace inv {

enum class FieldKind { kText, kLong, kDate, kDecimal, kReal };

struct FieldDef {
  const char* name;  // field name without prefix, also the column name
  FieldKind kind;
  size_t offset;  // offset of the member in the struct
  int width;      // text: characters; decimal: integer digits
  int decimals;   // decimal: decimal places
  int part_of;    // for a part of a group: index of the group field, else -1
};

struct KeyDef {
  const char* name;             // key name without prefix ("KEY", "CSTKEY")
  std::vector<int> components;  // indexes into FileDef::fields
  bool duplicates;              // true when several records may share a value
};

struct FileDef {
  const char* table;                       // file name without ".DAT"; also the SQL table name
  const char* prefix;                      // "CST"
  size_t record_size;                      // sizeof the struct
  std::vector<FieldDef> fields;            // stored fields and group parts, in order
  std::vector<KeyDef> keys;                // empty for the single-record files
  int FieldIndex(const char* name) const;  // -1 when absent
};

// Keys are named by their index in FileDef::keys.
using KeyId = int;

struct CSTRecord {
  Text<6> CD;
  Text<4> TYPE;
  Text<30> NAME;
  Text<35> CONM;
  Text<30> ADD1;
  Text<30> ADD2;
  Text<15> CITY;
  Text<2> STATE;
  Text<9> ZIP;  // the nine digits of a ZIP+4, without the hyphen
  Text<15> TERMS;
  Text<15> WRKPHONE;
  Text<15> HOMEPHONE;
  Text<60> REMARKS1;
  Text<60> REMARKS2;
  Decimal<7, 2> TOTSALES;
  Date LASTBGHTDT;
  Decimal<5, 2> LASTBGHTAMT;
  bool operator==(const CSTRecord&) const = default;
};
inline constexpr KeyId CST_KEY = 0, CST_TYPEKEY = 1;

struct INVRecord {
  int32_t INVNO = 0;
  Date DATE;
  Text<6> CSTCD;
  Text<6> SHPCD;
  Text<3> SALEPERSON;
  Text<20> CSTPURNO;
  Text<15> SHPVIA;
  Text<10> TERMS;
  Text<2> TAXCD;
  Decimal<5, 2> SHIPHAND;
  Decimal<9, 2> INVAMT;
  Decimal<9, 2> AMTPAID;
  Decimal<9, 2> AMTRET;
  Text<6> CHQNO;
  Decimal<9, 2> DEPOSIT;
  Text<60> REMARKS;
  bool operator==(const INVRecord&) const = default;
};
inline constexpr KeyId INV_NOKEY = 0, INV_CSTKEY = 1, INV_DATEKEY = 2, INV_TAXKEY = 3;

struct INIRecord {
  int32_t INVNO = 0;
  Text<70> NOTE;
  Text<20> ITMCDGRP;
  Decimal<7, 2> QTY;
  Decimal<6, 3> RATE;
  Decimal<3, 2> DISC;
  TextSlice PC() { return ITMCDGRP.slice(0, 2); }
  TextSlice SC() { return ITMCDGRP.slice(2, 2); }
  TextSlice ITMCD() { return ITMCDGRP.slice(4, 16); }
  bool operator==(const INIRecord&) const = default;
};
inline constexpr KeyId INI_INVNOKEY = 0, INI_ITMCDGRPKEY = 1;

struct ITMRecord {
  Text<20> CDGRP;
  Text<25> DESC1;
  Text<2> UNIT;
  Decimal<6, 3> RATE;
  TextSlice PC() { return CDGRP.slice(0, 2); }
  TextSlice SC() { return CDGRP.slice(2, 2); }
  TextSlice CD() { return CDGRP.slice(4, 16); }
  bool operator==(const ITMRecord&) const = default;
};
inline constexpr KeyId ITM_KEY = 0;

struct PRMRecord {
  Text<30> CONM;
  Text<30> ADD1;
  Text<15> CITY;
  Text<2> STATE;
  Text<10> ZIP;
  Text<15> PHONENO;
  int32_t INVNO = 0;
  int32_t RECDNO = 0;
  int32_t SRNO = 0;
  int32_t FIN_RATE = 0;
  Text<75> HEADER1, HEADER2, HEADER3, HEADER4, HEADER5;
  Text<75> FOOTER1, FOOTER2, FOOTER3, FOOTER4, FOOTER5, FOOTER6, FOOTER7, FOOTER8, FOOTER9;
  bool operator==(const PRMRecord&) const = default;
};

// Fills the header and footer lines of a new company setup from its
// particulars: name, address, "city   state zip", phone, and the standard
// warranty, finance-charge and signature lines.
void FillDefaultHeaderFooter(PRMRecord& p);

struct SLMRecord {
  Text<3> CD;
  Text<20> NM;
  double COMMISSION = 0;
  bool operator==(const SLMRecord&) const = default;
};
inline constexpr KeyId SLM_KEY = 0;

struct SRERecord {
  int32_t SRNO = 0;
  Date DT;
  Text<6> CSTCD;
  Text<2> TAXCD;
  int32_t INVNO = 0;
  Text<6> CHQNO;
  Text<50> REMARK;
  Decimal<9, 2> SREAMT;
  bool operator==(const SRERecord&) const = default;
};
inline constexpr KeyId SRE_KEY = 0, SRE_TAXKEY = 1, SRE_INVKEY = 2;

struct SLIRecord {
  int32_t SRNO = 0;
  Text<20> ITMCDGRP;
  Decimal<7, 2> QTY;
  Decimal<6, 3> RATE;
  Decimal<3, 2> DISC;
  TextSlice PC() { return ITMCDGRP.slice(0, 2); }
  TextSlice SC() { return ITMCDGRP.slice(2, 2); }
  TextSlice CD() { return ITMCDGRP.slice(4, 16); }
  bool operator==(const SLIRecord&) const = default;
};
inline constexpr KeyId SLI_KEY = 0;

struct RECRecord {
  int32_t RECDNO = 0;
  Date DT;
  Text<6> CSTCD;
  Decimal<7, 2> CHQAMT;
  Text<6> CHQNO;
  int32_t INVNO = 0;
  Decimal<9, 2> AMTRECD;
  Text<1> CHK_CASH;
  bool operator==(const RECRecord&) const = default;
};
inline constexpr KeyId REC_KEY = 0, REC_RECKEY1 = 1, REC_RECKEY2 = 2, REC_RECKEY3 = 3;

struct TAXRecord {
  Text<2> CD;
  Text<20> COUNTYNM;
  double TAXRATE = 0;
  bool operator==(const TAXRecord&) const = default;
};
inline constexpr KeyId TAX_KEY = 0;

struct CFGRecord {
  Text<1> LASTPNTR;
  Text<20> PNTRA;
  Text<4> PORTA;
  Text<20> PNTRB;
  Text<4> PORTB;
  Text<20> PNTRC;
  Text<4> PORTC;
  Text<20> PNTRD;
  Text<4> PORTD;
  bool operator==(const CFGRecord&) const = default;
};

// The 35 control sequences of a printer, as parts of HEX_GRP, in order.
struct PRNRecord {
  Text<20> ID;
  Text<410> HEX_GRP;
  // Part k (0-based) of HEX_GRP: SETUPX, FINISHUPX, PICAX, ... USR4_ENDX.
  TextSlice Control(int k);
  TextSlice SETUPX() { return Control(0); }
  TextSlice FINISHUPX() { return Control(1); }
  bool operator==(const PRNRecord&) const = default;
};
inline constexpr KeyId PRN_PNTR_KEY = 0;
// Names of the 35 parts of PRN:HEX_GRP, in order ("SETUPX" ... "USR4_ENDX").
extern const char* const kPrinterControlNames[35];

struct PORRecord {
  Text<4> NAME;
  bool operator==(const PORRecord&) const = default;
};
inline constexpr KeyId POR_PORT_KEY = 0;

// The file definitions, one per record type.
const FileDef& CSTDef();
const FileDef& INVDef();
const FileDef& INIDef();
const FileDef& ITMDef();
const FileDef& PRMDef();
const FileDef& SLMDef();
const FileDef& SREDef();
const FileDef& SLIDef();
const FileDef& RECDef();
const FileDef& TAXDef();
const FileDef& CFGDef();
const FileDef& PRNDef();
const FileDef& PORDef();

// All thirteen, in the order of the files above.
const std::vector<const FileDef*>& AllFiles();

// Maps a record type to its definition: DefOf<CSTRecord>().
template <class R>
const FileDef& DefOf();
template <>
inline const FileDef& DefOf<CSTRecord>() {
  return CSTDef();
}
template <>
inline const FileDef& DefOf<INVRecord>() {
  return INVDef();
}
template <>
inline const FileDef& DefOf<INIRecord>() {
  return INIDef();
}
template <>
inline const FileDef& DefOf<ITMRecord>() {
  return ITMDef();
}
template <>
inline const FileDef& DefOf<PRMRecord>() {
  return PRMDef();
}
template <>
inline const FileDef& DefOf<SLMRecord>() {
  return SLMDef();
}
template <>
inline const FileDef& DefOf<SRERecord>() {
  return SREDef();
}
template <>
inline const FileDef& DefOf<SLIRecord>() {
  return SLIDef();
}
template <>
inline const FileDef& DefOf<RECRecord>() {
  return RECDef();
}
template <>
inline const FileDef& DefOf<TAXRecord>() {
  return TAXDef();
}
template <>
inline const FileDef& DefOf<CFGRecord>() {
  return CFGDef();
}
template <>
inline const FileDef& DefOf<PRNRecord>() {
  return PRNDef();
}
template <>
inline const FileDef& DefOf<PORRecord>() {
  return PORDef();
}

}  // namespace inv
