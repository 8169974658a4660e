#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewPageLayout& Layout() {
  static const ViewPageLayout s = [] {
    ViewPageLayout s;
    s.idd = 283;
    s.frame = {{Range{0, 10638}, Range{2, 10640}, Range{0, 14176}, Range{16, 14192}}, 14192, 10640};
    s.steps = {2, 2, 16, 16};
    s.roiAfter = OnSuccess::List;
    s.settings = {ViewCombo("CamLink Mode:",
                            {"4Tap * 8bit", "4Tap * 10bit", "4Tap * 12bit", "8Tap * 8bit", "8Tap * 10bit", "10Tap * 8bit",
                             "4Tap * 16Bit"},
                            1030, "clnk"),
                  ViewCombo("Flip X:", {"Disable", "Enable"}, 1031, "flpx"), ViewBaudRow(1032)};
    return s;
  }();
  return s;
}

class CCam04_ViewDlg : public CViewPage {
 public:
  using CViewPage::CViewPage;

 protected:
  // Types 56 and 57 and types 58 and 59 have sensors of their own size.
  bool Large() const { return !PageHost() || PageHost()->CameraType() == 56 || PageHost()->CameraType() == 57; }
  RoiFrame Frame() const override {
    if (Large()) return {{Range{0, 10636}, Range{2, 10640}, Range{0, 13936}, Range{256, 14192}}, 14192, 10640};
    return {{Range{0, 8740}, Range{2, 8742}, Range{0, 11648}, Range{8, 11656}}, 11656, 8742};
  }
  int EditAlign(const Field& field) const override {
    return !Large() && (field.key == "rics" || field.key == "ricc") ? 8 : field.align;
  }
  // The ranges of the type follow the listed values, as the page's own
  // adjustment after its keys.
  void AfterRead() override {
    ApplyFrameRanges();
    CViewPage::AfterRead();
  }
};

}  // namespace

void RegisterCCam04_ViewDlg() { RegisterViewPage<CCam04_ViewDlg>("CCam04_ViewDlg", Layout()); }

}  // namespace sensorpanel
