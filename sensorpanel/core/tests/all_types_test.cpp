// Sensorpanel in a real X server with one simulated camera of every camera
// type in turn (and of every model that changes a tab's page): every tab of
// the type shows a registered page, that page is filled from the camera's
// listing, shows the group boxes and labels its description names, and no
// two of its controls lie on one another. Screenshots:
// screenshots/sensorpanel/types/.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "camera_fixture.h"
#include "screen_session.h"

namespace {

using sensorpanel::test::TypeFile;

// One row is one camera the tests open: type is the number the program must report, model the name
// the simulated camera gives itself, and file the listing it answers with. Rows may share a type
// and a file and differ in the model alone, as the three rows of type 3 do, which all load
// alltypes/type03. The last field may be left out of a row, since it has a default.
struct Camera {
  // Compared with the "opened" answer, and used again as the first part of the screenshot names
  // and as the type half of the kUntranslated pairs, so the three must keep the same numbering.
  int type;
  // Written over the model name that the loaded description carries, which lets one type file
  // serve several models.
  const char* model;
  // Given without its extension; the failure message about unlisted keys adds ".ini" to name the
  // file to edit.
  const char* file;        // type file below sim/camera/types
  // A true value has three effects: the type number is appended to the "open" command, message
  // boxes shown while opening are tolerated, and the language test skips the row. Only the rows of
  // types 40 and 41 set it.
  bool forceType = false;  // the model table names no model of the type: the type is given
};

// Per type, its first model; further rows are the models that show another
// page on one of the type's tabs.
constexpr Camera kCameras[] = {
    {1, "QE9KCL-13KC", "alltypes/type01"},        {2, "QE9K5CL-13KF", "alltypes/type02"},
    {3, "WQF5KCL-69KS2", "alltypes/type03"},      {3, "WQF3KCL-69KS", "alltypes/type03"},
    {3, "WQF640CL-49KS2", "alltypes/type03"},     {4, "QJ5KCL-539KM", "alltypes/type04"},
    {4, "QJ5KCL-131KT4", "alltypes/type04"},      {5, "QJ5KCL-149KC", "alltypes/type05"},
    {6, "QF6KCL-101KC", "alltypes/type06"},       {7, "QF6KCL-269KT", "alltypes/type07"},
    {8, "QF6K5CL-101KC", "alltypes/type08"},      {9, "QF6K5CL-269KT", "alltypes/type09"},
    {10, "QD6KCL-269KT", "alltypes/type10"},      {11, "QJ6KCL-246KM", "alltypes/type11"},
    {12, "QE12KCL-123KM", "alltypes/type12"},     {13, "QF12KCL-49KF", "alltypes/type13"},
    {14, "QF12KCL-49KC", "alltypes/type14"},      {15, "QF12KCL-139KT", "alltypes/type15"},
    {16, "QF12KCL-49KX", "alltypes/type16"},      {17, "QB12KCL-139KT", "alltypes/type17"},
    {18, "QB12KCL-59KC", "alltypes/type18"},      {19, "QJ12KCL-123KT", "alltypes/type19"},
    {20, "QJ12KCL-139KM", "alltypes/type20"},     {21, "QJ6KCL-79KC", "alltypes/type21"},
    {21, "QJ12KCL-59KC2", "alltypes/type21"},     {21, "QJ12KCL-59KC", "alltypes/type21"},
    {22, "QJ32KCL-81KT", "alltypes/type22"},      {23, "QV32KCL-36KC", "alltypes/type23"},
    {23, "QV32KCL-36KC2", "alltypes/type23"},     {24, "QV32KCL-83KT", "alltypes/type24"},
    {24, "QV32KCL-83KT4", "alltypes/type24"},     {25, "QE20KCL-19KC", "alltypes/type25"},
    {26, "QE20KCL-49KT", "alltypes/type26"},      {27, "QE20KCL-76KT", "alltypes/type27"},
    {28, "QE20KCL-39KC", "alltypes/type28"},      {29, "QE32KCL-69KM", "alltypes/type29"},
    {30, "QE32KCL-83KM", "alltypes/type30"},      {31, "WZ17MCL-96C", "alltypes/type31"},
    {32, "WZ17MCL-96M", "alltypes/type32"},       {33, "XZ47MCL-6M", "alltypes/type33"},
    {34, "XZ47M5CL-6M", "alltypes/type34"},       {35, "WXZ47MCL-6C", "alltypes/type35"},
    {36, "WXZ47MCL-6M", "alltypes/type36"},       {37, "WZ73MCL-21M", "alltypes/type37"},
    {38, "WZ73MCL-33C", "alltypes/type38"},       {39, "WZ73MCL-33M", "alltypes/type39"},
    {40, "WZ40MCL-1C", "alltypes/type40", true},  {41, "WZ41MCL-1M", "alltypes/type41", true},
    {42, "WZ3MCL-453C", "alltypes/type42"},       {43, "WZ3MCL-453M", "alltypes/type43"},
    {44, "WZ8MCL-211C", "alltypes/type44"},       {45, "WZ8MCL-211M", "alltypes/type45"},
    {46, "WZ8MSCL-63C", "alltypes/type46"},       {47, "WZ8MSCL-63M", "alltypes/type47"},
    {48, "WXZ63MCL-6M", "alltypes/type48"},       {49, "WWZ87MCL-23C", "alltypes/type49"},
    {49, "WWZ23MCL-66C", "alltypes/type49"},      {50, "WWZ87MCL-23M", "alltypes/type50"},
    {50, "WWZ23MCL-66M", "alltypes/type50"},      {51, "WZ93MCL-21C", "alltypes/type51"},
    {52, "WZ93MCL-21M", "alltypes/type52"},       {53, "WWZ99MCL-6M", "alltypes/type53"},
    {54, "WWZ170MCL-11C", "alltypes/type54"},     {55, "WWZ170MCL-11M", "alltypes/type55"},
    {56, "WWZ213MCL-9C", "alltypes/type56"},      {57, "WWZ213MCL-9M", "alltypes/type57"},
    {58, "WWZ140MCL-13C", "alltypes/type58"},     {59, "WWZ140MCL-13M", "alltypes/type59"},
    {60, "WZ17MCXP-239C", "alltypes/type60"},     {61, "WZ17MCXP-239M", "alltypes/type61"},
};

// Page classes that still show the stand-in. Kept true both ways: a stand-in
// not listed here fails, and so does a listed class that shows a real page.
const std::set<std::string> kStandIns = {
};

// Every page class a tab shows, with the group boxes it shows (by their
// titles) and the labels it shows beside controls that have no text of
// their own. A page the table does not list fails the walk.
struct Layout {
  // Both lists name what must be visible, not everything that is: further boxes or labels on a
  // page do not fail the walk, and an empty list checks nothing. The texts are compared whole with
  // what the program reports, so a doubled ampersand as in "Analog Gain && Offset" and a trailing
  // colon have to be written out exactly.
  std::vector<std::string> groups, labels;
};
// The key is the page's class name just as the program answers it, odd spellings such as
// "CCam05_GenenralDlg" included. Rows are found by key, so their order is free, but a class may
// stand here only once: a map keeps a single row per key and drops the other without a word. The
// table is read from the side of the tabs, so a row whose page no tab shows has no effect, unlike
// an entry of kStandIns.
const std::map<std::string, Layout> kLayout = {
    {"CCam24_VGAGainDlg", {{"Tap Balance", "Channel Balance"}, {}}},
    {"CCam24_TapBalanceDlg", {{"Tap Balance", "White Balance"}, {}}},
    {"CCam12_IODlg", {{"Exposure", "Strobe Output", "Frame Trigger", "Burst Trigger"}, {}}},
    {"CCam17_ModeDlg", {{"Exposure", "Strobe Output", "Frame Trigger", "Burst Trigger"}, {}}},
    {"CCam18_ModeDlg", {{"Exposure", "Strobe Output", "Frame Trigger", "Burst Trigger"}, {}}},
    {"CCam13_ModeDlg", {{"Exposure", "Frame Trigger", "Strobe Output"}, {}}},
    {"CCam19_ModeDlg", {{"Exposure", "Frame Trigger", "Strobe Output"}, {}}},
    {"CCam14_GeneralDlg", {{"Camera Link", "Analog Gain && Offset"}, {}}},
    {"CCam14_TimingDlg", {{"Exposure", "Frame Trigger", "Strobe Output"}, {}}},
    {"CCam12_GainOffsetDlg",
     {{"Analog Gain && Offset", "Tap Balance"},
      {"Gain Calibration:", "Offset Calibration:"}}},
    {"CCam49_GainOffsetDlg", {{"Analog Gain && Offset", "Tap Balance"}, {"Calibration:"}}},
    {"CCam14_TapBalanceDlg", {{"Tap Balance Offset", "Tap Balance Gain"}, {"Calibration:"}}},
    {"CCam19_AutoExposureDlg", {{"Auto Exposure", "Auto Gain"}, {}}},
    {"CCam20_AutoExposureDlg", {{"Auto Exposure ROI"}, {}}},
    {"CCam05_GenenralDlg",
     {{"Gain", "CameraLink", "Exposure"},
      {"Baud Rate:", "Sync Mode:", "Line Period(us):", "Exposure Time(us):", "Pre_ADC Gain:", "Mode:"}}},
    {"CCam06_GenenralDlg",
     {{"Gain", "CameraLink", "Exposure"},
      {"Baud Rate:", "Sync Mode:", "Line Period(us):", "Exposure Time(us):", "Pre_ADC Gain:", "Mode:"}}},
    {"CCam07_GeneralDlg",
     {{"Gain && Offset", "CameraLink Mode", "Exposure"},
      {"Digital Offset:", "Tap Number:", "Data Format:", "Sync Mode:", "Exposure Time(us):", "Line Period(us):",
       "Pre_ADC Gain:", "ADC Gain:", "Digital Gain:"}}},
    {"CCam08_GeneralDlg",
     {{"Gain", "CameraLink Mode", "Exposure"},
      {"Data Format:", "Sync Mode:", "Scan Direction:", "Line Delay:", "Exposure Time(us):", "Line Period(us):",
       "Pre_ADC Gain:", "ADC Gain:", "Tap Number:"}}},
    {"CCam05_AdvancedDlg",
     {{"Scan Direction", "White Balance"},
      {"R:", "G:", "Horizontal:", "B:", "Vertical:", "Vertical Control:"}}},
    {"CCam06_AdvancedDlg",
     {{"TDI", "Scan Direction"},
      {"Vertical:", "Vertical Control:", "TDI Mode:", "SUM Mode:", "Horizontal:"}}},
    {"CCam07_AdvancedDlg",
     {{"PRNU Correction", "Data Mode", "TDI", "Scan Direction", "CameraLink Port"},
      {"Line Mode:", "Line Selection:", "Calculation Mode:", "Horizontal:", "Vertical:", "CC3 Control:", "Baud Rate:"}}},
    {"CCam08_AdvancedDlg",
     {{"White Balance", "PRNU Correction", "Data Mode", "Digital Gain && Offset", "CameraLink Serial Port"},
      {"B:", "Gain:", "Offset:", "Baud Rate:", "R:", "G:"}}},
    {"CCam26_AdvancedDlg",
     {{"TDIV Mode", "Exposure", "Strobe Output"},
      {"Line Period(t1,us):", "Exposure Time(t2,us):", "Exposure Delay(t3,us):", "TDIV Mode:", "Sync Mode:"}}},
    {"CCam18_OldModeDlg", {{"Exposure", "Trigger Input", "Strobe Output"}, {}}},
    {"CCam49_ModeDlg", {{"Exposure", "Trigger Input", "Strobe Output"}, {}}},
    {"CCam17_GeneralDlg", {{"Trigger Source", "Burst Setting", "Camera Link"}, {}}},
    {"CCam29_AdvancedDlg", {{"DSNU", "CamLink Serial Port"}, {"User Defined ID:", "DSNU Correction:", "Baud Rate:"}}},
    {"CCam34_AdvancedDlg",
     {{"Spatial Correction"},
      {"Start:", "Horizontal Binning Mode:", "Horizontal Scan Direction:", "High Speed Mode:", "User Defined ID:",
       "Factor:", "Correction:", "Width:"}}},
    {"CCam18_GeneralDlg", {{"Trigger Source", "Burst Setting", "Camera Link"}, {}}},
    {"CCam12_ModeDlg", {{"Trigger Source", "Burst Setting", "Camera Link"}, {}}},
    // Their burst box is hidden with the controls it holds.
    {"CCam13_GeneralDlg", {{"Trigger Source", "Camera Link"}, {}}},
    {"CCam19_GeneralDlg", {{"Trigger Source", "Camera Link"}, {}}},
    {"CCam46_AdvancedDlg",
     {{"Scan Direction", "Exposure", "Line Trigger"},
      {"Sync Mode:", "Exposure Time:", "Line Period:", "Polarity:", "Debounce Period:", "Delay:", "Horizontal:"}}},
    {"CCam47_AdvancedDlg",
     {{"Scan Direction", "Exposure", "Line Trigger", "TDI"},
      {"Vertical:", "Vertical Control:", "Sync Mode:", "Exposure Time:", "Line Period:", "Polarity:",
       "Debounce Period:", "Delay:", "TDI Fine Adjust:", "Sharpening Intensity:", "Horizontal:"}}},
    {"CCam48_AdvancedDlg",
     {{"Scan Direction", "Exposure", "Line Trigger", "TDI"},
      {"Sync Mode:", "Exposure Time:", "Line Period:", "Polarity:", "Debounce Period:", "Delay:", "TDI Fine Adjust:",
       "Line Selection:", "Horizontal:", "Vertical:", "Vertical Control:"}}},
    {"CCam38_GeneralDlg",
     {{"Exposure", "White Balance", "CameraLink"},
      {"Line Period(us):", "Line Rate:", "Exposure Time(us):", "R:", "Analog Gain:", "G:", "B:", "WB Correction:",
       "Mode:", "Baud Rate:", "Pixel Clock:", "Black Level:"}}},
    {"CCam40_GeneralDlg",
     {{"Exposure", "White Balance", "CameraLink"},
      {"Line Period(us):", "Line Rate:", "Exposure Time(us):", "Exposure Id:", "Analog Gain:", "R:", "G:", "B:",
       "WB Correction:", "Mode:", "Baud Rate:", "Black Level:"}}},
    {"CCam41_GeneralDlg",
     {{"Exposure", "Black Level", "White Balance", "CameraLink"},
      {"Line Period(us):", "Line Rate:", "Exposure Time(us):", "Black Level:", "R:", "G:", "B:", "Analog Gain:",
       "WB Correction:", "Mode:", "Baud Rate:"}}},
    {"CCam44_GeneralDlg",
     {{"Exposure", "White Balance", "CameraLink"},
      {"Line Rate:", "Exposure Time(us):", "R:", "G:", "B:", "WB Correction:", "Mode:", "Baud Rate:",
       "Line Period(us):"}}},
    {"CCam31_GeneralBlackDlg",
     {{"Area", "Gain", "ROI", "Camera Link"},
      {"Area Frame Period:", "Analog Gain:", "Multi-line Gain:", "Start:", "Width:", "Tap Number:", "Data Format:",
       "Pixel Clock:", "Horizontal Binning:", "Vertical Binning:", "Area Exposure Time:"}}},
    {"CCam32_GeneralBlackDlg",
     {{"Analog Gain", "Scan Direction", "ROI", "Camera Link"},
      {"Horizontal:", "Vertical:", "Vertical Factor:", "Start:", "Width:", "Tap Number:", "Data Format:",
       "Pixel Clock:", "Protocol:", "Multi Line Gain:", "Binning Mode:", "PGA Gain:"}}},
    {"CCam33_GeneralBlackDlg",
     {{"Analog Gain", "Scan Direction", "ROI", "Camera Link"},
      {"Horizontal:", "Start:", "Width:", "Tap Number:", "Data Format:", "Pixel Clock:", "Protocol:", "Binning Mode:",
       "PGA Gain:"}}},
    {"CCam47_GeneralBlackDlg",
     {{"Analog", "ROI", "Camera Link"},
      {"BaudRate:", "Width:", "Mode:", "Pixel Clock:", "Protocol:", "Analog Gain:", "Analog Offset:", "Start:"}}},
    {"CCam31_FfcBlackDlg",
     {{"FFC", "DIP"},
      {"BaudRate:", "Dark Correction:", "Calibration Mode:", "DREF:", "Offset:", "Correction:", "Width:", "Data Mode:",
       "Digital Gain:", "Digital Offset:"}}},
    {"CCam33_FfcBlackDlg",
     {{"FFC", "DIP"},
      {"BaudRate:", "Calibration Reference Mode:", "DREF:", "Offset:", "Correction:", "Width:", "Data Mode:",
       "Digital Gain:", "Digital Offset:"}}},
    {"CCam33_FfcDlg",
     {{"FFC", "DIP"},
      {"BaudRate:", "Calibration Reference Mode:", "REF_R:", "REF_G:", "Correction:", "REF_B:", "Offset:", "Width:",
       "Data Mode:", "Digital Gain:", "Digital Offset:"}}},
    {"CCam20_GeneralDlg", {{"Trigger Source", "Frame Trigger And Strobe", "Camera Link"}, {}}},
    {"CCam14_BurstDlg", {{"Burst Setting", "Burst Trigger"}, {}}},
    {"CCam17_AdvancedDlg", {{"HDR"}, {}}},
    {"CCam20_HdrDlg", {{"HDR"}, {}}},
    // Boxes hidden for some models are left out: "Parallax Correction" on 36,
    // 39 and one model of 38, "TDI" on 36 but for six models; so are labels:
    // "TDI Coarse:" on 38 but for two models.
    {"CCam36_CorrectionDlg",
     {{"Spatial Correction", "Vertical Scan Direction"},
      {"Working Mode:", "Control Type:", "Polarity:", "Factor:", "Correction:"}}},
    {"CCam38_CorrectionDlg",
     {{"Spatial Correction", "Vertical Scan Direction", "TDI"},
      {"Working Mode:", "Control Type:", "Polarity:", "TDI Fine Adjust:", "Factor:", "Correction:"}}},
    {"CCam39_CorrectionDlg",
     {{"Spatial Correction", "Vertical Scan Direction", "TDI"},
      {"Working Mode:", "Control Type:", "Polarity:", "TDI Fine Adjust:", "Factor:", "Correction:"}}},
    {"CCam44_CorrectionDlg",
     {{"Spatial Correction", "Vertical Scan Direction", "Parallax Correction", "TDI"},
      {"Working Mode:", "Control Type:", "Trigger Source:", "Polarity:", "Factor:", "TDI Fine Adjust:", "TDI Coarse:",
       "Correction:"}}},
    {"CCam45_CorrectionDlg",
     {{"Spatial Correction", "Vertical Scan Direction", "Parallax Correction", "TDI"},
      {"Working Mode:", "Control Type:", "Trigger Source:", "Polarity:", "Factor:", "TDI Fine Adjust:", "TDI Coarse:",
       "Correction:"}}},
    {"CCam36_FFCDlg",
     {{"Gamma:", "FFC", "DIP"},
      {"DREF:", "Offset:", "Width:", "Gamma:", "Line:", "Digital Gain:", "Digital Offset:"}}},
    {"CCam43_FFCDlg", {{"FFC", "DIP"}, {"DREF:", "Offset:", "Width:", "Line:", "Digital Gain:", "Digital Offset:"}}},
    {"CCam45_FFCDlg", {{"FFC", "DIP"}, {"DREF:", "Offset:", "Width:", "Line:", "Digital Gain:", "Digital Offset:"}}},
    {"CCam38_FFCDlg",
     {{"FFC", "DIP"},
      {"REF_R:", "REF_G:", "REF_B:", "Offset:", "Width:", "Line Select:", "Digital Gain:", "Digital Offset:"}}},
    {"CCam44_FFCDlg",
     {{"FFC", "DIP"},
      {"REF_R:", "REF_G:", "REF_B:", "Offset:", "Width:", "Line Select:", "Digital Gain:", "Digital Offset:"}}},
    {"CCam15_ColorClbDlg", {{"Color Correction"}, {"Green:", "Blue:", "Color Correction:", "Red:"}}},
    {"CCam16_ColorClbDlg",
     {{"Color Correction"},
      {"Saturation Level:", "Green:", "Blue:", "Color Correction:", "Denoise:", "Red:"}}},
    {"CCam33_ColorClbDlg",
     {{"Color Correction", "Parallax Correction"},
      {"Blue:", "Red:", "Color Correction:", "Green:"}}},
    {"CCam27_ColorClbDlg",
     {{"Spatial Correction", "Parallax Correction"},
      {"Blue:", "Red:", "Factor:", "Correction:", "Green:"}}},
    {"CCam28_ColorClbDlg",
     {{"Spatial Correction", "Parallax Correction"},
      {"Blue:", "Red:", "Factor:", "Correction:", "Green:"}}},
    // "Gamma:" goes with the camera model (the page fixture's case).
    {"CCam38_ColorClbDlg", {{"Color Correction"}, {"Green:", "Blue:", "Red:"}}},
    {"CCam44_ColorClbDlg", {{"Color Correction"}, {"Blue:", "Red:", "Green:"}}},
    {"CCam24_GeneralDlg",
     {{"Exposure", "PRNU Correction", "Data Mode", "Scan Direction"},
      {"Parameter:", "Data Mode:", "Horizontal:", "Vertical:", "Sync Mode:", "Line Period(us):"}}},
    {"CCam15_GeneralDlg",
     {{"Analog Gain", "Scan Direction", "ROI", "Camera Link"},
      {"Horizontal:", "Vertical:", "Vertical Control:", "ROI Count:", "ROI Index:", "Start:", "Width:", "Tap Number:",
       "Data Format:", "Pixel Clock:", "Pre_ADC Gain:", "Protocol:"}}},
    {"CCam15_GeneralBlackDlg",
     {{"Analog Gain", "Scan Direction", "ROI", "Camera Link"},
      {"Horizontal:", "Vertical:", "Vertical Control:", "ROI Count:", "ROI Index:", "Start:", "Width:", "Tap Number:",
       "Data Format:", "Pixel Clock:", "Pre_ADC Gain:", "Protocol:"}}},
    {"CCam16_GeneralDlg",
     {{"Analog Gain", "Scan Direction", "ROI", "Camera Link"},
      {"Horizontal:", "Vertical:", "Vertical Control:", "ROI Count:", "ROI Index:", "Start:", "Width:", "Tap Number:",
       "Data Format:", "Pixel Clock:", "Pre_ADC Gain:", "Protocol:", "Analog Offset:"}}},
    {"CCam16_GeneralBlackDlg",
     {{"Analog Gain", "Scan Direction", "ROI", "Camera Link"},
      {"Horizontal:", "Vertical:", "Vertical Control:", "ROI Count:", "ROI Index:", "Start:", "Width:", "Tap Number:",
       "Data Format:", "Pixel Clock:", "Pre_ADC Gain:"}}},
    {"CCam15_FfcBlackDlg",
     {{"FFC", "DIP"},
      {"BaudRate:", "Width:", "Calibration Reference Mode:", "DREF:", "Multi-line Gain:", "Offset:",
       "Horizontal Binning:", "Vertical Binning:", "Data Mode:", "Digital Gain:", "Digital Offset:",
       "Multi-line Mode:", "Correction:"}}},
    {"CCam16_FfcDlg",
     {{"FFC", "Interleave", "Parallax Correction Factor", "DIP"},
      {"BaudRate:", "Calibration Reference Mode:", "DREF:", "Offset:", "Width:", "Correction Channel:",
       "Vertical Factor:", "Horizontal Correction:", "R:", "Correction:", "G:", "B:", "Horizontal Binning:",
       "Vertical Binning:", "Data Mode:", "Digital Gain:", "Digital Offset:"}}},
    {"CCam16_FfcBlackDlg",
     {{"FFC", "Time Division Strobe"},
      {"Calibration Reference Mode:", "DREF:", "Offset:", "Correction:", "Width:", "Count:", "Serial Number:",
       "Sequence:"}}},
    // The flat-field pages of the area-scan cameras; where the data buttons
    // are never shown, their "FFC" box is not either, but for the second
    // group's, whose box also holds the correction and the calibration.
    {"CCam01_FFCBayerDlg",
     {{"FFC", "Data Mode", "Digital Gain && Offset", "White Balance"},
      {"Flat Field Calibration:"}}},
    {"CCam01_FFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset", "VFPN Calibration"}, {}}},
    {"CCam02_FFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset", "White Balance"}, {}}},
    {"CCam03_FFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset", "White Balance"}, {}}},
    {"CCam04_FFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset", "White Balance"}, {"Flat Field Calibration:"}}},
    {"CCam22_FFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset", "White Balance"}, {}}},
    {"CCam03_FFCBlackDlg", {{"FFC", "Data Mode", "Digital Gain && Offset"}, {}}},
    {"CCam04_FFCBlackDlg", {{"FFC", "Data Mode", "Digital Gain && Offset"}, {}}},
    {"CCam22_FFCBlackDlg", {{"FFC", "Data Mode", "Digital Gain && Offset"}, {"Flat Field Calibration:"}}},
    {"CCam23_FFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset"}, {}}},
    {"CCam12_FFCBlackDlg", {{"FFC", "Data Mode", "Digital Gain && Offset"}, {}}},
    {"CCam13_FFCBlackDlg", {{"FFC", "Data Mode", "Digital Gain && Offset"}, {"Flat Field Calibration:"}}},
    {"CCam14_FFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset"}, {}}},
    {"CCam17_FFCBlackDlg", {{"FFC", "Data Mode", "Digital Gain && Offset"}, {}}},
    {"CCam18_FFCBlackDlg", {{"FFC", "Data Mode", "Digital Gain && Offset"}, {}}},
    {"CCam19_FFCBlackDlg", {{"FFC", "Data Mode", "Digital Gain && Offset"}, {}}},
    {"CCam20_FFCBlackDlg", {{"FFC", "Data Mode", "Digital Gain && Offset", "Black Level Correction"}, {}}},
    {"CCam18_OldFFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset"}, {}}},
    {"CCam49_FFCDlg", {{"FFC", "Data Mode", "Invert Image", "Digital Gain && Offset"}, {}}},
    {"CCam12_FFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset", "White Balance"}, {}}},
    {"CCam17_FFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset", "White Balance"}, {}}},
    {"CCam18_FFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset", "White Balance"}, {}}},
    {"CCam19_FFCDlg", {{"FFC", "Data Mode", "Digital Gain && Offset", "White Balance"}, {}}},
    {"CCam20_FFCDlg",
     {{"FFC", "Data Mode", "Digital Gain && Offset", "White Balance"},
      {"Flat Field Calibration:", "Type:"}}},
    {"CCam05_FFCDlg",
     {{"FFC", "Data Mode", "Digital Gain && Offset"},
      {"Denoise:", "Line Select:", "Width:", "Calibration Reference Mode:", "DREF:", "Offset:", "Gain:", "Correction:"}}},
    {"CCam06_FFCDlg",
     {{"FFC", "Data Mode", "Digital Gain && Offset"},
      {"Calibration Reference Mode:", "DREF:", "Gain:", "Offset:", "Correction:", "Width:"}}},
    {"CCam10_FFCDlg",
     {{"FFC", "FPN Correction"},
      {"Manual:", "Correction:", "Width:", "Calibration Reference Mode:", "DREF:", "Offset:"}}},
    {"CCam09_AdvancedDlg", {{"CamLink Serial Port"}, {"Digital Gain:", "Digital Offset:", "Baud Rate:"}}},
    {"CCam10_AdvancedDlg", {{"CamLink Serial Port"}, {"Digital Gain:", "Digital Offset:", "Baud Rate:"}}},
    // Family 15 hides the whole "Strobe Output" group.
    {"CCam15_AdvancedDlg",
     {{"Exposure", "Line Trigger"},
      {"Exposure Time:", "Polarity:", "Debounce Period:", "Sync Mode:", "Line Period:"}}},
    {"CCam16_AdvancedDlg",
     {{"Exposure", "Line Trigger", "Strobe Output"},
      {"Exposure Time:", "Source:", "Polarity:", "Level:", "Debounce Period:", "Pull-Up:", "Sync Mode:",
       "Max Line Rate:", "Line Period:"}}},
    {"CCam16_DipBlackDlg",
     {{"DIP"},
      {"Multi-line Gain:", "Data Mode:", "BaudRate:", "Digital Gain:", "Digital Offset:", "Multi-line Mode:",
       "Horizontal Binning:", "Vertical Binning:"}}},
    {"CCam24_GammaDlg",
     {{"Gamma Correction Factor"},
      {"All Channel:", "Blue Channel:", "Red Channel:", "Green Channel:"}}},
    {"CCam24_AdvancedDlg",
     {{"Digital Process", "CameraLink"},
      {"Gain G:", "Gain B:", "Gain W:", "Gain All:", "Offset All:", "Offset R:", "Offset G:", "Offset B:", "Offset W:",
       "Mode:", "CC3 Control:", "Baud Rate:", "Gain R:"}}},
    {"CCam25_FFCDlg",
     {{"FFC", "Spatial Correction", "DIP", "Parallax Correction"},
      {"Multi-line Gain:", "Width:", "Calibration Reference Mode:", "DREF:", "Offset:", "Factor:", "Correction:",
       "Data Mode:", "Digital Gain:", "Digital Offset:"}}},
    {"CCam25_GeneralDlg",
     {{"CameraLink"},
      {"Enhanced Mode:", "Line Period(us):", "Exposure Time(us):", "Mode:", "Baud Rate:", "Pre_ADC Gain:", "Sync Mode:"}}},
    {"CCam25_AdvancedDlg",
     {{"ROI"},
      {"Binning Mode:", "Vertical Control:", "Start:", "Width:", "Horizontal:", "Vertical:"}}},
    {"CCam47_FFCBlackDlg",
     {{"DSNU", "FFC", "Data Mode", "Digital Gain && Offset"},
      {"Flat Field Calibration:", "Digital Gain:", "Digital Offset:", "Contrast:"}}},
    {"CCam26_DipDlg", {{"DIP"}, {"Multi-line Gain:", "Digital Offset:", "Data Mode:", "Digital Gain:"}}},
    {"CCam26_GeneralDlg",
     {{"Scan Direction", "ROI", "CameraLink"},
      {"Time Delay Integration:", "Vertical Control:", "Horizontal:", "Vertical:", "Start:", "Width:", "Pre_ADC Gain:",
       "Mode:", "Baud Rate:", "Line Output Mode:", "Binning Mode:"}}},
    {"CCam27_GeneralDlg",
     {{"CameraLink"},
      {"Sync Mode:", "Exposure Id:", "Line Period(us):", "Exposure Time(us):", "R:", "G:", "B:", "Pre_ADC Gain:",
       "WB Correction:", "Mode:", "Baud Rate:", "Pixel Clock:"}}},
    {"CCam28_GeneralDlg",
     {{"CameraLink"},
      {"Enhanced Mode:", "Sync Mode:", "Exposure Id:", "Line Period(us):", "Exposure Time(us):", "R:", "G:", "B:",
       "Pre_ADC Gain:", "WB Correction:", "Mode:", "Baud Rate:", "Pixel Clock:"}}},
    {"CCam28_AdvancedDlg",
     {{"Scan Direction", "ROI", "Time Delay Integration"},
      {"Binning Mode:", "User Defined ID:", "Horizontal:", "Vertical:", "Start:", "Width:", "Vertical Control:",
       "Aspect Ratio:", "Fine Adjust:", "RB Channel Mode:"}}},
    {"CCam29_TimeDivisionDlg", {{"Time Division Strobe"}, {"Count:", "Serial Number:", "Sequence:"}}},
    {"CCam31_AdvancedDlg",
     {{"Image Output Control", "Line Trigger", "Scan Direction"},
      {"Vertical Control:", "Source:", "Polarity:", "Debounce Period:", "Horizontal:", "Sync Mode:", "Vertical:",
       "Line Period:"}}},
    {"CCam33_AdvancedDlg",
     {{"Line Trigger"},
      {"Sync Mode:", "Exposure Time:", "Polarity:", "Debounce Period:", "Linerate(Hz):", "Line Period:"}}},
    {"CCam27_FFCDlg",
     {{},
      {"Line Select:", "Correction:", "REF_R:", "REF_G:", "REF_B:", "Data Mode:", "Digital Gain:", "Width:",
       "Digital Offset:", "Offset:", "Selector:", "Calibration Reference Mode:"}}},
    {"CCam28_FFCDlg",
     {{},
      {"Line Select:", "Correction:", "REF_R:", "REF_G:", "REF_B:", "Data Mode:", "Digital Gain:", "Width:",
       "Digital Offset:", "Offset:", "Selector:", "Calibration Reference Mode:"}}},
    {"CCam04TecDlg",
     {{"CCD Target Temperature", "CCD Temperature", "TEC Control", "Fan Control"},
      {"Range:", "Target Temperature:", "Fan Speed:"}}},
    {"CCam23TecDlg", {{"CCD Target Temperature", "CCD Temperature", "TEC Control", "Fan Control"}, {"Range:"}}},
    // "Humidity" is shown for some types only.
    {"CCamera_TecDlg", {{"CCD Target Temperature", "CCD Temperature", "TEC Control"}, {"Range:"}}},
    {"CCam30_GeneralDlg",
     {{"Gain", "Offset", "Parameter Setting"},
      {"Odd Pixels", "Even Pixels", "Red:", "Green:", "Blue:", "Exposure Mode:", "Line Delay:", "Data Output:"}}},
    // The listing's data mode shows the factory set.
    {"CCam30_AdvancedDlg",
     {{"White Balance", "PRNU", "Parameter Setting"}, {"R:", "G:", "B:", "Data Mode:", "Factory_R:"}}},
    {"CCam17_ROIDlg", {{}, {"Flip Image", "Subsampling Mode"}}},
    // Rows still to be written: these pages are listed so that the walk runs
    // them, but their boxes and labels are not checked yet.
    //
    // area-scan General and View pages (families 01-04, 21-23): written; they have no group boxes.
    //
    {"CCam01_GeneralDlg",
     {{},
      {"Sync Mode:", "Analog Gain:", "Analog Offset", "Exposure Time(us)", "Frame Period(us)", "Frame Trigger Source:",
       "Polarity:", "Delay", "Debounce", "Strobe Polarity:", "Output Mode:"}}},
    {"CCam01_ViewBayerDlg", {{}, {"Tap Number:", "Data Format:", "Binning Mode:", "Pixel Clock:", "BaudRate:"}}},
    {"CCam01_ViewDlg", {{}, {"Tap Number:", "Data Format:", "Binning Mode:", "Pixel Clock:", "BaudRate:"}}},
    {"CCam02_GeneralDlg",
     {{},
      {"Sync Mode:", "Analog Gain:", "Frame Period(us)", "Exposure Time(us)", "Frame Trigger Source:", "Polarity:",
       "Delay", "Strobe Polarity:", "Black Level"}}},
    {"CCam02_ViewDlg",
     {{},
      {"CamLink Mode:", "Pixel Clock:", "Horizontal Scan Direction:", "Vertical Scan Direction:", "BaudRate:"}}},
    {"CCam03_GeneralDlg",
     {{},
      {"Pre_ADC Gain:", "Frame Period(t1,us):", "Exposure Time(t2,us):", "Delay(t3,us):", "Sync Mode:",
       "Strobe Polarity:", "Source:", "Polarity:"}}},
    {"CCam03_ViewDlg", {{}, {"Pixel Format:", "Flip Image:", "BaudRate:"}}},
    {"CCam04_GeneralDlg",
     {{},
      {"Sync Mode:", "Frame Trigger Source:", "Polarity:", "Select Type:", "Strobe Polarity:", "Exposure Time(us)",
       "Delay", "Analog Gain"}}},
    {"CCam04_ViewDlg", {{}, {"CamLink Mode:", "Flip X:", "BaudRate:"}}},
    {"CCam21_GeneralDlg",
     {{},
      {"Sync Mode:", "Frame Trigger Source:", "Polarity:", "Select Type:", "Strobe Polarity:", "Analog Offset",
       "Exposure Time(us)", "Delay", "Analog Gain"}}},
    {"CCam21_ViewDlg", {{}, {"CamLink Mode:", "Overlapped Mode:", "BaudRate:", "Sensor Mode:"}}},
    {"CCam22_GeneralDlg",
     {{},
      {"Sync Mode:", "Analog Gain", "Exposure Time(us)", "Frame Trigger Source:", "Polarity:", "Delay", "Black Level",
       "Target Value"}}},
    {"CCam22_ViewDlg", {{}, {"CamLink Mode:", "BaudRate:"}}},
    {"CCam23_GeneralDlg",
     {{},
      {"Sync Mode:", "Frame Trigger Source:", "Polarity:", "Select Type:", "Strobe Polarity:", "Exposure Time(us)",
       "Delay", "Analog Gain"}}},
    {"CCam23_ViewDlg", {{}, {"CamLink Mode:", "Pixel Clock:", "BaudRate:"}}},
    //
    // area-scan View pages and the shared bad-pixel and lookup-table pages.
    //
    {"CCam12_ViewDlg", {{}, {"Binning:", "Invert Image:", "Flip Image:", "A", "B", "C", "D"}}},
    {"CCam13_ViewDlg", {{}, {"Binning Mode", "Flip Image", "A", "B", "C", "D"}}},
    {"CCam14_ViewDlg", {{}, {"Binning:", "Invert Image:", "Flip Image:", "A", "B", "C", "D"}}},
    {"CCam18_ViewDlg", {{}, {"Binning:", "Subsampling:", "A", "B", "C", "D"}}},
    {"CCam18_OldViewDlg",
     {{}, {"Analog Gain:", "Analog Offset:", "Data Format:", "Tap Number:", "Pixel Clock:", "CamLink BaudRate:", "A",
           "B", "C", "D"}}},
    {"CCam19_ViewDlg", {{}, {"Flip Image", "A", "B", "C", "D"}}},
    {"CCam20_ViewDlg", {{}, {"Binning:", "A", "B", "C", "D"}}},
    {"CCam49_ViewDlg", {{}, {"Binning", "Flip Image", "CamLink Mode", "CamLink BaudRate", "A", "B", "C", "D"}}},
    {"CCameraBadPixelDlg", {{"Single Bad Pixel", "Bad Pixel Area"}, {"Column:", "Row:"}}},
    {"CCameraSaveBadPixelDlg", {{"Single Bad Pixel", "Bad Pixel Area"}, {"Column:", "Row:"}}},
    // "Input:" and "Output:" show once a point of the curve is chosen; "Select
    // LUT:" is hidden on types 46 and 47.
    {"CCamera_LutDlg", {{}, {"Gamma:"}}},
    {"CCamera_SelectGammaLutDlg", {{"Gamma"}, {"Mode:", "Gamma:"}}},
    {"CCamera_SelectLutDlg", {{}, {"Mode:", "Select LUT:", "Gamma:"}}},
    //
    // line-scan pages of families 09, 10, 16, 24, 26 and 29.
    //
    {"CCam09_GeneralDlg",
     {{}, {"Trigger Source:", "Pre_ADC Gain:", "ADC Gain:", "Analog Offset:", "Sync Mode:", "Line Period(us):",
           "Exposure Time(us):"}}},
    {"CCam09_ViewDlg", {{}, {"Start:", "Width:", "Scan Direction:", "Binning Mode:"}}},
    {"CCam10_GeneralDlg",
     {{},
      {"Trigger Source:", "Pre_ADC Gain:", "ADC Gain:", "Analog Offset:", "Sync Mode:", "Line Period(us):",
       "Exposure Time(us):", "Exposure Id:"}}},
    {"CCam10_ViewDlg", {{}, {"Start:", "Width:", "Scan Direction:", "Binning Mode:", "Vertical Binning Mode:"}}},
    {"CCam16_WhiteBalanceDlg", {{}, {"R:", "G_R:", "G_B:", "B:", "Start:", "Width:"}}},
    {"CCam24_AnalogOffsetDlg",
     {{},
      {"All lines:", "Line_R:", "Line_G:", "Line_B:", "Line_W:", "Odd_R:", "Even_R:", "Odd_G:", "Even_G:", "Odd_B:",
       "Even_B:", "Offset_A:", "Offset_B:", "Offset_C:", "Offset_D:"}}},
    {"CCam26_FFCDlg",
     {{},
      {"Correction:", "Width:", "Calibration Reference Mode:", "DREF:", "Offset:", "Lamp Select:", "FFC Lamp Mode:",
       "Lamp Mode:", "1 Odd Gain:", "2 Odd Gain:", "3 Odd Gain:", "4 Odd Gain:", "1 Even Gain:", "2 Even Gain:",
       "3 Even Gain:", "4 Even Gain:"}}},
    {"CCam29_FFCDlg",
     {{"FFC", "DIP", "Manual FFC"},
      {"Correction:", "Width:", "Calibration Reference Mode:", "DREF:", "Data Mode:", "Digital Gain:", "Digital Offset:",
       "Offset:"}}},
    {"CCam29_GeneralDlg",
     {{},
      {"Noise Filter:", "Black Comp:", "Analog Gain:", "Analog Offset:", "Sync Mode:", "Linerate(Hz):",
       "Line Period(us):", "Exposure Time(us):"}}},
    {"CCam29_ViewDlg", {{}, {"Start:", "Width:", "Scan Direction:", "Binning Mode:", "Vertical Binning Mode:"}}},
    //
    // line-scan pages of families 33 and 35-45.
    //
    // Their rows stand in no group box; each is told by its label.
    {"CCam33_GeneralDlg",
     {{},
      {"Horizontal:", "Vertical:", "Start:", "Width:", "Tap Number:", "Data Format:",
       "Pixel Clock:", "Binning Mode:", "Protocol:", "Vertical Factor:"}}},
    {"CCam33_WhiteBalanceDlg", {{}, {"R:", "G:", "B:", "Start:", "Width:", "WB Correction:"}}},
    {"CCam35_AdvancedDlg",
     {{},
      {"Start:", "Width:", "Horizontal Binning Mode:", "Horizontal Scan Direction:",
       "High Speed Mode:", "RB Channel Mode:", "User Defined ID:"}}},
    {"CCam36_AdvancedDlg",
     {{},
      {"Start:", "Width:", "Horizontal Binning Mode:", "Horizontal Scan Direction:",
       "High Speed Mode:", "User Defined ID:"}}},
    {"CCam36_GeneralDlg",
     {{},
      {"Line Period(us):", "Line Rate:", "Exposure Time(us):", "Mode:", "Baud Rate:",
       "Black Level:", "Analog Gain:", "Pixel Clock:"}}},
    {"CCam37_AdvancedDlg",
     {{},
      {"Start:", "Width:", "Horizontal Binning Mode:", "Horizontal Scan Direction:",
       "High Speed Mode:", "RB Channel Mode:", "User Defined ID:", "Time Delay Integration:",
       "Line Mode:"}}},
    {"CCam38_AdvancedDlg",
     {{},
      {"Start:", "Width:", "Horizontal Binning Mode:", "Horizontal Scan Direction:",
       "High Speed Mode:", "RB Channel Mode:", "User Defined ID:", "Time Delay Integration:"}}},
    {"CCam40_AdvancedDlg",
     {{},
      {"Start:", "Width:", "Horizontal Binning Mode:", "Horizontal Scan Direction:",
       "RB Channel Mode:", "Line Mode:"}}},
    {"CCam41_AdvancedDlg",
     {{},
      {"Start:", "Width:", "Horizontal Binning Mode:", "Horizontal Scan Direction:",
       "RB Channel Mode:"}}},
    {"CCam42_GeneralDlg",
     {{},
      {"Line Period(us):", "Line Rate:", "Exposure Time(us):", "Mode:", "Baud Rate:",
       "Black Level:"}}},
    {"CCam43_AdvancedDlg",
     {{},
      {"Start:", "Width:", "Horizontal Binning Mode:", "Horizontal Scan Direction:",
       "Line Mode:"}}},
    {"CCam43_GeneralDlg",
     {{},
      {"Line Period(us):", "Line Rate:", "Exposure Time(us):", "Mode:", "Baud Rate:",
       "Black Level:"}}},
    {"CCam44_AdvancedDlg",
     {{},
      {"Start:", "Width:", "Horizontal Binning Mode:", "Horizontal Scan Direction:",
       "RB Channel Mode:"}}},
    {"CCam45_AdvancedDlg",
     {{},
      {"Start:", "Width:", "Horizontal Binning Mode:", "Horizontal Scan Direction:",
       "TDI Mode:"}}},
    {"CCam45_GeneralDlg",
     {{},
      {"Line Period(us):", "Line Rate:", "Exposure Time(us):", "Mode:", "Baud Rate:"}}},
};

