/*
 * Describes the gain, trigger, burst and Camera Link settings of an acquisition page as one static
 * table and leaves their handling to CAcquisitionPage.
 */
#include "area_acquisition.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  // The tap number and data format rows have no key in the read list below; the Camera Link box
  // names them as clnk.tap and clnk.format.
  static const PageTable table = AcquisitionTable({
      238,
      {ComboRow("Pre_ADC Gain:", PreAdcGains8(), 1158, "pagn"), FrameModeRow({1233, 1234}),
       SyncModeRow({1011, 1012, 1013}), FrameSourceRow({1235, 1236, 1237}), BurstSourceRow({1238, 1015, 1016, 1017}),
       FrameCountRow({1239, 1240, 1241}), TapNumberRow(1242), DataFormatRow(1243, {"8bit", "10bit"}),
       WithConflict(Waiting(ComboRow("Pixel Clock:", {"68M", "83M"}, 1244, "pclk"), 5000), kPixelClockConflictB),
       AreaBaudRow(1245)},
      {"pagn", "fmod", "fsyn", "ftsc", "btsc", "fcnt", "pclk", "baud"},
      {},
      false,
      0,
      {{"Trigger Source", {"fsyn", "ftsc", "btsc"}},
       {"Burst Setting", {"fmod", "fcnt"}},
       {"Camera Link", {"clnk.tap", "clnk.format", "pclk", "baud"}}}});
  return table;
}

class CCam17_GeneralDlg : public CAcquisitionPage {
 public:
  // 1242 and 1243 repeat the ids of the tap number and data format rows, and 1241 the last id of
  // the frame count row, so renumber them together.
  CCam17_GeneralDlg()
      : CAcquisitionPage(Table(), "CCam17_GeneralDlg", {&kLinkModeCam17, 1242, 1243, true, true, 1241, 0, {}}) {}
};

}  // namespace

void RegisterCCam17_GeneralDlg() {
  RegisterTablePage("CCam17_GeneralDlg", Table(), [] { return std::make_unique<CCam17_GeneralDlg>(); });
}

}  // namespace sensorpanel
