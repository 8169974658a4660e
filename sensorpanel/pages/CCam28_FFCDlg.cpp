#include "ffc_data_page.h"

namespace sensorpanel {

// As family 27's, with each table write and save tried up to three times.
void RegisterCCam28_FFCDlg() {
  RegisterTablePage("CCam28_FFCDlg", FfcDataTable(true), [] { return MakeFfcDataPage(true); });
}

}  // namespace sensorpanel
