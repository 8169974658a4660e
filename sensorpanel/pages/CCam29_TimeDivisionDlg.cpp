#include "pages_family26_30.h"

namespace sensorpanel {

// The time-division strobe: lamp count and serial number (items 1 to 4),
// the sequence code and a reset.
void RegisterCCam29_TimeDivisionDlg() {
  static const PageTable table = Grouped(Wrapped([] {
    Field count = ComboRow("Count:", {"1", "2", "3", "4"}, 1001, "tdsn");
    Field serial = ComboRow("Serial Number:", {"1", "2", "3", "4"}, 1002, "tdsi");
    count.values = serial.values = {1, 2, 3, 4};
    return PageTable{413,
                     {count, serial, ReadFrom(EditRow("Sequence:", {1003, 1004, 1005}, "Tdso", {1, 4444}), "tdso"),
                      ActionRow("Reset", 1006, "tdsr", 15000)},
                     {"tdso", "tdsn", "tdsi"}};
  }()),
                                         {{"Time Division Strobe", {"tdsn", "tdsi", "Tdso", "tdsr"}}});
  RegisterPlainTablePage("CCam29_TimeDivisionDlg", table);
}

}  // namespace sensorpanel