// The port number goes both to the simulated camera and into the "open" command, giving "open
// COM40 115200". The two uses have to agree or the program opens a port with no camera behind it.
constexpr int kCom = 40;
// Set in the simulated camera's description and sent in the "open" command, so that both ends of
// the line use one rate.
constexpr uint32_t kBaud = 115200;

// A tab as one pass over the open camera's tabs saw it.
struct Tab {
  // The "page" line of the answer to "tabs". It is the key looked up in kStandIns and kLayout and
  // a part of the screenshot's name.
  std::string page;
  // True only when the "standin" answer is exactly the one number 1. An answer without that line
  // gives an empty vector and so counts as a real page, which then has to pass all the checks for
  // real pages.
  bool standIn = false;
  // Taken from the "read.<key>" lines of the "fill" answer, with the prefix cut off. A key whose
  // line holds exactly the number 1 goes to found and one with any other answer to missing, so
  // every key read lands in one of the two.
  std::vector<std::string> found{}, missing{};  // keys the page read that the listing holds / lacks
  // Each entry starts with the name of its answer line, before the parts listed here: "ctl7 1 0
  // Static Width:" is a visible, unchecked label. The name keeps the entries of two passes
  // comparable control by control, and the label check has to skip it before it compares.
  std::vector<std::string> controls{};      // "<visible> <checked> <class> <text>" of each control
  // Stored without the name of the answer line, unlike the controls, so a visible box titled "FFC"
  // is simply "1 FFC" and a hidden one "0 FFC".
  std::vector<std::string> boxes{};         // "<visible> <title>" of each group box
};

