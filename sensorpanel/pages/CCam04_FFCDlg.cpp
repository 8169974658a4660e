/*
 * Builds and registers the FFC page of dialog 286: the Cam04Common rows followed by white balance
 * for three channels, each limited to 1024 to 16383. Both the grouping and the CCam04FfcPage base
 * take the ids in kData.
 */
#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& RawTable() {
  static const PageTable t =
      FfcTable(286, {"ffcr", "dmod", "dign", "dios", "wbpr", "wbpg", "wbpb", "wbcr"},
               {FfcCommonRows(Cam04Common()),
                WhiteBalance({{"R:", "WBPR", {2170, 2171, 2172}},
                              {"G:", "WBPG", {2173, 2174, 2175}},
                              {"B:", "WBPB", {2176, 2177, 2178}}},
                             {1024, 16383}, 2179, 2180, 2181, {5000, 180000, 2000}, 2000)});
  return t;
}
constexpr FfcDataIds kData{1965, 1966, 1967, 1968};
const PageTable& Table() {
  static const PageTable t = GroupedFfcTable(RawTable(), kData);
  return t;
}

class CCam04_FFCDlg : public CCam04FfcPage {
 public:
  CCam04_FFCDlg() : CCam04FfcPage(Table(), "CCam04_FFCDlg", kData, 0) {}
};

}  // namespace

void RegisterCCam04_FFCDlg() {
  RegisterTablePageWith("CCam04_FFCDlg", Table(), "",
                        [] { return std::make_unique<CCam04_FFCDlg>(); });
}

}  // namespace sensorpanel
