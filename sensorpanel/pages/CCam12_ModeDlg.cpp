#include "area_acquisition.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table = Grouped(AcquisitionTable({
      203,
      {FrameModeRow({1003, 1004}), SyncModeRow({1017, 1018, 1019}),
       RadioRow("Mode:", {"2Tap * 8bit", "2Tap * 10bit", "2Tap * 12bit"}, {1011, 1012, 1013}, "clnk"),
       WithConflict(ComboRow("Pixel Clock:", {"40MHz", "80MHz"}, 1120, "pclk"), kPixelClockConflictA),
       AreaBaudRow(1119, "Baud Rate:"), FrameSourceRow({1007, 1008, 1010}), BurstSourceRow({1009, 1014, 1015, 1016}),
       FrameCountRow({1005, 1006, 1077})},
      {"fmod", "fsyn", "ftsc", "btsc", "fcnt", "clnk", "pclk", "baud"}}),
      {{"Trigger Source", {"fsyn", "ftsc", "btsc"}},
       {"Burst Setting", {"fmod", "fcnt"}},
       {"Camera Link", {"clnk", "pclk", "baud"}}});
  return table;
}

// The listing's sync mode shows on the buttons only: the timing picture of
// these types follows the last sync mode the camera accepted here.
class CCam12_ModeDlg : public CAcquisitionPage {
 public:
  CCam12_ModeDlg() : CAcquisitionPage(Table(), "CCam12_ModeDlg", {nullptr, 0, 0, true, false, 1077, 1209, {}}) {}
};

}  // namespace

void RegisterCCam12_ModeDlg() {
  // The frame count's own Set button is in the dialog but never shown.
  RegisterAreaPage("CCam12_ModeDlg", Table(), {"PUSHBUTTON \"Set\", 1209, 300, 8, 30, 12, NOT WS_VISIBLE"},
                   [] { return std::make_unique<CCam12_ModeDlg>(); });
}

}  // namespace sensorpanel
