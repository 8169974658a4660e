/*
 * Lets the user pick an HDR mode with up to two knee points and draws the resulting curve in a
 * chart. One static table describes the rows and is shared by the registration, the page and the
 * chart. A mode change passes through the base page's command handling first and then resets the
 * knee ranges and the chart; the outcome of a knee edit arrives in Accepted or Refused, which
 * redraw the curve. A change refused with error -3 is looked up by key and mode and explained in a
 * conflict report. The exposure time that bounds the knees comes from AreaValues().
 */
#include <map>
#include <utility>

#include "area_scan_pages.h"

namespace sensorpanel {
namespace {

// kModeList is the combo's id in the table as well as the id that OnCommand and HdrModeSelection
// look for, so the row must go on using this constant.
constexpr UINT kModeList = 1233, kChart = 1295;
// Lines of a note, each after the first on a new line behind nine tabs (or
// as many as given) and a blank.
std::string Lines(std::initializer_list<std::string> lines, int tabs = 9) {
  const std::string gap = "\n" + std::string(static_cast<size_t>(tabs), '\t') + " ";
  std::string s;
  // The test looks at the text gathered so far, not at the position: {"a", "b"} gives "a", the gap
  // and "b", but an empty first line would leave the second without its gap.
  for (const std::string& l : lines) s += (s.empty() ? "" : gap) + l;
  return s;
}

// The settings in the "HDR" box, the chart below it.
const PageTable& Table() {
  // The 0..0 ranges of the two exposures only hold until OnInitDialog and UpdateKneeLimits set
  // them from the exposure time. The voltages keep their fixed 0..63.
  static const PageTable table = Grouped(
      {233,
       {ComboRow("Sensor HDR Mode:", {"Disable", "Knee Point1", "Knee Point2"}, kModeList, "hdmd"),
        EditRow("Exposure of kp1:", {1142, 1143, 1144}, "tex1", {0, 0}),
        EditRow("Exposure of kp2:", {1145, 1146, 1147}, "tex2", {0, 0}),
        EditRow("Voltage of kp1:", {1158, 1148, 1149}, "vex1", {0, 63}),
        EditRow("Voltage of kp2:", {1150, 1151, 1152}, "vex2", {0, 63})},
       {"hdmd", "tex1", "tex2", "vex1", "vex2"}},
      {{"HDR", {"hdmd", "tex1", "tex2", "vex1", "vex2"}}});
  return table;
}

// The notes of a refused change, by (key, HDR mode). The knee-2 voltage note
// has eleven tabs where every other has nine, and the Chinese knee-2
// exposure note names "拐点1" where the English names the kp1 exposure.
const std::map<std::pair<std::string, int>, Conflict>& Notes() {
  // The int is the combo index, 1 or 2. Mode 0 has no entry, nor have tex2 and vex2 in mode 1, so
  // a refusal there finds nothing to show. Each value holds the English text, the Chinese text and
  // then a phrase list for each; the phrases repeat parts of their text word for word, so change
  // both together.
  static const std::map<std::pair<std::string, int>, Conflict> notes = {
      {{"hdmd", 1},
       {Lines({"Please check: ", "1.Exposure Time settings.", "2.Exposure of kp1 && Voltage of kp1 settings.", "Note: ",
               "1.Exposure of kp1 should be less than Exposure Time.", "2.Voltage of kp1 should be less than 63."}),
        Lines({"请检查: ", "1.曝光时间设置。", "2.拐点1曝光和拐点1电压设置。", "注意: ", "1.拐点1曝光必须小于曝光时间。",
               "2.拐点1电压必须小于63。"}),
        {"Exposure Time", "Exposure of kp1 && Voltage of kp1", "Exposure of kp1", "Voltage of kp1", "63"},
        {"曝光时间", "拐点1曝光和拐点1电压", "拐点1曝光", "拐点1电压", "63"}}},
      {{"hdmd", 2},
       {Lines({"Please check: ", "1.Exposure Time settings.",
               "2.Exposure of kp1、Exposure of kp2、Voltage of kp1 && Voltage of kp2 settings.", "Note: ",
               "1.Exposure of kp1 should be less than Exposure of kp2.", "2.Exposure of kp2 should be less than Exposure Time.",
               "3.Voltage of kp1 should be less than Voltage of kp2.", "4.Voltage of kp2 should be less than 63."}),
        Lines({"请检查: ", "1.曝光时间设置。", "2.拐点1曝光、拐点2曝光、拐点1电压和拐点2电压设置。", "注意: ",
               "1.拐点1曝光必须小于拐点2曝光。", "2.拐点2曝光必须小于曝光时间。", "3.拐点1电压必须小于拐点2电压。",
               "4.拐点2电压必须小于63。"}),
        {"Exposure Time", "Exposure of kp1、Exposure of kp2、Voltage of kp1 && Voltage of kp2", "Exposure of kp1",
         "Voltage of kp1", "Exposure of kp2", "Voltage of kp2", "63"},
        {"曝光时间", "拐点1曝光、拐点2曝光、拐点1电压和拐点2电压", "拐点1曝光", "拐点1电压", "拐点2曝光", "拐点2电压", "63"}}},
      {{"tex1", 1},
       {Lines({"Please check: Exposure Time settings.", "Note: Exposure of kp1 should be less than Exposure Time."}),
        Lines({"请检查: 曝光时间设置。", "注意: 拐点1曝光必须小于曝光时间。"}),
        {"Exposure Time", "Exposure of kp1"},
        {"曝光时间", "拐点1曝光"}}},
      {{"tex1", 2},
       {Lines({"Please check: Exposure of kp2 settings.", "Note: Exposure of kp1 should be less than Exposure of kp2."}),
        Lines({"请检查: 拐点2曝光设置。", "注意: 拐点1曝光必须小于拐点2曝光。"}),
        {"Exposure of kp1", "Exposure of kp2"},
        {"拐点1曝光", "拐点2曝光"}}},
      {{"tex2", 2},
       {Lines({"Please check: ", "1.Exposure Time settings.", "2.Exposure of kp1 settings", "Note: ",
               "1.Exposure of kp2 should be greater than Exposure of kp1.",
               "2.Exposure of kp2 should be less than Exposure Time."}),
        Lines({"请检查: ", "1.曝光时间设置。", "2.拐点1设置。", "注意: ", "1.拐点2曝光必须大于拐点1曝光.",
               "2.拐点2曝光必须小于曝光时间。"}),
        {"Exposure Time", "Exposure of kp1", "Exposure of kp2"},
        {"曝光时间", "拐点1曝光", "拐点2曝光"}}},
      {{"vex1", 1}, {"Note: Voltage of kp1 should be less than 63.", "注意: 拐点1电压必须小于63。", {"63", "Voltage of kp1"}, {"63", "拐点1电压"}}},
      {{"vex1", 2},
       {Lines({"Please check: Voltage of kp2 settings.", "Note: Voltage of kp1 should be less than Voltage of kp2."}),
        Lines({"请检查: 拐点2电压设置。", "注意: 拐点1电压必须小于拐点2电压。"}),
        {"Voltage of kp1", "Voltage of kp2"},
        {"拐点1电压", "拐点2电压"}}},
      {{"vex2", 2},
       {Lines({"Please check: Voltage of kp1 settings", "Note:", "1.Voltage of kp2 should be greater than Voltage of kp1.",
               "2.Voltage of kp2 should be less than 63."},
              11),
        Lines({"请检查: 拐点1电压设置。", "注意:", "1.拐点2电压必须大于拐点1电压。", "2.拐点2电压必须小于63。"}),
        {"63", "Voltage of kp1", "Voltage of kp2"},
        {"63", "拐点1电压", "拐点2电压"}}},
  };
  return notes;
}

}  // namespace

CCam17_AdvancedDlg::CCam17_AdvancedDlg() : CAreaPage(Table(), "CCam17_AdvancedDlg") {}

// The base set-up comes first, then the knee ranges, then the chart, which gets its axis and
// titles only after Create. The titles start in English; ApplyLanguageFont replaces them when the
// language is 0.
BOOL CCam17_AdvancedDlg::OnInitDialog() {
  CAreaPage::OnInitDialog();
  // Until a timing page has published an exposure time the knee exposures run 0..0.
  const int e = AreaValues().exposureTime;
  SetSpinRange("tex1", {0, e});
  SetSpinRange("tex2", {0, e});
  ICameraPageHost* host = PageHost();
  m_chart.Create(this, Table(), kChart, host ? host->DialogFont() : nullptr);
  m_chart.SetAxis(true, e);
  m_chart.SetTitles("Saturation Level(%)", "Exposure Time(us)");
  return TRUE;
}

// Gives -1 when the combo does not exist and also when nothing is selected, as GetCurSel then
// returns CB_ERR. Such a mode leaves the ranges alone and matches no note.
int CCam17_AdvancedDlg::HdrModeSelection() const {
  auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(kModeList)));
  return combo ? combo->GetCurSel() : -1;
}

