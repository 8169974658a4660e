/*
 * Builds the flat-field page from the common rows of family 22 and adds three white-balance
 * channels. The raw table is grouped with the data-mode ids before the page and the registration
 * use it.
 */
#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& RawTable() {
  // The channel edits carry upper-case keys and the read list lower-case ones, so a renamed
  // channel has to be changed in both.
  static const PageTable t =
      FfcTable(360, {"ffcr", "dmod", "dign", "dios", "wbpr", "wbpg", "wbpb", "wbcr"},
               {FfcCommonRows(Cam22Common()),
                WhiteBalance({{"R:", "WBPR", {2602, 2603, 2604}},
                              {"G:", "WBPG", {2605, 2606, 2607}},
                              {"B:", "WBPB", {2608, 2609, 2610}}},
                             {1024, 16383}, 2611, 2612, 2613, {5000, 20000, 2000}, 5000)});
  return t;
}
constexpr FfcDataIds kData{2575, 2576, 2577, 2578};
const PageTable& Table() {
  static const PageTable t = GroupedFfcTable(RawTable(), kData);
  return t;
}

class CCam22_FFCDlg : public CFfcPage {
 public:
  CCam22_FFCDlg() : CFfcPage(Table(), "CCam22_FFCDlg", kData, 0) {}
};

}  // namespace

void RegisterCCam22_FFCDlg() {
  RegisterTablePageWith("CCam22_FFCDlg", Table(), "",
                        [] { return std::make_unique<CCam22_FFCDlg>(); });
}

}  // namespace sensorpanel
