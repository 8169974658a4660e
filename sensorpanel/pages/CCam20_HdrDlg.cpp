/*
 * Shows the sensor's HDR settings and draws a curve below them from the mode and the knee count.
 * After a read, or a new choice in either list, PlotHdrCurve takes the shown values and draws
 * again. The upper limit of "HDRB" follows "HDRA" by two paths: AfterRead takes it from the host,
 * Accepted from the edit.
 */
#include "area_scan_pages.h"

namespace sensorpanel {
namespace {

constexpr UINT kModeList = 2301, kKneeList = 2315, kChart = 2302;

// The settings in the "HDR" box, the chart below it.
const PageTable& Table() {
  // The two level rows carry upper-case keys, while the read list and GetParamInt use the
  // lower-case ones; ReadFrom ties each pair together.
  static const PageTable table = Grouped(
      {324,
       {Waiting(ComboRow("Sensor HDR Mode:", {"Line", "HDR"}, kModeList, "shdr"), 15000),
        Mapped(ComboRow("HDR Count:", {"Knee Point1", "Knee Point2"}, kKneeList, "hdrn"), {1, 2}),
        EditRow("HDR Factor:", {2303, 2304, 2305}, "hdrk", {0, 500}),
        Hidden(EditRow("HDR B:", {2306, 2308, 2307}, "tex2", {0, 0})),
        ReadFrom(EditRow("HDR A:", {2309, 2310, 2311}, "HDRA", {1800, 3000}), "hdra"),
        ReadFrom(EditRow("HDR B:", {2312, 2313, 2314}, "HDRB", {1800, 3000}), "hdrb")},
       {"shdr", "hdrn", "hdrk", "tex2", "hdra", "hdrb"}},
      {{"HDR", {"shdr", "hdrn", "hdrk", "tex2", "HDRA", "HDRB"}}});
  return table;
}

// The chart is an illustration of the mode and the knee count only.
class CCam20_HdrDlg : public CAreaPage {
 public:
  CCam20_HdrDlg() : CAreaPage(Table(), "CCam20_HdrDlg") {}
  BOOL OnInitDialog() override {
    CAreaPage::OnInitDialog();
    // The table gives "tex2" the empty range 0 to 0, as its upper limit is the exposure time,
    // known only at run time.
    SetSpinRange("tex2", {0, AreaValues().exposureTime});
    ICameraPageHost* host = PageHost();
    m_chart.Create(this, Table(), kChart, host ? host->DialogFont() : nullptr);
    m_chart.SetAxis(true, 100);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    // The base handles the choice first, so the plot comes after it; its result is returned
    // unchanged.
    const BOOL handled = CAreaPage::OnCommand(wParam, lParam);
    if ((id == kModeList || id == kKneeList) && HIWORD(wParam) == CBN_SELCHANGE) PlotHdrCurve();
    return handled;
  }
  const CurvePoints& Curve() const { return m_chart.Points(); }

 protected:
  void AfterRead() override {
    // Level B stays at or below level A.
    ICameraPageHost* host = PageHost();
    int a;
    // "a" has no initial value and is used only when GetParamInt succeeds. A listed 2400 makes the
    // range 1800 to 2400; on failure the range stays as it was.
    if (host && host->GetParamInt("hdra", &a)) SetSpinRange("HDRB", {1800, a});
    PlotHdrCurve();
  }
  void Accepted(const Field& field) override {
    if (field.key == "HDRA") SetSpinRange("HDRB", {1800, Shown("HDRA")});
  }

 private:
  void PlotHdrCurve() {
    const int mode = Shown("shdr");
    // Mode 1 opens the knee list and mode 0 closes it. Any other value leaves the list as it is,
    // but the curve is still plotted.
    if (mode == 0 || mode == 1) EnableControls({kKneeList}, mode == 1);
    m_chart.Plot(HdrCurve(mode, Shown("hdrn")));
  }
  CKneeChart m_chart;
};

}  // namespace

void RegisterCCam20_HdrDlg() {
  RegisterTablePage("CCam20_HdrDlg", Table(), [] { return std::make_unique<CCam20_HdrDlg>(); });
}

}  // namespace sensorpanel
