/*
 * Lays out the view page of family 23 and adapts the step of the row edits to the camera type.
 */
#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewPageLayout& Layout() {
  static const ViewPageLayout s = [] {
    ViewPageLayout s;
    s.idd = 259;
    // Each start ends one smallest size before the full frame: 7096 - 2 = 7094 and 10000 - 16 =
    // 9984.
    s.frame = {{Range{0, 7094}, Range{2, 7096}, Range{0, 9984}, Range{16, 10000}}, 10000, 7096};
    s.steps = {2, 2, 16, 16};
    s.roiPicture = true;
    s.settings = {ViewCombo("CamLink Mode:", {"4Tap * 8bit", "4Tap * 10bit", "4Tap * 12bit"}, 1030, "clnk"),
                  ViewCombo("Pixel Clock:", {"60M", "80M"}, 1031, "pclk"), ViewBaudRow(1032)};
    return s;
  }();
  return s;
}

class CCam23_ViewDlg : public CViewPage {
 public:
  using CViewPage::CViewPage;

 protected:
  // Rows step by 2 on type 53, by 4 on any other.
  int EditAlign(const Field& field) const override {
    const bool row = field.key == "rirs" || field.key == "rirc";
    // Without a host, or for a column key, the field's own alignment holds.
    return row && PageHost() && PageHost()->CameraType() != 53 ? 4 : field.align;
  }
};

}  // namespace

void RegisterCCam23_ViewDlg() { RegisterViewPage<CCam23_ViewDlg>("CCam23_ViewDlg", Layout()); }

}  // namespace sensorpanel