// Selects every tab in turn and has its page read the listing again; with a
// folder, each tab's screenshot goes there.
std::vector<Tab> WalkTabs(screen::Session& session, int type, const std::string& shots) {
  // The position in the result is the tab's number. The caller depends on this when it sets the
  // tabs of two passes side by side.
  std::vector<Tab> out;
  // Ask hands back the numbers of each answer line by the line's name; given a map as second
  // argument, it also delivers the lines as text. Code below uses the numbers for counts and flags
  // and the text for names and captions.
  auto count = session.Ask("tabs");
  // An EXPECT, because the ASSERT macros return from the function without a value and cannot be
  // used in one that returns a vector. The loop condition below therefore has to cope with an
  // absent count itself.
  EXPECT_EQ(count["tabcount"].size(), 1u);
  // The test for an empty answer comes before the element access. Without a count the loop is not
  // entered and an empty result goes back, which the caller turns into a failure.
  for (int tab = 0; !count["tabcount"].empty() && tab < count["tabcount"][0]; ++tab) {
    // Made anew for each tab, so that no page name or message box text from the tab before can be
    // taken for this one's.
    std::map<std::string, std::string> lines;
    session.Ask("select " + std::to_string(tab), &lines);
    // A message box answers itself in this mode and would otherwise pass unnoticed, so its line in
    // the answer is the sign to look for. The text is fetched with operator[] only when the check
    // fails, as the message is built only then; on success no "msgbox" entry is added to the map.
    EXPECT_FALSE(lines.count("msgbox")) << "tab " << tab << " showed: " << lines["msgbox"];
    // Asked again after the selection, because this time the "page" and "standin" lines are
    // wanted, and they have to be those of the tab just selected.
    auto shown = session.Ask("tabs", &lines);
    Tab t{lines["page"], shown["standin"] == std::vector<int>{1}};
    // An empty folder name switches the screenshots off. The second pass uses this, so the
    // pictures show the values of the type file and not the changed ones.
    if (!shots.empty()) {
      // The name is made of type, tab number and page class, for instance "24_0_" followed by the
      // class and ".png". The model is not part of it, so two models of one type that show the
      // same page on the same tab share one file name.
      const std::string shot = shots + "/" + std::to_string(type) + "_" + std::to_string(tab) + "_" + t.page + ".png";
      EXPECT_EQ(session.Ask("grab " + shot)["grabbed"], std::vector<int>{1}) << shot;
    }
    // The map still holds the lines of "select" and "tabs". Emptying it keeps them out of the
    // sorting below and keeps a message box of the selection from being reported a second time as
    // one of the filling.
    lines.clear();
    // This one answer carries everything judged below: the counts of layout faults, the lines that
    // detail them, the keys the page read, and the state of its controls and group boxes.
    auto filled = session.Ask("fill", &lines);
    EXPECT_FALSE(lines.count("msgbox")) << t.page << " showed: " << lines["msgbox"];
    // The comparison is with a vector holding a single 0, not with "no faults listed". If the
    // program leaves the line out, the lookup yields an empty vector and the check fails, so a
    // layout check cannot pass just because it was not answered. The three counts below work the
    // same way.
    EXPECT_EQ(filled["outside"], std::vector<int>{0}) << t.page << ": controls beyond the tab area";
    EXPECT_EQ(filled["straddling"], std::vector<int>{0}) << t.page << ": controls across a group box's frame";
    // Details for the failure message only; the "overlapping" count decides. Two lines with the
    // control numbers 12 and 15, and 12 and 16, give " 12/15 12/16".
    std::string pairs;
    // The rfind call with position 0 asks whether the name begins with the prefix. The count's own
    // name, "overlapping", begins with "overlap" too and has to be excluded by name, and a line
    // without exactly two numbers is passed over.
    for (const auto& [name, ids] : filled)
      if (name.rfind("overlap", 0) == 0 && name != "overlapping" && ids.size() == 2)
        pairs += " " + std::to_string(ids[0]) + "/" + std::to_string(ids[1]);
    EXPECT_EQ(filled["overlapping"], std::vector<int>{0}) << t.page << ": controls on one another:" << pairs;
    // Built from the text lines and not from the numbers, because what is wanted here is the
    // caption of each button that is cut.
    std::string cut;
    // "clipped" is the count and shares the prefix of the detail lines, hence the second
    // condition.
    for (const auto& [name, text] : lines)
      if (name.rfind("clip", 0) == 0 && name != "clipped") cut += " \"" + text + "\"";
    EXPECT_EQ(filled["clipped"], std::vector<int>{0}) << t.page << ": buttons that cut their text:" << cut;
    // The lines come in the order of their names, since the map is sorted: "ctl10" stands before
    // "ctl2". That is not the order on the page, but it is the same in both passes, which is all
    // the later comparison of the controls needs.
    for (const auto& [name, text] : lines) {
      // Five is the length of "read.", so "read.abc" is stored as "abc". The text map supplies the
      // name here while the flag itself comes from the numbers of the same line.
      if (name.rfind("read.", 0) == 0)
        (filled[name] == std::vector<int>{1} ? t.found : t.missing).push_back(name.substr(5));
      else if (name.rfind("ctl", 0) == 0)
        t.controls.push_back(name + " " + text);
      else if (name.rfind("box", 0) == 0)
        t.boxes.push_back(text);
    }
    // The tab is moved because its lists can be long and it is not used again in this round of the
    // loop.
    out.push_back(std::move(t));
  }
  return out;
}

