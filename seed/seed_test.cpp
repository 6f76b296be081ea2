// The generator's data read back through the record manager: amounts,
// paid and returned figures, references, counters and dates must agree as
// the program itself would have left them.
#include "seed/seed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/record_manager.h"
#include "invoicing/money.h"
#include "masters/master_forms.h"
#include "masters/masters.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

// Walks the table by record number and copies the buffer after each successful read, so the vector
// keeps the order in which the records were added. CheckConsistency depends on that order: it
// expects receipt number i + 1 at index i and takes the last invoice as the last one issued. A
// failed open is reported without stopping the caller.
template <class R>
std::vector<R> ReadAll(Database& db) {
  R buf;
  RecordFile<R> f(db, buf);
  EXPECT_EQ(f.open(), kOk) << DefOf<R>().table;
  std::vector<R> out;
  f.set_by_number();
  while (f.next()) out.push_back(buf);
  return out;
}

// The invoice amount as the line table stores it, from the lines on file.
int64_t ExpectedInvoiceAmount(const std::vector<INIRecord>& lines, double shiphand, double rate) {
  // The line amounts are summed first, then shipping and tax are applied once to the sum. An
  // invoice without lines leaves s at 0, so its amount comes from the shipping charge and rate
  // alone.
  double s = 0;
  for (const INIRecord& l : lines) s += LineAmount(l.QTY, l.RATE, l.DISC);
  Decimal<9, 2> a;
  // The expectation does not end the function, so a refused amount is reported here and the caller
  // still gets a value to compare.
  EXPECT_TRUE(StoreInvoiceAmount(s, shiphand, rate, a));
  return a.units;
}

// A return's net amount as its item table stores it, from its items on file.
int64_t ExpectedReturnAmount(const std::vector<SLIRecord>& lines, double rate) {
  // Same sum as for an invoice, but no shipping charge enters a return's amount.
  double s = 0;
  for (const SLIRecord& l : lines) s += LineAmount(l.QTY, l.RATE, l.DISC);
  Decimal<9, 2> net;
  EXPECT_TRUE(StoreReturnAmount(s, rate, net));
  return net.units;
}

