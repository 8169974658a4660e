#include "area_ffc.h"

#include <string>

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {322, {2259}, {2262, 2263, 2264, 2265}, {2266, 2267, 2268}, {2269, 2270, 2271}, 8, false, true, {-4095, 4095}, {2255, 2256, 2257, 2258}, false, 2260, 2261};

const PageTable& Table() {
  static const PageTable table = AreaFfcTable(kLayout, {ButtonRow("Init", 2375, "bcal=0", 10000, 5000), OnSameRow(ButtonRow("Calibrate", 2376, "bcal=1", 10000, 5000))}, {});
  return table;
}

// The monochrome flat-field page of family 20: the camera counts the gain in
// sixteenths; the black level has a calibration of its own.
class CCam20_FFCBlackDlg : public CAreaFfcPage {
 public:
  CCam20_FFCBlackDlg() : CAreaFfcPage(Table(), "CCam20_FFCBlackDlg", kLayout) {}

 protected:
  // The gain goes out as the nearest number of sixteenths: 1.54 is 25.
  std::string EncodeValue(const Field& field, double value) const override {
    if (field.key == "DIGN") return std::to_string(static_cast<int>(value * 16 + 0.5));
    return CAreaFfcPage::EncodeValue(field, value);
  }
};

}  // namespace

void RegisterCCam20_FFCBlackDlg() {
  RegisterAreaFfcPage("CCam20_FFCBlackDlg", Table(), kLayout, [] { return std::make_unique<CCam20_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
