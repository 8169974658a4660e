// The line-scan pages of families 05, 06, 07, 09 and 10.
#include "pages_family05_10.h"

#include <cstdlib>
#include <cstring>

namespace sensorpanel {

// Scan direction shared beyond one page: 0 until CCam09ViewPage either reads "hdir" from the
// listing or sees a click on one of its two direction buttons.
int g_nHorizontalScanDir = 0;

// The spelling, GenenralDlg included, must match the definitions letter for letter, or the link
// fails.
void RegisterCCam05_AdvancedDlg();
void RegisterCCam05_FFCDlg();
void RegisterCCam05_GenenralDlg();
void RegisterCCam06_AdvancedDlg();
void RegisterCCam06_FFCDlg();
void RegisterCCam06_GenenralDlg();
void RegisterCCam07_AdvancedDlg();
void RegisterCCam07_GeneralDlg();
void RegisterCCam09_AdvancedDlg();
void RegisterCCam09_GeneralDlg();
void RegisterCCam09_ViewDlg();
void RegisterCCam10_AdvancedDlg();
void RegisterCCam10_FFCDlg();
void RegisterCCam10_GeneralDlg();
void RegisterCCam10_ViewDlg();

void RegisterFamily05To10Pages() {
  RegisterCCam05_AdvancedDlg();
  RegisterCCam05_FFCDlg();
  RegisterCCam05_GenenralDlg();
  RegisterCCam06_AdvancedDlg();
  RegisterCCam06_FFCDlg();
  RegisterCCam06_GenenralDlg();
  RegisterCCam07_AdvancedDlg();
  RegisterCCam07_GeneralDlg();
  RegisterCCam09_AdvancedDlg();
  RegisterCCam09_GeneralDlg();
  RegisterCCam09_ViewDlg();
  RegisterCCam10_AdvancedDlg();
  RegisterCCam10_FFCDlg();
  RegisterCCam10_GeneralDlg();
  RegisterCCam10_ViewDlg();
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid and the tables of families 05 to 10 offer the same rates in the same order.
const std::vector<std::string>& LineScanRates() {
  static const std::vector<std::string> rates = {"4800",   "9600",   "14400",  "19200",  "38400",
                                                 "57600",  "115200", "230400", "380400", "460800"};
  return rates;
}

Field CommandButton(std::string caption, UINT id, std::string command, int waitMs) {
  Field f = ButtonRow(std::move(caption), id, std::move(command), waitMs, 0);
  f.after = OnSuccess::Store;  // no listing follows
  return f;
}

// Accepts a reply with or without a key: "texp=12.5" and "12.5" both give 12.5. Parsing starts
// after the first '=', skips leading blanks and ignores what follows the number. When there is no
// number, as in an empty reply, it returns false and leaves *value as it was.
bool ReplyNumber(const CString& reply, double* value) {
  const char* text = reply;
  if (const char* eq = std::strchr(text, '=')) text = eq + 1;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // The end pointer has to be tested, since strtod also returns 0 when it converts nothing and a
  // true reply of 0 would look the same.
  if (end == text) return false;
  *value = v;
  return true;
}

namespace {

// A radio group whose commands carry the upper-case key of the camera's
// manual while the listing reports the lower-case one.
Field UpperRadio(std::string caption, std::vector<std::string> options, std::vector<UINT> ids, std::string key,
                 int waitMs = 2000, OnSuccess after = OnSuccess::Store) {
  // The row is built with the lower-case key, then given two names: for "pclk" the field's key
  // becomes "PCLK" and its readKey stays "pclk". Page code that addresses such a field uses the
  // upper-case name, as Shown("HDIR") and SetFieldValue("VBIN", 3) do, while the tables' key lists
  // use the lower-case one.
  Field f = RadioRow(std::move(caption), std::move(options), std::move(ids), key, after, 5000);
  f.waitMs = waitMs;
  std::string upper = key;
  // The cast to unsigned char is needed because toupper is undefined for a negative char value.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  f.key = upper;
  f.readKey = key;
  return f;
}

}  // namespace

// Builds the Advanced page of family 09, or of family 10 when cam10 is set; apart from the dialog
// number, the two differ only in the last CamLink mode.
PageTable Cam09AdvancedTable(bool cam10) {
  std::vector<std::string> modes = {"2Tap * 8bit", "2Tap * 10bit", "4Tap * 8bit", "4Tap * 10bit",
                                    "8Tap * 8bit", "8Tap * 10bit", "10Tap * 8bit"};
  std::vector<UINT> modeIds = {1691, 1692, 1693, 1694, 1695, 1009, 1010};
  // Captions and button ids pair up by position, so both lists lose their last entry together:
  // family 10 keeps six modes and has no "10Tap * 8bit" with id 1010.
  if (cam10) modes.pop_back(), modeIds.pop_back();
  return ExchangedDecimals(Grouped(PageTable{
      cam10 ? 270u : 345u,
      {UpperRadio("CamLink Mode", modes, modeIds, "clnk"),
       UpperRadio("CamLink PixelClock", {"40M", "60M", "70M", "80M", "85M"}, {1696, 1697, 1698, 1699, 1700}, "pclk"),
       UpperRadio("Data Mode", {"Original", "Corrected", "Test Pattern"}, {1701, 1702, 1703}, "dmod"),
       With(BaudRow(1712, LineScanRates()), &Field::restoreFirst, false),
       With(DecimalRow("Digital Gain:", {1674, 1680, 1675}, "dign", 0.01, 8, 0.001, "%.3f"), &Field::stepClamps, true),
       EditRow("Digital Offset:", {1678, 1682, 1683}, "dios", {-1023, 1023})},
      {"clnk", "pclk", "dmod", "baud", "dios", "dign"}},
                 {{"CamLink Serial Port", {"baud"}}}));
}

PageTable Cam09GeneralTable(bool cam10) {
  // The gain is sent as "ADGN" and read as "adgn". CCam09GeneralPage::CommandKey sends it as
  // "ANGN" instead when the listing has no "adgn".
  Field adc = EditRow("ADC Gain:", {1672, 1679, 1673}, "ADGN", {30, 126});
  adc.readKey = "adgn";
  Field offset = EditRow("Analog Offset:", {1677, 1681, 1676}, "ANOS", {0, 1023});
  offset.readKey = "anos";
  Field sync = IndexCombo("Sync Mode:",
                          {"Free Run", "External Pulse High", "External PWM High", "External PWM Low",
                           "External Pulse Low", "CC1 & CC2 Combined"},
                          1684, "sync", 5000);
  // The arrows of the fractional edits move the focus into their edit.
  Field period = ReadFrom(DecimalRow("Line Period(us):", {1685, 1689, 1686}, "TPRD", 24.1, 1000000, 0.1, "%.1f"), "tprd");
  Field exposure = ReadFrom(DecimalRow("Exposure Time(us):", {1687, 1690, 1688}, "TEXP", 2.5, 1000000, 0.1, "%.1f"),
                            "texp");
  Field second = Hidden(DecimalRow("Second Exposure Time(us):", {2815, 2816, 2817}, "txp2", 2.5, 1000000, 0.1, "%.1f"));
  // The loop goes over pointers because a braced list of the fields themselves would hold copies.
  // It has to run before the fields vector is built, which copies the rows as they stand.
  for (Field* f : {&period, &exposure, &second}) f->spinFocus = true;
  Field doubled = Hidden(CheckRow("Double Exposure", 1230, "sxp2"));
  doubled.waitMs = 5000;
  // The ids follow the captions and not numeric order: CC2 is 1005 and CC3 is 1004. Sorting them
  // would put each caption on the other's button.
  std::vector<Field> fields = {UpperRadio("Trigger Source:", {"CC1", "CC2", "CC3", "CC4"}, {1003, 1005, 1004, 1007}, "trsc"),
                               UpperRadio("Pre_ADC Gain:", {"x1", "x4"}, {1670, 1671}, "pagn", 10000),
                               adc, offset, second, doubled, sync, period, exposure};
  std::vector<std::string> order = {"pagn", "trsc", "adgn", "anos", "sync", "txp2", "sxp2", "texp", "tprd"};
  // Family 10 adds the exposure id and a second "Double Exposure" check, "mexp" on control 1231;
  // the hidden "sxp2" check on 1230 stays in the table. The key list is replaced as a whole, so a
  // key added to the common list above must be added to this one too.
  if (cam10) {
    // A refused exposure id stays clicked until the next listing.
    Field id = With(RefusedStays(RadioRow("Exposure Id:", {"Exposure1", "Exposure2"}, {1725, 1726}, "epid", OnSuccess::List, 5000)),
                    &Field::listingWins, true);
    id.waitMs = 6000;
    fields.push_back(id);
    fields.push_back(With(CheckRow("Double Exposure", 1231, "mexp", OnSuccess::List, 5000), &Field::listingWins, true));
    order = {"pagn", "trsc", "adgn", "anos", "sync", "txp2", "sxp2", "epid", "mexp", "texp", "tprd"};
  }
  return ExchangedDecimals(PageTable{cam10 ? 271u : 404u, std::move(fields), std::move(order)});
}

PageTable Cam09ViewTable(bool cam10) {
  // The alignment, the arrow step and the smallest width are one number: family 10 takes widths 8,
  // 16, 24 up to 16384, family 09 takes 16, 32, 48 up to 16384. A width of 0 is outside the range,
  // a start of 0 is not.
  const int step = cam10 ? 8 : 16;
  Field start = Stepped(Aligned(EditRow("Start:", {2182, 2183, 2184}, "a1cs", {0, 16384}, 10000), step), step);
  Field width = Stepped(Aligned(EditRow("Width:", {2185, 2186, 2187}, "a1cc", {step, 16384}, 10000), step), step);
  Field direction = UpperRadio("Scan Direction:", {"Left to Right", "Right to Left"}, {1704, 1705}, "hdir");
  // The binning modes change the output: the listing brings the new state.
  Field binning =
      With(UpperRadio("Binning Mode:", {"1x1", "2x1", "4x1"}, {1710, 1711, 1712}, "binn", 2000, OnSuccess::List), &Field::listingWins, true);
  Field vertical = UpperRadio("Vertical Binning Mode:", {"1x1", "1x2", "1x4"}, {2551, 2552, 1036}, "vbin");
  // The third button, "1x4", stands for 3 and not for its position 2. CCam09ViewPage::AfterRead
  // turns a listed 2 into 3 to fit this list.
  vertical.values = {0, 1, 3};
  for (Field* f : {&direction, &binning, &vertical}) f->restoreFirst = false;
  // Family 09 keeps the vertical binning row but hidden, so a "VBIN" field exists in both tables
  // and AfterRead can set it without asking which family it serves.
  return PageTable{cam10 ? 299u : 354u,
                   {start, width, CheckRow("ROI", 2188, "saoi"), direction, binning,
                    cam10 ? vertical : Hidden(vertical)},
                   {"hdir", "binn", "vbin", "saoi", "a1cc", "a1cs"}};
}

// One layout serves both dialogs; cam05 selects the RGB tap modes and a shortest line period of 54
// us, against 22 us and the plain tap modes otherwise. The longest exposure, 49998 us, stays 2 us
// under the longest period of 50000 us.
PageTable Cam05GeneralTable(bool cam05) {
  std::vector<std::string> modes =
      cam05 ? std::vector<std::string>{"1tapRGB * 8bit", "1tapRGB * 10bit", "2tapRGB * 8bit", "2tapRGB * 10bit",
                                       "3tapRGB * 8bit"}
            : std::vector<std::string>{"2Tap * 8bit", "2Tap * 10bit", "4Tap * 8bit", "4Tap * 10bit",
                                       "8Tap * 8bit", "8Tap * 10bit", "10Tap * 8bit"};
  Field gain = RadioRow("Pre_ADC Gain:", {"x1", "x1.67", "x2", "x3.34"}, {1101, 1102, 1103, 1104}, "pagn");
  gain.waitMs = 5000;
  return ExchangedDecimals(PageTable{
      cam05 ? 288u : 293u,
      {gain, IndexCombo("Mode:", modes, 1105, "clnk", 5000), BaudRow(1106, LineScanRates()),
       RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External PWM"}, {1107, 1108, 1109}, "sync"),
       // Their arrows step the value where it stands, within the limits.
       With(DecimalRow("Line Period(us):", {1110, 1111, 1112}, "tprd", cam05 ? 54 : 22, 50000, 0.001, "%.3f"), &Field::stepClamps, true),
       With(DecimalRow("Exposure Time(us):", {1113, 1114, 1115}, "texp", 1, 49998, 0.001, "%.3f"), &Field::stepClamps, true),
       CheckRow("Maximum Exposure", 1116, "tmax")},
      {"pagn", "clnk", "sync", "tprd", "texp", "tmax", "baud"},
      {},
      false,
      0,
      {{"Gain", {"pagn"}}, {"CameraLink", {"clnk", "baud"}}, {"Exposure", {"sync", "tprd", "texp", "tmax"}}}});
}

// ---- General pages of families 09 and 10 ----

BOOL CCam09GeneralPage::OnInitDialog() {
  // The base class goes first so that the page is set up before its limits and values are changed.
  // BeforeRead is called by hand here to have the limits fit the camera type from the start.
  CTablePage::OnInitDialog();
  BeforeRead();
  // Line period and exposure start at 10 us until the camera tells.
  SetFieldValue("TPRD", 10.0);
  SetFieldValue("TEXP", 10.0);
  return TRUE;
}

// Camera type 30 allows a line period down to 19.4 us; other types, and a page without a host, get
// the table's own 24.1 us. The limit is set either way, so a change of camera type cannot leave
// the previous one standing.
void CCam09GeneralPage::BeforeRead() {
  ICameraPageHost* host = PageHost();
  SetDecimalLimits("TPRD", host && host->CameraType() == 30 ? 19.4 : 24.1, 1000000);
}

// Settles which ADC gain key this camera uses, then, for family 10 only, replaces three listed
// values with directly queried ones.
void CCam09GeneralPage::AfterRead() {
  ICameraPageHost* host = PageHost();
  if (!host) return;
  int v;
  // A listing with "adgn" sets the flag and needs nothing more. Without it, a listed "angn" fills
  // the same ADGN field, and the cleared flag makes CommandKey send "ANGN" from then on.
  m_bAdcGainKey = host->GetParamInt("adgn", &v);
  if (!m_bAdcGainKey && host->GetParamInt("angn", &v)) SetFieldValue("ADGN", v);
  if (!m_bCam10) return;
  // The listing may lag what the camera runs with: ask it directly.
  struct Query {
    const char* command;
    const char* field;
    bool whole;  // the exposure id is an index
  };
  // Each query stands alone: if one fails or its reply holds no number, that field keeps its
  // listed value and the next is still asked. The exposure id has any fraction cut off.
  for (const Query& q : {Query{"epid", "epid", true}, Query{"texp", "TEXP", false}, Query{"tprd", "TPRD", false}}) {
    CString reply;
    double d;
    if (host->QueryChannel(q.command, 1000, &reply) && ReplyNumber(reply, &d))
      SetFieldValue(q.field, q.whole ? static_cast<int>(d) : d);
  }
  // One refresh after the loop shows the queried values together.
  ShowValues();
}

// Relies on the flag set by the last AfterRead; keys other than "ADGN" go out unchanged.
std::string CCam09GeneralPage::CommandKey(const Field& field) const {
  if (field.key == "ADGN" && !m_bAdcGainKey) return "ANGN";
  return field.key;
}

// ---- View pages of families 09 and 10 ----

BOOL CCam09ViewPage::OnInitDialog() {
  // The base class must run first, because GetDlgItem below looks for controls of the finished
  // page.
  CTablePage::OnInitDialog();
  // Fallback position, used when the control to align with does not exist.
  CRect rc(8, 300, 560, 318);
  // The slider goes under the lowest visible row: vertical binning (2551) on family 10, binning
  // mode (1710) on family 09, where the vertical row is hidden.
  if (CWnd* below = GetDlgItem(m_bCam10 ? 2551 : 1710)) {
    below->GetWindowRect(&rc);
    // GetWindowRect gives screen coordinates, while a child window is placed in its parent's
    // client coordinates. With a converted bottom of 250 the slider spans 262 to 280: a gap of 12
    // and a height of 18.
    ScreenToClient(&rc);
    rc = CRect(8, rc.bottom + 12, 560, rc.bottom + 30);
  }
  m_slider.Create(CRangeSlider::kClassName, "", WS_CHILD | WS_VISIBLE, rc, this, 2189);
  // The scale matches the 0 to 16384 range of the Start and Width edits in Cam09ViewTable; change
  // them together.
  m_slider.m_nMin = 0;
  m_slider.m_nMax = 16384;
  m_slider.m_nLeft = 0;
  m_slider.m_nRight = 16384;
  // "4x1" is not offered on family 09.
  if (!m_bCam10)
    if (CWnd* four = GetDlgItem(1712)) four->ShowWindow(SW_HIDE);
  return TRUE;
}

// Mirrors the region of interest on the slider. With ROI checked, a start of 4096 and a width of
// 8192 mark 4096 to 12288; unchecked, the whole scale is marked. The numbers come from Applied(),
// while the check box is taken as shown.
void CCam09ViewPage::UpdateRoiPreview() {
  if (Shown("saoi")) {
    m_slider.m_nLeft = Applied("a1cs");
    m_slider.m_nRight = Applied("a1cs") + Applied("a1cc");
  } else {
    m_slider.m_nLeft = 0;
    m_slider.m_nRight = m_slider.m_nMax;
  }
  // The bounds are stored even without a slider window, but redrawing needs one. Start and width
  // are limited separately, so their sum can pass the scale (16384 + 16 = 16400), which is why
  // ClampRange runs before the redraw.
  if (m_slider.m_hWnd) {
    m_slider.ClampRange();
    m_slider.Invalidate();
  }
}

void CCam09ViewPage::AfterRead() {
  ICameraPageHost* host = PageHost();
  int v;
  // A listing without "hdir" leaves the shared direction as it was.
  if (host && host->GetParamInt("hdir", &v)) g_nHorizontalScanDir = v;
  // "1x4" is listed as 2 by some firmware and as 3 by other.
  if (host && host->GetParamInt("vbin", &v) && v == 2) {
    SetFieldValue("VBIN", 3);
    ShowValues();
  }
  UpdateRoiPreview();
}

// The base class handles the key first, so that the preview is drawn from the values as they stand
// after Enter. Its result is returned unchanged; the preview never swallows a key.
BOOL CCam09ViewPage::PreTranslateMessage(MSG* msg) {
  const BOOL done = CTablePage::PreTranslateMessage(msg);
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) UpdateRoiPreview();
  return done;
}

BOOL CCam09ViewPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // Runs before the checks below, so that they see the fields after the base class has dealt with
  // the click.
  const BOOL handled = CTablePage::OnCommand(wParam, lParam);
  // The direction is read back from the field and not worked out from the clicked id, so the
  // shared value follows what the page shows.
  if (code == BN_CLICKED && (id == 1704 || id == 1705)) g_nHorizontalScanDir = Shown("HDIR");
  // 2184 and 2187 are the Set buttons of Start and Width, 2188 is the ROI check box: the three
  // clicks that can change the marked range.
  if (code == BN_CLICKED && (id == 2184 || id == 2187 || id == 2188)) UpdateRoiPreview();
  return handled;
}

