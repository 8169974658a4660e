/*
 * Registers family 27's flat-field page, without family 28's repeated write attempts.
 */
#include "ffc_data_page.h"

namespace sensorpanel {

void RegisterCCam27_FFCDlg() {
  RegisterTablePage("CCam27_FFCDlg", FfcDataTable(false), [] { return MakeFfcDataPage(false); });
}

}  // namespace sensorpanel
