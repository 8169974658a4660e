/*
 * Describes the colour calibration pages as field tables and supplies 3 x 3 matrix rows through
 * two functions that other pages can call too. MatrixRows builds the nine elements from a caller's
 * id function and limit, and MakeTable appends the correction rows and fixes the read order.
 * CTablePage then handles the fields, except for the strobe box: CColorCalibrationPage takes its
 * clicks and shows its state itself, because the camera's value is inverted.
 */
#include "color_calibration_page.h"

namespace sensorpanel {
namespace {

enum : UINT { IDC_STROBE = 1231 };

// The matrix rows, the colour correction switch (and the strobescopic
// light), then the boxes "Spatial Correction" and "Parallax Correction",
// which tell the two rows labelled "Factor:" apart.
PageTable MakeTable(bool strobe, UINT idd) {
  std::vector<Field> fields = ColourMatrixRows();
  fields.push_back(CheckRow("Color Correction", 1230, "sclr"));
  if (strobe) fields.push_back(ReadFrom(CheckRow("Strobescopic Light", IDC_STROBE, ""), "strobe"));
  fields.push_back(DecimalRow("Factor:", {2214, 2215, 2216}, "lscf", 0.5, 2, 0.001, "%.3f"));
  fields.push_back(RadioRow("Correction:", {"Disable", "Enable"}, {2217, 2218}, "lscr"));
  fields.push_back(DecimalRow("Factor:", {2219, 2221, 2220}, "pxcf", -30, 30, 0.001, "%.3f"));
  // Red, red is the active edit until another takes the focus.
  return ExchangedDecimals(FirstEditActive(Grouped(PageTable{idd, std::move(fields),
                                           {"clrr", "clrg", "clrb", "clgr", "clgg", "clgb", "clbr", "clbg", "clbb",
                                            "sclr", "lscf", "lscr", "pxcf"}},
                                 {{"Spatial Correction", {"lscf", "lscr"}}, {"Parallax Correction", {"pxcf"}}})));
}

}  // namespace

namespace {

template <typename Ids>
std::vector<Field> MatrixRows(Ids ids, int limit) {
  std::vector<Field> fields;
  const char* const rows[] = {"Red:", "Green:", "Blue:"};
  const char letters[] = {'r', 'g', 'b'};
  // The index runs row by row: i = 5 gives row 1 and column 2, hence the key "clgb" on the
  // "Green:" line. Only the first element of a row carries the caption.
  for (int i = 0; i < 9; ++i) {
    Field element = SentOnLeave(EditRow(i % 3 == 0 ? rows[i / 3] : "", ids(i),
                                        std::string("cl") + letters[i / 3] + letters[i % 3], {-limit, limit}));
    fields.push_back(i % 3 == 0 ? element : OnSameRow(element));  // a matrix row on one line
  }
  return fields;
}

}  // namespace

std::vector<Field> ColourMatrixRows() {
  static constexpr UINT kSpins[] = {2385, 2012, 2013, 2014, 2015, 2016, 2017, 2018, 2019};
  // Edit ids are consecutive from 1005 to 1013, but the spin ids are not, so they come from the
  // table; both must follow the element order of MatrixRows.
  return MatrixRows([](int i) { return std::vector<UINT>{1005 + static_cast<UINT>(i), kSpins[i], 0}; }, 2047);
}

std::vector<Field> PairedColourMatrixRows() {
  // Edit and spin ids alternate here: element 2 gets 2491 and 2492.
  return MatrixRows([](int i) { return std::vector<UINT>{2487 + 2u * i, 2488 + 2u * i, 0}; }, 4095);
}

namespace {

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
    // Inverted: 0 ticks the box. If "enla" is absent, the box is left alone.
    if (m_bStrobe && PageHost() && PageHost()->GetParamInt("enla", &v)) SetCheckState(IDC_STROBE, v == 0);
  }

 private:
  void ToggleStrobe() {
    // The click has already flipped the box, so this is the state the user asks for.
    const bool on = IsDlgButtonChecked(IDC_STROBE) != 0;
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    const bool ok = host && host->SendCommand(on ? "enla=0" : "enla=1", 2000, 1);
    // Equality covers all four cases: a successful command leaves the requested state (on gives
    // true == true, off gives true == false), and a failed one gives its opposite, which puts the
    // box back.
    SetCheckState(IDC_STROBE, ok == on);
  }

  const bool m_bStrobe;
};

}  // namespace

void RegisterColorCalibrationPage(const std::string& pageClass, bool strobe) {
  // Both tables are built on the first call and live until the program ends, so the factory may
  // hold a reference to one.
  static const PageTable tables[] = {MakeTable(false, 435), MakeTable(true, 329)};
  const PageTable& table = tables[strobe ? 1 : 0];
  RegisterTablePage(pageClass, table, [&table, pageClass, strobe] {
    return std::make_unique<CColorCalibrationPage>(table, pageClass, strobe);
  });
}

}  // namespace sensorpanel
