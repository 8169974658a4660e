#include <algorithm>
#include <sstream>

#include "area1_pages.h"

namespace sensorpanel {
namespace {

constexpr UINT kHumidityGroup = 2479, kTecGroup = 2480, kGetHumidity = 1078, kHumidity = 1042,
               kRangeText = 2722;

const PageTable& Table() {
  // The radios' row label stays empty: the radios sit in the "TEC Control"
  // group below the humidity group.
  static const PageTable t = ReadsControlsFirst(Grouped(
      PageTable{253,
                {ReadFrom(EditRow("", {1005, 1008, 1430}, "TSET", {-10, 40}), "tset"),
                 RadioRow("", {"Off", "On"}, {1003, 1004}, "envt")},
                {"envt", "tset"}},
      {{"CCD Target Temperature", {"TSET"}}, {"", {"envt"}}}));
  return t;
}

std::string Extras() {
  const int y = RowsBottom(Table());
  std::ostringstream s;
  s << "    LTEXT \"Range:\", -1, 224, 26, 26, 10\n"
    << "    LTEXT \"-10 ~ 40 C\", 2722, 250, 26, 60, 10\n"
    << "    GROUPBOX \"CCD Temperature\", -1, 4, " << y << ", 300, 30\n"
    << "    PUSHBUTTON \"Get CCD Temperature\", 1077, 8, " << y + 11 << ", 90, 14\n"
    << "    LTEXT \"0\", 1041, 104, " << y + 14 << ", 80, 10\n"
    << "    GROUPBOX \"Humidity\", 2479, 4, " << y + 34 << ", 300, 28\n"
    << "    PUSHBUTTON \"Get Humidity\", 1078, 8, " << y + 44 << ", 90, 14\n"
    << "    LTEXT \"0\", 1042, 104, " << y + 47 << ", 80, 10\n"
    << "    GROUPBOX \"TEC Control\", 2480, 4, " << y + 66 << ", 300, 40\n"
    << "    CONTROL \"\", 1431, \"Static\", SS_BITMAP, 200, " << y + 74 << ", 27, 27\n";
  return s.str();
}

struct TargetRange {
  Range range;
  const char* text;
};
TargetRange RangeOf(int type) {
  if (type == 54 || type == 55) return {{-10, 30}, "-10 ~ 30 C"};
  if (type == 3) return {{0, 40}, "0 ~ 40 C"};
  return {{-10, 40}, "-10 ~ 40 C"};
}

// The cooling page of several families: the humidity group is shown for the
// types that measure it, and the "TEC Control" group takes its place when
// it is hidden.
class CCamera_TecDlg : public CCoolerPage {
 public:
  CCamera_TecDlg() : CCoolerPage(Table(), "CCamera_TecDlg") {}

  BOOL OnInitDialog() override {
    CCoolerPage::OnInitDialog();
    // The radios go into their group.
    const CRect group = ClientRectOf(kTecGroup);
    for (UINT i = 0; i < 2; ++i) {
      const CRect r = ClientRectOf(1003 + i);
      if (CWnd* w = GetDlgItem(static_cast<int>(1003 + i)))
        // Each no wider than the step between them, so that "On" takes its own clicks.
        w->MoveWindow(group.left + 12 + static_cast<int>(i) * 90, group.top + 22, std::min(r.Width(), 86),
                      r.Height());
    }
    m_nTecGroupTop = group.top;
    m_nGroupSpacing = std::abs(static_cast<int>(group.top - ClientRectOf(kHumidityGroup).top));
    return TRUE;
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kGetHumidity && HIWORD(wParam) == BN_CLICKED) {
      ReadTemperature(true, kHumidity);
      return TRUE;
    }
    return CCoolerPage::OnCommand(wParam, lParam);
  }

 protected:
  void AfterRead() override {
    CCoolerPage::AfterRead();
    const int type = Type();
    LayoutHumidityGroup(type == 54 || type == 55 || type == 58 || type == 59);
    // The target's range and its label follow the camera type.
    const TargetRange r = RangeOf(type);
    SetSpinRange("TSET", r.range);
    SetDlgItemText(kRangeText, r.text);
  }

 private:
  int Type() const { return PageHost() ? PageHost()->CameraType() : 0; }
  CRect ClientRectOf(UINT id) const {
    CRect r;
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) {
      w->GetWindowRect(&r);
      ScreenToClient(&r);
    }
    return r;
  }

  void LayoutHumidityGroup(bool shown) {
    for (UINT id : {kHumidityGroup, kGetHumidity, kHumidity})
      if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    // From wherever the group is now: at its template place under a shown
    // humidity group, in the humidity group's place otherwise.
    const int d = ClientRectOf(kTecGroup).top - m_nTecGroupTop + (shown ? 0 : m_nGroupSpacing);
    for (UINT id : {kTecGroup, 1003u, 1004u, kTecPicture}) {
      const CRect r = ClientRectOf(id);
      if (CWnd* w = GetDlgItem(static_cast<int>(id)))
        w->MoveWindow(r.left, r.top - d, r.Width(), r.Height());
    }
  }

  int m_nTecGroupTop = 0, m_nGroupSpacing = 0;
};

}  // namespace

void RegisterCCamera_TecDlg() {
  RegisterTablePageWith("CCamera_TecDlg", Table(), Extras(),
                        [] { return std::make_unique<CCamera_TecDlg>(); });
}

}  // namespace sensorpanel
