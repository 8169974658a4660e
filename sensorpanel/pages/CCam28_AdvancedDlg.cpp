// The Advanced page of families 27 and 28: scan directions, vertical
// control, the ROI (steps of 16, over its picture), the TDI aspect ratio
// and fine adjustment, the red/blue channel mode, binning and the
// user-defined ID.
#include "pages_family26_30.h"
#include "pages_family31_48.h"

namespace sensorpanel {

namespace {

constexpr UINT kRatio = 1984, kUserId = 2542;

// A listed "zmod" of 7, which no item sends, shows the item before it.
class CCam28_AdvancedDlg : public CTablePage {
 public:
  explicit CCam28_AdvancedDlg(const PageTable& table) : CTablePage(table, "CCam28_AdvancedDlg") {}

 protected:
  void AfterRead() override {
    int v = 0;
    ICameraPageHost* host = PageHost();
    if (!host || !host->GetParamInt("zmod", &v) || v != 7) return;
    SetFieldValue("zmod", 6);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kRatio))) combo->SetCurSel(6);
  }

  // The ID edit shows the applied ID again whenever it takes the focus.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const BOOL handled = CTablePage::OnCommand(wParam, lParam);
    if (LOWORD(wParam) == kUserId && HIWORD(wParam) == EN_SETFOCUS) RestoreUnappliedEdit();
    return handled;
  }
};

// The ID (edit 2542 on this page) is sent by its Set button only, not by
// Enter.
Field UserIdSetOnly() {
  Field f = UserIdRow();
  f.ids[0] = kUserId;
  f.enter = false;
  return f;
}

}  // namespace

void RegisterCCam28_AdvancedDlg() {
  static const PageTable table = ExchangedDecimals(Grouped(Wrapped([] {
    // The "zmod" value 7 has no item: the items after "0.25:1" send their
    // index + 1.
    Field ratio = ComboRow("Aspect Ratio:",
                           {"1:1", "0.875:1", "0.75:1", "0.625:1", "0.5:1", "0.375:1", "0.25:1", "1.125:1", "1.25:1",
                            "1.375:1", "1.5:1", "1.625:1", "1.75:1", "1.875:1", "2:1"},
                           kRatio, "zmod");
    ratio.values = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    ratio.waitMs = 5000;
    return PageTable{
        267,
        {WaitRadio("Horizontal:", {"Left to Right", "Right to Left"}, {1047, 1046}, "hdir", 5000),
         WaitRadio("Vertical:", {"Top to Bottom", "Bottom to Top"}, {1049, 1050}, "vdir", 5000),
         WaitRadio("Vertical Control:", {"Internal", "CC3 High", "CC3 Low"}, {1051, 1053, 1052}, "vext", 5000),
         CheckRow("ROI", 1230, "sroi"),
         Stepped(Aligned(EditRow("Start:", {1316, 1320, 1720}, "rics", {0, 8304}, 10000), 16), 16),
         Stepped(Aligned(EditRow("Width:", {1593, 1594, 1716}, "ricc", {16, 8320}, 10000), 16), 16),
         ratio,
         RadioRow("RB Channel Mode:", {"Default", "Reverse"}, {1048, 1056}, "rbmd"),
         RadioRow("Binning Mode:", {"1x1", "2x1"}, {1057, 1058}, "binn"),
         With(ReadFrom(DecimalRow("Fine Adjust:", {1609, 1617, 1618}, "LDLY", -0.999, 0.999, 0.001, "%.3f", 2000,
                                  OnSuccess::ListOnly, 3000),
                       "ldly"),
              &Field::stepFromShown, true),
         UserIdSetOnly()},
        {"ldly", "hdir", "vdir", "vext", "zmod", "sroi", "rbmd", "binn", "ricc", "rics", "urid"},
        {1596, "rics", "ricc", 8320, "sroi"}};
  }()),
                                         {{"Scan Direction", {"hdir", "vdir"}},
                                          {"ROI", {"sroi", "rics", "ricc"}},
                                          {"Time Delay Integration", {"zmod", "LDLY"}}}));
  RegisterTablePage("CCam28_AdvancedDlg", table, [] { return std::make_unique<CCam28_AdvancedDlg>(table); });
}

}  // namespace sensorpanel
