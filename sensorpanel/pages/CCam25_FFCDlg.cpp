// Flat-field and DIP page of camera type 15 (family 25): multi-line gain,
// correction with the low-pass filter, calibration reference, the region
// (steps of 16), the camera's calibration, spatial and parallax correction,
// data mode, digital gain and offset.
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam25_FFCDlg() {
  static const PageTable t = [] {
    Field mlgn = RadioRow("Multi-line Gain:", {"x0.5", "x1", "x2"}, {5200, 5201, 5202}, "mlgn");
    Field ffcm = RadioRow("Calibration Reference Mode:", {"Disable", "Enable"}, {5206, 5207}, "ffcm");
    Field dmod = ComboRow("Data Mode:", {"Original", "Corrected", "Test Pattern1", "Test Pattern2"}, 5208, "dmod");
    mlgn.waitMs = ffcm.waitMs = dmod.waitMs = 5000;
    std::vector<Field> fields{
        mlgn,
        RadioRow("Correction:", {"Disable", "Enable"}, {5203, 5204}, "ffcr"),
        CheckRow("Enable LP Filter", 5205, "lpfe"),
        EditRow("Width:", EditIds(5210), "lpfw", {1, 255}),
        ffcm,
        EditRow("DREF:", EditIds(5220), "dref", {128, 1023}),
        // A region value is always sent clamped and on its 16-pixel grid.
        Stepped(Aligned(EditRow("Offset:", EditIds(5230), "ffcs", {0, 8304}), 16), 16),
        Stepped(Aligned(EditRow("Width:", EditIds(5240), "ffcw", {16, 8320}), 16), 16),
    };
    for (Field& f : FfcCalibrationRows(5250, 5251)) fields.push_back(f);
    fields.back() = OnSameRow(fields.back());  // Exec beside Init
    fields.push_back(DecimalRow("Factor:", EditIds(5260), "lscf", 0.5, 2, 0.001, "%.3f"));
    fields.push_back(RadioRow("Correction:", {"Disable", "Enable"}, {5270, 5271}, "lscr"));
    fields.push_back(dmod);
    // The gain's arrows clamp the step to its limits again; the factors' do not.
    fields.push_back(With(DecimalRow("Digital Gain:", EditIds(5280), "dign", 0.01, 8, 0.001, "%.3f"), &Field::stepClamps, true));
    fields.push_back(EditRow("Digital Offset:", EditIds(5290), "dios", {-1023, 1023}));
    fields.push_back(DecimalRow("Factor:", EditIds(5300), "pxcf", -30, 30, 0.001, "%.3f"));
    // "Multi-line Gain:" above the groups.
    return ExchangedDecimals(Grouped(Wrapped(PageTable{272, fields,
                                     {"dios", "dign", "lscf", "dmod", "mlgn", "ffcm", "dref", "ffcr", "lscr", "lpfw",
                                      "pxcf", "ffcs", "ffcw"}}),
                   {{"FFC", {"ffcr", "lpfe", "lpfw", "ffcm", "dref", "ffcs", "ffcw", "FFCL=0", "FFCL=1"}},
                    {"Spatial Correction", {"lscf", "lscr"}},
                    {"DIP", {"dmod", "dign", "dios"}},
                    {"Parallax Correction", {"pxcf"}}}));
  }();
  LineScanRules rules;
  rules.enables = {{"ffcm", 1, "dref"}};
  rules.lowPass = {5205, "lpfe"};
  RegisterLineScanPage("CCam25_FFCDlg", t, rules);
}

}  // namespace sensorpanel
