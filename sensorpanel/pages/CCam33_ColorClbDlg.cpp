#include "pages_family31_48.h"

namespace sensorpanel {

// The colour matrix (each element sent when it is left changed, or by
// Enter), the matrix the camera applies and the parallax correction.
void RegisterCCam33_ColorClbDlg() {
  static const PageTable table = [] {
    std::vector<Field> fields = PairedColourMatrixRows();
    fields.push_back(IndexCombo("Color Correction:", {"Factory", "User", "Disable"}, 1984, "sclr", 2000));
    fields.push_back(EditRow("Red:", {2442, 2443, 2444}, "pxcr", {0, 32}));
    fields.push_back(EditRow("Green:", {2445, 2446, 2447}, "pxcg", {0, 32}));
    fields.push_back(EditRow("Blue:", {2451, 2452, 2453}, "pxcb", {0, 32}));
    // Red, red is the active edit until another takes the focus.
    return FirstEditActive(Grouped(PageTable{422, std::move(fields),
                             {"clrr", "clrg", "clrb", "clgr", "clgg", "clgb", "clbr", "clbg", "clbb", "sclr", "pxcr",
                              "pxcg", "pxcb"}},
                   {{"Color Correction", {"sclr"}}, {"Parallax Correction", {"pxcr", "pxcg", "pxcb"}}}));
  }();
  RegisterPlainTablePage("CCam33_ColorClbDlg", table);
}

}  // namespace sensorpanel
