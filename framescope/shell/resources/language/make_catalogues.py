#!/usr/bin/env python3
"""Writes the viewer's translation sources: VornChinese.ts with the Chinese
texts of every window, VornEnglish.ts with the same sources and empty
translations. The build compiles both with lrelease."""
import os
from xml.sax.saxutils import escape

# The pixel-depth boxes that both save dialogs hold.
DEPTH_TEXTS = {
    "Pixel Depth": "像素位深", "Bit Range": "位范围", "Image Type:": "图片类型:", "8 bit": "8位", "16 bit": "16位",
    "Stretch to 16 bit": "拉伸到16位", "Select the pixel depth of image to be saved.": "选择要保存的图片的像素位深。",
    "Select the Bit range of the image to be display.\n(8 Bits Monochrome or 8 Bits per RGB color)":
        "选择要显示的图片的位范围。\n(8位黑白或每个RGB颜色8位)",
}

# What the camera and board register tools share.
REGISTER_TEXTS = {
    "Address(0x):": "地址(0x):", "Read": "读取", "Write": "写入", "Select All": "全选", "Copy": "复制", "Clear": "清除",
    "The read address is null !": "读取地址为空！", "The write address or value is null !": "写入地址或值为空！",
}

CONTEXTS = {
    "MainWindow": {
        "Save Image": "保存图片", "Open Image": "打开图片", "Exit": "退出", "Grab(1 Shot)": "单帧采集",
        "Grab(Continuous)": "连续采集", "Grab(Stop)": "停止采集", "Marker": "标记", "Image Analytics": "图片分析",
        "Data Grid": "数据网格", "About": "关于", "Document": "文档", "Save Image Sequence": "保存图片序列",
        "Open": "打开", " Open Camera": "打开相机", "Close": "关闭", "Close Camera": "关闭相机", "Options": "选项",
        "ROI Analytics": "感兴趣区域分析", "Measure": "测量", "Command": "命令", "Pre-Processing": "预处理",
        "Bad Pixel": "坏点", "Pixel Capture": "像素捕获", "Scan": "扫描", "Scan Camera": "扫描相机",
        "Firmware Upgrade": "固件升级", "Cabliration": "校验参数", "Open Configuration File": "打开配置文件",
        "Save Configuration File": "保存配置文件", "Advanced Analytics": "高级分析", "Software Trigger": "软件触发",
        "Show Log": "展示日志", "Serial Control": "串口控制", "Preference": "偏好", "Check Signal": "检查信号",
        "FileIO": "文件IO流", "Send Tables": "发送表格", "Start Video X264": "开始录制", "Stop Video X264": "停止录制",
        "Board Comand": "采集卡命令", "Open Camera File": "打开相机文件", "Save Camera File": "保存相机文件",
        "Chinese": "中文", "English": "英文", "Luminance Meter": "亮度计", "Line Detection": "边缘检测",
        "File(F)": "文件(F)", "Camera(C)": "相机(C)", "View(V)": "视图(V)", "Display": "显示", "Window": "窗口",
        "Debug": "调试", "Tools(T)": "工具(T)", "Help(H)": "帮助(H)", "Language": "语言",
        "Frame Rate:0 fps": "帧率:0 fps", "Line Rate:0 lps": "行频:0 lps", "Refresh Rate:0 fps": "刷新帧率:0 fps",
        "Pixel Clock:0 MHz": "像素时钟:0 MHz", "CC1 Count:0": "CC1个数:0", "Frame Count:0": "总帧数:0",
        "Resend Packet:0": "重传包:0", "Lost Packet:0": "丢包:0", "Marker(0,0)Value(0,0,0)": "坐标(0,0)像素值(0,0,0)",
        "PCIe State:5.0GT/s x4": "PCIe状态:5.0GT/s x4", "Disconnect": "断开连接",
        "Pixel Clock": "像素时钟", "Line Valid": "行有效", "Frame Valid": "帧有效",
        "Information": "提示", "Waring": "警告", "The device did not open and exit!": "设备未打开！", "Tarsel Config File(*.trcf)": "配置文件(*.trcf)",
        "Load Configuration File Fail": "加载配置文件失败", "Save Configuration File Fail": "保存配置文件失败",
        "The selected configuration file is not the latest version or the configuration parameter is invalid.Please select other configuration file":
            "所选配置文件不是最新版本或配置参数无效，请选择其他配置文件",
        "During image acquisition, please exit before doing this operation !": "正在采集图像，请先停止采集再进行此操作！", "software System initialization failed": "软件系统初始化失败",
        "Software trigger failure": "软件触发失败",
        "The program is doing something else. Please try again later!": "程序正在执行其他操作，请稍后再试！",
        "The loading image failed, please reload the program in case of unknown error": "加载图片失败，请重新启动程序",
        "Warning : The line link is insufficient. It is recommended to replace the board or slot!":
            "警告：链路带宽不足，建议更换采集卡或插槽！",
        "Board has not been OPened": "尚未开启采集卡", "Camera has not been OPened": "尚未开启相机",
        "Validation success": "验证成功", "Get camera width fail": "获取相机宽度失败",
        "Get camera height fail": "获取相机高度失败", "Get camera pixel format fail": "获取相机像素格式失败",
        "Get board image width fail": "获取采集卡图片宽度失败", "Get board image height fail": "获取采集卡图片高度失败",
        "Get board scan type fail": "获取采集卡扫描类型失败", "Get board data format fail": "获取采集卡数据格式失败",
        "Get board image type fail": "获取采集卡图片类型失败", "Get board bayer pattern failure": "获取采集卡bayer模式失败",
        "Validation fail, please set scan type as Linear": "验证失败，请将扫描类型设置为线扫",
        "Validation fail, please set scan type as Area": "验证失败，请将扫描类型设置为面扫",
        "Validation fail, please set image width as ": "验证失败，请设置图片宽度为",
        "Validation fail, please set image height as ": "验证失败，请设置图片高度为",
        "Validation fail,": "验证失败,",
        "Validation fail,please set tap number as %1 and tap arrangement as %2": "验证失败,请设置tap数为%1,tap排列为%2",
        "A large number of frames are lost due to insufficient bandwidth or CPU performance, please reduces the refresh frame rate !\n(Tools(T) -> Options -> Extract Frame)":
            "由于带宽或CPU性能不足，大量帧丢失，请降低刷新帧率！\n(工具(T) -> 选项 -> 抽帧)",
    },
    "QtCameraProperty": {
        "Set Tap Arrangement Error": "设置Tap排列失败",
        "Camera List": "相机列表", "User Level:": "用户级别:", "Beginner": "初级", "Expert": "专家", "Guru": "大师",
        "Feature Type:": "特征类型:", "Frame Grabber": "采集卡", "Camera": "相机", "Open Device": "打开设备",
        "Close Device": "关闭设备", "All Feature": "所有特征", "Load All Feature Success": "加载所有特征成功",
        "The device is doing other operations. Please try again later": "设备正在执行其他操作，请稍后再试",
        "Please select the camera you want to open !": "请选择要打开的相机！",
        "The camera is disconnected": "相机已断开连接", "Frame trigger ignored": "帧触发被忽略",
        "Camera IP and Host NIC IP in not subnet !": "相机IP与主机网卡IP不在同一网段！",
        "Camera IP is the same as Host NIC IP !": "相机IP与主机网卡IP相同！",
        "Multiple cameras have the same IP !": "多个相机IP相同！",
        "MAC : ": "MAC : ", ",Force to Ip : ": ",强制IP : ", " Failure": " 失败",
    },
    "QZunTreePropertyBrowser": {"Feature": "特征", "Value": "值"},
    "QCameraPropertyFeature": {"Property": "属性", "Value": "值", "Copy": "复制"},
    "OutputModel": {"Level": "级别", "Time": "时间", "Message": "信息"},
    "QOutputWidget": {"Main": "主菜单", "Clear": "清除"},
    "RoVadozoAboutDlg": {"OK": "确定", "Acquisition viewer for cameras and frame grabbers": "相机与采集卡的采集查看程序"},
    "ZunProgressDlg": {"Cancel": "取消"},
    "ZunOptionsDlg": {
        "Options": "选项", "Device Feature": "设备特征", "Beginner": "初级", "Expert": "专家", "Guru": "大师",
        "Polling Time": "轮询", "Feature ToolTip": "特征提示", "Interpolation Method": "插值方法", "Resize:": "缩放:",
        "Bayer:": "Bayer:", "Measure": "测量", "One Pixel Length:": "单个像素长度:", "Line Profile": "线轮廓",
        "Coordinate": "坐标", "Shape:": "形状:", "Bar": "柱状", "Line": "折线", "Extract Frame": "抽帧",
        "Interval Time(ms):": "间隔时间(ms):", "Image Display": "图像显示",
        "RGB Image Channel Conversion": "RGB图像通道转换", "Show Uncompleted Frame": "显示不完整帧",
        "Video X264": "X264视频", "Frame Rate:": "帧率:", "Jpeg Image": "Jpeg图片", "Compress Quality:": "压缩质量:",
        "Tiff Image": "Tiff图片", "When saving tiff image,whether to perform LZW compression?": "保存tiff图片时是否进行LZW压缩?",
        "Dpi X:": "Dpi X:", "Dpi Y:": "Dpi Y:", "Ok": "确定", "Cancel": "取消"},
    "ZunPreferenceDlg": {
        "Preference": "偏好", "Board": "采集卡", "Buffer Count:": "缓存个数:", "Auto": "自动",
        "Stop Stream When Crc Error Happen": "发生CRC错误时停止采集", "CoaXPress12 Support": "支持CoaXPress1.2",
        "CoaXPress Communication Tag Support": "支持CoaXPress通信标签",
        "CoaXPress Control Packet Max Size:": "CoaXPress控制包最大长度:",
        "CoaXPress Stream Packet Max Size:": "CoaXPress流包最大长度:", "Camera": "相机",
        "CL Heartbeat Timeout(ms):": "CL心跳超时(ms):", "GigEvision Heartbeat Timeout(ms):": "GigEVision心跳超时(ms):",
        "Stream": "流", "Timeout(ms):": "超时(ms):", "Infinite": "无限", "Packet Max Resend Count:": "包最大重传次数:",
        "Packet Resend Timeout(ms):": "包重传超时(ms):", "Packet Inter Timeout(ms):": "包间超时(ms):",
        "Block Max Resend Packet Count:": "块最大重传包数:", "Block Max Wait Packet Count:": "块最大等待包数:",
        "Dection Image Save Count:": "检测图片保存个数:", "Dection Image Save Rate:": "检测图片保存比率:",
        "Dection Image Save Path:": "检测图片保存路径:", "Block Resend Window Size:": "块重传窗口大小:",
        "Active Lost Packet Rate:": "主动丢包率:", "Frequent Retransmission Mode": "频繁重传模式",
        "Image Processing": "图像处理", "Denoise Threshold:": "去噪阈值:", "Ok": "确定", "Cancel": "取消",
        "Open Directory": "打开目录"},
    # The correction windows.
    "ZunFileDialog": dict(DEPTH_TEXTS, **{"Save Image": "保存图片", "Data Format": "数据格式"}),
    "ZunFileSequenceDialog": dict(DEPTH_TEXTS, **{
        "Save Image": "保存图片", "Data Format:": "数据格式:", "Ok": "确定", "Cancel": "取消", "Path": "路径",
        "Path:": "路径:", "File Name": "文件名", "Prefix:": "前缀:", "Image Suffix": "图片后缀",
        "Suffix Begin Number:": "后缀起始编号:", "Image File Count:": "图片文件数量:", "Open Directory": "打开目录",
        "Waring": "警告", "The current path does not exist, please select it again?": "当前路径不存在，请重新选择！",
        "Big data images currently only support raw and zqi file formats": "大数据图片现在仅支持raw和zqi文件格式",
    }),
    "ZunLutDialog": {
        "Pre-Processing": "预处理", "  Lut  ": "  查找表  ", "  Bad Pixel  ": "  坏点  ", "  FFC  ": "  平场校正  ",
        "Enable": "使能", "Select Lut:": "查找表:", "Calc": "计算", "Import from File": "从文件导入",
        "Export to File": "导出到文件", "Read from Camera": "从相机读取", "Write to Camera": "写入相机", "Add": "添加",
        "Remove": "移除", "Remove All": "全部移除", "Modify": "修改", "Column:": "列:", "Row:": "行:",
        "Defect Pixel Save ": "保存坏点", "Information": "提示", "Open csv file": "打开csv文件",
        "Save csv file": "保存csv文件", "Please open the device!": "请打开设备！",
        "Read data from camera failure!": "从相机读取数据失败！", "Write data to camera failure!": "向相机写入数据失败！",
        "Read from CSV file failure!": "读取CSV文件失败！", "Writing to CSV file failure !": "写入CSV文件失败！",
        "Set parameter failure!": "设置参数失败！", "Get lut maximum value of zero or failure !": "获取查找表最大值为零或失败！",
        "Clear all defect pixel failure.": "清除所有坏点失败。", "Defect pixel save failure.": "保存坏点失败。",
    },
    "ZunCurveWidget": {"Input:": "输入:", "Output:": "输出:"},
    "ZunBadPixelDlg": {
        "Bad Pixel Statistics": "坏点统计信息", "ROI Area": "感兴趣区域", "X Start:": "X轴起点:", "Y Start:": "Y轴起点:",
        "X Stop:": "X轴终点:", "Y Stop:": "Y轴终点:", "Whole Area": "全部区域", "Set": "设置", "Cluster Definition": "簇定义",
        "Horizontal:": "水平:", "Vertical:": "垂直:", "Range:": "范围:", "In of Range": "在范围内",
        "In of Range(Contain Equal)": "在范围内（包括等于范围）", "Out of Range": "超出范围",
        "Out of Range(Contain Equal)": "超出范围（包括等于范围）", "Gray": "灰度值", "R": "红", "G": "绿", "B": "蓝",
        "C": "亮度", "  Single  ": "单一像素", "  Horizontal Cluster  ": "水平簇", "  Vertical Cluster  ": "垂直簇",
        "Frames:": "帧:", "Remaining Frames:": "剩余帧:", "Calc": "计算", "Export to File": "导出到文件",
        "Export Pixel": "导出像素", "Save csv file": "保存csv文件", "Information": "信息",
        "Please check if the Settings are correct !": "请检查设置是否正确!",
        "Setting out of range, please reset !": "设置越界，请重新设置!",
        "Please conduct the collection operation first!": "请先进行采集操作!",
        "Set value is out of roi range!": "设置值超出感兴趣区域!",
        "There's too much bad data, just the first 100000 shows!": "坏点数据过多，仅显示前100000个坏点数据!",
        "No Bad Pixel Data!": "没有坏点数据!", "Writing to CSV file failed !": "写入CSV文件失败!",
    },
    "ZunPixelCapture": {
        "Pixel Capture": "像素捕获", "Mode:": "模式:", "Point": "点", "Column": "列", "Row": "行", "Frame": "帧",
        "Test Image": "测试图像", "Type:": "类型:", "Horizontal Equal": "水平相等", "Vertical Equal": "垂直相等",
        "Slant": "斜线", "Equal Pixel Number:": "相等像素数:", "Horizontal Add Pixel:": "水平增加像素:",
        "Vertical Add Pixel:": "垂直增加像素:", "Equal": "等于", "Unequal": "不等于", "Greater": "大于", "Less": "小于",
        "Equal_R": "R通道", "Equal_G": "G通道", "Equal_B": "B通道", "Equal_C": "C通道", "start": "开始", "stop": "停止",
        "Information": "提示", "Please conduct the collection operation first!": "请先进行采集操作!",
    },
    "ZunPixelSetting": {"Pixel Setting": "像素设置", "X :": "X :", "Y :": "Y :", "OK": "确定", "Cancel": "取消"},
    "MolbRawFileWidget": {
        "Open Raw File": "打开Raw文件", "Width:": "宽度:", "Height:": "高度:", "Type:": "类型:", "Depth:": "位深:",
        "Packed:": "打包:", "Data Start Position:": "数据起始位置:", "Estimate": "估算", "Ok": "确定", "Cancel": "取消",
        "Monochrome": "黑白", "RGB": "RGB", "BGR": "BGR", "RGBC": "RGBC", "BGRC": "BGRC", "8 bit": "8位", "16 bit": "16位",
        "Not Packed": "不打包", "Mono10 Packed": "Mono10打包", "Mono12 Packed": "Mono12打包", "%1 byte": "%1 字节",
        "Information": "提示", "The input value does not match the file size!": "输入值与文件大小不符！",
        "Failed to estimate width and height , Please reconfigure type and depth!": "估算宽度和高度失败，请重新设置类型和位深！",
        "Failed to estimate width and height , nPlease reconfigure packed!": "估算宽度和高度失败，请重新设置打包方式！",
        "The data start position lies beyond the end of the file!": "数据起始位置超出了文件末尾！",
    },
    "ZunDirFileDlg": {
        "Main": "主菜单", "Name": "名称", "Size": "大小", "Attribute": "属性", "Path": "路径", "Directory": "目录",
        "New": "新建", "Delete File": "删除文件", "Read from PC": "从电脑读取", "Write to PC": "写入电脑",
        "File Info": "文件信息",
    },

    # The board panel's picture windows.
    "ZunIntergrationStobeDlg": {"Form": "图例", "Integration Legend": "积分图例", "Strobe Legend": "频闪图例",
                                "Software Trigger": "软件触发"},
    "ZunTapArrangementDlg": {"Tap Pattern": "Tap排列", "Ok": "确定", "Cancel": "取消"},
    # The maintenance tools.
    "OperationRegisterDlg": dict(REGISTER_TEXTS, **{
        "Command": "命令", "Value:": "值:", "Please open the device !": "请打开设备！"}),
    "ZunBoardRegisterDlg": dict(REGISTER_TEXTS, **{
        "Board Command": "采集卡命令", "Value(0x):": "值(0x):", "CRC Verify": "CRC校验",
        "Please open the board !": "请打开采集卡！",
        "This card type is not a CXP acquisition card !": "该采集卡不是CXP采集卡！"}),
    "ZunFirmwareUpgradeDlg": {
        "Firmware Upgrade": "固件升级", "File Name:": "文件名:", "Firmware Type:": "固件类型:", "FPGA": "FPGA",
        "MCU": "MCU", "XML": "XML", "Upgrade": "升级", "Firmware File": "固件文件",
        "Download Firmware is in progress, whether to stop?": "正在下载固件，是否停止？",
        "Firmware Upgrade is in progress, make sure the upgrade is complete": "固件升级正在进行，请确保升级完成",
        "Please waiting power light turns green and repower camera!": "请等待电源灯变绿后重新给相机上电！",
        "Re-Power Camera to Finish Firmware Upgrading Process!": "请重新给相机上电以完成固件升级！",
        "Please open the device!": "请打开设备！",
        "The sotfware CameraLink does not supported firmware upgrade for CL Cameras,please use Sensorpanel.":
            "本软件不支持CameraLink相机的固件升级，请使用Sensorpanel。",
        "The file is empty. Please select the file!": "文件为空，请选择文件！",
        "The file does not exist. Please select it again!": "文件不存在，请重新选择！",
        "The firmware type does not match the file, please check the reason!": "固件类型与文件不匹配，请检查原因！",
    },
    "ZunForceIpDlg": {
        "Force to IP:": "强制IP:", "Ok": "确定", "Cancel": "取消", "Information": "提示",
        "Camera IP is the same as Host NIC IP,exit!": "相机IP与主机网卡IP相同，退出！",
        "The last column of an IP address cannot be 0 or 255!": "IP地址的最后一段不能为0或255！",
    },
    "ZunSendTablesDlg": {
        "Send Tables": "发送表格", "Start": "开始", "Please open the device!": "请打开设备！",
        "Send Tables is in progress, Exit?": "正在发送表格，是否退出？",
    },
    "ZunSerialControlDlg": {"Serial Control": "串口控制", "Send": "发送", "Select All": "全选", "Copy": "复制",
                            "Clear": "清除"},
    "ZunSignalCheckDlg": {
        "Check Signal": "检查信号", "Check Signal Method:": "检查信号方式:", "Software Statistical": "软件统计",
        "Hardware Statistical": "硬件统计", "Polarity:": "极性:", "Rising": "上升沿", "Falling": "下降沿",
        "Select All": "全选", "Start": "开始", "Stop": "停止", "Board Sync": "采集卡同步",
        "Board Sync1": "采集卡同步1", "Board Sync2": "采集卡同步2", "General Input1": "通用输入1",
        "General Input 2": "通用输入2", "Integration Signal 1": "积分信号1", "Integration Signal 2": "积分信号2",
        "Shaft Encoder A": "编码器A", "Shaft Encoder B": "编码器B", "Trigger Count: ": "触发计数: ",
        "Trigger Count: 0": "触发计数: 0",
    },
}


def write(path, chinese):
    with open(path, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        out.write('<TS version="2.1" language="%s">\n' % ("zh_CN" if chinese else "en_US"))
        for context, texts in CONTEXTS.items():
            out.write("<context>\n    <name>%s</name>\n" % context)
            for source, target in texts.items():
                out.write("    <message>\n        <source>%s</source>\n" % escape(source))
                if chinese:
                    out.write("        <translation>%s</translation>\n" % escape(target))
                else:
                    out.write('        <translation type="unfinished"></translation>\n')
                out.write("    </message>\n")
            out.write("</context>\n")
        out.write("</TS>\n")


here = os.path.dirname(os.path.abspath(__file__))
write(os.path.join(here, "VornChinese.ts"), True)
write(os.path.join(here, "VornEnglish.ts"), False)
