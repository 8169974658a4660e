<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>Save Image</source>
        <translation>保存图片</translation>
    </message>
    <message>
        <source>Open Image</source>
        <translation>打开图片</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Grab(1 Shot)</source>
        <translation>单帧采集</translation>
    </message>
    <message>
        <source>Grab(Continuous)</source>
        <translation>连续采集</translation>
    </message>
    <message>
        <source>Grab(Stop)</source>
        <translation>停止采集</translation>
    </message>
    <message>
        <source>Marker</source>
        <translation>标记</translation>
    </message>
    <message>
        <source>Image Analytics</source>
        <translation>图片分析</translation>
    </message>
    <message>
        <source>Data Grid</source>
        <translation>数据网格</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>文档</translation>
    </message>
    <message>
        <source>Save Image Sequence</source>
        <translation>保存图片序列</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source> Open Camera</source>
        <translation>打开相机</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Close Camera</source>
        <translation>关闭相机</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>ROI Analytics</source>
        <translation>感兴趣区域分析</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>测量</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>Pre-Processing</source>
        <translation>预处理</translation>
    </message>
    <message>
        <source>Bad Pixel</source>
        <translation>坏点</translation>
    </message>
    <message>
        <source>Pixel Capture</source>
        <translation>像素捕获</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>Scan Camera</source>
        <translation>扫描相机</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>固件升级</translation>
    </message>
    <message>
        <source>Cabliration</source>
        <translation>校验参数</translation>
    </message>
    <message>
        <source>Open Configuration File</source>
        <translation>打开配置文件</translation>
    </message>
    <message>
        <source>Save Configuration File</source>
        <translation>保存配置文件</translation>
    </message>
    <message>
        <source>Advanced Analytics</source>
        <translation>高级分析</translation>
    </message>
    <message>
        <source>Software Trigger</source>
        <translation>软件触发</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>展示日志</translation>
    </message>
    <message>
        <source>Serial Control</source>
        <translation>串口控制</translation>
    </message>
    <message>
        <source>Preference</source>
        <translation>偏好</translation>
    </message>
    <message>
        <source>Check Signal</source>
        <translation>检查信号</translation>
    </message>
    <message>
        <source>FileIO</source>
        <translation>文件IO流</translation>
    </message>
    <message>
        <source>Send Tables</source>
        <translation>发送表格</translation>
    </message>
    <message>
        <source>Start Video X264</source>
        <translation>开始录制</translation>
    </message>
    <message>
        <source>Stop Video X264</source>
        <translation>停止录制</translation>
    </message>
    <message>
        <source>Board Comand</source>
        <translation>采集卡命令</translation>
    </message>
    <message>
        <source>Open Camera File</source>
        <translation>打开相机文件</translation>
    </message>
    <message>
        <source>Save Camera File</source>
        <translation>保存相机文件</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英文</translation>
    </message>
    <message>
        <source>Luminance Meter</source>
        <translation>亮度计</translation>
    </message>
    <message>
        <source>Line Detection</source>
        <translation>边缘检测</translation>
    </message>
    <message>
        <source>File(F)</source>
        <translation>文件(F)</translation>
    </message>
    <message>
        <source>Camera(C)</source>
        <translation>相机(C)</translation>
    </message>
    <message>
        <source>View(V)</source>
        <translation>视图(V)</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>调试</translation>
    </message>
    <message>
        <source>Tools(T)</source>
        <translation>工具(T)</translation>
    </message>
    <message>
        <source>Help(H)</source>
        <translation>帮助(H)</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Frame Rate:0 fps</source>
        <translation>帧率:0 fps</translation>
    </message>
    <message>
        <source>Line Rate:0 lps</source>
        <translation>行频:0 lps</translation>
    </message>
    <message>
        <source>Refresh Rate:0 fps</source>
        <translation>刷新帧率:0 fps</translation>
    </message>
    <message>
        <source>Pixel Clock:0 MHz</source>
        <translation>像素时钟:0 MHz</translation>
    </message>
    <message>
        <source>CC1 Count:0</source>
        <translation>CC1个数:0</translation>
    </message>
    <message>
        <source>Frame Count:0</source>
        <translation>总帧数:0</translation>
    </message>
    <message>
        <source>Resend Packet:0</source>
        <translation>重传包:0</translation>
    </message>
    <message>
        <source>Lost Packet:0</source>
        <translation>丢包:0</translation>
    </message>
    <message>
        <source>Marker(0,0)Value(0,0,0)</source>
        <translation>坐标(0,0)像素值(0,0,0)</translation>
    </message>
    <message>
        <source>PCIe State:5.0GT/s x4</source>
        <translation>PCIe状态:5.0GT/s x4</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>断开连接</translation>
    </message>
    <message>
        <source>Pixel Clock</source>
        <translation>像素时钟</translation>
    </message>
    <message>
        <source>Line Valid</source>
        <translation>行有效</translation>
    </message>
    <message>
        <source>Frame Valid</source>
        <translation>帧有效</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Waring</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The device did not open and exit!</source>
        <translation>设备未打开！</translation>
    </message>
    <message>
        <source>Tarsel Config File(*.trcf)</source>
        <translation>配置文件(*.trcf)</translation>
    </message>
    <message>
        <source>Load Configuration File Fail</source>
        <translation>加载配置文件失败</translation>
    </message>
    <message>
        <source>Save Configuration File Fail</source>
        <translation>保存配置文件失败</translation>
    </message>
    <message>
        <source>The selected configuration file is not the latest version or the configuration parameter is invalid.Please select other configuration file</source>
        <translation>所选配置文件不是最新版本或配置参数无效，请选择其他配置文件</translation>
    </message>
    <message>
        <source>During image acquisition, please exit before doing this operation !</source>
        <translation>正在采集图像，请先停止采集再进行此操作！</translation>
    </message>
    <message>
        <source>software System initialization failed</source>
        <translation>软件系统初始化失败</translation>
    </message>
    <message>
        <source>Software trigger failure</source>
        <translation>软件触发失败</translation>
    </message>
    <message>
        <source>The program is doing something else. Please try again later!</source>
        <translation>程序正在执行其他操作，请稍后再试！</translation>
    </message>
    <message>
        <source>The loading image failed, please reload the program in case of unknown error</source>
        <translation>加载图片失败，请重新启动程序</translation>
    </message>
    <message>
        <source>Warning : The line link is insufficient. It is recommended to replace the board or slot!</source>
        <translation>警告：链路带宽不足，建议更换采集卡或插槽！</translation>
    </message>
    <message>
        <source>Board has not been OPened</source>
        <translation>尚未开启采集卡</translation>
    </message>
    <message>
        <source>Camera has not been OPened</source>
        <translation>尚未开启相机</translation>
    </message>
    <message>
        <source>Validation success</source>
        <translation>验证成功</translation>
    </message>
    <message>
        <source>Get camera width fail</source>
        <translation>获取相机宽度失败</translation>
    </message>
    <message>
        <source>Get camera height fail</source>
        <translation>获取相机高度失败</translation>
    </message>
    <message>
        <source>Get camera pixel format fail</source>
        <translation>获取相机像素格式失败</translation>
    </message>
    <message>
        <source>Get board image width fail</source>
        <translation>获取采集卡图片宽度失败</translation>
    </message>
    <message>
        <source>Get board image height fail</source>
        <translation>获取采集卡图片高度失败</translation>
    </message>
    <message>
        <source>Get board scan type fail</source>
        <translation>获取采集卡扫描类型失败</translation>
    </message>
    <message>
        <source>Get board data format fail</source>
        <translation>获取采集卡数据格式失败</translation>
    </message>
    <message>
        <source>Get board image type fail</source>
        <translation>获取采集卡图片类型失败</translation>
    </message>
    <message>
        <source>Get board bayer pattern failure</source>
        <translation>获取采集卡bayer模式失败</translation>
    </message>
    <message>
        <source>Validation fail, please set scan type as Linear</source>
        <translation>验证失败，请将扫描类型设置为线扫</translation>
    </message>
    <message>
        <source>Validation fail, please set scan type as Area</source>
        <translation>验证失败，请将扫描类型设置为面扫</translation>
    </message>
    <message>
        <source>Validation fail, please set image width as </source>
        <translation>验证失败，请设置图片宽度为</translation>
    </message>
    <message>
        <source>Validation fail, please set image height as </source>
        <translation>验证失败，请设置图片高度为</translation>
    </message>
    <message>
        <source>Validation fail,</source>
        <translation>验证失败,</translation>
    </message>
    <message>
        <source>Validation fail,please set tap number as %1 and tap arrangement as %2</source>
        <translation>验证失败,请设置tap数为%1,tap排列为%2</translation>
    </message>
    <message>
        <source>A large number of frames are lost due to insufficient bandwidth or CPU performance, please reduces the refresh frame rate !