// The English captions that the shipped Chinese language file translates
// into another text.
std::set<std::string> TranslatedCaptions() {
  // VORN_SOURCE_DIR must be set in the environment: getenv returns null for an unknown name, and a
  // std::string may not be built from null.
  std::ifstream in(std::string(std::getenv("VORN_SOURCE_DIR")) + "/sensorpanel/core/lang/MolbChinese.ini");
  // Sections are not told apart: a caption that any one section translates is in the set for all
  // camera types. That is why captions a type's own section leaves out need their entries in
  // kUntranslated.
  std::set<std::string> out;
  for (std::string line; std::getline(in, line);) {
    // getline splits at the line feed only and would leave the carriage return of a Windows line
    // ending on the text. Then "ROI=ROI" would compare "ROI" with "ROI" plus a carriage return and
    // wrongly count as translated.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first equals sign divides the line, so a caption cannot contain one, while its
    // translation can.
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '[' || eq == std::string::npos) continue;
    // A caption whose entry repeats the English text is left out. It reads the same in both
    // languages, so the language test could not tell it from one that was not translated.
    if (line.substr(0, eq) != line.substr(eq + 1)) out.insert(line.substr(0, eq));
  }
  // If the file cannot be opened, the loop does not run and the set is empty; the caller has to
  // check for that.
  return out;
}

