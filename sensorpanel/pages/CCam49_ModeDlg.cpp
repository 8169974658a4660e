/*
 * Describes a mode page by its captions and its notes in English and Chinese, and leaves the
 * behaviour to COldModePage. The same kLayout feeds the table and the page object, while the
 * registration derives its extra part from the finished table.
 */
#include "area_old_mode.h"

namespace sensorpanel {
namespace {

const char kTab7[] = "\n\t\t\t\t\t\t\t ";

// Joins the lines into one text, putting kTab7 and the indent before each line after the first.
// With indent " ", "a" and "b" become "a", a line break, seven tabs, two spaces and "b". The first
// line must not be empty, since the break depends on s already holding text.
std::string Lines(const char* indent, std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& l : lines) s += (s.empty() ? std::string() : std::string(kTab7) + indent) + l;
  return s;
}

// The Chinese exposure note asks to check the exposure where the English one
// asks for the frame period, as the camera's users know it.
const OldModeLayout kLayout = {
    139,
    {"Free Run", "External Pulse", "External PWM"},
    215,
    {"Please check: Frame Period settings.\nNote: Exposure Time should be at least 37us Less than Frame Period.",
     "请检查:  曝光时间设置。\n注意: 曝光时间应至少小于帧周期37us。",
     {"Frame Period", "Exposure Time", "37us"},
     {"曝光时间", "帧周期", "37us"}},
    {Lines(" ", {"Please check: ", "1. Exposure Time settings. ", "2. ROI && Binning settings. ", "Note:  ",
                 "1. Frame Period should be at least 37us Larger than Exposure Time. ",
                 "2. Minimum Frame Period Value is limited by ROI && Binning settings."}),
     Lines("", {"请检查: ", "1. 曝光时间设置。", "2. 感兴趣区域和合并模式设置。", "注意: ", "1. 帧周期应至少大于曝光时间37us。",
                "2. 最小帧周期受感兴趣区域和合并模式设置的限制。"}),
     {"Exposure Time", "ROI && Binning", "Frame Period", "37us"},
     {"曝光时间", "感兴趣区域和合并模式", "帧周期", "37us"}}};

const PageTable& Table() {
  static const PageTable table = OldModeTable(kLayout);
  return table;
}

class CCam49_ModeDlg : public COldModePage {
 public:
  CCam49_ModeDlg() : COldModePage(Table(), "CCam49_ModeDlg", kLayout) {}
};

}  // namespace

void RegisterCCam49_ModeDlg() {
  RegisterAreaPage("CCam49_ModeDlg", Table(), OldModeExtra(Table()), [] { return std::make_unique<CCam49_ModeDlg>(); });
}

}  // namespace sensorpanel
