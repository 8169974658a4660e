// Advanced page of camera type 2: digital gain and offset for all lines or
// one ("All" goes down to the lines, and up when all four agree), the Camera
// Link mode, the CC3 control and the baud rate.
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam24_AdvancedDlg() {
  static const PageTable t = [] {
    PageTable table{258, {}, {}};
    const char* lines[] = {"All", "R", "G", "B", "W"};
    const char* gains[] = {"dign", "digr", "digg", "digb", "digw"};
    const char* offsets[] = {"dios", "dior", "diog", "diob", "diow"};
    for (int i = 0; i < 5; ++i) {
      // Put back with six decimals, trailing zeros dropped; an arrow moves
      // the focus into its edit.
      table.fields.push_back(SpinFocuses(RestoredAs(DecimalRow(std::string("Gain ") + lines[i] + ":", EditIds(3800 + 10 * i),
                                                   gains[i], 0.01, 8, 0.001, "%.03f"),
                                        "%f")));
    }
    for (int i = 0; i < 5; ++i)
      table.fields.push_back(
          EditRow(std::string("Offset ") + lines[i] + ":", EditIds(3850 + 10 * i), offsets[i], {-1023, 1023}));
    table.fields.push_back(RadioRow("Mode:", {"RGB", "RGB+"}, {3900, 3901}, "clnk"));
    Field cc3 = ComboRow("CC3 Control:", {"Internal", "CC3 High", "CC3 Low"}, 3902, "vext");
    cc3.waitMs = 5000;
    table.fields.push_back(cc3);
    table.fields.push_back(BaudRow(3903, kBaudRates10));
    // "dign" and "dios" are not listed: "All" follows the red line.
    table.readOrder = {"digr", "digg", "digb", "digw", "dior", "diog", "diob", "diow", "clnk", "vext", "baud"};
    table.groups = {{"Digital Process", {"dign", "digr", "digg", "digb", "digw", "dios", "dior", "diog", "diob", "diow"}},
                    {"CameraLink", {"clnk", "vext", "baud"}}};
    return ExchangedDecimals(table);
  }();
  LineScanRules rules;
  rules.rangeTips = true;
  rules.copies = {{"digr", "dign"}, {"dior", "dios"}};
  rules.hierarchy = {{{"dign", {"digr", "digg", "digb", "digw"}}, {"dios", {"dior", "diog", "diob", "diow"}}}, true};
  RegisterLineScanPage("CCam24_AdvancedDlg", t, rules);
}

}  // namespace sensorpanel
