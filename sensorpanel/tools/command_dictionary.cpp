#include "command_dictionary.h"

#include <cstdlib>

namespace sensorpanel {
namespace {

// Which models a row is for: every model, exactly the listed ones, every
// model but the listed ones, models containing the text, or not containing it.
enum class Model { Any, Is, Other, Contains, Lacks };

struct Row {
  const char* key;
  const char* types;  // "1-61", "3,31-61"
  const char* english;
  const char* chinese;
  Model model = Model::Any;
  const char* models = "";  // '|'-separated list, or the contained text
};

constexpr const char* k3Models = "WQF3KCL-49KS|WQF640CL-49KS2";
constexpr const char* kLine = "11,15,17-24";
constexpr const char* kAll = "0-1000";

// The camera type's own rows, then the model rows, then the common rows: the
// first row of a key wins, so a row for a model must stand before the row
// for the other models.
const Row kRows[] = {
    // Camera type 1: a protocol of its own, keys not upper-cased.
    {"sta", "1", "Read Camera Current Parameter", "读取相机当前参数"},
    {"inf", "1", "Read Camera Current Parameter", "读取相机当前参数"},
    {"z", "1", "Load Factory Parameter Set", "加载出厂参数设置"},
    {"l", "1", "Load User Parameter Set", "加载用户参数设置"},
    {"w", "1", "Save Current Parameter to User", "将当前参数保存到用户参数"},
    {"grfo", "1", "Set Red Odd Pixels  Gain Adjustment %s", "设置红色奇数行像素增益为%s"},
    {"grfe", "1", "Set Red Even Pixels  Gain Adjustment %s", "设置红色偶数行像素增益为%s"},
    {"ggfo", "1", "Set Green Odd Pixels  Gain Adjustment %s", "设置绿色奇数行像素增益为%s"},
    {"ggfe", "1", "Set Green Even Pixels  Gain Adjustment %s", "设置绿色偶数行像素增益为%s"},
    {"gbfo", "1", "Set Blue Odd Pixels  Gain Adjustment %s", "设置蓝色奇数行像素增益为%s"},
    {"gbfe", "1", "Set Blue Even Pixels  Gain Adjustment %s", "设置蓝色偶数行像素增益为%s"},
    {"orfo", "1", "Set Red Odd Pixels  Offset Adjustment %s", "设置红色奇数行像素偏置为%s"},
    {"orfe", "1", "Set Red Even Pixels  Offset Adjustment %s", "设置红色偶数行像素偏置为%s"},
    {"ogfo", "1", "Set Green Odd Pixels  Offset Adjustment %s", "设置绿色奇数行像素偏置为%s"},
    {"ogfe", "1", "Set Green Even Pixels  Offset Adjustment %s", "设置绿色偶数行像素偏置为%s"},
    {"obfo", "1", "Set Blue Odd Pixels  Offset Adjustment %s", "设置蓝色奇数行像素偏置为%s"},
    {"obfe", "1", "Set Blue Even Pixels  Offset Adjustment %s", "设置蓝色偶数行像素偏置为%s"},
    {"t=0", "1", "Set Exposure Mode Free Run", "设置曝光模式为自由运行模式"},
    {"t=1", "1", "Set Exposure Mode External Pulse", "设置曝光模式为外部脉冲触发模式"},
    {"i", "1", "Set Exposure Time %s us", "设置曝光时间为%sus"},
    {"d", "1", "Set Line Delay %s", "设置线延迟为%s"},
    {"rev=0", "1", "Set Scan Direction Forward", "设置扫描方向向前"},
    {"rev=1", "1", "Set Scan Direction Reverse", "设置扫描方向反向"},
    {"WB", "1", "Run White Balance Function", "运行白平衡功能"},
    {"L", "1", "PRNU Data Save", "PRNU数据保存"},
    {"W", "1", "PRNU Calibration", "PRNU矫正"},
    {"C=0", "1", "Set Data Mode Original", "设置数据模式为原始模式"},
    {"C=1", "1", "Set Data Mode Factory", "设置数据模式为出厂模式"},
    {"C=2", "1", "Set Data Mode User1", "设置数据模式为用户1模式"},
    {"C=3", "1", "Set Data Mode User2", "设置数据模式为用户2模式"},
    {"T=0", "1", "Set Data Output Camera Data", "设置数据输出为相机数据模式"},
    {"T=1", "1", "Set Data Output Test Pattern", "设置数据输出为测试模式"},
    {"WBr", "1", "Set Red Channel Brightness Level %s", "设置红色通道亮度等级为%s"},
    {"WBg", "1", "Set Green Channel Brightness Level %s", "设置绿色通道亮度等级为%s"},
    {"WBb", "1", "Set Blue Channel Brightness Level %s", "设置蓝色通道亮度等级为%s"},
    {"MFr", "1", "Red Channel Factory Set PRNU Reference Level %s", "红色通道出厂设置PRNU参考等级为%s"},
    {"MFg", "1", "Green Channel Factory Set PRNU Reference Level %s", "绿色通道出厂设置PRNU参考等级为%s"},
    {"MFb", "1", "Blue Channel Factory Set PRNU Reference Level %s", "蓝色通道出厂设置PRNU参考等级为%s"},
    {"MUr", "1", "Red Channel User1 Set PRNU Reference Level %s", "红色通道用户1设置PRNU参考等级为%s"},
    {"MUg", "1", "Green Channel User1 Set PRNU Reference Level %s", "绿色通道用户1设置PRNU参考等级为%s"},
    {"MUb", "1", "Blue Channel User1 Set PRNU Reference Level %s", "蓝色通道用户1设置PRNU参考等级为%s"},
    {"MVr", "1", "Red Channel User2 Set PRNU Reference Level %s", "红色通道用户2设置PRNU参考等级为%s"},
    {"MVg", "1", "Green Channel User2 Set PRNU Reference Level %s", "绿色通道用户2设置PRNU参考等级为%s"},
    {"MVb", "1", "Blue Channel User2 Set PRNU Reference Level %s", "蓝色通道用户2设置PRNU参考等级为%s"},

    // Settings shared by many types.
    {"ADBP", "3-10,31-61", "Add Bad Pixel (%s) Into Camera", "添加坏点 (%s) 到相机"},
    {"ANGN", "53", "Set Camera Analog Gain %s dB", "设置相机模拟增益为%sdB"},
    {"BITS", "4-10,44-45", "Set Data Format %sbit", "设置相机数据模式为%sbit"},
    {"CLNK", "4-10,44-45", "Set Tap Number %sTap", "设置相机Tap个数为%sTap"},
    {"LRPS", "4-10,12", "Set Linerate %s Hz", "设置行频为%sHz"},
    {"RMBP", "3-10,31-32,34-47,49-61", "Remove Bad Pixel (%s) From Camera", "从相机移除坏点 (%s)"},
    {"RMBP", "33,48", "Remove Bad Pixel (%s) From Camera", "从相机移除坏点 (%s) "},
    {"SODR", "33,37", "Set Strobe Output Duration %s us", "设置闪光灯输出的持续时间为%sus"},
    {"SOOS", "33,37", "Set Strobe Output Offset %s us", "设置闪光灯输出偏置为%sus"},
    {"TBTD", "34-36,38-43,46-48", "Set Burst Trigger Delay %s us", "设置突发触发延迟为%sus"},
    {"TEXP", "3-24,29-30,33-48,60-61", "Set Exposure Time %s us", "设置曝光时间为%sus"},
    {"TEXP", "25", "Set Exposure Time All Lines %s us", "设置所有线的曝光时间为%sus"},
    {"TEXP", "26-28", "Set Exposure Time All Lines %s us", "设置所有线的曝光时间%sus"},
    {"TFTD", "34-36,38-43,46-48", "Set Frame Trigger Delay %s us", "设置帧触发延迟为%sus"},
    {"TIOS", "33,37", "Set Trigger Input Offset %s us", "设置触发输入偏置为%sus"},
    {"TPRD", "2,11-30", "Set Line Period Time %s us", "设置线周期为%sus"},
    {"TPRD", "3-10", "Set Line Period Time %s us", "设置行周期为%sus"},
    {"TPRD", "33-47,60-61", "Set Frame Period Time %s us", "设置帧周期为%sus"},
    {"TSOD", "16", "Set Strobe to Exposure Delay Time %s us", "设置闪光灯曝光延迟时间 %s us"},
    {"TSOD", "34-36,38-43,46-48", "Set Strobe Output Delay %s us", "设置闪光灯输出延迟为%sus"},
    {"TSOW", "34-36,38-43,46-48", "Set Strobe Output Width %s us", "设置闪光灯输出宽度为%sus"},
    {"TXP2", "29-30", "Set Second Exposure Time %s us", "设置第二曝光时间为%sus"},
    {"WFFP", "3,31-61", "Write Flat Field Correction Data (%s)", "写入平场矫正数据 (%s)"},
    {"WLUT", "3-12,15-24,29-61", "Write Look Up Table (%s)", "写入查找表 (%s)"},
    {"FSYN=2", "3", "Set Sync Mode External PWM", "设置同步模式为外部脉宽调制触发"},
    {"DMOD=4", "3", nullptr, "设置数据模式为均一值模式"},  // Chinese only

    // Rows that depend on the model.
    {"ANGN=1", "3", "Set Camera Analog Gain X2", "设置相机模拟增益为X2", Model::Is, k3Models},
    {"ANGN=1", "3", "Set Camera Analog Gain X5", "设置相机模拟增益为X5", Model::Other, k3Models},
    {"ANGN=2", "3", "Set Camera Analog Gain X5", "设置相机模拟增益为X5", Model::Is, k3Models},
    {"ANGN=2", "3", "Set Camera Analog Gain X25", "设置相机模拟增益为X25", Model::Other, k3Models},
    {"ANGN=3", "3", "Set Camera Analog Gain X11", "设置相机模拟增益为X11", Model::Is, k3Models},
    {"ANGN=3", "3", "Set Camera Analog Gain X50", "设置相机模拟增益为X50", Model::Other, k3Models},
    {"ANGN=4", "3", "Set Camera Analog Gain X17", "设置相机模拟增益为X17", Model::Is, k3Models},
    {"ANGN=5", "3", "Set Camera Analog Gain X25", "设置相机模拟增益为X25", Model::Is, k3Models},
    {"ANGN=6", "3", "Set Camera Analog Gain X50", "设置相机模拟增益为X50", Model::Is, k3Models},
    {"ANGN=7", "3", "Set Camera Analog Gain X100", "设置相机模拟增益为X100", Model::Is, k3Models},
    {"LMOD=0", kLine, "Select Line Mode Average", "选择线模式为两线求均值", Model::Is, "QV32KCL-83KT|QV32KCL-83KT4"},
    {"LMOD=0", kLine, "Select Line Mode Average", "选择线模式为四线求均值", Model::Is, "QV32KCL-36KC|QV32KCL-36KC2"},
    {"LMOD=0", kLine, "Select Line Mode Not Used", "选择线模式为不使用", Model::Is, "QJ12KCL-59KC2"},
    {"LMOD=0", kLine, "Select Line Mode Average", "选择线模式为均值"},
    {"LMOD=1", kLine, "Select Line Mode Line1", "选择线模式为线1", Model::Is,
     "QV32KCL-83KT|QV32KCL-83KT4|QV32KCL-36KC|QV32KCL-36KC2|QJ12KCL-59KC2"},
    {"LMOD=1", kLine, "Select Line Mode Sum", "选择线模式为总和"},
    {"LMOD=2", kLine, "Select Line Mode Line2", "选择线模式为线2", Model::Is, "QV32KCL-36KC|QV32KCL-36KC2|QJ12KCL-59KC2"},
    {"LMOD=2", kLine, "Select Line Mode Lin2", "选择线模式为线2", Model::Is, "QV32KCL-83KT|QV32KCL-83KT4"},
    {"LMOD=2", kLine, "Select Line Mode Line1", "选择线模式为线1"},
    {"LMOD=3", kLine, "Select Line Mode Sum", "选择线模式为两线求和", Model::Is, "QV32KCL-83KT|QV32KCL-83KT4"},
    {"LMOD=3", kLine, "Select Line Mode Sum/2", "选择线模式为四线求和/2", Model::Is, "QV32KCL-36KC|QV32KCL-36KC2"},
    {"LMOD=3", kLine, "Select Line Mode Line3", "选择线模式为线3", Model::Is, "QJ12KCL-59KC2"},
    {"LMOD=3", kLine, "Select Line Mode Lin2", "选择线模式为线2"},
    {"LMOD=4", kLine, "Select Line Mode Line3", "选择线模式为线3", Model::Is, "QV32KCL-36KC|QV32KCL-36KC2"},
    {"LMOD=4", kLine, "Select Line Mode Line4", "选择线模式为线4", Model::Is, "QJ12KCL-59KC2"},
    {"LMOD=5", kLine, "Select Line Mode Lin4", "选择线模式为线4", Model::Is, "QV32KCL-36KC|QV32KCL-36KC2"},
    {"LMOD=5", kLine, "Select Line Mode 2Lines Sum", "选择线模式为双线求和", Model::Is, "QJ12KCL-59KC2"},
    {"LMOD=6", kLine, "Select Line Mode Sum", "选择线模式为四线求和", Model::Is, "QV32KCL-36KC|QV32KCL-36KC2"},
    {"LMOD=6", kLine, "Select Line Mode 2Lines Average", "选择线模式为双线平均", Model::Is, "QJ12KCL-59KC2"},
    {"LMOD=7", kLine, "Select Line Mode 4Lines/2", "选择线模式为四线/2", Model::Is, "QJ12KCL-59KC2"},
    {"PCLK=0", kLine, "Set CamLink Pixel Clock 80MHz", "设置像素时钟为80MHz", Model::Contains, "QJ6K"},
    {"PCLK=0", kLine, "Set CamLink Pixel Clock 85MHz", "设置像素时钟为85MHz", Model::Lacks, "QJ6K"},
    {"PCLK=1", kLine, "Set CamLink Pixel Clock 70.6MHz", "设置像素时钟为70.6MHz", Model::Contains, "QJ6K"},
    {"PCLK=1", kLine, "Set CamLink Pixel Clock 70MHz", "设置像素时钟为70MHz", Model::Lacks, "QJ6K"},
    {"PCLK=2", kLine, "Set CamLink Pixel Clock 60MHz", "设置像素时钟为60MHz"},
    {"PCLK=3", kLine, "Set CamLink Pixel Clock 75MHz", "设置像素时钟为75MHz", Model::Contains, "QJ6K"},
    {"PCLK=3", kLine, "Set CamLink Pixel Clock 80.5MHz", "设置像素时钟为80.5MHz", Model::Lacks, "QJ6K"},
    {"PCLK=4", kLine, "Set CamLink Pixel Clock 66.66MHz", "设置像素时钟为66.66MHz", Model::Contains, "QJ6K"},
    {"PCLK=4", kLine, "Set CamLink Pixel Clock 75MHz", "设置像素时钟为75MHz", Model::Lacks, "QJ6K"},

    // Every type, and before a camera is open.
    {"XLST", kAll, "Read Camera Current Parameter", "读取相机当前参数"},
    {"LIST", kAll, "Read Camera Current Parameter", "读取相机当前参数"},
    {"LOAD=0", kAll, "Load Factory Parameter Set", "加载出厂参数集"},
    {"LOAD", kAll, "Load User%s Parameter Set", "加载用户%s参数集"},
    {"SAVE", kAll, "Save Current Parameter to User%s", "将当前参数保存到用户%s"},
    {"SFFW", kAll, "Preparing Download", "准备下载"},
    {"WFFW", kAll, "Download Firmware", "下载固件"},
    {"EFFW", kAll, "Firmware Upgrading", "固件升级"},
    {"SMFW", kAll, "Preparing Download", "准备下载"},
    {"WMFW", kAll, "Download Firmware", "下载固件"},
    {"EMFW", kAll, "Firmware Upgrading", "固件升级"},
    {"SXFW", kAll, "Preparing Download", "准备下载"},
    {"WXFW", kAll, "Download Firmware", "下载固件"},
    {"EXFW", kAll, "Firmware Upgrading", "固件升级"},
    {"FWIN", kAll, "Preparing Download", "准备下载"},
    {"FWSZ", kAll, "Set Download Firmware Size %s", "设置下载固件尺寸为%s"},
    {"FWDT", kAll, "Download Firmware", "下载固件"},
    {"FWUP", kAll, "Firmware Upgrading", "固件升级"},
};

bool ModelFits(const Row& row, const std::string& model) {
  auto listed = [&] {
    std::string list = row.models;
    for (size_t at = 0; at <= list.size();) {
      size_t bar = list.find('|', at);
      if (bar == std::string::npos) bar = list.size();
      if (list.compare(at, bar - at, model) == 0 && model.size() == bar - at) return true;
      at = bar + 1;
    }
    return false;
  };
  switch (row.model) {
    case Model::Any: return true;
    case Model::Is: return listed();
    case Model::Other: return !listed();
    case Model::Contains: return model.find(row.models) != std::string::npos;
    case Model::Lacks: return model.find(row.models) == std::string::npos;
  }
  return false;
}

}  // namespace

bool TypeListHolds(const char* list, int type) {
  for (const char* p = list; *p;) {
    char* end = nullptr;
    const long first = std::strtol(p, &end, 10);
    long last = first;
    if (*end == '-') last = std::strtol(end + 1, &end, 10);
    if (type >= first && type <= last) return true;
    p = *end == ',' ? end + 1 : end;
  }
  return false;
}

void BuildCommandDictionary(int type, const std::string& model, int language,
                            std::map<std::string, std::string>* map) {
  map->clear();
  if (language != 0 && language != 1) return;
  for (const Row& row : kRows) {
    const char* text = language == 0 ? row.chinese : row.english;
    if (text && TypeListHolds(row.types, type) && ModelFits(row, model)) map->emplace(row.key, text);
  }
}

}  // namespace sensorpanel
