#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable t = [] {
    PageTable p{286, {}, {"ffcr", "dmod", "dign", "dios", "wbpr", "wbpg", "wbpb", "wbcr"}};
    auto add = [&](std::vector<Field> rows) {
      p.fields.insert(p.fields.end(), rows.begin(), rows.end());
    };
    add(FfcCommonRows({FfcSwitchRadios({1969, 1970}),
                       1971,
                       1972,
                       180000,
                       {1973, 1974, 1975, 1976, 1983},
                       4000,
                       {1977, 1978, 1979},
                       "dign",
                       OnSuccess::Store,
                       {1980, 1981, 1982},
                       {-4095, 4095}}));
    add(WhiteBalance({{"R:", "WBPR", {2170, 2171, 2172}},
                      {"G:", "WBPG", {2173, 2174, 2175}},
                      {"B:", "WBPB", {2176, 2177, 2178}}},
                     {1024, 16383}, 2179, 2180, 2181, {5000, 180000, 2000}, 2000));

    return p;
  }();
  return t;
}
constexpr FfcDataIds kData{1965, 1966, 1967, 1968};

class CCam04_FFCDlg : public CCam04FfcPage {
 public:
  CCam04_FFCDlg() : CCam04FfcPage(Table(), "CCam04_FFCDlg", kData, 0) {}
};

}  // namespace

void RegisterCCam04_FFCDlg() {
  RegisterTablePageWith("CCam04_FFCDlg", Table(), FfcDataExtras(Table(), kData),
                        [] { return std::make_unique<CCam04_FFCDlg>(); });
}

}  // namespace sensorpanel