// ---- Flat-field pages of families 05, 06 and 10 ----

std::vector<Field> FlatFieldCommonRows() {
  Field mode = RadioRow("Calibration Reference Mode:", {"Disable", "Enable"}, {2196, 2197}, "ffcm");
  mode.waitMs = 5000;
  return {LowPassCheckRow(2192), EditRow("Width:", {2193, 2194, 2195}, "lpfw", {1, 255}), mode,
          EditRow("DREF:", {2198, 2199, 2200}, "dref", {128, 1023})};
}

// Names rows by '#' and the id of their first control: "#2190" is the Correction row made in
// Cam05FfcTable, the other four are those of FlatFieldCommonRows. A row added there needs its
// entry here to join the "FFC" group.
const std::vector<std::string>& FlatFieldGroupRows() {
  static const std::vector<std::string> rows = {"#2190", "#2192", "#2193", "#2196", "#2198"};
  return rows;
}

PageTable Cam05FfcTable(bool cam05) {
  std::vector<Field> fields = {RadioRow("Correction:", {"Disable", "Enable"}, {2190, 2191}, "ffcr")};
  for (Field& f : FlatFieldCommonRows()) fields.push_back(std::move(f));
  // A copy, since entries are added below and the shared list must stay as it is.
  std::vector<std::string> ffc = FlatFieldGroupRows();
  std::vector<std::string> order = {"dios", "dign", "dmod", "ffcm", "dref", "ffcr"};
  if (cam05) {
    // The denoise row stands above the groups.
    fields.push_back(EditRow("Denoise:", {2260, 2261, 2262}, "anso", {0, 13172}));
    // The largest offset leaves room for the smallest width: 15408 + 16 = 15424, the largest
    // width. Both edits move in steps of 16.
    fields.push_back(Stepped(Aligned(EditRow("Offset:", {2242, 2243, 2244}, "ffcs", {0, 15408}), 16), 16));
    fields.push_back(Stepped(Aligned(EditRow("Width:", {2245, 2246, 2247}, "ffcw", {16, 15424}), 16), 16));
    // The line selection is the page's own: it forms the calibration's channel mask.
    fields.push_back(Labelled(CheckRow("RGB", 2263, "RGB"), "Line Select:"));
    // Only the first element names std::pair; the loop takes its element type from it, and the
    // bare braces after it would not compile alone.
    for (auto [caption, id] : {std::pair{"R", 2264u}, {"G", 2265u}, {"B", 2266u}})
      fields.push_back(OnSameRow(CheckRow(caption, id, caption)));
    fields.push_back(CommandButton("Init", 2201, "", 20000));
    fields.push_back(OnSameRow(CommandButton("Exec", 2202, "", 30000)));
    // Fields placed on the same row still count one by one, so each check box and button has its
    // own entry.
    ffc.insert(ffc.end(), {"#2242", "#2245", "#2263", "#2264", "#2265", "#2266", "#2201", "#2202"});
    order.insert(order.end(), {"anso", "ffcs", "ffcw"});
  } else {
    // Here the buttons carry their commands in the table, "FFCL=0" for Init and "FFCL=1" for Exec,
    // each with a wait of 30000 ms.
    fields.push_back(CommandButton("Init", 2201, "FFCL=0", 30000));
    fields.push_back(OnSameRow(CommandButton("Exec", 2202, "FFCL=1", 30000)));
    ffc.insert(ffc.end(), {"#2201", "#2202"});
  }
  fields.push_back(RadioRow("", {"Original", "Corrected", "Test Pattern1"}, {1701, 1702, 1703}, "dmod"));
  fields.push_back(With(DecimalRow("Gain:", {1674, 1680, 1675}, "dign", 0.01, 8, 0.001, "%.3f"), &Field::stepClamps, true));
  fields.push_back(EditRow("Offset:", {1678, 1682, 1683}, "dios", {-1023, 1023}));
  // The doubled ampersand shows as a single one; Windows takes a lone '&' in a caption as the mark
  // of a shortcut letter.
  return ExchangedDecimals(Grouped(PageTable{cam05 ? 290u : 292u, std::move(fields), std::move(order)},
                                   {{"FFC", ffc}, {"Data Mode", {"#1701"}}, {"Digital Gain && Offset", {"#1674", "#1678"}}}));
}

}  // namespace sensorpanel
