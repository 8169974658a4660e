// The area-scan II pages on simulated cameras of their families: one table
// of cases per page (listing, user input, camera replies -> commands, shown
// values, put-back controls, conflict reports), then what passes between the
// pages of one camera (sync mode, timing pictures, exposure and knee limits).
#include <area_roi.h>
#include <area_scan_pages.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <fstream>
#include <set>

#include "page_fixture.h"

namespace sensorpanel::test {
namespace {

// The text a family-17 page reports when the camera answers a link mode (clnk) with a conflict.
// The line break and the tabs belong to the string, so reflowing this literal changes the expected
// text.
const char kLinkConflict[] =
    "PleasePlease check: Frame Period settings.\n\t\t\t\t\t\t\t\t  Note: CamLink Mode limits Frame Period value minimum.";
// Expected when family 12 answers pclk with a conflict. In that case the pixel clock list also has
// to go back from entry 1 to entry 0.
const char kClockA[] =
    "Please check: Frame Period settings.\n\t\t\t\t\t\t\t  Note: Camera Link Pixel Clock limits Frame Period value "
    "minimum.";

// Expected when family 12 answers tprd with a conflict. C++ gives && no special meaning inside a
// literal, so both ampersands are part of the text, as are the tabs that indent the numbered
// points.
const char kFramePeriodNote[] =
    "Please check: \n\t\t\t\t\t\t\t 1. Exposure Time settings.\n\t\t\t\t\t\t\t 2. Camera Link Pixel Clock && ROI && "
    "Binning settings.\n\t\t\t\t\t\t\t Note: \n\t\t\t\t\t\t\t 1. Frame Period should be at least 37us Larger than "
    "Exposure Time.\n\t\t\t\t\t\t\t 2. Minimum Frame Period Value is limited by Camera Link Pixel Clock && ROI && "
    "Binning\n settings.";
// The exposure note of family 12, whose margin to the frame period is 37us. Family 18 has its own
// text below with another margin, so the two cannot be merged.
const char kExposure37Note[] =
    "Please check: Frame Period settings.\nNote: Exposure Time should be at least 37us Less than Frame Period.";
// The same note with the 73us margin, expected from the family-18 timing page after texp=90000
// meets a conflict.
const char kExposure73Note[] =
    "Please check: Frame Period settings.\nNote: Exposure Time should be at least 73us Less than Frame Period.";
// Expected for a tex1 conflict while HDR mode 1 is chosen, where the first knee is checked against
// the exposure time alone.
const char kKnee1ExposureNote[] =
    "Please check: Exposure Time settings.\n\t\t\t\t\t\t\t\t\t Note: Exposure of kp1 should be less than Exposure "
    "Time.";
// Expected for a vex2 conflict. The case first selects HDR mode 2, so that the second knee is in
// use and is compared with the voltage of the first. The limit of 63 matches the value to which
// the voltage edits clamp.
const char kKnee2VoltageNote[] =
    "Please check: Voltage of kp1 settings\n\t\t\t\t\t\t\t\t\t\t\t Note:\n\t\t\t\t\t\t\t\t\t\t\t 1.Voltage of kp2 "
    "should be greater than Voltage of kp1.\n\t\t\t\t\t\t\t\t\t\t\t 2.Voltage of kp2 should be less than 63.";
// The tex2 conflict in mode 2 as shown when the language is 0. Its case is the one in the table
// that sets the last positional field.
const char kKnee2ExposureNoteChinese[] =
    "请检查: \n\t\t\t\t\t\t\t\t\t 1.曝光时间设置。\n\t\t\t\t\t\t\t\t\t 2.拐点1设置。\n\t\t\t\t\t\t\t\t\t 注意: "
    "\n\t\t\t\t\t\t\t\t\t 1.拐点2曝光必须大于拐点1曝光.\n\t\t\t\t\t\t\t\t\t 2.拐点2曝光必须小于曝光时间。";
// Expected when family 12 answers binn=1 with a conflict; the radio buttons then go back from 1004
// to 1003.
const char kBinningNote[] =
    "Please check: Frame Period settings.\n\t\t\t\t\t\t\t  Note: Binning limits Frame Period value minimum.";
// Shared by the family-12 and family-49 view pages. The first unticks the ROI box and the second
// ticks it, and both have to put the box back before this note counts as correct.
const char kRoiBoxNote[] =
    "Please check: Frame Period settings.\n\t\t\t\t\t\t\t  Note: ROI limits Frame Period value minimum.";

// The positional fields start with name, camera type, a number, steps and command log. Then come
// expected texts, checked and unchecked ids, spin ranges, list entries, status, conflict, enabled
// ids and disabled ids, with the language last. Logs start with "list" because opening the page
// lists the camera. For example, typing 300 into 1239 and pressing Enter gives fcnt=255 and then
// brun: the value is clamped, sent, and followed by the burst once it is accepted. Cases that need
// just a few late fields name them instead.
const PageCases kPages[] = {
    {"CCam17_GeneralDlg",
     "family17",
     {
         {"listing shown", 40, 0, {}, {"list"}, {{1239, "10"}}, {1233, 1011, 1236, 1238}, {1234, 1012}, {},
          {{1158, 1}, {1242, 1}, {1243, 0}, {1244, 1}, {1245, 1}}},
         {"10Tap then 10bit send 3 and 7", 40, 0, {Select(1242, 3), Select(1243, 1)}, {"list", "clnk=3", "clnk=7"},
          {}, {}, {}, {}, {{1242, 3}, {1243, 1}}},
         {"conflicting link mode goes back and is reported", 40, 0, {ConflictOn("clnk"), Select(1242, 2)},
          {"list", "clnk=2"}, {}, {}, {}, {}, {{1242, 1}}, "", kLinkConflict},
         {"Enter clamps the count, sends it, then starts the burst", 40, 0, {Type(1239, "300"), Enter(1239)},
          {"list", "fcnt=255", "brun"}, {{1239, "255"}}},
         {"a refused count starts no burst", 40, 0, {Refuse("fcnt"), Type(1239, "0"), Leave(1239), Click(1241)},
          {"list", "fcnt=1"}, {{1239, "1"}}},
         {"refused sync mode shows the previous one", 40, 0, {Busy, Click(1012)}, {"list", "fsyn=1"}, {}, {1011},
          {1012}},
         {"baud rate, then the listing at the new rate", 40, 0, {Select(1245, 6)}, {"list", "BAUD=115200", "list"},
          {}, {}, {}, {}, {{1245, 6}}},
         {"listing lost after the baud rate", 40, 0, {Refuse("list"), Select(1245, 6)},
          {"list", "BAUD=115200", "list"}, {}, {}, {}, {}, {}, "Set Baud Rate Failure,Please Reconnect"},
     }},
    {"CCam12_ModeDlg",
     "family12",
     {
         {"listing shown", 34, 0, {}, {"list"}, {{1005, "5"}}, {1003, 1017, 1011, 1007, 1009}, {}, {},
          {{1120, 0}, {1119, 1}}},
         {"link mode radio", 34, 0, {Click(1013)}, {"list", "clnk=2"}, {}, {1013}, {1011}},
         {"pixel clock conflict", 34, 0, {ConflictOn("pclk"), Select(1120, 1)}, {"list", "pclk=1"}, {}, {}, {}, {},
          {{1120, 0}}, "", kClockA},
         {"Start sends the count and starts the burst", 34, 0, {Type(1005, "7"), Click(1077)},
          {"list", "fcnt=7", "brun"}},
         {"the hidden Set sends the count only", 34, 0, {Type(1005, "7"), Click(1209)}, {"list", "fcnt=7"}},
     }},
    {"CCam13_GeneralDlg",
     "family17",
     {
         {"listing shown", 42, 0, {}, {"list"}, {}, {1011, 1236}, {}, {}, {{1158, 1}, {1242, 1}, {1243, 0}, {1244, 0}}},
         {"sync mode asks for the listing", 42, 0, {Click(1012)}, {"list", "fsyn=1", "list"}, {}, {1012}, {1011}},
         {"sync mode without its listing shows the previous one", 42, 0, {Refuse("list"), Click(1012)},
          {"list", "fsyn=1", "list"}, {}, {1011}, {1012}},
         {"70M sends 2", 42, 0, {Select(1244, 1)}, {"list", "pclk=2"}, {}, {}, {}, {}, {{1244, 1}}},
         {"12bit then 10Tap send 8 and 9", 42, 0, {Select(1243, 2), Select(1242, 3)}, {"list", "clnk=8", "clnk=9"},
          {}, {}, {}, {}, {{1242, 3}, {1243, 2}}},
         {"8Tap with 12bit sends 9 too", 42, 0, {Select(1243, 2), Select(1242, 2)}, {"list", "clnk=8", "clnk=9"}},
     }},
    {"CCam18_GeneralDlg",
     "family18",
     {
         {"code 9 read as 10Tap with 10bit", 38, 0, {}, {"list"}, {{1027, "-12"}, {1344, "1"}}, {1332, 1334, 1341}, {},
          {}, {{1331, 0}, {1347, 3}, {1348, 1}, {1349, 0}}},
         {"12bit with 10Tap sends 11", 38, 0, {Select(1348, 2)}, {"list", "clnk=11"}, {}, {}, {}, {}, {{1348, 2}}},
         {"offset clamped to its range", 38, 0, {Type(1027, "-3000"), Leave(1027), Click(1028)}, {"list", "anos=-2047"},
          {{1027, "-2047"}}},
         {"refused pixel clock goes back without a report", 38, 0, {Refuse("pclk"), Select(1349, 1)},
          {"list", "pclk=1"}, {}, {}, {}, {}, {{1349, 0}}},
     }},
    {"CCam19_GeneralDlg",
     "family17",
     {
         {"listing shown", 46, 0, {}, {"list"}, {{2858, "1"}, {2860, "200"}, {2863, "0"}}, {1011}, {}, {},
          {{2866, 0}, {1244, 0}, {1242, 1}}},
         {"Enter clamps the trigger frame count and sends it", 46, 0, {Type(2863, "70000"), Enter(2863)},
          {"list", "trfc=65535"}, {{2863, "65535"}}},
         {"offset clamped to 0..1023", 46, 0, {Type(2860, "2000"), Leave(2860)}, {"list"}, {{2860, "1023"}}},
         {"typed gain set", 46, 0, {Type(2858, "100"), Click(2857)}, {"list", "pagn=100"}, {{2858, "100"}}},
         {"sensor mode", 46, 0, {Select(2866, 1)}, {"list", "fttg=1"}, {}, {}, {}, {}, {{2866, 1}}},
     }},
    {"CCam14_GeneralDlg",
     "family14",
     {
         {"listing: All shows tap A", 48, 0, {}, {"list"},
          {{1818, "300"}, {1824, "300"}, {1830, "301"}, {1821, "40"}, {1843, "43"}}, {1022, 1028}, {}, {},
          {{1816, 0}, {1817, 1}}},
         {"an accepted Gain All is every tap's", 48, 0, {Type(1818, "500"), Click(1819)}, {"list", "angn=500"},
          {{1824, "500"}, {1845, "500"}}},
         {"an unapplied tap gain comes back as All's value", 48, 0,
          {Type(1818, "500"), Click(1819), Type(1830, "7"), Click(1022)}, {"list", "angn=500", "fmod=0"},
          {{1830, "500"}}},
         {"offset clamped to 0..1023", 48, 0, {Type(1827, "2000"), Leave(1827)}, {"list"}, {{1827, "1023"}}},
     }},
    {"CCam12_GainOffsetDlg",
     "family12",
     {
         {"listing: All shows tap A", 34, 0, {}, {"list"}, {{1186, "100"}, {1187, "20"}, {1196, "16384"}},
          {1003, 1008, 1192}},
         {"gain for All, then tap C shows it without a command", 34, 0, {Type(1186, "500"), Click(1191), Click(1006)},
          {"list", "angn=500"}, {{1186, "500"}}, {1006}, {1003}},
         {"tap B sends its own key", 34, 0, {Click(1005), Type(1186, "250"), Enter(1186)}, {"list", "angb=250"},
          {{1186, "250"}}},
         {"a typed gain is dropped by choosing a tap", 34, 0, {Type(1186, "777"), Click(1006)}, {"list"},
          {{1186, "120"}}},
         {"offset tap D", 34, 0, {Click(1012), Type(1187, "2000"), Leave(1187), Click(1188)}, {"list", "anod=1023"}},
         {"balance gain minimum", 34, 0, {Type(1196, "16000"), Leave(1196)}, {"list"}, {{1196, "16384"}}},
         {"balance gain maximum", 34, 0, {Type(1199, "40000"), Leave(1199)}, {"list"}, {{1199, "32768"}}},
         {"calibration, then one listing", 34, 0, {Click(1195)}, {"list", "tgcl=1", "list"}},
         {"refused correction switch goes back", 34, 0, {Refuse("tbcr"), Click(1193)}, {"list", "tbcr=1"}, {}, {1192},
          {1193}, {}, {}, "", "", {}, {1194, 1195, 1078, 1079}},
         {"an accepted correction enables the calibrations", 34, 0, {Click(1193)}, {"list", "tbcr=1"}, {}, {1193},
          {1192}, {}, {}, "", "", {1194, 1195, 1078, 1079}},
     }},
    {"CCam49_GainOffsetDlg",
     "family49",
     {
         {"an accepted Offset All is every tap's", 33, 0, {Type(1012, "600"), Click(1017)}, {"list", "anos=600"},
          {{1013, "600"}, {1016, "600"}}},
         {"balance gain 41 becomes 40", 33, 0, {Type(1022, "41"), Leave(1022)}, {"list"}, {{1022, "40"}}},
         {"calibration, then one listing", 33, 0, {Click(1076)}, {"list", "tbcl=0", "list"}},
         {"correction off disables the calibration", 33, 0, {Click(1082)}, {"list", "tbcr=0"}, {}, {1082}, {1083}, {},
          {}, "", "", {}, {1076, 1077}},
     }},
    {"CCam14_TapBalanceDlg",
     "family14",
     {
         {"the correction switch enables nothing", 48, 0, {}, {"list"}, {}, {1084}, {}, {}, {}, "", "",
          {1078, 1079, 1848, 1849}},
         {"balance gain ends at 32767", 48, 0, {Type(1850, "40000"), Leave(1850)}, {"list"}, {{1850, "32767"}}},
         {"Enter in a balance offset clamps and sends it", 48, 0, {Type(1030, "300"), Enter(1030)},
          {"list", "tboa=256"}},
         {"offset calibration", 48, 0, {Click(1079)}, {"list", "tocl=1", "list"}},
     }},
    {"CCam20_GeneralDlg",
     "family20",
     {
         {"listing shown", 44, 0, {}, {"list"}, {{2323, "40000"}, {2326, "20000.5"}, {2377, "-20"}}, {2320}, {}, {},
          {{2319, 1}, {1254, 0}, {1252, 1}, {2317, 2}, {2329, 1}, {2330, 1}, {2331, 1}}},
         {"mapped lists send their values", 44, 0, {Select(2319, 2), Select(2317, 3), Select(2329, 2)},
          {"list", "angn=4", "clnk=10", "bits=12"}},
         {"frame period clamped and sent with three decimals", 44, 0,
          {Type(2323, "60000000"), Leave(2323), Click(2325)}, {"list", "tprd=55000000.000"}, {{2323, "55000000"}}},
         {"offset clamped to -1024", 44, 0, {Type(2377, "-2000"), Leave(2377)}, {"list"}, {{2377, "-1024"}}},
         {"spin steps a thousandth", 44, 0, {Type(2323, "1000"), Spin(2324, 1)}, {"list"}, {{2323, "1000.001"}}},
         {"spin stops at the lower limit", 44, 0, {Type(2326, "1"), Spin(2327, -1)}, {"list"}, {{2326, "1"}}},
         {"an unapplied exposure comes back with its three decimals", 44, 0, {Type(2326, "7"), Focus(2323)},
          {"list"}, {{2326, "20000.500"}}},
         {"an unapplied frame period comes back trimmed", 44, 0, {Type(2323, "7"), Focus(2326)}, {"list"},
          {{2323, "40000"}}},
     }},
    {"CCam12_IODlg",
     "family12",
     {
         {"frame period minimum", 34, 0, {Type(1220, "5"), Leave(1220)}, {"list"}, {{1220, "216"}}},
         {"exposure maximum", 34, 0, {Type(1223, "60000000"), Leave(1223)}, {"list"}, {{1223, "50000000"}}},
         {"frame period conflict: typed value kept until another edit", 34, 0,
          {ConflictOn("tprd"), Type(1220, "1000"), Click(1222), Type(1223, "5")}, {"list", "tprd=1000"},
          {{1220, "40000"}}, {}, {}, {}, {}, "", kFramePeriodNote},
         {"exposure conflict", 34, 0, {ConflictOn("texp"), Type(1223, "99"), Click(1225)}, {"list", "texp=99"}, {},
          {}, {}, {}, {}, "", kExposure37Note},
         {"refused polarity goes back", 34, 0, {Refuse("ftpr"), Select(1218, 1)}, {"list", "ftpr=1"}, {}, {}, {}, {},
          {{1218, 0}}},
     }},
    {"CCam18_ModeDlg",
     "family18",
     {
         {"frame period minimum of family 18", 38, 0, {Type(1351, "100"), Leave(1351)}, {"list"}, {{1351, "75100"}},
          {}, {}, {}, {{1364, 1}}},
         {"exposure minimum of family 18", 38, 0, {Type(1354, "5"), Leave(1354)}, {"list"}, {{1354, "80"}}},
         {"strobe width of family 18", 38, 0, {Type(1361, "60000000"), Leave(1361)}, {"list"}, {{1361, "50000000"}}},
         {"exposure conflict", 38, 0, {ConflictOn("texp"), Type(1354, "90000"), Click(1356)}, {"list", "texp=90000"},
          {}, {}, {}, {}, {}, "", kExposure73Note},
     }},
    {"CCam13_ModeDlg",
     "family17",
     {
         {"debounce limits", 42, 0, {Type(2845, "70000"), Leave(2845)}, {"list"}, {{2845, "65535"}}},
         {"threshold", 42, 0, {Select(2840, 1)}, {"list", "ftth=1"}, {}, {}, {}, {}, {{2840, 1}}},
     }},
    {"CCam17_ModeDlg",
     "family17",
     {
         {"strobe width limit", 40, 0, {Type(1256, "20000000"), Leave(1256)}, {"list"}, {{1256, "10000000"}}},
         {"burst delay Set", 40, 0, {Type(1264, "20"), Click(1266)}, {"list", "tbtd=20"}},
     }},
    {"CCam19_ModeDlg",
     "family17",
     {
         {"Enter in the integration width", 46, 0, {Type(2873, "70000"), Enter(2873)}, {"list", "itgw=65535"},
          {{2873, "65535"}}},
         {"strobe source", 46, 0, {Select(1254, 1)}, {"list", "stse=1"}, {}, {}, {}, {}, {{1254, 1}, {1252, 0}}},
         {"no HDR page, no exposure note", 46, 0, {ConflictOn("texp"), Type(1249, "100"), Click(1251)},
          {"list", "texp=100"}},
     }},
    {"CCam17_AdvancedDlg",
     "family17",
     {
         {"listing shown", 40, 0, {}, {"list"}, {{1142, "5000"}, {1145, "8000"}, {1158, "40"}}, {}, {}, {},
          {{1233, 1}}},
         {"voltage clamped to 63", 40, 0, {Type(1158, "70"), Leave(1158)}, {"list"}, {{1158, "63"}}},
         {"voltage clamped to 0", 40, 0, {Type(1150, "-5"), Leave(1150)}, {"list"}, {{1150, "0"}}},
         {"knee-1 exposure conflict in mode 1", 40, 0, {ConflictOn("tex1"), Type(1142, "100"), Click(1144)},
          {"list", "tex1=100"}, {}, {}, {}, {}, {}, "", kKnee1ExposureNote},
         {"knee-2 voltage conflict in mode 2", 40, 0,
          {Select(1233, 2), ConflictOn("vex2"), Type(1150, "10"), Click(1152)}, {"list", "hdmd=2", "vex2=10"}, {}, {},
          {}, {}, {}, "", kKnee2VoltageNote},
         {"knee-2 exposure conflict in mode 2, in Chinese", 40, 0,
          {Select(1233, 2), ConflictOn("tex2"), Type(1145, "100"), Click(1147)}, {"list", "hdmd=2", "tex2=100"}, {}, {},
          {}, {}, {}, "", kKnee2ExposureNoteChinese, {}, {}, {}, 0},
         {"refused mode goes back", 40, 0, {Refuse("hdmd"), Select(1233, 2)}, {"list", "hdmd=2"}, {}, {}, {}, {},
          {{1233, 1}}},
     }},
    {"CCam20_HdrDlg",
     "family20",
     {
         {"listing limits level B to level A", 44, 0, {Type(2312, "2900"), Leave(2312)}, {"list"}, {{2312, "2500"}},
          {}, {}, {{"HDRB", {1800, 2500}}}, {{2301, 0}, {2315, 0}}, "", "", {}, {2315}},
         {"HDR mode enables the knee count", 44, 0, {Select(2301, 1)}, {"list", "shdr=1"}, {}, {}, {}, {}, {}, "", "",
          {2315}},
         {"knee count sends its value, the mode waits long", 44, 0, {Select(2315, 1), Select(2301, 1)},
          {"list", "hdrn=2", "shdr=1"}, {}, {}, {}, {}, {{2315, 1}, {2301, 1}}},
         {"an accepted level A limits level B", 44, 0, {Type(2309, "2200"), Click(2311), Type(2312, "2900"), Leave(2312)},
          {"list", "HDRA=2200"}, {{2312, "2200"}}},
     }},
    {"CCam14_BurstDlg",
     "family14",
     {
         {"Enter in the count sends it and starts a burst", 48, 0, {Type(1807, "300"), Enter(1807)},
          {"list", "bcnt=255", "brun"}, {{1807, "255"}}},
         {"delay clamped to 1", 48, 0, {Type(1813, "0"), Leave(1813)}, {"list"}, {{1813, "1"}}},
         {"a refused count starts no burst", 48, 0, {Refuse("bcnt"), Type(1807, "5"), Click(1806)}, {"list", "bcnt=5"}},
         {"a typed delay comes back when the count is entered", 48, 0, {Type(1813, "77"), Type(1807, "3")}, {"list"},
          {{1813, "5"}}},
     }},
    {"CCam14_TimingDlg",
     "family14",
     {
         {"exposure minimum 37", 48, 0, {Type(1864, "5"), Leave(1864)}, {"list"}, {{1864, "37"}}},
         {"refused sync mode shows the previous one", 48, 0, {Refuse("fsyn"), Click(1863)}, {"list", "fsyn=1"}, {},
          {1862}, {1863}},
     }},
    {"CCam19_AutoExposureDlg",
     "family17",
     {
         {"X start rounded down to 16", 46, 0, {Type(2386, "1000"), Leave(2386)}, {"list"}, {{2386, "992"}}},
         {"X start clamped", 46, 0, {Type(2386, "2600"), Leave(2386)}, {"list"}, {{2386, "2544"}}},
         {"width aligned", 46, 0, {Type(2389, "20"), Leave(2389)}, {"list"}, {{2389, "16"}}},
         {"width clamped to its minimum", 46, 0, {Type(2389, "5"), Leave(2389)}, {"list"}, {{2389, "16"}}},
         {"spin up near the maximum stops at it", 46, 0, {Type(2386, "2540"), Spin(2387, 1)}, {"list"},
          {{2386, "2544"}}},
         {"spin down near the minimum stops at it", 46, 0, {Type(2386, "10"), Spin(2387, -1)}, {"list"},
          {{2386, "0"}}},
         {"a mode change puts an unapplied edit back first", 46, 0, {Type(2821, "99"), Select(2824, 2)},
          {"list", "aeen=2"}, {{2821, "2000"}}},
         {"gain limit", 46, 0, {Type(2398, "300"), Enter(2398)}, {"list", "agmx=240"}},
     }},
    {"CCam20_AutoExposureDlg",
     "family20",
     {
         {"region keys of family 20", 45, 0, {Type(2386, "1000"), Enter(2386)}, {"list", "aerx=992"}},
         {"reference value", 45, 0, {Type(2821, "0"), Enter(2821)}, {"list", "aevl=1"}},
     }},
    {"CCam12_ViewDlg",
     "family12",
     {
         {"listing: the size of the applied region", 34, 0, {}, {"list"}, {{1062, "4000(H) X 3000(V)"}, {1007, "4000"}},
          {1054, 1003, 1015, 1014}},
         {"Enter sends the clamped column count", 34, 0, {Type(1007, "7000"), Enter(1007)}, {"list", "ricc=6576"},
          {{1007, "6576"}, {1062, "6576(H) X 3000(V)"}}},
         {"an accepted row start centres the rows", 34, 0, {Type(1009, "1000"), Enter(1009)}, {"list", "rirs=1000"},
          {{1011, "2384"}}},
         {"an accepted row count centres the rows", 34, 0, {Type(1011, "4380"), Enter(1011)}, {"list", "rirc=4380"},
          {{1009, "2"}}},
         {"leaving only clamps and aligns", 34, 0, {Type(1007, "17"), Leave(1007)}, {"list"}, {{1007, "16"}}},
         {"a row count below the minimum", 34, 0, {Type(1011, "3"), Leave(1011)}, {"list"}, {{1011, "4"}}},
         {"spin steps by the column step", 34, 0, {Spin(1008, -1)}, {"list"}, {{1007, "3984"}}},
         {"binning conflict", 34, 0, {ConflictOn("binn"), Click(1004)}, {"list", "binn=1"}, {}, {1003}, {1004}, {}, {},
          "", kBinningNote},
         {"refused ROI box goes back with its note", 34, 0, {ConflictOn("sroi"), Check(1054, false)},
          {"list", "sroi=0"}, {{1062, "4000(H) X 3000(V)"}}, {1054}, {}, {}, {}, "", kRoiBoxNote},
         {"ROI off shows the full frame", 34, 0, {Check(1054, false)}, {"list", "sroi=0"},
          {{1062, "6576(H) X 4384(V)"}}, {}, {1054}},
     }},
    {"CCam18_ViewDlg",
     "family18",
     {
         {"type 38: a row count of 2 aligns to 0 and is sent so", 38, 0, {Type(1329, "2"), Enter(1329)},
          {"list", "rirc=0"}},
         {"type 38: a row count of 3 aligns to 0 too", 38, 0, {Type(1329, "3"), Enter(1329)}, {"list", "rirc=0"}},
         {"type 39 keeps 2", 39, 0, {Type(1329, "2"), Enter(1329)}, {"list", "rirc=2"}},
         {.name = "binning conflict in Chinese",
          .cameraType = 38,
          .steps = {ConflictOn("binn"), Click(1004)},
          .log = {"list", "binn=1"},
          .conflict = "请检查:二次抽样设置。\n\t\t\t\t\t\t\t 注意:合并模式和二次抽样非同时抽样支持。",
          .language = 0},
         {.name = "subsampling conflict in Chinese",
          .cameraType = 38,
          .steps = {ConflictOn("subs"), Click(1008)},
          .log = {"list", "subs=1"},
          .conflict = "请检查:合并模式设置。\n\t\t\t\t\t\t\t 注意:合并模式和二次抽样非同时抽样支持。",
          .language = 0},
         {"type 39 aligns rows to 2", 39, 0, {Type(1329, "3"), Enter(1329)}, {"list", "rirc=2"}},
     }},
    {"CCam13_ViewDlg",
     "family17",
     {
         {"the listing follows a refused region value", 42, 0, {Refuse("r1cs"), Type(1005, "100"), Enter(1005)},
          {"list", "r1cs=96", "list"}},
         {"square sensor model", 42, 0, {Model("WZ7MCL-246C")}, {"list"}, {{1062, "2048(H) X 2048(V)"}}, {}, {}, 
          {{"r1rs", {0, 2040}}, {"r1rc", {8, 2048}}}},
         {"a longer model text is another model", 42, 0, {Model("WZ7MCL-246C2")}, {"list"},
          {{1062, "2048(H) X 1088(V)"}}, {}, {}, {{"r1rs", {0, 1080}}, {"r1rc", {8, 1088}}}},
         {"a refused ROI box sends no listing", 42, 0, {Refuse("sroi"), Check(1054, true)}, {"list", "sroi=1"}, {}, {},
          {1054}},
         {"an accepted ROI box lists", 42, 0, {Check(1054, true)}, {"list", "sroi=1", "list"}, {}, {1054}},
         {"an accepted ROI box stays ticked when its listing fails", 42, 0, {Refuse("list"), Check(1054, true)},
          {"list", "sroi=1", "list"}, {}, {1054}},
     }},
    {"CCam19_ViewDlg",
     "family17",
     {
         {"column count minimum", 46, 0, {Type(1007, "100"), Leave(1007)}, {"list"}, {{1007, "272"}}},
         {"flip", 46, 0, {Select(2316, 3)}, {"list", "flip=3"}, {}, {}, {}, {}, {{2316, 3}}},
     }},
    {"CCam20_ViewDlg",
     "family20",
     {
         {"the region is always on", 44, 0, {}, {"list"}, {{1062, "2560(H) X 2048(V)"}}, {1054}, {}, {},
          {{2315, 0}}},
         {"a column count below 64 is sent as 64", 44, 0, {Type(1007, "10"), Enter(1007)}, {"list", "ricc=64"}},
     }},
    {"CCam14_ViewDlg",
     "family14",
     {
         {"row count steps by 8", 48, 0, {Spin(1887, -1)}, {"list"}, {{1886, "5352"}}},
         {"invert", 48, 0, {Click(1900)}, {"list", "invt=1"}, {}, {1900}},
     }},
    {"CCam12_FFCBlackDlg",
     "family12",
     {
         {"listing shown", 34, 0, {}, {"list"}, {{1022, "1.5"}, {1024, "0"}}, {1004, 1016}},
         {"gain clamped to 15", 34, 0, {Type(1022, "20"), Leave(1022)}, {"list"}, {{1022, "15"}}},
         {"gain sent with three decimals", 34, 0, {Type(1022, "2.25"), Enter(1022)}, {"list", "DIGN=2.250"},
          {{1022, "2.25"}}},
         {"gain spin stops at 15", 34, 0, {Type(1022, "15"), Spin(1021, 1)}, {"list"}, {{1022, "15"}}},
         {"refused data mode shows the previous one", 34, 0, {Refuse("dmod"), Click(1018)}, {"list", "dmod=1"}, {},
          {1016}, {1018}},
         {"calibration without a listing", 34, 0, {Click(1118)}, {"list", "ffcl=1"}},
         {"write switches the correction off and on again", 34, 0, {Click(1078), Click(1079)},
          {"list", "rffp", "ffcr=0", "wffp=10,20", "wffp=30,-40", "ffcr=1"}, {}, {1004}},
     }},
    {"CCam14_FFCDlg",
     "family14",
     {
         {"correction radios", 48, 0, {Click(1909)}, {"list", "ffcr=0"}, {}, {1909}, {1910}},
     }},
    {"CCam13_FFCBlackDlg",
     "family17",
     {
         {"listing shown", 43, 0, {}, {"list"}, {{1307, "1.5"}}, {1301, 1304}},
         {"a refused check box goes back", 43, 0, {Refuse("ffcr"), Check(1301, false)}, {"list", "ffcr=0"}, {},
          {1301}},
     }},
    {"CCam17_FFCBlackDlg",
     "family17",
     {
         {"offset limits of family 17", 41, 0, {Type(1310, "5000"), Leave(1310)}, {"list"}, {{1310, "1023"}}},
         {"a write stopped after a refused point leaves the correction off", 41, 0,
          {Click(1298), Refuse("wffp"), Click(1299)}, {"list", "rffp", "ffcr=0", "wffp=10,20"}, {}, {}, {1301}},
     }},
    {"CCam18_FFCBlackDlg",
     "family18",
     {
         {"three data modes", 39, 0, {Click(1411)}, {"list", "dmod=2"}, {}, {1411}},
     }},
    {"CCam19_FFCBlackDlg",
     "family17",
     {
         {"gain steps by 0.04 with two decimals", 47, 0, {Type(1286, "0.5"), Spin(1287, 1)}, {"list"},
          {{1286, "0.54"}}},
         {"gain sent with two decimals", 47, 0, {Type(1286, "0.5"), Enter(1286)}, {"list", "DIGN=0.50"}},
         {"gain clamped to 0.01", 47, 0, {Type(1286, "0"), Leave(1286)}, {"list"}, {{1286, "0.01"}}},
         // The spin's limit 0 is tested before the step; leaving the edit clamps.
         {"gain steps from 0.02 to -0.02", 47, 0, {Type(1286, "0.02"), Spin(1287, -1)}, {"list"}, {{1286, "-0.02"}}},
         {"gain below its minimum clamped on leaving", 47, 0, {Type(1286, "0.02"), Spin(1287, -1), Leave(1286)},
          {"list"}, {{1286, "0.01"}}},
         {"gain down at 0 stays at 0", 47, 0, {Type(1286, "0"), Spin(1287, -1)}, {"list"}, {{1286, "0"}}},
         {"gain up at 8 stays at 8", 47, 0, {Type(1286, "8"), Spin(1287, 1)}, {"list"}, {{1286, "8"}}},
     }},
    {"CCam20_FFCBlackDlg",
     "family20",
     {
         {"the listed sixteenths shown as the gain", 45, 0, {}, {"list"}, {{2266, "1.25"}}},
         {"gain 1.5 sent as 24 sixteenths", 45, 0, {Type(2266, "1.5"), Click(2268)}, {"list", "DIGN=24"}},
         {"gain 1.54 rounded to 25 sixteenths", 45, 0, {Type(2266, "1.54"), Click(2268)}, {"list", "DIGN=25"}},
         {"Enter sends the rounded sixteenths too", 45, 0, {Type(2266, "2.97"), Enter(2266)}, {"list", "DIGN=48"}},
         {"a gain above 8 is sent as 8, 128 sixteenths", 45, 0, {Type(2266, "9"), Enter(2266)}, {"list", "DIGN=128"},
          {{2266, "8"}}},
         {"the gain kept is the typed one, not its sixteenths", 45, 0,
          {Type(2266, "1.53"), Click(2268), Type(2269, "5")}, {"list", "DIGN=24"}, {{2266, "1.53"}}},
         {"black level calibration, then the listing", 45, 0, {Click(2376)}, {"list", "bcal=1", "list"}},
     }},
    {"CCam12_FFCDlg",
     "family12",
     {
         {"listing shown", 35, 0, {}, {"list"}, {{1418, "1024"}, {1421, "1000"}, {1424, "1100"}}, {1004}},
         {"white balance clamped to 512", 35, 0, {Type(1418, "100"), Leave(1418)}, {"list"}, {{1418, "512"}}},
     }},
    {"CCam17_FFCDlg",
     "family17",
     {
         {"four channels of 0..127", 40, 0, {Type(1268, "200"), Leave(1268)}, {"list"}, {{1268, "127"}, {1293, "61"}}},
         {"white-balance Init waits less and lists", 40, 0, {Click(1081)}, {"list", "WBCL=0", "list"}},
     }},
    {"CCam18_FFCDlg",
     "family18",
     {
         {"white balance clamped and sent on Enter", 38, 0, {Type(1373, "5000"), Enter(1373)}, {"list", "WBPR=2047"}},
         {"Exec, then one listing", 38, 0, {Click(1383)}, {"list", "WBCL=1", "list"}},
         {"a refused Exec sends no listing", 38, 0, {Refuse("WBCL"), Click(1383)}, {"list", "WBCL=1"}},
         {"a refused Correction goes back", 38, 0, {Refuse("wbcr"), Check(1384, true)}, {"list", "wbcr=1"}, {}, {},
          {1384}},
         {"typing in R, then Set of G: R comes back", 38, 0, {Type(1373, "999"), Type(1376, "1500"), Click(1378)},
          {"list", "WBPG=1500"}, {{1373, "1024"}}},
     }},
    {"CCam19_FFCDlg",
     "family17",
     {
         {"white balance up to 28671", 46, 0, {Type(1274, "30000"), Enter(1274)}, {"list", "WPBL=28671"}},
     }},
    {"CCam20_FFCDlg",
     "family20",
     {
         {"the Type list sends nothing", 44, 0, {Select(1984, 1)}, {"list"}, {}, {}, {}, {}, {{1984, 1}}},
     }},
    {"CCam18_OldFFCDlg",
     "family18",
     {
         {"offset limits of the older generation", 37, 0, {Type(1024, "-2000"), Leave(1024)}, {"list"},
          {{1024, "-1023"}}},
     }},
    {"CCam49_FFCDlg",
     "family49",
     {
         {"invert image", 33, 0, {Click(1012)}, {"list", "invt=1"}, {}, {1012}, {1011}},
     }},
    {"CCam18_OldModeDlg",
     "family18",
     {
         {"exposure minimum 50", 37, 0, {Type(1056, "20"), Leave(1056)}, {"list"}, {{1056, "50"}}},
         {"frame period minimum 100", 37, 0, {Type(1032, "150"), Leave(1032)}, {"list"}, {{1032, "150"}}},
         {"exposure conflict", 37, 0, {ConflictOn("texp"), Type(1056, "30000"), Click(1029)}, {"list", "texp=30000"},
          {}, {}, {}, {}, {}, "",
          "Please check: Frame Period settings.\n\t\t\t\t\t\t\t  Note: Exposure Time should be at least 50us Less "
          "than Frame Period."},
         {"refused sync mode shows the previous one", 37, 0, {Refuse("sync"), Select(1085, 2)}, {"list", "sync=2"}, {},
          {}, {}, {}, {{1085, 0}}},
     }},
    {"CCam49_ModeDlg",
     "family49",
     {
         {"frame period minimum 215", 33, 0, {Type(1032, "150"), Leave(1032)}, {"list"}, {{1032, "215"}}},
         {"trigger offset", 33, 0, {Type(1030, "20"), Click(1033)}, {"list", "tios=20"}},
         {.name = "exposure conflict in Chinese",
          .cameraType = 33,
          .steps = {ConflictOn("texp"), Type(1056, "500"), Click(1029)},
          .log = {"list", "texp=500"},
          .conflict = "请检查:  曝光时间设置。\n注意: 曝光时间应至少小于帧周期37us。",
          .language = 0},
     }},
    {"CCam18_OldViewDlg",
     "family18",
     {
         {"listed code 9 is 8Tap with 12bit", 37, 0, {}, {"list"}, {}, {}, {}, {}, {{1058, 2}, {1057, 2}}},
         {"10Tap, then 10bit", 37, 0, {Select(1058, 3), Select(1057, 1)}, {"list", "clnk=11", "clnk=10"}},
         {"an accepted row start centres the rows", 37, 0, {Type(1009, "1000"), Enter(1009)}, {"list", "rirs=1000"},
          {{1011, "4004"}}},
         {"Enter in the analog offset", 37, 0, {Type(1027, "2000"), Enter(1027)}, {"list", "anos=1023"}},
         // The baud list has no value of its own: a later write of the controls keeps the entry chosen.
         {"an applied count with the box clear shows the whole sensor", 37, 0, {Type(1007, "4000"), Enter(1007)},
          {"list", "ricc=4000"}, {{1062, "7920(H) X 6004(V)"}}},
         {"the box ticked shows the applied counts", 37, 0, {Type(1007, "4000"), Enter(1007), Check(1054, true)},
          {"list", "ricc=4000", "sroi=1"}, {{1062, "4000(H) X 6004(V)"}}, {1054}},
         {"a refused baud rate keeps its entry", 37, 0, {Refuse("BAUD"), Select(1055, 7), Select(1056, 2)},
          {"list", "BAUD=230400", "angn=2"}, {}, {}, {}, {}, {{1055, 7}, {1056, 2}}},
     }},
    {"CCam49_ViewDlg",
     "family49",
     {
         {"row start aligned below its maximum", 33, 0, {Type(1009, "2190"), Leave(1009)}, {"list"}, {{1009, "2188"}}},
         {"flip sent with its own key", 33, 0, {Select(1117, 2)}, {"list", "Flip=2"}},
         {"column start aligned on Enter", 33, 0, {Type(1005, "1000"), Enter(1005)}, {"list", "rics=992"}},
         // Its baud list has a value: a later write of the controls shows the listed rate again.
         {"a conflicting ROI box goes back and is reported", 33, 0, {ConflictOn("sroi"), Check(1054, true)},
          {"list", "sroi=1"}, {{1062, "6576(H) X 4384(V)"}}, {}, {1054}, {}, {}, "", kRoiBoxNote},
         {"a refused baud rate goes back to the listed one", 33, 0, {Refuse("BAUD"), Select(1119, 7), Select(1118, 2)},
          {"list", "BAUD=230400", "clnk=2"}, {}, {}, {}, {}, {{1119, 1}, {1118, 2}}},
     }},
    {"CCam17_ROIDlg",
     "family17",
     {
         {"flip and subsampling", 40, 0, {Select(1293, 1), Refuse("subs"), Select(1234, 1)},
          {"list", "flip=1", "subs=1"}, {}, {}, {}, {}, {{1293, 1}, {1234, 0}}},
         {"Enter applies nothing", 40, 0, {Enter(1293)}, {"list"}},
     }},
};

// The empty subclass gives this table a suite of its own, while the setup and GetParam come from
// PageTest. CameraPages below shares that base without taking any parameter.
class AreaScanPages : public PageTest {};
// One parameter is one page with its whole list of cases, so a failing case shows up under the
// test named after its page class.
TEST_P(AreaScanPages, Cases) { RunPageCases(GetParam()); }
// The page class becomes the last part of the test name. GoogleTest wants these names unique and
// made of letters, digits and underscores, so further cases for a page belong in its existing
// entry, not in a second entry with the same class.
INSTANTIATE_TEST_SUITE_P(AreaScanII, AreaScanPages, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return info.param.pageClass; });


// Several pages of one camera under one main dialog: every listing reloads
// them all in order, and the timing-picture message redraws the timing pages.
// The waits the pages give their commands and the listings after them.
TEST(AreaScanIIWaits, EachControlWaitsAsLongAsItsCommandTakes) {
  // A plain TEST has no PageTest fixture behind it, so the preparation is called by hand here and
  // in the other plain tests of this file.
  PreparePages();
  // Each row gives page, family, camera type, the label of the control, the steps, and then the
  // commands those steps must send with their waits in milliseconds. The listing that opens the
  // page is not part of a row, unlike the logs in kPages. For example, Start on CCam17_GeneralDlg
  // sends fcnt=5 with 2000 and then brun with 4000. A "list" in a row is the one the command
  // itself brings about, and its wait differs too: 5000 on most pages, 2000 after the white
  // balance of CCam18_FFCDlg.
  RunWaitCases({
      {"CCam17_GeneralDlg", "family17", 40, "Pre_ADC Gain:", {Select(1158, 2)}, {{"pagn=2", 2000}}},
      {"CCam17_GeneralDlg", "family17", 40, "Start", {Type(1239, "5"), Click(1241)}, {{"fcnt=5", 2000}, {"brun", 4000}}},
      {"CCam17_GeneralDlg", "family17", 40, "Pixel Clock:", {Select(1244, 1)}, {{"pclk=1", 5000}}},
      {"CCam17_GeneralDlg", "family17", 40, "BaudRate:", {Select(1245, 6)}, {{"BAUD=115200", 1000}, {"list", 5000}}},
      {"CCam12_ModeDlg", "family12", 34, "Pixel Clock:", {Select(1120, 1)}, {{"pclk=1", 2000}}},
      {"CCam12_ModeDlg", "family12", 34, "Start", {Type(1005, "5"), Click(1077)}, {{"fcnt=5", 2000}, {"brun", 4000}}},
      {"CCam13_GeneralDlg", "family17", 42, "Sync Mode:", {Click(1012)}, {{"fsyn=1", 2000}, {"list", 5000}}},
      {"CCam13_GeneralDlg", "family17", 42, "Pixel Clock:", {Select(1244, 1)}, {{"pclk=2", 5000}}},
      {"CCam18_GeneralDlg", "family18", 38, "Pre_ADC Gain:", {Select(1331, 1)}, {{"pagn=1", 4000}}},
      {"CCam18_GeneralDlg", "family18", 38, "Pixel Clock:", {Select(1349, 1)}, {{"pclk=1", 5000}}},
      {"CCam18_GeneralDlg", "family18", 38, "Start", {Type(1344, "5"), Click(1346)}, {{"fcnt=5", 2000}, {"brun", 4000}}},
      {"CCam20_GeneralDlg", "family20", 44, "Analog Gain:", {Select(2319, 2)}, {{"angn=4", 5000}}},
      {"CCam20_GeneralDlg", "family20", 44, "Data Format:", {Select(2329, 2)}, {{"bits=12", 20000}}},
      {"CCam12_GainOffsetDlg", "family12", 34, "Gain Calibration: Exec", {Click(1195)},
       {{"tgcl=1", 8000}, {"list", 5000}}},
      {"CCam12_GainOffsetDlg", "family12", 34, "Offset Calibration: Init", {Click(1078)},
       {{"tocl=0", 8000}, {"list", 5000}}},
      {"CCam14_TapBalanceDlg", "family14", 48, "Gain Calibration: Init", {Click(1848)},
       {{"tgcl=0", 8000}, {"list", 5000}}},
      {"CCam49_GainOffsetDlg", "family49", 33, "Calibration: Exec", {Click(1077)}, {{"tbcl=1", 8000}, {"list", 5000}}},
      {"CCam14_BurstDlg", "family14", 48, "Start", {Type(1807, "5"), Click(1806)}, {{"bcnt=5", 2000}, {"brun", 4000}}},
      {"CCam20_HdrDlg", "family20", 44, "Sensor HDR Mode:", {Select(2301, 1)}, {{"shdr=1", 15000}}},
      {"CCam19_AutoExposureDlg", "family17", 46, "Auto Exposure:, Auto Strategy:, Auto Gain:",
       {Select(2824, 1), Select(2829, 1), Select(2828, 1)}, {{"aeen=1", 5000}, {"autg=1", 5000}, {"augn=1", 5000}}},
      {"CCam20_AutoExposureDlg", "family20", 45, "Auto Exposure:", {Select(2824, 2)}, {{"aeen=2", 5000}}},
      {"CCam12_ViewDlg", "family12", 34, "ROI", {Check(1054, false)}, {{"sroi=0", 2000}}},
      {"CCam18_ViewDlg", "family18", 38, "ROI", {Check(1314, false)}, {{"sroi=0", 10000}}},
      {"CCam13_ViewDlg", "family17", 42, "ROI", {Check(1054, false)}, {{"sroi=0", 2000}, {"list", 5000}}},
      {"CCam13_ViewDlg", "family17", 42, "Row count", {Type(1011, "100"), Enter(1011)}, {{"r1rc=100", 2000}, {"list", 5000}}},
      {"CCam12_FFCBlackDlg", "family12", 34, "Init, Calibrate", {Click(1117), Click(1118)},
       {{"ffcl=0", 4000}, {"ffcl=1", 60000}}},
      {"CCam12_FFCBlackDlg", "family12", 34, "Read from Camera", {Click(1078)}, {{"rffp", 200000}}},
      {"CCam13_FFCBlackDlg", "family17", 43, "Init, Calibrate", {Click(1302), Click(1303)},
       {{"ffcl=0", 4000}, {"ffcl=1", 60000}}},
      {"CCam20_FFCBlackDlg", "family20", 45, "Init, Calibrate", {Click(2260), Click(2261)},
       {{"ffcl=0", 4000}, {"ffcl=1", 60000}}},
      {"CCam20_FFCBlackDlg", "family20", 45, "Black level Init", {Click(2375)}, {{"bcal=0", 10000}, {"list", 5000}}},
      {"CCam18_OldFFCDlg", "family18", 37, "Init, Calibrate", {Click(1117), Click(1118)},
       {{"ffcl=0", 4000}, {"ffcl=1", 60000}}},
      {"CCam18_FFCDlg", "family18", 38, "White balance Init", {Click(1382)}, {{"WBCL=0", 2000}, {"list", 2000}}},
      {"CCam18_FFCDlg", "family18", 38, "White balance Exec", {Click(1383)}, {{"WBCL=1", 10000}, {"list", 2000}}},
      {"CCam18_FFCDlg", "family18", 38, "Init, Calibrate", {Click(1390), Click(1391)},
       {{"ffcl=0", 4000}, {"ffcl=1", 60000}}},
  });
}

// Before the first listing the FFC pages' digital gain shows 0.01, its
// lowest value, and Enter sends that, never "DIGN=0.000".
TEST(AreaScanIIFfc, TheGainStartsAtItsLowestValue) {
  PreparePages();
  // The four pages hold the same setting under two different control ids, so the id is part of the
  // row.
  const struct {
    const char* pageClass;
    const char* family;
    int type;
    // The id of the digital gain edit, not a gain value.
    unsigned gain;
  } cases[] = {{"CCam12_FFCBlackDlg", "family12", 34, 1022},
               {"CCam14_FFCDlg", "family14", 48, 1916},
               {"CCam18_OldFFCDlg", "family18", 37, 1022},
               {"CCam49_FFCDlg", "family49", 33, 1022}};
  // An ASSERT that fails in this loop ends the whole test, so the rows after it are not run; a
  // failed EXPECT lets them go on.
  for (const auto& c : cases) {
    // Adds the page class to any failure message below, since the same lines run for each row.
    SCOPED_TRACE(c.pageClass);
    // The last argument, false, opens the page without its listing. With a listing, the edit would
    // show the camera's gain and the starting value could not be seen.
    OpenPage open(c.pageClass, c.family, c.type, 0, "", false);
    ASSERT_NE(open.page, nullptr);
    EXPECT_EQ(Text(open.page, c.gain), "0.01");
    // Nothing is typed before Enter, so what is sent comes from the value the page itself started
    // with.
    Perform(open.host, *open.page, Enter(c.gain));
    const std::vector<std::string> log = open.host.Log();
    // front() on an empty vector is undefined, so a page that sent nothing has to stop the test
    // here.
    ASSERT_FALSE(log.empty());
    // The edit shows two decimals but the command carries three, hence 0.01 becomes 0.010. Looking
    // at the first log entry also proves that no listing went out before the gain.
    EXPECT_EQ(log.front(), "DIGN=0.010");
  }
}

// The older generation's DIP page labels its gain and offset "Set ...".
// The text after a lost listing asks the user to reconnect: it takes the
// status line's colour of results that need attention, however the listing
// ended.
TEST(AreaScanIIBaud, TheReconnectTextAsksForAttention) {
  PreparePages();
  // With the default arguments the page opens with a successful listing, so the later loss is the
  // first one the page sees.
  OpenPage open("CCam17_GeneralDlg", "family17", 40);
  ASSERT_NE(open.page, nullptr);
  // The refusal is set after opening on purpose. It then hits the listing that follows the baud
  // rate, while the baud command itself is still accepted.
  Perform(open.host, *open.page, Refuse("list"));
  // Entry 6 sends BAUD=115200 and then asks for a listing at the new rate; that second command is
  // the one refused.
  Perform(open.host, *open.page, Select(1245, 6));
  EXPECT_EQ(open.host.status, "Set Baud Rate Failure,Please Reconnect");
  // The text alone would not show this: the host records separately whether the status was given
  // as one that needs attention.
  EXPECT_TRUE(open.host.statusAttention);
}

// The two pages use different wording for the same pair of settings, so each row names the exact
// labels its page must contain. Changing one page's wording must not spread to the other.
TEST(AreaScanIIFfc, TheOldGenerationLabelsSayWhatTheySet) {
  PreparePages();
  const struct {
    const char* pageClass;
    const char* family;
    int type;
    const char *gain, *offset;
  } cases[] = {{"CCam18_OldFFCDlg", "family18", 37, "Set Digital Gain:", "Set Digital Offset:"},
               {"CCam49_FFCDlg", "family49", 33, "Digital Gain:", "Digital Offset:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageClass);
    OpenPage open(c.pageClass, c.family, c.type);
    ASSERT_NE(open.page, nullptr);
    // The label is looked up by its text, and a null result means that no control of the page
    // carries that wording.
    EXPECT_NE(Label(open.page, c.gain), nullptr);
    EXPECT_NE(Label(open.page, c.offset), nullptr);
  }
}

// Plays the main dialog for several pages at once. It adds two reactions to CTestHost: an accepted
// listing reloads the pages, and the timing-picture message redraws them. Both run through the
// pages in the order they were opened, and that order matters where one page publishes a value
// that a later one reads.
class CMultiPageHost : public CTestHost {
 public:
  using CTestHost::CTestHost;
  // The base class talks to the simulated camera first, so the new listing is in place when the
  // pages read it. Reloading happens inside this call, which means the pages are up to date as
  // soon as it returns.
  bool SendCommand(const CString& command, int waitMs, int flag) override {
    const bool ok = CTestHost::SendCommand(command, waitMs, flag);
    // A refused listing must leave the pages as they were, and other commands do not reload
    // anything. A page that wants fresh values after a setting therefore has to send "list"
    // itself.
    if (ok && command.str() == "list") ReloadAll();
    return ok;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The message is handled completely here and not passed on. A sender that uses SendMessage
    // gets control back after the pictures are redrawn.
    if (message == WM_UPDATE_TIMING_PICTURE) {
      // The call goes to each open page, not just to those with a diagram, so a page without one
      // must accept it as well.
      for (auto& p : pages) p->UpdateTimingPicture();
      return 0;
    }
    return CTestHost::WindowProc(message, wParam, lParam);
  }
  // Hands the same listing to the pages one after the other. With CCam17_ModeDlg before
  // CCam17_AdvancedDlg, for instance, the exposure time is published before the HDR page has read
  // its mode.
  void ReloadAll() {
    for (auto& p : pages) p->ReadCameraParams(0);
  }
  // Owns the pages. An index here is the position of the class name given to Open, and Page(i)
  // uses the same index. Their windows must be destroyed before the objects are freed, which
  // TearDown takes care of.
  std::vector<std::unique_ptr<CCameraPage>> pages;
};

// Opens a host, a tab window in it and the pages in the tab, then sends one listing to fill them.
// A test can open several cameras in turn if it calls TearDown between them, because the tab
// window and the host pointer are reused.
class CameraPages : public PageTest {
 protected:
  // The family is a family name or, in the test that changes the listing, the path from
  // ChangedTypeFile. The function returns void because the ASSERT macros leave it with a plain
  // return.
  void Open(const std::string& family, int type, const std::vector<std::string>& classes) {
    // The values shared between pages outlive any one page. Without this reset, a sync mode or
    // exposure time from an earlier camera would decide the first picture and limits of the next.
    AreaValues() = {};
    host_ = std::make_unique<CMultiPageHost>(TypeFile(family));
    // Set before any page exists, since limits and steps differ between types of one family: type
    // 38 turns a row count of 2 into 0, while type 39 keeps it.
    host_->cameraType = type;
    ASSERT_TRUE(host_->Create(400, nullptr));
    // The pages are children of this window and not of the host, so it has to exist before them
    // and be destroyed after them.
    ASSERT_TRUE(tab_.Create(nullptr, "tab", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 360), host_.get(), 1000));
    for (const std::string& c : classes) {
      // The page is stored before its window is created. If the creation fails, TearDown still
      // finds the page and can clean up.
      host_->pages.push_back(CreatePage(c));
      ASSERT_TRUE(host_->pages.back()->Create(host_->pages.back()->m_nIDTemplate, &tab_));
    }
    // A child window counts as visible only when its parents are visible too, so the later
    // IsWindowVisible checks depend on the host being shown.
    host_->ShowWindow(SW_SHOW);
    // Drops whatever the creation of the pages may have logged, so that the log starts with the
    // listing sent next.
    host_->ForgetLog();
    // Goes through the overridden SendCommand and therefore also loads the listing into the pages
    // opened above.
    host_->SendCommand("list", 5000, 1);
  }
  // GoogleTest calls this after each test, and tests that loop over cameras call it before each
  // Open. The check for a null host makes the first of those calls, with nothing open yet, do
  // nothing.
  void TearDown() override {
    if (!host_) return;
    host_->SetFocus();  // no edit of a page being destroyed keeps the focus
    // Windows go from the inside out: pages, then the tab, then the host. Destroying a parent
    // first would take the child windows away under their page objects.
    for (auto& p : host_->pages) p->DestroyWindow();
    tab_.DestroyWindow();
    host_->DestroyWindow();
    // Frees the host together with the pages it owns, and leaves the null pointer that marks the
    // fixture as closed. Pointers obtained from Page() are invalid from here on.
    host_.reset();
  }
  // Callers choose the type by what they need: the default for pictures, CTablePage for Perform,
  // CCam17_AdvancedDlg for its curve and spin ranges, and CCameraPage where any page must do.
  template <class T = CAreaPage>
  T* Page(size_t i) {
    // The result is null if the page is not of type T. The index is not checked, so it must be
    // below the number of classes given to Open.
    return dynamic_cast<T*>(host_->pages[i].get());
  }
  // Null means that no camera is open.
  std::unique_ptr<CMultiPageHost> host_;
  CWnd tab_;
};

TEST_F(CameraPages, SyncModeRedrawsTheTimingPictureBeforeTheHandlerReturns) {
  // Page 0 chooses the sync mode and page 1 shows the diagram, so the picture can change only if
  // the choice travels from one page to the other.
  Open("family17", 40, {"CCam17_GeneralDlg", "CCam17_ModeDlg"});
  EXPECT_EQ(Page(1)->Picture(), 230);  // internal, rising burst edge, strobe high
  // Delivers the click notification directly to the page, as the control would. The checks that
  // follow pump no messages, so a redraw left waiting in the queue would not satisfy them.
  Command(Page(0), 1013, BN_CLICKED);   // PWM external
  // The accepted mode must reach the shared values, from which the other page takes it when it
  // redraws.
  EXPECT_EQ(AreaValues().syncMode, 2);
  EXPECT_EQ(Page(1)->Picture(), 218);
  // SetCurSel changes the entry without sending CBN_SELCHANGE. The notification on the next line
  // is what makes the page send its command, and this pair of steps recurs in the tests below.
  static_cast<CComboBox*>(Page(1)->GetDlgItem(1259))->SetCurSel(1);  // frame trigger active low
  Command(Page(1), 1259, CBN_SELCHANGE);
  // The picture depends on both choices: the sync mode moved it from 230 to 218, and the trigger
  // polarity now moves it from 218 to 216.
  EXPECT_EQ(Page(1)->Picture(), 216);
  // A refused polarity leaves the diagram.
  host_->Camera().SetSwitches({.refuse = {"SOPR"}});
  static_cast<CComboBox*>(Page(1)->GetDlgItem(1252))->SetCurSel(1);
  Command(Page(1), 1252, CBN_SELCHANGE);
  // The picture follows what the camera accepted, not what the list was set to, so it stays at
  // 216. The key to refuse is given in upper case here, although logged commands show such keys in
  // lower case.
  EXPECT_EQ(Page(1)->Picture(), 216);
}

// A sync mode that arrives with a listing and one that the user chooses are treated differently on
// family 12. The first moves the radio buttons; the second also reaches the shared values and the
// timing page.
TEST_F(CameraPages, ListedSyncModeOfFamily12StaysOnItsButtons) {
  Open("family12", 34, {"CCam12_IODlg", "CCam12_ModeDlg"});
  host_->Camera().SetSwitches({});
  // Sent straight through the host, so the camera changes its mode while no page takes part. The
  // pages can learn of it only from the next listing.
  ASSERT_TRUE(host_->SendCommand("fsyn=2", 2000, 1));
  host_->SendCommand("list", 5000, 1);
  EXPECT_TRUE(Page(1)->IsDlgButtonChecked(1019));
  // The listing has set button 1019, yet the shared mode keeps the 0 that Open gave it, and so the
  // diagram on the other page also stays at 230.
  EXPECT_EQ(AreaValues().syncMode, 0);
  EXPECT_EQ(Page(0)->Picture(), 230);
  Command(Page(1), 1018, BN_CLICKED);  // pulse external, accepted
  // The same page, now with an accepted click, does publish its mode: the picture goes from 230 to
  // 226.
  EXPECT_EQ(Page(0)->Picture(), 226);
}

// A family's type file with the parameter lines of some keys replaced (an
// empty line drops the key), written as `name` in the binary folder.
std::string ChangedTypeFile(const std::string& family, const std::map<std::string, std::string>& lines,
                            const std::string& name) {
  // VORN_BINARY_DIR has to be set, because a null pointer cannot be joined to a string. The name
  // has to differ between callers, since an existing file of that name is overwritten.
  const std::string file = std::getenv("VORN_BINARY_DIR") + ("/" + name + ".ini");
  std::ifstream in(TypeFile(family));
  std::ofstream out(file);
  for (std::string line; std::getline(in, line);) {
    // The key is the text before the first '=', compared exactly, including case and spaces. For a
    // line without '=', find returns npos and substr yields the whole line, so such a line is
    // normally copied unchanged.
    const auto changed = lines.find(line.substr(0, line.find('=')));
    // Unchanged lines keep their order. A key that the family's file does not contain is not
    // added, because replacements are made only where a line already exists.
    if (changed == lines.end()) out << line << "\n";
    else if (!changed->second.empty()) out << changed->second << "\n";
  }
  // Both streams close when the function returns, so the file is complete before the caller opens
  // it.
  return file;
}

// Family 12's timing page: its picture takes the diagrams' 460 x 158 pixels
// at every choice; a listing starts from what the controls show, so a typed
// strobe delay the listing does not name stays typed.
TEST_F(CameraPages, TimingPageOfFamily12SizesItsPictureAndKeepsWhatTheListingLacks) {
  // The empty line for tsod removes the strobe delay from the listing, while the other keys are
  // still listed. Edit 1009 then has nothing to take its value from.
  Open(ChangedTypeFile("family12", {{"tsod", ""}}, "area2_family12_no_tsod"), 34, {"CCam12_IODlg"});
  CRect rc;
  Page(0)->GetDlgItem(1081)->GetWindowRect(&rc);
  // The size is taken from the window rectangle. Its position is in screen coordinates, but width
  // and height do not depend on that.
  EXPECT_EQ(rc.Width(), 460);
  EXPECT_EQ(rc.Height(), 158);
  // The text is typed but neither entered nor set, so the camera knows nothing of it and only the
  // control holds it.
  Perform(*host_, *Page<CTablePage>(0), Type(1009, "777"));
  // A second listing, now over the typed text. A page that wrote its stored values back without
  // first taking the controls would lose the 777 here.
  host_->SendCommand("list", 5000, 1);
  EXPECT_EQ(Text(Page(0), 1009), "777");
}

// A listing that lacks the key of an edit holding typed, unapplied text: the
// pages that take the controls first keep the text, the others show the
// value they hold. A listed value that no entry of a list stands for
// selects none.
TEST(AreaListings, KeysTheListingLacksOrValuesNoEntryHolds) {
  PreparePages();
  // In the first three rows the typed text must survive the listing (20000, 99 and 77). In the
  // next three the edit falls back to 0, the value the page holds because the key was never
  // listed. The last row types nothing and looks at a list instead of an edit.
  const struct {
    const char *pageClass, *family;
    int type;
    // The changes for ChangedTypeFile: key to new line, where an empty string removes the key.
    std::map<std::string, std::string> lines;
    std::vector<Step> steps;
    std::vector<std::pair<unsigned, std::string>> texts;
    // Control id and expected entry of a list; -1 means that no entry is selected.
    std::vector<std::pair<unsigned, int>> selected;
  } cases[] = {
      {"CCam12_GainOffsetDlg", "family12", 34, {{"tbga", ""}}, {Type(1196, "20000")}, {{1196, "20000"}}, {}},
      {"CCam19_AutoExposureDlg", "family17", 46, {{"aevl", ""}}, {Type(2821, "99")}, {{2821, "99"}}, {}},
      {"CCam20_AutoExposureDlg", "family20", 45, {{"aerh", ""}}, {Type(2395, "77")}, {{2395, "77"}}, {}},
      {"CCam14_BurstDlg", "family14", 48, {{"tbtd", ""}}, {Type(1813, "77")}, {{1813, "0"}}, {}},
      {"CCam49_ViewDlg", "family49", 33, {{"rics", ""}}, {Type(1005, "992")}, {{1005, "0"}}, {}},
      {"CCam18_OldViewDlg", "family18", 37, {{"anos", ""}}, {Type(1027, "5")}, {{1027, "0"}}, {}},
      // A knee count of 3 (value 3, index 2) is neither entry.
      {"CCam20_HdrDlg", "family20", 44, {{"hdrn", "hdrn=3 | 0 | 3"}, {"shdr", "shdr=1 | 0 | 1"}}, {}, {}, {{2315, -1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageClass);
    // The page class is part of the file name, so each row writes a file of its own.
    OpenPage open(c.pageClass, ChangedTypeFile(c.family, c.lines, std::string("area2_listing_") + c.pageClass),
                  c.type);
    ASSERT_NE(open.page, nullptr);
    // Runs after the first listing, which OpenPage has already loaded, and before the second one
    // below.
    for (const Step& s : c.steps) Perform(open.host, *open.page, s);
    // Loads the listing again while the edits still hold unapplied text, which is the moment this
    // test is about.
    open.host.ReadListing();
    for (const auto& [id, text] : c.texts) EXPECT_EQ(Text(open.page, id), text) << id;
    // GetCurSel returns -1 when nothing is selected. A list that kept its earlier entry would show
    // a knee count the camera does not have.
    for (const auto& [id, index] : c.selected)
      EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(static_cast<int>(id)))->GetCurSel(), index) << id;
  }
}

TEST_F(CameraPages, ExposureTimeSetsTheKneeLimitsAndCurve) {
  // The timing page comes first and publishes its exposure time while the HDR page has not yet
  // read the mode. That is why the limits are computed again below before they are checked.
  Open("family17", 40, {"CCam17_ModeDlg", "CCam17_AdvancedDlg"});
  auto* hdr = Page<CCam17_AdvancedDlg>(1);
  // The page is used through its own class here, so a null from the cast must stop the test before
  // the first call.
  ASSERT_NE(hdr, nullptr);
  // The listing published 20000 before the HDR page had read its mode.
  hdr->UpdateKneeLimits();
  // In mode 1 the listed exposure time of 20000 is the upper limit of the first knee.
  EXPECT_EQ(hdr->SpinRange("tex1").upper, 20000);
  Page(0)->SetDlgItemText(1249, "30000");
  Command(Page(0), 1251, BN_CLICKED);
  // The accepted time is published, and the limits checked next must have followed without any
  // call on the HDR page.
  EXPECT_EQ(AreaValues().exposureTime, 30000);
  EXPECT_EQ(hdr->SpinRange("tex1").lower, 10);
  EXPECT_EQ(hdr->SpinRange("tex1").upper, 30000);  // mode 1: only knee 1 is below the exposure
  // The second knee is not in use in mode 1, so its upper limit stays at the general maximum and
  // does not follow the 30000.
  EXPECT_EQ(hdr->SpinRange("tex2").upper, 50000000);
  // Voltage 40 is 63 percent, truncated.
  const CurvePoints expected = {{0, 0}, {5000, 63}, {30000, 100}};
  // The points are time and percent. The listed first knee is 5000 with voltage 40, and 40 * 100 /
  // 63 = 63.49 gives 63; the last point is the new exposure time at 100 percent.
  EXPECT_EQ(hdr->Curve(), expected);
  // A refused knee keeps the curve at the applied point.
  host_->Camera().SetSwitches({.refuse = {"TEX1"}});
  // 9000 lies within the limits of 10 to 30000, so nothing but the camera's refusal keeps it out
  // of the curve.
  hdr->SetDlgItemText(1142, "9000");
  Command(hdr, 1144, BN_CLICKED);
  EXPECT_EQ(hdr->Curve(), expected);
  // Mode 0 is the straight line whatever the exposure time.
  host_->Camera().SetSwitches({});
  static_cast<CComboBox*>(hdr->GetDlgItem(1233))->SetCurSel(0);
  Command(hdr, 1233, CBN_SELCHANGE);
  // The line ends at 50000000 rather than at the exposure time of 30000 applied above.
  EXPECT_EQ(hdr->Curve(), (CurvePoints{{0, 0}, {50000000, 100}}));
  EXPECT_EQ(hdr->SpinRange("tex2").lower, 10);
}

TEST_F(CameraPages, ExposureConflictNoteFollowsTheHdrMode) {
  // The HDR page is opened along with the timing page because the wording of the exposure note
  // depends on its mode. The listing leaves it in mode 1.
  Open("family17", 42, {"CCam13_ModeDlg", "CCam17_AdvancedDlg"});
  // The switch stays set for the rest of the test, so each further click on the Set button meets
  // the same conflict.
  host_->Camera().SetSwitches({.conflict = {"TEXP"}});
  Page(0)->SetDlgItemText(1249, "30000");
  Command(Page(0), 1251, BN_CLICKED);
  // With mode 1 chosen, the note has to mention the first knee in addition to the frame period.
  EXPECT_NE(host_->conflict.find("Exposure of kp1"), std::string::npos);
  EXPECT_EQ(host_->conflictNames, (std::vector<std::string>{"Frame Period", "Exposure Time", "Exposure of kp1", "37us"}));
  // Language 0 selects the Chinese texts. It is read when the conflict is reported, so changing it
  // between two clicks is enough.
  host_->language = 0;
  // The edit still holds 30000 and can be sent again as it is, so the text need not be set a
  // second time.
  Command(Page(0), 1251, BN_CLICKED);
  EXPECT_EQ(host_->conflict,
            "请检查: \n\t\t\t\t\t\t\t\t\t 1. 帧周期设置。\n\t\t\t\t\t\t\t\t\t 2. 拐点1曝光设置。\n\t\t\t\t\t\t\t\t\t "
            "注意: \n\t\t\t\t\t\t\t\t\t 1. 曝光时间应至少大于曝光时间37us。\n\t\t\t\t\t\t\t\t\t 2. "
            "曝光时间必须大于拐点1曝光。");
  EXPECT_EQ(host_->conflictNames, (std::vector<std::string>{"帧周期", "曝光时间", "拐点1曝光", "37us"}));
  // No CBN_SELCHANGE follows, so no mode is sent to the camera. The note below loses its knee part
  // all the same, which shows that it goes by the entry the list displays.
  static_cast<CComboBox*>(Page(1)->GetDlgItem(1233))->SetCurSel(0);
  Command(Page(0), 1251, BN_CLICKED);
  EXPECT_EQ(host_->conflict, "请检查: 帧周期设置。\n注意: 曝光时间应至少小于帧周期37us。");
  EXPECT_EQ(host_->conflictNames, (std::vector<std::string>{"曝光时间", "帧周期", "73us"}));
}


TEST_F(CameraPages, BurstDiagramFollowsThePolarity) {
  Open("family14", 48, {"CCam14_BurstDlg"});
  // The starting picture comes from the listing alone; no control has been touched yet.
  EXPECT_EQ(Page(0)->Picture(), 304);  // listed falling edge
  host_->Camera().SetSwitches({.refuse = {"BTPR"}});
  // Asks for the other edge while the camera refuses the polarity key, so both the button and the
  // diagram have to stay with the listed edge.
  Command(Page(0), 1242, BN_CLICKED);
  // Button 1018 is the listed edge and has to be checked again after the refusal.
  EXPECT_TRUE(Page(0)->IsDlgButtonChecked(1018));
  EXPECT_EQ(Page(0)->Picture(), 304);
  host_->Camera().SetSwitches({});
  Command(Page(0), 1242, BN_CLICKED);
  // The same click as before, now accepted, moves the picture from 304 to 305. This shows that the
  // refusal, and not a dead control, held it back earlier.
  EXPECT_EQ(Page(0)->Picture(), 305);
}

// On this page both the mode and the diagram live together, so a change needs no detour through
// the shared values. The pictures run 294, 300 and 301 as the mode and then the list 1874 change.
TEST_F(CameraPages, Family14TimingKeepsItsOwnSyncMode) {
  Open("family14", 48, {"CCam14_TimingDlg"});
  EXPECT_EQ(Page(0)->Picture(), 294);
  Command(Page(0), 1013, BN_CLICKED);
  EXPECT_EQ(Page(0)->Picture(), 300);
  static_cast<CComboBox*>(Page(0)->GetDlgItem(1874))->SetCurSel(1);
  Command(Page(0), 1874, CBN_SELCHANGE);
  EXPECT_EQ(Page(0)->Picture(), 301);
  // The clicks above must not leak into the shared sync mode, which still has the 0 set by Open.
  EXPECT_EQ(AreaValues().syncMode, 0);
}


// The diagram depends on two lists of the same page. Entry 2 in list 1085 takes it from 182 to
// 177, and entry 1 in list 1087 then takes it to 179.
TEST_F(CameraPages, OldModeDiagramFollowsItsOwnChoices) {
  Open("family49", 33, {"CCam49_ModeDlg"});
  EXPECT_EQ(Page(0)->Picture(), 182);
  static_cast<CComboBox*>(Page(0)->GetDlgItem(1085))->SetCurSel(2);
  Command(Page(0), 1085, CBN_SELCHANGE);
  EXPECT_EQ(Page(0)->Picture(), 177);
  static_cast<CComboBox*>(Page(0)->GetDlgItem(1087))->SetCurSel(1);
  Command(Page(0), 1087, CBN_SELCHANGE);
  EXPECT_EQ(Page(0)->Picture(), 179);
}


TEST_F(CameraPages, RegionTableSendsEachChangedCell) {
  Open("family17", 40, {"CCam17_ROIDlg"});
  // While no regions are in use, the label gives the size of the whole sensor.
  EXPECT_EQ(Text(Page(0), kRoiLayoutLabel), "2048(H) X 2048(V)");
  // The opening listing is dropped, so the log compared at the end holds just what the table
  // sends.
  host_->ForgetLog();
  // The driver stands in for the user while the table is open: the button below opens the table,
  // and the driver is called with it. It captures by reference, so it has to be removed before
  // this test's variables go away.
  CCam17_ROIDlg::TableDriver() = [&](CCam17_ROIParameterDlg& table) {
    table.CellEdited(3, 1, "16");  // the shared column start, from any row
    // Row 7 shows the value typed in row 3, because the column start is one value common to the
    // rows. It is sent once, as r1cs=16.
    EXPECT_EQ(table.CellText(7, 1), "16");
    table.CellEdited(0, 4, "0100");  // the same value: re-formatted only
    // "0100" has the value the cell already holds, so the text is tidied to 100 and nothing is
    // sent.
    EXPECT_EQ(table.CellText(0, 4), "100");
    // Refuses the row start of the second region, which is what the cell in row 1, column 3 sends.
    host_->Camera().SetSwitches({.refuse = {"R2RS"}});
    table.CellEdited(1, 3, "500");
    // The command went out but was refused, so the cell shows the listed 200 again.
    EXPECT_EQ(table.CellText(1, 3), "200");
    host_->Camera().SetSwitches({});
    // A cell's value is its text's leading number; a text without one counts as 0.
    table.CellEdited(1, 3, " 12abc");
    // Leading spaces are skipped and reading stops at the first character that is not a digit, so
    // " 12abc" is sent as r2rs=12.
    EXPECT_EQ(table.CellText(1, 3), "12");
    table.CellEdited(1, 3, "abc");
    // A text without a number is not rejected: it is sent as r2rs=0 and shown as 0.
    EXPECT_EQ(table.CellText(1, 3), "0");
    table.CellEdited(2, 5, "3");  // the count is chosen in row 0 only
    table.CellEdited(0, 5, "2");
  };
  Command(Page(0), kRoiParamButton, BN_CLICKED);
  // Clears the hook, which would otherwise still point to this test's finished scope the next time
  // a table is opened.
  CCam17_ROIDlg::TableDriver() = nullptr;
  // Seven edits lead to five commands. The unchanged "0100" and the region count typed in row 2
  // send nothing, while the refused r2rs=500 is still logged because the log records what was
  // sent.
  EXPECT_EQ(host_->Log(), (std::vector<std::string>{"r1cs=16", "r2rs=500", "r2rs=12", "r2rs=0", "SROI=2"}));
  // Each range runs from the start to start plus size: the column start of 16 with 2048 columns
  // ends at 2064, and both regions start at 0 with 100 rows. Two region lines appear because the
  // count was set to 2.
  EXPECT_EQ(Text(Page(0), kRoiLayoutLabel), "Column(16~2064)\nROI1(0~100)\nROI2(0~100)\n");
}

TEST_F(CameraPages, RegionLayoutWithoutRegionsFollowsTheType) {
  Open("family17", 42, {"CCam17_ROIDlg"});
  // The same page on type 40 shows 2048 rows, so the height comes from the camera type and not
  // from the page.
  EXPECT_EQ(Text(Page(0), kRoiLayoutLabel), "2048(H) X 1088(V)");
  // Drawn in large yellow letters on grey. Screenshot: screenshots/sensorpanel/views/.
  mfc::PumpMessages();
  const QImage image = Page(0)->GetClientWidget()->grab().toImage();
  const QString dir = QString(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/views";
  // save() does not create folders, so the path has to exist first; mkpath also succeeds if it
  // already does.
  QDir().mkpath(dir);
  EXPECT_TRUE(image.save(dir + "/CCam17_ROIDlg.png"));
  CRect r;
  Page(0)->GetDlgItem(static_cast<int>(kRoiLayoutLabel))->GetWindowRect(&r);
  // GetWindowRect gives screen coordinates, while the image starts at the page's own corner.
  // Without this step the loops would look at the wrong pixels.
  Page(0)->ScreenToClient(&r);
  int yellow = 0, grey = 0, rowsWithText = 0;
  // The rectangle is cut to the image, since pixel() must not be asked for a point outside it.
  for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(image.height(), static_cast<int>(r.bottom)); ++y) {
    bool text = false;
    for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(image.width(), static_cast<int>(r.right)); ++x) {
      const QRgb p = image.pixel(x, y);
      // The limits are wide so that the softened edges of the letters count as yellow too.
      const bool isYellow = qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 100;
      yellow += isYellow;
      text = text || isYellow;
      // Accepts a difference of up to 7 per channel from the grey 125, so slight rounding in the
      // drawing does no harm.
      grey += std::abs(qRed(p) - 125) < 8 && std::abs(qGreen(p) - 125) < 8 && std::abs(qBlue(p) - 125) < 8;
    }
    // Adds one for a row with at least one yellow pixel. The sum measures how tall the text is,
    // whatever its width.
    rowsWithText += text;
  }
  EXPECT_GT(yellow, 0);
  // Grey has to fill more than half of the label, so a label with yellow text on the normal dialog
  // background fails.
  EXPECT_GT(grey, (r.Width() * r.Height()) / 2);
  EXPECT_GT(rowsWithText, 12);  // a size-18 font: letters taller than the dialog's
}


