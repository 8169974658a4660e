/*
 * Sets up a sensor view page whose region limits depend on the camera model. The table starts with
 * the ranges in kLayout; after a read, AfterRead replaces them, and FullFrame reports the matching
 * frame size.
 */
#include "area_view.h"

namespace sensorpanel {
namespace {

// The ranges before the first listing; the listing sets those of the model.
const ViewLayout kLayout = {421, 1054, {1009, 1010}, {1011, 1012}, {1005, 1006}, {1007, 1008}, 1062, 1140,
                            {1145, 1146, 1144, 1139}, {"r1rs", "r1rc", "r1cs", "r1cc"}, {0, 2047}, {1, 2048},
                            {0, 1087}, {1, 1088}, 16, 16, 2, 2, 2, 2048, 1088, false, 2000, false, false, true, false,
                            "2048(H) X 1088(V)"};

const PageTable& Table() {
  static const PageTable table = ViewTable(
      kLayout,
      {ComboRow("Binning Mode", {"Disable", "Enable"}, 2315, "binn"),
       ComboRow("Flip Image", {"Original", "Flip-X", "Flip-Y", "Flip-XY"}, 2316, "flip")},
      {"r1rs", "r1rc", "r1cs", "r1cc", "binn", "flip", "sroi"});
  return table;
}

// The two 2048-row models have the square sensor; the model must match whole.
class CCam13_ViewDlg : public CAreaViewPage {
 public:
  CCam13_ViewDlg() : CAreaViewPage(Table(), "CCam13_ViewDlg", kLayout) {}

 protected:
  // The highest start plus the smallest count equals the sensor size: 1792 + 256 = 2048 columns,
  // and 1080 + 8 = 1088 rows, or 2040 + 8 = 2048 on the square sensor. The base class runs last,
  // with the new ranges already set.
  void AfterRead() override {
    const int rows = SquareSensor() ? 2048 : 1088;
    SetSpinRange("r1cs", {0, 1792});
    SetSpinRange("r1cc", {256, 2048});
    SetSpinRange("r1rs", {0, rows - 8});
    SetSpinRange("r1rc", {8, rows});
    CAreaViewPage::AfterRead();
  }
  // The row count must agree with the one in AfterRead.
  std::pair<int, int> FullFrame() const override { return {2048, SquareSensor() ? 2048 : 1088}; }

 private:
  // Without a host the model is an empty string, so the answer is false and the 1088-row limits
  // apply.
  bool SquareSensor() const {
    ICameraPageHost* host = PageHost();
    const std::string model = host ? host->CameraModel().str() : std::string();
    return model == "WZ7MCL-246M" || model == "WZ7MCL-246C";
  }
};

}  // namespace

void RegisterCCam13_ViewDlg() {
  RegisterAreaPage("CCam13_ViewDlg", Table(), ViewExtra(kLayout), [] { return std::make_unique<CCam13_ViewDlg>(); });
}

}  // namespace sensorpanel
