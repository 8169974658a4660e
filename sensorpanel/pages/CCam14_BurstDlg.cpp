#include "area_acquisition.h"

namespace sensorpanel {
namespace {

constexpr UINT kPicture = 1923, kRising = 1242, kFalling = 1018;

// The burst mode above the boxes; the frame count with its Start in "Burst
// Setting", the trigger's source, edge and delay in "Burst Trigger".
const PageTable& Table() {
  static const PageTable table =
      Grouped({282,
               {RadioRow("Burst Mode:", {"Disable", "Enable"}, {1022, 1023}, "bmod"),
                EditRow("Frame Count:", {1807, 1808, 1806}, "bcnt", {1, 255}),
                BurstSourceRow({1809, 1810, 1811, 1812}),
                RadioRow("Polarity:", {"Rising", "Falling"}, {kRising, kFalling}, "btpr"),
                EditRow("Delay(t1):", {1813, 1814, 1815}, "tbtd", {1, 100000})},
               {"bmod", "bcnt", "tbtd", "btsc", "btpr"}},
              {{"Burst Setting", {"bcnt"}}, {"Burst Trigger", {"btsc", "btpr", "tbtd"}}});
  return table;
}

// The burst page of family 14: Start sends the count and, once accepted,
// starts a burst; the diagram shows the burst trigger's edge.
class CCam14_BurstDlg : public CAcquisitionPage {
 public:
  CCam14_BurstDlg() : CAcquisitionPage(Table(), "CCam14_BurstDlg", {nullptr, 0, 0, false, false, 1806, 0, {}, "bcnt"}) {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    const BOOL handled = CAcquisitionPage::OnCommand(wParam, lParam);
    if ((id == kRising || id == kFalling) && HIWORD(wParam) == BN_CLICKED) ShowBurstPicture();
    return handled;
  }

 protected:
  void AfterRead() override {
    CAcquisitionPage::AfterRead();
    ShowBurstPicture();
  }

 private:
  void ShowBurstPicture() { SetPicture(kPicture, BurstPicture(Shown("btpr"))); }
};

}  // namespace

void RegisterCCam14_BurstDlg() {
  RegisterAreaPage("CCam14_BurstDlg", Table(), {PictureBelow(Table(), kPicture, 307, 57)},
                   [] { return std::make_unique<CCam14_BurstDlg>(); });
}

}  // namespace sensorpanel
