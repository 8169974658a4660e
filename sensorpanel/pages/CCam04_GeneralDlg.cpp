/*
 * Supplies a table builder and a gain-limit query that other pages can call, then uses both for
 * the general page of dialog 285. The table gives the starting ranges, and the page replaces those
 * of gain and exposure before each read, by camera type or by the camera's answer.
 */
#include <cstdlib>

#include "pages.h"

namespace sensorpanel {

// Lays out a page from ids and ranges, with offsetFirst choosing the second row: a visible analog
// offset, or a hidden frame period. The caller's readOrder must name the key of the row chosen.
PageTable Cam04StyleTable(const Cam04StyleIds& ids, const Cam04StyleRanges& ranges, bool offsetFirst,
                          std::vector<std::string> readOrder) {
  Field first = offsetFirst
                    ? EditRow("Analog Offset", ids.first, "anos", ranges.first)
                    : Hidden(EditRow("Frame Period(us)", ids.first, "tprd", ranges.first, 2000, OnSuccess::List, 3000));
  // The hidden frame-period edit is not applied by Enter.
  first.enter = offsetFirst;
  Field source = With(RadioRow("Frame Trigger Source:", ids.sourceNames, ids.source, "ftsc"), &Field::shownOptions,
                      ids.sourcesShown);
  return PageTable{
      ids.idd,
      {RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External PWM"}, ids.sync, "fsyn"), first,
       EditRow("Exposure Time(us)", ids.exposure, "texp", ranges.exposure, 2000, OnSuccess::List, 3000),
       EditRow("Delay", ids.delay, "tftd", ranges.delay), EditRow("Analog Gain", ids.gain, "angn", ranges.gain),
       source, RadioRow("Polarity:", {"Rising", "Falling"}, ids.polarity, "ftpr"),
       RadioRow("Select Type:", {"Wide", "Narrow"}, ids.type, "sotp"),
       RadioRow("Strobe Polarity:", {"High", "Low"}, ids.strobe, "sopr")},
      std::move(readOrder)};
}

// Returns false and leaves *upper untouched when there is no host or the query fails. An answer of
// "1" gives 96; "0", or text with no leading number, gives 4029.
bool GainUpperFromEnjc(ICameraPageHost* host, int* upper) {
  CString reply;
  if (!host || !host->QueryChannel("enjc", 100, &reply)) return false;
  // The camera answers the value alone ("1" and the marker).
  *upper = std::atol(reply) != 0 ? 96 : 4029;
  return true;
}

namespace {

const PageTable& Table() {
  // Passing false picks the hidden frame-period row, and "tprd" is still in the read order.
  static const PageTable table = Cam04StyleTable(
      {285,
       {1941, 1942, 1943},
       {1953, 1954, 1955},
       {1956, 1957},
       {1963, 1964},
       {1961, 1962},
       {1951, 1950, 1952},
       {1947, 1948, 1949},
       {1958, 1959, 1960},
       {1944, 1945, 1946},
       {"CC1", "IO0", "CC3"},
       2},  // the third trigger source is not offered on this family
      {{INT_MIN, INT_MAX}, {95, 10000000}, {0, 10000}, {0, 4030}}, false,
      {"fsyn", "ftsc", "tprd", "angn", "texp", "tftd", "ftpr", "sopr", "sotp"});
  return table;
}

// The gain and exposure ranges follow the camera type and its "enjc" answer.
class CCam04_GeneralDlg : public CTablePage {
 public:
  CCam04_GeneralDlg() : CTablePage(Table(), "CCam04_GeneralDlg") {}

 protected:
  // The ranges are set ahead of the values, so that what is read meets the limits of the connected
  // camera. Types 58 and 59 have fixed limits and skip the query.
  void BeforeRead() override {
    ICameraPageHost* host = PageHost();
    const int type = host ? host->CameraType() : 0;
    if (type == 58 || type == 59) {
      SetSpinRange("angn", {0, 96});
      SetSpinRange("texp", {73, 300000000});
      return;
    }
    int upper;
    // If the query fails, the gain keeps the range it had, at first the table's 0 to 4030; the
    // exposure range is set either way.
    if (GainUpperFromEnjc(host, &upper)) SetSpinRange("angn", {0, upper});
    SetSpinRange("texp", {88, 300000000});
  }
};

}  // namespace

void RegisterCCam04_GeneralDlg() {
  RegisterTablePage("CCam04_GeneralDlg", Table(), [] { return std::make_unique<CCam04_GeneralDlg>(); });
}

}  // namespace sensorpanel
