// Test helpers of the payments tests: small fixtures written straight into
// the files (customers, tax codes, items, invoices with lines, receipts,
// returns, the setup record) and the invariants every save must keep.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv::paytest {

// Hundredths from a literal amount: Cents(60.00) == 6000.
inline int64_t Cents(double v) { return static_cast<int64_t>(v * 100 + (v < 0 ? -0.5 : 0.5)); }

// Amounts are in whole units with decimals, such as 60.00, not in hundredths. The defaults let a
// test name only the figures it cares about.
struct InvoiceFigures {
  double amount = 0, paid = 0, returned = 0, deposit = 0;
  std::string tax = "";
};

// The helpers work through the station's own record buffers: each clears a buffer, fills it and
// writes it, so whatever the buffer held before is lost. Failures are reported with EXPECT, so a
// failed write marks the test but does not stop it.
class Fixture {
 public:
  explicit Fixture(Station& st) : st_(st) {}

  void Setup(int32_t invno, int32_t recdno, int32_t srno) {
    st_.PRM = PRMRecord();
    st_.PRM.CONM = "Test Company";
    st_.PRM.INVNO = invno;
    st_.PRM.RECDNO = recdno;
    st_.PRM.SRNO = srno;
    // The setup record goes in under number 1, where StoredSetup looks for it.
    EXPECT_TRUE(st_.PRMMST.add_as(1));
  }
  void Customer(const std::string& code, const std::string& name) {
    // Starting from an empty record keeps fields of an earlier customer out of this one. The other
    // helpers do the same.
    st_.CST = CSTRecord();
    st_.CST.CD = code;
    st_.CST.NAME = name;
    EXPECT_TRUE(st_.CSTMST.add());
  }
  void Tax(const std::string& code, const std::string& county, double rate) {
    st_.TAX = TAXRecord();
    st_.TAX.CD = code;
    st_.TAX.COUNTYNM = county;
    st_.TAX.TAXRATE = rate;
    EXPECT_TRUE(st_.TAXMST.add());
  }
  void Item(const std::string& code, const std::string& name, double rate) {
    st_.ITM = ITMRecord();
    st_.ITM.CDGRP = code;
    st_.ITM.DESC1 = name;
    EXPECT_TRUE(st_.ITM.RATE.set(rate));
    EXPECT_TRUE(st_.ITMMST.add());
  }
  // Returns the record number in the file, not the invoice number. A paid amount given here has no
  // receipt behind it, so ExpectInvariants needs it in `base`: paid 20.00 calls for 2000. A
  // returned amount has no such allowance and needs matching return records.
  int64_t Invoice(int32_t no, const std::string& customer, InvoiceFigures f) {
    st_.INV = INVRecord();
    st_.INV.INVNO = no;
    st_.INV.CSTCD = customer;
    st_.INV.TAXCD = f.tax;
    EXPECT_TRUE(st_.INV.INVAMT.set(f.amount));
    EXPECT_TRUE(st_.INV.AMTPAID.set(f.paid));
    EXPECT_TRUE(st_.INV.AMTRET.set(f.returned));
    EXPECT_TRUE(st_.INV.DEPOSIT.set(f.deposit));
    EXPECT_TRUE(st_.INVOICE.add());
    return st_.INVOICE.record_number();
  }
  // Writes the line alone; the invoice's own amount is not recalculated from it.
  void Line(int32_t invno, const std::string& item, double qty, double rate, double disc) {
    st_.INI = INIRecord();
    st_.INI.INVNO = invno;
    st_.INI.ITMCDGRP = item;
    EXPECT_TRUE(st_.INI.QTY.set(qty));
    EXPECT_TRUE(st_.INI.RATE.set(rate));
    EXPECT_TRUE(st_.INI.DISC.set(disc));
    EXPECT_TRUE(st_.INVITM.add());
  }
  // A receipt and its amount in the invoice's paid amount, as a save
  // writes them.
  int64_t Receipt(int32_t no, const std::string& customer, int32_t invno, double paid,
                  double payment, const std::string& mode = "C") {
    st_.REC = RECRecord();
    st_.REC.RECDNO = no;
    st_.REC.CSTCD = customer;
    st_.REC.INVNO = invno;
    st_.REC.CHK_CASH = mode;
    EXPECT_TRUE(st_.REC.AMTRECD.set(paid));
    EXPECT_TRUE(st_.REC.CHQAMT.set(payment));
    EXPECT_TRUE(st_.RECD.add());
    // The number is taken right after the add and is what the caller gets back.
    const int64_t recno = st_.RECD.record_number();
    // `inv` refers to the station's buffer, so setting INVNO sets the key that get looks up, and a
    // successful get fills the same record for the change.
    INVRecord& inv = st_.INV;
    inv = INVRecord();
    inv.INVNO = invno;
    // Only `paid` raises the invoice: 60.00 adds 6000 units, while `payment` stays on the receipt.
    // If the invoice does not exist the receipt is kept and nothing fails here, though
    // ExpectInvariants will report it.
    if (st_.INVOICE.get(INV_NOKEY)) {
      inv.AMTPAID.units += Cents(paid);
      EXPECT_TRUE(st_.INVOICE.change());
    }
    return recno;
  }

