/*
 * Sets up a region page on CAreaViewPage with an image flip combo, using one layout for table,
 * page and registration.
 */
#include "area_view.h"

namespace sensorpanel {
namespace {

// Start and size limits add up to the full extent: 2040 + 8 = 2048 rows and 2176 + 272 = 2448
// columns.
const ViewLayout kLayout = {432, 1054, {1009, 1010}, {1011, 1012}, {1005, 1006}, {1007, 1008}, 1062, 1140,
                            {1145, 1146, 1144, 1139}, {"r1rs", "r1rc", "r1cs", "r1cc"}, {0, 2040}, {8, 2048},
                            {0, 2176}, {272, 2448}, 16, 16, 2, 2, 2, 2448, 2048, false, 2000, false, false, false, false,
                            "2048(H) X 1088(V)"};

const PageTable& Table() {
  // The binning row is hidden, yet its key stays in the read list.
  static const PageTable table = ViewTable(
      kLayout,
      {Hidden(ComboRow("Binning Mode", {"Disable", "Enable"}, 2315, "binn")),
       ComboRow("Flip Image", {"Original", "Flip-X", "Flip-Y", "Flip-XY"}, 2316, "flip")},
      {"r1rs", "r1rc", "r1cs", "r1cc", "binn", "flip", "sroi"});
  return table;
}

class CCam19_ViewDlg : public CAreaViewPage {
 public:
  CCam19_ViewDlg() : CAreaViewPage(Table(), "CCam19_ViewDlg", kLayout) {}
};

}  // namespace

void RegisterCCam19_ViewDlg() {
  RegisterAreaPage("CCam19_ViewDlg", Table(), ViewExtra(kLayout), [] { return std::make_unique<CCam19_ViewDlg>(); });
}

}  // namespace sensorpanel
