// The DIP pages of families 31 and 33: flat-field correction with its LP
// filter, calibration mode, reference levels and region, the calibration
// steps, data mode, digital gain and offset, and the baud rate; 31 adds the
// dark correction and keeps its digital gain as a number of 9 fractional
// bits; the colour 33 has a reference level per colour in place of DREF.
#include <cmath>

#include "flat_field_page.h"
#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

// These two ids are named because both the table and the page class use them. The other ids are
// plain numbers, and 2425, 2428, 2429 and 2435 appear again in the page class, so they must change
// in both places.
enum : UINT { IDC_LP_FILTER = 2424, IDC_FFC_EXEC = 2434 };

// Builds the rows of one style from two flags; with both false the result is the monochrome 33.
// Where a value depends only on cam31, both styles of 33 share the second choice.
PageTable MakeTable(FfcStyle style) {
  const bool cam31 = style == FfcStyle::Cam31, colour = style == FfcStyle::Cam33Colour;
  const double gainTop = cam31 ? 7.998 : 16;
  Field gain = DecimalRow("Digital Gain:", {2436, 2437, 2438}, "dign", 0.01, gainTop, 0.001, "%.3f");
  if (cam31) gain.scale = 512;
  gain.stepClamps = true;
  Field correction = RadioRow("Correction:", {"Disable", "Enable"}, {2422, 2423}, "ffcr");
  correction.waitMs = cam31 ? 2000 : 10000;
  Field mode = RadioRow(cam31 ? "Calibration Mode:" : "Calibration Reference Mode:",
                        cam31 ? std::vector<std::string>{"Auto Adjust", "Adjust to DREF"}
                              : std::vector<std::string>{"Disable", "Enable"},
                        {2428, 2429}, "ffcm");
  mode.waitMs = 5000;
  Field lpCheck = LowPassCheckRow(IDC_LP_FILTER);
  // The top offset leaves room for the smallest width: 4080 + 16 = 4096 on 31, and 2047 + 1 = 2048
  // on 33.
  Field offset = Stepped(EditRow("Offset:", {2481, 2482, 2483}, "ffcs", {0, cam31 ? 4080 : 2047}), cam31 ? 16 : 1);
  Field width = Stepped(EditRow("Width:", {2484, 2485, 2486}, "ffcw", {cam31 ? 16 : 1, cam31 ? 4096 : 2048}),
                        cam31 ? 16 : 1);
  if (cam31) offset = Aligned(offset, 16), width = Aligned(width, 16);
  std::vector<Field> fields{correction, lpCheck, EditRow("Width:", {2425, 2426, 2427}, "lpfw", {1, 255}), mode};
  if (colour) {
    fields.push_back(EditRow("REF_R:", {2852, 2853, 2854}, "refr", {0, 4096}));
    fields.push_back(EditRow("REF_G:", {2490, 2491, 2492}, "refg", {0, 4096}));
    fields.push_back(EditRow("REF_B:", {2487, 2488, 2489}, "refb", {0, 4096}));
  } else {
    fields.push_back(EditRow("DREF:", {2430, 2431, 2432}, "dref", {0, cam31 ? 4095 : 4096}));
  }
  // These rows are common to all styles and follow the reference levels. Exec has an empty command
  // and no wait because the page class handles its click and sends the command itself.
  for (Field f : std::vector<Field>{
      offset, width,
      ActionRow("Init", 2433, "FFCL=0", cam31 ? 15000 : 60000), OnSameRow(ActionRow("Exec", IDC_FFC_EXEC, "", 0)),
      IndexCombo("Data Mode:",
                 cam31 ? std::vector<std::string>{"Original", "Corrected", "Test Pattern"}
                       : std::vector<std::string>{"Original", "Corrected", "Test Pattern1", "Test Pattern2"},
                 2435, "dmod", 5000),
      With(BaudRow(2408, cam31 ? std::vector<std::string>{"4800", "9600", "14400", "19200", "38400", "57600", "115200",
                                                          "230400", "380400", "460800"}
                               : std::vector<std::string>{"9600", "19200", "38400", "57600", "115200", "230400", "460800"}),
           &Field::caption, std::string("BaudRate:")),
      gain, EditRow("Digital Offset:", {2439, 2440, 2441}, "dios", {-4096, 4095})})
    fields.push_back(f);
  if (cam31) {
    fields.push_back(With(RadioRow("Dark Correction:", {"Disable", "Enable"}, {2819, 2818}, "drcr", OnSuccess::List, 5000),
                          &Field::listingWins, true));
    // The dark calibration's Init and Exec stand on the correction's row.
    fields.push_back(OnSameRow(ActionRow("Init", 2442, "DRCL=0", 15000)));
    fields.push_back(OnSameRow(ActionRow("Exec", 2443, "DRCL=1", 15000)));
  }
  // One key list serves all styles, so it also names keys that a given table has no row for, such
  // as refr on 31 or drcr on 33.
  PageTable table{cam31 ? 348u : colour ? 426u : 417u, std::move(fields),
                  {"dios", "dign", "dmod", "drcr", "ffcm", "dref", "refr", "refg", "refb", "ffcr", "lpfw", "baud",
                   "ffcs", "ffcw"}};
  // The low-pass check and Exec are named by "#" and their control id; Exec has an empty key that
  // could not identify it. As above, the boxes list the keys of every style.
  table.groups = {{"FFC",
                   {"ffcr", "#" + std::to_string(IDC_LP_FILTER), "lpfw", "ffcm", "dref", "refr", "refg", "refb", "ffcs",
                    "ffcw", "FFCL=0", "#" + std::to_string(IDC_FFC_EXEC), "drcr", "DRCL=0", "DRCL=1"}},
                  {"DIP", {"dmod", "baud", "dign", "dios"}}};
  // Family 31 lays both boxes out at the page's full width, one below the
  // other, so that the dark correction's row holds its buttons.
  if (cam31) table.rowsPerColumn = 15;
  return table;
}