(Tools(T) -&gt; Options -&gt; Extract Frame)</source>
        <translation>由于带宽或CPU性能不足，大量帧丢失，请降低刷新帧率！
(工具(T) -&gt; 选项 -&gt; 抽帧)</translation>
    </message>
    <message>
        <source>Save Video File</source>
        <translation>保存视频文件</translation>
    </message>
    <message>
        <source>Video File(*.h264)</source>
        <translation>视频文件(*.h264)</translation>
    </message>
    <message>
        <source>Failed to create video file</source>
        <translation>创建视频文件失败</translation>
    </message>
    <message>
        <source>Video saved successfully</source>
        <translation>视频保存成功</translation>
    </message>
    <message>
        <source>Out of memory, waiting for the image to save ...</source>
        <translation>内存不足，等待图像保存 ...</translation>
    </message>
    <message>
        <source>Save video file is too large, Exit save</source>
        <translation>视频文件过大，退出保存</translation>
    </message>
    <message>
        <source>Save video file is too large, Let&apos;s save it next time</source>
        <translation>视频文件过大，接着保存到下一个文件</translation>
    </message>
    <message>
        <source>Failed to write data, Exit saving</source>
        <translation>写入数据失败，退出保存</translation>
    </message>
    <message>
        <source>Failed to write data,  Let&apos;s save it next time</source>
        <translation>写入数据失败，接着保存到下一个文件</translation>
    </message>
    <message>
        <source>Save Camra File</source>
        <translation>保存相机文件</translation>
    </message>
    <message>
        <source>Config File(*.ccf)</source>
        <translation>配置文件(*.ccf)</translation>
    </message>
    <message>
        <source>The path does not exist, make sure the software is installed correctly?</source>
        <translation>路径不存在，请确认软件是否正确安装？</translation>
    </message>
