#include "area_scan_pages.h"

namespace sensorpanel {
namespace {

Field PeriodRow(const char* caption, std::vector<UINT> ids, const char* key) {
  return DecimalRow(caption, std::move(ids), key, 1, 55000000, 0.001, "%.3f");
}

// The analog gain and offset stand above the boxes; "Trigger Source" holds
// the sync mode with the internal timing it runs by, "Frame Trigger And
// Strobe" the trigger input and the strobe output, "Camera Link" the link.
const PageTable& Table() {
  // The frame period counts as the active edit until another takes the focus.
  static const PageTable table = FirstEditActive(Grouped(
      {326,
       {Mapped(Waiting(ComboRow("Analog Gain:", {"1", "2", "4"}, 2319, "angn"), 5000), {1, 2, 4}),
        Mapped(SyncModeRow({2320, 2321, 2322}), {1, 2, 3}),
        ReadWhole(PeriodRow("Frame Period:", {2323, 2324, 2325}, "tprd")),
        RestoredAs(PeriodRow("Exposure Time:", {2326, 2327, 2328}, "texp"), "%.3f", true),
        EditRow("Analog Offset:", {2377, 2378, 2379}, "anos", {-1024, 1024}),
        ComboRow("Trigger Source:", {"IO0", "CC1"}, 1254, "ftsc"),
        ComboRow("Trigger Polarity:", {"Rising", "Falling"}, 1252, "ftpr"),
        Hidden(ComboRow("Strobe:", {"Disable", "Enable"}, 1255, "soen")),
        Hidden(ComboRow("Strobe Polarity:", {"Rising", "Falling"}, 1253, "sopr")),
        Mapped(ComboRow("Tap Number:", {"2Tap", "4Tap", "8Tap", "10Tap"}, 2317, "clnk"),
               {2, 4, 8, 10}),
        Mapped(Waiting(ComboRow("Data Format:", {"8bit", "10bit", "12bit"}, 2329, "bits"), 20000),
               {8, 10, 12}),
        ComboRow("Pixel Clock:", {"85M", "80M", "72M"}, 2330, "pclk"), AreaBaudRow(2331)},
       {"angn", "fsyn", "tprd", "anos", "texp", "ftsc", "ftpr", "soen", "sopr", "clnk", "bits",
        "pclk", "baud"}},
      {{"Trigger Source", {"fsyn", "tprd", "texp"}},
       {"Frame Trigger And Strobe", {"ftsc", "ftpr", "soen", "sopr"}},
       {"Camera Link", {"clnk", "bits", "pclk", "baud"}}}));
  return table;
}

class CCam20_GeneralDlg : public CAreaPage {
 public:
  CCam20_GeneralDlg() : CAreaPage(Table(), "CCam20_GeneralDlg") {}
};

}  // namespace

void RegisterCCam20_GeneralDlg() {
  RegisterTablePage("CCam20_GeneralDlg", Table(), [] { return std::make_unique<CCam20_GeneralDlg>(); });
}

}  // namespace sensorpanel
