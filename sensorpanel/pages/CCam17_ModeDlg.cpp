/*
 * Sets up a timing page on the shared CAreaTimingPage. The constant layout of control ids and
 * ranges feeds the table, the extra dialog part and the page itself, so a change to an id or limit
 * there reaches all three uses.
 */
#include "area_timing.h"

namespace sensorpanel {
namespace {

const AreaTimingLayout kLayout = {234, {1246, 1248, 1247}, {1249, 1250, 1251}, {10, 50000000}, {10, 50000000}, {"High", "Low"}, 1259, {1260, 1261, 1262}, 1263,
                                  false, {1264, 1265, 1266}, false, 1252, {1253, 1254, 1255}, {1256, 1257, 1258}, false, {0, 10000000}, 1267, false};

const PageTable& Table() {
  static const PageTable table = AreaTimingTable(kLayout, {}, {"ftpr", "tftd", "btpr", "tbtd", "sopr", "tsod", "tsow", "texp", "tprd"});
  return table;
}

class CCam17_ModeDlg : public CAreaTimingPage {
 public:
  CCam17_ModeDlg() : CAreaTimingPage(Table(), "CCam17_ModeDlg", kLayout, ExposureNote::ByHdrMode, true) {}
};

}  // namespace

void RegisterCCam17_ModeDlg() {
  RegisterAreaPage("CCam17_ModeDlg", Table(), AreaTimingExtra(kLayout, Table()), [] { return std::make_unique<CCam17_ModeDlg>(); });
}

}  // namespace sensorpanel
