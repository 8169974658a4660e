/*
 * Sets up the view page of dialog 296 and has it announce changes that affect timing. Settings
 * pass through CViewPage, and an accepted one, baud rate aside, posts a message to the window two
 * levels up.
 */
#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewPageLayout& Layout() {
  static const ViewPageLayout s = [] {
    ViewPageLayout s;
    s.idd = 296;
    s.keys = {"r1rs", "r1rc", "r1cs", "r1cc"};
    // The first and third ranges end one step below the full size: 3072 - 4 = 3068 and 4096 - 16 =
    // 4080.
    s.frame = {{Range{0, 3068}, Range{4, 3072}, Range{0, 4080}, Range{16, 4096}}, 4096, 3072};
    s.steps = {4, 4, 16, 64};
    s.fontSize = 18;
    s.extraTime = true;
    s.settings = {ViewCombo("Pixel Format:", {"8bit", "10bit"}, 1030, "bits"),
                  ViewCombo("Flip Image:", {"Original", "Flip_X", "Flip_Y", "Flip_XY"}, 1031, "flip"),
                  ViewBaudRow(1032)};
    return s;
  }();
  return s;
}

class CCam03_ViewDlg : public CViewPage {
 public:
  using CViewPage::CViewPage;

 protected:
  // An accepted image-format change makes the General page read its new
  // minimum frame period and exposure.
  void AfterSend(const Field& field, bool ok) override {
    CViewPage::AfterSend(field, ok);
    if (!ok || field.send == ComboSend::Baud) return;
    // Posted, not sent, so the queries it leads to start after this command has been dealt with.
    if (CWnd* tab = GetParent())
      if (CWnd* main = tab->GetParent()) main->PostMessage(WM_REFRESH_TIMING_LIMITS, 0, 0);
  }
};

}  // namespace

void RegisterCCam03_ViewDlg() { RegisterViewPage<CCam03_ViewDlg>("CCam03_ViewDlg", Layout()); }

}  // namespace sensorpanel
