// General page of camera type 15 (family 25): enhanced mode, pre-ADC gain,
// sync, line period and exposure (two decimals), maximum exposure, Camera
// Link mode and baud rate.
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam25_GeneralDlg() {
  // Built once, on the first call, by a lambda run on the spot; later calls reuse the same table.
  static const PageTable t = [] {
    Field emod = RadioRow("Enhanced Mode:", {"High Speed", "Low Noise"}, {5000, 5001}, "emod");
    Field pagn = RadioRow("Pre_ADC Gain:", {"x1", "x2", "x4"}, {5002, 5003, 5004}, "pagn");
    // RadioRow is given no wait here, so both rows get 6000 ms before they are copied into the
    // table.
    emod.waitMs = pagn.waitMs = 6000;
    // Keep the item order: the 12-bit modes stand last, at positions 7 and 8, not beside their tap
    // counts.
    Field mode = ComboRow("Mode:",
                          {"2Tap * 8bit", "2Tap * 10bit", "4Tap * 8bit", "4Tap * 10bit", "8Tap * 8bit",
                           "8Tap * 10bit", "10Tap * 8bit", "2Tap * 12bit", "4Tap * 12bit"},
                          5031, "clnk");
    mode.waitMs = 5000;
    // Period and exposure are sent as "TPRD" and "TEXP" but read back under lower-case keys, which
    // the closing key list uses too.
    return ExchangedDecimals(Grouped(PageTable{
        269,
        {emod, pagn, RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External Pwm"}, {5005, 5006, 5007}, "sync"),
         With(ReadFrom(DecimalRow("Line Period(us):", EditIds(5010), "TPRD", 10, 64000, 0.01, "%.2f"), "tprd"), &Field::stepClamps, true),
         With(ReadFrom(DecimalRow("Exposure Time(us):", EditIds(5020), "TEXP", 1, 63997, 0.01, "%.2f"), "texp"), &Field::stepClamps, true),
         CheckRow("Maximum Exposure", 5030, "tmax"), mode, BaudRow(5032, kBaudRates10)},
        {"pagn", "sync", "tprd", "texp", "clnk", "tmax", "emod", "baud"}},
                   {{"CameraLink", {"clnk", "baud"}}}));
  }();
  RegisterLineScanPage("CCam25_GeneralDlg", t, {});
}

}  // namespace sensorpanel
