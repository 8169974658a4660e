/*
 * Builds and registers the FFC page of dialog 295: the Cam0203Common rows with an offset range of
 * their own, and four white-balance channels, each with its own key and limited to 512 to 16383.
 */
#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& RawTable() {
  static const PageTable t = [] {
    FfcCommon common = Cam0203Common(2105, OnSuccess::List);
    // Replaces the range that Cam0203Common supplied. It has to come before FfcCommonRows, which
    // builds the rows from this copy; the other callers of Cam0203Common are not affected.
    common.offsetRange = {-1023, 1023};
    return FfcTable(295, {"dmod", "ffcr", "dign", "dios", "wprd", "wpgr", "wpgb", "wpbl", "wbcr"},
                    {FfcCommonRows(common),
                     WhiteBalance({{"R:", "wprd", {2089, 2090, 2091}},
                                   {"G_R:", "wpgr", {2092, 2093, 2094}},
                                   {"G_B:", "wpgb", {2095, 2096, 2097}},
                                   {"B:", "wpbl", {2118, 2119, 2120}}},
                                  {512, 16383}, 2098, 2099, 2100, {10000, 10000, 4000}, 2000)});
  }();
  return t;
}
constexpr FfcDataIds kData{2101, 2102, 2103, 2104};
const PageTable& Table() {
  static const PageTable t = GroupedFfcTable(RawTable(), kData);
  return t;
}

class CCam03_FFCDlg : public CFfcPage {
 public:
  CCam03_FFCDlg() : CFfcPage(Table(), "CCam03_FFCDlg", kData, 2105) {}
};

}  // namespace

void RegisterCCam03_FFCDlg() {
  RegisterTablePageWith("CCam03_FFCDlg", Table(), "",
                        [] { return std::make_unique<CCam03_FFCDlg>(); });
}

}  // namespace sensorpanel
