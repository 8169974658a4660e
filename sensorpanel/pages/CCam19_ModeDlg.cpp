#include "area_timing.h"

namespace sensorpanel {
namespace {

const AreaTimingLayout kLayout = {429, {1246, 1248, 1247}, {1249, 1250, 1251}, {10, 50000000}, {10, 50000000}, {"High", "Low"}, 1259, {1260, 1261, 1262}, 2840,
                                  true, {1264, 1265, 1266}, true, 1252, {2845, 2844, 2846}, {2841, 2843, 2842}, true, {0, 65535}, 1267, true};

const PageTable& Table() {
  static const PageTable table = AreaTimingTable(kLayout, {ComboRow("Source:", {"SameAsExposure", "IntegrationSignal"}, 1254, "stse"),
             ComboRow("Pull-Up:", {"External3.3-5V", "Internal3.3V"}, 1253, "stpp"),
             EditRow("Exposure Delay:", {2867, 2868, 2869}, "sted", {0, 65535}),
             EditRow("Integration Delay:", {2870, 2871, 2872}, "itgd", {0, 65535}),
             EditRow("Integration Width:", {2873, 2874, 2875}, "itgw", {0, 65535})}, {"ftpr", "tftd", "ftth", "tbtd", "stse", "sopr", "stpp", "ccdb", "iodb", "texp", "sted", "itgd", "itgw", "tprd"});
  return table;
}

// The timing page of family 19 adds the strobe source, its pull-up and three
// edits of the strobe source block to the shared timing page.
class CCam19_ModeDlg : public CAreaTimingPage {
 public:
  CCam19_ModeDlg() : CAreaTimingPage(Table(), "CCam19_ModeDlg", kLayout, ExposureNote::ByHdrMode, true) {}
};

}  // namespace

void RegisterCCam19_ModeDlg() {
  RegisterAreaPage("CCam19_ModeDlg", Table(), AreaTimingExtra(kLayout, Table()), [] { return std::make_unique<CCam19_ModeDlg>(); });
}

}  // namespace sensorpanel
