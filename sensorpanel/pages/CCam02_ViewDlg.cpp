/*
 * Fills in the view layout of dialog 377 by hand and registers it with the standard view page. The
 * lambda's own local layout is returned into the static, so the setup runs once, on the first
 * call.
 */
#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewPageLayout& Layout() {
  static const ViewPageLayout s = [] {
    ViewPageLayout s;
    s.idd = 377;
    // The first and third ranges stop one step of 64 short of the full size: 3072 - 64 = 3008 and
    // 4096 - 64 = 4032. A change of step or size must be carried into them.
    s.frame = {{Range{0, 3008}, Range{256, 3072}, Range{0, 4032}, Range{256, 4096}}, 4096, 3072};
    s.steps = {64, 64, 64, 64};
    s.roiAfter = OnSuccess::List;
    s.settings = {ViewFlip("Flip X", 1030, "flpx"), ViewFlip("Flip Y", 1031, "flpy"),
                  ViewCombo("CamLink Mode:",
                            {"2Tap * 8bit", "2Tap * 10bit", "4Tap * 8bit", "4Tap * 10bit", "8Tap * 8bit", "8Tap * 10bit",
                             "10Tap * 8bit"},
                            1032, "clnk", OnSuccess::ListOnly),
                  ViewCombo("Pixel Clock:", {"60MHz", "80MHz", "85MHz"}, 1033, "pclk"),
                  ViewCombo("Horizontal Scan Direction:", {"Left to Right", "Right to Left"}, 1034, "hdir"),
                  ViewCombo("Vertical Scan Direction:", {"Top to Bottom", "Bottom to Top"}, 1035, "vdir"),
                  ViewBaudRow(1036)};
    return s;
  }();
  return s;
}

}  // namespace

void RegisterCCam02_ViewDlg() { RegisterViewPage("CCam02_ViewDlg", Layout()); }

}  // namespace sensorpanel
