// DIP page of camera type 7 (family 16, mono): multi-line mode and gain
// above the DIP group of the flat-field page.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam16_DipBlackDlg() {
  static const PageTable t = [] {
    std::vector<Field> fields = MultiLineRows(6600);
    for (Field& f : DipGroupRows(6640, {"Original", "Corrected", "Test Pattern"})) fields.push_back(f);
    // The multi-line radios stand above the "DIP" group.
    return Grouped(PageTable{406, fields, {"dios", "dign", "dmod", "mlgn", "mlen", "binn", "biny", "baud"}}, {DipGroup()});
  }();
  RegisterLineScanPage("CCam16_DipBlackDlg", t, {});
}

}  // namespace sensorpanel
