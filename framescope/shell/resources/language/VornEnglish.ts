<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <source>Save Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grab(1 Shot)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grab(Continuous)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grab(Stop)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Analytics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Grid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Image Sequence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Open Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ROI Analytics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pre-Processing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bad Pixel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pixel Capture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cabliration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Configuration File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Configuration File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced Analytics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software Trigger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial Control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preference</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check Signal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FileIO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Video X264</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Video X264</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Board Comand</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Camera File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Camera File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Luminance Meter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line Detection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File(F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera(C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tools(T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help(H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame Rate:0 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line Rate:0 lps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh Rate:0 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pixel Clock:0 MHz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CC1 Count:0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame Count:0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resend Packet:0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lost Packet:0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marker(0,0)Value(0,0,0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCIe State:5.0GT/s x4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pixel Clock</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line Valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame Valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device did not open and exit!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarsel Config File(*.trcf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load Configuration File Fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Configuration File Fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected configuration file is not the latest version or the configuration parameter is invalid.Please select other configuration file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>During image acquisition, please exit before doing this operation !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>software System initialization failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software trigger failure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program is doing something else. Please try again later!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The loading image failed, please reload the program in case of unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning : The line link is insufficient. It is recommended to replace the board or slot!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Board has not been OPened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera has not been OPened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validation success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get camera width fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get camera height fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get camera pixel format fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get board image width fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get board image height fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get board scan type fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get board data format fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get board image type fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get board bayer pattern failure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validation fail, please set scan type as Linear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validation fail, please set scan type as Area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validation fail, please set image width as </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validation fail, please set image height as </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validation fail,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validation fail,please set tap number as %1 and tap arrangement as %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A large number of frames are lost due to insufficient bandwidth or CPU performance, please reduces the refresh frame rate !
(Tools(T) -&gt; Options -&gt; Extract Frame)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Video File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video File(*.h264)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to create video file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video saved successfully</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of memory, waiting for the image to save ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save video file is too large, Exit save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save video file is too large, Let&apos;s save it next time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to write data, Exit saving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to write data,  Let&apos;s save it next time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Camra File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Config File(*.ccf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The path does not exist, make sure the software is installed correctly?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QtCameraProperty</name>
    <message>
        <source>Set Tap Arrangement Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Level:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beginner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Guru</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feature Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame Grabber</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Feature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load All Feature Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device is doing other operations. Please try again later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select the camera you want to open !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The camera is disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame trigger ignored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera IP and Host NIC IP in not subnet !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera IP is the same as Host NIC IP !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multiple cameras have the same IP !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>,Force to Ip : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Failure</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QZunTreePropertyBrowser</name>
    <message>
        <source>Feature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QCameraPropertyFeature</name>
    <message>
        <source>Property</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OutputModel</name>
    <message>
        <source>Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QOutputWidget</name>
    <message>
        <source>Main</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RoVadozoAboutDlg</name>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition viewer for cameras and frame grabbers</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunProgressDlg</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunOptionsDlg</name>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Feature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beginner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Guru</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polling Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feature ToolTip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interpolation Method</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resize:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bayer:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One Pixel Length:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Coordinate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shape:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interval Time(ms):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Display</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB Image Channel Conversion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Uncompleted Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video X264</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jpeg Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compress Quality:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tiff Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When saving tiff image,whether to perform LZW compression?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dpi X:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dpi Y:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunPreferenceDlg</name>
    <message>
        <source>Preference</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Board</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Buffer Count:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Stream When Crc Error Happen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CoaXPress12 Support</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CoaXPress Communication Tag Support</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CoaXPress Control Packet Max Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CoaXPress Stream Packet Max Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CL Heartbeat Timeout(ms):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GigEvision Heartbeat Timeout(ms):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stream</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timeout(ms):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Infinite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packet Max Resend Count:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packet Resend Timeout(ms):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packet Inter Timeout(ms):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Block Max Resend Packet Count:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Block Max Wait Packet Count:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dection Image Save Count:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dection Image Save Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dection Image Save Path:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Block Resend Window Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active Lost Packet Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frequent Retransmission Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Processing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Denoise Threshold:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunFileDialog</name>
    <message>
        <source>Pixel Depth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bit Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16 bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stretch to 16 bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the pixel depth of image to be saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the Bit range of the image to be display.
(8 Bits Monochrome or 8 Bits per RGB color)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Format</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunFileSequenceDialog</name>
    <message>
        <source>Pixel Depth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bit Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16 bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stretch to 16 bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the pixel depth of image to be saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the Bit range of the image to be display.
(8 Bits Monochrome or 8 Bits per RGB color)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Format:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefix:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Suffix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suffix Begin Number:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image File Count:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The current path does not exist, please select it again?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Big data images currently only support raw and zqi file formats</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunLutDialog</name>
    <message>
        <source>Pre-Processing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Lut  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Bad Pixel  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  FFC  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Lut:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import from File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read from Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write to Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Column:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Row:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Defect Pixel Save </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open csv file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save csv file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please open the device!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read data from camera failure!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write data to camera failure!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read from CSV file failure!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing to CSV file failure !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set parameter failure!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get lut maximum value of zero or failure !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear all defect pixel failure.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Defect pixel save failure.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunCurveWidget</name>
    <message>
        <source>Input:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunBadPixelDlg</name>
    <message>
        <source>Bad Pixel Statistics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ROI Area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X Start:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y Start:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X Stop:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y Stop:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whole Area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cluster Definition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horizontal:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In of Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In of Range(Contain Equal)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of Range(Contain Equal)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>G</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Single  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Horizontal Cluster  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Vertical Cluster  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frames:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remaining Frames:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Pixel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save csv file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please check if the Settings are correct !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setting out of range, please reset !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please conduct the collection operation first!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set value is out of roi range!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There's too much bad data, just the first 100000 shows!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Bad Pixel Data!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing to CSV file failed !</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunPixelCapture</name>
    <message>
        <source>Pixel Capture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horizontal Equal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical Equal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equal Pixel Number:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horizontal Add Pixel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical Add Pixel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unequal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Greater</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Less</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equal_R</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equal_G</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equal_B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equal_C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please conduct the collection operation first!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunPixelSetting</name>
    <message>
        <source>Pixel Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MolbRawFileWidget</name>
    <message>
        <source>Open Raw File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Depth:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packed:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Start Position:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Estimate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monochrome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BGR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGBC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BGRC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16 bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Packed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mono10 Packed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mono12 Packed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 byte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The input value does not match the file size!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to estimate width and height , Please reconfigure type and depth!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to estimate width and height , nPlease reconfigure packed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The data start position lies beyond the end of the file!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunDirFileDlg</name>
    <message>
        <source>Main</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read from PC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write to PC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Info</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunIntergrationStobeDlg</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Integration Legend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strobe Legend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software Trigger</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunTapArrangementDlg</name>
    <message>
        <source>Tap Pattern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OperationRegisterDlg</name>
    <message>
        <source>Address(0x):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The read address is null !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The write address or value is null !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please open the device !</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunBoardRegisterDlg</name>
    <message>
        <source>Address(0x):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The read address is null !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The write address or value is null !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Board Command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value(0x):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRC Verify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please open the board !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This card type is not a CXP acquisition card !</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunFirmwareUpgradeDlg</name>
    <message>
        <source>Firmware Upgrade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FPGA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MCU</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Firmware is in progress, whether to stop?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Upgrade is in progress, make sure the upgrade is complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please waiting power light turns green and repower camera!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Re-Power Camera to Finish Firmware Upgrading Process!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please open the device!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sotfware CameraLink does not supported firmware upgrade for CL Cameras,please use Sensorpanel.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is empty. Please select the file!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file does not exist. Please select it again!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware type does not match the file, please check the reason!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunForceIpDlg</name>
    <message>
        <source>Force to IP:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera IP is the same as Host NIC IP,exit!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last column of an IP address cannot be 0 or 255!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunSendTablesDlg</name>
    <message>
        <source>Send Tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please open the device!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Tables is in progress, Exit?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunSerialControlDlg</name>
    <message>
        <source>Serial Control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZunSignalCheckDlg</name>
    <message>
        <source>Check Signal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check Signal Method:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software Statistical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hardware Statistical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polarity:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rising</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Falling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Board Sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Board Sync1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Board Sync2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General Input1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General Input 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Integration Signal 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Integration Signal 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shaft Encoder A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shaft Encoder B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trigger Count: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trigger Count: 0</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