// Reads the whole data directory and checks every rule the program's own
// writes keep. Returns how many payments spread over several invoices.
int CheckConsistency(const std::filesystem::path& dir, const SeedOptions& opts,
                     const SeedReport& rep) {
  // The counts in opts may still be -1, so the same derivation that the generator uses has to run
  // first. The date checks below also need o.today to be the real last day here, not day 0.
  const SeedOptions o = DerivedCounts(opts);
  Database db(dir);
  EXPECT_TRUE(db.ok());
  const auto cst = ReadAll<CSTRecord>(db);
  const auto itm = ReadAll<ITMRecord>(db);
  const auto slm = ReadAll<SLMRecord>(db);
  const auto tax = ReadAll<TAXRecord>(db);
  const auto inv = ReadAll<INVRecord>(db);
  const auto ini = ReadAll<INIRecord>(db);
  const auto rec = ReadAll<RECRecord>(db);
  const auto sre = ReadAll<SRERecord>(db);
  const auto sli = ReadAll<SLIRecord>(db);
  const auto prm = ReadAll<PRMRecord>(db);
  const auto cfg = ReadAll<CFGRecord>(db);

  EXPECT_EQ(static_cast<int64_t>(cst.size()), o.customers);
  EXPECT_EQ(static_cast<int64_t>(itm.size()), o.items);
  EXPECT_EQ(static_cast<int64_t>(slm.size()), o.salespeople);
  EXPECT_EQ(static_cast<int64_t>(tax.size()), o.taxcodes);
  EXPECT_EQ(static_cast<int64_t>(inv.size()), o.invoices);
  // Lines, receipts and returns are not fixed by the options, so what is on file is compared with
  // what the run reported.
  EXPECT_EQ(static_cast<int64_t>(ini.size()), rep.invoice_lines);
  EXPECT_EQ(static_cast<int64_t>(rec.size()), rep.receipts);
  EXPECT_EQ(static_cast<int64_t>(sre.size()), rep.returns);
  EXPECT_EQ(static_cast<int64_t>(sli.size()), rep.return_lines);
  EXPECT_EQ(cfg.size(), 1u);

  // Keyed look-ups go through the record manager's keys, as the program's do.
  CSTRecord cbuf;
  // Each file reads into the buffer it was built with: a look-up puts the key into the buffer, and
  // the record found replaces its contents. A buffer therefore holds only the latest record, and
  // anything needed later must be copied out first.
  RecordFile<CSTRecord> cstf(db, cbuf);
  SLMRecord sbuf;
  RecordFile<SLMRecord> slmf(db, sbuf);
  TAXRecord tbuf;
  RecordFile<TAXRecord> taxf(db, tbuf);
  ITMRecord ibuf;
  RecordFile<ITMRecord> itmf(db, ibuf);
  INIRecord lbuf;
  RecordFile<INIRecord> inif(db, lbuf);
  RECRecord rbuf;
  RecordFile<RECRecord> recf(db, rbuf);
  SRERecord ebuf;
  RecordFile<SRERecord> sref(db, ebuf);
  SLIRecord xbuf;
  RecordFile<SLIRecord> slif(db, xbuf);
  INVRecord vbuf;
  RecordFile<INVRecord> invf(db, vbuf);
  for (FileBase* f :
       std::vector<FileBase*>{&cstf, &slmf, &taxf, &itmf, &inif, &recf, &sref, &slif, &invf})
    EXPECT_EQ(f->open(), kOk);
  // Leaves the customer found in cbuf, where the caller may read its other fields until the next
  // call.
  auto customer = [&](const Text<6>& cd) {
    cbuf.CD = cd;
    return cstf.get(CST_KEY);
  };
  // A missing code is reported but does not stop the check, and the rate returned is then whatever
  // the buffer holds, so an amount mismatch may follow from the same cause.
  auto tax_rate = [&](const Text<2>& cd) {
    tbuf.CD = cd;
    EXPECT_TRUE(taxf.get(TAX_KEY)) << "tax code " << cd.str();
    return tbuf.TAXRATE;
  };
  // Positions on the invoice number and reads on until the number changes. With lines on file for
  // invoices 7, 7 and 8, asking for 7 collects two, and reading the line of 8 ends the loop. An
  // invoice without lines gives an empty vector.
  auto lines_of = [&](int32_t invno) {
    std::vector<INIRecord> out;
    lbuf.INVNO = invno;
    inif.set_at(INI_INVNOKEY);
    while (inif.next() && lbuf.INVNO == invno) out.push_back(lbuf);
    return out;
  };

  // 3 * 366 is 1098 days, slightly more than any three calendar years (1095 or 1096), so leap
  // years cannot push a valid first date below the limit.
  Date earliest{o.today.day - 3 * 366};
  Date previous{0};
  for (const INVRecord& v : inv) {
    SCOPED_TRACE("invoice " + std::to_string(v.INVNO));
    EXPECT_TRUE(customer(v.CSTCD));
    // Must come before the look-up of SHPCD, which overwrites cbuf with another customer. The
    // customer's terms go through a Text<10> so that they are compared as a field of that size
    // holds them.
    EXPECT_EQ(v.TERMS.str(), Text<10>(cbuf.TERMS.str()).str());
    if (!v.SHPCD.blank()) {
      EXPECT_TRUE(customer(v.SHPCD));
    }
    sbuf.CD = v.SALEPERSON;
    EXPECT_TRUE(slmf.get(SLM_KEY));
    EXPECT_GE(v.DATE.day, earliest.day);
    EXPECT_LE(v.DATE.day, o.today.day);
    // Works because inv is in record order: each date is held against that of the invoice written
    // just before. Several invoices on one day are fine.
    EXPECT_GE(v.DATE.day, previous.day) << "numbers are issued in date order";
    previous = v.DATE;

    const double rate = tax_rate(v.TAXCD);
    const std::vector<INIRecord> lines = lines_of(v.INVNO);
    for (const INIRecord& l : lines) {
      ibuf.CDGRP = l.ITMCDGRP;
      EXPECT_TRUE(itmf.get(ITM_KEY)) << "item " << l.ITMCDGRP.str();
      EXPECT_GT(l.QTY.units, 0);
    }
    // Compared as whole units, so the amount must match exactly, with no tolerance for rounding.
    EXPECT_EQ(v.INVAMT.units, ExpectedInvoiceAmount(lines, v.SHIPHAND, rate));

    // Paid: the sum of the invoice's receipts.
    int64_t paid = 0;
    rbuf.INVNO = v.INVNO;
    recf.set_at(REC_RECKEY1);
    // Kept in a vector because the receipts are gone through twice, once for the paid total and
    // once to find the payment behind CHQNO.
    std::vector<RECRecord> receipts;
    while (recf.next() && rbuf.INVNO == v.INVNO) receipts.push_back(rbuf);
    for (const RECRecord& r : receipts) {
      paid += r.AMTRECD.units;
      EXPECT_EQ(r.CSTCD, v.CSTCD);
      EXPECT_GE(r.DT.day, v.DATE.day);
    }
    EXPECT_EQ(v.AMTPAID.units, paid);

    // A cheque number on the invoice means a payment taken with it: a
    // receipt of that day, mode and cheque, for this invoice alone.
    if (!v.CHQNO.blank()) {
      bool found = false;
      // CASH stands for mode C and CHARGE for mode G; any other text is a cheque number, which
      // needs mode K and the same number on the receipt. CHQAMT equal to AMTRECD shows that the
      // whole payment went to this invoice: a cheque of 100.00 with 60.00 applied here does not
      // count. One matching receipt is enough.
      for (const RECRecord& r : receipts) {
        const std::string mode = r.CHK_CASH.str();
        bool matches = v.CHQNO == "CASH"     ? mode == "C"
                       : v.CHQNO == "CHARGE" ? mode == "G"
                                             : mode == "K" && r.CHQNO == v.CHQNO;
        found |= matches && r.DT == v.DATE && r.CHQAMT == r.AMTRECD;
      }
      EXPECT_TRUE(found) << "CHQNO " << v.CHQNO.str() << " without its receipt";
    }

    // Returned: the amount of its one return.
    ebuf.INVNO = v.INVNO;
    // Not finding a return is a normal result here, so it selects the check for zero instead of
    // failing the test.
    if (sref.get(SRE_INVKEY))
      EXPECT_EQ(v.AMTRET.units, ebuf.SREAMT.units);
    else
      EXPECT_EQ(v.AMTRET.units, 0);

    EXPECT_GE(v.DEPOSIT.units, 0);
    // The deposit is held apart from AMTPAID and is subtracted separately. An invoice of 100.00
    // with 40.00 paid, 10.00 returned and a deposit of 50.00 comes to 0, which is allowed; one
    // cent more on any of the three would fail.
    EXPECT_GE(v.INVAMT.units - v.AMTPAID.units - v.AMTRET.units - v.DEPOSIT.units, 0)
        << "negative balance";
  }

  // Receipts: numbered 1.. in date order; the parts of one payment carry
  // its amount, and their applied amounts add up to it.
  int multi_part = 0;
  // The pointers refer to elements of inv, which is const and outlives the map, so they stay valid
  // for the receipt and return checks.
  std::map<int32_t, const INVRecord*> by_number;
  for (const INVRecord& v : inv) by_number[v.INVNO] = &v;
  for (size_t i = 0; i < rec.size(); ++i) {
    const RECRecord& r = rec[i];
    SCOPED_TRACE("receipt " + std::to_string(r.RECDNO));
    // Position and number must agree, which rules out gaps and duplicates in one step.
    EXPECT_EQ(r.RECDNO, static_cast<int32_t>(i + 1));
    if (i > 0) {
      EXPECT_GE(r.DT.day, rec[i - 1].DT.day);
    }
    EXPECT_LE(r.DT.day, o.today.day);
    EXPECT_TRUE(by_number.count(r.INVNO)) << "no invoice " << r.INVNO;
    EXPECT_TRUE(customer(r.CSTCD));
    const std::string mode = r.CHK_CASH.str();
    EXPECT_TRUE(mode == "C" || mode == "K" || mode == "G") << mode;
    if (mode != "K") {
      EXPECT_TRUE(r.CHQNO.blank());
    }
    EXPECT_GT(r.AMTRECD.units, 0);
    EXPECT_LE(r.AMTRECD.units, r.CHQAMT.units);
  }
  // Receipts carry no payment number, so a payment is recognised as a run of neighbours with the
  // same date, customer, cheque number, mode and CHQAMT. The run also ends once the applied
  // amounts reach CHQAMT, which keeps two identical payments in a row apart. Receipts of 30.00 and
  // 20.00 with a CHQAMT of 50.00 form one payment: applied goes from 0 to 30.00 to 50.00, and j -
  // i is 2.
  for (size_t i = 0; i < rec.size();) {
    size_t j = i;
    int64_t applied = 0;
    std::set<int32_t> invoices;
    while (j < rec.size() && rec[j].DT == rec[i].DT && rec[j].CSTCD == rec[i].CSTCD &&
           rec[j].CHQNO == rec[i].CHQNO && rec[j].CHK_CASH == rec[i].CHK_CASH &&
           rec[j].CHQAMT == rec[i].CHQAMT && applied < rec[i].CHQAMT.units) {
      applied += rec[j].AMTRECD.units;
      invoices.insert(rec[j].INVNO);
      ++j;
    }
    EXPECT_EQ(applied, rec[i].CHQAMT.units) << "payment starting at receipt " << rec[i].RECDNO;
    // The set drops repeats, so three receipts for invoices 7, 8 and 8 give a size of 2 against 3
    // and fail.
    EXPECT_EQ(invoices.size(), j - i) << "one receipt per invoice of a payment";
    if (j - i > 1) ++multi_part;
    i = j;
  }

  // Returns: numbered 1.. in date order, one per invoice, amounts as the
  // return item table computes them, items taken from the invoice's lines.
  for (size_t i = 0; i < sre.size(); ++i) {
    const SRERecord& s = sre[i];
    SCOPED_TRACE("return " + std::to_string(s.SRNO));
    EXPECT_EQ(s.SRNO, static_cast<int32_t>(i + 1));
    if (i > 0) {
      EXPECT_GE(s.DT.day, sre[i - 1].DT.day);
    }
    // Uses find, since operator[] would insert a null pointer for an unknown number. The remaining
    // checks need the invoice, so after the failure the loop goes on with the next return.
    auto it = by_number.find(s.INVNO);
    if (it == by_number.end()) {
      ADD_FAILURE() << "no invoice " << s.INVNO;
      continue;
    }
    const INVRecord& v = *it->second;
    EXPECT_EQ(s.CSTCD, v.CSTCD);
    EXPECT_EQ(s.TAXCD, v.TAXCD);
    EXPECT_GE(s.DT.day, v.DATE.day);
    EXPECT_LE(s.DT.day, o.today.day);
    std::vector<SLIRecord> lines;
    xbuf.SRNO = s.SRNO;
    // Same reading pattern as lines_of: position on the return number, then read until it changes.
    slif.set_at(SLI_KEY);
    while (slif.next() && xbuf.SRNO == s.SRNO) lines.push_back(xbuf);
    EXPECT_FALSE(lines.empty());
    const std::vector<INIRecord> sold = lines_of(v.INVNO);
    for (const SLIRecord& l : lines) {
      bool found = false;
      // Any line of the invoice may be the match, provided item, rate and discount agree and it
      // sold at least the returned quantity. Returning 2 of a line that sold 5 passes, while
      // returning 6 needs another line with that many.
      for (const INIRecord& x : sold)
        found |= x.ITMCDGRP == l.ITMCDGRP && x.RATE == l.RATE && x.DISC == l.DISC &&
                 l.QTY.units > 0 && l.QTY.units <= x.QTY.units;
      EXPECT_TRUE(found) << "returned " << l.ITMCDGRP.str() << " was not sold on the invoice";
    }
    EXPECT_EQ(s.SREAMT.units, ExpectedReturnAmount(lines, tax_rate(s.TAXCD)));
  }

  // The setup record: record 1, counters at the last numbers issued, the
  // default header and footer lines.
  PRMRecord pbuf;
  RecordFile<PRMRecord> prmf(db, pbuf);
  EXPECT_EQ(prmf.open(), kOk);
  EXPECT_TRUE(prmf.get_number(1));
  EXPECT_EQ(prm.size(), 1u);
  // Receipts and returns were shown above to run from 1, so their count is also the last number
  // issued. Invoices are not assumed to start at 1, so the counter is compared with the last
  // invoice itself, or with 0 when there is none.
  EXPECT_EQ(pbuf.INVNO, inv.empty() ? 0 : inv.back().INVNO);
  EXPECT_EQ(pbuf.RECDNO, static_cast<int32_t>(rec.size()));
  EXPECT_EQ(pbuf.SRNO, static_cast<int32_t>(sre.size()));
  EXPECT_FALSE(pbuf.CONM.blank());
  EXPECT_EQ(pbuf.HEADER1, pbuf.CONM.str());
  EXPECT_EQ(pbuf.HEADER2, pbuf.ADD1.str());
  EXPECT_EQ(pbuf.HEADER3.str(), pbuf.CITY.str() + "   " + pbuf.STATE.str() + " " + pbuf.ZIP.str());
  EXPECT_EQ(pbuf.HEADER4, pbuf.PHONENO.str());
  EXPECT_EQ(pbuf.FOOTER1.str(), "WARRANTY : Unless  otherwise  noted  all items carry a 90 day");
  // The 30 characters compared end in a blank, so the raw field contents are used here.
  EXPECT_EQ(pbuf.FOOTER5.raw().substr(0, 30), "over 30 days will be applied. ");
  EXPECT_EQ(pbuf.FOOTER7.str(), std::string(75, '-'));
  EXPECT_EQ(pbuf.FOOTER9.str(),
            "Date Received : -------------                       Signature:-------------");
  return multi_part;
}

