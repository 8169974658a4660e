// General page of camera type 2: line trigger, PRNU, data mode and scan
// directions; the line period is open only to the internal sync.
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam24_GeneralDlg() {
  static const PageTable t = [] {
    PageTable table{
        257,
        {ComboRow("Sync Mode:", {"Internal", "External"}, 3700, "sync"),
         EditRow("Line Period(us):", EditIds(3710), "tprd", {117, 50000}),
         CommandRow("Init", 3720, "dcal=0", 20000), OnSameRow(CommandRow("Exec", 3721, "dcal=1", 20000)),
         CheckRow("PRNU Correction", 3722, "prnu"), EditRow("Parameter:", EditIds(3730), "dref", {128, 1023}),
         RadioRow("Data Mode:", {"Original", "Corrected", "Test Pattern"}, {3740, 3741, 3742}, "dmod"),
         ComboRow("Horizontal:", {"Left to Right", "Right to Left"}, 3750, "hdir"),
         // The camera takes the vertical direction as "Vdir" and lists it as "vdir".
         ReadFrom(ComboRow("Vertical:", {"Top to Bottom", "Bottom to Top"}, 3751, "Vdir"), "vdir")},
        {"sync", "tprd", "prnu", "dref", "dmod", "hdir", "vdir"}};
    table.groups = {{"Exposure", {"sync", "tprd"}},
                    {"PRNU Correction", {"dcal=0", "dcal=1", "prnu", "dref"}},
                    {"Data Mode", {"dmod"}},
                    {"Scan Direction", {"hdir", "Vdir"}}};
    return table;
  }();
  LineScanRules rules;
  rules.rangeTips = true;
  rules.enables = {{"sync", 0, "tprd"}};
  RegisterLineScanPage("CCam24_GeneralDlg", t, rules);
}

}  // namespace sensorpanel
