// The money arithmetic: the worked examples of the invoice line table and
// the sales return item table, shown through the tables' own pictures, the
// capacity of the stored amounts, and the balance of an invoice.
#include "invoicing/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ui/picture.h"

namespace inv {
namespace {

struct Line {
  double qty, rate, disc;
};

double SubTotal(const std::vector<Line>& lines) {
  double s = 0;
  for (const Line& l : lines) s += LineAmount(l.qty, l.rate, l.disc);
  return s;
}

// The invoice line table: the amount column (10 wide), the sub total (10),
// tax (9), shipping (9), and the stored amount.
TEST(InvoiceMoney, TotalsShowEachPartRoundedAndStoreTheRoundedWhole) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    double shiphand, taxrate;
    std::string line_shown, sub_shown, tax_shown, amount_shown;
    int64_t stored;
  };
  const Case cases[] = {
      // 59.985 - 2.99925 = 56.98575; tax 4.701324375; 66.687074375.
      {"discounted line, tax and shipping",
       {{3, 19.995, 5}},
       5.00,
       8.25,
       "     56.99",
       "     56.99",
       "     4.70",
       "     66.69",
       6669},
      // The double nearest 1.005 lies below it: 1.00 shown; the tax 0.1005
      // shows 0.10; the amount 1.1055 is one cent more than the parts.
      {"amount a cent above its shown parts",
       {{1, 1.005, 0}},
       0,
       10,
       "      1.00",
       "      1.00",
       "     0.10",
       "      1.11",
       111},
      {"no lines: the shipping alone",
       {},
       12.50,
       7.5,
       "",
       "      0.00",
       "     0.00",
       "     12.50",
       1250},
      {"tax code not on file: rate 0",
       {{2, 10.25, 0}},
       0,
       0,
       "     20.50",
       "     20.50",
       "     0.00",
       "     20.50",
       2050},
      {"a credit line",
       {{-1, 19.99, 0}},
       0,
       5,
       "    -19.99",
       "    -19.99",
       "    -1.00",
       "    -20.99",
       -2099},
  };
  const ui::Picture amount10 = ui::Picture::Number(10, 2), amount9 = ui::Picture::Number(9, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.lines.empty()) {
      const Line& l = c.lines[0];
      EXPECT_EQ(amount10.FormatNumber(LineAmount(l.qty, l.rate, l.disc)), c.line_shown);
    }
    InvoiceTotals t = ComputeInvoiceTotals(SubTotal(c.lines), c.shiphand, c.taxrate);
    EXPECT_EQ(amount10.FormatNumber(t.subtotal), c.sub_shown);
    EXPECT_EQ(amount9.FormatNumber(t.tax), c.tax_shown);
    EXPECT_EQ(amount9.FormatNumber(t.shiphand), amount9.FormatNumber(c.shiphand));
    EXPECT_EQ(amount10.FormatNumber(t.amount), c.amount_shown);
    Decimal<9, 2> invamt;
    ASSERT_TRUE(StoreInvoiceAmount(t, invamt));
    EXPECT_EQ(invamt.units, c.stored);
    Decimal<9, 2> again;
    ASSERT_TRUE(StoreInvoiceAmount(SubTotal(c.lines), c.shiphand, c.taxrate, again));
    EXPECT_EQ(again, invamt);
  }
}

TEST(InvoiceMoney, LineAmountsOfTheRecordsUseTheirDecimals) {
  INIRecord ini;
  ASSERT_TRUE(ini.QTY.set(3));
  ASSERT_TRUE(ini.RATE.set(19.995));
  ASSERT_TRUE(ini.DISC.set(5));
  EXPECT_EQ(LineAmount(ini), 3 * 19.995 - 3 * 19.995 * 5 / 100);
  SLIRecord sli;
  sli.QTY = ini.QTY;
  sli.RATE = ini.RATE;
  sli.DISC = ini.DISC;
  EXPECT_EQ(LineAmount(sli), LineAmount(ini));
}

