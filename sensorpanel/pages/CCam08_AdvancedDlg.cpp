// Advanced page of camera type 25 (family 08): white balance, PRNU, data
// mode, digital gain and offset, baud rate.
#include "linescan_page.h"

namespace sensorpanel {
namespace {

// Gain and offset go out under the upper-case keys "DIGN" and "DIOS" but are read from the
// lower-case "dign" and "dios". The groups must therefore use the upper-case row keys, and the
// list of keys to read the lower-case ones.
const PageTable& Advanced() {
  static const PageTable t = ExchangedDecimals(PageTable{
      182,
      {StartsAt(EditRow("R:", EditIds(4100), "wbpr", {512, 2048}), 512),
       StartsAt(EditRow("G:", EditIds(4110), "wbpg", {512, 2048}), 512),
       StartsAt(EditRow("B:", EditIds(4120), "wbpb", {512, 2048}), 512), CommandRow("Default", 4130, "wcal=0", 200000),
       CommandRow("Auto", 4131, "wcal=1", 200000), CheckRow("Enable", 4132, "wbcr"),
       CommandRow("Init", 4133, "dcal=0", 200000), CommandRow("Exec", 4134, "dcal=1", 200000),
       CheckRow("Enable", 4135, "prnu"),
       RadioRow("", {"Original", "Corrected", "Test Pattern"}, {4140, 4141, 4142}, "dmod"),
       StartsAt(ReadFrom(DecimalRow("Gain:", EditIds(4150), "DIGN", 0.01, 8, 0.001, "%.3f"), "dign"), 0.01),
       ReadFrom(EditRow("Offset:", EditIds(4160), "DIOS", {-1023, 1023}), "dios"), BaudRow(4170, kBaudRates10)},
      {"dmod", "dign", "dios", "baud", "wbpr", "wbpg", "wbpb", "wbcr", "prnu"},
      {},
      false,
      0,
      {{"White Balance", {"wbpr", "wbpg", "wbpb", "wcal=0", "wcal=1", "wbcr"}},
       {"PRNU Correction", {"dcal=0", "dcal=1", "prnu"}},
       {"Data Mode", {"dmod"}},
       {"Digital Gain && Offset", {"DIGN", "DIOS"}},
       {"CameraLink Serial Port", {"baud"}}}});
  return t;
}

class CCam08_AdvancedDlg : public CLineScanPage {
 public:
  CCam08_AdvancedDlg() : CLineScanPage(Advanced(), "CCam08_AdvancedDlg") {}

  BOOL PreTranslateMessage(MSG* msg) override {
    // Returning TRUE ends the message here, so a right button press reaches no control on the
    // page; other messages take the base page's path.
    if (msg->message == WM_RBUTTONDOWN) return TRUE;
    return CLineScanPage::PreTranslateMessage(msg);
  }

 protected:
  // The default white balance is 1024 on every channel.
  void AfterAccepted(const Field& field) override {
    // Only the "Default" button changes the gains by a known amount; other accepted commands need
    // nothing more here.
    if (field.key != "wcal=0") return;
    // The stored values are set first and shown together afterwards. 1024 lies inside the 512 to
    // 2048 the rows accept.
    for (const char* key : {"wbpr", "wbpg", "wbpb"}) SetFieldValue(key, 1024);
    ShowValues();
  }
};

}  // namespace

void RegisterCCam08_AdvancedDlg() {
  RegisterTablePage("CCam08_AdvancedDlg", Advanced(), [] { return std::make_unique<CCam08_AdvancedDlg>(); });
}

}  // namespace sensorpanel
