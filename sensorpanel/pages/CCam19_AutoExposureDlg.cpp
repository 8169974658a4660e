/*
 * Describes an auto exposure and auto gain page entirely by its table; the page class adds no
 * behaviour to CAreaPage.
 */
#include "area_auto_exposure.h"
#include "area_gain.h"

namespace sensorpanel {
namespace {

// Shared by the auto exposure and auto gain combos, so index 0, 1 or 2 means the same in both and
// a reordering changes both. It must be constructed before the first call of Table().
const std::vector<std::string> kModes = {"Off", "Once", "Continuous"};

const PageTable& Table() {
  // Each key in the read list also stands in one of the two boxes; keep the lists in step when
  // adding a row.
  static const PageTable table = ReadsControlsFirst(PageTable{
      430,
      Concat({{Waiting(ComboRow("Auto Exposure:", kModes, 2824, "aeen"), 5000),
               Waiting(ComboRow("Auto Strategy:", {"Gain Min", "Exposure Min"}, 2829, "autg"), 5000),
               Waiting(ComboRow("Auto Gain:", kModes, 2828, "augn"), 5000)},
              AutoExposureRows({"arcs", "arcc", "arrs", "arrc"}),
              {EditRow("Gain Min:", {2825, 2826, 2827}, "agmn", {0, 240}),
               EditRow("Gain Max:", {2398, 2399, 2400}, "agmx", {0, 240})}}),
      {"aeen", "augn", "autg", "aevl", "aemn", "aemx", "arcs", "arcc", "arrs", "arrc", "agmn", "agmx"},
      {},
      false,
      0,
      {{"Auto Exposure", {"aeen", "autg", "aevl", "aemn", "aemx", "arcs", "arcc", "arrs", "arrc"}},
       {"Auto Gain", {"augn", "agmn", "agmx"}}}});
  return table;
}

class CCam19_AutoExposureDlg : public CAreaPage {
 public:
  CCam19_AutoExposureDlg() : CAreaPage(Table(), "CCam19_AutoExposureDlg") {}
};

}  // namespace

void RegisterCCam19_AutoExposureDlg() {
  RegisterTablePage("CCam19_AutoExposureDlg", Table(), [] { return std::make_unique<CCam19_AutoExposureDlg>(); });
}

}  // namespace sensorpanel
