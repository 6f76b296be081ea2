// The procedures behind the main menu's items and the table of printouts
// the screens call. Items and printouts without one here show that they
// are not available yet.
#include "app/main_menu.h"
#include "documents/documents.h"
#include "invoicing/invoicing.h"
#include "masters/masters.h"
#include "payments/payments.h"
#include "reports/invoice_reports.h"
#include "reports/master_reports.h"

namespace inv {

MenuSetup StandardMenu(const std::string& backup_program) {
  MenuSetup setup;
  setup.procedures[kInvoiceItem] = INVTBL;
  setup.procedures[kCompanySetupItem] = PRMFRM;
  setup.procedures[kTaxRatesItem] = TAXTBL;
  setup.procedures[kSalespeopleItem] = SLSTBL;
  setup.procedures[kBackupItem] = [backup_program](Station& st) {
    BackupRestore(st, backup_program);
  };
  setup.procedures[kCustomersItem] = CSTTBL;
  setup.procedures[kItemsItem] = ITMTBL;
  setup.procedures[kAmountReceivedItem] = RECTBL;
  setup.procedures[kSalesReturnItem] = SLSRTNTBL;
  setup.procedures[kPriceListItem] = PRCLST;
  setup.procedures[kMailingListItem] = CSTMAILMNU;
  setup.procedures[kInvoiceListItem] = INVLSTMNU;
  setup.procedures[kTaxReportItem] = TAXREP;
  setup.procedures[kDailyReportItem] = DAILYREP;
  setup.procedures[kCustomerStatementItem] = CUSTFINST;
  AddMasterReports(setup.printouts);
  AddInvoiceReports(setup.printouts);
  AddDocuments(setup.printouts);
  return setup;
}

}  // namespace inv
