/*
 * Builds one table layout for two families and runs both with a single page class. The
 * registrations differ in dialog number, in whether the line mode shows, and in whether the 16384
 * limits are set at dialog start. BeforeRead sets the same limits again ahead of a read, so both
 * pages end up with equal ranges.
 */
#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

// The View pages of families 40 and 41 (41 hides its line mode).
PageTable Cam40StyleTable(UINT idd, bool lineModeShown) {
  std::vector<Field> fields = RoiViewRows();
  // The empty id list goes with a key list that has no "hmod".
  for (Field f : HorizontalReadoutRows({})) fields.push_back(f);
  fields.push_back(RadioRow("RB Channel Mode:", {"Default", "Reverse"}, {1048, 1056}, "rbmd"));
  Field lines = LineModeRadios("Line Mode:", {"Average", "Line1", "Line2", "Sum"});
  // A hidden row stays in the table, so "lmod" can remain in the one key list both families use.
  fields.push_back(lineModeShown ? lines : Hidden(lines));
  return PageTable{idd, std::move(fields), {"rbmd", "binn", "hdir", "lmod", "sroi", "ricc", "rics"}, RoiViewPicture()};
}

const PageTable& Table40() {
  static const PageTable table = Cam40StyleTable(384, true);
  return table;
}

// The line-mode labels follow the language. Family 41 starts at the 16384
// pixels of its sensor; family 40 takes them with the first listing.
class CCam40_AdvancedDlg : public CTablePage {
 public:
  CCam40_AdvancedDlg(const PageTable& table, const char* pageClass, bool wideFromStart)
      : CTablePage(table, pageClass), m_bWideFromStart(wideFromStart) {}
  BOOL OnInitDialog() override {
    // The base call comes first because UseWideSensor works on controls of the initialised dialog.
    CTablePage::OnInitDialog();
    if (m_bWideFromStart) UseWideSensor();
    return TRUE;
  }
  void ApplyLanguageFont() override { ApplyLanguageLabels(); }
  void ApplyLanguageLabels() {
    // Language 0 is Chinese and other values are English, as is a page without a host. Ids and
    // texts pair by position: 2618 gets "Average", 1676 gets "Sum".
    const int language = PageHost() ? PageHost()->Language() : 1;
    const char* const english[] = {"Average", "Line1", "Line2", "Sum"};
    const char* const chinese[] = {"两线求均值", "线1", "线2", "两线求和"};
    const int ids[] = {2618, 2617, 1675, 1676};
    for (int i = 0; i < 4; ++i) SetDlgItemText(ids[i], language == 0 ? chinese[i] : english[i]);
  }

 protected:
  void BeforeRead() override { UseWideSensor(); }

 private:
  void UseWideSensor() {
    SetRegionWidth(16384);
    // The last start leaves room for the narrowest region: 16384 - 128 = 16256.
    SetSpinRange("rics", {0, 16384 - 128});
    SetSpinRange("ricc", {128, 16384});
  }
  const bool m_bWideFromStart;
};

}  // namespace

void RegisterCCam40_AdvancedDlg() {
  RegisterTablePage("CCam40_AdvancedDlg", Table40(),
                    [] { return std::make_unique<CCam40_AdvancedDlg>(Table40(), "CCam40_AdvancedDlg", false); });
}

void RegisterCCam41_AdvancedDlg() {
  static const PageTable table = [] {
    PageTable t = Cam40StyleTable(395, false);
    t.region.sensorWidth = 16384;
    return t;
  }();
  RegisterTablePage("CCam41_AdvancedDlg", table,
                    [] { return std::make_unique<CCam40_AdvancedDlg>(table, "CCam41_AdvancedDlg", true); });
}

}  // namespace sensorpanel
