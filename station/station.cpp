#include "station/station.h"

namespace inv {

void CallPrintout(Station& st, const Procedure& printout, std::string_view what) {
  if (printout)
    printout(st);
  else
    ui::NotAvailableWindow(st.console, what);
}

}  // namespace inv
