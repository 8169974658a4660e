/*
 * Builds and registers the FFC page of dialog 298 from the Cam04Common rows alone, with no white
 * balance. Its behaviour comes from CCam04FfcPage, which gets the grouped table and the same kData
 * ids used to group it.
 */
#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& RawTable() {
  static const PageTable t =
      FfcTable(298, {"ffcr", "dmod", "dign", "dios"}, {FfcCommonRows(Cam04Common())});
  return t;
}
constexpr FfcDataIds kData{1965, 1966, 1967, 1968};
const PageTable& Table() {
  static const PageTable t = GroupedFfcTable(RawTable(), kData);
  return t;
}

class CCam04_FFCBlackDlg : public CCam04FfcPage {
 public:
  CCam04_FFCBlackDlg() : CCam04FfcPage(Table(), "CCam04_FFCBlackDlg", kData, 0) {}
};

}  // namespace

void RegisterCCam04_FFCBlackDlg() {
  RegisterTablePageWith("CCam04_FFCBlackDlg", Table(), "",
                        [] { return std::make_unique<CCam04_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
