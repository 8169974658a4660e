#include <cstdio>
#include <sstream>

#include "area1_pages.h"

namespace sensorpanel {

void RegisterTablePageWith(const std::string& pageClass, const PageTable& table,
                           const std::string& extra, PageFactory factory) {
  std::string text = PageTemplateText(table);
  const size_t end = text.rfind("END");
  text.insert(end, extra);
  LoadDialogTemplates(text);
  RegisterPageClass(pageClass, std::move(factory));
}

// The cooler pages of families 04 and 23, from top to bottom: the target,
// the sensor temperature read, TEC and fan control in their boxes, and on
// family 04 the fan speed below them. The family-04 page names its target
// edit "Target Temperature:".
PageTable FamilyTecTable(UINT idd, int upper, bool fanSpeed) {
  Field read = ActionRow("Get CCD Temperature", CCoolerPage::kGetTemperature, "", 0);  // the page reads it
  read.readingId = CCoolerPage::kTemperature;
  PageTable t{idd,
              {ReadFrom(EditRow(fanSpeed ? "Target Temperature:" : "", {1005, 1008, 1430}, "TSET", {-10, upper}),
                        "tset"),
               read, RadioRow("", {"Off", "On"}, {1003, 1004}, "envt"),
               RadioRow("", {"Off", "On"}, {1006, 1007}, "envf")},
              {"envt", "envf", "tset"}};
  if (fanSpeed) {
    t.fields.push_back(
        ReadFrom(EditRow("Fan Speed:", {1009, 1010, 1433}, "EFAN", {0, 127}), "efan"));
    t.readOrder.push_back("efan");
  }
  return Grouped(std::move(t), {{"CCD Target Temperature", {"TSET"}},
                                {"CCD Temperature", {"#1077"}},
                                {"TEC Control", {"envt"}},
                                {"Fan Control", {"envf"}},
                                {"", {"EFAN"}}});
}

std::string FamilyTecExtras(int upper) {
  std::ostringstream s;
  // The range beside the target's row, each picture in its control's box
  // (the title's line and the row below it).
  s << "    LTEXT \"Range:\", -1, 224, 26, 26, 10\n"
    << "    LTEXT \"-10 ~ " << upper << " C\", 2722, 250, 26, 60, 10\n"
    << "    CONTROL \"\", 1431, \"Static\", SS_BITMAP, 300, 75, 27, 27\n"
    << "    CONTROL \"\", 1432, \"Static\", SS_BITMAP, 300, 107, 27, 27\n";
  return s.str();
}

BOOL CCoolerPage::OnInitDialog() {
  CTablePage::OnInitDialog();
  m_bmpTecOff.LoadBitmap(kBmpTecOff);
  m_bmpTecOn.LoadBitmap(kBmpTecOn);
  if (auto* fan = static_cast<CStatic*>(GetDlgItem(1432))) {
    m_bmpFan.LoadBitmap(kBmpFan);
    fan->SetBitmap(static_cast<HBITMAP>(m_bmpFan.m_hObject));
  }
  return TRUE;
}

void CCoolerPage::ShowCoolerPicture() {
  auto* picture = static_cast<CStatic*>(GetDlgItem(kTecPicture));
  const int state = Shown("envt");
  if (!picture || (state != 0 && state != 1)) return;
  picture->SetBitmap(static_cast<HBITMAP>((state ? m_bmpTecOn : m_bmpTecOff).m_hObject));
}

void CCoolerPage::ReadTemperature(bool humidity, UINT target) {
  RestoreUnappliedEdit();
  ICameraPageHost* host = PageHost();
  CString reply;
  // A failed or unreadable answer leaves the shown text; no message.
  if (!host || !host->QueryChannel(humidity ? "HMDT" : "TEMP", humidity ? 300 : 500, &reply))
    return;
  const std::optional<double> value = ParseTecReading(std::string(reply), humidity);
  if (!value) return;
  char text[48];
  std::snprintf(text, sizeof text, humidity ? "%.2f " : "%.2f C", *value);
  SetDlgItemText(static_cast<int>(target), text);
}

BOOL CCoolerPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == kGetTemperature && HIWORD(wParam) == BN_CLICKED) {
    ReadTemperature(false, kTemperature);
    return TRUE;
  }
  const BOOL handled = CTablePage::OnCommand(wParam, lParam);
  if (id == kTecOff || id == kTecOff + 1) ShowCoolerPicture();
  return handled;
}

BOOL CCoolerPage::PreTranslateMessage(MSG* msg) {
  // The wheel over a cooler page reaches its controls.
  if (msg->message == WM_MOUSEWHEEL) return CCameraPage::PreTranslateMessage(msg);
  return CTablePage::PreTranslateMessage(msg);
}

}  // namespace sensorpanel
