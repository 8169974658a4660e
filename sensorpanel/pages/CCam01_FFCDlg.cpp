#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& RawTable() {
  // Builds the FFC page of dialog 373, which adds a calibration row to the common rows, and
  // registers it with a factory. The raw table passes through GroupedFfcTable once, on first use,
  // and later calls share the result.
  static const PageTable t = [] {
    // The VFPN calibration: Init and Calibrate, each waiting for the camera.
    Field init = ButtonRow("Init", 2680, "vclb=0", 60000, 0),
          calibrate = ButtonRow("Calibrate", 2681, "vclb=1", 60000, 0);
    // Set before the two fields are copied into the row list below; a change made after that would
    // not reach the table.
    init.after = calibrate.after = OnSuccess::Store;
    return FfcTable(373, {"ffcr", "dmod", "dign", "dios"},
                    {FfcCommonRows({FfcSwitchRadios({2670, 2671}),
                                    2672,
                                    2673,
                                    60000,
                                    {2666, 2667, 2668, 2669},
                                    4000,
                                    {2674, 2675, 2676},
                                    "dign",
                                    OnSuccess::Store,
                                    {2677, 2678, 2679},
                                    {-1023, 1023},
                                    "Test Pattern",
                                    "Calibrate"}),
                     {init, OnSameRow(calibrate)}});
  }();
  return t;
}
constexpr FfcDataIds kData{2662, 2663, 2664, 2665};
const PageTable& Table() {
  static const PageTable t = GroupedFfcTable(RawTable(), kData);
  return t;
}

class CCam01_FFCDlg : public CFfcPage {
 public:
  // The last argument is 0 because the switch here is a pair of radio buttons; pages whose switch
  // is a check box pass its id.
  CCam01_FFCDlg() : CFfcPage(Table(), "CCam01_FFCDlg", kData, 0) {}
};

}  // namespace

void RegisterCCam01_FFCDlg() {
  RegisterTablePageWith("CCam01_FFCDlg", Table(), "",
                        [] { return std::make_unique<CCam01_FFCDlg>(); });
}

}  // namespace sensorpanel
