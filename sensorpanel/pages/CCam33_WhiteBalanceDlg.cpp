#include "pages_family31_48.h"

namespace sensorpanel {

// White-balance gains, the region the calibration uses, the balance the
// camera applies, and the calibration, after which the camera is listed.
// "R:" counts as the active edit from the start, so that a value its spin
// set is put back by the next other control too.
void RegisterCCam33_WhiteBalanceDlg() {
  static const PageTable table = FirstEditActive(ReadsControlsFirst(PageTable{
      423,
      {IndexCombo("WB Correction:", {"Factory", "User", "Disable"}, 2851, "wbcr", 5000),
       EditRow("R:", {2448, 2449, 2450}, "wbrd", {0, 28671}), EditRow("G:", {2451, 2452, 2453}, "wbgr", {0, 28671}),
       EditRow("B:", {2457, 2458, 2459}, "wbbl", {0, 28671}), EditRow("Start:", {2460, 2461, 2462}, "wbcs", {0, 2032}),
       EditRow("Width:", {2466, 2467, 2468}, "wbcc", {16, 2048}), ButtonRow("Init", 2446, "wbcl=0", 15000, 10000),
       ButtonRow("Exec", 2447, "wbcl=1", 15000, 10000)},
      {"wbcr", "wbrd", "wbgr", "wbbl", "wbcs", "wbcc"}}));
  RegisterPlainTablePage("CCam33_WhiteBalanceDlg", table);
}

}  // namespace sensorpanel
