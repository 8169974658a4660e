/*
 * Registers a view page on dialog 376, with the layout Cam01ViewPageLayout builds for that number.
 */
#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewPageLayout& Layout() {
  static const ViewPageLayout s = [] {
    return Cam01ViewPageLayout(376);
  }();
  return s;
}

}  // namespace

void RegisterCCam01_ViewBayerDlg() { RegisterViewPage("CCam01_ViewBayerDlg", Layout()); }

}  // namespace sensorpanel
