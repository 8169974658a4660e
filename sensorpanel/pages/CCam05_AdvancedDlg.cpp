/*
 * Registers a settings page for scan direction and white balance, described almost wholly by one
 * table of rows. Table() builds that table on first use, and the same instance serves both the
 * registration and the page objects. The base page does the sending; the class steps in after a
 * send, to bring the stored gains into line with a default command the camera has accepted.
 */
#include "pages_family05_10.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table = [] {
    PageTable t{289,
                {RadioRow("Horizontal:", {"Left to Right", "Right to Left"}, {1150, 1151}, "hdir"),
                 RadioRow("Vertical:", {"Top to Bottom", "Bottom to Top"}, {1152, 1153}, "vdir"),
                 RadioRow("Vertical Control:", {"Internal", "CC3 High", "CC3 Low"}, {1154, 1155, 1156}, "vext"),
                 EditRow("R:", {1157, 1158, 1159}, "wbpr", {512, 2048}),
                 EditRow("G:", {1160, 1161, 1162}, "wbpg", {512, 2048}),
                 EditRow("B:", {1163, 1164, 1165}, "wbpb", {512, 2048}),
                 CommandButton("Default", 1166, "wbcl=0", 20000),
                 // The camera measures the gains: the listing brings them.
                 ButtonRow("Auto", 1167, "wbcl=1", 10000, 3000),
                 CheckRow("Enable", 1168, "wbcr")},
                {"hdir", "vdir", "vext", "wbpr", "wbpg", "wbpb", "wbcr"}};
    t.swallowRightButton = true;
    // A command button has no value name, so its command text stands as its key, here and in
    // AfterSend.
    t.groups = {{"Scan Direction", {"hdir", "vdir", "vext"}},
                {"White Balance", {"wbpr", "wbpg", "wbpb", "wbcl=0", "wbcl=1", "wbcr"}}};
    return t;
  }();
  return table;
}

// "Default" puts the three gains back to 1024.
class CCam05_AdvancedDlg : public CTablePage {
 public:
  CCam05_AdvancedDlg() : CTablePage(Table(), "CCam05_AdvancedDlg") {}

 protected:
  void AfterSend(const Field& field, bool ok) override {
    // A refused or failed "Default" leaves the three stored gains as they were.
    if (!ok || field.key != "wbcl=0") return;
    for (const char* key : {"wbpr", "wbpg", "wbpb"}) SetFieldValue(key, 1024);
  }
};

}  // namespace

void RegisterCCam05_AdvancedDlg() {
  RegisterTablePage("CCam05_AdvancedDlg", Table(), [] { return std::make_unique<CCam05_AdvancedDlg>(); });
}

}  // namespace sensorpanel
