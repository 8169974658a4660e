/*
 * Registers a page with image flip and subsampling combos, a size caption and a button for the
 * region parameters, and loads the template of a separate multi-region dialog.
 */
#include "area1_pages.h"
#include "area_roi.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table{
      232,
      {ComboRow("Flip Image", {"Original", "Flip-X", "Flip-Y", "Flip-XY"}, 1293, "flip"),
       ComboRow("Subsampling Mode", {"Disable", "Enable"}, 1234, "subs")},
      {"flip", "subs"}};
  return table;
}

// LVS_OWNERDRAWFIXED leaves the painting of the list's rows to the owning window, so without its
// drawing code the rows stay blank.
const char kTableTemplate[] = R"(241 DIALOGEX 0, 0, 360, 170
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Setting Multi-ROI"
FONT 8, "MS Shell Dlg"
BEGIN
    CONTROL "", 1001, "SysListView32", LVS_REPORT | LVS_OWNERDRAWFIXED | WS_BORDER | WS_TABSTOP, 7, 7, 346, 156
END
)";

}  // namespace

void RegisterCCam17_ROIDlg() {
  LoadDialogTemplates(kTableTemplate);
  RegisterTablePageWith("CCam17_ROIDlg", Table(),
                        "    CTEXT \"2048(H) X 2048(V)\", 1294, 76, 8, 236, 100\n"
                        "    PUSHBUTTON \"ROI Param\", 1232, 8, 8, 60, 14\n",
                        [] { return std::make_unique<CCam17_ROIDlg>(Table()); });
}

}  // namespace sensorpanel
