/*
 * Runs a view page whose line modes and region limits depend on the camera model. The table leaves
 * the line mode combo empty, and FillLineSelectCombo fills it by model and language. That happens
 * when the language font is applied and again in BeforeRead, which also sets the region limits.
 */
#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table = [] {
    std::vector<Field> fields = RoiViewRows();
    for (Field f : HorizontalReadoutRows({})) fields.push_back(f);
    fields.push_back(IndexCombo("Line Mode:", {}, 1984, "lmod", 5000));
    return PageTable{391, std::move(fields), {"binn", "hdir", "lmod", "sroi", "ricc", "rics"}, RoiViewPicture()};
  }();
  return table;
}

// The line modes follow the model and the language; the index is the camera's value.
class CCam43_AdvancedDlg : public CTablePage {
 public:
  CCam43_AdvancedDlg() : CTablePage(Table(), "CCam43_AdvancedDlg") {}
  void ApplyLanguageFont() override { FillLineSelectCombo(); }
  void FillLineSelectCombo() {
    ICameraPageHost* host = PageHost();
    const std::string model = host ? host->CameraModel().str() : "";
    const bool chinese = host && host->Language() == 0;
    std::vector<std::string> items;
    // Order matters, since the position is the value: "Sum" is 3 in this list but 6 in the
    // seven-entry one, where 3 is "Sum/2".
    if (model == "QV32KCL-83KT")
      items = chinese ? std::vector<std::string>{"两线求均值", "线1", "线2", "两线求和"}
                      : std::vector<std::string>{"Average", "Line1", "Line2", "Sum"};
    else if (model == "QV32KCL-83KT4")
      items = chinese ? std::vector<std::string>{"四线求均值", "线1", "线2", "四线求和/2", "线3", "线4", "四线求和"}
                      : std::vector<std::string>{"Average", "Line1", "Line2", "Sum/2", "Line3", "Line4", "Sum"};
    // Without a host, or with another model, the list is empty and the combo offers nothing.
    SetComboItems(1984, items);
  }

 protected:
  void BeforeRead() override {
    const SensorSize size = WideSensorByModel(PageHost() ? PageHost()->CameraModel().str() : "");
    SetRegionWidth(size.width);
    // A width of 8192 with a minimum of 128 would give starts from 0 to 8064.
    SetSpinRange("rics", {0, size.width - size.minWidth});
    SetSpinRange("ricc", {size.minWidth, size.width});
    // Filled here so that the entries fit the model before a listed index selects one.
    FillLineSelectCombo();
  }
};

}  // namespace

void RegisterCCam43_AdvancedDlg() {
  RegisterTablePage("CCam43_AdvancedDlg", Table(), [] { return std::make_unique<CCam43_AdvancedDlg>(); });
}

}  // namespace sensorpanel