</context>
<context>
    <name>QtCameraProperty</name>
    <message>
        <source>Set Tap Arrangement Error</source>
        <translation>设置Tap排列失败</translation>
    </message>
    <message>
        <source>Camera List</source>
        <translation>相机列表</translation>
    </message>
    <message>
        <source>User Level:</source>
        <translation>用户级别:</translation>
    </message>
    <message>
        <source>Beginner</source>
        <translation>初级</translation>
    </message>
    <message>
        <source>Expert</source>
        <translation>专家</translation>
    </message>
    <message>
        <source>Guru</source>
        <translation>大师</translation>
    </message>
    <message>
        <source>Feature Type:</source>
        <translation>特征类型:</translation>
    </message>
    <message>
        <source>Frame Grabber</source>
        <translation>采集卡</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>相机</translation>
    </message>
    <message>
        <source>Open Device</source>
        <translation>打开设备</translation>
    </message>
    <message>
        <source>Close Device</source>
        <translation>关闭设备</translation>
    </message>
    <message>
        <source>All Feature</source>
        <translation>所有特征</translation>
    </message>
    <message>
        <source>Load All Feature Success</source>
        <translation>加载所有特征成功</translation>
    </message>
    <message>
        <source>The device is doing other operations. Please try again later</source>
        <translation>设备正在执行其他操作，请稍后再试</translation>
    </message>
    <message>
        <source>Please select the camera you want to open !</source>
        <translation>请选择要打开的相机！</translation>
    </message>
    <message>
        <source>The camera is disconnected</source>
        <translation>相机已断开连接</translation>
    </message>
    <message>
        <source>Frame trigger ignored</source>
        <translation>帧触发被忽略</translation>
    </message>
    <message>
        <source>Camera IP and Host NIC IP in not subnet !</source>
        <translation>相机IP与主机网卡IP不在同一网段！</translation>
    </message>
    <message>
        <source>Camera IP is the same as Host NIC IP !</source>
        <translation>相机IP与主机网卡IP相同！</translation>
    </message>
    <message>
        <source>Multiple cameras have the same IP !</source>
        <translation>多个相机IP相同！</translation>
    </message>
    <message>
        <source>MAC : </source>
        <translation>MAC : </translation>
    </message>
    <message>
        <source>,Force to Ip : </source>
        <translation>,强制IP : </translation>
    </message>
    <message>
        <source> Failure</source>
        <translation> 失败</translation>
    </message>
</context>
<context>
    <name>QZunTreePropertyBrowser</name>
    <message>
        <source>Feature</source>
        <translation>特征</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
</context>
<context>
    <name>QCameraPropertyFeature</name>
    <message>
        <source>Property</source>
        <translation>属性</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
</context>
<context>
    <name>OutputModel</name>
    <message>
        <source>Level</source>
        <translation>级别</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>信息</translation>
    </message>
</context>
<context>
    <name>QOutputWidget</name>
    <message>
        <source>Main</source>
        <translation>主菜单</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
</context>
<context>
    <name>RoVadozoAboutDlg</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Acquisition viewer for cameras and frame grabbers</source>
        <translation>相机与采集卡的采集查看程序</translation>
    </message>
