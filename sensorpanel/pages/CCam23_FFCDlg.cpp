/*
 * Builds the flat-field page of family 23 from the shared common rows, with ids and waits spelled
 * out here. The raw table is grouped with the data-mode ids, and page and registration share the
 * result.
 */
#include "ffc_pages.h"

namespace sensorpanel {
namespace {

const PageTable& RawTable() {
  // The values of the common rows go by position, so their order decides what each one sets. The
  // range INT_MIN to INT_MAX shuts out no int, so this table puts no limit on that edit.
  static const PageTable t = FfcTable(262, {"ffcr", "dmod", "dign", "dios"},
                                      {FfcCommonRows({FfcSwitchRadios({1581, 1582}),
                                                      1583,
                                                      1584,
                                                      60000,
                                                      {1557, 1558, 1559, 1560},
                                                      4000,
                                                      {1575, 1576, 1585},
                                                      "dign",
                                                      OnSuccess::Store,
                                                      {1586, 1587, 1588},
                                                      {INT_MIN, INT_MAX},
                                                      "Test Pattern1",
                                                      "Calibrate"})});
  return t;
}
// These ids are not in ascending order; they go by position, so sorting them would tie them to
// other controls.
constexpr FfcDataIds kData{1579, 1580, 1577, 1578};
const PageTable& Table() {
  static const PageTable t = GroupedFfcTable(RawTable(), kData);
  return t;
}

class CCam23_FFCDlg : public CFfcPage {
 public:
  CCam23_FFCDlg() : CFfcPage(Table(), "CCam23_FFCDlg", kData, 0) {}
};

}  // namespace

void RegisterCCam23_FFCDlg() {
  RegisterTablePageWith("CCam23_FFCDlg", Table(), "",
                        [] { return std::make_unique<CCam23_FFCDlg>(); });
}

}  // namespace sensorpanel
