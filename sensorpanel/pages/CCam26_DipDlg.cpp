#include "pages_family26_30.h"

namespace sensorpanel {

// Multi-line gain, data mode, digital gain (a decimal to three places) and offset.
void RegisterCCam26_DipDlg() {
  // The multi-line gain above the "DIP" group.
  static const PageTable table = ExchangedDecimals(Grouped(Wrapped(PageTable{
      330,
      {RadioRow("Multi-line Gain:", {"x0.5", "x1"}, {1001, 1002}, "mlgn"),
       WaitRadio("Data Mode:", {"Original", "Corrected", "Test Pattern1", "Test Pattern2"}, {1003, 1004, 1005, 1006},
                 "dmod", 10000),
       With(DecimalRow("Digital Gain:", {1007, 1008, 1009}, "dign", 0.01, 8, 0.001, "%.3f"), &Field::stepClamps, true),
       EditRow("Digital Offset:", {1010, 1011, 1012}, "dios", {-1023, 1023})},
      {"dios", "dign", "dmod", "mlgn"}}),
                                         {{"DIP", {"dmod", "dign", "dios"}}}));
  RegisterPlainTablePage("CCam26_DipDlg", table);
}

}  // namespace sensorpanel