// One shape of data for the parameterised test. The name becomes part of the test's name, so it
// must be unique and made of letters and digits.
struct Case {
  const char* name;
  SeedOptions options;
};

// Counts left at -1 are derived from the number of invoices when the data is generated. The seed,
// the last day and force keep their defaults.
SeedOptions With(int64_t invoices, int64_t lines, int64_t customers = -1, int64_t items = -1,
                 int64_t salespeople = -1, int64_t taxcodes = -1) {
  SeedOptions o;
  o.invoices = invoices;
  o.lines_per_invoice = lines;
  o.customers = customers;
  o.items = items;
  o.salespeople = salespeople;
  o.taxcodes = taxcodes;
  o.commit_every = 700;  // several transactions even in a small run
  return o;
}

class SeedConsistency : public ::testing::TestWithParam<Case> {};

TEST_P(SeedConsistency, DataAgreesAsTheProgramWouldHaveWrittenIt) {
  testkit::TempDir dir;
  const SeedOptions& o = GetParam().options;
  // The subdirectory does not exist yet, so each case also covers the creation of the directory by
  // Seed.
  SeedReport rep = Seed(dir.path() / "data", o);
  ASSERT_TRUE(rep.ok) << rep.error;
  // The number of split payments is ignored, because small shapes such as NoInvoices need not
  // contain one.
  CheckConsistency(dir.path() / "data", o, rep);
}