</context>
<context>
    <name>ZunProgressDlg</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ZunOptionsDlg</name>
    <message>
        <source>Options</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>Device Feature</source>
        <translation>设备特征</translation>
    </message>
    <message>
        <source>Beginner</source>
        <translation>初级</translation>
    </message>
    <message>
        <source>Expert</source>
        <translation>专家</translation>
    </message>
    <message>
        <source>Guru</source>
        <translation>大师</translation>
    </message>
    <message>
        <source>Polling Time</source>
        <translation>轮询</translation>
    </message>
    <message>
        <source>Feature ToolTip</source>
        <translation>特征提示</translation>
    </message>
    <message>
        <source>Interpolation Method</source>
        <translation>插值方法</translation>
    </message>
    <message>
        <source>Resize:</source>
        <translation>缩放:</translation>
    </message>
    <message>
        <source>Bayer:</source>
        <translation>Bayer:</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>测量</translation>
    </message>
    <message>
        <source>One Pixel Length:</source>
        <translation>单个像素长度:</translation>
    </message>
    <message>
        <source>Line Profile</source>
        <translation>线轮廓</translation>
    </message>
    <message>
        <source>Coordinate</source>
        <translation>坐标</translation>
    </message>
    <message>
        <source>Shape:</source>
        <translation>形状:</translation>
    </message>
    <message>
        <source>Bar</source>
        <translation>柱状</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>折线</translation>
    </message>
    <message>
        <source>Extract Frame</source>
        <translation>抽帧</translation>
    </message>
    <message>
        <source>Interval Time(ms):</source>
        <translation>间隔时间(ms):</translation>
    </message>
    <message>
        <source>Image Display</source>
        <translation>图像显示</translation>
    </message>
    <message>
        <source>RGB Image Channel Conversion</source>
        <translation>RGB图像通道转换</translation>
    </message>
    <message>
        <source>Show Uncompleted Frame</source>
        <translation>显示不完整帧</translation>
    </message>
    <message>
        <source>Video X264</source>
        <translation>X264视频</translation>
    </message>
    <message>
        <source>Frame Rate:</source>
        <translation>帧率:</translation>
    </message>
    <message>
        <source>Jpeg Image</source>
        <translation>Jpeg图片</translation>
    </message>
    <message>
        <source>Compress Quality:</source>
        <translation>压缩质量:</translation>
    </message>
    <message>
        <source>Tiff Image</source>
        <translation>Tiff图片</translation>
    </message>
    <message>
        <source>When saving tiff image,whether to perform LZW compression?</source>
        <translation>保存tiff图片时是否进行LZW压缩?</translation>
    </message>
    <message>
        <source>Dpi X:</source>
        <translation>Dpi X:</translation>
    </message>
    <message>
        <source>Dpi Y:</source>
        <translation>Dpi Y:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ZunPreferenceDlg</name>
    <message>
        <source>Preference</source>
        <translation>偏好</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>采集卡</translation>
    </message>
    <message>
        <source>Buffer Count:</source>
        <translation>缓存个数:</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Stop Stream When Crc Error Happen</source>
        <translation>发生CRC错误时停止采集</translation>
    </message>
    <message>
        <source>CoaXPress12 Support</source>
        <translation>支持CoaXPress1.2</translation>
    </message>
    <message>
        <source>CoaXPress Communication Tag Support</source>
        <translation>支持CoaXPress通信标签</translation>
    </message>
    <message>
        <source>CoaXPress Control Packet Max Size:</source>
        <translation>CoaXPress控制包最大长度:</translation>
    </message>
    <message>
        <source>CoaXPress Stream Packet Max Size:</source>
        <translation>CoaXPress流包最大长度:</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>相机</translation>
    </message>
    <message>
        <source>CL Heartbeat Timeout(ms):</source>
        <translation>CL心跳超时(ms):</translation>
    </message>
    <message>
        <source>GigEvision Heartbeat Timeout(ms):</source>
        <translation>GigEVision心跳超时(ms):</translation>
    </message>
    <message>
        <source>Stream</source>
        <translation>流</translation>
    </message>
    <message>
        <source>Timeout(ms):</source>
        <translation>超时(ms):</translation>
    </message>
    <message>
        <source>Infinite</source>
        <translation>无限</translation>
    </message>
    <message>
        <source>Packet Max Resend Count:</source>
        <translation>包最大重传次数:</translation>
    </message>
    <message>
        <source>Packet Resend Timeout(ms):</source>
        <translation>包重传超时(ms):</translation>
    </message>
    <message>
        <source>Packet Inter Timeout(ms):</source>
        <translation>包间超时(ms):</translation>
    </message>
    <message>
        <source>Block Max Resend Packet Count:</source>
        <translation>块最大重传包数:</translation>
    </message>
    <message>
        <source>Block Max Wait Packet Count:</source>
        <translation>块最大等待包数:</translation>
    </message>
    <message>
        <source>Dection Image Save Count:</source>
        <translation>检测图片保存个数:</translation>
    </message>
    <message>
        <source>Dection Image Save Rate:</source>
        <translation>检测图片保存比率:</translation>
    </message>
    <message>
        <source>Dection Image Save Path:</source>
        <translation>检测图片保存路径:</translation>
    </message>
    <message>
        <source>Block Resend Window Size:</source>
        <translation>块重传窗口大小:</translation>
    </message>
    <message>
        <source>Active Lost Packet Rate:</source>
        <translation>主动丢包率:</translation>
    </message>
    <message>
        <source>Frequent Retransmission Mode</source>
        <translation>频繁重传模式</translation>
    </message>
    <message>
        <source>Image Processing</source>
        <translation>图像处理</translation>
    </message>
    <message>
        <source>Denoise Threshold:</source>
        <translation>去噪阈值:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>打开目录</translation>
    </message>
</context>
<context>
    <name>ZunFileDialog</name>
    <message>
        <source>Pixel Depth</source>
        <translation>像素位深</translation>
    </message>
    <message>
        <source>Bit Range</source>
        <translation>位范围</translation>
    </message>
    <message>
        <source>Image Type:</source>
        <translation>图片类型:</translation>
    </message>
    <message>
        <source>8 bit</source>
        <translation>8位</translation>
    </message>
    <message>
        <source>16 bit</source>
        <translation>16位</translation>
    </message>
    <message>
        <source>Stretch to 16 bit</source>
        <translation>拉伸到16位</translation>
    </message>
    <message>
        <source>Select the pixel depth of image to be saved.</source>
        <translation>选择要保存的图片的像素位深。</translation>
    </message>
    <message>
        <source>Select the Bit range of the image to be display.