// Sets the upper limits by mode. With an exposure time of 20000, mode 0 gives both knees
// 10..50000000, mode 1 gives tex1 10..20000 and tex2 10..50000000, and mode 2 gives both
// 10..20000. An index outside 0..2 changes no range, but the curve is still redrawn.
void CCam17_AdvancedDlg::UpdateKneeLimits() {
  const int mode = HdrModeSelection(), e = AreaValues().exposureTime;
  if (mode >= 0 && mode <= 2) {
    SetSpinRange("tex1", {10, mode == 0 ? 50000000 : e});
    SetSpinRange("tex2", {10, mode == 2 ? e : 50000000});
    // An empty plot goes in before the axis changes, so that the old knees are not shown against
    // the new scale.
    m_chart.Plot({});
    m_chart.SetAxis(true, mode == 0 ? 50000000 : e);
  }
  PlotKneeCurve(mode);
}

// The curve shows the applied knee points, never what is typed.
void CCam17_AdvancedDlg::PlotKneeCurve(int mode) {
  // Only the mode comes from the caller. Right after a mode change the new mode is therefore
  // combined with the knee values last applied.
  m_chart.Plot(KneeCurve(mode, AreaValues().exposureTime, Applied("tex1"), Applied("tex2"), Applied("vex1"),
                         Applied("vex2")));
}