// Puts one blank between the words and none at the ends; an empty list gives an empty string. Used
// for the list of keys in a failure message.
std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The same camera with other values: every "1" of the listing is "0".
sim::CameraType Changed(sim::CameraType type) {
  // Only values that are exactly "1" change; "10" or "1.5" stay as they are. The parameter is
  // taken by value, so the caller's description keeps its values. For the comparison of the two
  // passes to succeed, a page must show at least one value that is "1" in the type file.
  for (auto& p : type.params)
    if (p.value == "1") p.value = "0";
  return type;
}

// One program serves the whole table. For each row a type file is loaded and given the row's
// model, the camera is opened with its own values and again with changed ones, and WalkTabs
// records every tab both times. The first record is then held against kStandIns and kLayout, and
// its controls against those of the second. Failures of single tabs are EXPECTs and let the walk
// go on; an ASSERT ends the test, because what follows would have nothing valid to work on.
TEST(SensorpanelAllTypes, EveryTabShowsARealPageFilledFromTheListing) {
  // Made before the program is started, so the folder is there from its first moment. A folder
  // that already exists is no error.
  std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
  // The folder is created here, ahead of the first "grab", and its path is handed to WalkTabs for
  // the first pass of each row.
  const std::string shots = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/types";
  std::filesystem::create_directories(shots);
  screen::Session session;
  // The "--script" argument puts the program into the command mode that Ask needs. The program
  // keeps running from row to row, so each "open" after the first meets a program that has had
  // another camera open before.
  session.Start("sensorpanel_all_types_test", {SENSORPANEL_PROGRAM, "--script"});

  // Gathered over all rows and compared with kStandIns only at the end, since a listed page may
  // belong to any of the types.
  std::set<std::string> standInsShown;
  // A set, so that a type with several model rows counts once.
  std::set<int> typesOpened;
  for (const Camera& c : kCameras) {
    // Adds type and model, such as "3 WQF3KCL-69KS", to every failure reported below, including
    // those raised inside WalkTabs, which itself does not know the model.
    SCOPED_TRACE(std::to_string(c.type) + " " + c.model);
    std::string error;
    std::optional<sim::CameraType> type = sim::CameraType::Load(TypeFile(c.file), &error);
    // The lines below dereference the optional, so the test cannot go on without a description.
    ASSERT_TRUE(type) << c.file << ": " << error;
    // Here the description's own type field is the model name, not the number that Camera calls
    // type. It has to be set before the camera is made from the description.
    type->type = c.model;
    type->baud = kBaud;
    // The camera is opened twice, with two sets of values: a page filled
    // from the listing shows the second set otherwise than the first.
    std::vector<Tab> seen[2];
    // The simulated camera lives inside this loop body: the first one is gone before the second
    // takes the same port number.
    for (int pass = 0; pass < 2; ++pass) {
      // Must exist before "open" is sent and stay until WalkTabs is done, as the program reads
      // from it in between.
      sensorpanel::test::PtyCamera camera(pass == 0 ? *type : Changed(*type), kCom);
      std::map<std::string, std::string> said;
      // The type number is added only for a row that forces it: "open COM40 115200 40" for type
      // 40, but "open COM40 115200" for the others, where the program must find the type from the
      // model by itself.
      auto opened = session.Ask("open COM" + std::to_string(kCom) + " " + std::to_string(kBaud) +
                                    (c.forceType ? " " + std::to_string(c.type) : ""),
                                &said);
      // The answer must be the row's own number alone. If the camera were taken for another type,
      // the tabs walked next would be those of the wrong pages, so the test stops here.
      ASSERT_EQ(opened["opened"], std::vector<int>{c.type});
      // The language files hold no section for a model the model table does not know.
      if (!c.forceType) { EXPECT_FALSE(said.count("msgbox")) << "opening showed: " << said["msgbox"]; }
      // Both passes run the layout and message box checks inside WalkTabs, so the pages are also
      // tried with the changed values. Only the first leaves pictures.
      seen[pass] = WalkTabs(session, c.type, pass == 0 ? shots : "");
    }
    // Reached only after both passes have opened the camera as the expected type.
    typesOpened.insert(c.type);
    // Without this a camera that showed no tabs would pass, because the loop below would have
    // nothing to check.
    ASSERT_FALSE(seen[0].empty());
    // The loop below uses the first pass's index for the second as well, so unequal lengths would
    // read past the end.
    ASSERT_EQ(seen[0].size(), seen[1].size());
    // Only the tabs of the first pass are held against the tables; the second pass is consulted
    // just for the difference in the controls.
    for (size_t i = 0; i < seen[0].size(); ++i) {
      const Tab& tab = seen[0][i];
      SCOPED_TRACE("tab " + std::to_string(i) + " " + tab.page);
      if (tab.standIn) {
        standInsShown.insert(tab.page);
        EXPECT_TRUE(kStandIns.count(tab.page)) << tab.page << " shows the stand-in";
        continue;
      }
      EXPECT_FALSE(kStandIns.count(tab.page)) << tab.page << " is a real page now: take it out of the stand-in table";
      // Collects lines ready to be put into the type file. A leading ">" is dropped from the key,
      // so ">abc" gives a line that begins with "abc=1". The message also lists the keys as the
      // page read them, with the mark still on.
      std::string lines;
      for (const std::string& key : tab.missing)  // the oldest line lists "key" as ">key"
        lines += "\n" + key.substr(key[0] == '>' ? 1 : 0) + "=1 | -1000000 | 100000000";
      // Also the place to look when a page gains a new key: every type file whose camera shows the
      // page needs that key in its [params].
      EXPECT_TRUE(tab.missing.empty()) << "sim/camera/types/" << c.file << ".ini lacks keys that " << tab.page
                                       << " reads: " << Join(tab.missing) << "; its [params] want:" << lines;
      // A page that read no keys at all would have nothing missing either and would pass the check
      // above, so at least one key must have been found.
      EXPECT_FALSE(tab.found.empty()) << tab.page << " reads nothing from the listing";
      // The entries are compared whole, with visibility, checked state, class and text. One
      // difference in any control is enough to show that the page follows the listing.
      EXPECT_NE(tab.controls, seen[1][i].controls) << tab.page << " shows the same whatever the listing holds";
      const auto layout = kLayout.find(tab.page);
      // The failure is noted without ending the test, and the continue keeps the code below from
      // using the end iterator.
      if (layout == kLayout.end()) {
        ADD_FAILURE() << tab.page << " has no row in the table of group boxes and labels";
        continue;
      }
      for (const std::string& title : layout->second.groups) {
        // The leading "1 " demands a visible box, so a box that exists but is hidden counts as
        // lacking. The whole entry must match: "Gain && Offset" does not stand in for "Gain".
        const bool shown = std::find(tab.boxes.begin(), tab.boxes.end(), "1 " + title) != tab.boxes.end();
        EXPECT_TRUE(shown) << tab.page << " lacks the group box \"" << title << "\"";
      }
      // A shown label: "ctl<n> 1 0 Static <text>".
      for (const std::string& label : layout->second.labels) {
        // The lambda's c is a control entry and hides the outer c, which is the camera row.
        const bool shown = std::any_of(tab.controls.begin(), tab.controls.end(), [&](const std::string& c) {
          // Cuts off the line's name, whose number the table does not know: from "ctl7 1 0 Static
          // Width:" the part "1 0 Static Width:" is compared. An entry without a blank is turned
          // down first, because adding one to npos would wrap to 0 and compare the whole entry.
          const size_t at = c.find(' ');
          return at != std::string::npos && c.substr(at + 1) == "1 0 Static " + label;
        });
        EXPECT_TRUE(shown) << tab.page << " lacks the label \"" << label << "\"";
      }
    }
  }
  // The number of different types in kCameras, 1 to 61. A type added to the table needs this
  // number raised with it; a further model of a type already listed does not.
  EXPECT_EQ(typesOpened.size(), 61u);
  for (const std::string& page : kStandIns)
    EXPECT_TRUE(standInsShown.count(page)) << page << " is in the stand-in table but no tab showed it";
  // Sent only when the test runs to its end; a failed ASSERT returns before this line.
  session.Ask("quit");
}