(8 Bits Monochrome or 8 Bits per RGB color)</source>
        <translation>选择要显示的图片的位范围。
(8位黑白或每个RGB颜色8位)</translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation>保存图片</translation>
    </message>
    <message>
        <source>Data Format</source>
        <translation>数据格式</translation>
    </message>
</context>
<context>
    <name>ZunFileSequenceDialog</name>
    <message>
        <source>Pixel Depth</source>
        <translation>像素位深</translation>
    </message>
    <message>
        <source>Bit Range</source>
        <translation>位范围</translation>
    </message>
    <message>
        <source>Image Type:</source>
        <translation>图片类型:</translation>
    </message>
    <message>
        <source>8 bit</source>
        <translation>8位</translation>
    </message>
    <message>
        <source>16 bit</source>
        <translation>16位</translation>
    </message>
    <message>
        <source>Stretch to 16 bit</source>
        <translation>拉伸到16位</translation>
    </message>
    <message>
        <source>Select the pixel depth of image to be saved.</source>
        <translation>选择要保存的图片的像素位深。</translation>
    </message>
    <message>
        <source>Select the Bit range of the image to be display.
(8 Bits Monochrome or 8 Bits per RGB color)</source>
        <translation>选择要显示的图片的位范围。
(8位黑白或每个RGB颜色8位)</translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation>保存图片</translation>
    </message>
    <message>
        <source>Data Format:</source>
        <translation>数据格式:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>路径</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>路径:</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>Prefix:</source>
        <translation>前缀:</translation>
    </message>
    <message>
        <source>Image Suffix</source>
        <translation>图片后缀</translation>
    </message>
    <message>
        <source>Suffix Begin Number:</source>
        <translation>后缀起始编号:</translation>
    </message>
    <message>
        <source>Image File Count:</source>
        <translation>图片文件数量:</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Waring</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The current path does not exist, please select it again?</source>
        <translation>当前路径不存在，请重新选择！</translation>
    </message>
    <message>
        <source>Big data images currently only support raw and zqi file formats</source>
        <translation>大数据图片现在仅支持raw和zqi文件格式</translation>
    </message>
</context>
<context>
    <name>ZunLutDialog</name>
    <message>
        <source>Pre-Processing</source>
        <translation>预处理</translation>
    </message>
    <message>
        <source>  Lut  </source>
        <translation>  查找表  </translation>
    </message>
    <message>
        <source>  Bad Pixel  </source>
        <translation>  坏点  </translation>
    </message>
    <message>
        <source>  FFC  </source>
        <translation>  平场校正  </translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>使能</translation>
    </message>
    <message>
        <source>Select Lut:</source>
        <translation>查找表:</translation>
    </message>
    <message>
        <source>Calc</source>
        <translation>计算</translation>
    </message>
    <message>
        <source>Import from File</source>
        <translation>从文件导入</translation>
    </message>
    <message>
        <source>Export to File</source>
        <translation>导出到文件</translation>
    </message>
    <message>
        <source>Read from Camera</source>
        <translation>从相机读取</translation>
    </message>
    <message>
        <source>Write to Camera</source>
        <translation>写入相机</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Remove All</source>
        <translation>全部移除</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Column:</source>
        <translation>列:</translation>
    </message>
    <message>
        <source>Row:</source>
        <translation>行:</translation>
    </message>
    <message>
        <source>Defect Pixel Save </source>
        <translation>保存坏点</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Open csv file</source>
        <translation>打开csv文件</translation>
    </message>
    <message>
        <source>Save csv file</source>
        <translation>保存csv文件</translation>
    </message>
    <message>
        <source>Please open the device!</source>
        <translation>请打开设备！</translation>
    </message>
    <message>
        <source>Read data from camera failure!</source>
        <translation>从相机读取数据失败！</translation>
    </message>
    <message>
        <source>Write data to camera failure!</source>
        <translation>向相机写入数据失败！</translation>
    </message>
    <message>
        <source>Read from CSV file failure!</source>
        <translation>读取CSV文件失败！</translation>
    </message>
    <message>
        <source>Writing to CSV file failure !</source>
        <translation>写入CSV文件失败！</translation>
    </message>
    <message>
        <source>Set parameter failure!</source>
        <translation>设置参数失败！</translation>
    </message>
    <message>
        <source>Get lut maximum value of zero or failure !</source>
        <translation>获取查找表最大值为零或失败！</translation>
    </message>
    <message>
        <source>Clear all defect pixel failure.</source>
        <translation>清除所有坏点失败。</translation>
    </message>
    <message>
        <source>Defect pixel save failure.</source>
        <translation>保存坏点失败。</translation>
    </message>
