#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewSpec& Spec() {
  static const ViewSpec s = SensorModeViewSpec(355);
  return s;
}

class CCam11_ViewDlg : public CSensorModeViewPage {
 public:
  CCam11_ViewDlg(const PageTable& table, std::string pageClass, const ViewSpec& spec)
      : CSensorModeViewPage(table, std::move(pageClass), spec, false) {}
};

}  // namespace

void RegisterCCam11_ViewDlg() { RegisterViewPage<CCam11_ViewDlg>("CCam11_ViewDlg", Spec(), SensorModeExtras()); }

}  // namespace sensorpanel
