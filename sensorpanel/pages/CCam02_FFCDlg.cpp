/*
 * Builds and registers the FFC page of dialog 379: common rows from Cam0203Common, white-balance
 * rows limited to 512 to 2048, and the rows of FfcList. The grouped table and the page object
 * share the ids in kData.
 */
#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& RawTable() {
  static const PageTable t =
      FfcTable(379,
               {"dmod", "ffcr", "dign", "dios", "wbpr", "wbpg", "wbpb", "wpbl", "wbcr", "ffle",
                "sfft", "fflt"},
               {FfcCommonRows(Cam0203Common(2105, OnSuccess::List)),
                WhiteBalance({{"R:", "wbpr", {2089, 2090, 2091}},
                              {"G:", "wbpg", {2092, 2093, 2094}},
                              {"B:", "wbpb", {2095, 2096, 2097}},
                              {"B:", "wpbl", {2118, 2119, 2120}}},
                             {512, 2048}, 2098, 2099, 2100, {10000, 10000, 4000}, 2000),
                FfcList(2136, 2744, {2137, 2138, 2139}, 2140)});
  return t;
}
constexpr FfcDataIds kData{2101, 2102, 2103, 2104};
const PageTable& Table() {
  static const PageTable t = GroupedFfcTable(RawTable(), kData);
  return t;
}

class CCam02_FFCDlg : public CFfcPage {
 public:
  // 2105 is the same control id that RawTable gives Cam0203Common, so the two must change
  // together.
  CCam02_FFCDlg() : CFfcPage(Table(), "CCam02_FFCDlg", kData, 2105) {}
};

}  // namespace

void RegisterCCam02_FFCDlg() {
  RegisterTablePageWith("CCam02_FFCDlg", Table(), "",
                        [] { return std::make_unique<CCam02_FFCDlg>(); });
}

}  // namespace sensorpanel
