#include "page_contract.h"

#include <map>

namespace sensorpanel {
namespace {

// A function-local static is built on first use, so a registration made during static
// initialisation still finds the map ready.
std::map<std::string, PageFactory>& Factories() {
  static std::map<std::string, PageFactory> factories;
  return factories;
}

// Until a page class is written, its tab shows the class name.
class CStandInPage : public CCameraPage {
 public:
  explicit CStandInPage(std::string pageClass) : CCameraPage(IDD_STANDIN_PAGE, std::move(pageClass)) {}
  BOOL OnInitDialog() override {
    CCameraPage::OnInitDialog();
    SetDlgItemText(1, m_strPageClass.c_str());
    return TRUE;
  }
};

}  // namespace

ICameraPageHost* CCameraPage::Host() const {
  CWnd* tab = GetParent();
  // Null without a tab parent, or when its parent is no host.
  return tab ? dynamic_cast<ICameraPageHost*>(tab->GetParent()) : nullptr;
}

void RegisterPageClass(const std::string& pageClass, PageFactory factory) {
  // A second registration under the same name replaces the first.
  Factories()[pageClass] = std::move(factory);
}

std::unique_ptr<CCameraPage> CreatePage(const std::string& pageClass) {
  auto it = Factories().find(pageClass);
  if (it != Factories().end()) return it->second();
  return std::make_unique<CStandInPage>(pageClass);
}

}  // namespace sensorpanel
