#include "area_timing.h"

namespace sensorpanel {
namespace {

const AreaTimingLayout kLayout = {206, {1220, 1221, 1222}, {1223, 1224, 1225}, {216, 50000000}, {30, 50000000}, {"High", "Low"}, 1218, {1215, 1216, 1217}, 1210,
                                  false, {1007, 1008, 1211}, false, 1219, {1009, 1010, 1213}, {1011, 1012, 1214}, false, {0, 10000000}, 1081, false, true};

const PageTable& Table() {
  static const PageTable table = AreaTimingTable(kLayout, {}, {"ftpr", "tftd", "btpr", "tbtd", "sopr", "tsod", "tsow", "texp", "tprd"});
  return table;
}

// The timing page of family 12: its diagram follows the sync mode that the
// acquisition page accepted last; it publishes no exposure time.
class CCam12_IODlg : public CAreaTimingPage {
 public:
  CCam12_IODlg() : CAreaTimingPage(Table(), "CCam12_IODlg", kLayout, ExposureNote::AtLeast37us, false) {}
};

}  // namespace

void RegisterCCam12_IODlg() {
  RegisterAreaPage("CCam12_IODlg", Table(), AreaTimingExtra(kLayout, Table()), [] { return std::make_unique<CCam12_IODlg>(); });
}

}  // namespace sensorpanel