class CFfcBlackPage : public CFlatFieldPage {
 public:
  CFfcBlackPage(const PageTable& table, std::string pageClass, FfcStyle style)
      : CFlatFieldPage(table, std::move(pageClass), {IDC_LP_FILTER, 2425, 2428, 2429, {"dref", "refr", "refg", "refb"}, true}),
        m_bCam31(style == FfcStyle::Cam31) {}

  // Exec is handled entirely here and does not reach the base class, so an unapplied edit is put
  // back explicitly before the command goes out. Without a host the click is still consumed.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_FFC_EXEC) {
      RestoreUnappliedEdit();
      // The long step: the camera reports up to ten steps, each within 15 s.
      if (ICameraPageHost* host = PageHost()) host->SendCommandWithProgress("FFCL=1", 15000, 10);
      return TRUE;
    }
    return CFlatFieldPage::OnCommand(wParam, lParam);
  }

 protected:
  // The table is shared and fixed, while the pattern names depend on the connected camera, so the
  // list is filled again before each read. Only the last two captions differ; their number and
  // order stay, so a position means the same entry. Without a host the list is left alone.
  void BeforeRead() override {
    ICameraPageHost* host = PageHost();
    if (!m_bCam31 && host)
      SetComboItems(2435, host->CameraType() == 4
                              ? std::vector<std::string>{"Original", "Corrected", "Test Pattern1", "Test Pattern2"}
                              : std::vector<std::string>{"Original", "Corrected", "Mono Pattern", "Color Pattern"});
  }
  // The gain of 31 is sent as value times 512, cut to a whole number: 1.5 becomes 768. The shown
  // maximum needs its own case, since 7.998 * 512 = 4094.976 would be cut to 4094, one short of
  // the top.
  std::string EncodeValue(const Field& field, double value) const override {
    // 4095 is the largest gain, 7.998046875, shown as 7.998.
    if (m_bCam31 && field.key == "dign")
      return std::to_string(std::fabs(value - 7.998) < 1e-9 ? 4095 : static_cast<int>(value * 512));
    return CTablePage::EncodeValue(field, value);
  }

 private:
  const bool m_bCam31;
};

}  // namespace

// Builds all three tables on the first call and returns references that stay valid. The style's
// number is the index, so the array must keep the order of the enumerators.
const PageTable& FfcStyleTable(FfcStyle style) {
  static const PageTable tables[] = {MakeTable(FfcStyle::Cam31), MakeTable(FfcStyle::Cam33Black),
                                     MakeTable(FfcStyle::Cam33Colour)};
  return tables[static_cast<int>(style)];
}

// Picks the class name by the same index as the table, so kClasses and the tables must stay in
// step. Each call gives the caller a new page over the shared table.
std::unique_ptr<CCameraPage> MakeFfcStylePage(FfcStyle style) {
  static const char* const kClasses[] = {"CCam31_FfcBlackDlg", "CCam33_FfcBlackDlg", "CCam33_FfcDlg"};
  return std::make_unique<CFfcBlackPage>(FfcStyleTable(style), kClasses[static_cast<int>(style)], style);
}

void RegisterCCam31_FfcBlackDlg() {
  RegisterTablePage("CCam31_FfcBlackDlg", FfcStyleTable(FfcStyle::Cam31), [] { return MakeFfcStylePage(FfcStyle::Cam31); });
}

}  // namespace sensorpanel