  INVRecord StoredInvoice(int32_t no) {
    st_.INV = INVRecord();
    st_.INV.INVNO = no;
    EXPECT_TRUE(st_.INVOICE.get(INV_NOKEY)) << "invoice " << no;
    // The caller gets a copy, which later file access does not alter.
    return st_.INV;
  }
  PRMRecord StoredSetup() {
    EXPECT_TRUE(st_.PRMMST.get_number(1));
    return st_.PRM;
  }
  std::vector<RECRecord> Receipts() {
    std::vector<RECRecord> out;
    st_.RECD.set(REC_KEY);
    while (st_.RECD.next()) out.push_back(st_.REC);
    return out;
  }
  std::vector<SLIRecord> ReturnItems(int32_t srno) {
    std::vector<SLIRecord> out;
    st_.SLI = SLIRecord();
    st_.SLI.SRNO = srno;
    // The pass starts at the key values in the buffer, where only SRNO is filled in. The loop ends
    // at the first item of another return, so with 3 it stops on meeting an item of return 4.
    st_.SRETITM.set_at(SLI_KEY);
    while (st_.SRETITM.next() && st_.SLI.SRNO == srno) out.push_back(st_.SLI);
    return out;
  }

  // Every invoice's paid amount is the sum of its receipts (plus what it
  // was paid before the receipts, `base`), its returned amount its
  // return's net amount; no receipt names a missing invoice and no return
  // item lacks its return.
  void ExpectInvariants(const std::map<int32_t, int64_t>& base = {}) {
    std::map<int32_t, int64_t> receipts, returns;
    // The numbers are gathered first because StoredInvoice, called in the last loop, overwrites
    // the invoice buffer and would disturb a pass still under way.
    std::vector<int32_t> invoices;
    st_.INVOICE.set(INV_NOKEY);
    while (st_.INVOICE.next()) invoices.push_back(st_.INV.INVNO);
    st_.RECD.set(REC_KEY);
    while (st_.RECD.next()) {
      receipts[st_.REC.INVNO] += st_.REC.AMTRECD.units;
      EXPECT_TRUE(std::find(invoices.begin(), invoices.end(), st_.REC.INVNO) != invoices.end())
          << "receipt " << st_.REC.RECDNO << " names missing invoice " << st_.REC.INVNO;
    }
    std::vector<int32_t> srnos;
    st_.SRETURN.set(SRE_KEY);
    while (st_.SRETURN.next()) {
      // Several returns of one invoice add up, just as receipts do.
      returns[st_.SRE.INVNO] += st_.SRE.SREAMT.units;
      srnos.push_back(st_.SRE.SRNO);
    }
    st_.SRETITM.set(SLI_KEY);
    while (st_.SRETITM.next())
      EXPECT_TRUE(std::find(srnos.begin(), srnos.end(), st_.SLI.SRNO) != srnos.end())
          << "item of missing return " << st_.SLI.SRNO;
    for (int32_t no : invoices) {
      INVRecord inv = StoredInvoice(no);
      auto b = base.find(no);
      // Works in hundredths. With a base of 2000 and receipts of 6000 and 1500, the invoice must
      // show 9500. An invoice without receipts gets 0 from the map.
      EXPECT_EQ(inv.AMTPAID.units, receipts[no] + (b == base.end() ? 0 : b->second))
          << "paid amount of invoice " << no;
      EXPECT_EQ(inv.AMTRET.units, returns[no]) << "returned amount of invoice " << no;
    }
  }

 private:
  Station& st_;
};

}  // namespace inv::paytest