// The return item table: the sub total is taken as shown, the tax on that
// shown sub total, the net amount is the sum of the two shown parts.
TEST(ReturnMoney, NetIsTheSumOfTheShownParts) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    double taxrate;
    std::string sub_shown, tax_shown, net_shown;
    int64_t stored;
  };
  const Case cases[] = {
      // Each line shows 1.00, the sub total 2.008 shows 2.01, and the tax is
      // taken on 2.01: 0.20502 -> 0.21 (on 2.008 it would be 0.20).
      {"tax on the shown sub total",
       {{1, 1.004, 0}, {1, 1.004, 0}},
       10.2,
       "     2.01",
       "     0.21",
       "     2.22",
       222},
      {"the invoice's example returned",
       {{3, 19.995, 5}},
       8.25,
       "    56.99",
       "     4.70",
       "    61.69",
       6169},
      {"tax code not on file: net is the sub total",
       {{1, 1.005, 0}},
       0,
       "     1.00",
       "     0.00",
       "     1.00",
       100},
      {"no items", {}, 7.5, "     0.00", "     0.00", "     0.00", 0},
  };
  const ui::Picture amount9 = ui::Picture::Number(9, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReturnTotals t = ComputeReturnTotals(SubTotal(c.lines), c.taxrate);
    EXPECT_EQ(amount9.FormatNumber(t.subtotal), c.sub_shown);
    EXPECT_EQ(amount9.FormatNumber(t.tax), c.tax_shown);
    EXPECT_EQ(amount9.FormatNumber(t.net), c.net_shown);
    Decimal<9, 2> sreamt;
    ASSERT_TRUE(StoreReturnAmount(t, sreamt));
    EXPECT_EQ(sreamt.units, c.stored);
    Decimal<9, 2> again;
    ASSERT_TRUE(StoreReturnAmount(SubTotal(c.lines), c.taxrate, again));
    EXPECT_EQ(again, sreamt);
  }
}

// The stored amounts are the shown ones: what the table's picture cannot
// show is refused and the field keeps its value.
TEST(Money, AmountsBeyondTheShownWidthAreRefused) {
  struct Case {
    double value;
    bool invoice_fits;  // 10 wide
    bool return_fits;   // 9 wide
  };
  const Case cases[] = {
      {9999999.99, true, false},    {9999999.996, false, false},
      {999999.99, true, true},      {1000000.00, true, false},
      {-999999.99, true, false},    {-999999.996, false, false},
      {-99999.99, true, true},      {-100000.00, true, false},
      {1e300, false, false},        {std::numeric_limits<double>::infinity(), false, false},
      {std::nan(""), false, false}, {0.0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Decimal<9, 2> invamt, sreamt;
    invamt.units = sreamt.units = 4242;
    InvoiceTotals it;
    it.amount = c.value;
    ReturnTotals rt;
    rt.net = c.value;
    EXPECT_EQ(StoreInvoiceAmount(it, invamt), c.invoice_fits);
    EXPECT_EQ(StoreReturnAmount(rt, sreamt), c.return_fits);
    EXPECT_EQ(invamt.units, c.invoice_fits ? RoundHalfAway(c.value, 2) : 4242);
    EXPECT_EQ(sreamt.units, c.return_fits ? RoundHalfAway(c.value, 2) : 4242);
  }
}

TEST(Money, BalanceCountsTheDepositAsPaid) {
  INVRecord inv;
  ASSERT_TRUE(inv.INVAMT.set(100.00));
  ASSERT_TRUE(inv.AMTPAID.set(30.10));
  ASSERT_TRUE(inv.AMTRET.set(9.95));
  ASSERT_TRUE(inv.DEPOSIT.set(20));
  EXPECT_EQ(RoundHalfAway(InvoiceBalance(inv), 2), 3995);
  ASSERT_TRUE(inv.AMTPAID.set(90));
  EXPECT_EQ(RoundHalfAway(InvoiceBalance(inv), 2), -1995);  // overpaid
  EXPECT_EQ(RoundToCents(1.005), 1.0);
  EXPECT_EQ(RoundToCents(-0.125), -0.13);
}

}  // namespace
}  // namespace inv