// Every binning and flip button lies beside the sensor picture, none under
// it, and each sends its value.
TEST_F(CameraPages, ViewPageButtonsAreClearOfThePicture) {
  const struct {
    const char* pageClass;
    const char* family;
    int type;
    // The id of the sensor picture that the buttons have to stay clear of.
    UINT picture;
    // Button ids with the command each one has to send.
    std::vector<std::pair<UINT, std::string>> buttons;
  } cases[] = {
      {"CCam12_ViewDlg", "family12", 34, 1140,
       {{1003, "binn=0"}, {1004, "binn=1"}, {1013, "binn=2"}, {1014, "flip=0"}, {1018, "flip=1"}, {1019, "flip=2"},
        {1017, "flip=3"}}},
      {"CCam14_ViewDlg", "family14", 48, 1895,
       {{1896, "binn=0"}, {1897, "binn=1"}, {1898, "binn=2"}, {1901, "flip=0"}, {1902, "flip=1"}, {1903, "flip=2"},
        {1904, "flip=3"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageClass);
    // Closes the camera of the previous row. The fixture holds one camera at a time, and on the
    // first pass there is nothing to close.
    TearDown();
    Open(c.family, c.type, {c.pageClass});
    CAreaPage* page = Page(0);
    ASSERT_NE(page, nullptr);
    CRect picture;
    page->GetDlgItem(static_cast<int>(c.picture))->GetWindowRect(&picture);
    // The comparisons are strict, so rectangles that merely touch do not meet: a button ending at
    // x = 100 beside a picture starting at 100 is clear of it.
    auto meet = [](const CRect& a, const CRect& b) {
      return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (const auto& [id, command] : c.buttons) {
      CWnd* button = page->GetDlgItem(static_cast<int>(id));
      ASSERT_NE(button, nullptr) << id;
      // A hidden button would pass the overlap checks without being of any use, so visibility is
      // checked first.
      EXPECT_TRUE(button->IsWindowVisible()) << id;
      CRect r;
      button->GetWindowRect(&r);
      EXPECT_FALSE(meet(r, picture)) << id;
      // Compares the button with the others of the same page, so that moving one away from the
      // picture cannot push it onto its neighbour.
      for (const auto& [other, unused] : c.buttons) {
        if (other == id) continue;
        CRect o;
        page->GetDlgItem(static_cast<int>(other))->GetWindowRect(&o);
        EXPECT_FALSE(meet(r, o)) << id << " " << other;
      }
      // Without this, a command sent by an earlier button would still be in the log and could be
      // taken for this one's.
      host_->ForgetLog();
      Command(page, id, BN_CLICKED);
      const std::vector<std::string> log = host_->Log();
      // Searches the log instead of comparing all of it, so a page may send further commands, such
      // as a listing, along with the button's own.
      EXPECT_NE(std::find(log.begin(), log.end(), command), log.end()) << id;
    }
  }
}

// The View pages draw the image size in a large yellow font on grey and the
// corner letters in black on the colour of the picture behind them; the
// large font comes back after the main dialog re-fonts the page for a new
// language. Screenshots: screenshots/sensorpanel/views/.
TEST_F(CameraPages, ViewPagesSizeTextAndLettersKeepTheirFontAndColours) {
  struct ViewCase {
    const char* pageClass;
    const char* family;
    int type;
    // Ids of the label with the image size and of the ROI check box; CCam14_ViewDlg and
    // CCam18_ViewDlg number theirs differently from the rest.
    UINT sizeText, roiBox;
    // Ids of the four letters at the corners of the sensor picture.
    std::vector<UINT> letters;
    bool roiClickable;  // the box is the user's (not hidden, not always on)
  };
  // CCam20_ViewDlg is the one row whose box cannot be clicked, as its region is always on. It gets
  // a single picture, and the check with the other state is skipped.
  const ViewCase cases[] = {
      {"CCam12_ViewDlg", "family12", 34, 1062, 1054, {1139, 1144, 1145, 1146}, true},
      {"CCam13_ViewDlg", "family17", 42, 1062, 1054, {1139, 1144, 1145, 1146}, true},
      {"CCam19_ViewDlg", "family17", 46, 1062, 1054, {1139, 1144, 1145, 1146}, true},
      {"CCam20_ViewDlg", "family20", 44, 1062, 1054, {1139, 1144, 1145, 1146}, false},
      {"CCam14_ViewDlg", "family14", 48, 1888, 1881, {1891, 1892, 1893, 1894}, true},
      {"CCam18_ViewDlg", "family18", 38, 1328, 1314, {1324, 1325, 1326, 1327}, true},
      {"CCam18_OldViewDlg", "family18", 37, 1062, 1054, {1139, 1144, 1145, 1146}, true},
      {"CCam49_ViewDlg", "family49", 33, 1062, 1054, {1139, 1144, 1145, 1146}, true},
  };
  // The main dialog's face at its own size, put on every control by a language switch.
  LOGFONT dialogFace{};
  // A negative height asks for the character height without the internal spacing. Its size of 11
  // is clearly different from the expected 20, so a large font that was not restored cannot go
  // unnoticed.
  dialogFace.lfHeight = -11;
  CFont dialogFont;
  dialogFont.CreateFontIndirect(&dialogFace);
  const QString dir = QString(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/views";
  QDir().mkpath(dir);
  // Pixel counts within one control. The checks compare counts with each other or with zero, since
  // exact numbers would change with the font rendering.
  struct Colours {
    int yellow = 0, black = 0, grey = 0, light = 0;
  };
  // True when no channel is more than 7 away from the wanted colour.
  auto near = [](QRgb p, int r, int g, int b) {
    return std::abs(qRed(p) - r) < 8 && std::abs(qGreen(p) - g) < 8 && std::abs(qBlue(p) - b) < 8;
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.pageClass);
    TearDown();
    Open(c.family, c.type, {c.pageClass});
    CAreaPage* page = Page(0);
    ASSERT_NE(page, nullptr);
    // Returns 0 if the control has no font set, which fails the comparison with 20 instead of
    // crashing. The sign is dropped because lfHeight is negative for character heights.
    auto fontSize = [&](UINT id) {
      CFont* font = page->GetDlgItem(static_cast<int>(id))->GetFont();
      LOGFONT lf{};
      if (font) font->GetLogFont(&lf);
      return std::abs(static_cast<int>(lf.lfHeight));
    };
    // Counts colours in the area of one control. The rectangle is moved from screen to page
    // coordinates to fit the image, and then cut to the image's borders.
    auto colours = [&](const QImage& image, UINT id) {
      CRect r;
      page->GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
      page->ScreenToClient(&r);
      Colours n;
      const int top = std::max(0, static_cast<int>(r.top)), bottom = std::min(image.height(), static_cast<int>(r.bottom));
      const int left = std::max(0, static_cast<int>(r.left)), right = std::min(image.width(), static_cast<int>(r.right));
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
          const QRgb p = image.pixel(x, y);
          n.yellow += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 100;
          // Black is judged by brightness rather than by exact colour, so the softened edges of a
          // letter count as well.
          n.black += qGray(p) < 60;
          n.grey += near(p, 125, 125, 125);
          n.light += near(p, 240, 240, 240);
        }
      return n;
    };
    // Pending messages are handled first so that the grab shows the current state. The file name
    // carries the page and the box state, which keeps the two pictures of one page apart.
    auto shot = [&](const char* name) {
      mfc::PumpMessages();
      const QImage image = page->GetClientWidget()->grab().toImage();
      EXPECT_TRUE(image.save(dir + "/" + c.pageClass + "_" + name + ".png"));
      return image;
    };
    for (UINT id : c.letters) EXPECT_EQ(fontSize(id), 20) << id;
    EXPECT_EQ(fontSize(c.sizeText), 20);
    // The state of the box after the listing, which differs between the cameras. The colour checks
    // below are turned round according to it.
    const bool on = page->IsDlgButtonChecked(static_cast<int>(c.roiBox));
    const QImage first = shot(on ? "roi_on" : "roi_off");
    const Colours size = colours(first, c.sizeText);
    EXPECT_GT(size.yellow, 0);
    // The background behind the text has to be mostly the grey 125 and not the light 240.
    EXPECT_GT(size.grey, size.light);
    for (UINT id : c.letters) {
      const Colours letter = colours(first, id);
      EXPECT_GT(letter.black, 0) << id;
      // With the box ticked, the letters stand on the light colour and so light has to outnumber
      // grey; with the box clear it is the other way round.
      EXPECT_GT(on ? letter.light : letter.grey, on ? letter.grey : letter.light) << id;
    }
    if (c.roiClickable) {
      // The other state of the box puts the letters on the other picture's colour.
      page->CheckDlgButton(static_cast<int>(c.roiBox), on ? 0 : 1);
      // CheckDlgButton only changes the tick and sends no notification, so the click has to be
      // delivered here for the page to act on it.
      Command(page, c.roiBox, BN_CLICKED);
      // If the page put the box back, there is no second state to look at, and comparing colours
      // would test the wrong picture.
      if (page->IsDlgButtonChecked(static_cast<int>(c.roiBox)) != on) {
        const QImage second = shot(on ? "roi_off" : "roi_on");
        for (UINT id : c.letters) {
          const Colours letter = colours(second, id);
          // The same comparison as for the first picture with both sides swapped, because "on"
          // still describes the state before the click.
          EXPECT_GT(on ? letter.grey : letter.light, on ? letter.light : letter.grey) << id;
        }
      }
    }
    // A language switch: the main dialog puts its dialog font on every control, then the hook runs.
    for (CWnd* w = page->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) w->SetFont(&dialogFont);
    // The hook has to run after the fonts were replaced. It gives the size text and the letters
    // their large font back, which the two checks below confirm.
    page->ApplyLanguageFont();
    EXPECT_EQ(fontSize(c.sizeText), 20);
    for (UINT id : c.letters) EXPECT_EQ(fontSize(id), 20) << id;
  }
}

// Every page of the group after the listing of its first case.
TEST_F(CameraPages, EveryPageAfterItsListing) {
  const char* bin = std::getenv("VORN_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  const QString dir = QString(bin) + "/screenshots/sensorpanel";
  QDir().mkpath(dir);
  // Page classes already drawn. The image is named after the class, so a second entry for it would
  // overwrite the first picture.
  std::set<std::string> done;
  for (const PageCases& p : kPages) {
    // insert() reports false in second for a class that is already present. An entry without cases
    // is skipped because the camera type is taken from its first case.
    if (!done.insert(p.pageClass).second || p.cases.empty()) continue;
    TearDown();
    Open(p.typeFile, p.cases[0].cameraType, {p.pageClass});
    // Of the steps, just a model choice is taken over; typing and clicking are left out, so the
    // picture shows the page as listed.
    for (const Step& step : p.cases[0].steps)
      if (step.act == Act::Model) host_->model = step.text;
    // Open has already listed once, but before the model was set. This second listing makes the
    // page read its values with the model in place.
    host_->SendCommand("list", 5000, 1);
    mfc::PumpMessages();
    // The base class is asked for here, because this loop handles pages of different classes and
    // needs nothing beyond their widget.
    const QImage image = Page<CCameraPage>(0)->GetClientWidget()->grab().toImage();
    EXPECT_FALSE(image.isNull()) << p.pageClass;
    EXPECT_TRUE(image.save(dir + "/" + QString::fromStdString(p.pageClass) + ".png")) << p.pageClass;
  }
}

}  // namespace
}  // namespace sensorpanel::test

