// Gamma of camera type 2: all channels at once or one colour; "All" goes down
// to the colours and shows the red factor after a listing.
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam24_GammaDlg() {
  static const PageTable t = [] {
    PageTable table{343, {}, {"gamr", "gamg", "gamb"}};
    table.groups = {{"Gamma Correction Factor", {"gama", "gamr", "gamg", "gamb"}}};
    const char* captions[] = {"All Channel:", "Red Channel:", "Green Channel:", "Blue Channel:"};
    const char* keys[] = {"gama", "gamr", "gamg", "gamb"};
    for (int i = 0; i < 4; ++i)
      // An arrow moves the focus into its edit.
      table.fields.push_back(SpinFocuses(DecimalRow(captions[i], EditIds(3600 + 10 * i), keys[i], 0.01, 400, 0.01, "%.2f")));
    return ExchangedDecimals(table);
  }();
  LineScanRules rules;
  rules.copies = {{"gamr", "gama"}};
  rules.hierarchy = {{{"gama", {"gamr", "gamg", "gamb"}}}, false};
  RegisterLineScanPage("CCam24_GammaDlg", t, rules);
}

}  // namespace sensorpanel
