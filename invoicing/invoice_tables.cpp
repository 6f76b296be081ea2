// INVTBL and INVNMTBL, the invoice lists by number and by customer code:
// the order window, the two layouts with their derived columns, the
// locators, the add sequence and the delete of the last invoice only.
#include <optional>
#include <string>
#include <utility>

#include "invoicing/invoice_lines.h"
#include "invoicing/invoice_saves.h"
#include "invoicing/invoicing.h"
#include "ui/browse.h"
#include "ui/window.h"

namespace inv {

namespace {

using ui::Picture;

// The values a row shows beside the invoice's own fields.
struct RowValues {
  Text<1> returned;  // "*" when a sale return was booked against it
  Text<30> customer;
  double received = 0;
  double balance = 0;
};

void FillRow(Station& st, RowValues& v) {
  const INVRecord& i = st.INV;
  v.returned = i.AMTRET.units != 0 ? "*" : "";
  st.CST.CD = i.CSTCD;
  if (st.CSTMST.get(CST_KEY))
    v.customer = st.CST.NAME;
  else
    v.customer = "";
  v.received = i.AMTPAID.value() + i.DEPOSIT.value();
  const double settled = i.AMTRET.value() + i.AMTPAID.value() + i.DEPOSIT.value();
  v.balance = settled >= i.INVAMT.value()
                  ? 0.0
                  : i.INVAMT.value() - i.AMTPAID.value() - i.DEPOSIT.value() - i.AMTRET.value();
}

// What one of the two tables does beyond the browse pattern.
struct InvoiceList {
  explicit InvoiceList(Station& s) : st(s) {}

  Station& st;
  RowValues row;
  KeyId key = INV_NOKEY;
  int passes = 0;               // passes of the table so far
  bool guard_ctrl_esc = false;  // the first key after an add sequence
  bool ins_left_empty = false;  // an add sequence from Ins added nothing to the empty file

  // The add sequence: a form for each new invoice, one after the other,
  // until the operator leaves a form with Ctrl-Esc.
  void add_sequence() {
    for (;;) {
      st.INVOICE.clear();
      st.RecordAction = kAdd;
      const bool ctrl_esc = RunInvoiceForm(st);
      st.RecordAction = kAdd;
      if (ctrl_esc) break;
    }
    guard_ctrl_esc = true;
  }

  // The page is empty: an add sequence at once. On the table's first pass
  // (it opened on an empty file) the table then waits, even when still
  // empty; later, a file still empty leads back to the menu through the
  // empty-file window.
  bool when_empty() {
    const bool opening = passes == 1;
    // After Ins on the empty table the operator has had the add sequence
    // already: the window follows at once.
    if (!ins_left_empty) form_for_empty();
    ins_left_empty = false;
    if (opening) return true;
    st.INVOICE.set(key);
    if (st.INVOICE.next()) return true;
    ui::Window w(st.console, 4, 50, 11, 16, 0x4F);
    w.frame(ui::Frame::kSingle);
    w.text(2, 5, "Records not available in the Invoice Table.");
    w.text(3, 5, "Press any key to go to the Main Menu.");
    w.accept();
    return false;
  }

  void form_for_empty() {
    const int16_t saved = st.RecordAction;
    add_sequence();
    st.RecordAction = saved;
  }

  // The first key after an add sequence is ignored when it is Ctrl-Esc.
  bool ignore_key(int k) {
    const bool ignore = guard_ctrl_esc && k == ui::kCtrlEsc;
    guard_ctrl_esc = false;
    return ignore;
  }