// The shapes sit at the edges of the options. No invoices leaves the counters at 0, no lines
// leaves amounts without goods, and a single master of each kind makes all references meet on one
// record. An average of 20 lines allows 1 to 39 on an invoice, and the last case asks for the
// highest number of tax codes.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SeedConsistency,
    ::testing::Values(Case{"NoInvoices", With(0, 3)}, Case{"NoLines", With(150, 0)},
                      Case{"OneOfEach", With(120, 2, 1, 1, 1, 1)},
                      Case{"LongInvoices", With(200, 20)},
                      Case{"AllTaxCodes", With(400, 3, 30, 60, 3, kMaxSeedTaxcodes)}),
    [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

// Every master record is as the program's own forms would have written it:
// opened in its form and saved unchanged with Ctrl-Enter, it stays the same
// (names in capitals where the form types capitals, zips as the pattern
// keeps them, rates as their entries take them).
TEST(Seed, MasterRecordsAreAsTheirFormsWouldWriteThem) {
  testkit::TempDir dir;
  SeedOptions o = With(400, 3, 30, 60, 8, kMaxSeedTaxcodes);
  SeedReport rep = Seed(dir.path(), o);
  ASSERT_TRUE(rep.ok) << rep.error;
  testkit::TestStation a(dir.path());
  Station& st = a.st;
  int saved = 0;
  // Works on the station's own file and buffer, since the forms edit the record held there. A
  // failing ASSERT inside leaves only this lambda and the test carries on, so the total in saved
  // is checked afterwards.
  auto resave = [&](auto& file, auto& buffer, auto open_form) {
    const int64_t n = file.count();
    for (int64_t recno = 1; recno <= n; ++recno) {
      ASSERT_TRUE(file.get_number(recno));
      // The record is copied and the action set to kChange before the form is opened, so the form
      // starts from an existing record.
      const auto before = buffer;
      st.RecordAction = kChange;
      auto form = open_form(st);
      ASSERT_TRUE(a.Run(*form, "{Ctrl-Enter}")) << file.def().table << " record " << recno;
      ASSERT_EQ(st.RecordAction, kDone);
      // Read again from the file, so that the comparison covers what was stored and not what the
      // form left in the buffer.
      ASSERT_TRUE(file.get_number(recno));
      EXPECT_TRUE(buffer == before) << file.def().table << " record " << recno << " changed";
      ++saved;
    }
  };
  resave(st.SLSMST, st.SLM, OpenSalespersonForm);
  resave(st.TAXMST, st.TAX, OpenTaxForm);
  resave(st.ITMMST, st.ITM, OpenItemForm);
  resave(st.CSTMST, st.CST, OpenCustomerForm);
  // 8 + 20 + 60 + 30 is 118; a lower total means that one of the loops stopped early or a table
  // was short.
  EXPECT_EQ(saved, 8 + kMaxSeedTaxcodes + 60 + 30);
  ASSERT_TRUE(st.PRMMST.get_number(1));
  // A copy is needed because running the setup form and reading the record again both reuse
  // st.PRM.
  const PRMRecord setup = st.PRM;
  EXPECT_TRUE(a.Run(PRMFRM, "{Ctrl-Enter}{Ctrl-Enter}"));
  ASSERT_TRUE(st.PRMMST.get_number(1));
  EXPECT_TRUE(st.PRM == setup);
  // Catches a form that beeped at a generated value even though the record came out unchanged.
  EXPECT_EQ(a.Beeps(), 0);
}

// A default-sized run, and checks that it is not degenerate: every kind of
// record and every money situation the reports deal with occurs.
TEST(Seed, DefaultRunHasEveryKindOfRecordAndSituation) {
  testkit::TempDir dir;
  SeedOptions o;
  // The other counts are derived: before any bounds, 3000 / 8 gives 375 customers, 3000 / 10 gives
  // 300 items, and the whole-number divisions leave 3 salespeople and 5 tax codes.
  o.invoices = 3000;
  SeedReport rep = Seed(dir.path(), o);
  ASSERT_TRUE(rep.ok) << rep.error;
  EXPECT_GT(CheckConsistency(dir.path(), o, rep), 0) << "no payment covers several invoices";
  EXPECT_GT(rep.returns, 0);
  // A payment gives one receipt per invoice it covers, so more receipts than payments means that
  // at least one was split.
  EXPECT_GT(rep.receipts, rep.payments);

  Database db(dir.path());
  int open = 0, paid = 0, deposit = 0, returned = 0, cash = 0, charge = 0, cheque = 0;
  for (const INVRecord& v : ReadAll<INVRecord>(db)) {
    // A balance of exactly 0 counts as paid. Negative balances have already been reported by
    // CheckConsistency.
    int64_t balance = v.INVAMT.units - v.AMTPAID.units - v.AMTRET.units - v.DEPOSIT.units;
    (balance > 0 ? open : paid)++;
    deposit += v.DEPOSIT.units > 0;
    returned += v.AMTRET.units > 0;
    cash += v.CHQNO == "CASH";
    charge += v.CHQNO == "CHARGE";
    // Whatever is neither blank nor one of the two words is a cheque number, the same reading as
    // in CheckConsistency.
    cheque += !v.CHQNO.blank() && !(v.CHQNO == "CASH") && !(v.CHQNO == "CHARGE");
  }
  for (int n : {open, paid, deposit, returned, cash, charge, cheque}) EXPECT_GT(n, 0);
  EXPECT_GT(paid, open);
}

TEST(Seed, SameSeedSameDataOtherSeedOtherData) {
  // Three directories are needed because a second run into a filled one is refused. The first two
  // get identical options and the third differs only in its seed.
  testkit::TempDir a, b, c;
  SeedOptions o = With(300, 3);
  o.seed = 42;
  ASSERT_TRUE(Seed(a.path(), o).ok);
  ASSERT_TRUE(Seed(b.path(), o).ok);
  o.seed = 43;
  ASSERT_TRUE(Seed(c.path(), o).ok);
  Database da(a.path()), db(b.path()), dc(c.path());
  // Compares whole records and their order, so one differing field or a swapped pair is enough to
  // fail.
  EXPECT_EQ(ReadAll<CSTRecord>(da), ReadAll<CSTRecord>(db));
  EXPECT_EQ(ReadAll<INVRecord>(da), ReadAll<INVRecord>(db));
  EXPECT_EQ(ReadAll<INIRecord>(da), ReadAll<INIRecord>(db));
  EXPECT_EQ(ReadAll<RECRecord>(da), ReadAll<RECRecord>(db));
  EXPECT_EQ(ReadAll<SRERecord>(da), ReadAll<SRERecord>(db));
  EXPECT_EQ(ReadAll<PRMRecord>(da), ReadAll<PRMRecord>(db));
  EXPECT_NE(ReadAll<CSTRecord>(da), ReadAll<CSTRecord>(dc));
  EXPECT_NE(ReadAll<INVRecord>(da), ReadAll<INVRecord>(dc));
}

TEST(Seed, RefusesADirectoryWithDataUnlessForced) {
  testkit::TempDir dir;
  ASSERT_TRUE(Seed(dir.path(), With(50, 2)).ok);

  SeedReport again = Seed(dir.path(), With(80, 2));
  EXPECT_FALSE(again.ok);
  EXPECT_NE(again.error.find("already holds data"), std::string::npos) << again.error;
  EXPECT_NE(again.error.find("--force"), std::string::npos) << again.error;
  {
    // The inner block closes this database before the forced run below deletes it.
    Database db(dir.path());
    EXPECT_EQ(ReadAll<INVRecord>(db).size(), 50u) << "a refused run must write nothing";
  }

  SeedOptions forced = With(80, 2);
  forced.force = true;
  SeedReport rep = Seed(dir.path(), forced);
  ASSERT_TRUE(rep.ok) << rep.error;
  // Also shows that the old data is gone: the counts must be exactly those of the new options, 80
  // invoices and not 130.
  CheckConsistency(dir.path(), forced, rep);
}

TEST(Seed, AnUnreadableDatabaseIsRefusedUnlessForced) {
  testkit::TempDir dir;
  // The temporary stream closes at the end of the statement, so the text is on disk before Seed
  // looks at the file.
  std::ofstream(dir.path() / "invoice.db") << "not a database, but someone's file";
  SeedReport refused = Seed(dir.path(), With(30, 2));
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("--force"), std::string::npos) << refused.error;

  SeedOptions forced = With(30, 2);
  forced.force = true;
  SeedReport rep = Seed(dir.path(), forced);
  ASSERT_TRUE(rep.ok) << rep.error;
  CheckConsistency(dir.path(), forced, rep);
}

