/*
 * Builds a shared table of timing and trigger rows, and gives each page its camera's limits before
 * a read. The table itself holds wide limits; the page narrows them from the camera type and model
 * that the host reports.
 */
#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  // The hidden trigger source keeps its place in the key list and in the box, although the user
  // does not see it.
  static const PageTable table = Grouped(ReadsControlsFirst(PageTable{
      416,
      {IndexCombo("Sync Mode:", {"Free Run", "External Pulse", "External PWM"}, 2409, "sync", 5000),
       // The line rate and period move each other: the camera's listing shows both.
       DecimalRow("Linerate(Hz):", {2848, 2849, 2850}, "lrps", 0.1, 400000, 0.1, "%.1f", 2000, OnSuccess::List,
                  5000),
       DecimalRow("Line Period:", {2410, 2411, 2412}, "tprd", 2.5, 10000000, 0.025, "%.3f", 2000, OnSuccess::List,
                  5000),
       DecimalRow("Exposure Time:", {2413, 2414, 2415}, "texp", 1.1, 10000000, 0.025, "%.3f"),
       CheckRow("Maximum Exposure", 2416, "tmax"), Hidden(IndexCombo("Source:", {"IO0", "CC1"}, 1623, "ftsc", 5000)),
       IndexCombo("Polarity:", {"Rising", "Falling"}, 1624, "ftpr", 5000),
       EditRow("Debounce Period:", {1769, 1770, 1771}, "ftdp", {0, 1638})},
      {"sync", "lrps", "tprd", "texp", "tmax", "ftsc", "ftpr", "ftdp"}}),
                                         {{"Line Trigger", {"ftsc", "ftpr", "ftdp"}}});
  return table;
}

// The line-rate maximum (and so the line-period minimum) and the exposure
// minimum follow the camera type and model.
class CCam33_AdvancedDlg : public CTablePage {
 public:
  CCam33_AdvancedDlg() : CTablePage(Table(), "CCam33_AdvancedDlg") {}

 protected:
  void BeforeRead() override {
    ICameraPageHost* host = PageHost();
    const int type = host ? host->CameraType() : 0;
    struct Limits {
      double rate, period, exposure;
    };
    // Rate and shortest period belong together as 1000000 / period: 8.8 gives 113636, 4.525 gives
    // 220994 and 2.5 gives 400000. Change them as a pair. Without a host the type is 0, which
    // takes the first set, so the model is asked for only when a host exists.
    const Limits l = type != 4                                        ? Limits{113636, 8.8, 2.0}
                     : host->CameraModel() == "QJ5KCL-131KT4" ? Limits{220994, 4.525, 2.0}
                                                                      : Limits{400000, 2.5, 1.15};
    // The other ends stay fixed and match too: the lowest rate, 0.1, is a period of 10000000.
    SetDecimalLimits("lrps", 0.1, l.rate);
    SetDecimalLimits("tprd", l.period, 10000000);
    SetDecimalLimits("texp", l.exposure, 10000000);
  }
};

}  // namespace

void RegisterCCam33_AdvancedDlg() {
  RegisterTablePage("CCam33_AdvancedDlg", Table(), [] { return std::make_unique<CCam33_AdvancedDlg>(); });
}

}  // namespace sensorpanel
