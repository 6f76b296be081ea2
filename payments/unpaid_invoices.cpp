// INVCSTTBL, the picker of a customer's unpaid invoices: the invoices of
// customer REC:CSTCD are gathered once along INV:CSTKEY into an in-memory
// list (only those with something left to pay), which the table then pages
// through four rows at a time, re-reading each invoice it shows.
#include <cctype>
#include <string>

#include "payments/payments.h"
#include "ui/browse.h"
#include "ui/memory_list.h"

namespace inv {

namespace {

using ui::Picture;

constexpr std::string_view kNoPendingInvoices =
    " No Pending Invoices Available. Press any key to Continue. ";

// The window and its message line.
constexpr int kTop = 12, kLeft = 9;
constexpr uint8_t kColour = 0x4F;
constexpr int kMessageRow = 7, kMessageCol = 4;

// Entry fields of the list: the customer code upper-cased, the invoice
// number.
constexpr size_t kCustomerEntry = 0;
constexpr size_t kInvoiceEntry = 1;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Listed when something is left to pay after payments, returns and the
// deposit.
bool Unpaid(const INVRecord& inv) {
  return inv.AMTPAID.units + inv.AMTRET.units + inv.DEPOSIT.units < inv.INVAMT.units;
}

// The columns computed per row.
struct PickerRow {
  Decimal<9, 2> paid;      // paid and deposit
  Decimal<10, 2> balance;  // 0 when nothing is left
};

// Gathers the unpaid invoices of customer `code`, in invoice number order.
void LoadUnpaid(Station& st, ui::MemoryList& list, const std::string& code) {
  list.empty();
  st.INV = INVRecord();
  st.INV.CSTCD = code;
  st.INV.INVNO = 0;
  st.INVOICE.set_at(INV_CSTKEY);
  while (st.INVOICE.next()) {
    const std::string cst = Upper(st.INV.CSTCD.str());
    if (cst != code) break;
    if (!Unpaid(st.INV)) continue;
    int err = list.append({{cst, static_cast<int64_t>(st.INV.INVNO)}, st.INVOICE.record_number()});
    if (err != kOk) {
      st.StatusMessage = ErrorText(err);
      st.console.beep();
    }
  }
  list.sort(kInvoiceEntry);
  list.sort(kCustomerEntry);
  st.INV = INVRecord();
}

ui::BrowseDef PickerDef(Station& st, ui::MemoryList& list, PickerRow& row, const std::string& code,
                        const std::string& heading) {
  INVRecord& inv = st.INV;
  ui::BrowseDef d;
  d.rows = 13;
  d.cols = 65;
  d.top = kTop;
  d.left = kLeft;
  d.attr = kColour;
  d.help_id = "UNPDINV";
  d.frame = ui::Frame::kSingle;
  d.texts = {
      {2, 20, "U N P A I D   I N V O I C E S"},
      {3, 14, "O F  " + heading},
      {5, 5, "Inv #   Inv Amount  Amount Paid  Amt. Returned    Balance"},
      {13, 8, "<Esc> - Exit"},
      {13, 43, "<Enter> - Choose"},
  };
  d.page_row = 8;
  d.page_rows = 4;
  d.page_col = 4;
  d.page_width = 59;
  d.columns = {
      {5, ui::Bind(inv.INVNO), Picture::Number(6, 0).BlankZero()},
      {13, ui::Bind(inv.INVAMT), Picture::Number(10, 2).BlankZero()},
      {25, ui::Bind(row.paid), Picture::Number(10, 2).BlankZero()},
      {39, ui::Bind(inv.AMTRET), Picture::Number(10, 2).BlankZero()},
      {52, ui::Bind(row.balance), Picture::Number(10, 2).BlankZero()},
  };
  d.empty_row = 7;
  d.empty_col = 63;
  d.key = INV_CSTKEY;
  d.list = &list;
  d.load = [&st, &list, code] { LoadUnpaid(st, list, code); };
  d.row = [&inv, &row] {
    row.paid.units = inv.AMTPAID.units + inv.DEPOSIT.units;
    row.balance.units =
        Unpaid(inv) ? inv.INVAMT.units - inv.AMTPAID.units - inv.DEPOSIT.units - inv.AMTRET.units
                    : 0;
  };
  d.unreadable = [&st](int error) { st.StatusMessage = ErrorText(error); };
  return d;
}

}  // namespace

void INVCSTTBL(Station& st) {
  const std::string code = Upper(st.REC.CSTCD.str());
  st.CST = CSTRecord();
  st.CST.CD = code;
  if (code.empty() || !st.CSTMST.get(CST_KEY)) st.CST = CSTRecord();
  const std::string heading = ui::Centre(Upper(st.CST.NAME.str()), 40);

  ui::MemoryList list;
  PickerRow row;
  ui::BrowseDef def = PickerDef(st, list, row, code, heading);
  def.when_empty = [&st] {
    st.INV = INVRecord();
    st.RecordAction = kAdd;
    st.console.put(kTop + kMessageRow - 1, kLeft + kMessageCol - 1, kNoPendingInvoices, kColour);
    st.console.get_key();
    return false;
  };
  ui::BrowseTable table(st.console, st.INVOICE, st.RecordAction, std::move(def));
  table.run();
  list.empty();
}

}  // namespace inv