TEST(Seed, FillsAnEmptyDatabaseTheProgramCreated) {
  // The program's first start creates every file empty and the routing
  // configuration's record; that is no data to refuse, and the record stays.
  testkit::TempDir dir;
  {
    // The block closes the database before Seed opens the same directory.
    Database db(dir.path());
    CFGRecord cfg;
    RecordFile<CFGRecord> f(db, cfg);
    ASSERT_EQ(f.create(), kOk);
    ASSERT_EQ(f.open(), kOk);
    // A recognisable value, so the check at the end can tell the kept record from a newly written
    // one.
    cfg.LASTPNTR = "B";
    ASSERT_TRUE(f.add());
  }
  SeedReport rep = Seed(dir.path(), With(40, 2));
  ASSERT_TRUE(rep.ok) << rep.error;
  Database db(dir.path());
  auto cfg = ReadAll<CFGRecord>(db);
  // One record means that Seed neither added a second configuration nor dropped the existing one.
  ASSERT_EQ(cfg.size(), 1u);
  EXPECT_EQ(cfg[0].LASTPNTR, "B");
}

TEST(SeedCommandLine, ParsesEveryOption) {
  // Mixes the two ways of giving a value, as the next argument and after an equals sign. The seed
  // is the largest 64-bit unsigned number, which a signed parser could not hold.
  SeedCommand c = ParseSeedCommandLine(
      {"--data", "demo", "--invoices", "1000", "--customers=70", "--items", "40", "--salespeople",
       "6", "--taxcodes", "3", "--lines-per-invoice", "0", "--seed", "18446744073709551615",
       "--today", "06/30/25", "--force", "--quiet"});
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.dir, "demo");
  EXPECT_EQ(c.options.invoices, 1000);
  EXPECT_EQ(c.options.customers, 70);
  EXPECT_EQ(c.options.items, 40);
  EXPECT_EQ(c.options.salespeople, 6);
  EXPECT_EQ(c.options.taxcodes, 3);
  EXPECT_EQ(c.options.lines_per_invoice, 0);
  EXPECT_EQ(c.options.seed, 18446744073709551615ULL);
  // The two-digit year 25 is read as 2025.
  EXPECT_EQ(c.options.today, *DateFromYmd(2025, 6, 30));
  EXPECT_TRUE(c.options.force);
  EXPECT_TRUE(c.quiet);
  // Help is recognised without --data; main looks at this flag before it looks at the error.
  EXPECT_TRUE(ParseSeedCommandLine({"--help"}).help);
  EXPECT_TRUE(ParseSeedCommandLine({"-h"}).help);
  // Long names shortened to a prefix that names one option (--data is a
  // prefix of --database, so it is written out).
  SeedCommand s = ParseSeedCommandLine({"--data=x", "--inv", "7", "--tax=2", "--lines=1"});
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.dir, "x");
  EXPECT_EQ(ParseSeedCommandLine({"--da=x"}).error, "ambiguous option '--da' (see --help)");
  // One letter more than --data leaves --database as the only match. The empty error also shows
  // that a database can take the place of --data.
  SeedCommand d = ParseSeedCommandLine({"--datab", "postgresql://h/shop"});
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.database, "postgresql://h/shop");
  EXPECT_EQ(s.options.invoices, 7);
  EXPECT_EQ(s.options.taxcodes, 2);
  EXPECT_EQ(s.options.lines_per_invoice, 1);
}

