/*
 * Sets up a sensor view page from a layout and three rows of image options. The class overrides
 * nothing, so it never changes the ranges given in kLayout; registration adds the controls derived
 * from the same layout.
 */
#include "area_view.h"

namespace sensorpanel {
namespace {

const ViewLayout kLayout = {279, 1881, {1884, 1885}, {1886, 1887}, {1882, 1883}, {1889, 1890}, 1888, 1895,
                            {1891, 1892, 1893, 1894}, {"rirs", "rirc", "rics", "ricc"}, {0, 2678}, {8, 5360},
                            {0, 8024}, {8, 8040}, 8, 8, 4, 4, 8, 8040, 5360, false, 2000, true, false, false, false,
                            "6576(H) X 4384(V)"};

// Two buttons a line: the sensor picture takes the right half of the page.
const PageTable& Table() {
  // At two buttons a line, the three binning choices take two lines with 4X4 alone on the second,
  // and the four flip choices fill two. The invert row has just two buttons and needs no wrapping.
  static const PageTable table = ViewTable(
      kLayout,
      {PerLine(RadioRow("Binning:", {"1X1", "2X2", "4X4"}, {1896, 1897, 1898}, "binn"), 2),
       RadioRow("Invert Image:", {"Disable", "Enable"}, {1899, 1900}, "invt"),
       PerLine(RadioRow("Flip Image:", {"Original", "Flip-X", "Flip-Y", "Flip-XY"}, {1901, 1902, 1903, 1904}, "flip"), 2)},
      {"rirs", "rirc", "rics", "ricc", "binn", "flip", "sroi", "invt"});
  return table;
}

class CCam14_ViewDlg : public CAreaViewPage {
 public:
  CCam14_ViewDlg() : CAreaViewPage(Table(), "CCam14_ViewDlg", kLayout) {}
};

}  // namespace

void RegisterCCam14_ViewDlg() {
  RegisterAreaPage("CCam14_ViewDlg", Table(), ViewExtra(kLayout), [] { return std::make_unique<CCam14_ViewDlg>(); });
}

}  // namespace sensorpanel
