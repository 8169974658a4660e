/*
 * Builds the flat-field page from the common rows of family 22 alone, without white balance, and
 * groups them with the data-mode ids.
 */
#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& RawTable() {
  static const PageTable t =
      FfcTable(357, {"ffcr", "dmod", "dign", "dios"}, {FfcCommonRows(Cam22Common())});
  return t;
}
constexpr FfcDataIds kData{2575, 2576, 2577, 2578};
const PageTable& Table() {
  // The first call builds the raw table and then the grouped one, so neither depends on static
  // initialisation order across files.
  static const PageTable t = GroupedFfcTable(RawTable(), kData);
  return t;
}

class CCam22_FFCBlackDlg : public CFfcPage {
 public:
  CCam22_FFCBlackDlg() : CFfcPage(Table(), "CCam22_FFCBlackDlg", kData, 0) {}
};

}  // namespace

void RegisterCCam22_FFCBlackDlg() {
  RegisterTablePageWith("CCam22_FFCBlackDlg", Table(), "",
                        [] { return std::make_unique<CCam22_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
