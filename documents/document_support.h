// What the documents share: keeping the caller's buffers, the look-ups
// that print blanks for a code not on file, and the company heading lines.
#pragma once

#include <string>
#include <string_view>

#include "data/records.h"
#include "reports/frame.h"
#include "station/station.h"

namespace inv::documents {

// Copies the buffers a document reads through and puts them back when it
// goes, so the calling screen finds its buffers as it left them.
class KeptBuffers {
 public:
  explicit KeptBuffers(Station& st)
      : st_(st),
        cst_(st.CST),
        itm_(st.ITM),
        slm_(st.SLM),
        tax_(st.TAX),
        prm_(st.PRM),
        ini_(st.INI),
        sli_(st.SLI) {}
  ~KeptBuffers() {
    st_.CST = cst_;
    st_.ITM = itm_;
    st_.SLM = slm_;
    st_.TAX = tax_;
    st_.PRM = prm_;
    st_.INI = ini_;
    st_.SLI = sli_;
  }
  KeptBuffers(const KeptBuffers&) = delete;
  KeptBuffers& operator=(const KeptBuffers&) = delete;

 private:
  Station& st_;
  CSTRecord cst_;
  ITMRecord itm_;
  SLMRecord slm_;
  TAXRecord tax_;
  PRMRecord prm_;
  INIRecord ini_;
  SLIRecord sli_;
};

// A look-up's outcome: true when found; false when the code is not on file
// (the caller prints blanks); a read error other than "not found" is handed
// to the build, which then stops and says so.
inline bool Found(reports::Build& b, bool got, FileBase& file) {
  if (got) return true;
  int e = file.db().last_error();
  if (e != kRecordNotFound && e != kRecordNotAvailable && e != kOk) b.read_failed(e);
  return false;
}

// The customer `code`; a blank record when it is not on file.
inline CSTRecord CustomerOf(Station& st, reports::Build& b, std::string_view code) {
  st.CST = CSTRecord();
  st.CST.CD = code;
  if (!Found(b, st.CSTMST.get(CST_KEY), st.CSTMST)) return CSTRecord();
  return st.CST;
}

// The item name of `code`; blanks when it is not on file.
inline Text<25> ItemNameOf(Station& st, reports::Build& b, std::string_view code) {
  st.ITM = ITMRecord();
  st.ITM.CDGRP = code;
  if (!Found(b, st.ITMMST.get(ITM_KEY), st.ITMMST)) return {};
  return st.ITM.DESC1;
}

// The salesperson's name; blanks when not on file.
inline Text<20> SalespersonOf(Station& st, reports::Build& b, std::string_view code) {
  st.SLM = SLMRecord();
  st.SLM.CD = code;
  if (!Found(b, st.SLSMST.get(SLM_KEY), st.SLSMST)) return {};
  return st.SLM.NM;
}

// The tax code's rate in percent; 0 when not on file.
inline double TaxRateOf(Station& st, reports::Build& b, std::string_view code) {
  st.TAX = TAXRecord();
  st.TAX.CD = code;
  if (!Found(b, st.TAXMST.get(TAX_KEY), st.TAXMST)) return 0;
  return st.TAX.TAXRATE;
}

// The company setup record 1 on file; a blank one when there is none.
inline PRMRecord CompanyOf(Station& st, reports::Build& b) {
  st.PRM = PRMRecord();
  if (!Found(b, st.PRMMST.get_number(1), st.PRMMST)) return PRMRecord();
  return st.PRM;
}

// A heading line as printed: trailing blanks removed, centred in 75, and
// the blanks after the text left off.
inline std::string CentredHeading(const Text<75>& line) {
  std::string s = ui::Centre(line.str(), 75);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// A customer's zip as printed (ZIP+4 with its hyphen), for 10 columns.
Text<10> PrintedZip(const CSTRecord& c);

}  // namespace inv::documents
