// Two stations at work on one customer's invoices at once: payments spread
// over invoices, receipts changed (their amount, their invoice) and deleted
// while the other station has them open, returns added, their items
// changed and deleted. After every step each invoice's paid amount is the
// sum of its receipts and its returned amount its return's net amount.
#include <gtest/gtest.h>

#include "payments/payments.h"
#include "tests/support/payments_fixture.h"

namespace inv {
namespace {

using paytest::Fixture;
using testkit::TestStation;

class TwoStationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TestStation* s : {&a, &b}) s->console.fix_today(*DateFromYmd(2026, 12, 24));
    f.Setup(500, 0, 0);
    f.Customer("ACME", "Acme");
    f.Tax("T1", "North", 10);
    f.Item("PART", "Part", 100);
    f.Item("PIN", "Pin", 0.5);
    for (int32_t n = 1; n <= 4; ++n) {
      f.Invoice(n, "ACME", {.amount = 100.0 * n, .tax = "T1"});
      f.Line(n, "PART", n, 100, 0);
      f.Line(n, "PIN", 1, 0.5, 0);
    }
  }

  std::unique_ptr<UpdateForm> Receipt(TestStation& s, int16_t action, int32_t recdno = 0) {
    s.st.REC = RECRecord();
    if (recdno) {
      s.st.REC.RECDNO = recdno;
      EXPECT_TRUE(s.st.RECD.get(REC_KEY)) << "receipt " << recdno;
    }
    s.st.RecordAction = action;
    return OpenReceiptForm(s.st);
  }
  std::unique_ptr<UpdateForm> Return(TestStation& s, int16_t action, int32_t srno = 0) {
    s.st.SRE = SRERecord();
    if (srno) {
      s.st.SRE.SRNO = srno;
      EXPECT_TRUE(s.st.SRETURN.get(SRE_KEY)) << "return " << srno;
    }
    s.st.RecordAction = action;
    return OpenReturnForm(s.st);
  }

  testkit::TempDir dir;
  TestStation a{dir.path()};
  TestStation b{dir.path()};
  Fixture f{a.st};
};

TEST_F(TwoStationTest, ReceiptsAndReturnsInterleavedKeepEveryInvoiceInStep) {
  // A: 150.00 spread as 100.00 on invoice 1 and 50.00 on invoice 2
  // (receipts 1 and 2). B meanwhile: 60.00 on invoice 3 (receipt 3, after
  // its proposed 1 was taken).
  auto ra = Receipt(a, kAdd);
  auto rb = Receipt(b, kAdd);
  EXPECT_FALSE(b.Run(*rb, "{Enter}60{Enter}{Enter}C{Enter}ACME{Enter}3"));
  EXPECT_TRUE(
      a.Run(*ra, "{Enter}150{Enter}{Enter}C{Enter}ACME{Enter}1{Enter}{Enter}2{Enter}{Enter}"));
  EXPECT_FALSE(b.Run(*rb, "{Ctrl-Enter}"));  // 1 was taken meanwhile
  EXPECT_TRUE(b.Run(*rb, "3{Ctrl-Enter}"));
  ASSERT_EQ(f.Receipts().size(), 3u);
  f.ExpectInvariants();

  // A opens receipt 1 to move it to invoice 4; B changes its amount first:
  // A is shown B's version, then moves that.
  auto ca = Receipt(a, kChange, 1);
  auto cb = Receipt(b, kChange, 1);
  EXPECT_TRUE(b.Run(*cb, "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}70{Ctrl-Enter}"));
  EXPECT_FALSE(a.Run(*ca, "{Enter}{Enter}{Enter}{Enter}{Enter}4{Ctrl-Enter}"));
  f.ExpectInvariants();
  EXPECT_TRUE(a.Run(*ca, "{Enter}{Enter}{Enter}{Enter}{Enter}4{Enter}70{Ctrl-Enter}"));
  EXPECT_EQ(f.StoredInvoice(1).AMTPAID.units, 0);
  EXPECT_EQ(f.StoredInvoice(4).AMTPAID.units, 7000);
  f.ExpectInvariants();

  // A opens receipt 2 for a change, B deletes it meanwhile: A's change
  // becomes an add again, counted once.
  auto ca2 = Receipt(a, kChange, 2);
  auto db2 = Receipt(b, kDelete, 2);
  EXPECT_TRUE(b.Run(*db2, "{Enter}"));
  f.ExpectInvariants();
  EXPECT_TRUE(a.Run(*ca2, "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}40{Ctrl-Enter}"));
  EXPECT_EQ(f.StoredInvoice(2).AMTPAID.units, 4000);
  EXPECT_EQ(f.StoredSetup().RECDNO, 3);  // written again as 2, the counter stays
  f.ExpectInvariants();

  // B opens receipt 3 to delete it, A changes its amount first: the delete
  // takes off what is stored.
  auto db3 = Receipt(b, kDelete, 3);
  auto ca3 = Receipt(a, kChange, 3);
  EXPECT_TRUE(a.Run(*ca3, "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}25{Ctrl-Enter}"));
  EXPECT_TRUE(b.Run(*db3, "{Enter}"));
  EXPECT_EQ(f.StoredInvoice(3).AMTPAID.units, 0);
  f.ExpectInvariants();

  // Returns: A returns invoice 2, B invoice 3 with A's proposed number
  // taken meanwhile; A lowers a quantity, B deletes a line.
  auto sa = Return(a, kAdd);
  auto sb = Return(b, kAdd);
  EXPECT_FALSE(b.Run(*sb, "{Enter}{Enter}3"));
  EXPECT_FALSE(a.Run(*sa, "{Enter}{Enter}2{Ctrl-Enter}{Enter}1{Ctrl-Enter}"));
  f.ExpectInvariants();
  EXPECT_FALSE(b.Run(*sb, "{Ctrl-Enter}"));  // 1 was taken
  EXPECT_FALSE(b.Run(*sb, "2{Ctrl-Enter}{Down}{Del}{Enter}"));
  f.ExpectInvariants();
  // Invoice 2's return: 1 x 100 + 0.50 = 100.50 + 10.05 tax = 110.55.
  EXPECT_EQ(f.StoredInvoice(2).AMTRET.units, 11055);
  // Invoice 3's: 3 x 100 = 300 + 30 = 330.00.
  EXPECT_EQ(f.StoredInvoice(3).AMTRET.units, 33000);

  // A's return deleted from B while A has it in its buffer: A's item list
  // finds no items (its empty list offers the add form, left with Esc) and
  // stores no amount for the return that is gone; the invoice's returned
  // amount stays 0.
  a.st.SRE = SRERecord();
  a.st.SRE.SRNO = 1;
  ASSERT_TRUE(a.st.SRETURN.get(SRE_KEY));
  auto del = Return(b, kDelete, 1);
  EXPECT_TRUE(b.Run(*del, "{Enter}"));
  a.st.RecordAction = kChange;
  // An item typed for it is refused, not left without its return.
  EXPECT_FALSE(a.Run(SLSRTNITMTBL, "PIN{Enter}1{Enter}1{Enter}{Enter}"));
  EXPECT_NE(a.Row(11).find("RETURN DELETED MEANWHILE"), std::string::npos) << a.Row(11);
  a.st.RecordAction = kChange;
  EXPECT_TRUE(a.Run(SLSRTNITMTBL, "{Esc}"));
  EXPECT_EQ(f.StoredInvoice(2).AMTRET.units, 0);
  EXPECT_EQ(a.st.SRETURN.count(), 1);
  f.ExpectInvariants();
}

}  // namespace
}  // namespace inv
