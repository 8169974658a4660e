#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable t = [] {
    PageTable p{357, {}, {"ffcr", "dmod", "dign", "dios"}};
    auto add = [&](std::vector<Field> rows) {
      p.fields.insert(p.fields.end(), rows.begin(), rows.end());
    };
    add(FfcCommonRows({FfcSwitchRadios({2579, 2580}),
                       2581,
                       2582,
                       60000,
                       {2583, 2584, 2585, 2586, 2587},
                       4000,
                       {2588, 2589, 2590},
                       "dign",
                       OnSuccess::Store,
                       {2591, 2592, 2593},
                       {-4095, 4095}}));

    return p;
  }();
  return t;
}
constexpr FfcDataIds kData{2575, 2576, 2577, 2578};

class CCam22_FFCBlackDlg : public CFfcPage {
 public:
  CCam22_FFCBlackDlg() : CFfcPage(Table(), "CCam22_FFCBlackDlg", kData, 0) {}
};

}  // namespace

void RegisterCCam22_FFCBlackDlg() {
  RegisterTablePageWith("CCam22_FFCBlackDlg", Table(), FfcDataExtras(Table(), kData),
                        [] { return std::make_unique<CCam22_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
