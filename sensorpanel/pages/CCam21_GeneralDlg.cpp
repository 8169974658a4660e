/*
 * Fills the shared Cam04-style table with this family's control ids and first ranges, then sets
 * the gain and exposure ranges again after each read, because they depend on the camera connected.
 */
#include "pages.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table = Cam04StyleTable(
      {328,
       {2354, 2355, 2356},
       {2364, 2365, 2360},
       {2366, 2367},
       {2373, 2374},
       {2371, 2372},
       {2351, 2352, 2353},
       {2361, 2362, 2363},
       {2368, 2369, 2370},
       {2357, 2358, 2359},
       {"CC1", "IO0", "CC3"},
       2},  // the third trigger source is not offered on this family
      {{0, 4095}, {95, 10000000}, {0, 100000}, {0, 4030}}, true,
      {"fsyn", "ftsc", "anos", "angn", "texp", "tftd", "ftpr", "sopr", "sotp"});
  return table;
}

// The ranges follow the camera type and sensor mode (49, 50) or "enjc".
class CCam21_GeneralDlg : public CTablePage {
 public:
  CCam21_GeneralDlg() : CTablePage(Table(), "CCam21_GeneralDlg") {}

 protected:
  void AfterRead() override {
    ICameraPageHost* host = PageHost();
    // Without a host the type counts as 0, which takes the general path below; the branch for 49
    // and 50 can therefore use the host without another check.
    const int type = host ? host->CameraType() : 0;
    if (type == 49 || type == 50) {
      SetSpinRange("angn", {0, 96});
      const int mode = host->SensorMode();
      // Modes 0 and 1 share the lowest upper limit, 60000000. Mode 2 starts at 59, and any other
      // mode at 39.
      SetSpinRange("texp", mode == 0 || mode == 1 ? Range{120, 60000000}
                           : mode == 2           ? Range{59, 300000000}
                                                 : Range{39, 300000000});
      return;
    }
    int upper;
    // "upper" is set only on success; otherwise "angn" keeps the range it had.
    if (GainUpperFromEnjc(host, &upper)) SetSpinRange("angn", {0, upper});
    SetSpinRange("texp", {95, 60000000});
  }
};

}  // namespace

void RegisterCCam21_GeneralDlg() {
  RegisterTablePage("CCam21_GeneralDlg", Table(), [] { return std::make_unique<CCam21_GeneralDlg>(); });
}

}  // namespace sensorpanel
