// Flat-field page of camera type 7 (family 16, mono): correction with the
// low-pass filter, calibration reference, region, the calibration and the
// time-division strobe.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam16_FfcBlackDlg() {
  static const PageTable t = [] {
    Field count = ComboRow("Count:", {"1", "2", "3", "4"}, 6552, "tdsn");
    Field serial = ComboRow("Serial Number:", {"1", "2", "3", "4"}, 6553, "tdsi");
    count.values = serial.values = {1, 2, 3, 4};
    std::vector<Field> fields = FfcGroupRows(6500, true);
    // The camera takes the sequence as "Tdso" and lists it as "tdso".
    for (Field f : {count, serial, ReadFrom(EditRow("Sequence:", EditIds(6560), "Tdso", {1, 4444}), "tdso"),
                    CommandRow("Reset", 6570, "tdsr", 15000)})
      fields.push_back(f);
    PageTable table{334, fields, {"tdso", "tdsn", "tdsi", "ffcm", "dref", "ffcr", "lpfw", "ffcs", "ffcw"}};
    table.groups = {FfcGroup(), {"Time Division Strobe", {"tdsn", "tdsi", "Tdso", "tdsr"}}};
    return table;
  }();
  RegisterLineScanPage("CCam16_FfcBlackDlg", t, FfcGroupRules(6500));
}

}  // namespace sensorpanel
