/*
 * Sets up an acquisition page whose table mixes visible rows with hidden ones, and passes the base
 * class the control ids it has to handle specially. The same table serves registration and page
 * object.
 */
#include "area_acquisition.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  // Hidden rows stay in the table, and their keys fmod, btsc and fcnt stay in the key list.
  static const PageTable table = Grouped(AcquisitionTable({
      414,
      {ComboRow("Pre_ADC Gain:", PreAdcGains8(), 1158, "pagn"),
       ComboRow("Sensor Format:", {"10bit", "12bit"}, 1246, "snbm"), Hidden(FrameModeRow({1233, 1234})),
       // An accepted sync mode comes back with the listing it asks for.
       [] {
         Field f = SyncModeRow({1011, 1012, 1013});
         f.after = OnSuccess::ListOnly;
         // The wait is set on this field alone, after SyncModeRow has filled in the rest.
         f.listWaitMs = 5000;
         return f;
       }(),
       FrameSourceRow({1235, 1236, 1237}), Hidden(BurstSourceRow({1238, 1015, 1016, 1017})),
       Hidden(FrameCountRow({1239, 1240, 1241})), TapNumberRow(1242),
       DataFormatRow(1243, {"8bit", "10bit", "12bit"}),
       PixelClock4Row(1244),
       AreaBaudRow(1245)},
      {"pagn", "snbm", "fmod", "fsyn", "ftsc", "btsc", "fcnt", "pclk", "baud"}}),
      // The burst controls and their box are hidden.
      {{"Trigger Source", {"fsyn", "ftsc", "btsc"}},
       {"Burst Setting", {"fmod", "fcnt"}},
       {"Camera Link", {"clnk.tap", "clnk.format", "pclk", "baud"}}});
  return table;
}

class CCam13_GeneralDlg : public CAcquisitionPage {
 public:
  // These ids repeat ones from the table and must change with them: 1242 is the tap number, 1243
  // the data format, 1241 the last frame count control and 1237 the last frame source button.
  CCam13_GeneralDlg()
      : CAcquisitionPage(Table(), "CCam13_GeneralDlg", {&kLinkModeCam13, 1242, 1243, false, true, 1241, 0, {1237}}) {}
};

}  // namespace

void RegisterCCam13_GeneralDlg() {
  RegisterTablePage("CCam13_GeneralDlg", Table(), [] { return std::make_unique<CCam13_GeneralDlg>(); });
}

}  // namespace sensorpanel
