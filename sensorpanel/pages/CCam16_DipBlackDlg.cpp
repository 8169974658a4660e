// DIP page of camera type 7 (family 16, mono): multi-line mode and gain, data
// mode, digital gain and offset, baud rate and binning.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam16_DipBlackDlg() {
  static const PageTable t = [] {
    Field mlgn = RadioRow("Multi-line Gain:", {"x1", "x2"}, {6600, 6601}, "mlgn");
    Field mlen = RadioRow("Multi-line Mode:", {"Disable", "Enable"}, {6602, 6603}, "mlen", OnSuccess::List, 5000);
    Field dmod = ComboRow("Data Mode:", {"Original", "Corrected", "Test Pattern"}, 6604, "dmod");
    mlgn.waitMs = mlen.waitMs = 20000;
    dmod.waitMs = 5000;
    return PageTable{406,
                     {mlgn, mlen, dmod, DigitalGain256Row(EditIds(6610)),
                      EditRow("Digital Offset:", EditIds(6620), "dios", {-4096, 4095}), BaudRow(6605, kBaudRates7),
                      ComboRow("Horizontal Binning:", {"x1", "x2", "x4"}, 6606, "binn", OnSuccess::List, 5000),
                      ComboRow("Vertical Binning:", {"x1", "x2", "x4"}, 6607, "biny", OnSuccess::List, 5000)},
                     {"dios", "dign", "dmod", "mlgn", "mlen", "binn", "biny", "baud"}};
  }();
  RegisterLineScanPage("CCam16_DipBlackDlg", t, {});
}

}  // namespace sensorpanel
