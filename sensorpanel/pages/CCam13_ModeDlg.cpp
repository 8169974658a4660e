/*
 * Sets up a timing page from a layout and a list of keys, leaving its behaviour to the base class,
 * which is steered by the constructor arguments.
 */
#include "area_timing.h"

namespace sensorpanel {
namespace {

const AreaTimingLayout kLayout = {418, {1246, 1248, 1247}, {1249, 1250, 1251}, {10, 50000000}, {10, 50000000}, {"High", "Low"}, 1259, {1260, 1261, 1262}, 2840,
                                  true, {1264, 1265, 1266}, true, 1252, {2845, 2844, 2846}, {2841, 2843, 2842}, true, {0, 65535}, 1267, true};

const PageTable& Table() {
  static const PageTable table = AreaTimingTable(kLayout, {}, {"ftpr", "tftd", "ftth", "tbtd", "sopr", "ccdb", "iodb", "texp", "tprd"});
  return table;
}

class CCam13_ModeDlg : public CAreaTimingPage {
 public:
  CCam13_ModeDlg() : CAreaTimingPage(Table(), "CCam13_ModeDlg", kLayout, ExposureNote::ByHdrMode, true) {}
};

}  // namespace

void RegisterCCam13_ModeDlg() {
  // The extra controls are derived from both the layout and the finished table, so they are passed
  // separately from the table's own rows.
  RegisterAreaPage("CCam13_ModeDlg", Table(), AreaTimingExtra(kLayout, Table()), [] { return std::make_unique<CCam13_ModeDlg>(); });
}

}  // namespace sensorpanel
