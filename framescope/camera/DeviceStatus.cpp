/*
 * Turns a camera library status into text for the user. The status packs a module number and a
 * code into one integer, which the Chinese texts look up in two local tables, while the English
 * text uses the names supplied by the library.
 */
#include "DeviceStatus.h"

#include <iterator>

#include "ZunFrameGrabber.h"

namespace {

// Indexed by module number minus 1, so the order is fixed.
constexpr const char* kModules[] = {"采集模块", "缓冲区模块", "日志模块", "管理模块", "数据流模块", "参数模块",
                                    "端口模块", "事件信息模块", "特征模块", "视图模块", "采集卡模块"};

struct StatusRow {
  int code;
  const char* text;
};

constexpr StatusRow kStatuses[] = {
    {0, "成功"}, {1, "无效的句柄"}, {2, "无法获取请求的或必需的资源，因为没有可用资源"}, {3, "输入缓冲区太小"},
    {4, "缺少请求的或必需的资源，因为没有可用资源"}, {5, "未初始化库函数"}, {6, "向函数传递了超出范围的设备id"},
    {7, "当前端口不可用"}, {8, "未找到相机xml描述文件"}, {9, "无法访问相机"}, {10, "相机权限拒绝"},
    {11, "找不到软件注册表"}, {12, "相机xml文件解析错误"}, {13, "传递给函数的参数无效"},
    {14, "传递给函数的特征名称无效"}, {15, "向函数传递了不兼容的特征"}, {16, "超时之前没有来自模块的响应"},
    {17, "命令冲突"}, {18, "参数超出范围"}, {19, "未允许的命令"}, {20, "无法解析命令"}, {21, "有一个挂起的写操作"},
    {22, "传递给函数的参数超出范围"}, {23, "参数尚未实现"}, {24, "系统内存不足"}, {25, "输入参数与函数不兼容"},
    {26, "数据流正在进行中"}, {27, "参数是只读的"}, {28, "数据流已经被打开"}, {29, "发生windows系统错误"},
    {30, "寄存器地址无效"}, {31, "寄存器数据错误对齐"}, {32, "设备正忙"}, {33, "设备被移除"}, {34, "未找到设备"},
    {35, "采集卡已经打开"}, {36, "未打开采集卡"}, {37, "参数是只写的"}, {38, "采集卡与相机间连接丢失"},
    {39, "运行时错误"}, {40, "IO错误"}, {41, "缓冲区溢出"}, {48, "通信异常"}, {49, "CXP控制CRC错误"},
    {50, "ACK id不兼容"}, {51, "命令头部无效"}, {52, "设备流接口的端点已停止"}, {53, "设备事件接口的端点已停止"},
    {54, "当前块发生数据丢弃"}, {55, "设备无法发送所有数据"}, {56, "数据流被中止"}, {57, "驱动不匹配"},
    {64, "设备USB端口接入错误"}, {65, "设备存在某种故障"}, {66, "CXP拓扑结构错误"},
};
static_assert(std::size(kStatuses) == 55);  // 0-41, 48-57 and 64-66

}  // namespace

// The module is in bits 20 to 23: status 0x00300005 gives 3, hence the third entry. Numbers 0 and
// 12 to 15 have no entry and get the unknown text.
QString chineseModuleText(ZUN_STATUS status) {
  const int module = (static_cast<uint32_t>(status) >> 20) & 0xF;
  return QString::fromUtf8(module >= 1 && module <= 11 ? kModules[module - 1] : "未知模块");
}

// Only the low 16 bits are the code. The codes have gaps, so the rows are searched by code and not
// indexed; 42, for example, gets the unknown text.
QString chineseStatusText(ZUN_STATUS status) {
  const int code = status & 0xFFFF;
  for (const StatusRow& row : kStatuses)
    if (row.code == code) return QString::fromUtf8(row.text);
  return QString::fromUtf8("未知错误");
}

// The library is asked first, so a failed lookup gives the failure text even for status 0. In
// Chinese its answer serves only as this check.
QString cameraStatusText(ZUN_STATUS status) {
  char name[256], description[256], module[256];
  uint32_t nameSize = sizeof name, descriptionSize = sizeof description, moduleSize = sizeof module;
  if (ZunManGetStatusText(status, name, &nameSize, description, &descriptionSize, module, &moduleSize) != 0)
    return LanguageType != 0 ? QStringLiteral("Status:Failed to get the error message")
                             : QString::fromUtf8("状态:获取错误信息失败");
  if (status == 0) return {};
  if (LanguageType != 0)
    return QStringLiteral("Module: %1 - Status: %2").arg(QString::fromLatin1(module), QString::fromLatin1(name));
  return QString::fromUtf8("模块: ") + chineseModuleText(status) + QString::fromUtf8(" - 状态: ") +
         chineseStatusText(status);
}
