#include "pages_family31_48.h"

namespace sensorpanel {

// The colour matrix (each element sent when it is left changed, or by
// Enter), the matrix the camera applies and the parallax correction.
void RegisterCCam33_ColorClbDlg() {
  static const PageTable table = [] {
    std::vector<Field> fields;
    const char* const rows[] = {"Red:", "Green:", "Blue:"};
    const char letters[] = {'r', 'g', 'b'};
    UINT id = 2487;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c, id += 2) {
        Field element = SentOnLeave(EditRow(c == 0 ? rows[r] : "", {id, id + 1, 0},
                                            std::string("cl") + letters[r] + letters[c], {-4095, 4095}));
        fields.push_back(c == 0 ? element : OnSameRow(element));  // a matrix row on one line
      }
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
