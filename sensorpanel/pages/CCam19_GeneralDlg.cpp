/*
 * Describes an acquisition page with sensor mode, trigger, gain, offset and Camera Link rows, and
 * leaves their handling to CAcquisitionPage.
 */
#include "area_acquisition.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  // The hidden frame mode and burst source rows stay in the table because fmod and btsc are still
  // in the read list and in a box. The frame count is a plain edit of 0..65535 under the key trfc.
  static const PageTable table = Grouped(AcquisitionTable({
      428,
      {ComboRow("Sensor Mode:", {"Sequential Trigger", "Fast Trigger"}, 2866, "fttg"),
       Hidden(FrameModeRow({1233, 1234})), SyncModeRow({1011, 1012, 1013}), FrameSourceRow({1235, 1236, 1237}),
       Hidden(BurstSourceRow({1238, 1015, 1016, 1017})), TapNumberRow(1242),
       DataFormatRow(1243, {"8bit", "10bit", "12bit"}),
       PixelClock4Row(1244),
       EditRow("Pre_ADC Gain:", {2858, 2859, 2857}, "pagn", {0, 240}),
       EditRow("Analog Offset:", {2860, 2861, 2862}, "anos", {0, 1023}),
       EditRow("Frame Count:", {2863, 2864, 2865}, "trfc", {0, 65535}), AreaBaudRow(1245)},
      {"fttg", "fmod", "fsyn", "ftsc", "btsc", "pagn", "anos", "trfc", "pclk", "baud"}}),
      // The trigger frame count stands with the trigger source; the burst
      // controls and their box are hidden.
      {{"Trigger Source", {"fsyn", "ftsc", "trfc"}},
       {"Burst Setting", {"fmod", "btsc"}},
       {"Camera Link", {"clnk.tap", "clnk.format", "pclk", "baud"}}});
  return table;
}

class CCam19_GeneralDlg : public CAcquisitionPage {
 public:
  // 1242 and 1243 are the tap number and data format rows, and 1237 is the last id of the frame
  // source row; keep them equal to the table.
  CCam19_GeneralDlg()
      : CAcquisitionPage(Table(), "CCam19_GeneralDlg", {&kLinkModeCam13, 1242, 1243, true, true, 0, 0, {1237}}) {}
};

}  // namespace

void RegisterCCam19_GeneralDlg() {
  RegisterTablePage("CCam19_GeneralDlg", Table(), [] { return std::make_unique<CCam19_GeneralDlg>(); });
}

}  // namespace sensorpanel
