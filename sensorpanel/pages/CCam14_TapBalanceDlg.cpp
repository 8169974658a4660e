/*
 * Sets up a page for balancing the taps: a switch, a gain and an offset row for each of four taps,
 * and a pair of calibrations for each kind. The class leaves all behaviour to its base.
 */
#include "area_gain.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  // Both buttons of a calibration pair share one key, so the groups tell them apart by value, as
  // in tocl=0 and tocl=1. The gain range ends at 32767 here, not at 32768 as on
  // CCam12_GainOffsetDlg.
  static const PageTable table{
      278,
      Concat({{BalanceSwitchRow({1084, 1085})},
              BalanceRows("TB_Gain", "tbg", {{1850, 1851, 1852}, {1853, 1854, 1855}, {1856, 1857, 1858}, {1859, 1860, 1861}},
                          {16384, 32767}),
              BalanceRows("TB_Offset", "tbo", {{1030, 1091, 1031}, {1032, 1098, 1033}, {1034, 1092, 1035}, {1036, 1099, 1037}},
                          {0, 256}),
              PairedCalibrationRows("tocl", 1078, 1079, "Calibration:"),
              PairedCalibrationRows("tgcl", 1848, 1849, "Calibration:")}),
      {"tbcr", "tbga", "tbgb", "tbgc", "tbgd", "tboa", "tbob", "tboc", "tbod"},
      {},
      false,
      0,
      // The correction switch stands above the groups.
      {{"Tap Balance Offset", {"tboa", "tbob", "tboc", "tbod", "tocl=0", "tocl=1"}},
       {"Tap Balance Gain", {"tbga", "tbgb", "tbgc", "tbgd", "tgcl=0", "tgcl=1"}}}};
  return table;
}

// The switch enables nothing here: the calibrations stay available.
class CCam14_TapBalanceDlg : public CTapGainPage {
 public:
  CCam14_TapBalanceDlg() : CTapGainPage(Table(), "CCam14_TapBalanceDlg", {}) {}
};

}  // namespace

void RegisterCCam14_TapBalanceDlg() {
  RegisterTablePage("CCam14_TapBalanceDlg", Table(), [] { return std::make_unique<CCam14_TapBalanceDlg>(); });
}

}  // namespace sensorpanel
