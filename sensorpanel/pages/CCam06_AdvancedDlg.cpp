/*
 * Registers a page made only of radio rows, for TDI, summing and scan direction, with no page
 * class of its own.
 */
#include "pages_family05_10.h"

namespace sensorpanel {

void RegisterCCam06_AdvancedDlg() {
  static const PageTable table = [] {
    PageTable t{291,
                {RadioRow("Horizontal:", {"Left to Right", "Right to Left"}, {1150, 1151}, "hdir"),
                 RadioRow("Vertical:", {"Top to Bottom", "Bottom to Top"}, {1152, 1153}, "vdir"),
                 RadioRow("Vertical Control:", {"Internal", "CC3 High", "CC3 Low"}, {1154, 1155, 1156}, "vext"),
                 RadioRow("TDI Mode:", {"Single", "Dual", "Four Line"}, {1170, 1171, 1172}, "tmod"),
                 RadioRow("SUM Mode:", {"Average", "Sum"}, {1173, 1174}, "smod")},
                {"hdir", "vdir", "vext", "tmod", "smod"}};
    t.swallowRightButton = true;
    // Groups pick rows by key, so TDI can come first here although its rows stand last in the
    // table.
    t.groups = {{"TDI", {"tmod", "smod"}}, {"Scan Direction", {"hdir", "vdir", "vext"}}};
    return t;
  }();
  RegisterPlainTablePage("CCam06_AdvancedDlg", table);
}

}  // namespace sensorpanel