TEST(SeedCommandLine, RefusesBadInputWithAClearMessage) {
  struct Bad {
    std::vector<std::string> args;
    std::string message;
  };
  // Messages are compared in full, so a change of wording or of a limit must be made here too. The
  // twenty-digit number does not fit 64 bits, yet it must be reported as out of range with its
  // digits intact, not as something other than a number. -5 is taken as the value of --invoices,
  // not as an option, and after a bare -- the text --force counts as a plain argument.
  const Bad cases[] = {
      {{"--invoices", "10"}, "--data DIR is required (see --help)"},
      {{"--data", "d", "--invoices", "abc"}, "--invoices: 'abc' is not a whole number"},
      {{"--data", "d", "--invoices", "12x"}, "--invoices: '12x' is not a whole number"},
      {{"--data", "d", "--invoices", ""}, "--invoices: '' is not a whole number"},
      {{"--data", "d", "--invoices", "-5"}, "--invoices: -5 is out of range (0 to 10000000)"},
      {{"--data", "d", "--invoices", "99999999999999999999"},
       "--invoices: 99999999999999999999 is out of range (0 to 10000000)"},
      {{"--data", "d", "--customers", "0"}, "--customers: 0 is out of range (1 to 1000000)"},
      {{"--data", "d", "--taxcodes", "21"}, "--taxcodes: 21 is out of range (1 to 20)"},
      {{"--data", "d", "--lines-per-invoice", "51"},
       "--lines-per-invoice: 51 is out of range (0 to 50)"},
      {{"--data", "d", "--seed", "-1"},
       "--seed: '-1' is not a whole number from 0 to 18446744073709551615"},
      {{"--data", "d", "--today", "13/01/25"}, "--today: '13/01/25' is not a date (mm/dd/yy)"},
      {{"--data", "d", "--invoices"}, "--invoices needs a value"},
      {{"--data"}, "--data needs a value"},
      {{"--data", "d", "--bogus"}, "unknown option '--bogus' (see --help)"},
      {{"--data", "d", "extra"}, "unexpected argument 'extra' (see --help)"},
      {{"--data", "d", "--force=yes"}, "--force takes no value"},
      {{"--data", "d", "--t", "3"}, "ambiguous option '--t' (see --help)"},  // taxcodes, today
      {{"--data", "d", "--", "--force"}, "unexpected argument '--force' (see --help)"},
  };
  for (const Bad& b : cases) {
    std::string joined;
    for (const std::string& a : b.args) joined += a + " ";
    EXPECT_EQ(ParseSeedCommandLine(b.args).error, b.message) << joined;
  }
}

TEST(SeedCommandLine, HelpNamesEveryOption) {
  const std::string usage = SeedUsage();
  // The list is written out by hand, so a new option is checked only once it is added here.
  for (const char* opt :
       {"--data", "--invoices", "--customers", "--items", "--salespeople", "--taxcodes",
        "--lines-per-invoice", "--seed", "--today", "--force", "--quiet", "--help"})
    EXPECT_NE(usage.find(opt), std::string::npos) << opt;
}

}  // namespace
}  // namespace inv
