/*
 * Registers the dialog 371 view page from the same Cam01ViewPageLayout builder, varying only the
 * number.
 */
#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewPageLayout& Layout() {
  static const ViewPageLayout s = [] {
    return Cam01ViewPageLayout(371);
  }();
  return s;
}

}  // namespace

void RegisterCCam01_ViewDlg() { RegisterViewPage("CCam01_ViewDlg", Layout()); }

}  // namespace sensorpanel
