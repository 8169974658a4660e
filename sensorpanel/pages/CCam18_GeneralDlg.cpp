/*
 * Describes an acquisition page with gain, analog offset, trigger, burst and Camera Link rows, and
 * leaves their handling to CAcquisitionPage through a static table shared with the registration.
 */
#include "area_acquisition.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  // The boxes are laid over the finished acquisition table. They refer to rows by key, so a
  // renamed key has to change in its row, in the read list and in its box.
  static const PageTable table = Grouped(AcquisitionTable({
      249,
      {Waiting(ComboRow("Pre_ADC Gain:", {"x1", "x2", "x4"}, 1331, "pagn"), 4000), FrameModeRow({1332, 1333}),
       SyncModeRow({1334, 1335, 1336}), FrameSourceRow({1337, 1338, 1339}), BurstSourceRow({1340, 1341, 1342, 1343}),
       FrameCountRow({1344, 1345, 1346}), EditRow("Analog Offset:", {1027, 1013, 1028}, "anos", {-2047, 2047}),
       TapNumberRow(1347), DataFormatRow(1348, {"8bit", "10bit", "12bit"}),
       WithConflict(Waiting(ComboRow("Pixel Clock:", {"64M", "80M"}, 1349, "pclk"), 5000), kPixelClockConflictA),
       AreaBaudRow(1350)},
      {"pagn", "fmod", "fsyn", "ftsc", "btsc", "fcnt", "anos", "pclk", "baud"}}),
      {{"Trigger Source", {"fsyn", "ftsc", "btsc"}},
       {"Burst Setting", {"fmod", "fcnt"}},
       {"Camera Link", {"clnk.tap", "clnk.format", "pclk", "baud"}}});
  return table;
}

class CCam18_GeneralDlg : public CAcquisitionPage {
 public:
  // 1347 and 1348 are the tap number and data format rows above, and 1346 is the last id of the
  // frame count row; these must stay equal.
  CCam18_GeneralDlg()
      : CAcquisitionPage(Table(), "CCam18_GeneralDlg", {&kLinkModeCam18, 1347, 1348, true, true, 1346, 0, {}}) {}
};

}  // namespace

void RegisterCCam18_GeneralDlg() {
  RegisterTablePage("CCam18_GeneralDlg", Table(), [] { return std::make_unique<CCam18_GeneralDlg>(); });
}

}  // namespace sensorpanel
