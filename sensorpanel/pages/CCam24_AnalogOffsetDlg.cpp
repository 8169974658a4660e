// Analog offset of camera type 2 at three levels: all lines, a line, a tap or
// channel. A value goes down to what lies below it and up to a parent whose
// children all hold it.
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam24_AnalogOffsetDlg() {
  static const PageTable t = [] {
    std::vector<std::tuple<std::string, std::string, Range>> rows;
    const char* captions[] = {"All lines:", "Line_R:", "Line_G:",  "Line_B:",   "Line_W:",   "Odd_R:",    "Even_R:",  "Odd_G:",
                              "Even_G:",    "Odd_B:",  "Even_B:",  "Offset_A:", "Offset_B:", "Offset_C:", "Offset_D:"};
    const char* keys[] = {"anos", "anor", "anog", "anob", "anow", "aoro", "aore", "aogo",
                          "aoge", "aobo", "aobe", "aowa", "aowb", "aowc", "aowd"};
    for (int i = 0; i < 15; ++i) rows.emplace_back(captions[i], keys[i], Range{0, 1023});
    PageTable table = IntEditTable(256, 3400, rows, {});
    // Only the taps and channels are listed; the lines and "All" follow from them.
    table.readOrder = {"aoro", "aore", "aogo", "aoge", "aobo", "aobe", "aowa", "aowb", "aowc", "aowd"};
    return Wrapped(table);
  }();
  LineScanRules rules;
  rules.rangeTips = true;
  rules.copies = {{"aoro", "anor"}, {"aoro", "anos"}, {"aogo", "anog"}, {"aobo", "anob"}, {"aowa", "anow"}};
  rules.hierarchy = {{{"anos", {"anor", "anog", "anob", "anow"}},
                      {"anor", {"aoro", "aore"}},
                      {"anog", {"aogo", "aoge"}},
                      {"anob", {"aobo", "aobe"}},
                      {"anow", {"aowa", "aowb", "aowc", "aowd"}}},
                     true};
  RegisterLineScanPage("CCam24_AnalogOffsetDlg", t, rules);
}

}  // namespace sensorpanel
