#include "area_ffc.h"

#include "area1_pages.h"

namespace sensorpanel {

PageTable AreaFfcTable(const AreaFfcLayout& l, std::vector<Field> more, std::vector<std::string> moreRead) {
  Field correction = l.correction.size() == 2 ? FfcSwitchRadios(l.correction) : FfcSwitchCheck(l.correction[0]);
  correction.waitMs = 2000;
  Field gain = FfcGain(l.gain, "DIGN", 2000);
  gain.upper = l.gainUpper;
  gain.startShown = gain.startApplied = 0.01;  // the lowest gain until the listing brings the camera's
  if (l.twoDecimals) {
    gain.format = "%.2f";
    gain.step = 0.04;
    gain.stepFloor = 0;  // the spin's own lower limit
  }
  if (l.sixteenths) {
    gain.format = "%d";
    gain.shownFormat = "%.3f";
    gain.scale = 16;
  }
  std::vector<Field> rows = {correction};
  for (Field& f : FfcCalibration(l.init, l.calibrate, 60000, "Calibrate")) rows.push_back(f);
  rows.push_back(FfcDataModes(l.modes, 2000, l.modes.size() > 3 ? "Test Pattern1" : "Test Pattern"));
  rows.push_back(gain);
  rows.push_back(FfcOffset(l.offset, l.offsetRange, 2000));
  for (Field& f : more) rows.push_back(std::move(f));
  std::vector<std::string> read = {"dmod", "ffcr", "dign", "dios"};
  read.insert(read.end(), moreRead.begin(), moreRead.end());
  PageTable table = GroupedFfcTable(PageTable{l.idd, std::move(rows), std::move(read)}, l.transfer, l.transferHidden);
  // The "FFC" box holds the correction switch and the calibration with the
  // data buttons, so it stands where the data buttons are hidden too.
  std::vector<std::string>& ffc = table.groups[0].members;
  ffc.insert(ffc.begin(), {"ffcr", "ffcl=0", "ffcl=1"});
  // The tallest page (five data modes, four white-balance channels) fits
  // one column of the tab area whole.
  table.rowsPerColumn = 15;
  return table;
}

std::vector<Field> AreaWhiteBalance(bool fourChannels, const std::vector<std::vector<UINT>>& ids, Range range, UINT init,
                                    UINT exec, UINT correction) {
  std::vector<WbField> fields;
  if (fourChannels)
    fields = {{"R:", "WPRD", ids[0]}, {"G_R:", "WPGR", ids[1]}, {"G_B:", "WPGB", ids[2]}, {"B:", "WPBL", ids[3]}};
  else
    fields = {{"R:", "WBPR", ids[0]}, {"G:", "WBPG", ids[1]}, {"B:", "WBPB", ids[2]}};
  return WhiteBalance(fields, range, init, exec, correction, {2000, 10000, 2000}, 2000);
}

CAreaFfcPage::CAreaFfcPage(const PageTable& table, std::string pageClass, const AreaFfcLayout& layout)
    : CFfcPage(table, std::move(pageClass), layout.transfer, layout.correction.size() == 1 ? layout.correction[0] : 0) {
  if (layout.correction.size() == 2) SwitchWithRadios(layout.correction[0], layout.correction[1]);
}

void RegisterAreaFfcPage(const std::string& pageClass, const PageTable& table, const AreaFfcLayout& layout,
                         PageFactory factory, const std::string& more) {
  RegisterTablePageWith(pageClass, table, more, std::move(factory));
}

}  // namespace sensorpanel