// With the program switched to Chinese, every caption of every tab that the
// language file translates reads translated: the section of the camera's
// model holds the texts of its type's pages.
// Captions other sections translate but a type's own section leaves out: its
// pages show them in English whatever the language.
const std::set<std::pair<int, std::string>> kUntranslated = {
    {3, "Data Mode"},        {12, "Time Division Strobe"},
    {12, "FFC"},             {12, "DIP"},
    {13, "Scan Direction"},  {14, "Scan Direction"},
    {16, "Scan Direction"},  {16, "CameraLink"},
    {16, "DIP"},             {27, "FFC"},
    {27, "Digital Gain && Offset"}, {28, "FFC"},
    {28, "Digital Gain && Offset"}, {28, "Line Select:"},
    {29, "CamLink Serial Port"},    {29, "FFC"},
    {30, "CamLink Serial Port"},    {30, "FFC"},
    // The cooling pages' temperature box and the family-04 target's label.
    {35, "CCD Temperature"}, {36, "CCD Temperature"}, {48, "CCD Temperature"}, {49, "CCD Temperature"},
    {50, "CCD Temperature"}, {53, "CCD Temperature"}, {54, "CCD Temperature"}, {55, "CCD Temperature"},
    {56, "CCD Temperature"}, {57, "CCD Temperature"}, {58, "CCD Temperature"}, {59, "CCD Temperature"},
    {56, "Target Temperature:"}, {57, "Target Temperature:"}, {58, "Target Temperature:"},
    {59, "Target Temperature:"},
    // The gamma box of the look-up-table selection page.
    {49, "Gamma"}, {50, "Gamma"}, {51, "Gamma"}, {52, "Gamma"},
    {56, "Gamma"}, {57, "Gamma"}, {58, "Gamma"}, {59, "Gamma"},
    // The area-scan View pages' "BaudRate:" (their sections translate "Baud Rate:").
    {31, "BaudRate:"}, {32, "BaudRate:"}, {49, "BaudRate:"}, {50, "BaudRate:"}, {51, "BaudRate:"},
    {52, "BaudRate:"}, {53, "BaudRate:"}, {54, "BaudRate:"}, {55, "BaudRate:"}, {56, "BaudRate:"},
    {57, "BaudRate:"}, {58, "BaudRate:"}, {59, "BaudRate:"}, {60, "BaudRate:"}, {61, "BaudRate:"},
};

