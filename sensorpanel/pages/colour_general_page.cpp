/*
 * Describes the general settings page of two colour camera variants and adjusts it to the
 * connected camera type around each read. MakeTable gives both variants the same fields, differing
 * in the dialog id and in whether the enhanced mode row is visible. BeforeRead sets the choices
 * and limits the type allows; AfterRead then replaces three listed values with direct answers from
 * the camera. OnCommand holds back the white-balance buttons while the settings are locked and
 * leaves the rest to CTablePage.
 */
#include "colour_general_page.h"

namespace sensorpanel {
namespace {

enum : UINT { IDC_WB_INIT = 1617, IDC_WB_EXEC = 1618, IDC_CLNK = 1480 };

PageTable MakeTable(bool family28) {
  Field emod = WaitRadio("Enhanced Mode:", {"Disable", "Enable"}, {1721, 1722}, "emod", 6000);
  Field sync = ComboRow("Sync Mode:", {"Free Run", "External Pulse", "External Pwm"}, 1621, "sync");
  sync.waitMs = 3000;
  // The list starts empty because its modes depend on the camera type; BeforeRead fills it.
  Field clnk = ComboRow("Mode:", {}, IDC_CLNK, "clnk");
  clnk.waitMs = 5000;
  Field init = ButtonRow("Init", IDC_WB_INIT, "WBCL=0", 10000, 5000);
  Field exec = ButtonRow("Exec", IDC_WB_EXEC, "WBCL=1", 20000, 5000);
  std::vector<Field> fields{
      family28 ? emod : Hidden(emod),
      WaitRadio("Pre_ADC Gain:", {"x1", "x2", "x4"}, {1597, 1041, 1598}, "pagn", 12000),
      WaitRadio("Pixel Clock:", {"83MHZ", "76MHZ", "67MHZ", "60MHZ"}, {1599, 1042, 1600, 1601}, "pclk", 6000),
      sync,
      // A refused exposure id stays clicked until the next listing.
      With(RefusedStays(WaitRadio("Exposure Id:", {"Exposure1", "Exposure2"}, {1725, 1726}, "epid", 6000, OnSuccess::List, 5000)),
           &Field::listingWins, true),
      With(CheckRow("Double Exposure", 1230, "mexp", OnSuccess::List, 5000), &Field::listingWins, true),
      With(With(ReadFrom(DecimalRow("Line Period(us):", {1602, 1603, 1604}, "TPRD", 30.3, 64000, 0.001, "%.3f", 2000,
                               OnSuccess::ListOnly, 3000),
                    "tprd"), &Field::stepClamps, true), &Field::stepFromShown, true),
      With(With(ReadFrom(DecimalRow("Exposure Time(us):", {1605, 1606, 1607}, "TEXP", 1, 63997, 0.001, "%.3f", 2000,
                               OnSuccess::ListOnly, 3000),
                    "texp"), &Field::stepClamps, true), &Field::stepFromShown, true),
      CheckRow("Maximum Exposure", 1232, "tmax"),
      ReadFrom(EditRow("R:", {1608, 1628, 1609}, "WBPR", {256, 4096}, 5000), "wbpr"),
      ReadFrom(EditRow("G:", {1611, 1612, 1613}, "WBPG", {256, 4096}, 5000), "wbpg"),
      ReadFrom(EditRow("B:", {1614, 1615, 1616}, "WBPB", {256, 4096}, 5000), "wbpb"),
      init,
      exec,
      WaitRadio("WB Correction:", {"Disable", "Enable"}, {1539, 1540}, "wbcr", 5000),
      clnk,
      With(LineScanBaudRow(1620), &Field::restoreFirst, false)};
  return ExchangedDecimals(Grouped(Wrapped(PageTable{family28 ? 266u : 374u, std::move(fields),
                                   {"emod", "pagn", "pclk", "sync", "clnk", "tmax", "wbcr", "wbpr", "wbpg", "wbpb", "baud",
                                    "texp", "tprd", "epid", "mexp"}}),
                 {{"CameraLink", {"clnk", "baud"}}}));
}

class CColourGeneralPage : public CTablePage {
 public:
  using CTablePage::CTablePage;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    // The white-balance calibration needs the password while the settings are locked.
    if (HIWORD(wParam) == BN_CLICKED && (id == IDC_WB_INIT || id == IDC_WB_EXEC) && PageHost() &&
        !PageHost()->SettingsUnlocked())
      return RestoreUnappliedEdit(), TRUE;
    return CTablePage::OnCommand(wParam, lParam);
  }

 protected:
  void BeforeRead() override {
    ICameraPageHost* host = PageHost();
    // Without a host the type is 0, which gives the four common modes and the 30.3 lower limit.
    const int type = host ? host->CameraType() : 0;
    std::vector<std::string> modes{"RGB_1Tap_8bit", "RGB_2Tap_8bit", "RGB_2Tap_10bit", "RGB_3Tap_8bit"};
    // Type 13 ends up with six modes. The extra ones go at the end so that the indexes of the
    // first four stay the same for each type.
    if (type == 13) modes.insert(modes.end(), {"RGB+_2Tap_8bit", "RGB+_2Tap_10bit"});
    SetComboItems(IDC_CLNK, modes);
    SetDecimalLimits("TPRD", type == 14 ? 23.25 : 30.3, 64000);
  }
  // The camera's own answers to these queries come after the listing's values.
  void AfterRead() override {
    ICameraPageHost* host = PageHost();
    CString reply;
    if (!host) return;
    // A mode this type does not offer selects no item.
    int mode;
    // Item indexes run from 0 to count - 1: mode 4 fits the six items of type 13, but on a
    // four-item list 4 >= 4 holds and the selection is cleared with -1.
    if (host->GetParamInt("clnk", &mode) && mode >= static_cast<CComboBox*>(GetDlgItem(IDC_CLNK))->GetCount())
      SetFieldValue("clnk", -1);
    // Each query stands alone, so one that gets no answer leaves the listing's value in its field
    // and the others still run.
    if (host->QueryChannel("epid", 1000, &reply)) SetFieldValue("epid", static_cast<int>(QueriedNumber(reply)));
    if (host->QueryChannel("texp", 1000, &reply)) SetFieldValue("TEXP", QueriedNumber(reply));
    if (host->QueryChannel("tprd", 1000, &reply)) SetFieldValue("TPRD", QueriedNumber(reply));
    // SetFieldValue is called for several fields above, and this single call then brings the page
    // up to date, even if no query was answered.
    ShowValues();
  }
};

}  // namespace

void RegisterColourGeneralPage(const std::string& pageClass, bool family28) {
  // The array order matches the index below: false picks dialog 374, true picks 266. Static
  // storage keeps the reference captured by the factory valid.
  static const PageTable tables[] = {MakeTable(false), MakeTable(true)};
  const PageTable& table = tables[family28 ? 1 : 0];
  RegisterTablePage(pageClass, table,
                    [&table, pageClass] { return std::make_unique<CColourGeneralPage>(table, pageClass); });
}

}  // namespace sensorpanel
