#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewSpec& Spec() {
  static const ViewSpec s = [] {
    return Cam01ViewSpec(371);
  }();
  return s;
}

}  // namespace

void RegisterCCam01_ViewDlg() { RegisterViewPage("CCam01_ViewDlg", Spec()); }

}  // namespace sensorpanel
