/*
 * Builds the FFC page of dialog 375 and registers it under its name. RawTable joins the common FFC
 * rows to white-balance rows for three channels, GroupedFfcTable reworks that table with the ids
 * in kData, and the result serves both the registration and the page objects its factory makes.
 */
#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& RawTable() {
  static const PageTable t =
      FfcTable(375, {"ffcr", "dmod", "dign", "dios", "wbpr", "wbpg", "wbpb", "wbcr"},
               {FfcCommonRows({FfcSwitchRadios({2670, 2671}),
                               2672,
                               2673,
                               60000,
                               {2666, 2667, 2668},
                               4000,
                               {2674, 2675, 2676},
                               "dign",
                               OnSuccess::Store,
                               {2677, 2678, 2679},
                               {-4095, 4095}}),
                WhiteBalance({{"R:", "WBPR", {2723, 2724, 2725}},
                              {"G:", "WBPG", {2726, 2727, 2728}},
                              {"B:", "WBPB", {2729, 2730, 2731}}},
                             {0, 4096}, 2732, 2733, 2734, {5000, 20000, 2000}, 2000)});
  return t;
}
// Table() and the page constructor both take these ids, so the grouped rows and the page's own
// handling stay on the same controls.
constexpr FfcDataIds kData{2662, 2663, 2664, 2665};
const PageTable& Table() {
  static const PageTable t = GroupedFfcTable(RawTable(), kData);
  return t;
}

class CCam01_FFCBayerDlg : public CFfcPage {
 public:
  CCam01_FFCBayerDlg() : CFfcPage(Table(), "CCam01_FFCBayerDlg", kData, 0) {}
};

}  // namespace

void RegisterCCam01_FFCBayerDlg() {
  RegisterTablePageWith("CCam01_FFCBayerDlg", Table(), "",
                        [] { return std::make_unique<CCam01_FFCBayerDlg>(); });
}

}  // namespace sensorpanel
