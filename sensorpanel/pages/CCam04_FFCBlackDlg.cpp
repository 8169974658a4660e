#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable t = [] {
    PageTable p{298, {}, {"ffcr", "dmod", "dign", "dios"}};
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

    return p;
  }();
  return t;
}
constexpr FfcDataIds kData{1965, 1966, 1967, 1968};

class CCam04_FFCBlackDlg : public CCam04FfcPage {
 public:
  CCam04_FFCBlackDlg() : CCam04FfcPage(Table(), "CCam04_FFCBlackDlg", kData, 0) {}
};

}  // namespace

void RegisterCCam04_FFCBlackDlg() {
  RegisterTablePageWith("CCam04_FFCBlackDlg", Table(), FfcDataExtras(Table(), kData),
                        [] { return std::make_unique<CCam04_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
