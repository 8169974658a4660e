/*
 * Describes the auto-exposure page as one table of rows, built once, which both the registration
 * and every dialog object use. The region keys stand in the same order in the rows, the read list
 * and the group.
 */
#include "area_auto_exposure.h"
#include "area_gain.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  // A function-local static is built on the first call, here from the registration, so later
  // dialogs get the same object.
  static const PageTable table = ReadsControlsFirst(PageTable{
      407,
      Concat({{Waiting(ComboRow("Auto Exposure:", {"Off", "Once", "Continuous"}, 2824, "aeen"), 5000)},
              AutoExposureRows({"aerx", "aerw", "aery", "aerh"})}),
      {"aeen", "aevl", "aemn", "aemx", "aerx", "aerw", "aery", "aerh"},
      {},
      false,
      0,
      {{"Auto Exposure ROI", {"aerx", "aerw", "aery", "aerh"}}}});
  return table;
}

class CCam20_AutoExposureDlg : public CAreaPage {
 public:
  CCam20_AutoExposureDlg() : CAreaPage(Table(), "CCam20_AutoExposureDlg") {}
};

}  // namespace

void RegisterCCam20_AutoExposureDlg() {
  RegisterTablePage("CCam20_AutoExposureDlg", Table(), [] { return std::make_unique<CCam20_AutoExposureDlg>(); });
}

}  // namespace sensorpanel
