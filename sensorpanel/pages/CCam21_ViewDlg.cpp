/*
 * Registers a sensor-mode view page whose layout is built once, on first use.
 */
#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewPageLayout& Layout() {
  static const ViewPageLayout s = SensorModeViewPageLayout(327);
  return s;
}

class CCam21_ViewDlg : public CSensorModeViewPage {
 public:
  // The base takes a fourth argument, fixed to true here, so this constructor offers only the
  // other three.
  CCam21_ViewDlg(const PageTable& table, std::string pageClass, const ViewPageLayout& layout)
      : CSensorModeViewPage(table, std::move(pageClass), layout, true) {}
};

}  // namespace

void RegisterCCam21_ViewDlg() { RegisterViewPage<CCam21_ViewDlg>("CCam21_ViewDlg", Layout()); }

}  // namespace sensorpanel
