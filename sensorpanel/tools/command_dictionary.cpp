/*
 * Fills a map from command keys to descriptions, in Chinese or English, for one camera type and
 * model. Building starts by clearing the map, then finds the group row that lists the type and
 * walks its space-separated families: a bare key is looked up among the key texts, a family with
 * "=" is expanded from the choice table. Rows that depend on the model follow, and the texts
 * common to every type come last. All entries go in with emplace, so whichever step reaches a key
 * first decides its text. The tables are constant; the caller's map is the only thing changed.
 */
#include "command_dictionary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace sensorpanel {
namespace {

// Texts of bare keys ("%s" where the command's value goes) and of whole
// commands without a stem of their own. A key's first row whose types hold the
// camera type wins; rows without types serve every type.
struct KeyText {
  // Compared as a whole and with case, so "l" and "L", or "w" and "W", are different commands with
  // different texts. The string becomes the map key as it stands. In the common table it may
  // already carry a value, as "LOAD=0" does beside "LOAD".
  const char* key;
  const char* english;  // nullptr: the key has no English entry
  // Taken for language 0, the English text for language 1. A "%s" is copied into the map
  // unformatted, so a reader of the map receives the placeholder and not a value.
  const char* chinese;
  // A list such as "4-10,12" in the form TypeListHolds reads, or null. AddBareKey tests for null
  // before it has the list parsed, because TypeListHolds dereferences its argument at once. The
  // common rows leave it null, and the step that adds them does not look at it.
  const char* types = nullptr;
};

// Row order carries meaning where a key repeats. For TPRD a type 5 camera stops at the "3-10" row,
// type 35 at "33-47,60-61", type 50 at "31-32,48-59", and type 12 falls through to the row without
// types. That last kind of row has to stand after the restricted ones, or they would not be
// reached. A row has an effect only if the camera's group lists its key. A listed key without a
// fitting row adds nothing and reports nothing, apart from the numbered region keys, which are
// formatted instead.
const KeyText kTexts[] = {
    // Camera type 1: a protocol of its own, keys not upper-cased.
    {"sta", "Read Camera Current Parameter", "读取相机当前参数"},
    {"inf", "Read Camera Current Parameter", "读取相机当前参数"},
    {"z", "Load Factory Parameter Set", "加载出厂参数设置"},
    {"l", "Load User Parameter Set", "加载用户参数设置"},
    {"w", "Save Current Parameter to User", "将当前参数保存到用户参数"},
    {"grfo", "Set Red Odd Pixels  Gain Adjustment %s", "设置红色奇数行像素增益为%s"},
    {"grfe", "Set Red Even Pixels  Gain Adjustment %s", "设置红色偶数行像素增益为%s"},
    {"ggfo", "Set Green Odd Pixels  Gain Adjustment %s", "设置绿色奇数行像素增益为%s"},
    {"ggfe", "Set Green Even Pixels  Gain Adjustment %s", "设置绿色偶数行像素增益为%s"},
    {"gbfo", "Set Blue Odd Pixels  Gain Adjustment %s", "设置蓝色奇数行像素增益为%s"},
    {"gbfe", "Set Blue Even Pixels  Gain Adjustment %s", "设置蓝色偶数行像素增益为%s"},
    {"orfo", "Set Red Odd Pixels  Offset Adjustment %s", "设置红色奇数行像素偏置为%s"},
    {"orfe", "Set Red Even Pixels  Offset Adjustment %s", "设置红色偶数行像素偏置为%s"},
    {"ogfo", "Set Green Odd Pixels  Offset Adjustment %s", "设置绿色奇数行像素偏置为%s"},
    {"ogfe", "Set Green Even Pixels  Offset Adjustment %s", "设置绿色偶数行像素偏置为%s"},
    {"obfo", "Set Blue Odd Pixels  Offset Adjustment %s", "设置蓝色奇数行像素偏置为%s"},
    {"obfe", "Set Blue Even Pixels  Offset Adjustment %s", "设置蓝色偶数行像素偏置为%s"},
    {"i", "Set Exposure Time %s us", "设置曝光时间为%sus"},
    {"d", "Set Line Delay %s", "设置线延迟为%s"},
    {"WB", "Run White Balance Function", "运行白平衡功能"},
    {"L", "PRNU Data Save", "PRNU数据保存"},
    {"W", "PRNU Calibration", "PRNU矫正"},
    {"WBr", "Set Red Channel Brightness Level %s", "设置红色通道亮度等级为%s"},
    {"WBg", "Set Green Channel Brightness Level %s", "设置绿色通道亮度等级为%s"},
    {"WBb", "Set Blue Channel Brightness Level %s", "设置蓝色通道亮度等级为%s"},
    {"MFr", "Red Channel Factory Set PRNU Reference Level %s", "红色通道出厂设置PRNU参考等级为%s"},
    {"MFg", "Green Channel Factory Set PRNU Reference Level %s", "绿色通道出厂设置PRNU参考等级为%s"},
    {"MFb", "Blue Channel Factory Set PRNU Reference Level %s", "蓝色通道出厂设置PRNU参考等级为%s"},
    {"MUr", "Red Channel User1 Set PRNU Reference Level %s", "红色通道用户1设置PRNU参考等级为%s"},
    {"MUg", "Green Channel User1 Set PRNU Reference Level %s", "绿色通道用户1设置PRNU参考等级为%s"},
    {"MUb", "Blue Channel User1 Set PRNU Reference Level %s", "蓝色通道用户1设置PRNU参考等级为%s"},
    {"MVr", "Red Channel User2 Set PRNU Reference Level %s", "红色通道用户2设置PRNU参考等级为%s"},
    {"MVg", "Green Channel User2 Set PRNU Reference Level %s", "绿色通道用户2设置PRNU参考等级为%s"},
    {"MVb", "Blue Channel User2 Set PRNU Reference Level %s", "蓝色通道用户2设置PRNU参考等级为%s"},

    // Texts that differ between types sharing a key, or that carry the value
    // inside the text.
    {"ADBP", "Add Bad Pixel (%s) Into Camera", "添加坏点 (%s) 到相机"},
    {"ANGN", "Set Camera Analog Gain %s dB", "设置相机模拟增益为%sdB", "53"},
    {"BITS", "Set Data Format %sbit", "设置相机数据模式为%sbit"},
    {"CLNK", "Set Tap Number %sTap", "设置相机Tap个数为%sTap"},
    {"LRPS", "Set Linerate %s Hz", "设置行频为%sHz", "4-10,12"},
    {"LRPS", "Set Line Rate %s", "设置行频为%s"},
    {"RMBP", "Remove Bad Pixel (%s) From Camera", "从相机移除坏点 (%s) ", "33,48"},
    {"RMBP", "Remove Bad Pixel (%s) From Camera", "从相机移除坏点 (%s)"},
    {"SODR", "Set Strobe Output Duration %s us", "设置闪光灯输出的持续时间为%sus"},
    {"SOOS", "Set Strobe Output Offset %s us", "设置闪光灯输出偏置为%sus"},
    {"TBTD", "Set Burst Trigger Delay %s us", "设置突发触发延迟为%sus"},
    {"TEXP", "Set Exposure Time All Lines %s us", "设置所有线的曝光时间为%sus", "25"},
    {"TEXP", "Set Exposure Time All Lines %s us", "设置所有线的曝光时间%sus", "26-28"},
    {"TEXP", "Set Exposure Time %s us", "设置曝光时间为%sus", "3-24,29-30,33-48,60-61"},
    {"TEXP", "Set Exposure Time %s", "设置曝光时间为%s"},
    {"TFTD", "Set Frame Trigger Delay %s us", "设置帧触发延迟为%sus", "34-36,38-43,46-48"},
    {"TFTD", "Set Frame Trigger Delay %s", "设置帧触发延迟为%s"},
    {"TIOS", "Set Trigger Input Offset %s us", "设置触发输入偏置为%sus"},
    {"TPRD", "Set Line Period Time %s us", "设置行周期为%sus", "3-10"},
    {"TPRD", "Set Frame Period Time %s us", "设置帧周期为%sus", "33-47,60-61"},
    {"TPRD", "Set Frame Period %s", "设置帧周期为%s", "31-32,48-59"},
    {"TPRD", "Set Line Period Time %s us", "设置线周期为%sus"},
    {"TSOD", "Set Strobe to Exposure Delay Time %s us", "设置闪光灯曝光延迟时间 %s us", "16"},
    {"TSOD", "Set Strobe Output Delay %s us", "设置闪光灯输出延迟为%sus"},
    {"TSOW", "Set Strobe Output Width %s us", "设置闪光灯输出宽度为%sus"},
    {"TXP2", "Set Second Exposure Time %s us", "设置第二曝光时间为%sus"},
    {"WFFP", "Write Flat Field Correction Data (%s)", "写入平场矫正数据 (%s)"},
    {"WLUT", "Write Look Up Table (%s)", "写入查找表 (%s)"},
    {"AEMN", "Set Auto Exposure Minimum %s", "设置自动曝光最小值为%s"},
    {"AEMX", "Set Auto Exposure Maximum %s", "设置自动曝光最大值为%s"},
    {"AEXP", "Set Area Exposure Time %s", "设置区域曝光时间为%s"},
    {"APRD", "Set Area Frame Period %s", "设置区域帧周期为%s"},
    {"ITGD", "Set Integration Delay %s", "设置积分延迟为%s"},
    {"ITGW", "Set Integration Width %s", "设置积分宽度为%s"},
    {"TEX1", "Set Exposure Time1 %s", "设置曝光时间1为%s"},
    {"TEX2", "Set Exposure Time2 %s", "设置曝光时间2为%s"},
    {"FTDB", "Set Frame Trigger Debounce %s", "设置帧触发去抖时间为%s"},
    {"TGDP", "Set Trigger Debounce Period %s", "设置触发去抖周期为%s"},

    // Commands without a value.
    {"BPCL", "Clear Bad Pixel List", "清除坏点列表"},
    {"BPLT", "Read Bad Pixel List", "读取坏点列表"},
    {"BPSV", "Save Bad Pixel List", "保存坏点列表"},
    {"BRUN", "Run Software Burst Trigger", "执行软件突发触发"},
    {"DSCL", "Clear Dark Signal Correction Data", "清除暗场矫正数据"},
    {"DSCR", "Run Dark Signal Calibration", "执行暗场校正"},
    {"EFFC", "Erase Flat Field Data", "擦除平场数据"},
    {"FFLR", "Read Flat Field List", "读取平场列表"},
    {"INFO", "Read Camera Information", "读取相机信息"},
    {"LFFC", "Load Flat Field Data", "加载平场数据"},
    {"RFFP", "Read Flat Field Correction Data", "读取平场矫正数据"},
    {"RLUT", "Read Look Up Table", "读取查找表"},
    {"SVBU", "Save Backup Parameter", "保存备份参数"},
    {"TDSR", "Reset Time Division Strobe", "复位分时光源"},
    {"WRLT", "Save Look Up Table", "保存查找表"},

    // Gains and offsets.
    {"ADGN", "Set ADC Gain %s", "设置ADC增益为%s"},
    {"AGBE", "Set Blue Even Pixels Analog Gain %s", "设置蓝色偶数像素模拟增益为%s"},
    {"AGBO", "Set Blue Odd Pixels Analog Gain %s", "设置蓝色奇数像素模拟增益为%s"},
    {"AGGE", "Set Green Even Pixels Analog Gain %s", "设置绿色偶数像素模拟增益为%s"},
    {"AGGO", "Set Green Odd Pixels Analog Gain %s", "设置绿色奇数像素模拟增益为%s"},
    {"AGRE", "Set Red Even Pixels Analog Gain %s", "设置红色偶数像素模拟增益为%s"},
    {"AGRO", "Set Red Odd Pixels Analog Gain %s", "设置红色奇数像素模拟增益为%s"},
    {"AGWA", "Set White Channel Tap A Analog Gain %s", "设置白色通道TapA模拟增益为%s"},
    {"AGWB", "Set White Channel Tap B Analog Gain %s", "设置白色通道TapB模拟增益为%s"},
    {"AGWC", "Set White Channel Tap C Analog Gain %s", "设置白色通道TapC模拟增益为%s"},
    {"AGWD", "Set White Channel Tap D Analog Gain %s", "设置白色通道TapD模拟增益为%s"},
    {"AOBE", "Set Blue Even Pixels Analog Offset %s", "设置蓝色偶数像素模拟偏置为%s"},
    {"AOBO", "Set Blue Odd Pixels Analog Offset %s", "设置蓝色奇数像素模拟偏置为%s"},
    {"AOGE", "Set Green Even Pixels Analog Offset %s", "设置绿色偶数像素模拟偏置为%s"},
    {"AOGO", "Set Green Odd Pixels Analog Offset %s", "设置绿色奇数像素模拟偏置为%s"},
    {"AORE", "Set Red Even Pixels Analog Offset %s", "设置红色偶数像素模拟偏置为%s"},
    {"AORO", "Set Red Odd Pixels Analog Offset %s", "设置红色奇数像素模拟偏置为%s"},
    {"AOWA", "Set White Channel Tap A Analog Offset %s", "设置白色通道TapA模拟偏置为%s"},
    {"AOWB", "Set White Channel Tap B Analog Offset %s", "设置白色通道TapB模拟偏置为%s"},
    {"AOWC", "Set White Channel Tap C Analog Offset %s", "设置白色通道TapC模拟偏置为%s"},
    {"AOWD", "Set White Channel Tap D Analog Offset %s", "设置白色通道TapD模拟偏置为%s"},
    {"ANGB", "Set Blue Channel Analog Gain %s", "设置蓝色通道模拟增益为%s", "2,25"},
    {"ANGA", "Set Tap A Analog Gain %s", "设置TapA模拟增益为%s"},
    {"ANGB", "Set Tap B Analog Gain %s", "设置TapB模拟增益为%s"},
    {"ANGC", "Set Tap C Analog Gain %s", "设置TapC模拟增益为%s"},
    {"ANGD", "Set Tap D Analog Gain %s", "设置TapD模拟增益为%s"},
    {"ANGG", "Set Green Channel Analog Gain %s", "设置绿色通道模拟增益为%s"},
    {"ANGR", "Set Red Channel Analog Gain %s", "设置红色通道模拟增益为%s"},
    {"ANGW", "Set White Channel Analog Gain %s", "设置白色通道模拟增益为%s"},
    {"ANGN", "Set Camera Analog Gain %s", "设置相机模拟增益为%s"},
    {"ANOB", "Set Blue Channel Analog Offset %s", "设置蓝色通道模拟偏置为%s", "2"},
    {"ANOA", "Set Tap A Analog Offset %s", "设置TapA模拟偏置为%s"},
    {"ANOB", "Set Tap B Analog Offset %s", "设置TapB模拟偏置为%s"},
    {"ANOC", "Set Tap C Analog Offset %s", "设置TapC模拟偏置为%s"},
    {"ANOD", "Set Tap D Analog Offset %s", "设置TapD模拟偏置为%s"},
    {"ANOG", "Set Green Channel Analog Offset %s", "设置绿色通道模拟偏置为%s"},
    {"ANOR", "Set Red Channel Analog Offset %s", "设置红色通道模拟偏置为%s"},
    {"ANOW", "Set White Channel Analog Offset %s", "设置白色通道模拟偏置为%s"},
    {"ANOS", "Set Camera Analog Offset %s", "设置相机模拟偏置为%s"},
    {"ANSO", "Set Analog Signal Offset %s", "设置模拟信号偏置为%s"},
    {"DIGB", "Set Blue Channel Digital Gain %s", "设置蓝色通道数字增益为%s"},
    {"DIGG", "Set Green Channel Digital Gain %s", "设置绿色通道数字增益为%s"},
    {"DIGR", "Set Red Channel Digital Gain %s", "设置红色通道数字增益为%s"},
    {"DIGW", "Set White Channel Digital Gain %s", "设置白色通道数字增益为%s"},
    {"DIGN", "Set Digital Gain %s", "设置数字增益为%s"},
    {"DIOB", "Set Blue Channel Digital Offset %s", "设置蓝色通道数字偏置为%s"},
    {"DIOG", "Set Green Channel Digital Offset %s", "设置绿色通道数字偏置为%s"},
    {"DIOR", "Set Red Channel Digital Offset %s", "设置红色通道数字偏置为%s"},
    {"DIOW", "Set White Channel Digital Offset %s", "设置白色通道数字偏置为%s"},
    {"DIOS", "Set Digital Offset %s", "设置数字偏置为%s"},
    {"DOFF", "Set Dark Offset %s", "设置暗电平偏置为%s"},
    {"G1EV", "Set Group1 Even Pixels Gain %s", "设置第1组偶数像素增益为%s"},
    {"G1OD", "Set Group1 Odd Pixels Gain %s", "设置第1组奇数像素增益为%s"},
    {"G2EV", "Set Group2 Even Pixels Gain %s", "设置第2组偶数像素增益为%s"},
    {"G2OD", "Set Group2 Odd Pixels Gain %s", "设置第2组奇数像素增益为%s"},
    {"G3EV", "Set Group3 Even Pixels Gain %s", "设置第3组偶数像素增益为%s"},
    {"G3OD", "Set Group3 Odd Pixels Gain %s", "设置第3组奇数像素增益为%s"},
    {"G4EV", "Set Group4 Even Pixels Gain %s", "设置第4组偶数像素增益为%s"},
    {"G4OD", "Set Group4 Odd Pixels Gain %s", "设置第4组奇数像素增益为%s"},
    {"MLGN", "Set Multi Line Gain %s", "设置多线增益为%s"},
    {"PAGN", "Set PGA Gain %s", "设置PGA增益为%s"},
    {"TBGA", "Set Tap Balance Gain A %s", "设置Tap平衡增益A为%s"},
    {"TBGB", "Set Tap Balance Gain B %s", "设置Tap平衡增益B为%s"},
    {"TBGC", "Set Tap Balance Gain C %s", "设置Tap平衡增益C为%s"},
    {"TBGD", "Set Tap Balance Gain D %s", "设置Tap平衡增益D为%s"},
    {"TBOA", "Set Tap Balance Offset A %s", "设置Tap平衡偏置A为%s"},
    {"TBOB", "Set Tap Balance Offset B %s", "设置Tap平衡偏置B为%s"},
    {"TBOC", "Set Tap Balance Offset C %s", "设置Tap平衡偏置C为%s"},
    {"TBOD", "Set Tap Balance Offset D %s", "设置Tap平衡偏置D为%s"},
    {"LADC", "Set ADC Reference Level %s", "设置ADC参考电平为%s"},

    // References, colour, white balance.
    {"CREF", "Set Calibration Reference %s", "设置校准参考值为%s"},
    {"DFRF", "Set Dark Field Reference %s", "设置暗场参考值为%s"},
    {"DREF", "Set Digital Reference Level %s", "设置数字参考等级为%s"},
    {"REFB", "Set Blue Reference Level %s", "设置蓝色参考等级为%s"},
    {"REFC", "Set C Channel Reference Level %s", "设置C通道参考等级为%s"},
    {"REFG", "Set Green Reference Level %s", "设置绿色参考等级为%s"},
    {"REFM", "Set Mono Reference Level %s", "设置黑白参考等级为%s"},
    {"REFR", "Set Red Reference Level %s", "设置红色参考等级为%s"},
    {"WREF", "Set White Reference Level %s", "设置白色参考等级为%s"},
    {"CLBB", "Set Color Matrix BB %s", "设置颜色矩阵BB为%s"},
    {"CLBG", "Set Color Matrix BG %s", "设置颜色矩阵BG为%s"},
    {"CLBR", "Set Color Matrix BR %s", "设置颜色矩阵BR为%s"},
    {"CLGB", "Set Color Matrix GB %s", "设置颜色矩阵GB为%s"},
    {"CLGG", "Set Color Matrix GG %s", "设置颜色矩阵GG为%s"},
    {"CLGR", "Set Color Matrix GR %s", "设置颜色矩阵GR为%s"},
    {"CLRB", "Set Color Matrix RB %s", "设置颜色矩阵RB为%s"},
    {"CLRG", "Set Color Matrix RG %s", "设置颜色矩阵RG为%s"},
    {"CLRR", "Set Color Matrix RR %s", "设置颜色矩阵RR为%s"},
    {"SATT", "Set Saturation Level %s", "设置饱和度为%s"},
    {"CTST", "Set Contrast %s", "设置对比度为%s"},
    {"GAMA", "Set Gamma %s", "设置伽马为%s"},
    {"GAMB", "Set Blue Channel Gamma %s", "设置蓝色通道伽马为%s"},
    {"GAMG", "Set Green Channel Gamma %s", "设置绿色通道伽马为%s"},
    {"GAMR", "Set Red Channel Gamma %s", "设置红色通道伽马为%s"},
    {"PXCB", "Set Blue Parallax Correction %s", "设置蓝色视差矫正为%s"},
    {"PXCG", "Set Green Parallax Correction %s", "设置绿色视差矫正为%s"},
    {"PXCR", "Set Red Parallax Correction %s", "设置红色视差矫正为%s"},
    {"PXCF", "Set Parallax Correction Factor %s", "设置视差矫正系数为%s"},
    {"LSCF", "Set Spatial Correction Factor %s", "设置空间矫正系数为%s"},
    {"SPAP", "Set Sharpening Intensity %s", "设置锐化强度为%s"},
    {"DNOS", "Set Denoise Level %s", "设置降噪等级为%s"},
    {"WBBL", "Set White Balance Blue Level %s", "设置白平衡蓝色等级为%s"},
    {"WBGR", "Set White Balance Green Level %s", "设置白平衡绿色等级为%s"},
    {"WBRD", "Set White Balance Red Level %s", "设置白平衡红色等级为%s"},
    {"WBCC", "Set White Balance Column Count %s", "设置白平衡列数为%s"},
    {"WBCS", "Set White Balance Start Column %s", "设置白平衡起始列为%s"},
    {"WBG1", "Set White Balance Gain1 %s", "设置白平衡增益1为%s"},
    {"WBG2", "Set White Balance Gain2 %s", "设置白平衡增益2为%s"},
    {"WBPB", "Set Blue Pixel Gain %s", "设置蓝色像素增益为%s"},
    {"WBPG", "Set Green Pixel Gain %s", "设置绿色像素增益为%s"},
    {"WBPR", "Set Red Pixel Gain %s", "设置红色像素增益为%s"},
    {"WPBL", "Set Bayer Blue Gain %s", "设置Bayer蓝色增益为%s"},
    {"WPGB", "Set Bayer Green-Blue Gain %s", "设置Bayer绿蓝增益为%s"},
    {"WPGR", "Set Bayer Green-Red Gain %s", "设置Bayer绿红增益为%s"},
    {"WPRD", "Set Bayer Red Gain %s", "设置Bayer红色增益为%s"},
    {"WAIX", "Set White Balance Area Start %s", "设置白平衡区域起点为%s"},
    {"WBIX", "Set White Balance Index %s", "设置白平衡序号为%s"},

    // Regions of interest.
    {"A1CC", "Set AOI1 Column Count %s", "设置AOI1列数为%s"},
    {"A1CS", "Set AOI1 Start Column %s", "设置AOI1起始列为%s"},
    {"SETA", "Set AOI Parameter %s", "设置AOI参数为%s"},
    {"AERH", "Set Auto Exposure ROI Height %s", "设置自动曝光区域高度为%s"},
    {"AERW", "Set Auto Exposure ROI Width %s", "设置自动曝光区域宽度为%s"},
    {"AERX", "Set Auto Exposure ROI X Start %s", "设置自动曝光区域X起点为%s"},
    {"AERY", "Set Auto Exposure ROI Y Start %s", "设置自动曝光区域Y起点为%s"},
    {"ARCC", "Set Auto Exposure ROI Column Count %s", "设置自动曝光区域列数为%s"},
    {"ARCS", "Set Auto Exposure ROI Start Column %s", "设置自动曝光区域起始列为%s"},
    {"ARRC", "Set Auto Exposure ROI Row Count %s", "设置自动曝光区域行数为%s"},
    {"ARRS", "Set Auto Exposure ROI Start Row %s", "设置自动曝光区域起始行为%s"},
    {"R1CS", "Set ROI Window Start Column Address %s", "设置感兴趣区域列%s"},
    {"R1CC", "Set ROI Window Column Count %s", "设置感兴趣区域数列%s"},
    {"RICC", "Set ROI Column Count %s", "设置感兴趣区域列数为%s"},
    {"RICS", "Set ROI Start Column %s", "设置感兴趣区域起始列为%s"},
    {"RIRC", "Set ROI Row Count %s", "设置感兴趣区域行数为%s"},
    {"RIRS", "Set ROI Start Row %s", "设置感兴趣区域起始行为%s"},
    {"RIFT", "Set ROI Format %s", "设置感兴趣区域格式为%s"},
    {"ROIC", "Set ROI Count %s", "设置感兴趣区域个数为%s"},
    {"ROIN", "Set ROI Index %s", "设置感兴趣区域序号为%s"},
    {"ROIW", "Set ROI Width %s", "设置感兴趣区域宽度为%s"},
    {"ROIX", "Set ROI Start %s", "设置感兴趣区域起点为%s"},
    {"SROI", "Select ROI %s", "选择感兴趣区域%s"},

    // Exposure, triggers, strobes, HDR.
    {"AEVL", "Set Auto Exposure Reference Value %s", "设置自动曝光参考值为%s"},
    {"AGMN", "Set Auto Gain Minimum %s", "设置自动增益最小值为%s"},
    {"AGMX", "Set Auto Gain Maximum %s", "设置自动增益最大值为%s"},
    {"BCNT", "Set Burst Frame Count %s", "设置突发帧数为%s"},
    {"FCNT", "Set Frame Count %s", "设置帧数为%s"},
    {"TRFC", "Set Trigger Frame Count %s", "设置触发帧数为%s"},
    {"CCDB", "Set CC1 Debounce %s", "设置CC1去抖时间为%s"},
    {"IODB", "Set IO1 Debounce %s", "设置IO1去抖时间为%s"},
    {"FTDL", "Set Frame Trigger Delay Line %s", "设置帧触发延迟行数为%s"},
    {"FTDP", "Set Frame Trigger Debounce Period %s", "设置帧触发去抖周期为%s"},
    {"DLAY", "Set Line Delay %s", "设置线延迟为%s"},
    {"LDLY", "Set Line Delay %s", "设置线延迟为%s"},
    {"STED", "Set Strobe End Delay %s", "设置闪光灯结束延迟为%s"},
    {"HDRA", "Set HDR Knee Point1 Exposure %s", "设置HDR拐点1曝光为%s"},
    {"HDRB", "Set HDR Knee Point2 Exposure %s", "设置HDR拐点2曝光为%s"},
    {"HDRK", "Set HDR Factor %s", "设置HDR系数为%s"},
    {"HDRN", "Set HDR Count %s", "设置HDR次数为%s"},
    {"VEX1", "Set Voltage of Knee Point1 %s", "设置拐点1电压为%s"},
    {"VEX2", "Set Voltage of Knee Point2 %s", "设置拐点2电压为%s"},
    {"TDSI", "Set Time Division Strobe Index %s", "设置分时光源序号为%s"},
    {"TDSN", "Set Time Division Strobe Count %s", "设置分时光源个数为%s"},
    {"TDSO", "Set Time Division Strobe Sequence %s", "设置分时光源顺序为%s"},

    // Correction data, tables, the camera itself.
    {"BCPR", "Set Black Compensation %s", "设置黑电平补偿为%s"},
    {"FFCS", "Save Flat Field Data to Set %s", "保存平场数据到组%s"},
    {"FFCW", "Set Flat Field Target Value %s", "设置平场目标值为%s"},
    {"FFLT", "Select Flat Field Table %s", "选择平场表为%s"},
    {"SFFC", "Save Flat Field Data to User%s", "保存平场数据到用户%s"},
    {"SFFT", "Set Flat Field Target %s", "设置平场目标值为%s"},
    {"LPFW", "Set Low Pass Filter Width %s", "设置低通滤波宽度为%s"},
    {"LUTC", "Set Look Up Table Channel %s", "设置查找表通道为%s"},
    {"SLUT", "Select Look Up Table %s", "选择查找表%s"},
    {"EFAN", "Set Fan Speed %s", "设置风扇转速为%s"},
    {"TSET", "Set TEC Target Temperature %s", "设置制冷目标温度为%s"},
    {"STBU", "Set Startup Parameter Set %s", "设置启动参数集为%s"},
    {"URID", "Set User Defined ID %s", "设置用户自定义ID为%s"},
    {"BAUD", "Set Baud Rate %s", "设置波特率为%s"},
};

// Commands that choose one of a few values: the text of "stem=value" is the
// stem's prefix followed by the value's label (an empty prefix makes the label
// the whole text). Labels: "value|English|Chinese;..."; without labels the
// stem is a switch (0 disables, 1 enables the named setting); "#a-b" names the
// values a to b by their number.
struct Choice {
  // Matched whole and with case against the part of a family before "=", so "T" and "t" are
  // separate stems. The same word may also be a bare key among the key texts: LPFW has "LPFW=0"
  // here and a text with the width there, and a group that wants both lists "LPFW LPFW=".
  const char* stem;
  // Joined directly to the label, which is why a prefix for labelled values ends in a space. The
  // name of a switch has no such space, since it comes last: "Disable " and "Gamma Correction".
  const char* english;
  // Chinese needs no separating space: "设置TDI级数为" and the label "2" join to "设置TDI级数为2".
  const char* chinese;
  // Entries are split at ";" and their parts at "|", so a label cannot contain a semicolon. A
  // comma is allowed: the value "0,1" of FFCL gives the key "FFCL=0,1". Ranges in the groups refer
  // to the order of the entries, so a value inserted between two others also enters every range
  // that spans them.
  const char* labels = nullptr;
};

// One row per stem, since AddChoiceFamily uses the first row it finds and looks no further. A stem
// therefore has the same labels for all types that list it, and the types differ only in the range
// they take. Where a type needs other labels, as type 3 does for ANGN, its group leaves those
// values out and the model rows supply them.
const Choice kChoices[] = {
    // Camera type 1.
    {"C", "Set Data Mode ", "设置数据模式为",
     "0|Original|原始模式;1|Factory|出厂模式;2|User1|用户1模式;3|User2|用户2模式"},
    {"T", "Set Data Output ", "设置数据输出为", "0|Camera Data|相机数据模式;1|Test Pattern|测试模式"},
    {"t", "Set Exposure Mode ", "设置曝光模式为", "0|Free Run|自由运行模式;1|External Pulse|外部脉冲触发模式"},
    {"rev", "Set Scan Direction ", "设置扫描方向", "0|Forward|向前;1|Reverse|反向"},

    {"AEEN", "Set Auto Exposure ", "设置自动曝光为", "0|Off|关闭;1|Once|单次;2|Continuous|连续"},
    {"ANGN", "Set Camera Analog Gain ", "设置相机模拟增益为",
     "0|X1|X1;1|X2|X2;2|X3|X3;3|X4|X4;4|X5|X5;5|X6|X6;6|X7|X7;7|X8|X8"},
    {"AREA", "Area Mode", "区域模式"},
    {"AUGN", "Set Auto Gain ", "设置自动增益为", "0|Off|关闭;1|Once|单次;2|Continuous|连续"},
    {"AUTG", "Set Auto Strategy ", "设置自动策略为", "0|Gain Min|增益最小;1|Exposure Min|曝光最小"},
    {"BCAL", "Black Level Correction", "黑电平矫正"},
    {"BINN", "Set Binning Mode ", "设置合并模式为", "0|Off|关闭;1|2 Pixels|2像素;2|3 Pixels|3像素;4|4 Pixels|4像素"},
    {"BINX", "Set Horizontal Binning ", "设置水平合并为", "1|X1|X1;2|X2|X2"},
    {"BINY", "Set Vertical Binning ", "设置垂直合并为", "0|Off|关闭;1|X2|X2;2|X3|X3;4|X4|X4"},
    {"BITS", "Set Data Format ", "设置相机数据模式为", "0|8bit|8bit;1|10bit|10bit;8|8bit|8bit;10|10bit|10bit"},
    {"BMOD", "Set Burst Mode ", "设置突发模式为", "0|Non-Overlapped|非重叠;1|Overlapped|重叠"},
    {"BPCR", "Bad Pixel Correction", "坏点矫正"},
    {"BTPR", "Set Burst Trigger Polarity ", "设置突发触发极性为", "0|Rising|上升沿;1|Falling|下降沿"},
    {"BTSC", "Select Burst Trigger Source ", "选择突发触发源为", "0|CC1|CC1;1|CC2|CC2;2|IO1|IO1;3|Software|软件"},
    {"CIEN", "Color Interpolation", "颜色插值"},
    {"CLNK", "Set CamLink Mode ", "设置CamLink模式为",
     "0|Base|Base;1|Medium|Medium;2|Full|Full;3|Deca|Deca;4|Base 1X2|Base 1X2;5|Base 1X3|Base 1X3;"
     "6|Medium 1X4|Medium 1X4;7|Medium 2X2|Medium 2X2;8|Full 1X8|Full 1X8;9|Full 2X4|Full 2X4;"
     "10|Deca 1X10|Deca 1X10;11|80bit|80bit"},
    {"CLPR", "Set CamLink Protocol ", "设置CamLink协议为", "0|Standard|标准;1|Interleave|交错"},
    {"DCAL", "Set Dark Correction ", "设置暗场矫正为", "0|Disable|禁用;1|Factory|出厂;2|User|用户"},
    {"DFCL", "Dark Field Correction", "暗场矫正"},
    {"DMOD", "Set Data Mode ", "设置数据模式为",
     "0|Original|原始模式;1|Corrected|矫正模式;2|Test Pattern1|测试模式1;3|Test Pattern2|测试模式2"},
    {"DOFR", "Dark Offset Removal", "暗电平偏置去除"},
    {"DRCL", "Left Dark Reference Correction", "左侧暗参考矫正"},
    {"DRCR", "Right Dark Reference Correction", "右侧暗参考矫正"},
    {"DSNU", "DSNU Correction", "DSNU矫正"},
    {"EMOD", "Set Enhanced Mode ", "设置增强模式为", "0|High Speed|高速;1|Low Noise|低噪声"},
    {"ENLA", "Line Average", "线平均"},
    {"ENLT", "Look up Table", "查找表"},
    {"ENVF", "Vertical FPN Correction", "垂直FPN矫正"},
    {"ENVT", "Temperature Compensation", "温度补偿"},
    {"EPID", "Set Exposure Id ", "设置曝光序号为", "0|Exposure1|曝光1;1|Exposure2|曝光2"},
    {"FFCH", "Select Flat Field Channel ", "选择平场通道为", "0|All|全部;1|Red|红色;2|Green|绿色;3|Blue|蓝色"},
    {"FFCL", "Set Flat Field Correction ", "设置平场矫正为",
     "0|Off|关闭;1|On|开启;0,0|Table0 Off|表0关闭;0,1|Table0 On|表0开启;1,0|Table1 Off|表1关闭;"
     "1,1|Table1 On|表1开启;2,0|Table2 Off|表2关闭;2,1|Table2 On|表2开启;3,0|Table3 Off|表3关闭;"
     "3,1|Table3 On|表3开启;4,0|Table4 Off|表4关闭;4,1|Table4 On|表4开启;5,0|Table5 Off|表5关闭;"
     "5,1|Table5 On|表5开启;6,0|Table6 Off|表6关闭;6,1|Table6 On|表6开启;7,0|Table7 Off|表7关闭;"
     "7,1|Table7 On|表7开启;8,0|Table8 Off|表8关闭;8,1|Table8 On|表8开启;9,0|Table9 Off|表9关闭;"
     "9,1|Table9 On|表9开启;A,0|TableA Off|表A关闭;A,1|TableA On|表A开启;B,0|TableB Off|表B关闭;"
     "B,1|TableB On|表B开启;C,0|TableC Off|表C关闭;C,1|TableC On|表C开启;D,0|TableD Off|表D关闭;"
     "D,1|TableD On|表D开启;E,0|TableE Off|表E关闭;E,1|TableE On|表E开启;F,0|TableF Off|表F关闭;"
     "F,1|TableF On|表F开启"},
    {"FFCM", "Set Flat Field Calibration Mode ", "设置平场校正模式为", "0|Auto Adjust|自动调整;1|Adjust to DREF|调整到DREF"},
    {"FFCR", "", "", "0|Init Flat Field Calibration|初始化平场校正;1|Exec Flat Field Calibration|执行平场校正"},
    {"FFCT", "Set Flat Field Lamp Mode ", "设置平场光源模式为", "0|Lighting|常亮;1|Flashing|闪烁"},
    {"FFCX", "Set Flat Field Lamp ", "设置平场光源",
     "1,0|1 Off|1关闭;1,1|1 On|1开启;2,0|2 Off|2关闭;2,1|2 On|2开启;4,0|3 Off|3关闭;4,1|3 On|3开启;"
     "8,0|4 Off|4关闭;8,1|4 On|4开启"},
    {"FFLE", "Flat Field List", "平场列表"},
    {"FLIP", "Set Flip Image ", "设置图像翻转为", "0|None|不翻转;1|Flip-X|X翻转;2|Flip-Y|Y翻转;3|Flip-XY|XY翻转"},
    {"FLPX", "Flip X", "X翻转"},
    {"FLPY", "Flip Y", "Y翻转"},
    {"FMOD", "Set Frame Mode ", "设置帧模式为", "0|Normal|正常;1|Burst|突发"},
    {"FSYN", "Set Sync Mode ", "设置同步模式为",
     "0|Free Run|自由运行;1|External Pulse|外部脉冲触发;2|External PWM|外部脉宽调制触发;3|Software|软件触发"},
    {"FTDL", "Set Frame Trigger Delay Mode ", "设置帧触发延迟模式为", "0|Internal Control|内部控制;1|External Control|外部控制"},
    {"FTPR", "Set Frame Trigger Polarity ", "设置帧触发极性为", "0|Rising|上升沿;1|Falling|下降沿"},
    {"FTSC", "Select Frame Trigger Source ", "选择帧触发源为", "0|CC1|CC1;1|CC2|CC2;2|IO1|IO1;3|Software|软件"},
    {"FTTG", "Fast Trigger", "快速触发"},
    {"FTTH", "Set Trigger Input Level ", "设置触发输入电平为", "0|Low|低;1|High|高"},
    {"GOTA", "", "", "1|Read Flat Field Correction Data|读取平场矫正数据"},
    {"HDIR", "Set Horizontal Scan Direction ", "设置水平扫描方向为", "0|Left to Right|从左到右;1|Right to Left|从右到左"},
    {"HDMD", "Set HDR Mode ", "设置HDR模式为", "0|Off|关闭;1|Mode1|模式1;2|Mode2|模式2"},
    {"HFPN", "Horizontal FPN Correction", "水平FPN矫正"},
    {"HMOD", "High Speed Mode", "高速模式"},
    {"IMCE", "Image Output Control", "图像输出控制"},
    {"IMCS", "Select Image Output ", "选择图像输出为", "0|All|全部;1|Red|红色;2|Green|绿色;3|Blue|蓝色;4|Mono|黑白"},
    {"INVT", "Invert Image", "图像反转"},
    {"LAMP", "Select Lamp ", "选择光源为", "0|Lamp1|光源1;1|Lamp2|光源2"},
    {"LMOD", "Select Line Mode ", "选择线模式为", "0|Average|均值;1|Sum|总和;2|Line1|线1;3|Lin2|线2"},
    {"LOUT", "Set Line Output Mode ", "设置线输出模式为", "0|Detached|分离;1|Combined|合并"},
    {"LPFW", "", "", "0|Disable LP Filter|禁用低通滤波"},
    {"LRCL", "Set Line Rate Control ", "设置行频控制为", "0|Internal|内部;1|External|外部;2|Auto|自动"},
    {"LSCR", "Spatial Correction", "空间矫正"},
    {"LTSC", "Select Line Trigger Source ", "选择线触发源为", "2|CC1|CC1;3|General Input1|通用输入1;4|General Input2|通用输入2"},
    {"MDFT", "Noise Filter", "噪声滤波"},
    {"MEXP", "Double Exposure", "双曝光"},
    {"MLEN", "Multi Line Mode", "多线模式"},
    {"MLGN", "Set Multi Line Gain ", "设置多线增益为",
     "0|One Line|一线;1|Two Line|两线;2|Three Line|三线;3|Four Line|四线;4|Auto|自动"},
    {"MODE", "Set Sensor Mode ", "设置传感器模式为", "0|Normal|正常;1|HDR|高动态范围;2|High Speed|高速"},
    {"PAGN", "Set PGA Gain ", "设置PGA增益为", "#0-7"},
    {"PCCR", "Parallax Correction", "视差矫正"},
    {"PCLK", "Set CamLink Pixel Clock ", "设置像素时钟为",
     "0|85MHz|85MHz;1|70MHz|70MHz;2|60MHz|60MHz;3|80.5MHz|80.5MHz;4|75MHz|75MHz"},
    {"PRNU", "PRNU Correction", "PRNU矫正"},
    {"PXGN", "Pixel Gain", "像素增益"},
    {"RBMD", "Set RB Channel Mode ", "设置RB通道模式为", "0|Default|默认;1|Reverse|反转"},
    {"SAOI", "AOI", "AOI"},
    {"SAVA", "", "", "1|Save Flat Field Data to Area A|保存平场数据到A区"},
    {"SAVB", "", "", "1|Save Flat Field Data to Area B|保存平场数据到B区"},
    {"SCLR", "Set Color Pattern ", "设置颜色模式为", "0|Mono Pattern|黑白模式;1|Color Pattern|彩色模式;2|Raw|原始"},
    {"SDET", "Set TDI Stages ", "设置TDI级数为", "2|2|2;3|3|3;4|4|4"},
    {"SDIT", "Time Delay Integration", "时间延迟积分"},
    {"SDRV", "Set Vertical Scan Direction ", "设置垂直扫描方向为", "0|Top to Bottom|从上到下;1|Bottom to Top|从下到上"},
    {"SDWM", "Set TDI Working Mode ", "设置TDI工作模式为", "0|Single|单路;1|Dual|双路"},
    {"SFFP", "", "", "1|Save Flat Field Correction Data|保存平场矫正数据"},
    {"SGAM", "Gamma Correction", "伽马矫正"},
    {"SHDR", "Sensor HDR Mode", "传感器HDR模式"},
    {"SLUT", "Select Look Up Table ", "选择查找表为", "0|Gamma|伽马;1|User|用户"},
    {"SMOD", "Set SUM Mode ", "设置求和模式为", "0|Single|单线;1|Dual|双线"},
    {"SNBM", "Sensor Binning", "传感器合并"},
    {"SOEN", "Strobe Output", "闪光灯输出"},
    {"SOMD", "Set Strobe Output Mode ", "设置闪光灯输出模式为", "0|Cover|覆盖;1|Overlap|重叠"},
    {"SOPR", "Set Strobe Output Polarity ", "设置闪光灯输出极性为", "0|Positive|正;1|Negative|负"},
    {"SOPU", "Set Strobe Output Pull-Up ", "设置闪光灯输出上拉为", "0|Internal 3.3V|内部3.3V;1|External 5~24V|外部5~24V"},
    {"SOTP", "Set Overlapped Mode ", "设置重叠模式为", "0|Off|关闭;1|On|开启"},
    {"SROI", "ROI", "感兴趣区域"},
    {"SSUB", "Set Subsampling Mode ", "设置抽样模式为", "0|Off|关闭;1|X2|X2;2|X4|X4"},
    {"STPP", "Set Strobe Pull-Up ", "设置闪光灯上拉为", "0|External3.3-5V|外部3.3-5V;1|Internal3.3V|内部3.3V"},
    {"STSE", "Set Strobe Signal ", "设置闪光灯信号为", "0|IntegrationSignal|积分信号;1|SameAsExposure|与曝光相同"},
    {"STYP", "Set Strobe Type ", "设置闪光灯类型为", "0|Wide|宽;1|Narrow|窄"},
    {"SUBS", "Subsampling", "抽样"},
    {"SXP2", "Second Exposure", "第二曝光"},
    {"SYNC", "Set Sync Mode ", "设置同步模式为",
     "0|Free Run|自由运行;1|External Pulse|外部脉冲触发;2|External PWM|外部脉宽调制触发;"
     "3|External Pulse High|外部脉冲高电平;4|External Pulse Low|外部脉冲低电平;5|Software|软件触发"},
    {"TBCL", "Tap Balance Calibration", "Tap平衡校准"},
    {"TBCR", "Tap Balance Correction", "Tap平衡矫正"},
    {"TCCL", "Tap Color Calibration", "Tap颜色校准"},
    {"TDIV", "Set TDIV Mode ", "设置分时模式为", "0|Off|关闭;1|Mode1|模式1;2|Mode2|模式2"},
    {"TGCL", "Tap Gain Calibration", "Tap增益校准"},
    {"TIPR", "Set Trigger Input Polarity ", "设置触发输入极性为", "0|Rising|上升沿;1|Falling|下降沿"},
    {"TISC", "Select Trigger Input Source ", "选择触发输入源为", "0|CC1|CC1;1|IO1|IO1"},
    {"TMAX", "Maximum Exposure", "最大曝光"},
    {"TMOD", "Set TDI Mode ", "设置TDI模式为", "0|Single|单路;1|Dual|双路;2|Quad|四路"},
    {"TOCL", "Tap Offset Calibration", "Tap偏置校准"},
    {"TRSC", "Select Line Trigger Source ", "选择线触发源为", "0|CC1|CC1;1|CC2|CC2;2|CC3|CC3;3|CC4|CC4"},
    {"TWCL", "Tap White Calibration", "Tap白色校准"},
    {"VBIN", "Set Vertical Binning Mode ", "设置垂直合并模式为", "0|Off|关闭;1|2 Lines|2线;3|4 Lines|4线"},
    {"VCLB", "VFPN Calibration", "VFPN校准"},
    {"VDIR", "Set Vertical Scan Direction ", "设置垂直扫描方向为", "0|Top to Bottom|从上到下;1|Bottom to Top|从下到上"},
    {"VEXT", "Set Vertical Control ", "设置垂直控制为", "0|Internal|内部;1|External|外部;2|Auto|自动"},
    {"WBCL", "White Balance Calibration", "白平衡校准"},
    {"WBCR", "Set White Balance Correction ", "设置白平衡矫正为", "0|Off|关闭;1|Once|单次;2|Continuous|连续"},
    {"WBEN", "White Balance", "白平衡"},
    {"WCAL", "White Calibration", "白校准"},
    {"WCCL", "White Balance Color Calibration", "白平衡颜色校准"},
    {"WWCL", "White Balance White Calibration", "白平衡白色校准"},
    {"ZMOD", "Set Zone Mode ", "设置区域模式为", "#0-15"},
};

// Camera types with the same entries, and the key families of their own
// entries: a bare key, "STEM=" for every value of the stem, or "STEM=a..b" for
// the values from a to b in the stem's order. The line modes and pixel clocks
// of the line-scan types, the first two pixel clocks of types 34 to 36 and
// type 3's analog gains come from the model rows.
struct Group {
  // Same list form as in the key texts. Types with identical entries share a row, for example
  // "18,21,23". To give one of them other entries, take its number out of the shared list and put
  // it in a row of its own.
  const char* types;
  // Split at spaces while the dictionary is built. The literal pieces of a row are joined with
  // nothing between them, so a piece that is followed by another ends in a space. Without it the
  // last family of one piece and the first of the next would merge into a word that names neither,
  // and the entries of both would be missing.
  const char* families;
};

// The lists do not overlap: each type from 1 to 61 stands in exactly one row, and the search stops
// at the first row that fits, so a number added to a second row would have no effect there. A
// range follows the order of the choice table and not arithmetic: "BITS=8..10" means the entries 8
// and 10, which are neighbours there, and "BITS=0..1" the two entries before them.
const Group kGroups[] = {
    {"1",
     "C= d gbfe gbfo ggfe ggfo grfe grfo i inf L l MFb MFg MFr MUb MUg MUr MVb MVg MVr obfe obfo ogfe "
     "ogfo orfe orfo rev= sta T= t= W w WB WBb WBg WBr z"},
    {"2",
     "AGBE AGBO AGGE AGGO AGRE AGRO AGWA AGWB AGWC AGWD ANGB ANGG ANGN ANGR ANGW ANOB ANOG ANOR ANOS "
     "ANOW AOBE AOBO AOGE AOGO AORE AORO AOWA AOWB AOWC AOWD BAUD CLNK=0..1 CREF DCAL=0..1 DIGB DIGG "
     "DIGN DIGR DIGW DIOB DIOG DIOR DIOS DIOW DMOD=0..2 DREF GAMA GAMB GAMG GAMR HDIR= PRNU= SYNC=0..2 "
     "TCCL= TPRD TWCL= VDIR= VEXT=0..1 WCCL= WREF WWCL="},
    {"3",
     "ADBP ANOS BAUD BPCL BPCR= BPLT BPSV CLNK=0..1 CLPR= CTST DIGN DIOS DMOD=0..3 DSCL DSCR DSNU= "
     "ENLT= ENVF= ENVT= FFCL=0..1 FFCR= FSYN=0..2 FTPR= FTSC= HDIR= LADC LDLY LMOD=0..3 PCLK= RFFP "
     "RICC RICS RLUT RMBP SFFP= SROI= TEXP TFTD TGDP TMAX= TPRD TSET VDIR= VEXT= WFFP WLUT ZMOD=0..7"},
    {"4",
     "ADBP AEXP ANGN=0..3 ANOS APRD AREA= BAUD BINN=0..2 BINX= BINY= BITS BPCL BPCR= BPLT BPSV CIEN= "
     "CLBB CLBG CLBR CLGB CLGG CLGR CLNK CLPR= CLRB CLRG CLRR DIGN DIOS DMOD=0..3 DNOS DRCL= DRCR= "
     "DREF FFCH=0..2 FFCL=0..1 FFCM= FFCR= FFCS FFCW FTDL= FTDP FTPR= FTSC= HDIR= IMCE= IMCS=0..3 LPFW "
     "LPFW= LRCL= LRPS LUTC MLEN= MLGN=0..3 PAGN=0..3 PCCR= PCLK=0..3 PXCB PXCG PXCR PXGN= REFB REFG REFR "
     "RICC RICS RIFT RLUT RMBP ROIC ROIN ROIW ROIX SATT SCLR= SLUT= SOPR= SOPU= SROI= SYNC=0..2 TDSI "
     "TDSN TDSO TDSR TEXP TMAX= TPRD VDIR= VEXT= WBBL WBCC WBCL= WBCR= WBCS WBEN= WBG1 WBG2 WBGR WBRD "
     "WLUT"},
    {"5",
     "ADBP AEXP ANGN=0..3 ANOS APRD AREA= BAUD BINN= BINX= BINY=0..2 BITS BPCL BPCR= BPLT BPSV CIEN= "
     "CLBB CLBG CLBR CLGB CLGG CLGR CLNK CLPR= CLRB CLRG CLRR DIGN DIOS DMOD=0..3 DNOS DRCL= DRCR= "
     "DREF FFCH= FFCL=0..1 FFCM= FFCR= FFCS FFCW FTDL= FTDP FTPR= FTSC= HDIR= IMCE= IMCS= LPFW LPFW= "
     "LRCL=0..1 LRPS LUTC MLEN= MLGN=0..3 PAGN=0..3 PCCR= PCLK= PXCB PXCG PXCR PXGN= REFB REFG REFR "
     "RICC RICS RIFT RLUT RMBP ROIC ROIN ROIW ROIX SATT SCLR=0..1 SLUT= SOPR= SOPU= SROI= SYNC=0..2 "
     "TDSI TDSN TDSO TDSR TEXP TMAX= TPRD VDIR= VEXT= WBBL WBCC WBCL= WBCR= WBCS WBEN= WBG1 WBG2 WBGR "
     "WBRD WLUT"},
    {"6,8",
     "ADBP AEXP ANGN=0..3 ANOS APRD AREA= BAUD BINN=0..2 BINX= BINY=0..2 BITS BPCL BPCR= BPLT BPSV "
     "CIEN= CLBB CLBG CLBR CLGB CLGG CLGR CLNK CLPR= CLRB CLRG CLRR DIGN DIOS DMOD=0..3 DNOS DRCL= "
     "DRCR= DREF FFCH=0..2 FFCL=0..1 FFCM= FFCR= FFCS FFCW FTDL= FTDP FTPR= FTSC= HDIR= IMCE= "
     "IMCS=0..3 LPFW LPFW= LRCL=0..1 LRPS LUTC MLEN= MLGN=0..3 PAGN=0..3 PCCR= PCLK= PXCB PXCG PXCR "
     "PXGN= REFB REFG REFR RICC RICS RIFT RLUT RMBP ROIC ROIN ROIW ROIX SATT SCLR=0..1 SLUT= SOPR= "
     "SOPU= SROI= SYNC=0..2 TDSI TDSN TDSO TDSR TEXP TMAX= TPRD VDIR= VEXT= WBBL WBCC WBCL= WBCR= WBCS "
     "WBEN= WBG1 WBG2 WBGR WBRD WLUT"},
    {"7,9",
     "ADBP AEXP ANGN=0..3 ANOS APRD AREA= BAUD BINN=0..2 BINX= BINY=0..2 BITS BPCL BPCR= BPLT BPSV "
     "CIEN= CLBB CLBG CLBR CLGB CLGG CLGR CLNK CLPR= CLRB CLRG CLRR DIGN DIOS DMOD=0..3 DNOS DRCL= "
     "DRCR= DREF FFCH=0..2 FFCL=0..1 FFCM= FFCR= FFCS FFCW FTDL= FTDP FTPR= FTSC= HDIR= IMCE= "
     "IMCS=0..3 LPFW LPFW= LRCL=0..1 LRPS LUTC MLEN= MLGN=0..3 PAGN=0..3 PCCR= PCLK= PXCB PXCG PXCR "
     "PXGN= REFB REFG REFR RICC RICS RIFT RLUT RMBP ROIC ROIN ROIW ROIX SATT SCLR=0..1 SLUT= SOPR= "
     "SOPU= SROI= SYNC=0..2 TDSI TDSN TDSO TDSR TEXP TMAX= TPRD VDIR= VEXT= WBBL WBCC WBCL= WBCR=0..1 "
     "WBCS WBEN= WBG1 WBG2 WBGR WBRD WLUT"},
    {"10",
     "ADBP AEXP ANGN=0..3 ANOS APRD AREA= BAUD BINN=0..2 BINX= BINY=0..2 BITS BPCL BPCR= BPLT BPSV "
     "CIEN= CLBB CLBG CLBR CLGB CLGG CLGR CLNK CLPR= CLRB CLRG CLRR DIGN DIOS DMOD=0..3 DNOS DRCL= "
     "DRCR= DREF FFCH=0..2 FFCL=0..1 FFCM= FFCR= FFCS FFCW FTDL= FTDP FTPR= FTSC= HDIR= IMCE= "
     "IMCS=0..2 LPFW LPFW= LRCL=0..1 LRPS LUTC MLEN= MLGN MLGN=0..3 PAGN=0..3 PCCR= PCLK= PXCB PXCG "
     "PXCR PXGN= REFB REFG REFR RICC RICS RIFT RLUT RMBP ROIC ROIN ROIW ROIX SATT SCLR=0..1 SLUT= "
     "SOPR= SOPU= SROI= SYNC=0..2 TDSI TDSN TDSO TDSR TEXP TMAX= TPRD VDIR= VEXT= WBBL WBCC WBCL= "
     "WBCR=0..1 WBCS WBEN= WBG1 WBG2 WBGR WBRD WLUT"},
    {"11,17,19-20,22,24",
     "ANGN BAUD BINN=0..2 CLNK=0..2 DIGN DIOS DMOD=0..3 DOFF DREF EMOD= ENLT= EPID= FFCL=0..1 FFCM= "
     "FFCR= FFCS FFCW GAMA HDIR= HMOD= LDLY LPFW LPFW= LRPS LSCF LSCR= LTSC= MEXP= MLGN= PAGN=0..3 "
     "PXCF REFM RICC RICS RLUT SDET= SDIT= SDRV= SDWM= SLUT SPAP SROI= SYNC=0..2 TEXP TMAX= TPRD TRSC= "
     "VDIR= VEXT= WLUT ZMOD=0..9"},
    {"12",
     "A1CC A1CS ANGN ANOS BAUD BCAL= BCPR BINN=0..2 CLNK=0..1 DCAL= DIGN DIOS DMOD=0..3 DREF DSNU= "
     "FFCM= FFCR= FFCS FFCW GOTA= HDIR= INFO LPFW LPFW= LRPS MDFT= PAGN=0..3 PCLK= PRNU= RLUT SAOI= "
     "SETA SLUT= SYNC=0..2 TDSI TDSN TDSO TDSR TEXP TPRD URID VBIN=0..1 WLUT"},
    {"13-14",
     "ANSO BAUD BINN=0..2 CLBB CLBG CLBR CLGB CLGG CLGR CLNK=0..2 CLRB CLRG CLRR DIGN DIOS DMOD=0..3 "
     "EFFC EMOD= ENLA= EPID= FFCL= FFCM= FFCR= FFCS FFCW HDIR= LDLY LFFC LPFW LPFW= LSCF LSCR= MEXP= "
     "PAGN=0..3 PCLK= PXCF RBMD= REFB REFC REFG REFR RICC RICS SAVA= SAVB= SCLR= SFFC SROI= SYNC=0..2 "
     "TEXP TMAX= TPRD TRSC= URID VDIR= VEXT= WAIX WBCL= WBCR= WBIX WBPB WBPG WBPR ZMOD=0..9"},
    {"15",
     "ANGN BAUD BINN=0..2 CLNK=0..2 DIGN DIOS DMOD=0..3 DOFF DREF EMOD= ENLT= EPID= FFCL=0..1 FFCM= "
     "FFCR= FFCS FFCW GAMA HDIR= HMOD= LDLY LPFW LPFW= LRPS LSCF LSCR= LTSC= MEXP= MLGN= PAGN=0..3 "
     "PXCF REFM RICC RICS RLUT SDET= SDIT= SDRV= SDWM= SLUT SPAP SROI= SYNC=0..2 TEXP TMAX= TPRD TRSC= "
     "VDIR= VEXT= WLUT ZMOD=0..10"},
    {"16",
     "BAUD BINN=0..2 CLNK=0..2 DIGN DIOS DMOD=0..3 DREF ENLT= FFCL=0..1 FFCM= FFCR= FFCS FFCT= FFCW "
     "FFCX= G1EV G1OD G2EV G2OD G3EV G3OD G4EV G4OD HDIR= LAMP= LOUT= LPFW LPFW= LSCF LSCR= MLGN= "
     "PAGN=0..3 RICC RICS RLUT SLUT SROI= SYNC=0..2 TDIV= TEXP TMAX= TPRD TSOD VDIR= VEXT= WLUT "
     "ZMOD=0..10"},
    {"18,21,23",
     "ANGN BAUD BINN=0..2 CLBB CLBG CLBR CLGB CLGG CLGR CLNK= CLRB CLRG CLRR DIGN DIOS DMOD=0..3 DOFF "
     "DREF EMOD= ENLT= EPID= FFCL=0..1 FFCM= FFCR= FFCS FFCW GAMA HDIR= HMOD= LDLY LPFW LPFW= LRPS "
     "LSCF LSCR= LTSC= MEXP= MLGN= PAGN=0..6 PXCF RBMD= REFB REFC REFG REFM REFR RICC RICS RLUT SCLR= "
     "SDET= SDIT= SDRV= SDWM= SLUT SPAP SROI= SYNC= TEXP TMAX= TPRD TRSC= VDIR= VEXT= WBCL= WBCR= WBPB "
     "WBPG WBPR WLUT ZMOD="},
    {"25",
     "ADGN ANGB ANGG ANGR BAUD CLNK=0..1 DCAL=0..1 DIGN DIOS DLAY DMOD=0..3 HDIR= PAGN=0..3 PRNU= "
     "SYNC=0..2 TEXP TPRD WBCR= WBPB WBPG WBPR WCAL="},
    {"26",
     "ADGN BAUD CLNK=0..2 DCAL= DIGN DIOS DMOD=0..3 DREF HDIR= LMOD=0..3 PAGN=0..5 PRNU= SMOD= "
     "SYNC=0..2 TEXP TMAX= TMOD= TPRD VDIR= VEXT="},
    {"27",
     "BAUD CLNK=0..2 DIGN DIOS DMOD=0..3 DREF FFCL=0..1 FFCM= FFCR= HDIR= LPFW LPFW= PAGN= SMOD= "
     "SYNC=0..2 TEXP TMAX= TMOD= TPRD VDIR= VEXT="},
    {"28",
     "ANSO BAUD CLNK=0..3 DIGN DIOS DMOD=0..3 DREF FFCL= FFCM= FFCR= FFCS FFCW HDIR= LPFW LPFW= "
     "PAGN=0..3 SYNC=0..2 TEXP TMAX= TPRD VDIR= VEXT= WBCL= WBCR= WBPB WBPG WBPR"},
    {"29-30",
     "A1CC A1CS ADGN ANGN ANOS BAUD BCAL= BINN=0..2 CLNK=0..5 DCAL= DIGN DIOS DMOD=0..3 DREF DSNU= "
     "EPID= FFCM= FFCR= FFCS FFCW GOTA= HDIR= INFO LPFW LPFW= MEXP= PAGN=0..3 PCLK= PRNU= RLUT SAOI= "
     "SETA SLUT= STBU SVBU SXP2= SYNC=0..2 TEXP TPRD TRSC= TXP2 VBIN= WLUT"},
    {"31-32",
     "ADBP ANGN=0..4 ANOS BAUD BPCR= BPLT CLNK=0..2 DFCL= DFRF DIGN DIOS DMOD=0..3 DOFF DOFR= EFAN "
     "ENLT= ENVF= ENVT= FFCL=0..1 FFCR= FFLE= FFLR FFLT FLPX= FLPY= FMOD= FSYN=0..2 FTPR= FTSC= GAMA "
     "HDIR= HFPN= MODE= PAGN PCLK= RFFP RICC RICS RIRC RIRS RLUT RMBP SFFP= SFFT SLUT SOPR= SOTP= "
     "SROI= STYP= TEXP TFTD TPRD TSET VDIR= WBCL= WBCR= WBPB WBPG WBPR WFFP WLUT WRLT"},
    {"33",
     "ADBP ANGA ANGB ANGC ANGD ANGN ANOA ANOB ANOC ANOD ANOS BAUD BINN=0..2 BPCR= BPLT CLNK=0..1 DIGN "
     "DIOS DMOD=0..3 FFCL=0..1 FFCR= FLIP= INVT= RFFP RICC RICS RIRC RIRS RLUT RMBP SLUT= SODR SOOS "
     "SOPR= SROI= SYNC=0..2 TBCL= TBCR= TBGA TBGB TBGC TBGD TEXP TIOS TIPR= TISC= TPRD WFFP WLUT"},
    {"34-36",
     "ADBP ANGA ANGB ANGC ANGD ANGN ANOA ANOB ANOC ANOD ANOS BAUD BINN=0..1 BPCR= BPLT BRUN BTPR= "
     "BTSC=0..1 CLNK=0..1 DIGN DIOS DMOD=0..3 ENVT= FCNT FFCL=0..1 FFCR= FLIP=0..1 FMOD= FSYN=0..2 "
     "FTPR= FTSC= INVT= PCLK=2..4 RFFP RICC RICS RIRC RIRS RLUT RMBP SLUT= SOPR= SROI= TBCR= TBGA TBGB "
     "TBGC TBGD TBOA TBOB TBOC TBOD TBTD TEXP TFTD TGCL= TOCL= TPRD TSET TSOD TSOW WBCL= WBCR= WBPB "
     "WBPG WBPR WFFP WLUT"},
    {"37",
     "ADBP ANGN= ANOS BAUD BPCR= BPLT CLNK=0..2 DIGN DIOS DMOD=0..3 FFCL=0..1 FFCR= PCLK= RFFP RICC "
     "RICS RIRC RIRS RLUT RMBP SLUT= SODR SOOS SOPR= SROI= SYNC=0..2 TEXP TIOS TIPR= TISC= TPRD WFFP "
     "WLUT"},
    {"38-39",
     "ADBP ANOS BAUD BINN=0..2 BPCR= BPLT BRUN BTPR= BTSC= CLNK=0..2 DIGN DIOS DMOD=0..3 FCNT "
     "FFCL=0..1 FFCR= FLIP= FMOD= FSYN= FTPR= FTSC= PAGN=0..3 PCLK= RFFP RICC RICS RIRC RIRS RLUT RMBP "
     "SFFP= SLUT= SOPR= SROI= SUBS= TBTD TEXP TFTD TPRD TSOD TSOW WBCL= WBCR= WBPB WBPG WBPR WFFP WLUT"},
    {"40-41",
     "ADBP AEEN= AEMN AEMX AEVL AGMN AGMX ARCC ARCS ARRC ARRS AUGN= AUTG= BAUD BINN=0..2 BPCR= BPLT "
     "BRUN BTPR= BTSC= CCDB CLNK=0..2 DIGN DIOS DMOD=0..3 FCNT FFCL=0..1 FFCR= FLIP= FMOD= FSYN= FTPR= "
     "FTSC= FTTG= FTTH= HDMD= IODB ITGD ITGW PAGN= PCLK= R1CC R1CS R1RC R1RS R2RC R2RS R3RC R3RS R4RC "
     "R4RS R5RC R5RS R6RC R6RS R7RC R7RS R8RC R8RS RFFP RLUT RMBP SFFP= SLUT= SNBM= SOPR= SROI SROI= "
     "STED STPP= STSE= SUBS= TBTD TEX1 TEX2 TEXP TFTD TPRD TRFC TSOD TSOW VEX1 VEX2 WBCL= WBCR= WBPB "
     "WBPG WBPR WFFP WLUT WPBL WPGB WPGR WPRD"},
    {"42-43",
     "ADBP AEEN= AEMN AEMX AEVL AGMN AGMX ARCC ARCS ARRC ARRS AUGN= AUTG= BAUD BINN=0..2 BPCR= BPLT "
     "BRUN BTPR= BTSC= CCDB CLNK=0..5 DIGN DIOS DMOD=0..3 FCNT FFCL=0..1 FFCR= FLIP= FMOD= FSYN= FTPR= "
     "FTSC= FTTG= FTTH= HDMD= IODB ITGD ITGW PAGN= PCLK= R1CC R1CS R1RC R1RS R2RC R2RS R3RC R3RS R4RC "
     "R4RS R5RC R5RS R6RC R6RS R7RC R7RS R8RC R8RS RFFP RLUT RMBP SFFP= SLUT= SNBM= SOPR= SROI SROI= "
     "STED STPP= STSE= SUBS= TBTD TEX1 TEX2 TEXP TFTD TPRD TRFC TSOD TSOW VEX1 VEX2 WBCL= WBCR= WBPB "
     "WBPG WBPR WFFP WLUT WPBL WPGB WPGR WPRD"},
    {"44-45",
     "ADBP AEEN= AEMN AEMX AERH AERW AERX AERY AEVL ANGN ANOS BAUD BCAL= BINN=0..1 BITS BPCL BPCR= "
     "BPLT BPSV CLNK DIGN DIOS DMOD=0..3 FFCL=0..1 FFCR= FSYN=0..1 FTPR= FTSC=0..1 HDRA HDRB HDRK HDRN "
     "PCLK= RFFP RICC RICS RIRC RIRS RLUT RMBP SFFP= SHDR= SLUT= SOEN= SOPR= SROI= SSUB= TEXP TPRD "
     "WBCL= WBCR=0..1 WBPB WBPG WBPR WFFP WLUT"},
    {"46-47",
     "ADBP AEEN= AEMN AEMX AEVL AGMN AGMX ANOS ARCC ARCS ARRC ARRS AUGN= AUTG= BAUD BINN=0..2 BPCR= "
     "BPLT BRUN BTPR= BTSC= CCDB CLNK=0..5 DIGN DIOS DMOD=0..3 FCNT FFCL=0..1 FFCR= FLIP= FMOD= FSYN= "
     "FTPR= FTSC= FTTG= FTTH= GAMA HDMD= IODB ITGD ITGW PAGN PCLK= R1CC R1CS R1RC R1RS R2RC R2RS R3RC "
     "R3RS R4RC R4RS R5RC R5RS R6RC R6RS R7RC R7RS R8RC R8RS RFFP RLUT RMBP SFFP= SGAM= SLUT= SNBM= "
     "SOPR= SROI SROI= STED STPP= STSE= SUBS= TBTD TEX1 TEX2 TEXP TFTD TPRD TRFC TSOD TSOW VEX1 VEX2 "
     "WBCL= WBCR= WBPB WBPG WBPR WFFP WLUT WPBL WPGB WPGR WPRD WRLT"},
    {"48",
     "ADBP ANGA ANGB ANGC ANGD ANGN ANOA ANOB ANOC ANOD ANOS BAUD BCNT BINN=0..1 BMOD= BPCR= BPLT BRUN "
     "BTPR= BTSC=0..1 CLNK=0..2 DIGN DIOS DMOD=0..3 ENLT= ENVT= FFCL=0..1 FFCR= FLIP=0..1 FMOD= "
     "FSYN=0..2 FTPR= FTSC= INVT= PCLK= RFFP RICC RICS RIRC RIRS RLUT RMBP SLUT SOPR= SROI= TBCR= TBGA "
     "TBGB TBGC TBGD TBOA TBOB TBOC TBOD TBTD TEXP TFTD TGCL= TOCL= TSET TSOD TSOW WFFP WLUT WRLT"},
    {"49-52,56-59",
     "ADBP ANGN ANOS BAUD BPCR= BPLT CLNK=0..2 DFCL= DFRF DIGN DIOS DMOD=0..3 DOFF EFAN ENLT= ENVF= "
     "ENVT= FFCL=0..1 FFCR= FFLE= FFLR FFLT FLPX= FLPY= FMOD= FSYN=0..2 FTPR= FTSC= GAMA HDIR= MODE= "
     "PAGN PCLK= RFFP RICC RICS RIRC RIRS RLUT RMBP SFFP= SFFT SLUT SOPR= SOTP= SROI= STYP= TEXP TFTD "
     "TPRD TSET VDIR= WBCL= WBCR= WBPB WBPG WBPR WFFP WLUT WRLT"},
    {"53",
     "ADBP ANGN ANOS BAUD BPCL BPCR= BPLT BPSV CLNK=0..1 DIGN DIOS DMOD=0..2 ENLT= ENVF= ENVT= "
     "FFCL=0..1 FFCR= FSYN=0..2 FTPR= FTSC=0..1 PAGN PCLK= RFFP RICC RICS RIRC RIRS RLUT RMBP SFFP= "
     "SLUT SOMD= SOPR= SOTP= SROI= STYP= TEXP TFTD TPRD TSET VCLB= WBCL= WBCR=0..1 WBPB WBPG WBPR WFFP "
     "WLUT WRLT"},
    {"54-55",
     "ADBP ANGN=0..3 ANOS BAUD BINN=0..2 BITS=8..10 BPCL BPCR= BPLT BPSV CLNK=0..1 DIGN DIOS DMOD=0..3 "
     "ENLT= ENVF= ENVT= FFCL=0..1 FFCR= FSYN=0..2 FTDB FTDL FTPR= FTSC=0..1 FTTH= PAGN PCLK= RFFP RICC "
     "RICS RIRC RIRS RLUT RMBP SFFP= SLUT SOMD= SOPR= SOPU= SOTP= SROI= STYP= TEXP TFTD TPRD TSET "
     "VCLB= WBCL= WBCR= WBPB WBPG WBPR WFFP WLUT WRLT"},
    {"60-61",
     "ADBP BAUD BITS=0..1 BPCR= BPLT DIGN DIOS DMOD=0..3 FFCL=0..1 FFCR= FLIP=0..1 FTPR= FTSC= "
     "PAGN=0..3 R1CC R1CS R1RC R1RS RFFP RLUT RMBP SFFP= SLUT= SOPR= SROI= SYNC=0..2 TEXP TFTD TPRD "
     "WBCL= WBCR= WFFP WLUT WPBL WPGB WPGR WPRD WRLT"},
};

// Which models a row is for: every model, exactly the listed ones, every
// model but the listed ones, models containing the text, or not containing it.
enum class Model { Any, Is, Other, Contains, Lacks };

// One whole command, value included, whose text or existence can depend on the camera model. A row
// counts when its types hold the camera type and ModelFits accepts the model. More than one row
// may count for the same key: for LMOD=0 a listed model is served by its own row, and the
// unrestricted row further down then finds the key taken.
struct ModelRow {
  // Written out in full, for example "PCLK=0", and used unchanged as the map key; no range is
  // expanded here. The group of the same type must not produce the key as well, since group
  // entries are stored earlier and would win. That is why the group of types 34 to 36 takes only
  // "PCLK=2..4".
  const char* key;
  // Must be a list and not null: the builder hands it to TypeListHolds without a check, unlike the
  // optional types of a key text.
  const char* types;
  // Null leaves the command out of the English dictionary, because Add skips a null text. The
  // DMOD=4 row relies on this.
  const char* english;
  const char* chinese;
  // Any ignores the models field, so rows for a whole type can end after the Chinese text. Is and
  // Other are opposites on the same list, and so are Contains and Lacks on the same text. Such a
  // pair of rows gives each model exactly one text, whichever of the two stands first.
  Model model = Model::Any;
  // Read in two ways: for Is and Other as whole names between bars, for Contains and Lacks as one
  // piece of text in which a bar would be an ordinary character. The default is an empty string
  // and not null, because ModelFits builds a string view from it or searches for it.
  const char* models = "";  // '|'-separated list, or the contained text
};

// These two models get eight analog gains for type 3: the values 0 to 7 stand for X1, X2, X5, X11,
// X17, X25, X50 and X100. Any other model of the type gets the values 0 to 3 with X1, X5, X25 and
// X50. The same value can thus mean another gain: ANGN=2 is X5 here and X25 there. The Is and the
// Other rows share this one list, which keeps the two sets of models complementary.
constexpr const char* k3Models = "WQF3KCL-49KS|WQF640CL-49KS2";
// Covers the types 11, 15 and 17 to 24, but not 12 to 14 or 16. The groups of these types list
// neither LMOD nor PCLK, so the model rows are the only source of both. The values 0 to 3 of LMOD
// have a text for every model; higher ones exist for listed models only, up to 7 for one of them.
constexpr const char* kLine = "11,15,17-24";

// A row for a model stands before the row for the other models: the first
// row of a key wins.
const ModelRow kModelRows[] = {
    {"ANGN=0", "3", "Set Camera Analog Gain X1", "设置相机模拟增益为X1"},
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
    // The General page of types 34 to 36 lists two clocks of its own, sent as
    // "pclk=0" and "pclk=1"; the other three values keep the shared texts.
    {"PCLK=0", "34-36", "Set CamLink Pixel Clock 40MHz", "设置像素时钟为40MHz"},
    {"PCLK=1", "34-36", "Set CamLink Pixel Clock 80MHz", "设置像素时钟为80MHz"},
    {"PCLK=0", kLine, "Set CamLink Pixel Clock 80MHz", "设置像素时钟为80MHz", Model::Contains, "QJ6K"},
    {"PCLK=0", kLine, "Set CamLink Pixel Clock 85MHz", "设置像素时钟为85MHz", Model::Lacks, "QJ6K"},
    {"PCLK=1", kLine, "Set CamLink Pixel Clock 70.6MHz", "设置像素时钟为70.6MHz", Model::Contains, "QJ6K"},
    {"PCLK=1", kLine, "Set CamLink Pixel Clock 70MHz", "设置像素时钟为70MHz", Model::Lacks, "QJ6K"},
    {"PCLK=2", kLine, "Set CamLink Pixel Clock 60MHz", "设置像素时钟为60MHz"},
    {"PCLK=3", kLine, "Set CamLink Pixel Clock 75MHz", "设置像素时钟为75MHz", Model::Contains, "QJ6K"},
    {"PCLK=3", kLine, "Set CamLink Pixel Clock 80.5MHz", "设置像素时钟为80.5MHz", Model::Lacks, "QJ6K"},
    {"PCLK=4", kLine, "Set CamLink Pixel Clock 66.66MHz", "设置像素时钟为66.66MHz", Model::Contains, "QJ6K"},
    {"PCLK=4", kLine, "Set CamLink Pixel Clock 75MHz", "设置像素时钟为75MHz", Model::Lacks, "QJ6K"},
    {"DMOD=4", "3", nullptr, "设置数据模式为均一值模式"},  // the Chinese dictionary only
};

// Every camera type, and no camera open.
const KeyText kCommon[] = {
    {"XLST", "Read Camera Current Parameter", "读取相机当前参数"},
    {"LIST", "Read Camera Current Parameter", "读取相机当前参数"},
    {"LOAD=0", "Load Factory Parameter Set", "加载出厂参数集"},
    {"LOAD", "Load User%s Parameter Set", "加载用户%s参数集"},
    {"SAVE", "Save Current Parameter to User%s", "将当前参数保存到用户%s"},
    {"SFFW", "Preparing Download", "准备下载"},
    {"WFFW", "Download Firmware", "下载固件"},
    {"EFFW", "Firmware Upgrading", "固件升级"},
    {"SMFW", "Preparing Download", "准备下载"},
    {"WMFW", "Download Firmware", "下载固件"},
    {"EMFW", "Firmware Upgrading", "固件升级"},
    {"SXFW", "Preparing Download", "准备下载"},
    {"WXFW", "Download Firmware", "下载固件"},
    {"EXFW", "Firmware Upgrading", "固件升级"},
    {"FWIN", "Preparing Download", "准备下载"},
    {"FWSZ", "Set Download Firmware Size %s", "设置下载固件尺寸为%s"},
    {"FWDT", "Download Firmware", "下载固件"},
    {"FWUP", "Firmware Upgrading", "固件升级"},
};

using Map = std::map<std::string, std::string>;

// Decides whether a row serves the model; the caller has tested the type. Names are compared with
// case and nothing is trimmed. With the lists used here an empty model fits the Any, Other and
// Lacks rows, so a type 3 camera with an empty model gets the four gains of the unlisted models,
// and one of the kLine types gets the clocks of the Lacks rows.
bool ModelFits(const ModelRow& row, const std::string& model) {
  auto listed = [&] {
    std::string_view list = row.models;
    // The loop ends when the position passes the length: for "AB|C", of length 4, it is 0, then 3,
    // then 5. A position equal to the length stands for an empty name, which an empty list or one
    // ending in a bar would hold, and substr accepts that position.
    for (size_t at = 0; at <= list.size();) {
      size_t bar = list.find('|', at);
      // The last name has no bar behind it, so it ends where the list ends. The next position is
      // then the length plus one, which stops the loop.
      if (bar == std::string_view::npos) bar = list.size();
      // Whole names are compared, not beginnings: "QV32KCL-83KT" does not cover "QV32KCL-83KT4",
      // so the rows name both.
      if (list.substr(at, bar - at) == model) return true;
      at = bar + 1;
    }
    return false;
  };
  switch (row.model) {
    case Model::Any: return true;
    case Model::Is: return listed();
    case Model::Other: return !listed();
    // The text may stand anywhere in the name, so one row serves a family of models without
    // listing them. With "QJ6K" in the model PCLK=0 reads 80MHz; without it the Lacks row gives
    // 85MHz.
    case Model::Contains: return model.find(row.models) != std::string::npos;
    case Model::Lacks: return model.find(row.models) == std::string::npos;
  }
  // None of the enumerators gets here. The line gives the function a result on every path, also
  // for a value outside the enumeration.
  return false;
}

// Offers a text to the map. A null text leaves the key out, and a key already present keeps its
// text, because emplace does not overwrite. The order of the calls is therefore the order of
// precedence, and the model rows depend on that. The null test is needed because a std::string
// must not be built from a null pointer.
void Add(Map* map, const std::string& key, const char* text) {
  if (text) map->emplace(key, text);
}

// The numbered region keys "R<n>RS" and "R<n>RC" (n 1 to 8) are formatted.
bool AddRegionKey(std::string_view key, int language, Map* map) {
  // The length is tested first, so that the four characters may be read. R1RS passes. R1CS and
  // R1CC stop at the third character and go on to the key texts, where they have rows. RICC stops
  // at the second, since "I" lies above "8" in the character order.
  if (key.size() != 4 || key[0] != 'R' || key[1] < '1' || key[1] > '8' || key[2] != 'R' ||
      (key[3] != 'S' && key[3] != 'C'))
    return false;
  // Only the last letter tells the two kinds apart: S is the first row of the region, C its number
  // of rows.
  const bool start = key[3] == 'S';
  // The doubled percent sign comes out of the formatting as a single one, so the stored text keeps
  // its "%s" for the command's value while the region number is already in place: R3RC becomes
  // "Set ROI3 Window Row Count %s". With a single sign snprintf would look for a string argument
  // that is not passed.
  const char* format = language == 0 ? (start ? "设置感兴趣区域%d开始行为 %%s" : "设置感兴趣区域%d行数为 %%s")
                                     : (start ? "Set ROI%d Window Start Row Address %%s" : "Set ROI%d Window Row Count %%s");
  // The longest English text, "Set ROI1 Window Start Row Address %s", takes 36 characters and the
  // terminator. If a format grew beyond the array, snprintf would cut the text at 95 bytes and not
  // write past the end.
  char text[96];
  // The character less '0' is the region number, 1 to 8 after the test above.
  std::snprintf(text, sizeof text, format, key[1] - '0');
  // The key is a view into the group's text with no terminator of its own, so the string is built
  // from the view and its length.
  map->emplace(std::string(key), text);
  return true;
}

// Finds the text of one bare family and stores it. Region keys go first, as their texts are not in
// the table; for them the type plays no part. For TEXP and type 27 the scan passes the "25" row,
// takes "26-28" and stops. For LRPS and type 11 the row "4-10,12" does not fit, and the row
// without types gives "Set Line Rate %s".
void AddBareKey(std::string_view key, int type, int language, Map* map) {
  if (AddRegionKey(key, language, map)) return;
  // The key is compared before the types, so lists are parsed only for rows with the right key,
  // and a null list is accepted before TypeListHolds could read it.
  for (const KeyText& row : kTexts)
    if (key == row.key && (!row.types || TypeListHolds(row.types, type))) {
      // The search ends here even if Add declines a null text. A row without a text in one
      // language would hide the key in that language and not pass it on to a later row.
      Add(map, row.key, language == 0 ? row.chinese : row.english);
      return;
    }
}

// Each "value|English|Chinese" of a choice, or the switch's two values, or
// the numbered values, in the stem's order.
template <typename Fn>
void ForEachValue(const Choice& choice, Fn fn) {
  // A switch has the values 0 and 1: for BPCR they read "Disable Bad Pixel Correction" and "Enable
  // Bad Pixel Correction". The callback sees them like labelled values, in that order, so the
  // caller needs no special case.
  if (!choice.labels) {
    fn("0", std::string("Disable ") + choice.english, std::string("禁用") + choice.chinese);
    fn("1", std::string("Enable ") + choice.english, std::string("使能") + choice.chinese);
    return;
  }
  // The view covers a terminated literal and is not shortened before the numbered form is read.
  // The atoi calls below need that, since they take a plain pointer and stop at a character that
  // is no digit or at the terminator.
  std::string_view labels = choice.labels;
  // The numbered form spares writing out labels that equal their values: "#0-7" of PAGN yields
  // "Set PGA Gain 0" to "Set PGA Gain 7", both ends included.
  if (labels[0] == '#') {
    // Skips the "#" and reads up to the dash: "0-15" gives 0.
    const int first = std::atoi(labels.data() + 1);
    // The dash of "#0-15" is at index 2, so reading starts at index 3 and gives 15. The form needs
    // its dash, as the place of the second number is derived from it.
    const int last = std::atoi(labels.data() + labels.find('-') + 1);
    // The value and its label are the same decimal number. ZMOD yields sixteen of them, 0 to 15,
    // of which a group may take a part, such as "ZMOD=0..9".
    for (int v = first; v <= last; ++v)
      fn(std::to_string(v), choice.english + std::to_string(v), choice.chinese + std::to_string(v));
    return;
  }
  // Each round takes one entry off the front until the view is empty, so the callback sees the
  // entries in the order in which they are written.
  while (!labels.empty()) {
    // The last entry has no ";" behind it. For it find returns npos, the largest size_t, and min
    // turns that into the length that is left.
    const size_t end = std::min(labels.find(';'), labels.size());
    std::string_view entry = labels.substr(0, end);
    // Every entry needs both bars, because the three parts are cut by their positions. In
    // "1|Medium|Medium" they are at 1 and 8: the value is "1", the English label the 6 characters
    // from index 2, the Chinese label everything from index 9.
    const size_t bar1 = entry.find('|'), bar2 = entry.find('|', bar1 + 1);
    // Prefix and label are joined as they are: "Set Binning Mode " and "2 Pixels" give "Set
    // Binning Mode 2 Pixels". A stem without a prefix has an empty string and not null, because a
    // null pointer must not be added to a std::string.
    fn(std::string(entry.substr(0, bar1)), choice.english + std::string(entry.substr(bar1 + 1, bar2 - bar1 - 1)),
       choice.chinese + std::string(entry.substr(bar2 + 1)));
    // Drops the entry and its separator. After the last entry end + 1 is one more than the length,
    // and remove_prefix must not go beyond it; the smaller value empties the view and ends the
    // loop.
    labels.remove_prefix(std::min(end + 1, labels.size()));
  }
}

// "STEM=" adds every value, "STEM=a..b" the values from a to b.
void AddChoiceFamily(std::string_view family, int language, Map* map) {
  // The caller passes only families that contain "=", so this is a real position and needs no
  // check.
  const size_t eq = family.find('=');
  // "CLNK=0..5" splits into the stem "CLNK" and the range "0..5". For "PRNU=" the range is empty,
  // which stands for all values of the stem.
  const std::string_view stem = family.substr(0, eq), range = family.substr(eq + 1);
  // In the range "8..10" the dots are at index 1, so the first value is "8" and the last, read
  // from index 3, is "10".
  const size_t dots = range.find("..");
  const std::string_view first = dots == std::string_view::npos ? "" : range.substr(0, dots);
  // Without dots both ends stay empty. No value in the choice table is empty, so the comparisons
  // with them below do not match and the range is neither opened nor closed.
  const std::string_view last = dots == std::string_view::npos ? "" : range.substr(dots + 2);
  // A stem that is in no row adds nothing and gives no sign of it, so a family new to a group also
  // needs its row in the choice table.
  for (const Choice& choice : kChoices) {
    if (stem != choice.stem) continue;
    // Tells whether the walk is within the range. It is true from the start if the family names no
    // range; otherwise the entry equal to the first value switches it on.
    bool inside = first.empty();
    // ForEachValue makes these calls one after another in table order and returns when they are
    // done. The captured references and the state carried from one value to the next depend on
    // that.
    ForEachValue(choice, [&](const std::string& value, const std::string& english, const std::string& chinese) {
      // The first value is tested before the entry is stored and the last one after it, so both
      // ends are included. Values are compared as text: "FFCL=0..1" takes "0" and "1" and stops
      // before "0,0", the next entry. A first value that matches no entry adds nothing at all; a
      // last value that matches none lets the range run to the end of the row.
      if (value == first) inside = true;
      // The key is put together again as a whole command, for example "SYNC=2". It holds the
      // single value and no longer the range.
      if (inside) map->emplace(std::string(stem) + "=" + value, language == 0 ? chinese : english);
      if (value == last) inside = false;
    });
    return;
  }
}

}  // namespace

