/*
 * Sets up a timing page on COldModePage from a layout that holds the trigger names and two
 * conflict notes in English and Chinese. Table, page and registration all build on that layout.
 */
#include "area_old_mode.h"

namespace sensorpanel {
namespace {

// As a constant array this is ready before kLayout's initialiser calls Lines at start-up.
const char kTab7[] = "\n\t\t\t\t\t\t\t ";

std::string Lines(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& l : lines) s += (s.empty() ? "" : kTab7) + l;
  return s;
}

// Both notes state one rule from its two sides: with a frame period of 10000us the exposure time
// may be at most 9950us. The first writes its breaks out itself, because its English text has two
// blanks after the tabs where Lines puts one.
const OldModeLayout kLayout = {
    164,
    {"Internal", "External Pulse", "External PWM"},
    100,
    {"Please check: Frame Period settings.\n\t\t\t\t\t\t\t  Note: Exposure Time should be at least 50us Less than Frame "
     "Period.",
     "请检查: 帧周期设置。\n\t\t\t\t\t\t\t 注意:曝光时间必须小于帧周期50us",
     {"Frame Period", "Exposure Time", "50us"},
     {"曝光时间", "帧周期", "50us"}},
    {Lines({"Please check: ", "1. Exposure Time settings. ", "2. CamLink Tap Number && Pixel Clock && ROI settings. ",
            "Note:  ", "1. Frame Period should be at least 50us Larger than Exposure Time. ",
            "2. Minimum Frame Period Value is limited by CamLink Tap Number && Pixel Clock && ROI\nsettings."}),
     Lines({"请检查: ", "1. 曝光时间设置。 ", "2. 相机Tap数、像素时钟和感兴趣区域设置。 ", "注意:  ",
            "1. 帧周期必须大于曝光时间50us。", "2. 最小帧周期受限于相机Tap数、像素时钟和感兴趣区域设置。"}),
     {"Exposure Time", "CamLink Tap Number && Pixel Clock && ROI", "Frame Period", "50us"},
     {"曝光时间", "相机Tap数、像素时钟和感兴趣区域设置", "帧周期", "50us"}}};

const PageTable& Table() {
  static const PageTable table = OldModeTable(kLayout);
  return table;
}

class CCam18_OldModeDlg : public COldModePage {
 public:
  CCam18_OldModeDlg() : COldModePage(Table(), "CCam18_OldModeDlg", kLayout) {}
};

}  // namespace

void RegisterCCam18_OldModeDlg() {
  RegisterAreaPage("CCam18_OldModeDlg", Table(), OldModeExtra(Table()), [] { return std::make_unique<CCam18_OldModeDlg>(); });
}

}  // namespace sensorpanel