// For each row the camera is opened once, the texts of all tabs are read in English, the language
// is switched, the same tabs are read again, and the language is switched back. A caption is
// reported if some section of the language file translates it, it reads the same in both passes,
// and kUntranslated does not exempt it for the type. The comparison goes by control name within a
// tab, so both readings have to meet the same controls.
TEST(SensorpanelAllTypes, EveryTabIsTranslatedFromItsModelsSection) {
  std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
  const std::set<std::string> translated = TranslatedCaptions();
  // An unreadable language file gives an empty set, and then no caption would qualify for the
  // check and every tab would pass.
  ASSERT_FALSE(translated.empty());
  screen::Session session;
  session.Start("sensorpanel_all_types_language", {SENSORPANEL_PROGRAM, "--script"});
  // The texts of every tab's page as they read now.
  auto texts = [&](int tabs) {
    // One map per tab, at the index of the tab's number, from the control's line name to its text.
    // Sized beforehand because the answers are written straight into the elements.
    std::vector<std::map<std::string, std::string>> out(static_cast<size_t>(tabs));
    for (int tab = 0; tab < tabs; ++tab) {
      // The selection has to come first: "texts" takes no tab number, so what it reports depends
      // on the tab selected before.
      session.Ask("select " + std::to_string(tab));
      session.Ask("texts", &out[static_cast<size_t>(tab)]);
    }
    return out;
  };
  for (const Camera& c : kCameras) {
    if (c.forceType) continue;  // no section: the switch fails, as its own test shows
    SCOPED_TRACE(std::to_string(c.type) + " " + c.model);
    // No error text is asked for, so a failure here names only the file.
    std::optional<sim::CameraType> type = sim::CameraType::Load(TypeFile(c.file), nullptr);
    ASSERT_TRUE(type) << c.file;
    type->type = c.model;
    type->baud = kBaud;
    // Stays alive to the end of this round, as the tabs are selected and read twice while it is
    // open. One set of values is enough, since only captions are compared.
    sensorpanel::test::PtyCamera camera(*type, kCom);
    ASSERT_EQ(session.Ask("open COM" + std::to_string(kCom) + " " + std::to_string(kBaud))["opened"],
              std::vector<int>{c.type});
    // Copied into a vector of its own; a reference could outlive the answer map it points into,
    // which may be a temporary that ends with this statement.
    const std::vector<int> count = session.Ask("tabs")["tabcount"];
    // The first element is used below without a further test, so an absent or malformed count has
    // to end the test here.
    ASSERT_EQ(count.size(), 1u);
    // Relies on the program being in English at this point, which the switch back at the end of
    // the previous row provides.
    const auto english = texts(count[0]);
    std::map<std::string, std::string> said;
    // Menu command 32829 switches to the language under test. It must come after the English
    // reading and before the second one.
    session.Ask("menu 32829", &said);
    // A message box here means the switch did not go through cleanly. Comparing the texts would
    // then only report every caption once more, so the test ends.
    ASSERT_FALSE(said.count("msgbox")) << said["msgbox"];
    const auto chinese = texts(count[0]);
    // Back to English for the next row, since all rows share the one program. It is done before
    // the comparison, so captions that fail below leave the language as the next row needs it.
    session.Ask("menu 32830");
    for (size_t tab = 0; tab < english.size(); ++tab) {
      // Gathers all untranslated captions of a tab, so that one failure lists them together.
      std::string left;
      // The texts must match an entry of the language file whole. The lookup with at() throws if a
      // control of the first reading has no counterpart in the second, but it is reached only for
      // captions that the file translates. The exemption is per type: "Data Mode" may stay English
      // on type 3, while on a type without such a pair it is reported.
      for (const auto& [control, text] : english[tab])
        if (control.rfind("ctl", 0) == 0 && translated.count(text) && chinese[tab].at(control) == text &&
            !kUntranslated.count({c.type, text}))
          left += " \"" + text + "\"";
      // With "Width:" and "Offset:" left in English on the third tab, the message reads: tab 2
      // kept in Chinese: "Width:" "Offset:". The trace above adds the type and model.
      EXPECT_TRUE(left.empty()) << "tab " << tab << " kept in Chinese:" << left;
    }
  }
  session.Ask("quit");
}

}  // namespace