// The base reads first, because the curve needs the mode and knee values that this read brings in.
void CCam17_AdvancedDlg::ReadCameraParams(int opened) {
  CAreaPage::ReadCameraParams(opened);
  PlotKneeCurve(Shown("hdmd"));
}

BOOL CCam17_AdvancedDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const bool modeChange = LOWORD(wParam) == kModeList && HIWORD(wParam) == CBN_SELCHANGE;
  // Stored before the base handles the command, because Refused needs the mode the user chose to
  // find its note. Every other command resets it to -1, so an old choice cannot be picked up
  // later.
  m_nChosenMode = modeChange ? HdrModeSelection() : -1;
  const BOOL handled = CAreaPage::OnCommand(wParam, lParam);
  if (modeChange) UpdateKneeLimits();
  return handled;
}

// A change of mode is left out here because OnCommand redraws for it through UpdateKneeLimits,
// after the ranges and the axis have been set.
void CCam17_AdvancedDlg::Accepted(const Field& field) {
  if (field.key != "hdmd") PlotKneeCurve(HdrModeSelection());
}

// A refused mode is looked up by the stored choice, a refused knee value by the mode now selected:
// tex2 refused in mode 2 finds the entry ("tex2", 2). Whatever the error was, a refused knee edit
// redraws the curve from the applied values.
void CCam17_AdvancedDlg::Refused(const Field& field) {
  ICameraPageHost* host = PageHost();
  const bool mode = field.key == "hdmd";
  if (host && host->LastError() == -3) {
    auto it = Notes().find({field.key, mode ? m_nChosenMode : HdrModeSelection()});
    if (it != Notes().end()) ShowConflictReport(it->second);
  }
  if (!mode) PlotKneeCurve(HdrModeSelection());
}

void CCam17_AdvancedDlg::ApplyLanguageFont() {
  // Language 0 gets the Chinese titles and 1 the English ones; any other value leaves the titles
  // as they are.
  const int language = Language();
  if (language == 0) m_chart.SetTitles("饱和度(%)", "曝光时间(us)");
  if (language == 1) m_chart.SetTitles("Saturation Level(%)", "Exposure Time(us)");
}

void RegisterCCam17_AdvancedDlg() {
  RegisterTablePage("CCam17_AdvancedDlg", Table(), [] { return std::make_unique<CCam17_AdvancedDlg>(); });
}

}  // namespace sensorpanel
