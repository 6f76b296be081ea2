/*
 * Prints reports from the item, customer, tax and salesperson files: a price list, item labels,
 * mailing lists and plain code lists. A report over a range first asks for its start and end, and
 * goes no further if AskRange returns false. The page and detail blocks are then built once, and
 * BuildReport runs a callback that positions the file, reads record after record and prints.
 * Reads, range tests and printing share the record buffers in Station, so the order of these steps
 * matters. A callback returns false when the run was cancelled.
 */
#include "reports/master_reports.h"

#include <string>

#include "masters/masters.h"
#include "reports/frame.h"
#include "reports/report.h"
#include "ui/picture.h"
#include "ui/window.h"

namespace inv {

using reports::BareReturn;
using reports::Block;
using reports::Build;
using reports::BuildReport;
using reports::CompareCodes;
using reports::Dashes;
using reports::Dat;
using reports::Layout;
using reports::Line;
using reports::Num;
using reports::PageNo;
using reports::RangeDef;
using reports::Str;
using reports::Txt;
using ui::Picture;

namespace {

Block BlankLine() { return {{Line{}}, ""}; }
// BlankLines(3) gives a block of three empty lines. n must not be negative, since the cast to
// size_t would turn -1 into a huge count.
Block BlankLines(int n) { return {std::vector<Line>(static_cast<size_t>(n)), ""}; }

// ---- Price list and item labels ---------------------------------------------

struct PriceListLayout {
  Layout page;
  Block blank = BlankLine();
  Block item;
};

// Builds the layout before any item is read, while PRCLST prints it after each read. The fields
// therefore have to refer to the buffers in st, not to values held at this moment.
PriceListLayout PriceList(Station& st, const Date& today) {
  PRMRecord& p = st.PRM;
  ITMRecord& i = st.ITM;
  PriceListLayout l;
  l.page.page_length = 46;
  l.page.header = {{
                       {},
                       {},
                       {Str(1, 30, p.CONM)},
                       {Str(1, 30, p.ADD1)},
                       {Str(1, 15, p.CITY), Str(17, 2, p.STATE), Str(20, 10, p.ZIP)},
                       {},
                       {},
                       {Txt(23, "[ PRICE  LIST  AS  ON  ["), Dat(48, today), Txt(57, "]")},
                       {},
                       {},
                       {Dashes(2, 78)},
                       {Txt(1,
                            "|    ITEM CODE              |       ITEM NAME        |  UNIT  |"
                            "     RATE       |")},
                       {Dashes(2, 78)},
                       {},
                       {},
                   },
                   ""};
  l.page.footer = {{{}, {Txt(35, "Page #:"), PageNo(43, 3)}}, "\f"};
  // The code is printed in three adjoining parts: columns 2-3, 4-5 and 6-21, so it reads as one
  // 20-character code. The empty second line spaces the items apart.
  l.item = {{{Str(2, 2, i.PC()), Str(4, 2, i.SC()), Str(6, 16, i.CD()), Str(29, 25, i.DESC1),
              Str(58, 2, i.UNIT), Num(66, 8, 3, i.RATE)},
             {}},
            ""};
  return l;
}

// True while the item in the buffer lies within the range up to `end`.
bool ItemWithin(Station& st, std::string_view end) {
  return CompareCodes(st.ITM.CDGRP.raw(), end) <= 0;
}

// A check of an item code entry: a code that is not an item opens the item
// table to choose one.
std::function<bool()> ItemCheck(Station& st, Text<20>& code) {
  return reports::LookUpCheck(
      st, st.ITMMST, ITM_KEY, [&st, &code] { st.ITM.CDGRP = code.raw(); }, ITMTBL,
      [&st, &code] { code = st.ITM.CDGRP.raw(); });
}

}  // namespace

void PRCLST(Station& st) {
  Text<20> start, end;
  RangeDef range;
  range.rows = 4;
  range.cols = 50;
  range.texts = {{2, 3, "Give Starting Item Code :"}, {3, 8, "Ending Item Code   :"}};
  range.start = {2, 29, ui::Bind(start), Picture::Upper(20), "STITCD", ItemCheck(st, start)};
  range.end = {3, 29, ui::Bind(end), Picture::Upper(20), "ENDITCD", ItemCheck(st, end)};
  // Captures both entries by reference, so each call compares what they hold at that time. Equal
  // codes pass, which allows a range of a single item.
  range.end_before_start = [&] { return CompareCodes(end.raw(), start.raw()) < 0; };
  range.beeps = 1;
  if (!reports::AskRange(st, range)) return;

  Date today = st.console.today();
  PriceListLayout l = PriceList(st, today);
  // The callback uses start, end and the layout by reference; they are locals of this function and
  // stay alive until BuildReport returns.
  BuildReport(st, l.page, [&](Build& b) {
    if (!st.PRMMST.get_number(1)) {
      // The error code is saved before clear() so that this call cannot affect it. A missing
      // record is tolerated and the list goes on, while any other error is reported through
      // read_failed.
      int code = st.db.last_error();
      st.PRMMST.clear();
      if (code != kRecordNotFound) b.read_failed(code);
    }
    // The start code has to be in the buffer before set_at, which takes its position from there.
    // The loop below tests the range only after a successful read, so it never judges a stale
    // item.
    st.ITM.CDGRP = start.raw();
    st.ITMMST.set_at(ITM_KEY);
    b.print(l.blank);
    while (b.read(st.ITMMST) && ItemWithin(st, end.raw())) b.print(l.item);
    if (b.cancelled()) return false;
    b.print(l.blank);
    b.print(l.blank);
    return true;
  });
}

void ITMLABELREP(Station& st) {
  Text<12> start, end;
  // Starts at 1, so one label per item is the value first offered. With 0 the items are still read
  // but no label is printed.
  int32_t times = 1;
  RangeDef range;
  range.rows = 5;
  range.cols = 57;
  range.texts = {{2, 6, "Give Starting Item Code :"},
                 {3, 6, "Give Ending Item Code   :"},
                 {4, 6, "Give No. of times label is to be printed  :"}};
  range.start = {2, 32, ui::Bind(start), Picture::Upper(20), "STITCD", {}};
  range.end = {3, 32, ui::Bind(end), Picture::Upper(20), "ENDITCD", {}};
  range.more = {{4, 50, ui::Bind(times), Picture::Number(2, 0), "NOTIME", {}}};
  range.end_before_start = [&] { return CompareCodes(end.raw(), start.raw()) < 0; };
  range.beeps = 1;
  if (!reports::AskRange(st, range)) return;

  ITMRecord& i = st.ITM;
  Layout page;
  page.page_length = 57;
  page.header = BlankLines(3);
  // Six lines make up a label: code, description, rate and three empty lines that keep it apart
  // from the next one.
  Block label = {{{Str(2, 20, i.CDGRP)}, {Str(2, 25, i.DESC1)}, {Num(2, 8, 3, i.RATE)}, {}, {}, {}},
                 ""};
  BuildReport(st, page, [&](Build& b) {
    st.ITMMST.clear();
    st.ITM.CDGRP = start.raw();
    st.ITMMST.set_at(ITM_KEY);
    while (b.read(st.ITMMST) && ItemWithin(st, end.raw()))
      for (int k = 0; k < times; ++k) b.print(label);
    return !b.cancelled();
  });
}

// ---- Mailing lists ------------------------------------------------------------

namespace {

// Holds one customer's address apart from the CST buffer. Two labels share a printed row, and
// reading the second customer overwrites the buffer that held the first.
struct Label {
  Text<30> name, add1, add2;
  Text<15> city;
  Text<2> state;
  Text<6> zip;
  void take(const CSTRecord& c) {
    name = c.NAME.raw();
    add1 = c.ADD1.raw();
    add2 = c.ADD2.raw();
    city = c.CITY.raw();
    state = c.STATE.raw();
    // The first 6 characters of the zip as printed. A ZIP+4 cut there
    // would end on its hyphen; the label shows the five digits without it.
    std::string z = ui::ZipText(c.ZIP.raw());
    // "12345-6789" is cut to "12345-" and then loses the hyphen, giving "12345". A plain "12345"
    // passes through unchanged, and the empty() test keeps back() from being called on an empty
    // string.
    if (z.size() > 6) z.resize(6);
    if (!z.empty() && z.back() == '-') z.pop_back();
    zip = z;
  }
};

struct MailingLayout {
  Layout page;
  Block pair;
};

// Takes the labels by reference while they are still empty. The caller fills these same two
// objects before each print, so they must not be replaced or go out of scope while the layout is
// in use.
MailingLayout Mailing(const Label& left, const Label& right, bool by_type) {
  MailingLayout l;
  l.page.page_length = 53;
  l.page.header = {{{},
                    {Txt(31, "C U S T O M E R S'")},
                    {},
                    {by_type ? Txt(23, "M  A  I  L  I  N  G     L  I  S  T")
                             : Txt(22, "M  A  I  L  I  N  G      L  I  S  T")}},
                   ""};
  l.page.footer = {{{}, {}, {Txt(35, "Page #:"), PageNo(42, 3)}}, ""};
  l.pair = {{{},
             {Str(10, 30, left.name), Str(50, 30, right.name)},
             {Str(10, 30, left.add1), Str(50, 30, right.add1)},
             {Str(10, 30, left.add2), Str(50, 30, right.add2)},
             {Str(10, 15, left.city), Str(26, 2, left.state), Str(29, 6, left.zip),
              Str(50, 15, right.city), Str(66, 2, right.state), Str(69, 6, right.zip)},
             {}},
            ""};
  return l;
}

// `position` sets the file to the first record and `within` tells whether the record just read
// still belongs to the range. This lets one loop serve both the code order and the type order.
bool MailingList(Station& st, bool by_type, const std::function<void()>& position,
                 const std::function<bool()>& within) {
  Label left, right;
  MailingLayout l = Mailing(left, right, by_type);
  return BuildReport(st, l.page, [&](Build& b) {
    position();
    b.print(BareReturn());
    // `more` means that a customer in range is waiting in the buffer. Because && stops at a failed
    // read, `within` is not asked about a record that was not read.
    bool more = b.read(st.CSTMST) && within();
    while (more) {
      left.take(st.CST);
      // Emptied for each pair, so an odd last customer does not get the previous right-hand label
      // beside it. Customers A, B, C print as A and B, then C with a blank.
      right = Label();
      more = b.read(st.CSTMST) && within();
      if (more) {
        right.take(st.CST);
        more = b.read(st.CSTMST) && within();
      }
      // By now the buffer may already hold the first customer of the next pair, which is why the
      // row prints from the labels and not from st.CST.
      b.print(l.pair);
    }
    if (b.cancelled()) return false;
    b.print(BareReturn());
    return true;
  });
}

std::function<bool()> CustomerCheck(Station& st, Text<6>& code) {
  return reports::LookUpCheck(
      st, st.CSTMST, CST_KEY, [&st, &code] { st.CST.CD = code.raw(); }, CSTTBL,
      [&st, &code] { code = st.CST.CD.raw(); });
}

// Searches by type, then takes the type of the customer chosen. The user thus picks any customer
// of the wanted type.
std::function<bool()> TypeCheck(Station& st, Text<4>& type) {
  return reports::LookUpCheck(
      st, st.CSTMST, CST_TYPEKEY,
      [&st, &type] {
        st.CST.TYPE = type.raw();
        // Keeps a customer code left by an earlier read from standing beside the new type in the
        // buffer.
        st.CST.CD = "";
      },
      CSTTBL, [&st, &type] { type = st.CST.TYPE.raw(); });
}

}  // namespace

void CSTMAILCD(Station& st) {
  Text<6> start, end;
  RangeDef range;
  range.rows = 3;
  range.cols = 64;
  range.texts = {{2, 2, "Give Starting Cust Code:"}, {2, 35, "And Ending Cust Code:"}};
  range.start = {2, 26, ui::Bind(start), Picture::Upper(6), "CSTSTCD", CustomerCheck(st, start)};
  range.end = {2, 56, ui::Bind(end), Picture::Upper(6), "CSTENDCD", CustomerCheck(st, end)};
  range.end_before_start = [&] { return CompareCodes(end.raw(), start.raw()) < 0; };
  if (!reports::AskRange(st, range)) return;
  MailingList(
      st, false,
      [&] {
        // Clearing comes first, as it would otherwise wipe the start code. The code must then be
        // in place before set_at uses it.
        st.CSTMST.clear();
        st.CST.CD = start.raw();
        st.CSTMST.set_at(CST_KEY);
      },
      [&] { return CompareCodes(st.CST.CD.raw(), end.raw()) <= 0; });
}

void CSTMAILTYPE(Station& st) {
  Text<4> start, end;
  RangeDef range;
  range.rows = 3;
  range.cols = 64;
  range.texts = {{2, 2, "Give Starting Customer Type:"}, {2, 35, "and Ending Customer Type:"}};
  range.start = {2, 30, ui::Bind(start), Picture::Upper(4), "STTYPE", TypeCheck(st, start)};
  range.end = {2, 60, ui::Bind(end), Picture::Upper(4), "ENDTYPE", TypeCheck(st, end)};
  range.end_before_start = [&] { return CompareCodes(end.raw(), start.raw()) < 0; };
  if (!reports::AskRange(st, range)) return;
  MailingList(
      st, true,
      [&] {
        st.CSTMST.clear();
        st.CST.TYPE = start.raw();
        st.CSTMST.set_at(CST_TYPEKEY);
      },
      [&] { return CompareCodes(st.CST.TYPE.raw(), end.raw()) <= 0; });
}

void CSTMAILMNU(Station& st) {
  ui::Window w(st.console, 7, 21, 0, 0, 0x70, "MAILMENU");
  w.frame(ui::Frame::kSingle);
  w.menu({{3, 3, "By Customer Code", ""}, {5, 3, "By Customer Type", ""}}, 0x1F);
  w.set_help(1, "MAILMENU");
  // The menu comes back after each list and is left only with Esc or Ctrl-Esc. The key is tested
  // before the choice, so leaving does not start a list.
  for (;;) {
    w.accept();
    if (w.key() == ui::kEsc || w.key() == ui::kCtrlEsc) return;
    if (w.choice() == 1) CSTMAILCD(st);
    if (w.choice() == 2) CSTMAILTYPE(st);
  }
}

// ---- Code lists -----------------------------------------------------------------

namespace {

// The lists of tax codes and salespeople: an empty block before and after
// the details when there are any, and one more at the end.
void ShortList(Station& st, FileBase& file, KeyId key, const Layout& page, const Block& detail) {
  BuildReport(st, page, [&](Build& b) {
    file.set(key);
    // The first read is made ahead of the loop to learn whether there are details at all. Its
    // record is already in the buffer, hence the do-while, which prints before reading again.
    bool any = b.read(file);
    if (any) {
      b.print(BareReturn());
      do b.print(detail);
      while (b.read(file));
      if (b.cancelled()) return false;
      b.print(BareReturn());
    }
    // Also catches a cancel during the first read, when `any` is false and the check above is
    // skipped.
    if (b.cancelled()) return false;
    b.print(BareReturn());
    return true;
  });
}

}  // namespace

void TAXPRT(Station& st) {
  TAXRecord& t = st.TAX;
  Layout page;
  page.page_length = 53;
  page.header = {{{},
                  {Txt(29, "Tax Code List of Counties"), Txt(69, "Page #:"), PageNo(77, 3)},
                  {Dashes(1, 80)},
                  {Txt(12, "Tax"), Txt(58, "Tax")},
                  {Txt(12, "Code"), Txt(26, "County Name"), Txt(58, "Rate")},
                  {Dashes(1, 80)},
                  {}},
                 ""};
  page.footer = BareReturn();
  // Refers to the tax buffer that ShortList fills through st.TAXMST, so the file passed below has
  // to match these fields.
  Block detail = {{{Str(13, 2, t.CD), Str(25, 20, t.COUNTYNM), Num(57, 7, 4, t.TAXRATE)}}, ""};
  ShortList(st, st.TAXMST, TAX_KEY, page, detail);
}

void SLSPRT(Station& st) {
  SLMRecord& s = st.SLM;
  Layout page;
  page.page_length = 53;
  page.header = {{{},
                  {Txt(29, "Code List of Sales Person"), Txt(70, "Page #:"), PageNo(77, 3)},
                  {Dashes(1, 80)},
                  {Txt(9, "Salespersons'")},
                  {Txt(12, "Code"), Txt(27, "Salespersons' Name")},
                  {Dashes(1, 80)},
                  {}},
                 ""};
  page.footer = BareReturn();
  Block detail = {{{Str(12, 3, s.CD), Str(26, 20, s.NM)}}, ""};
  ShortList(st, st.SLSMST, SLM_KEY, page, detail);
}

void CSTPRT(Station& st) {
  CSTRecord& c = st.CST;
  Layout page;
  page.page_length = 53;
  page.header = {{{Dashes(1, 80)},
                  {Txt(2, "Customer Name"), Txt(38, "Home Phone"), Txt(60, "Work Phone")},
                  {Txt(2, "Company Name")},
                  {Dashes(1, 80)},
                  {}},
                 ""};
  page.footer = {{{Txt(34, "Page #:"), PageNo(41, 3)}, {}}, ""};
  Block detail = {{{Str(2, 30, c.NAME), Str(37, 15, c.HOMEPHONE), Str(58, 15, c.WRKPHONE)},
                   {Str(2, 20, c.CONM)},
                   {}},
                  ""};
  // Runs through the whole customer file in code order with no range. With no customers the loop
  // prints nothing, and just the closing block follows.
  BuildReport(st, page, [&](Build& b) {
    st.CSTMST.set(CST_KEY);
    while (b.read(st.CSTMST)) b.print(detail);
    if (b.cancelled()) return false;
    b.print(BareReturn());
    return true;
  });
}

// Fills the report entries of the caller's table. The two mailing lists are reached through
// CSTMAILMNU, so they need no entries of their own here.
void AddMasterReports(Printouts& p) {
  p.CSTPRT = CSTPRT;
  p.SLSPRT = SLSPRT;
  p.TAXPRT = TAXPRT;
  p.ITMLABELREP = ITMLABELREP;
  p.CSTMAILMNU = CSTMAILMNU;
}

}  // namespace inv