  // The form callback of the browse table, by RecordAction.
  void form() {
    switch (st.RecordAction) {
      case kAdd:
        add_sequence();
        // The page is built afresh from the start of the order: the first
        // invoice is the one the table puts the bar on.
        st.INVOICE.set(key);
        st.RecordAction = st.INVOICE.next() ? kDone : kAdd;
        ins_left_empty = st.RecordAction == kAdd;
        return;
      case kDelete: {
        // Only the invoice holding the last number issued; the form checks
        // again inside its save.
        const INVRecord shown = st.INV;
        const bool read = ReadSetup(st);
        st.INV = shown;
        if (!read || st.INV.INVNO != st.PRM.INVNO) return;
        RunInvoiceForm(st);
        return;
      }
      default:
        RunInvoiceForm(st);
        return;
    }
  }
};

void InvoiceReport(Station& st) { CallPrintout(st, st.printouts.INVPRT, "Invoice printout"); }
void PackingSlip(Station& st) { CallPrintout(st, st.printouts.PCKSLP, "Packing slip"); }
void ShipToLabel(Station& st) { CallPrintout(st, st.printouts.BILLTO, "Ship-to label"); }

// What both tables share: the window, the page, the keys.
ui::BrowseDef CommonDef(InvoiceList& list) {
  Station& st = list.st;
  ui::BrowseDef d;
  d.rows = 25;
  d.cols = 80;
  d.top = 1;
  d.left = 1;
  d.attr = 0x1F;
  d.page_row = 9;
  d.page_rows = 12;
  d.page_col = 1;
  d.page_width = 80;
  d.frame = std::nullopt;
  d.form = [&list] { list.form(); };
  d.when_empty = [&list] { return list.when_empty(); };
  d.each_pass = [&list] { ++list.passes; };
  d.ignore_key = [&list](int key) { return list.ignore_key(key); };
  d.row = [&list] { FillRow(list.st, list.row); };
  d.keys = {{ui::kF2, [&st] { InvoiceReport(st); }},
            {ui::kF3, [&st] { PackingSlip(st); }},
            {ui::kF4, [&st] { ShipToLabel(st); }}};
  return d;
}

ui::BrowseDef ByNumberDef(InvoiceList& list) {
  Station& st = list.st;
  INVRecord& i = st.INV;
  RowValues& v = list.row;
  ui::BrowseDef d = CommonDef(list);
  d.help_id = "INVTBL";
  d.texts = {
      {2, 15, "I N V O I C E S    B Y     I N V O I C E  N U M B E R"},
      {3, 23, "Locate Invoice No. :"},
      {5, 3, "Invoice"},
      {6, 3, "No"},
      {5, 10, "Invoice"},
      {6, 10, "Date"},
      {5, 19, "Customer"},
      {6, 19, "Name"},
      {5, 42, "Invoice"},
      {6, 42, "Amount"},
      {5, 52, "Deposit"},
      {6, 52, "Amount"},
      {5, 60, "Received"},
      {6, 60, "Amount"},
      {5, 70, "Balance"},
      {6, 70, "Due"},
      {22, 27, "[  (*)  -  Sale  Returned  ]"},
      {23, 6, "<Ins> Add Invoice   <Enter>-Edit Invoice    <Del>-Delete    <Esc>-Exit"},
      {24, 5, "F2-Pr nt Inv      F3-Print Pck Slp     F4-Mailing Labl  F5 - Accts Rec."},
  };
  d.columns = {
      {1, ui::Bind(v.returned), Picture::Text(1)},
      {3, ui::Bind(i.INVNO), Picture::Number(6, 0)},
      {10, ui::Bind(i.DATE), Picture::DatePic()},
      {19, ui::Bind(v.customer), Picture::Text(23)},
      {42, ui::Bind(i.INVAMT), Picture::Number(10, 2)},
      {52, ui::Bind(i.DEPOSIT), Picture::Number(7, 2)},
      {60, ui::Bind(v.received), Picture::Number(10, 2)},
      {70, ui::Bind(v.balance), Picture::Number(11, 2)},
  };
  d.empty_row = 3;
  d.empty_col = 44;
  d.key = INV_NOKEY;
  d.locator = ui::BrowseLocator{3, 44, 6, [&i](const std::string& text) {
                                  if (!Picture::Number(6, 0).Store(text, ui::Bind(i.INVNO)))
                                    i.INVNO = 0;
                                }};
  d.keys.push_back({ui::kF5, [&st] { CallPrintout(st, st.printouts.ARINVNO, "Receivables"); }});
  return d;
}

ui::BrowseDef ByCustomerDef(InvoiceList& list) {
  Station& st = list.st;
  INVRecord& i = st.INV;
  RowValues& v = list.row;
  ui::BrowseDef d = CommonDef(list);
  d.help_id = "INVNMTBL";
  d.texts = {
      {2, 14, "I N V O I C E S   B Y    C U S T O M E R    C O D E"},
      {3, 24, "Search For Cust. Code"},
      {5, 3, "Customer"},
      {6, 3, "Code"},
      {5, 10, "Customer"},
      {6, 10, "Name"},
      {5, 34, "Invoice"},
      {6, 34, "No."},
      {5, 41, "Invoice"},
      {6, 41, "Date"},
      {5, 50, "Invoice"},
      {6, 50, "Amount"},
      {5, 60, "Amount"},
      {6, 60, "Paid"},
      {5, 70, "Balance"},
      {6, 70, "Due"},
      {22, 28, "[  (*)   Sale Returned  ]"},
      {23, 2, "<Ins>-Add Invoice   <Enter>-Edit Invoice   <Del>-Delete   <Esc>-Exit to Menu"},
      {24, 4, "F2-Print Inv     F3-Print Pck Slp     F4-Mailing Labl     F5 - Accts. Rec."},
  };
  d.columns = {
      {1, ui::Bind(v.returned), Picture::Text(1)},
      {3, ui::Bind(i.CSTCD), Picture::Text(6)},
      {10, ui::Bind(v.customer), Picture::Text(23)},
      {34, ui::Bind(i.INVNO), Picture::Number(6, 0)},
      {41, ui::Bind(i.DATE), Picture::DatePic()},
      {50, ui::Bind(i.INVAMT), Picture::Number(10, 2)},
      {60, ui::Bind(v.received), Picture::Number(10, 2)},
      {70, ui::Bind(v.balance), Picture::Number(11, 2)},
  };
  d.empty_row = 3;
  d.empty_col = 47;
  d.key = INV_CSTKEY;
  d.locator = ui::BrowseLocator{3, 47, 6, [&i](const std::string& text) {
                                  i.CSTCD = text;
                                  i.INVNO = 0;
                                }};
  d.keys.push_back({ui::kF5, [&st] { CallPrintout(st, st.printouts.ARCSTCD, "Receivables"); }});
  return d;
}

using Layout = ui::BrowseDef (*)(InvoiceList&);

// A table with the state it shares with its hooks.
class TableRun : public InvoiceTableRun {
 public:
  TableRun(Station& st, Layout layout) : list_(st) {
    ui::BrowseDef def = layout(list_);
    list_.key = def.key;
    table_.emplace(st.console, st.INVOICE, st.RecordAction, std::move(def));
  }
  ui::BrowseTable& table() override { return *table_; }

