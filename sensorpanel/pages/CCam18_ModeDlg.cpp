/*
 * Sets up a timing page on the shared CAreaTimingPage from one constant layout and a list of the
 * keys it reads. The registration derives the extra dialog part from the same layout and table, so
 * the ids in the dialog and those the page works with have a single source.
 */
#include "area_timing.h"

namespace sensorpanel {
namespace {

const AreaTimingLayout kLayout = {250, {1351, 1352, 1353}, {1354, 1355, 1356}, {75100, 50000000}, {80, 50000000}, {"Rising", "Falling"}, 1364, {1365, 1366, 1367}, 1368,
                                  false, {1369, 1370, 1371}, false, 1357, {1358, 1359, 1360}, {1361, 1362, 1363}, false, {0, 50000000}, 1372, false, false, true};

const PageTable& Table() {
  static const PageTable table = AreaTimingTable(kLayout, {}, {"ftpr", "tftd", "btpr", "tbtd", "sopr", "tsod", "tsow", "texp", "tprd"});
  return table;
}

class CCam18_ModeDlg : public CAreaTimingPage {
 public:
  CCam18_ModeDlg() : CAreaTimingPage(Table(), "CCam18_ModeDlg", kLayout, ExposureNote::AtLeast73us, true) {}
};

}  // namespace

void RegisterCCam18_ModeDlg() {
  RegisterAreaPage("CCam18_ModeDlg", Table(), AreaTimingExtra(kLayout, Table()), [] { return std::make_unique<CCam18_ModeDlg>(); });
}

}  // namespace sensorpanel
