#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewSpec& Spec() {
  static const ViewSpec s = [] {
    return Cam01ViewSpec(376);
  }();
  return s;
}

}  // namespace

void RegisterCCam01_ViewBayerDlg() { RegisterViewPage("CCam01_ViewBayerDlg", Spec()); }

}  // namespace sensorpanel
