/*
 * Registers a sensor mode view page whose layout is built once, on first use; its class adds only
 * a fixed false as the base's last argument.
 */
#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewPageLayout& Layout() {
  static const ViewPageLayout s = SensorModeViewPageLayout(355);
  return s;
}

class CCam11_ViewDlg : public CSensorModeViewPage {
 public:
  CCam11_ViewDlg(const PageTable& table, std::string pageClass, const ViewPageLayout& layout)
      : CSensorModeViewPage(table, std::move(pageClass), layout, false) {}
};

}  // namespace

void RegisterCCam11_ViewDlg() { RegisterViewPage<CCam11_ViewDlg>("CCam11_ViewDlg", Layout()); }

}  // namespace sensorpanel
