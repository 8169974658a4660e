// Flat-field and DIP page of camera type 9 (family 15): multi-line mode,
// correction with the low-pass filter, calibration reference, region, the
// calibration, binning, data mode, baud rate, digital gain and offset.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam15_FfcBlackDlg() {
  static const PageTable t = [] {
    Field mlgn = RadioRow("Multi-line Gain:", {"x1", "x2"}, {6290, 6291}, "mlgn");
    Field mlen = RadioRow("Multi-line Mode:", {"Disable", "Enable"}, {6292, 6293}, "mlen", OnSuccess::List, 5000);
    Field dmod = ComboRow("Data Mode:", {"Original", "Corrected", "Test Pattern"}, 6262, "dmod");
    mlgn.waitMs = mlen.waitMs = 20000;
    dmod.waitMs = 5000;
    std::vector<Field> fields{mlgn, mlen};
    for (Field& f : FfcGroupRows(6200, true)) fields.push_back(f);
    for (Field f : {ComboRow("Horizontal Binning:", {"x1", "x2", "x4"}, 6260, "binn", OnSuccess::List, 5000),
                    ComboRow("Vertical Binning:", {"x1", "x2", "x4"}, 6261, "biny", OnSuccess::List, 5000), dmod,
                    BaudRow(6263, kBaudRates7), DigitalGain256Row(EditIds(6270)),
                    EditRow("Digital Offset:", EditIds(6280), "dios", {-4096, 4095})})
      fields.push_back(f);
    return PageTable{408, fields,
                     {"dios", "dign", "dmod", "mlgn", "mlen", "ffcm", "dref", "ffcr", "binn", "biny", "lpfw", "baud",
                      "ffcs", "ffcw"}};
  }();
  RegisterLineScanPage("CCam15_FfcBlackDlg", t, FfcGroupRules(6200));
}

}  // namespace sensorpanel