 private:
  InvoiceList list_;
  std::optional<ui::BrowseTable> table_;
};

void RunInvoiceTable(Station& st, Layout layout) { TableRun(st, layout).table().run(); }

// The order window: "N" for number order, "C" for customer code; 0 when
// left with Esc or Ctrl-Esc.
char AskOrder(Station& st) {
  ui::Window w(st.console, 6, 66, 0, 0, 0x1F, "IORN");
  w.frame(ui::Frame::kSingle);
  w.text(3, 3, "Table of Invoice in sequence of Invoice Number or Customer Code");
  w.text(4, 12, "Choose Number or Code :");
  w.text(4, 39, "(");
  w.text(4, 51, ")");
  w.empty(4, 36);
  w.menu({{4, 40, "Number", ""}, {4, 47, "Code", ""}}, 0x70);
  for (;;) {
    w.clear_alerts();
    w.alert(ui::kCtrlEsc);
    for (int k = 32; k <= 254; ++k) w.alert(k);
    w.select(2);
    w.accept();
    const int key = w.key();
    if (key == ui::kCtrlEsc || (w.field() == 1 && key == ui::kEsc)) return 0;
    if (w.field() == 2 && key == ui::kEnter) return w.choice() == 1 ? 'N' : 'C';
    if (key == 'N' || key == 'n') return 'N';
    if (key == 'C' || key == 'c') return 'C';
    st.console.beep();
  }
}

}  // namespace

std::unique_ptr<InvoiceTableRun> OpenInvoiceTable(Station& st, char order) {
  auto run = std::make_unique<TableRun>(st, order == 'C' ? ByCustomerDef : ByNumberDef);
  run->table().open();
  return run;
}

void INVNMTBL(Station& st) { RunInvoiceTable(st, ByCustomerDef); }

void INVTBL(Station& st) {
  const int16_t request = st.RecordAction;
  const char order = AskOrder(st);
  if (order == 0) return;
  // A look-up (RecordAction 4) stays one: Enter then chooses the invoice.
  st.RecordAction = request == kLookup ? kLookup : kDone;
  if (order == 'C') {
    INVNMTBL(st);
    return;
  }
  RunInvoiceTable(st, ByNumberDef);
}

}  // namespace inv
