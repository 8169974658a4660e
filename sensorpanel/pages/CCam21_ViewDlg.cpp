#include "view_pages.h"

namespace sensorpanel {
namespace {

const ViewSpec& Spec() {
  static const ViewSpec s = SensorModeViewSpec(327);
  return s;
}

class CCam21_ViewDlg : public CSensorModeViewPage {
 public:
  CCam21_ViewDlg(const PageTable& table, std::string pageClass, const ViewSpec& spec)
      : CSensorModeViewPage(table, std::move(pageClass), spec, true) {}
};

}  // namespace

void RegisterCCam21_ViewDlg() { RegisterViewPage<CCam21_ViewDlg>("CCam21_ViewDlg", Spec(), SensorModeExtras()); }

}  // namespace sensorpanel
