/*
 * Gives the invoice reports their record look-ups, their sums in whole cents and the windows that
 * ask for a range. Look-ups and sums read through the station's shared record buffers, so a call
 * overwrites what its buffer held. The two running sums keep their place in a file between calls:
 * start comes first, then sum once per invoice in ascending key order.
 */
#include "reports/invoice_report_parts.h"

#include "masters/masters.h"
#include "ui/picture.h"

namespace inv::reports {

int64_t Cents(double v) { return RoundHalfAway(v, 2); }

Block BlankLine() { return {{Line{}}, ""}; }
// n must not be negative, as the cast would turn -1 into a huge count.
Block BlankLines(int n) { return {std::vector<Line>(static_cast<size_t>(n)), ""}; }

bool Find(Build& b, FileBase& file, KeyId key) {
  if (file.get(key)) return true;
  int code = file.db().last_error();
  if (code != kRecordNotFound) b.read_failed(code);
  // Keeps the previous record's name or rate from being printed. The key fields go blank too, so a
  // caller that still needs the code keeps a copy.
  file.clear();
  return false;
}

void ReadCompany(Build& b, Station& st) {
  if (st.PRMMST.get_number(1)) return;
  int code = st.db.last_error();
  if (code != kRecordNotFound) b.read_failed(code);
  st.PRMMST.clear();
}

// Moves RECD to REC_RECKEY1 and reads past the invoice, so a caller walking RECD by another key
// must restore its place.
int64_t ReceiptsOf(Build& b, Station& st, int32_t invno) {
  st.REC.INVNO = invno;
  st.RECD.set_at(REC_RECKEY1);
  int64_t sum = 0;
  while (b.read(st.RECD) && st.REC.INVNO == invno) sum += st.REC.AMTRECD.units;
  return sum;
}

int64_t ReturnOf(Build& b, Station& st, int32_t invno) {
  st.SRE.INVNO = invno;
  return Find(b, st.SRETURN, SRE_INVKEY) ? st.SRE.SREAMT.units : 0;
}

void AlongInvoices::start(Build& b, int32_t from) {
  file_.clear();
  // invno_ refers to the buffer's own field, so this sets the key and must follow clear().
  invno_ = from;
  file_.set_at(key_);
  have_ = b.read(file_);
}

int64_t AlongInvoices::sum(Build& b, int32_t n) {
  while (have_ && invno_ < n) have_ = b.read(file_);
  int64_t s = 0;
  // Stops with the first record past n still in the buffer for the next call: with records of 5, 5
  // and 8, sum(5) adds two, sum(6) gives 0 and sum(8) adds the third.
  while (have_ && invno_ == n) {
    s += cents_();
    have_ = b.read(file_);
  }
  return s;
}

void ReceiptsAlongCustomers::start(Build& b, std::string_view from) {
  st_.RECD.clear();
  st_.REC.CSTCD = from;
  st_.RECD.set_at(REC_RECKEY2);
  have_ = b.read(st_.RECD);
}

int64_t ReceiptsAlongCustomers::sum(Build& b) {
  const INVRecord& i = st_.INV;
  RECRecord& r = st_.REC;
  auto before = [&] {
    int c = CompareCodes(r.CSTCD.raw(), i.CSTCD.raw());
    return c < 0 || (c == 0 && r.INVNO < i.INVNO);
  };
  while (have_ && before()) have_ = b.read(st_.RECD);
  int64_t s = 0;
  while (have_ && r.INVNO == i.INVNO && CompareCodes(r.CSTCD.raw(), i.CSTCD.raw()) == 0) {
    s += r.AMTRECD.units;
    have_ = b.read(st_.RECD);
  }
  // A receipt of 2.50 filed under another customer leaves s at 0 against 250 cents paid, so the
  // look-up by number follows.
  if (s == i.AMTPAID.units) return s;
  // Somewhere else too: every receipt of the invoice, by its number. The
  // receipt in the buffer, the next one in customer order, is read again
  // afterwards.
  const RECRecord next = r;
  const bool had = have_;
  s = ReceiptsOf(b, st_, i.INVNO);
  if (had) {
    r = next;
    st_.RECD.set_at(REC_RECKEY2);
    have_ = b.read(st_.RECD);
  }
  return s;
}

bool AskInvoiceNumbers(Station& st, int32_t& start, int32_t& end) {
  RangeDef range;
  range.rows = 3;
  range.cols = 62;
  range.texts = {{2, 2, "Give Starting Invoice No:"}, {2, 34, "And Ending Invoice No:"}};
  range.start = {2, 27, ui::Bind(start), ui::Picture::Number(6, 0), "STINVNO", {}};
  range.end = {2, 56, ui::Bind(end), ui::Picture::Number(6, 0), "ENDINVNO", {}};
  // Equal numbers pass: 1003 to 1003 lists one invoice, while 1005 to 1001 is refused.
  range.end_before_start = [&] { return end < start; };
  range.beeps = 2;
  return AskRange(st, range);
}

namespace {

// The lambdas hold code by reference, so it must outlive the returned check.
std::function<bool()> CustomerCheck(Station& st, Text<6>& code) {
  return LookUpCheck(
      st, st.CSTMST, CST_KEY, [&st, &code] { st.CST.CD = code.raw(); }, CSTTBL,
      [&st, &code] { code = st.CST.CD.raw(); });
}

}  // namespace

bool AskCustomerCodes(Station& st, const CodeWindow& w, Text<6>& start, Text<6>& end) {
  RangeDef range;
  range.rows = 3;
  range.cols = w.cols;
  range.texts = {{2, w.text1_col, w.text1}, {2, w.text2_col, w.text2}};
  range.start = {
      2, w.entry1_col, ui::Bind(start), ui::Picture::Upper(6), w.help1, CustomerCheck(st, start)};
  range.end = {2,       w.entry2_col,          ui::Bind(end), ui::Picture::Upper(6),
               w.help2, CustomerCheck(st, end)};
  range.end_before_start = [&] { return CompareCodes(end.raw(), start.raw()) < 0; };
  range.beeps = 2;
  return AskRange(st, range);
}

bool AskDates(Station& st, const DateWindow& w, Date& start, Date& end) {
  RangeDef range;
  range.rows = 3;
  range.cols = w.cols;
  range.texts = {{2, w.text1_col, w.text1}, {2, w.text2_col, w.text2}};
  range.start = {2, w.entry1_col, ui::Bind(start), ui::Picture::DatePic(), w.help1, {}};
  range.end = {2, w.entry2_col, ui::Bind(end), ui::Picture::DatePic(), w.help2, {}};
  range.end_before_start = [&] { return end.day < start.day; };
  range.beeps = 2;
  return AskRange(st, range);
}

// Only the first character decides, and only as a capital: "k" gives a blank.
std::string ModeText(const RECRecord& r) {
  switch (r.CHK_CASH.c[0]) {
    case 'C':
      return "CASH";
    case 'G':
      return "CHARGE";
    case 'K':
      return r.CHQNO.str();
    default:
      return "";
  }
}

}  // namespace inv::reports
