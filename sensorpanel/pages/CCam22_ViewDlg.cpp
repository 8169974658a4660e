/*
 * Lays out the view page of family 22 with its region, flips, link mode and baud rate. The layout
 * holds the starting ranges, and after each read the page applies its frame ranges before the base
 * does its own work.
 */
#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewPageLayout& Layout() {
  static const ViewPageLayout s = [] {
    ViewPageLayout s;
    s.idd = 359;
    // The ranges before the first listing; the listing brings the camera's.
    s.frame = {{Range{0, 6998}, Range{2, 7000}, Range{0, 9328}, Range{16, 9344}}, 9344, 7000};
    s.steps = {2, 20, 16, 64};
    s.roiAfter = OnSuccess::List;
    s.settings = {ViewFlip("Flip X", 1030, "flpx"), ViewFlip("Flip Y", 1031, "flpy"),
                  ViewCombo("CamLink Mode:",
                            {"4Tap * 8bit", "4Tap * 10bit", "4Tap * 12bit", "8Tap * 8bit", "8Tap * 10bit", "10Tap * 8bit"},
                            1032, "clnk"),
                  ViewBaudRow(1033)};
    return s;
  }();
  return s;
}

class CCam22_ViewDlg : public CViewPage {
 public:
  using CViewPage::CViewPage;

 protected:
  // Each start ends where the smallest size still fits: 7000 - 20 = 6980 and 9344 - 64 = 9280.
  // These minimum sizes match the steps 20 and 64 in the layout, whose own frame begins at 2 and
  // 16.
  RoiFrame Frame() const override {
    return {{Range{0, 6980}, Range{20, 7000}, Range{0, 9280}, Range{64, 9344}}, 9344, 7000};
  }
  void AfterRead() override {
    ApplyFrameRanges();
    CViewPage::AfterRead();
  }
};

}  // namespace

void RegisterCCam22_ViewDlg() { RegisterViewPage<CCam22_ViewDlg>("CCam22_ViewDlg", Layout()); }

}  // namespace sensorpanel