</context>
<context>
    <name>ZunCurveWidget</name>
    <message>
        <source>Input:</source>
        <translation>输入:</translation>
    </message>
    <message>
        <source>Output:</source>
        <translation>输出:</translation>
    </message>
</context>
<context>
    <name>ZunBadPixelDlg</name>
    <message>
        <source>Bad Pixel Statistics</source>
        <translation>坏点统计信息</translation>
    </message>
    <message>
        <source>ROI Area</source>
        <translation>感兴趣区域</translation>
    </message>
    <message>
        <source>X Start:</source>
        <translation>X轴起点:</translation>
    </message>
    <message>
        <source>Y Start:</source>
        <translation>Y轴起点:</translation>
    </message>
    <message>
        <source>X Stop:</source>
        <translation>X轴终点:</translation>
    </message>
    <message>
        <source>Y Stop:</source>
        <translation>Y轴终点:</translation>
    </message>
    <message>
        <source>Whole Area</source>
        <translation>全部区域</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Cluster Definition</source>
        <translation>簇定义</translation>
    </message>
    <message>
        <source>Horizontal:</source>
        <translation>水平:</translation>
    </message>
    <message>
        <source>Vertical:</source>
        <translation>垂直:</translation>
    </message>
    <message>
        <source>Range:</source>
        <translation>范围:</translation>
    </message>
    <message>
        <source>In of Range</source>
        <translation>在范围内</translation>
    </message>
    <message>
        <source>In of Range(Contain Equal)</source>
        <translation>在范围内（包括等于范围）</translation>
    </message>
    <message>
        <source>Out of Range</source>
        <translation>超出范围</translation>
    </message>
    <message>
        <source>Out of Range(Contain Equal)</source>
        <translation>超出范围（包括等于范围）</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>灰度值</translation>
    </message>
    <message>
        <source>R</source>
        <translation>红</translation>
    </message>
    <message>
        <source>G</source>
        <translation>绿</translation>
    </message>
    <message>
        <source>B</source>
        <translation>蓝</translation>
    </message>
    <message>
        <source>C</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>  Single  </source>
        <translation>单一像素</translation>
    </message>
    <message>
        <source>  Horizontal Cluster  </source>
        <translation>水平簇</translation>
    </message>
    <message>
        <source>  Vertical Cluster  </source>
        <translation>垂直簇</translation>
    </message>
    <message>
        <source>Frames:</source>
        <translation>帧:</translation>
    </message>
    <message>
        <source>Remaining Frames:</source>
        <translation>剩余帧:</translation>
    </message>
    <message>
        <source>Calc</source>
        <translation>计算</translation>
    </message>
    <message>
        <source>Export to File</source>
        <translation>导出到文件</translation>
    </message>
    <message>
        <source>Export Pixel</source>
        <translation>导出像素</translation>
    </message>
    <message>
        <source>Save csv file</source>
        <translation>保存csv文件</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Please check if the Settings are correct !</source>
        <translation>请检查设置是否正确!</translation>
    </message>
    <message>
        <source>Setting out of range, please reset !</source>
        <translation>设置越界，请重新设置!</translation>
    </message>
    <message>
        <source>Please conduct the collection operation first!</source>
        <translation>请先进行采集操作!</translation>
    </message>
    <message>
        <source>Set value is out of roi range!</source>
        <translation>设置值超出感兴趣区域!</translation>
    </message>
    <message>
        <source>There's too much bad data, just the first 100000 shows!</source>
        <translation>坏点数据过多，仅显示前100000个坏点数据!</translation>
    </message>
    <message>
        <source>No Bad Pixel Data!</source>
        <translation>没有坏点数据!</translation>
    </message>
    <message>
        <source>Writing to CSV file failed !</source>
        <translation>写入CSV文件失败!</translation>
    </message>
</context>
<context>
    <name>ZunPixelCapture</name>
    <message>
        <source>Pixel Capture</source>
        <translation>像素捕获</translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation>模式:</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>点</translation>
    </message>
    <message>
        <source>Column</source>
        <translation>列</translation>
    </message>
    <message>
        <source>Row</source>
        <translation>行</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>帧</translation>
    </message>
    <message>
        <source>Test Image</source>
        <translation>测试图像</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>类型:</translation>
    </message>
    <message>
        <source>Horizontal Equal</source>
        <translation>水平相等</translation>
    </message>
    <message>
        <source>Vertical Equal</source>
        <translation>垂直相等</translation>
    </message>
    <message>
        <source>Slant</source>
        <translation>斜线</translation>
    </message>
    <message>
        <source>Equal Pixel Number:</source>
        <translation>相等像素数:</translation>
    </message>
    <message>
        <source>Horizontal Add Pixel:</source>
        <translation>水平增加像素:</translation>
    </message>
    <message>
        <source>Vertical Add Pixel:</source>
        <translation>垂直增加像素:</translation>
    </message>
    <message>
        <source>Equal</source>
        <translation>等于</translation>
    </message>
    <message>
        <source>Unequal</source>
        <translation>不等于</translation>
    </message>
    <message>
        <source>Greater</source>
        <translation>大于</translation>
    </message>
    <message>
        <source>Less</source>
        <translation>小于</translation>
    </message>
    <message>
        <source>Equal_R</source>
        <translation>R通道</translation>
    </message>
    <message>
        <source>Equal_G</source>
        <translation>G通道</translation>
    </message>
    <message>
        <source>Equal_B</source>
        <translation>B通道</translation>
    </message>
    <message>
        <source>Equal_C</source>
        <translation>C通道</translation>
    </message>
    <message>
        <source>start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please conduct the collection operation first!</source>
        <translation>请先进行采集操作!</translation>
    </message>
