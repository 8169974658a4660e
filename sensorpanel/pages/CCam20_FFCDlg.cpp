#include "area_ffc.h"

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {321, {2288}, {2291, 2292, 2293, 2294}, {2295, 2296, 2297}, {2298, 2299, 2300}, 8, false, false, {-4095, 4095}, {2284, 2285, 2286, 2287}, false, 2289, 2290};

const PageTable& Table() {
  static const PageTable table = [] {
    std::vector<Field> more =
        AreaWhiteBalance(false, {{2272, 2273, 2274}, {2275, 2276, 2277}, {2278, 2279, 2280}}, {512, 2047}, 2281, 2282, 2283);
    // A choice nothing reads: no key, nothing sent.
    more.push_back(ComboRow("Type:", {"All", "R", "G1", "G2", "B"}, 1984, ""));
    return AreaFfcTable(kLayout, std::move(more), {"wbpr", "wbpg", "wbpb", "wbcr"});
  }();
  return table;
}

// The colour flat-field page of family 20; its "Type:" list has no effect.
class CCam20_FFCDlg : public CAreaFfcPage {
 public:
  CCam20_FFCDlg() : CAreaFfcPage(Table(), "CCam20_FFCDlg", kLayout) {}
  BOOL OnInitDialog() override {
    CAreaFfcPage::OnInitDialog();
    if (auto* type = static_cast<CComboBox*>(GetDlgItem(1984))) type->SetCurSel(0);
    return TRUE;
  }
};

}  // namespace

void RegisterCCam20_FFCDlg() {
  RegisterAreaFfcPage("CCam20_FFCDlg", Table(), kLayout, [] { return std::make_unique<CCam20_FFCDlg>(); });
}

}  // namespace sensorpanel
