#include "color_calibration_page.h"

namespace sensorpanel {
namespace {

enum : UINT { IDC_STROBE = 1231 };

PageTable MakeTable(bool strobe, UINT idd) {
  std::vector<Field> fields;
  const char* const rows[] = {"Red:", "Green:", "Blue:"};
  const char letters[] = {'r', 'g', 'b'};
  const UINT spins[] = {2385, 2012, 2013, 2014, 2015, 2016, 2017, 2018, 2019};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const UINT edit = 1005 + static_cast<UINT>(r * 3 + c);
      fields.push_back(SentOnLeave(EditRow(c == 0 ? rows[r] : "", {edit, spins[r * 3 + c], 0},
                                           std::string("cl") + letters[r] + letters[c], {-2047, 2047})));
    }
  fields.push_back(CheckRow("Color Correction", 1230, "sclr"));
  if (strobe) fields.push_back(ReadFrom(CheckRow("Strobescopic Light", IDC_STROBE, ""), "strobe"));
  fields.push_back(DecimalRow("Factor:", {2214, 2215, 2216}, "lscf", 0.5, 2, 0.001, "%.3f"));
  fields.push_back(RadioRow("Correction:", {"Disable", "Enable"}, {2217, 2218}, "lscr"));
  fields.push_back(DecimalRow("Factor:", {2219, 2221, 2220}, "pxcf", -30, 30, 0.001, "%.3f"));
  return Wrapped(PageTable{idd, std::move(fields),
                   {"clrr", "clrg", "clrb", "clgr", "clgg", "clgb", "clbr", "clbg", "clbb", "sclr", "lscf", "lscr",
                    "pxcf"}});
}

class CColorCalibrationPage : public CTablePage {
 public:
  CColorCalibrationPage(const PageTable& table, std::string pageClass, bool strobe)
      : CTablePage(table, std::move(pageClass)), m_bStrobe(strobe) {}

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (m_bStrobe && LOWORD(wParam) == IDC_STROBE && HIWORD(wParam) == BN_CLICKED) return ToggleStrobe(), TRUE;
    return CTablePage::OnCommand(wParam, lParam);
  }

 protected:
  void AfterRead() override {
    int v;
    if (m_bStrobe && PageHost() && PageHost()->GetParamInt("enla", &v)) SetCheckState(IDC_STROBE, v == 0);
  }

 private:
  void ToggleStrobe() {
    const bool on = IsDlgButtonChecked(IDC_STROBE) != 0;
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    const bool ok = host && host->SendCommand(on ? "enla=0" : "enla=1", 2000, 1);
    SetCheckState(IDC_STROBE, ok == on);
  }

  const bool m_bStrobe;
};

}  // namespace

void RegisterColorCalibrationPage(const std::string& pageClass, bool strobe) {
  static const PageTable tables[] = {MakeTable(false, 435), MakeTable(true, 329)};
  const PageTable& table = tables[strobe ? 1 : 0];
  RegisterTablePage(pageClass, table, [&table, pageClass, strobe] {
    return std::make_unique<CColorCalibrationPage>(table, pageClass, strobe);
  });
}

}  // namespace sensorpanel
