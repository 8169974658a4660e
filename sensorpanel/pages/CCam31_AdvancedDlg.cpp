/*
 * Describes the page as one table of rows and registers it as a plain table page, with no page
 * class of its own. Each row ties its controls to a key; the key list and the boxes refer to rows
 * by those keys.
 */
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam31_AdvancedDlg() {
  // A renamed key has to change in its row, in the key list and in its box. The two "Source:" rows
  // differ only by key, imcs and ftsc, and sync, tprd, texp and vext stand in no box.
  static const PageTable table = Grouped(PageTable{
      347,
      {IndexCombo("Sync Mode:", {"Free Run", "External Pulse"}, 2409, "sync", 5000),
       IndexCombo("Source:", {"CC1", "Line1", "CC2", "CC3", "CC4"}, 2856, "imcs", 5000),
       CheckRow("Enable", 2855, "imce"),
       DecimalRow("Line Period:", {2410, 2411, 2412}, "tprd", 4, 10000000, 0.01, "%.2f"),
       Hidden(DecimalRow("Exposure Time:", {2413, 2414, 2415}, "texp", 2, 10000000, 0.1, "%.2f")),
       IndexCombo("Source:", {"IO0", "CC1"}, 1623, "ftsc", 5000),
       IndexCombo("Polarity:", {"Rising", "Falling"}, 1624, "ftpr", 5000),
       EditRow("Debounce Period:", {1769, 1770, 1771}, "ftdp", {0, 10000}),
       IndexCombo("Horizontal:", {"Left to Right", "Right to Left"}, 2393, "hdir", 2000),
       IndexCombo("Vertical:", {"Top to Bottom", "Bottom to Top"}, 2394, "vdir", 2000),
       RadioRow("Vertical Control:", {"Internal", "CC3 High", "CC3 Low"}, {2395, 2396, 2397}, "vext")},
      {"sync", "imcs", "tprd", "texp", "imce", "ftsc", "ftpr", "ftdp", "hdir", "vdir", "vext"}},
                                         {{"Image Output Control", {"imcs", "imce"}},
                                          {"Line Trigger", {"ftsc", "ftpr", "ftdp"}},
                                          {"Scan Direction", {"hdir", "vdir"}}});
  RegisterPlainTablePage("CCam31_AdvancedDlg", table);
}

}  // namespace sensorpanel
