// Flat-field and DIP page of camera type 9 (family 15): multi-line mode,
// the FFC group and the DIP group.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam15_FfcBlackDlg() {
  static const PageTable t = [] {
    std::vector<Field> fields = MultiLineRows(6290);
    for (Field& f : FfcGroupRows(6200, true)) fields.push_back(f);
    for (Field& f : DipGroupRows(6260, {"Original", "Corrected", "Test Pattern"})) fields.push_back(f);
    PageTable table = Wrapped(PageTable{408, fields,
                                        {"dios", "dign", "dmod", "mlgn", "mlen", "ffcm", "dref", "ffcr", "binn", "biny",
                                         "lpfw", "baud", "ffcs", "ffcw"}});
    table.groups = {FfcGroup(), DipGroup()};  // below the multi-line radios
    return table;
  }();
  RegisterLineScanPage("CCam15_FfcBlackDlg", t, FfcGroupRules(6200));
}

}  // namespace sensorpanel
