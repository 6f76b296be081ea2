// Pieces shared by the reports of invoices (reports/invoice_reports.h):
// exact money totals, look-ups that blank a missing record, the sums of an
// invoice's receipts and return, and the range windows of invoice numbers,
// customer codes and dates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/fields.h"
#include "reports/frame.h"
#include "reports/report.h"
#include "station/station.h"

namespace inv::reports {

// An amount in whole cents, added exactly; its blocks link it like any
// 2-decimal field.
using Money = Decimal<16, 2>;

// Cents of a value in doubles, rounded to the nearest cent as a 2-decimal
// field stores it.
int64_t Cents(double v);

Block BlankLine();
Block BlankLines(int n);

// Reads the record whose `key` equals the buffer's key fields. A record
// that is not there blanks the buffer (false); any other error stops the
// build (Build::read_failed) and blanks it too.
bool Find(Build& b, FileBase& file, KeyId key);

// The company record (number 1) into PRM, blank when there is none.
void ReadCompany(Build& b, Station& st);

// The receipts of one invoice, in cents: REC:AMTRECD over every receipt
// with REC:INVNO = invno, read by REC:RECKEY1.
int64_t ReceiptsOf(Build& b, Station& st, int32_t invno);
// The sales return of one invoice (SRE:INVKEY holds at most one), in cents.
int64_t ReturnOf(Build& b, Station& st, int32_t invno);

// Sums a file's amounts per invoice number while the invoices are read in
// number order: the file is read once along a key on its invoice number,
// alongside, instead of being looked up again for every invoice.
class AlongInvoices {
 public:
  // `invno` and `cents` read the buffer's invoice number and amount.
  AlongInvoices(FileBase& file, KeyId key, int32_t& invno, std::function<int64_t()> cents)
      : file_(file), key_(key), invno_(invno), cents_(std::move(cents)) {}
  // Positions at the first record of invoice `from` or later.
  void start(Build& b, int32_t from);
  // The sum of the records of invoice n; n never decreases between calls.
  int64_t sum(Build& b, int32_t n);

 private:
  FileBase& file_;
  KeyId key_;
  int32_t& invno_;
  std::function<int64_t()> cents_;
  bool have_ = false;
};

// The receipts of invoices read in customer order (INV:CSTKEY): the
// receipts are read once along REC:RECKEY2 (customer code, invoice number)
// alongside. A receipt filed under another customer than its invoice's is
// not met there; so when the receipts met do not add up to the invoice's
// own paid amount, the invoice's receipts are looked up by invoice number
// (REC:RECKEY1) instead, and the sum is always that of every receipt of
// the invoice.
class ReceiptsAlongCustomers {
 public:
  explicit ReceiptsAlongCustomers(Station& st) : st_(st) {}
  // Positions at the first receipt of customer `from` or later.
  void start(Build& b, std::string_view from);
  // The receipts of the invoice in INV, in cents; invoices come in key
  // order.
  int64_t sum(Build& b);

 private:
  Station& st_;
  bool have_ = false;
};

// The range windows. Each returns false on Esc (nothing printed).
// Invoice numbers, 3 x 62: "Give Starting Invoice No:" and "And Ending
// Invoice No:", both from 0; an end below the start beeps twice.
bool AskInvoiceNumbers(Station& st, int32_t& start, int32_t& end);
// Customer codes: a code that is not a customer opens the customer table
// to choose one. `texts` and `cols`: the window's texts and entry columns.
struct CodeWindow {
  int cols;
  int text1_col;
  std::string text1;
  int entry1_col;
  int text2_col;
  std::string text2;
  int entry2_col;
  std::string help1, help2;
};
bool AskCustomerCodes(Station& st, const CodeWindow& w, Text<6>& start, Text<6>& end);
// Dates: an end before the start beeps twice.
struct DateWindow {
  int cols;
  int text1_col;
  std::string text1;
  int entry1_col;
  int text2_col;
  std::string text2;
  int entry2_col;
  std::string help1, help2;
};
bool AskDates(Station& st, const DateWindow& w, Date& start, Date& end);

// The name a receipt's mode prints as in the invoice lists: "CASH",
// "CHARGE", the check number for a check, blank for any other mode.
std::string ModeText(const RECRecord& r);

}  // namespace inv::reports