// Tells whether a list contains the type, with both ends of a range included. For "31-32,48-59"
// and type 50 the first round reads 31 and 32 and fails, the second reads 48 and 59 and succeeds.
// An empty list contains nothing. The list must not be null and must consist of decimal numbers,
// dashes and commas, because the position advances only past what strtol can read as a number.
bool TypeListHolds(const char* list, int type) {
  for (const char* p = list; *p;) {
    char* end = nullptr;
    const long first = std::strtol(p, &end, 10);
    // A single number is a range of one: "12" leaves both ends at 12.
    long last = first;
    // The position is on the dash, so reading goes on one character later. The call then moves it
    // behind the second number, where the comma is expected.
    if (*end == '-') last = std::strtol(end + 1, &end, 10);
    if (type >= first && type <= last) return true;
    // Steps over the comma to the next number. At the end of the list the position stays on the
    // terminator, and the loop condition ends the search.
    p = *end == ',' ? end + 1 : end;
  }
  return false;
}

// Replaces the content of the map with the texts for the type and model, in Chinese for language 0
// and in English for 1. The pointer must not be null, and the old entries are lost in any case. A
// type that no list holds, such as 0, still gets the common texts. Nothing is remembered between
// calls, so a change of type, model or language needs a new call.
void BuildCommandDictionary(int type, const std::string& model, int language, Map* map) {
  map->clear();
  // Tested after the map has been emptied: an unknown language leaves an empty dictionary and not
  // the texts of an earlier call.
  if (language != 0 && language != 1) return;
  for (const Group& group : kGroups) {
    if (!TypeListHolds(group.types, type)) continue;
    std::string_view families = group.families;
    while (!families.empty()) {
      // The last family has no space behind it; min then replaces the npos of find with the length
      // that is left.
      const size_t end = std::min(families.find(' '), families.size());
      const std::string_view family = families.substr(0, end);
      // The "=" tells the two kinds apart: "PAGN" is one text with a place for the value,
      // "PAGN=0..3" four whole commands. Only the bare key needs the type, to choose among rows
      // that share a key; the rows of the choice table serve all types alike.
      if (family.find('=') == std::string_view::npos)
        AddBareKey(family, type, language, map);
      else
        AddChoiceFamily(family, language, map);
      // Skips the family and one space. Two spaces in a row would give an empty family, which is
      // treated as a bare key, matches no row and adds nothing.
      families.remove_prefix(std::min(end + 1, families.size()));
    }
    // No second group can hold the same type, so the remaining lists need not be parsed.
    break;
  }
  // Runs after the group, so it can add keys but not change any. Type 35 has PCLK=2 to PCLK=4 with
  // the shared texts by now and gets 40MHz and 80MHz for the values 0 and 1 here. All rows are
  // visited, and the first fitting one is kept: for type 18 and the model "QV32KCL-83KT4" the
  // Chinese text of LMOD=3 is the sum of two lines, and the general row after it changes nothing.
  for (const ModelRow& row : kModelRows)
    if (TypeListHolds(row.types, type) && ModelFits(row, model)) Add(map, row.key, language == 0 ? row.chinese : row.english);
  // These rows go in for any type that was passed, without a look at a type list. "LOAD=0" and
  // "LOAD" are two separate keys: the first has the text for the factory set, the second the text
  // with a place for the number of a user set.
  for (const KeyText& row : kCommon) Add(map, row.key, language == 0 ? row.chinese : row.english);
}

}  // namespace sensorpanel
