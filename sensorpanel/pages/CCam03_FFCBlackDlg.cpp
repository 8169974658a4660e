/*
 * Builds the FFC page of dialog 294 from its own common rows and the FfcList rows, without white
 * balance. The table starts with the narrow offset range, and the page settles the range by camera
 * type after each read.
 */
#include "ffc_pages.h"

namespace sensorpanel {
namespace {

FfcCommon Cam03BlackCommon() {
  FfcCommon c{FfcSwitchCheck(2126),
              2127,
              2128,
              60000,
              {2122, 2123, 2124, 2125, 2135},
              2000,
              {2129, 2130, 2132},
              "DIGN",
              OnSuccess::Store,
              {2131, 2134, 2133},
              {-1023, 1023}};
  // These two members lie outside the braced list, so they are set before FfcCommonRows turns the
  // settings into rows.
  c.extraTime = true;
  c.gainStart = 0.01;
  return c;
}

const PageTable& RawTable() {
  static const PageTable t =
      FfcTable(294, {"dmod", "ffcr", "ffle", "sfft", "fflt", "dign", "dios"},
               {FfcCommonRows(Cam03BlackCommon()), FfcList(2136, 2744, {2137, 2138, 2139}, 2140)});
  return t;
}
constexpr FfcDataIds kData{2118, 2119, 2120, 2121};
const PageTable& Table() {
  static const PageTable t = GroupedFfcTable(RawTable(), kData);
  return t;
}

class CCam03_FFCBlackDlg : public CFfcPage {
 public:
  CCam03_FFCBlackDlg() : CFfcPage(Table(), "CCam03_FFCBlackDlg", kData, 2126) {}

 protected:
  // Family 02's types take the wider offset, set once the values are read.
  void AfterRead() override {
    // With no host the type counts as 0 and the offset keeps -1023 to 1023; types 31 and 32 get
    // -4095 to 4095.
    const int type = PageHost() ? PageHost()->CameraType() : 0;
    SetSpinRange("dios", type == 31 || type == 32 ? Range{-4095, 4095} : Range{-1023, 1023});
  }
};

}  // namespace

void RegisterCCam03_FFCBlackDlg() {
  RegisterTablePageWith("CCam03_FFCBlackDlg", Table(), "",
                        [] { return std::make_unique<CCam03_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
