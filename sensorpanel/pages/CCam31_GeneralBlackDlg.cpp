/*
 * Builds the page's table once, from the region rows followed by the area, gain, Camera Link and
 * binning rows, and registers it as a plain table page. A single region block feeds both the edit
 * rows and the picture, so the two agree on controls, keys and limits.
 */
#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

const RoiBlock kRoi{{2398, 2399, 2400}, {2401, 2402, 2403}, 2404, "roix", "roiw", 4096, 16, 16, 16, OnSuccess::List};

const PageTable& Table() {
  static const PageTable table = [] {
    std::vector<Field> fields = RoiRows(kRoi);
    Field binx = IndexCombo("Horizontal Binning:", {"x1", "x2"}, 2631, "binx", 2000);
    Field biny = IndexCombo("Vertical Binning:", {"x1", "x2"}, 2462, "biny", 2000);
    // The entries stand for the factors 1 and 2 instead of their positions 0 and 1, so "x2" is the
    // value 2.
    binx.values = biny.values = {1, 2};
    // A refused area switch or gain stays as the user set it until the next
    // listing; an accepted one shows what the listing then says.
    for (Field f : {With(RefusedStays(CheckRow("Area", 2511, "area", OnSuccess::List, 3000)),
                         &Field::listingWins, true),
                    EditRow("Area Exposure Time:", {2493, 2494, 2495}, "aexp", {2560, 50000}),
                    EditRow("Area Frame Period:", {2490, 2491, 2492}, "aprd", {3840, 362143}),
                    With(RefusedStays(IndexCombo("Analog Gain:", {"x1", "x2", "x4", "x8"}, 2410,
                                                 "angn", 2000, OnSuccess::List)),
                         &Field::listingWins, true),
                    EditRow("Multi-line Gain:", {2487, 2488, 2489}, "mlgn", {1, 256}),
                    TapNumberCombo({"2Tap", "4Tap", "8Tap", "10Tap"}), DataFormatCombo(),
                    PixelClockCombo(2407, {"85M", "80M", "72M"}), binx, biny})
      fields.push_back(f);
    // The keys here follow an order of their own, not that of the rows; a new row needs its key
    // added here as well.
    PageTable table{349, std::move(fields),
                    {"angn", "roiw", "roix", "clnk", "bits", "pclk", "binx", "biny", "area", "mlgn", "aexp", "aprd"},
                    RoiPicture(kRoi)};
    // The two binning lists are in none of the boxes.
    table.groups = {{"Area", {"area", "aexp", "aprd"}},
                    {"Gain", {"angn", "mlgn"}},
                    {"ROI", {"roix", "roiw"}},
                    {"Camera Link", {"clnk", "bits", "pclk"}}};
    return table;
  }();
  return table;
}

}  // namespace

void RegisterCCam31_GeneralBlackDlg() { RegisterPlainTablePage("CCam31_GeneralBlackDlg", Table()); }

}  // namespace sensorpanel
