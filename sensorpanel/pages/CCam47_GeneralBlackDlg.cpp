/*
 * Runs a page for gain, offset, region and Camera Link settings. The table is built once, with
 * region rows and picture both made from kRoi, and starts with the four-step gain list. Before a
 * read, BeforeRead asks the host for the model and sets the region limits and gain entries to suit
 * it.
 */
#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

// The 2048 and 256 here equal the limits BeforeRead sets for a model it does not name, so change
// both places together.
const RoiBlock kRoi{{2802, 2803, 2804}, {2805, 2806, 2807}, 2809, "rics", "ricc", 2048, 8, 8, 256, OnSuccess::List};

const PageTable& Table() {
  static const PageTable table = [] {
    std::vector<Field> fields = RoiRows(kRoi);
    for (Field f : {// A refused gain stays as the user set it until the next listing; an
                    // accepted gain or mode shows what the listing then says.
                    With(RefusedStays(IndexCombo("Analog Gain:", {"X1", "X5", "X25", "X50"}, 2798,
                                                 "angn", 2000, OnSuccess::List)),
                         &Field::listingWins, true),
                    EditRow("Analog Offset:", {2811, 2812, 2813}, "anos", {0, 4095}),
                    With(IndexCombo("Mode:",
                                    {"1Tap * 8bit", "1Tap * 10bit", "1Tap * 12bit", "1Tap * 14bit",
                                     "2Tap * 8bit", "2Tap * 10bit", "2Tap * 12bit"},
                                    2810, "clnk", 2000, OnSuccess::List),
                         &Field::listingWins, true),
                    PixelClockCombo(2814, {"40M", "60M", "71M", "80M", "85M"}), ProtocolCombo(2801),
                    With(BaudRow(2820, {"4800", "9600", "14400", "19200", "38400", "57600",
                                        "115200", "230400", "380400", "460800"}),
                         &Field::caption, std::string("BaudRate:"))})
      fields.push_back(f);
    PageTable table{402, std::move(fields), {"angn", "anos", "ricc", "rics", "clnk", "pclk", "clpr", "baud"},
                    RoiPicture(kRoi)};
    // Groups refer to rows by key, so a renamed key must change here as well as in its row and in
    // the key list above.
    table.groups = {{"Analog", {"angn", "anos"}}, {"ROI", {"rics", "ricc"}}, {"Camera Link", {"clnk", "pclk", "clpr", "baud"}}};
    return table;
  }();
  return table;
}

// The sensor width and the gain steps follow the model.
class CCam47_GeneralBlackDlg : public CTablePage {
 public:
  CCam47_GeneralBlackDlg() : CTablePage(Table(), "CCam47_GeneralBlackDlg") {}

 protected:
  void BeforeRead() override {
    // Without a host the name is empty, which leads to the default width and the four-step gains.
    const CString model = PageHost() ? PageHost()->CameraModel() : CString();
    const int width = model == "WQF3KCL-69KS" || model == "WQF3KCL-49KS" ? 1024
                      : model == "WQF640CL-49KS2"                       ? 512
                                                                        : 2048;
    SetRegionWidth(width);
    // The last start leaves room for the narrowest region of 256: a 1024 sensor allows starts from
    // 0 to 768, a 512 one from 0 to 256.
    SetSpinRange("rics", {0, width - 256});
    SetSpinRange("ricc", {256, width});
    // The position in the list is the gain's value, so "X5" is 1 in the short list and 2 in the
    // long one. Width and gains are chosen apart: "WQF3KCL-69KS" is 1024 wide yet keeps the four
    // steps.
    if (model == "WQF3KCL-49KS" || model == "WQF640CL-49KS2")
      SetComboItems(2798, {"X1", "X2", "X5", "X11", "X17", "X25", "X50", "X100"});
    else
      SetComboItems(2798, {"X1", "X5", "X25", "X50"});
  }
};

}  // namespace

void RegisterCCam47_GeneralBlackDlg() {
  RegisterTablePage("CCam47_GeneralBlackDlg", Table(), [] { return std::make_unique<CCam47_GeneralBlackDlg>(); });
}

}  // namespace sensorpanel
