// The Advanced page of family 29: user-defined ID, Camera Link tap mode and
// pixel clock (both report conflicts with the line period), data mode, DSNU
// correction and calibration, and the baud rate.
#include "pages_family26_30.h"
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam29_AdvancedDlg() {
  static const PageTable table = Grouped(Wrapped([] {
    // Each phrase listed after the two texts occurs word for word in the text of its language, so
    // change a text and its phrases together.
    Field tap = WithConflict(
        RadioRow("CamLink Mode", {"2Tap * 8bit", "2Tap * 10bit", "4Tap * 8bit", "4Tap * 10bit", "8Tap * 8bit"},
                 {1101, 1102, 1103, 1104, 1105}, "clnk"),
        {"PleasePlease check: Line Period settings.\n\t\t\t\t\t\t  Note: CamLink Mode limits Line Period value minimum.",
         "请检查:线周期设置。\n\t\t\t\t\t\t 注意:相机连接模式限制线周期最小值。",
         {"CamLink Mode", "Line Period"},
         {"相机连接模式", "线周期"}});
    // The clock is sent as "PCLK" but listed as "pclk", hence ReadFrom inside the conflict
    // wrapper; the tap mode uses "clnk" for both.
    Field clock = WithConflict(
        ReadFrom(RadioRow("CamLink PixelClock", {"40M", "60M", "70M", "80M", "85M"}, {1106, 1107, 1108, 1109, 1110},
                          "PCLK"),
                 "pclk"),
        {"PleasePlease check: Line Period settings.\n\t\t\t\t\t\t  Note: CamLink PixelClock limits Line Period value "
         "minimum.",
         "请检查:线周期设置。\n\t\t\t\t\t\t 注意:相机像素时钟限制线周期最小值。",
         {"CamLink PixelClock", "Line Period"},
         {"相机像素时钟", "线周期"}});
    // Init and Exec send the same command, BCAL, with 0 and 1, and Exec is given 15000 ms against
    // 5000. The groups below name a row by its command key, such as "DSNU", or by "#" and a
    // control number, as for the two buttons, which have no listing key.
    return PageTable{131,
                     {UserIdRow(), tap, clock,
                      ReadFrom(RadioRow("Data Mode", {"Original", "Corrected", "Test Pattern"}, {1111, 1112, 1113}, "DMOD"),
                               "dmod"),
                      ReadFrom(WaitRadio("DSNU Correction:", {"Disable", "Enable"}, {1114, 1115}, "DSNU", 5000), "dsnu"),
                      ActionRow("Init", 1116, "BCAL=0", 5000), OnSameRow(ActionRow("Exec", 1117, "BCAL=1", 15000)),
                      LineScanBaudRow(1118)},
                     {"clnk", "pclk", "dmod", "dsnu", "baud", "urid"}};
  }()),
      {{"DSNU", {"DSNU", "#1116", "#1117"}}, {"CamLink Serial Port", {"#1118"}}});
  // No page class is supplied, so waits and conflict texts have to be set in the table itself.
  RegisterPlainTablePage("CCam29_AdvancedDlg", table);
}

}  // namespace sensorpanel