</context>
<context>
    <name>ZunPixelSetting</name>
    <message>
        <source>Pixel Setting</source>
        <translation>像素设置</translation>
    </message>
    <message>
        <source>X :</source>
        <translation>X :</translation>
    </message>
    <message>
        <source>Y :</source>
        <translation>Y :</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>MolbRawFileWidget</name>
    <message>
        <source>Open Raw File</source>
        <translation>打开Raw文件</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>宽度:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>高度:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>类型:</translation>
    </message>
    <message>
        <source>Depth:</source>
        <translation>位深:</translation>
    </message>
    <message>
        <source>Packed:</source>
        <translation>打包:</translation>
    </message>
    <message>
        <source>Data Start Position:</source>
        <translation>数据起始位置:</translation>
    </message>
    <message>
        <source>Estimate</source>
        <translation>估算</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Monochrome</source>
        <translation>黑白</translation>
    </message>
    <message>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <source>BGR</source>
        <translation>BGR</translation>
    </message>
    <message>
        <source>RGBC</source>
        <translation>RGBC</translation>
    </message>
    <message>
        <source>BGRC</source>
        <translation>BGRC</translation>
    </message>
    <message>
        <source>8 bit</source>
        <translation>8位</translation>
    </message>
    <message>
        <source>16 bit</source>
        <translation>16位</translation>
    </message>
    <message>
        <source>Not Packed</source>
        <translation>不打包</translation>
    </message>
    <message>
        <source>Mono10 Packed</source>
        <translation>Mono10打包</translation>
    </message>
    <message>
        <source>Mono12 Packed</source>
        <translation>Mono12打包</translation>
    </message>
    <message>
        <source>%1 byte</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The input value does not match the file size!</source>
        <translation>输入值与文件大小不符！</translation>
    </message>
    <message>
        <source>Failed to estimate width and height , Please reconfigure type and depth!</source>
        <translation>估算宽度和高度失败，请重新设置类型和位深！</translation>
    </message>
    <message>
        <source>Failed to estimate width and height , nPlease reconfigure packed!</source>
        <translation>估算宽度和高度失败，请重新设置打包方式！</translation>
    </message>
    <message>
        <source>The data start position lies beyond the end of the file!</source>
        <translation>数据起始位置超出了文件末尾！</translation>
    </message>
</context>
<context>
    <name>ZunDirFileDlg</name>
    <message>
        <source>Main</source>
        <translation>主菜单</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation>属性</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>路径</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>目录</translation>
    </message>
    <message>
        <source>New</source>
        <translation>新建</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>删除文件</translation>
    </message>
    <message>
        <source>Read from PC</source>
        <translation>从电脑读取</translation>
    </message>
    <message>
        <source>Write to PC</source>
        <translation>写入电脑</translation>
    </message>
    <message>
        <source>File Info</source>
        <translation>文件信息</translation>
    </message>
</context>
<context>
    <name>ZunIntergrationStobeDlg</name>
    <message>
        <source>Form</source>
        <translation>图例</translation>
    </message>
    <message>
        <source>Integration Legend</source>
        <translation>积分图例</translation>
    </message>
    <message>
        <source>Strobe Legend</source>
        <translation>频闪图例</translation>
    </message>
    <message>
        <source>Software Trigger</source>
        <translation>软件触发</translation>
    </message>
</context>
<context>
    <name>ZunTapArrangementDlg</name>
    <message>
        <source>Tap Pattern</source>
        <translation>Tap排列</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>OperationRegisterDlg</name>
    <message>
        <source>Address(0x):</source>
        <translation>地址(0x):</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>The read address is null !</source>
        <translation>读取地址为空！</translation>
    </message>
    <message>
        <source>The write address or value is null !</source>
        <translation>写入地址或值为空！</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>Value:</source>
        <translation>值:</translation>
    </message>
    <message>
        <source>Please open the device !</source>
        <translation>请打开设备！</translation>
    </message>
</context>
<context>
    <name>ZunBoardRegisterDlg</name>
    <message>
        <source>Address(0x):</source>
        <translation>地址(0x):</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>The read address is null !</source>
        <translation>读取地址为空！</translation>
    </message>
    <message>
        <source>The write address or value is null !</source>
        <translation>写入地址或值为空！</translation>
    </message>
    <message>
        <source>Board Command</source>
        <translation>采集卡命令</translation>
    </message>
    <message>
        <source>Value(0x):</source>
        <translation>值(0x):</translation>
    </message>
    <message>
        <source>CRC Verify</source>
        <translation>CRC校验</translation>
    </message>
    <message>
        <source>Please open the board !</source>
        <translation>请打开采集卡！</translation>
    </message>
    <message>
        <source>This card type is not a CXP acquisition card !</source>
        <translation>该采集卡不是CXP采集卡！</translation>
    </message>
</context>
<context>
    <name>ZunFirmwareUpgradeDlg</name>
    <message>
        <source>Firmware Upgrade</source>
        <translation>固件升级</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>文件名:</translation>
    </message>
    <message>
        <source>Firmware Type:</source>
        <translation>固件类型:</translation>
    </message>
    <message>
        <source>FPGA</source>
        <translation>FPGA</translation>
    </message>
    <message>
        <source>MCU</source>
        <translation>MCU</translation>
    </message>
    <message>
        <source>XML</source>
        <translation>XML</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Firmware File</source>
        <translation>固件文件</translation>
    </message>
    <message>
        <source>Download Firmware is in progress, whether to stop?</source>
        <translation>正在下载固件，是否停止？</translation>
    </message>
    <message>
        <source>Firmware Upgrade is in progress, make sure the upgrade is complete</source>
        <translation>固件升级正在进行，请确保升级完成</translation>
    </message>
    <message>
        <source>Please waiting power light turns green and repower camera!</source>
        <translation>请等待电源灯变绿后重新给相机上电！</translation>
    </message>
    <message>
        <source>Re-Power Camera to Finish Firmware Upgrading Process!</source>
        <translation>请重新给相机上电以完成固件升级！</translation>
    </message>
    <message>
        <source>Please open the device!</source>
        <translation>请打开设备！</translation>
    </message>
    <message>
        <source>The sotfware CameraLink does not supported firmware upgrade for CL Cameras,please use Sensorpanel.</source>
        <translation>本软件不支持CameraLink相机的固件升级，请使用Sensorpanel。</translation>
    </message>
    <message>
        <source>The file is empty. Please select the file!</source>
        <translation>文件为空，请选择文件！</translation>
    </message>
    <message>
        <source>The file does not exist. Please select it again!</source>
        <translation>文件不存在，请重新选择！</translation>
    </message>
    <message>
        <source>The firmware type does not match the file, please check the reason!</source>
        <translation>固件类型与文件不匹配，请检查原因！</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
</context>
<context>
    <name>ZunForceIpDlg</name>
    <message>
        <source>Force to IP:</source>
        <translation>强制IP:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Camera IP is the same as Host NIC IP,exit!</source>
        <translation>相机IP与主机网卡IP相同，退出！</translation>
    </message>
    <message>
        <source>The last column of an IP address cannot be 0 or 255!</source>
        <translation>IP地址的最后一段不能为0或255！</translation>
    </message>
</context>
<context>
    <name>ZunSendTablesDlg</name>
    <message>
        <source>Send Tables</source>
        <translation>发送表格</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Please open the device!</source>
        <translation>请打开设备！</translation>
    </message>
    <message>
        <source>Send Tables is in progress, Exit?</source>
        <translation>正在发送表格，是否退出？</translation>
    </message>
</context>
<context>
    <name>ZunSerialControlDlg</name>
    <message>
        <source>Serial Control</source>
        <translation>串口控制</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
</context>
<context>
    <name>ZunSignalCheckDlg</name>
    <message>
        <source>Check Signal</source>
        <translation>检查信号</translation>
    </message>
    <message>
        <source>Check Signal Method:</source>
        <translation>检查信号方式:</translation>
    </message>
    <message>
        <source>Software Statistical</source>
        <translation>软件统计</translation>
    </message>
    <message>
        <source>Hardware Statistical</source>
        <translation>硬件统计</translation>
    </message>
    <message>
        <source>Polarity:</source>
        <translation>极性:</translation>
    </message>
    <message>
        <source>Rising</source>
        <translation>上升沿</translation>
    </message>
    <message>
        <source>Falling</source>
        <translation>下降沿</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Board Sync</source>
        <translation>采集卡同步</translation>
    </message>
    <message>
        <source>Board Sync1</source>
        <translation>采集卡同步1</translation>
    </message>
    <message>
        <source>Board Sync2</source>
        <translation>采集卡同步2</translation>
    </message>
    <message>
        <source>General Input1</source>
        <translation>通用输入1</translation>
    </message>
    <message>
        <source>General Input 2</source>
        <translation>通用输入2</translation>
    </message>
    <message>
        <source>Integration Signal 1</source>
        <translation>积分信号1</translation>
    </message>
    <message>
        <source>Integration Signal 2</source>
        <translation>积分信号2</translation>
    </message>
    <message>
        <source>Shaft Encoder A</source>
        <translation>编码器A</translation>
    </message>
    <message>
        <source>Shaft Encoder B</source>
        <translation>编码器B</translation>
    </message>
    <message>
        <source>Trigger Count: </source>
        <translation>触发计数: </translation>
    </message>
    <message>
        <source>Trigger Count: 0</source>
        <translation>触发计数: 0</translation>
    </message>
</context>
</TS>
