// The line-scan II pages (families 26 to 30) on a simulated camera of their family.
#include <QImage>
#include <QWidget>
#include <csv_file.h>

#include <cstdio>
#include <filesystem>

#include "ffc_data_page.h"
#include "page_fixture.h"
#include "pages_family26_30.h"
#include "raw_flat_field.h"

namespace sensorpanel::test {
namespace {

// Opens settings pages on a simulated camera, plays a user's actions on them, and checks which
// commands reached the camera, in what order, and what the controls show afterwards. Table rows
// cover what a single page does by itself; behaviour that involves two pages, shared globals,
// files or message boxes has tests of its own further down. A page asks for the camera's listing
// as it opens, so that request heads the expected log unless a test clears the log first. Refusals
// are switched on in the camera before the action they concern. Globals such as the scan direction
// outlive a page, so tests that depend on them set them first.
class LineScanII : public PageTest {};
// One parameter is one page class with all its rows, so a failure is reported under the page's
// name. A further page needs only an entry in one of the tables below.
TEST_P(LineScanII, Cases) { RunPageCases(GetParam()); }

// A row holds, in order: its title, the camera type, a number that is 0 in these tables, the
// actions, the commands expected in the log, edit texts by control ID, checked buttons, unchecked
// buttons, the ranges of commands, the selected index of lists, and last two message texts. A row
// may stop after any field it has no more to say about, but a later field needs the earlier ones
// written as empty braces.
const PageCases kFamily26[] = {
    {"CCam26_FFCDlg",
     "family26",
     {
         {"listing shown; lpfw 0 is the filter off at width 1", 16, 0, {}, {"list"},
          {{1009, "800"}, {1004, "1"}, {1012, "0"}, {1015, "8320"}, {1030, "1024"}, {1042, "2024"}},
          {1002, 1008, 1021, 1024}, {1003}},
         {"region edits land on multiples of 16 within their ranges", 16, 0,
          {Type(1012, "100"), Enter(1012), Type(1015, "10"), Enter(1015)}, {"list", "ffcs=96", "ffcw=16"},
          {{1012, "96"}, {1015, "16"}}},
         {"the offset arrow stops at 8304", 16, 0, {Type(1012, "8300"), Spin(1013, 1)}, {"list"}, {{1012, "8304"}}},
         {"the width arrow stops at 16", 16, 0, {Type(1015, "20"), Spin(1016, -1)}, {"list"}, {{1015, "16"}}},
         {"gains are held to 256 .. 4095; an edit left for another shows its applied value", 16, 0,
          {Type(1030, "100"), Leave(1030), Type(1033, "5000"), Enter(1033)}, {"list", "g2od=4095"},
          {{1030, "1024"}, {1033, "4095"}}},
         {"switching the LP filter on sends its width", 16, 0, {Check(1003, true)}, {"list", "lpfw=1"}, {}, {1003}},
         {"a refused LP filter goes back", 16, 0, {Refuse("lpfw"), Check(1003, true)}, {"list", "lpfw=1"}, {}, {},
          {1003}},
         {"a refused correction shows the previous choice", 16, 0, {Refuse("ffcr"), Click(1001)}, {"list", "ffcr=0"},
          {}, {1002}, {1001}},
         {"lamp modes", 16, 0, {Click(1022), Click(1023)}, {"list", "ffct=1", "lamp=0"}, {}, {1022, 1023}},
     }},
    {"CCam26_DipDlg",
     "family26",
     {
         {"listing shown", 16, 0, {}, {"list"}, {{1007, "1.5"}, {1010, "-12"}}, {1002, 1004}},
         {"a gain of 9 is sent as 8, 0 as 0.01", 16, 0, {Type(1007, "9"), Enter(1007), Type(1007, "0"), Enter(1007)},
          {"list", "dign=8.000", "dign=0.010"}, {{1007, "0.01"}}},
         {"an offset is held to -1023", 16, 0, {Type(1010, "-2000"), Leave(1010)}, {"list"}, {{1010, "-1023"}}},
         {"a refused data mode shows the previous one", 16, 0, {Refuse("dmod"), Click(1005)}, {"list", "dmod=2"}, {},
          {1004}, {1005}},
         {"a refused gain goes back when a data mode is chosen", 16, 0,
          {Refuse("dign"), Type(1007, "2.5"), Click(1009), Free, Click(1003)}, {"list", "dign=2.500", "dmod=0"},
          {{1007, "1.5"}}, {1003}},
     }},
    {"CCam26_GeneralDlg",
     "family26",
     {
         {"listing shown", 16, 0, {}, {"list"}, {{1014, "1024"}, {1017, "2048"}}, {1002, 1004, 1006, 1010, 1013, 1027},
          {}, {{"rics", {0, 8304}}, {"ricc", {16, 8320}}}, {{1008, 0}, {1009, 1}, {1025, 0}, {1026, 6}}},
         {"a start left is rounded down, Set sends it", 16, 0, {Type(1014, "100"), Leave(1014), Click(1016)},
          {"list", "rics=96"}, {{1014, "96"}}},
         {"binned, the ROI steps by 32", 16, 0, {Click(1005), Type(1017, "40"), Leave(1017)}, {"list", "binn=1"},
          {{1017, "32"}}, {1005}, {}, {{"rics", {0, 8288}}, {"ricc", {32, 8320}}}},
         {"a refused binning keeps the step of 16", 16, 0, {Refuse("binn"), Click(1005), Type(1017, "40"), Leave(1017)},
          {"list", "binn=1"}, {{1017, "32"}}, {1004}, {}, {{"ricc", {16, 8320}}}},
         {"an up arrow on the width at 8310 gives 8320", 16, 0, {Type(1017, "8310"), Spin(1018, 1)}, {"list"},
          {{1017, "8320"}}},
         {"the width keeps to its own range, not to the start", 16, 0, {Type(1017, "8320"), Enter(1017)},
          {"list", "ricc=8320"}, {{1017, "8320"}}},
         {"a refused ROI switch goes back", 16, 0, {Refuse("sroi"), Check(1013, false)}, {"list", "sroi=0"}, {},
          {1013}},
         {"the baud rate is sent as its text and checked", 16, 0, {Select(1026, 7)}, {"list", "BAUD=230400", "list"},
          {}, {}, {}, {}, {{1026, 7}}},
         {"a chosen rate puts back a typed ROI start", 16, 0, {Type(1014, "100"), Refuse("baud"), Select(1026, 7)},
          {"list", "BAUD=230400"}, {{1014, "1024"}}},
         {"scan directions", 16, 0, {Select(1008, 1), Select(1009, 0)}, {"list", "hdir=1", "vdir=0"}},
     }},
    {"CCam26_AdvancedDlg",
     "family26",
     {
         {"listing shown", 16, 0, {}, {"list"}, {{1007, "50.5"}, {1010, "20.25"}, {1014, "0"}}, {1002, 1005},
          {1013}},
         {"a line period below 20 is sent as 20", 16, 0, {Type(1007, "10"), Enter(1007)}, {"list", "TPRD=20.00"},
          {{1007, "20"}}},
         {"the line-period arrow stays at 20", 16, 0, {Type(1007, "20"), Spin(1008, -1)}, {"list"}, {{1007, "20"}}},
         {"the exposure delay is held to 800", 16, 0, {Type(1014, "900"), Leave(1014)}, {"list"}, {{1014, "800"}}},
         {"maximum exposure and sync", 16, 0, {Check(1013, true), Click(1006)}, {"list", "tmax=1", "sync=2"}, {},
          {1013, 1006}},
     }},
};
// Region values in this table are cut to whole steps of 16: 100 gives 96, a width of 10 gives the
// floor of 16, and a start stops at 8304, which is 8320 - 16. Binning doubles the step, so the
// limits become 8288 and 32. In the refused-binning row a typed 40 shows 32 with either step, so
// only the expected range of 16 to 8320 tells that the old step is still in force. Tests are named
// by page class, and googletest needs those names to be unique within one instantiation, so a
// class gets one entry per table.
INSTANTIATE_TEST_SUITE_P(Family26, LineScanII, ::testing::ValuesIn(kFamily26),
                         [](const auto& info) { return info.param.pageClass; });

// Camera type 1: listed by "inf" with its keys after '>', commands without '='.
const PageCases kFamily30[] = {
    {"CCam30_GeneralDlg",
     "family30",
     {
         {"listing shown, an older key in place of a missing one", 1, 0, {}, {"inf"},
          {{1001, "300"}, {1010, "330"}, {1019, "1"}, {1041, "-2"}}, {}, {}, {}, {{1040, 1}, {1044, 0}}},
         {"the older key's gain is sent under its own key", 1, 0, {Type(1010, "400"), Click(1012)}, {"inf", "grfe400"},
          {{1010, "400"}}},
         {"gains are held to their colour's floor", 1, 0,
          {Type(1001, "100"), Enter(1001), Type(1004, "100"), Enter(1004), Type(1007, "2000"), Enter(1007)},
          {"inf", "grfo170", "ggfo150", "gbfo1023"}, {{1001, "170"}, {1004, "150"}, {1007, "1023"}}},
         {"offsets and line delay", 1, 0, {Type(1019, "13"), Enter(1019), Type(1041, "-5"), Enter(1041)},
          {"inf", "orfo12", "d-4"}, {{1019, "12"}, {1041, "-4"}}},
         {"the two settings t and T", 1, 0, {Select(1044, 1), Select(1040, 0)}, {"inf", "T1", "t0"}, {}, {}, {}, {},
          {{1040, 0}, {1044, 1}}},
     }},
    {"CCam30_AdvancedDlg",
     "family30",
     {
         {"listing shown", 1, 0, {}, {"inf"}, {{1001, "500"}, {1015, "100"}, {1024, "200"}, {1033, "300"}}, {1012}},
         {"Enter in a coefficient sends it clamped", 1, 0, {Type(1024, "2000"), Enter(1024)}, {"inf", "MUr1023"},
          {{1024, "1023"}}},
         {"white balance is followed by the listing", 1, 0, {Click(1010)}, {"inf", "WB", "inf"}},
         {"a refused white balance asks for nothing", 1, 0, {Refuse("WB"), Click(1010)}, {"inf", "WB"}},
         {"data mode", 1, 0, {Click(1013)}, {"inf", "C2"}, {}, {1013}, {1012}},
         {"white balance is held to 128", 1, 0, {Type(1004, "5"), Leave(1004)}, {"inf"}, {{1004, "128"}}},
     }},
};
// In this family the value follows the key directly, so a gain of 400 is logged as "grfe400" and a
// line delay as "d-4". The floors differ by colour: a typed 100 is sent as 170 for control 1001
// and as 150 for 1004, while 2000 is cut to 1023. White balance changes values in the camera, so
// the page asks for the listing again, but only when the camera accepted the command: the refused
// row ends at "WB".
INSTANTIATE_TEST_SUITE_P(Family30, LineScanII, ::testing::ValuesIn(kFamily30),
                         [](const auto& info) { return info.param.pageClass; });

// Expected in the last field of a row, when the camera answers an exposure time with a conflict
// instead of accepting it. The newline, the run of tabs and the two spaces before "Note" belong to
// the text, so a change to the page's message has to be made here too.
const char kTexpConflict[] =
    "PleasePlease check: Line Period settings.\n\t\t\t\t\t\t\t  Note: Exposure Time should be at least 3us Less than "
    "Line Period.";
// The same kind of answer for a tap mode that does not go with the line period. The row that
// expects it also checks that the radio button returns to 1103, the mode in force before the
// click.
const char kClnkConflict[] =
    "PleasePlease check: Line Period settings.\n\t\t\t\t\t\t  Note: CamLink Mode limits Line Period value minimum.";

// The analog gain of this family is a pair of codes: x4 is PAGN=1 with ANGN=132, and a listed pagn
// of 1 with angn 62 is x8. Both have the same first code, so the page can tell them apart only by
// reading the two together. They are sent in that order, and a refused PAGN must hold back ANGN,
// or the camera would be left with half of a new pair. The radio button then goes back to 1007.
const PageCases kFamily29[] = {
    {"CCam29_TimeDivisionDlg",
     "family29",
     {
         {"listing shown", 12, 0, {}, {"list"}, {{1003, "1234"}}, {}, {}, {}, {{1001, 1}, {1002, 0}}},
         {"the third count sends 3", 12, 0, {Select(1001, 2)}, {"list", "tdsn=3"}, {}, {}, {}, {}, {{1001, 2}}},
         {"a refused serial number shows the previous one", 12, 0, {Refuse("tdsi"), Select(1002, 3)},
          {"list", "tdsi=4"}, {}, {}, {}, {}, {{1002, 0}}},
         {"the sequence is held to 1 .. 4444", 12, 0,
          {Type(1003, "5000"), Enter(1003), Type(1003, "0"), Enter(1003)}, {"list", "Tdso=4444", "Tdso=1"},
          {{1003, "1"}}},
         {"reset changes nothing shown", 12, 0, {Click(1006)}, {"list", "tdsr"}, {{1003, "1234"}}, {}, {}, {},
          {{1001, 1}}},
     }},
    {"CCam29_GeneralDlg",
     "family29",
     {
         // The listed exposure shows in the data exchange's form, a put-back in the row's.
         {"listing shown; pagn 1 with angn 62 is x8", 12, 0, {}, {"list"},
          {{1014, "1234.57"}, {1017, "200"}, {1020, "30.55"}, {1023, "100"}, {1008, "10"}}, {1002, 1007}},
         {"a put-back exposure has one decimal", 12, 0, {Type(1020, "40"), Focus(1017)}, {"list"}, {{1020, "30.6"}}},
         {"x4 sends the pair", 12, 0, {Click(1006)}, {"list", "PAGN=1", "ANGN=132"}, {}, {1006}, {1007}, {}, {},
          "Set Analog Gain x4 Success"},
         {"a refused pre-ADC gain sends no ADC code", 12, 0, {Refuse("PAGN"), Click(1006)}, {"list", "PAGN=1"}, {},
          {1007}, {1006}, {}, {}, "Set Analog Gain x4 Failure"},
         {"a line rate is held to 80000 and lists", 12, 0, {Type(1014, "100000"), Enter(1014)},
          {"list", "lrps=80000.00", "list"}},
         {"line period and exposure floors", 12, 0, {Type(1017, "5"), Enter(1017), Type(1020, "1"), Leave(1020)},
          {"list", "TPRD=12.5", "list"}, {{1017, "12.5"}, {1020, "2.5"}}},
         {"an exposure conflict is reported", 12, 0, {ConflictOn("TEXP"), Type(1020, "40"), Enter(1020)},
          {"list", "TEXP=40.0"}, {}, {}, {}, {}, {}, "", kTexpConflict},
         {"sync mode", 12, 0, {Select(1013, 3)}, {"list", "sync=3"}, {}, {}, {}, {}, {{1013, 3}}},
     }},
    {"CCam29_AdvancedDlg",
     "family29",
     {
         {"listing shown", 12, 0, {}, {"list"}, {{1009, "Line_C"}}, {1103, 1107, 1111, 1115}, {}, {},
          {{1118, 1}}},
         {"an ID of 16 bytes is sent in its case", 12, 0, {Type(1009, "Line_16_bytes_ok"), Click(1023)},
          {"list", "URID=Line_16_bytes_ok"}, {{1009, "Line_16_bytes_ok"}}},
         {"an ID that would add a command is refused", 12, 0, {Type(1009, "A\rclnk=0"), Click(1023)}, {"list"},
          {{1009, "Line_C"}}},
         {"a tap-mode conflict is reported", 12, 0, {ConflictOn("clnk"), Click(1101)}, {"list", "clnk=0"}, {}, {1103},
          {1101}, {}, {}, "", kClnkConflict},
         {"pixel clock and DSNU calibration", 12, 0, {Click(1109), Click(1116), Click(1117)},
          {"list", "PCLK=3", "BCAL=0", "BCAL=1"}, {}, {1109}},
     }},
    {"CCam29_ViewDlg",
     "family29",
     {
         {"a start is rounded down to 8 and sent by Enter", 12, 0, {Type(1001, "13"), Enter(1001)},
          {"list", "a1cs=8"}, {{1001, "8"}}},
         {"leaving sends nothing", 12, 0, {Type(1001, "64"), Leave(1001)}, {"list"}, {{1001, "64"}}},
         {"binned 2x1 with the ROI on, a width is at most 4096", 12, 0, {Type(1004, "6000"), Click(1006)},
          {"list", "a1cc=4096"}, {{1004, "4096"}}, {}, {}, {{"a1cc", {8, 4096}}}},
         {"unbinned it may be 6000", 12, 0, {Click(1010), Type(1004, "6000"), Click(1006)},
          {"list", "BINN=0", "a1cc=6000"}, {{1004, "6000"}}, {1010}, {}, {{"a1cc", {8, 8192}}}},
         {"vertical binning", 12, 0, {Click(1013)}, {"list", "VBIN=1"}, {}, {1013}},
         {"the scan direction and binning radios keep an unapplied start", 12, 0,
          {Type(1001, "64"), Leave(1001), Click(1009), Click(1010), Click(1013)},
          {"list", "HDIR=1", "BINN=0", "VBIN=1"}, {{1001, "64"}}},
         {"the ROI box puts the applied start back", 12, 0, {Type(1001, "64"), Leave(1001), Check(1007, false)},
          {"list", "saoi=0"}, {{1001, "512"}}},
     }},
    {"CCam29_FFCDlg",
     "family29",
     {
         {"listing shown; ffcr wins over prnu", 12, 0, {}, {"list"}, {{1018, "2.25"}, {1004, "1"}, {1009, "600"}},
          {1002, 1014, 1007}, {1003}},
         {"region edits on multiples of 16", 12, 0, {Type(1024, "1000"), Leave(1024)}, {"list"}, {{1024, "992"}}},
         {"a width past the end is 8192", 12, 0, {Type(1027, "9000"), Leave(1027)}, {"list"}, {{1027, "8192"}}},
         {"a start past the end is the last multiple of 16", 12, 0, {Type(1024, "9000"), Leave(1024)}, {"list"},
          {{1024, "8176"}}},
         {"a width below 16 rounds down to 0", 12, 0, {Type(1027, "10"), Enter(1027)}, {"list", "ffcw=0"},
          {{1027, "0"}}},
         {"calibration and data mode", 12, 0, {Click(1012), Click(1013), Click(1016)},
          {"list", "dcal=0", "dcal=1", "dmod=2"}, {}, {1016}},
     }},
};
// The limits differ from page to page. On the View page a start moves in steps of 8, so 13 gives
// 8, and the width's upper limit is 4096 when binned 2x1 and 8192 when not: 6000 is cut in the
// first case and passes in the second. On the FFC page the step is 16, so 1000 gives 992 and a
// start past the end gives 8176, which is 8192 - 16. A width there has no floor of 16 as in family
// 26: a typed 10 rounds down to 0 and is sent as such.
INSTANTIATE_TEST_SUITE_P(Family29, LineScanII, ::testing::ValuesIn(kFamily29),
                         [](const auto& info) { return info.param.pageClass; });

// Types 13 and 14 read the same "family28" listing, so whatever differs between the CCam28 and
// CCam27 rows comes from the page and the camera type. The listed clnk of 5 is index 5 in type
// 13's six modes but has no entry among type 14's four, which gives -1. A typed line period of 20
// is raised to 30.3 for type 13 and to 23.25 for type 14. The General page follows each listing
// with three queries, so a command that lists again adds four log entries after its own.
const PageCases kFamilies27And28[] = {
    {"CCam28_FFCDlg",
     "family28",
     {
         {"listing shown, all colour lines selected once opened", 13, 0, {}, {"list"},
          {{1728, "8"}, {1731, "800"}, {1736, "1.5"}, {2473, "16"}},
          {1726, 1727, 1015, 1174, 1171, 1172, 1173}, {1170}, {}, {{1984, 1}, {1985, 2}}},
         {"Init with R, G and B is mask 7; Exec runs it", 13, 0, {Click(1750), Click(1751)},
          {"list", "FFCL=7,0", "FFCL=7,1"}},
         {"RGB clears the three lines; G alone is mask 2", 13, 0,
          {Check(1174, false), Check(1172, true), Click(1750)}, {"list", "FFCL=2,0"}, {}, {1172}, {1174, 1171, 1173}},
         {"the three lines check RGB", 13, 0, {Check(1171, false), Check(1171, true)}, {"list"}, {}, {1174}},
         {"the selector sends item + 1", 13, 0, {Select(1985, 0)}, {"list", "sffc=1"}, {}, {}, {}, {},
          {{1985, 0}}},
         {"region and gain clamps", 13, 0,
          {Type(2473, "100"), Enter(2473), Type(2476, "10"), Enter(2476), Type(1736, "9"), Enter(1736)},
          {"list", "ffcs=96", "ffcw=16", "dign=8.000"}, {{2473, "96"}, {2476, "16"}, {1736, "8"}}},
         {"camera-side sets", 13, 0, {Click(1752), Click(1753)}, {"list", "lffc", "effc"}},
     }},
    {"CCam28_ColorClbDlg",
     "family28",
     {
         {"listing shown; enla 1 is the strobe off", 13, 0, {}, {"list"},
          {{1005, "1024"}, {2214, "1.25"}, {2219, "-2.5"}}, {1230, 2217}, {1231}},
         {"an element left unchanged sends nothing, Enter sends it", 13, 0,
          {Type(1006, "0"), Leave(1006), Enter(1006)}, {"list", "clrg=0"}},
         {"3000 is sent as 2047", 13, 0, {Type(1006, "3000"), Leave(1006)}, {"list", "clrg=2047"}},
         {"the strobe on is enla=0", 13, 0, {Check(1231, true)}, {"list", "enla=0"}, {}, {1231}},
         {"parallax 45 by Enter is 30", 13, 0, {Type(2219, "45"), Enter(2219)}, {"list", "pxcf=30.000"},
          {{2219, "30"}}},
         {"the spatial factor arrow stays at 2", 13, 0, {Type(2214, "2"), Spin(2215, 1)}, {"list"}, {{2214, "2"}}},
         {"the parallax factor arrow stays at -30, the spatial one steps by 0.001", 13, 0,
          {Type(2219, "-30"), Spin(2221, -1), Spin(2215, 1)}, {"list"}, {{2219, "-30"}, {2214, "1.251"}}},
         {"a spatial factor below 0.5 is held to it when left; Set sends it", 13, 0,
          {Type(2214, "0.1"), Leave(2214), Click(2216)}, {"list", "lscf=0.500"}, {{2214, "0.5"}}},
         {"3000 over a 2047 is not sent, and shows 2047 once another edit takes the focus", 13, 0,
          {Type(1006, "2047"), Leave(1006), Type(1006, "3000"), Leave(1006), Focus(1007)}, {"list", "clrg=2047"},
          {{1006, "2047"}}},
         {"an element left unsent keeps its typed text; a refused one shows what was typed", 13, 0,
          {Type(1006, "2047"), Leave(1006), Type(1006, "3000"), Leave(1006), Refuse("clrb"), Type(1007, "-5000"),
           Leave(1007)},
          {"list", "clrg=2047", "clrb=-2047"}, {{1006, "2047"}, {1007, "-5000"}}},
         {"an element left unsent keeps its text while it is active", 13, 0,
          {Type(1006, "2047"), Leave(1006), Type(1006, "3000"), Leave(1006)}, {"list", "clrg=2047"},
          {{1006, "3000"}}},
         {"refused element and factor stay typed until another edit takes the focus", 13, 0,
          {Refuse("clrb"), Type(1007, "12"), Leave(1007), Refuse("lscf"), Type(2214, "1.5"), Click(2216)},
          {"list", "clrb=12", "lscf=1.500"}, {{1007, "0"}, {2214, "1.5"}}},
         {"a refused factor shows the applied one when a matrix edit takes the focus", 13, 0,
          {Refuse("pxcf"), Type(2219, "4"), Enter(2219), Focus(1008)}, {"list", "pxcf=4.000"}, {{2219, "-2.5"}}},
         {"Enable, and a refused Disable keeps it", 13, 0, {Click(2218), Refuse("lscr"), Click(2217)},
          {"list", "lscr=1", "lscr=0"}, {}, {2218}, {2217}},
         {"refused switches go back", 13, 0, {Refuse("sclr"), Check(1230, false), Refuse("enla"), Check(1231, true)},
          {"list", "sclr=0", "enla=0"}, {}, {1230}, {1231}},
         // The first element is the active edit from the start, its value at
         // focus 0: the listing's 1024 differs from it.
         {"Red, red left before any other edit took the focus is sent unchanged", 13, 0,
          {Focus(1005), Leave(1005)}, {"list", "clrr=1024"}},
         {"a check box first puts Red, red's applied value back", 13, 0,
          {Focus(1005), Type(1005, "77"), Check(1230, false)}, {"list", "sclr=0"}, {{1005, "1024"}}},
     }},
    {"CCam27_ColorClbDlg",
     "family28",
     {
         {"no strobe switch", 14, 0, {Check(1230, false)}, {"list", "sclr=0"}, {}, {}, {1230}},
         {"Red, red left before any other edit took the focus is sent unchanged", 14, 0,
          {Focus(1005), Leave(1005)}, {"list", "clrr=1024"}},
         {"Red, red is not sent once another element had the focus", 14, 0,
          {Focus(1009), Leave(1009), Focus(1005), Leave(1005)}, {"list"}},
         {"listing shown", 14, 0, {}, {"list"}, {{1005, "1024"}, {2214, "1.25"}, {2219, "-2.5"}},
          {1230, 2217}, {2218}},
     }},
    {"CCam28_GeneralDlg",
     "family28",
     {
         {"type 13: six modes, clnk 5 shown", 13, 0, {}, {"list", "epid", "texp", "tprd"},
          {{1602, "100.5"}, {1605, "40.125"}, {1608, "1000"}}, {1041, 1600, 1726, 1232, 1540}, {1230}, {},
          {{1480, 5}, {1620, 1}}},
         {"type 13 line period floor 30.3", 13, 0, {Type(1602, "20"), Leave(1602)}, {"list", "epid", "texp", "tprd"},
          {{1602, "30.3"}}},
         {"a line period Set lists", 13, 0, {Type(1602, "70000"), Enter(1602)},
          {"list", "epid", "texp", "tprd", "TPRD=64000.000", "list", "epid", "texp", "tprd"}},
         {"white balance gains", 13, 0, {Type(1611, "5000"), Enter(1611)},
          {"list", "epid", "texp", "tprd", "WBPG=4096"}},
         {"calibration lists", 13, 0, {Click(1617)},
          {"list", "epid", "texp", "tprd", "WBCL=0", "list", "epid", "texp", "tprd"}},
         {"a refused exposure id stays clicked", 13, 0, {Refuse("epid"), Check(1725, true)},
          {"list", "epid", "texp", "tprd", "epid=0"}, {}, {1725}},
         {"a chosen rate leaves a typed gain as typed", 13, 0, {Type(1611, "3000"), Refuse("baud"), Select(1620, 6)},
          {"list", "epid", "texp", "tprd", "BAUD=115200"}, {{1611, "3000"}}},
     }},
    {"CCam27_GeneralDlg",
     "family28",
     {
         {"type 14: four modes, so clnk 5 selects none", 14, 0, {}, {"list", "epid", "texp", "tprd"}, {}, {}, {}, {},
          {{1480, -1}}},
         {"type 14 line period floor 23.25", 14, 0, {Type(1602, "20"), Leave(1602)},
          {"list", "epid", "texp", "tprd"}, {{1602, "23.25"}}},
     }},
    {"CCam28_AdvancedDlg",
     "family28",
     {
         {"listing shown; zmod 8 is 1.125:1", 13, 0, {}, {"list"}, {{1316, "1024"}, {1593, "4096"}, {1609, "0.25"}},
          {1046, 1049, 1052, 1230, 1048, 1057}, {}, {}, {{1984, 7}}},
         {"0.25:1 sends 6, 1.125:1 sends 8, 2:1 sends 15", 13, 0, {Select(1984, 6), Select(1984, 7), Select(1984, 14)},
          {"list", "zmod=6", "zmod=8", "zmod=15"}, {}, {}, {}, {}, {{1984, 14}}},
         {"a start left is rounded down; Set sends it", 13, 0, {Type(1316, "100"), Leave(1316), Click(1720)},
          {"list", "rics=96"}, {{1316, "96"}}},
         {"the width arrow stops at its own upper limit", 13, 0, {Type(1593, "8320"), Spin(1594, 1)}, {"list"},
          {{1593, "8320"}}},
         {"the fine adjust arrow steps the listed 0.25, not a typed 0.5", 13, 0, {Type(1609, "0.5"), Spin(1617, 1)},
          {"list"}, {{1609, "0.251"}}},
         {"fine adjust 1.5 by Enter is 0.999 and lists", 13, 0, {Type(1609, "1.5"), Enter(1609)},
          {"list", "LDLY=0.999", "list"}},
         {"an ID of 17 bytes is not sent", 13, 0, {Type(2542, "Seventeen_bytes_x"), Click(1023)}, {"list"}},
         {"Enter in the ID sends nothing", 13, 0, {Type(2542, "Line_C"), Enter(2542)}, {"list"}},
         {"the ID edit shows the applied ID when it takes the focus", 13, 0,
          {Type(2542, "Line_C"), Leave(2542), Focus(2542)}, {"list"}, {{2542, "Line_B"}}},
         {"Set sends the ID as typed", 13, 0, {Type(2542, "Line C"), Click(1023)}, {"list", "URID=Line C"},
          {{2542, "Line C"}}},
     }},
};
// A matrix element is sent on leaving only if its clamped value differs from the value it had when
// it took the focus. After 2047 was applied, a typed 3000 clamps to 2047 again and nothing goes
// out, whereas from another value it is sent as 2047. Enter sends without that comparison, which
// is why an unchanged 0 still gives "clrg=0". An unsent or refused text stays visible until
// another edit takes the focus, so several rows end with a Focus action just to bring the applied
// value back.
INSTANTIATE_TEST_SUITE_P(Families27And28, LineScanII, ::testing::ValuesIn(kFamilies27And28),
                         [](const auto& info) { return info.param.pageClass; });

// The lamp list on the FFC page depends on the TDIV mode, which is chosen on the Timing page and
// shared through g_nTdivMode. Both pages are therefore open at once, each on a simulated camera of
// its own, and actions on one are checked on the other.
TEST_F(LineScanII, TheLampListFollowsTheTimingPage) {
  // Starts from a value the listing does not hold, so that the 1 checked below can only have come
  // from reading the listing. With 1 as the start the check would pass even if nothing had been
  // read.
  g_nTdivMode = 2;
  OpenPage ffc("CCam26_FFCDlg", "family26", 16);
  OpenPage timing("CCam26_AdvancedDlg", "family26", 16);
  ASSERT_NE(ffc.page, nullptr);
  ASSERT_NE(timing.page, nullptr);
  EXPECT_EQ(g_nTdivMode, 1);  // the Timing page read the listing
  // The FFC page was opened before the Timing page, so its list is brought in line with the
  // current mode by hand before the first count. The changes further down go without this call:
  // there the click on the Timing page must do the refresh.
  RefreshLampSelectPages();
  auto* lamps = static_cast<CComboBox*>(ffc.page->GetDlgItem(1018));
  EXPECT_EQ(lamps->GetCount(), 3);
  // A selection past the new end falls back to the first lamp; one within it stays.
  for (const auto& [select, after] : {std::pair{3, 0}, {1, 1}}) {
    Perform(timing.host, *timing.page, Click(1003));  // 4 lamps
    EXPECT_EQ(lamps->GetCount(), 4);
    Perform(ffc.host, *ffc.page, Select(1018, select));
    Perform(timing.host, *timing.page, Click(1002));  // 3 lamps
    EXPECT_EQ(lamps->GetCount(), 3);
    EXPECT_EQ(lamps->GetCurSel(), after);
  }
  // A refused mode leaves the list as it was.
  Perform(timing.host, *timing.page, Refuse("tdiv"));
  Perform(timing.host, *timing.page, Click(1003));
  EXPECT_EQ(lamps->GetCount(), 3);
  // The shared mode may change only once the camera has accepted the command. If it were set
  // before the answer came, the list would offer four lamps while the camera still runs with
  // three.
  EXPECT_EQ(g_nTdivMode, 1);
  // One bit per lamp: Lamp 1 is 1, Lamp 2 is 2, Lamp 3 is 4.
  ffc.host.ForgetLog();
  // Selecting a lamp sends nothing; the command goes out with the click on 1019, carrying 1
  // shifted left by the list index. Index 2 thus gives 4, not 3, and the log holds one entry for
  // each pass of the loop.
  for (int lamp : {0, 1, 2}) {
    Perform(ffc.host, *ffc.page, Select(1018, lamp));
    Perform(ffc.host, *ffc.page, Click(1019));
  }
  // Exec acts on the lamp that is still selected. After the loop that is index 2, so the command
  // repeats the mask 4 and differs from the last Init only in its second number, 1 in place of 0.
  Perform(ffc.host, *ffc.page, Click(1020));
  EXPECT_EQ(ffc.host.Log(), (std::vector<std::string>{"FFCX=1,0", "FFCX=2,0", "FFCX=4,0", "FFCX=4,1"}));
  // Two pages open at once: neither keeps the focus while the other goes.
  for (CWnd* page : {static_cast<CWnd*>(timing.page), static_cast<CWnd*>(ffc.page)}) page->ShowWindow(SW_HIDE);
}

// Checks which controls accept input, first as the listing leaves them and then after a choice.
// Each block has a scope of its own, so one page is gone before the next is opened.
TEST_F(LineScanII, EnabledControlsFollowTheListingAndChoices) {
  {
    OpenPage open("CCam26_FFCDlg", "family26", 16);
    ASSERT_NE(open.page, nullptr);
    EXPECT_FALSE(open.page->GetDlgItem(1004)->IsWindowEnabled());  // LP filter off
    EXPECT_TRUE(open.page->GetDlgItem(1009)->IsWindowEnabled());   // ffcm 1
    // The listed reference mode is the one of button 1008, which leaves the reference value in
    // 1009 open to editing. Choosing the other mode must close that edit at once, without a new
    // listing.
    Perform(open.host, *open.page, Click(1007));
    EXPECT_FALSE(open.page->GetDlgItem(1009)->IsWindowEnabled());
  }
  {
    OpenPage open("CCam26_GeneralDlg", "family26", 16);
    ASSERT_NE(open.page, nullptr);
    EXPECT_TRUE(open.page->GetDlgItem(1005)->IsWindowEnabled());
    // The binning button is checked as enabled just before, so this shows that the tap choice
    // alone disables it. The page has to look at its controls again after each change of taps, not
    // only after a listing.
    Perform(open.host, *open.page, Select(1025, 2));  // 10 taps: no binning
    EXPECT_FALSE(open.page->GetDlgItem(1005)->IsWindowEnabled());
  }
  {
    // Data modes: Original shows the factory set disabled, User1 its own set and the PRNU buttons.
    OpenPage open("CCam30_AdvancedDlg", "family30", 1);
    ASSERT_NE(open.page, nullptr);
    CWnd& page = *open.page;
    // The listing selects the mode of button 1012, in which the factory coefficients can be edited
    // and the PRNU buttons are closed. The two clicks that follow go through the other two
    // situations: shown but closed, and replaced by another set.
    EXPECT_TRUE(page.GetDlgItem(1015)->IsWindowVisible() && page.GetDlgItem(1015)->IsWindowEnabled());
    EXPECT_FALSE(page.GetDlgItem(1045)->IsWindowEnabled());
    Perform(open.host, *open.page, Click(1011));
    EXPECT_FALSE(page.GetDlgItem(1015)->IsWindowEnabled());
    Perform(open.host, *open.page, Click(1013));
    EXPECT_FALSE(page.GetDlgItem(1015)->IsWindowVisible());
    EXPECT_TRUE(page.GetDlgItem(1024)->IsWindowVisible());
    EXPECT_FALSE(page.GetDlgItem(1033)->IsWindowVisible());
    // Both PRNU buttons are checked, since they open together with the user set. They were closed
    // in the listed mode, so the click on 1013 must have opened them.
    EXPECT_TRUE(page.GetDlgItem(1045)->IsWindowEnabled() && page.GetDlgItem(1046)->IsWindowEnabled());
    // The labels go with their set: the red rows are named by it.
    for (const auto& [caption, visible] : {std::pair{"Factory_R:", false}, {"User1_R:", true}, {"User2_R:", false}}) {
      // Labels are looked up by their caption, not by an ID as the edits are. If a caption
      // changes, the lookup gives null, and the assertion names the caption instead of letting the
      // next line use a null pointer.
      CWnd* label = Label(open.page, caption);
      ASSERT_NE(label, nullptr) << caption;
      EXPECT_EQ(label->IsWindowVisible() != 0, visible) << caption;
    }
  }
}

// A button without a value first puts an unapplied edit back.
TEST_F(LineScanII, Family30UserSetButtonsRestoreAnUnappliedEdit) {
  // Only 1015, the first factory coefficient, is used. The listing selects the factory mode, so
  // this edit is visible and open to typing without any click beforehand.
  OpenPage open("CCam30_AdvancedDlg", "family30", 1);
  ASSERT_NE(open.page, nullptr);
  const std::string applied = Text(open.page, 1015);
  for (unsigned id : {1047u, 1048u, 1049u}) {
    // The text is typed again for every button, because the click before has already put the
    // applied value back. Typed just once, only the first of the three buttons would really be
    // tested.
    Perform(open.host, *open.page, Type(1015, "999"));
    Perform(open.host, *open.page, Click(id));
    EXPECT_EQ(Text(open.page, 1015), applied) << id;
  }
}

// The buttons hand the user sets to the main dialog (which sends, asks and
// records the set in use); the page sends nothing of its own.
TEST_F(LineScanII, Family30UserSetButtonsGoThroughTheMainDialog) {
  OpenPage open("CCam30_AdvancedDlg", "family30", 1);
  ASSERT_NE(open.page, nullptr);
  for (unsigned id : {1047u, 1048u, 1049u}) Perform(open.host, *open.page, Click(id));
  // The host records what it was asked to do as text, so this list checks the action, the set
  // number and the order together: 1047 loads set 0, 1048 loads set 1 and 1049 saves set 1.
  EXPECT_EQ(open.host.userSets, (std::vector<std::string>{"load 0", "load 1", "save 1"}));
  // The one entry is the listing request from opening the page. A further entry would mean that
  // the page had sent a set command itself, besides handing the work to the main dialog.
  EXPECT_EQ(open.host.Log(), std::vector<std::string>{"inf"});
}

// Each of the three sync modes has a picture of its own, and the picture must change only with a
// mode the camera took. The test compares bitmap handles, so it needs no knowledge of what the
// pictures contain.
TEST_F(LineScanII, TheTimingPictureFollowsTheAcceptedSyncMode) {
  OpenPage open("CCam26_AdvancedDlg", "family26", 16);
  ASSERT_NE(open.page, nullptr);
  // Fetches the handle anew at every call, because the page replaces the bitmap in the static
  // control. A handle kept from an earlier call would still be the old picture.
  auto picture = [&] { return static_cast<CStatic*>(open.page->GetDlgItem(1017))->GetBitmap(); };
  const HBITMAP pulse = picture();
  EXPECT_NE(pulse, nullptr);  // the listing's external pulse  // the listing's external pulse
  Perform(open.host, *open.page, Click(1006));
  const HBITMAP pwm = picture();
  EXPECT_NE(pwm, pulse);
  // The refusal is set after PWM has been accepted, so the picture to be kept is that of the
  // second mode. A page that fell back to the listing's mode instead would show the first picture
  // and fail.
  Perform(open.host, *open.page, Refuse("sync"));
  Perform(open.host, *open.page, Click(1004));
  EXPECT_EQ(picture(), pwm);
  // Lifts the refusal, and the very same click is then repeated. The picture changes this time,
  // which shows that the camera's answer decided and not some state left over in the page.
  Perform(open.host, *open.page, Free);
  Perform(open.host, *open.page, Click(1004));
  EXPECT_NE(picture(), pwm);
  // Together with the line before, this shows that the third mode has a picture different from
  // both others, and so that no two modes share one.
  EXPECT_NE(picture(), pulse);
}

TEST_F(LineScanII, TheScanDirectionChangesOnlyWhenAccepted) {
  // The listing holds 0, so the global starts at 1 to make the page's read visible. The View page
  // writes this value and the FFC page's PRNU commands depend on it, which is why a refused change
  // must not reach it.
  g_nHorizontalScanDir = 1;
  OpenPage open("CCam29_ViewDlg", "family29", 12);
  ASSERT_NE(open.page, nullptr);
  EXPECT_EQ(g_nHorizontalScanDir, 0);  // the listing's hdir
  Perform(open.host, *open.page, Refuse("HDIR"));
  Perform(open.host, *open.page, Click(1009));
  EXPECT_EQ(g_nHorizontalScanDir, 0);
  Perform(open.host, *open.page, Free);
  Perform(open.host, *open.page, Click(1009));
  EXPECT_EQ(g_nHorizontalScanDir, 1);
  // Puts the global back for the tests that follow in the same process. Left at 1, it would
  // reverse the order in which PRNU entries are numbered.
  g_nHorizontalScanDir = 0;
}

// The listed value and the list index agree up to 6; from 8 on the index is one lower, because 7
// has no entry. So 6 gives index 6, 8 gives index 7 and 15 gives index 14. A listed 7 must show
// the item before the gap. The page opens with index 7 selected, so getting 6 for the first value
// also shows that the old selection was not simply kept.
TEST_F(LineScanII, AListedAspectRatioWithoutItemShowsTheOneBefore) {
  OpenPage open("CCam28_AdvancedDlg", "family28", 13);
  ASSERT_NE(open.page, nullptr);
  // "zmod" 7 has no item; 6 is "0.25:1", 8 is "1.125:1" (index 7).
  for (const auto& [value, index] : {std::pair{7, 6}, std::pair{8, 7}, std::pair{6, 6}}) {
    // Changes the camera's setting directly through the host, past the page's controls. The page
    // learns of it only from the ReadListing below, as it would if the camera had been set by
    // other means.
    ASSERT_TRUE(open.host.SendCommand(("zmod=" + std::to_string(value)).c_str(), 2000, 1));
    open.host.ReadListing();
    EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(1984))->GetCurSel(), index) << value;
  }
}

// A listed value that names no item of a list selects none, and what the
// page makes of the list follows from that: DREF is editable only while the
// reference mode is "Enable".
TEST_F(LineScanII, AListedValueNoItemNamesSelectsNone) {
  // Each entry changes one key of a family's listing to a value outside the list. Several lists
  // send their index plus one, so a listed 0 would be index -1 and lies as far outside as a value
  // past the last item. The last field holds controls that have to be closed because nothing is
  // selected.
  const struct {
    const char *pageClass, *family;
    int cameraType;
    const char *key, *value;
    unsigned list;
    std::vector<unsigned> disabled;
  } cases[] = {
      {"CCam16_FfcDlg", "family15", 6, "ffcm", "2", 6303, {6320, 6321, 6322}},
      {"CCam28_FFCDlg", "family28", 13, "dmod", "4", 1984, {}},
      {"CCam28_FFCDlg", "family28", 13, "sffc", "8", 1985, {}},
      {"CCam28_FFCDlg", "family28", 13, "sffc", "0", 1985, {}},
      {"CCam28_AdvancedDlg", "family28", 13, "zmod", "16", 1984, {}},
      {"CCam29_TimeDivisionDlg", "family29", 12, "tdsn", "5", 1001, {}},
      {"CCam29_TimeDivisionDlg", "family29", 12, "tdsi", "0", 1002, {}},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.pageClass) + "_" + c.key + c.value;
    SCOPED_TRACE(name);
    // Makes a listing file that differs from the family's own in this single key. The file name is
    // built from class, key and value, so "sffc" 8 and "sffc" 0 on the same page do not share a
    // file.
    OpenPage open(c.pageClass, TypeFileWith(c.family, {{c.key, c.value}}, name + ".ini"), c.cameraType);
    ASSERT_NE(open.page, nullptr);
    // An index of -1 is a combo box's state with no selection. Falling back to the first item
    // would show the user a setting the camera does not have.
    EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(static_cast<int>(c.list)))->GetCurSel(), -1);
    for (unsigned id : c.disabled) EXPECT_FALSE(open.page->GetDlgItem(static_cast<int>(id))->IsWindowEnabled()) << id;
  }
}

// The colour pages stand each matrix row on one line, and the two rows
// labelled "Factor:" in the boxes that tell them apart: "Spatial
// Correction" holds its factor and the correction switch, "Parallax
// Correction" its factor only.
TEST_F(LineScanII, TheColourPagesLineUpTheMatrixAndBoxTheirFactors) {
  // Both classes are laid out alike and are held to the same rules. Each is opened with its own
  // type number on the shared "family28" listing.
  for (const auto& [pageClass, type] : {std::pair{"CCam27_ColorClbDlg", 14}, std::pair{"CCam28_ColorClbDlg", 13}}) {
    SCOPED_TRACE(pageClass);
    OpenPage open(pageClass, "family28", type);
    ASSERT_NE(open.page, nullptr);
    // Window rectangles are in screen coordinates, so controls and group boxes can be compared
    // directly even if their parents differ.
    auto rect = [&](CWnd* w) {
      CRect rc;
      w->GetWindowRect(&rc);
      return rc;
    };
    auto at = [&](unsigned id) { return rect(open.page->GetDlgItem(static_cast<int>(id))); };
    for (unsigned row = 0; row < 3; ++row) {
      // The nine elements have consecutive IDs from 1005 on, row by row: row 2, column 1 is 1005 +
      // 6 + 1 = 1012. Here the first element of a row is the reference for the other two.
      const CRect first = at(1005 + 3 * row);
      // A row must begin at or below the bottom edge of the row above. Touching is allowed,
      // overlapping is not.
      if (row > 0) { EXPECT_GE(first.top, at(1005 + 3 * (row - 1)).bottom) << "row " << row; }
      for (unsigned column = 1; column < 3; ++column) {
        const CRect element = at(1005 + 3 * row + column), before = at(1005 + 3 * row + column - 1);
        // Equal tops keep the row on one line, and the check after it keeps each element to the
        // right of its neighbour. Both are needed: elements stacked on one spot would pass the
        // first check alone.
        EXPECT_EQ(element.top, first.top) << 1005 + 3 * row + column;
        EXPECT_GE(element.left, before.right) << 1005 + 3 * row + column;
      }
    }
    // A control counts as inside only if all four of its edges lie within the box, the border
    // included. One that sticks out on any side is therefore reported as not held.
    auto inside = [](const CRect& box, const CRect& rc) {
      return rc.left >= box.left && rc.right <= box.right && rc.top >= box.top && rc.bottom <= box.bottom;
    };
    // The controls that must lie outside matter as much as those inside. Without them, one large
    // frame around everything, or two frames on top of each other, would pass.
    const struct {
      const char* title;
      std::vector<unsigned> held, notHeld;
    } boxes[] = {{"Spatial Correction", {2214, 2215, 2216, 2217, 2218}, {2219}},
                 {"Parallax Correction", {2219, 2221, 2220}, {2214, 2217}}};
    std::vector<CRect> frames;
    for (const auto& b : boxes) {
      CWnd* frame = GroupBox(open.page, b.title);
      ASSERT_NE(frame, nullptr) << b.title;
      EXPECT_TRUE(frame->IsWindowVisible()) << b.title;
      frames.push_back(rect(frame));
      for (unsigned id : b.held) EXPECT_TRUE(inside(frames.back(), at(id))) << b.title << " " << id;
      for (unsigned id : b.notHeld) EXPECT_FALSE(inside(frames.back(), at(id))) << b.title << " " << id;
      // The first matrix element must be in neither box, so the frames surround only their own
      // correction and do not reach over the matrix.
      EXPECT_FALSE(inside(frames.back(), at(1005))) << b.title;
    }
    // One "Factor:" label in each box.
    std::vector<int> factors(frames.size());
    // The labels are found by walking through the page's child windows, because both carry the
    // same caption and a search by text could not tell them apart.
    for (CWnd* w = open.page->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
      CString text;
      w->GetWindowText(text);
      if (std::string(text) != "Factor:" || !w->IsWindowVisible()) continue;
      // Each visible "Factor:" label is tested against every frame. The expected count of 1 and 1
      // fails if a label is missing, if both stand in one box, or if the boxes overlap around a
      // label.
      for (size_t i = 0; i < frames.size(); ++i) factors[i] += inside(frames[i], rect(w)) ? 1 : 0;
    }
    EXPECT_EQ(factors, (std::vector<int>{1, 1}));
  }
}

// The ID's two messages come in the program's plain box, in the page's language.
TEST_F(LineScanII, TheUserIdMessagesAreInThePlainBox) {
  OpenPage open("CCam28_AdvancedDlg", "family28", 13);
  ASSERT_NE(open.page, nullptr);
  struct Refused {
    int language;
    const char* text;
    const char* message;
  };
  // Language 1 gives the English texts and 0 the Chinese ones. An empty ID and one of 17 bytes lie
  // on either side of the accepted 1 to 16 bytes, and each has a message of its own.
  const Refused cases[] = {
      {1, "", "Please input user defined id!"},
      {1, "Seventeen_bytes_x", "The maximum length of user defined id is 16 bytes!"},
      {0, "", "请输入用户自定义ID！"},
      {0, "Seventeen_bytes_x", "用户自定义ID最大为16字节！"},
  };
  for (const Refused& c : cases) {
    open.host.language = c.language;
    // Cleared for each case, so the comparison below also catches a second message for the same
    // click.
    open.host.plainMessages.clear();
    Perform(open.host, *open.page, Type(2542, c.text));
    Perform(open.host, *open.page, Click(1023));
    EXPECT_EQ(open.host.plainMessages, std::vector<std::string>{c.message}) << c.text;
  }
  // The messages must not appear in the information box as well, and, as the next line checks, a
  // rejected ID must not go to the camera at all.
  EXPECT_TRUE(open.host.information.empty());
  EXPECT_TRUE(open.host.textCommands.empty());
}

// The PRNU table of family 29: read into a CSV file, written from one in the scan direction.
TEST_F(LineScanII, ThePrnuTableMovesBetweenCameraAndFile) {
  // The environment variable has to be set for the test run: getenv gives null for an unset one,
  // and a std::string cannot be built from that.
  const std::string dir = std::getenv("VORN_BINARY_DIR");
  OpenPage open("CCam29_FFCDlg", "family29", 12);
  ASSERT_NE(open.page, nullptr);
  struct WriteCase {
    int scanDir;
    std::vector<CsvPoint> points;
    std::vector<std::string> sent;
  };
  // Points in the file count from 0 and the camera's entries from 1. With scan direction 0, point
  // 0 is entry 1 and point 8191 is entry 8192; with direction 1 the numbering is reversed, so
  // point 0 becomes entry 8192 and point 8191 entry 1. The commands keep the order of the file
  // either way. An empty file sends no entry but still saves. The first and the last case leave
  // the same table in the camera, which the read below relies on.
  const WriteCase cases[] = {
      {1, {{0, 4001}, {8191, 4000}}, {"seta=8192,4001", "seta=1,4000", "sava=1"}},
      {0, {}, {"sava=1"}},
      {0, {{0, 4000}, {8191, 4001}}, {"seta=1,4000", "seta=8192,4001", "sava=1"}},
  };
  for (const WriteCase& c : cases) {
    g_nHorizontalScanDir = c.scanDir;
    // The chosen file stands in for the user's answer to the file dialog. It is written anew by
    // each case before the button is pressed.
    open.host.chosenFile = dir + "/prnu_write.csv";
    ASSERT_TRUE(CCsvFile(open.host.chosenFile).WritePoints(c.points, c.points.size()).ok);
    open.host.ForgetLog();
    Command(open.page, 1031, BN_CLICKED);
    EXPECT_EQ(open.host.Log(), c.sent) << c.scanDir;
  }
  // Back to direction 0 before the refused entry further down, which expects point 0 to be sent as
  // entry 1.
  g_nHorizontalScanDir = 0;
  // The camera's table as the writes left it, entry by entry from 0.
  open.host.chosenFile = dir + "/prnu_read.csv";
  Command(open.page, 1030, BN_CLICKED);
  std::vector<CsvPoint> points;
  ASSERT_TRUE(CCsvFile(open.host.chosenFile).ReadPoints(&points).ok);
  ASSERT_EQ(points.size(), 8192u);
  // Entry 1 of the camera comes back as point 0, the numbering used for writing with direction 0.
  // Entries the cases never wrote read as 0, and they are in the file too, so it always holds the
  // full 8192 points.
  EXPECT_EQ(points[0], (CsvPoint{0, 4000}));
  EXPECT_EQ(points[1], (CsvPoint{1, 0}));
  EXPECT_EQ(points[8191], (CsvPoint{8191, 4001}));
  // A file that cannot be written is told as such.
  open.host.chosenFile = dir + "/no_such_folder/prnu_read.csv";
  Command(open.page, 1030, BN_CLICKED);
  // Guards the call of back() on the next line, which is not allowed on an empty vector.
  ASSERT_FALSE(open.host.information.empty());
  EXPECT_EQ(open.host.information.back(), "Failed to save the file !");
  open.host.chosenFile = dir + "/prnu_read.csv";
  // More points than the table has: refused before anything is sent.
  std::vector<CsvPoint> many(8193, {1, 1});
  ASSERT_TRUE(CCsvFile(open.host.chosenFile).WritePoints(many, many.size()).ok);
  open.host.ForgetLog();
  Command(open.page, 1031, BN_CLICKED);
  EXPECT_TRUE(open.host.Log().empty());
  EXPECT_EQ(open.host.information.back(), "File format error, please select");
  // A refused entry: no save, and a message.
  ASSERT_TRUE(CCsvFile(open.host.chosenFile).WritePoints({{0, 1}, {1, 2}}, 2).ok);
  // Only the first of the two entries is refused. The log must then end right there: "seta=2,2"
  // would show that the page went on after the failure, and "sava=1" that it stored a half-written
  // table.
  open.host.Camera().SetSwitches({.refuse = {"SETA=1,1"}});
  open.host.ForgetLog();
  Command(open.page, 1031, BN_CLICKED);
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"seta=1,1"}));
  EXPECT_EQ(open.host.information.back(), "Fail to set prnu！");
}

// PRNU coefficients from a raw image of 8192 columns, sent in the scan direction.
TEST_F(LineScanII, PrnuCoefficientsFromARawImage) {
  const std::string raw = std::string(std::getenv("VORN_BINARY_DIR")) + "/prnu_8192.raw";
  // Writes 1000 lines of 8192 one-byte pixels, the left half at the given level and the right half
  // at half of it. The lines are all the same, so each column's mean is simply its level. The
  // lambda returns nothing because ASSERT_NE leaves with a plain return; a failure to open the
  // file thus ends the lambda, not the test.
  auto writeImage = [&](uint8_t level) {
    std::vector<char> bytes(8192 * 1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 8192 < 4096 ? level : level / 2);
    FILE* f = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  OpenPage open("CCam29_FFCDlg", "family29", 12);
  ASSERT_NE(open.page, nullptr);
  Command(open.page, 1033, BN_CLICKED);  // nothing imported yet
  EXPECT_EQ(open.host.information.back(), ffc::CheckMessage(ffc::Check::NoImage, 1));
  // The left half twice as bright: its gain is 1, the right half's 2 (target: the largest mean).
  writeImage(200);
  open.host.chosenFile = raw;
  Command(open.page, 1032, BN_CLICKED);
  EXPECT_EQ(Text(open.page, 1034), raw);  // the edit beside "Start"
  for (int scanDir : {0, 1}) {
    g_nHorizontalScanDir = scanDir;
    // Clears the log for each direction, so that its size and its positions refer to one run. The
    // same imported image serves both runs.
    open.host.ForgetLog();
    Command(open.page, 1033, BN_CLICKED);
    const std::vector<std::string> log = open.host.Log();
    // One command for each of the 8192 columns and the final save.
    ASSERT_EQ(log.size(), 8193u) << scanDir;
    EXPECT_EQ(log.front(), scanDir ? "seta=8192,4096" : "seta=1,4096");
    // Index 8191 is the last coefficient, the one before the save, and belongs to the rightmost
    // column, whose gain is 2. The columns are sent from left to right in both directions; only
    // the entry number they are given is reversed.
    EXPECT_EQ(log[8191], scanDir ? "seta=1,8192" : "seta=8192,8192");
    EXPECT_EQ(log.back(), "sava=1");
  }
  g_nHorizontalScanDir = 0;
  // A dark image is refused before anything is sent.
  writeImage(20);
  Command(open.page, 1032, BN_CLICKED);
  open.host.ForgetLog();
  Command(open.page, 1033, BN_CLICKED);
  EXPECT_TRUE(open.host.Log().empty());
  EXPECT_EQ(open.host.information.back(), ffc::CheckMessage(ffc::Check::TooDark, 1));
}

// Lines end in a carriage return and a line without it is not counted, since the reply may have
// been cut off in the middle of a number. Values after a line that is no value are dropped as
// well: in the second case 7 would otherwise move into the place of the missing value 1.
TEST(TableRowReply, ValuesStopAtTheFirstLineWithoutThem) {
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"0=5\r1=-6\r>Ok\r", {5, -6}},
      {"0=5\rnoise\r2=7\r>Ok\r", {5}},
      {"0=5", {}},
      {"", {}},
  };
  for (const auto& [reply, values] : cases) EXPECT_EQ(ParseTableRowReply(reply), values) << reply;
}

// The two flat-field tables of families 27 and 28 and their data file.
class FfcDataFile : public PageTest {
 protected:
  void SetUp() override {
    // The page is opened by a member initialiser, before SetUp runs. An assertion that fails here
    // keeps the test body from running on a null page.
    ASSERT_NE(open.page, nullptr);
    rows.assign(kCsvTableRows, CsvRow{});
    // Gives each table cell a value that depends on both its column and its row, so swapped or
    // shifted data shows up in the comparison. The last of the 32 values is lowered by 5, which
    // brings in negative numbers: column 5 has (35 + 4061) % 4096 - 5 = -5.
    for (size_t c = 0; c < rows.size(); ++c)
      for (size_t r = 0; r < 32; ++r) rows[c][r] = static_cast<int>((c * 7 + r * 131) % 4096) - (r == 31 ? 5 : 0);
    ASSERT_TRUE(CCsvValueFile(source).WriteValues(rows).ok);
    // Removes what an earlier run may have exported. Otherwise the check that a stopped export
    // leaves no file could fail on an old one.
    std::filesystem::remove(exported);
  }
  void Import() {
    // The log is cleared before the click, so the counts in the tests cover this one import and
    // not the listing from opening the page.
    open.host.chosenFile = source;
    open.host.ForgetLog();
    Command(open.page, 1755, BN_CLICKED);
  }
  void Export() {
    // Exports go to a file of their own, so a round trip cannot pass just by reading the source
    // file again.
    open.host.chosenFile = exported;
    open.host.ForgetLog();
    Command(open.page, 1754, BN_CLICKED);
  }
  // Counts exact matches of the whole command, in the letter case in which it was sent. Tests use
  // it to count the repeats of a refused command.
  size_t Count(const std::string& command) const {
    const std::vector<std::string> log = open.host.Log();
    return static_cast<size_t>(std::count(log.begin(), log.end(), command));
  }
  // The command that writes 32 values of a table row from a column on.
  std::string WriteLine(const char* key, int row, int column) const {
    std::string line = std::string(key) + "=" + std::to_string(row) + "," + std::to_string(column);
    for (int c = column; c < column + 32; ++c)
      line += "," + std::to_string(rows[static_cast<size_t>(c)][static_cast<size_t>(row + (key[0] == 'W' && key[1] == 'B' ? 16 : 0))]);
    return line;
  }

  // Each case has files of its own: the cases may run at once.
  const std::string dir = std::string(std::getenv("VORN_BINARY_DIR")) + "/ffc_tables_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // Both names are built from the member above, and members are initialised in the order of their
  // declaration, so this line has to stay below it.
  const std::string source = dir + ".csv", exported = dir + "_out.csv";
  std::vector<CsvRow> rows;
  OpenPage open{"CCam28_FFCDlg", "family28", 13};
};

TEST_F(FfcDataFile, RoundTripsThroughTheCamera) {
  Import();
  EXPECT_EQ(Count("sava=1"), 1u);
  EXPECT_EQ(Count("savb=1"), 1u);
  // A table row of 8320 columns takes 8320 / 32 = 260 commands. Two tables of 16 rows and one save
  // each make 8322 in all.
  EXPECT_EQ(open.host.Log().size(), 2u * 16 * 260 + 2);
  EXPECT_FALSE(open.host.inTransfer);
  Export();
  std::vector<CsvRow> back;
  ASSERT_TRUE(CCsvValueFile(exported).ReadValues(&back).ok);
  EXPECT_EQ(back, rows);
  // Reading is far shorter than writing: one request brings a whole table row, 16 for each table.
  EXPECT_EQ(open.host.Log().size(), 32u);
  EXPECT_EQ(open.host.transferDone, 31);  // the bar at row 15 of table B: 31 x 100 / 32
  EXPECT_TRUE(open.host.information.empty());
}

TEST_F(FfcDataFile, BothTablesAreOneRunOfTheProgressWindow) {
  Import();
  EXPECT_EQ(open.host.transferRuns, 1);
  // The progress counts columns over both tables: 2 x 16 x 8320. A total for a single table would
  // make the bar start over halfway through.
  EXPECT_EQ(open.host.transferTotal, 266240);
  // After the last command of table B: row 15, column 8288 of the second half.
  EXPECT_EQ(open.host.transferDone, 133120 + 15 * 8320 + 8288);
  EXPECT_FALSE(open.host.inTransfer);
}

TEST_F(FfcDataFile, ASkippedWriteStillStoresBothTables) {
  // Family 28 tries a refused command three times before it asks.
  open.host.Camera().SetSwitches({.refuse = {WriteLine("WAIX", 3, 64)}});
  open.host.failureAnswers = {0};  // Skip
  Import();
  // The refusal is stated with the key in capitals, while the page sends it in small letters. The
  // first four characters are therefore replaced before counting.
  EXPECT_EQ(Count(WriteLine("WAIX", 3, 64).replace(0, 4, "waix")), 3u);
  // Three tries lead to one question, not three. The position in the text is the row and the first
  // column of the command, as they stand in the command itself.
  EXPECT_EQ(open.host.prompts, (std::vector<std::string>{"Write AI Data (3,64) Error!"}));
  EXPECT_EQ(Count("sava=1"), 1u);
  EXPECT_EQ(Count("savb=1"), 1u);
  EXPECT_TRUE(open.host.information.empty());
}

TEST_F(FfcDataFile, ARefusedSaveEndsTheImport) {
  open.host.Camera().SetSwitches({.refuse = {"SAVA=1"}});
  Import();
  EXPECT_EQ(Count("sava=1"), 3u);
  // All of table A is written, 16 x 260 = 4160 commands, followed by the three tries to save it.
  // The import stops there, so the second table is neither written nor stored.
  EXPECT_EQ(open.host.Log().size(), 16u * 260 + 3);  // no table B
  EXPECT_EQ(open.host.information.back(), "Write AI Data Error!");
}

TEST_F(FfcDataFile, ExportStopsOrSkipsUnreadRows) {
  // Stop at the first row that could not be read: no file.
  open.host.Camera().SetSwitches({.refuse = {"RAIX=3", "RAIX=5"}});
  open.host.failureAnswers = {2};
  Export();
  EXPECT_EQ(Count("raix=3"), 3u);
  EXPECT_EQ(open.host.prompts, (std::vector<std::string>{"Read AI Data (3) Error!"}));
  // The file is written only after the reading is over, so stopping leaves no partial file behind.
  EXPECT_FALSE(std::filesystem::exists(exported));
  // Skip All: one prompt, the file written with the rows read and reported incomplete.
  open.host.prompts.clear();
  // The answers are numbered 0 for Skip, 1 for Skip All and 2 for Stop. Only one answer is
  // supplied here, and one prompt is expected in spite of two failing rows.
  open.host.failureAnswers = {1};
  Export();
  EXPECT_EQ(open.host.prompts.size(), 1u);
  std::vector<CsvRow> back;
  ASSERT_TRUE(CCsvValueFile(exported).ReadValues(&back).ok);
  EXPECT_EQ(back.size(), kCsvTableRows);
  // An unread row stays 0 in every line of the file. The file keeps its full number of lines and
  // of values per line, the shape that the reader asks for, so the gaps can be known only from the
  // message below, which names the rows.
  EXPECT_EQ(back[100][5], 0);
  EXPECT_NE(open.host.information.back().find("A3, A5"), std::string::npos);
}

TEST_F(FfcDataFile, FilesOfOtherShapesAreRefused) {
  // One line short, one line of 31 values, nothing.
  std::string line;
  for (int v = 0; v < 32; ++v) line += (v ? "," : "") + std::to_string(v);
  // Builds a file of the correct shape first; the wrong ones are derived from it, so each differs
  // from a good file in one respect only.
  const std::string full = [&] {
    std::string text;
    for (size_t r = 0; r < kCsvTableRows; ++r) text += line + "\r\n";
    return text;
  }();
  // The first text drops the opening line, whose length is that of its values plus 2 for the line
  // end. The second puts a line back that is cut at its last comma and so has 31 values. The third
  // is empty.
  for (const std::string& text : {full.substr(line.size() + 2), line.substr(0, line.rfind(',')) + "\r\n" +
                                                                    full.substr(line.size() + 2),
                                  std::string()}) {
    FILE* f = std::fopen(source.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    Import();
    // The whole file has to be checked before the first command goes out. A wrong line found
    // during the sending would leave the camera with a mixture of two tables.
    EXPECT_TRUE(open.host.Log().empty());
    EXPECT_EQ(open.host.information.back(), "File read failed");
  }
}

TEST_F(FfcDataFile, TheSettingsLockGuardsCalibrationsAndLoadsButNotTheSave) {
  // The password stays ungiven at first, so each locked button asks and then sends nothing. That
  // makes three questions for four clicks.
  open.host.settingsLocked = true;
  open.host.ForgetLog();
  for (unsigned id : {1750u, 1751u, 1752u, 1753u}) Command(open.page, id, BN_CLICKED);
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"effc"}));  // "Save FFC" has no lock
  EXPECT_EQ(open.host.passwordAsked, 3);
  open.host.passwordGiven = true;
  open.host.ForgetLog();
  // The same four clicks, now with the password given: the three held back before reach the
  // camera, in the order of the buttons.
  for (unsigned id : {1750u, 1751u, 1752u, 1753u}) Command(open.page, id, BN_CLICKED);
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"FFCL=7,0", "FFCL=7,1", "lffc", "effc"}));
}

// Every page of these families after a listing, as the user sees it.
// The waits the pages give their commands, the listings after them and the
// queries those listings bring.
TEST_F(LineScanII, EachControlWaitsAsLongAsItsCommandTakes) {
  const std::vector<Sent> kQueries = {{"query epid", 1000}, {"query texp", 1000}, {"query tprd", 1000}};
  // Adds what follows a command that makes the General page of family 28 read everything again:
  // the listing with its wait, and the three queries. It takes the row's own commands by value, so
  // they stay in front.
  auto listed = [&](std::vector<Sent> sent, int listMs) {
    sent.push_back({"list", listMs});
    sent.insert(sent.end(), kQueries.begin(), kQueries.end());
    return sent;
  };
  // A row names the page, its listing and type, the captions concerned, the actions, and each
  // command with its wait in milliseconds. The listing from opening the page is not part of the
  // expectation. Family 30's commands are noted here with an equals sign, "C=2", although its
  // camera receives "C2". The waits follow what the command does: calibrations and changes of the
  // analog path take far longer than plain settings, so a wait cut short would report a failure
  // while the camera is still busy.
  RunWaitCases({
      {"CCam26_FFCDlg", "family26", 16, "Correction:", {Click(1001)}, {{"ffcr=0", 10000}}},
      {"CCam26_FFCDlg", "family26", 16, "Calibration Reference Mode:", {Click(1008)}, {{"ffcm=1", 5000}}},
      {"CCam26_FFCDlg", "family26", 16, "Init, Exec with Lamp 2", {Select(1018, 1), Click(1019), Click(1020)},
       {{"FFCX=2,0", 20000}, {"FFCX=2,1", 35000, 23}}},
      {"CCam26_FFCDlg", "family26", 16, "FFC Lamp Mode:, Lamp Mode:", {Click(1022), Click(1023)},
       {{"ffct=1", 6000}, {"lamp=0", 6000}}},
      {"CCam26_DipDlg", "family26", 16, "Data Mode:", {Click(1005)}, {{"dmod=2", 10000}}},
      {"CCam26_DipDlg", "family26", 16, "Digital Gain:", {Type(1007, "2.5"), Click(1009)}, {{"dign=2.500", 2000}}},
      {"CCam26_GeneralDlg", "family26", 16, "Pre_ADC Gain:", {Click(1003)}, {{"pagn=2", 20000}}},
      {"CCam26_GeneralDlg", "family26", 16, "Binning Mode:, Time Delay Integration:", {Click(1005), Click(1007)},
       {{"binn=1", 8000}, {"zmod=1", 8000}}},
      {"CCam26_GeneralDlg", "family26", 16, "ROI Start:", {Type(1014, "96"), Click(1016)}, {{"rics=96", 10000}}},
      {"CCam26_GeneralDlg", "family26", 16, "Mode:", {Select(1025, 1)}, {{"clnk=1", 5000}}},
      {"CCam26_GeneralDlg", "family26", 16, "Baud Rate:", {Select(1026, 7)}, {{"BAUD=230400", 1000}, {"list", 5000}}},
      {"CCam26_AdvancedDlg", "family26", 16, "TDIV Mode:", {Click(1003)}, {{"tdiv=2", 20000}}},
      {"CCam26_AdvancedDlg", "family26", 16, "Sync Mode:", {Click(1006)}, {{"sync=2", 2000}}},
      {"CCam30_GeneralDlg", "family30", 1, "Exposure Mode:", {Select(1040, 1)}, {{"t=1", 2000}}},
      {"CCam30_AdvancedDlg", "family30", 1, "White Balance", {Click(1010)}, {{"WB", 6000}, {"inf", 2000}}},
      {"CCam30_AdvancedDlg", "family30", 1, "User1, PRNU Calibration, PRNU Data Save",
       {Click(1013), Click(1045), Click(1046)}, {{"C=2", 2000}, {"W", 6000}, {"L", 6000}}},
      {"CCam30_AdvancedDlg", "family30", 1, "Data Mode:", {Click(1013)}, {{"C=2", 2000}}},
      {"CCam29_TimeDivisionDlg", "family29", 12, "Reset", {Click(1006)}, {{"tdsr", 15000}}},
      {"CCam29_GeneralDlg", "family29", 12, "Analog Gain: x4", {Click(1006)}, {{"PAGN=1", 2000}, {"ANGN=132", 2000}}},
      {"CCam29_GeneralDlg", "family29", 12, "Sync Mode:", {Select(1013, 3)}, {{"sync=3", 5000}}},
      {"CCam29_GeneralDlg", "family29", 12, "Line Period(us):", {Type(1017, "100"), Click(1019)},
       {{"TPRD=100.0", 2000}, {"list", 3000}}},
      {"CCam29_GeneralDlg", "family29", 12, "Linerate(Hz):", {Type(1014, "1000"), Click(1016)},
       {{"lrps=1000.00", 2000}, {"list", 3000}}},
      {"CCam29_AdvancedDlg", "family29", 12, "User Defined ID:", {Type(1009, "Line 7"), Click(1023)},
       {{"URID=Line 7", 5000}}},
      {"CCam29_AdvancedDlg", "family29", 12, "DSNU Correction:, Init, Exec", {Click(1114), Click(1116), Click(1117)},
       {{"DSNU=0", 5000}, {"BCAL=0", 5000}, {"BCAL=1", 15000}}},
      {"CCam29_AdvancedDlg", "family29", 12, "Baud Rate:", {Select(1118, 6)}, {{"BAUD=115200", 1000}, {"list", 5000}}},
      {"CCam29_ViewDlg", "family29", 12, "ROI Start:", {Type(1001, "800"), Click(1003)}, {{"a1cs=800", 10000}}},
      {"CCam29_FFCDlg", "family29", 12, "Calibration Reference Mode:", {Click(1008)}, {{"ffcm=1", 5000}}},
      {"CCam29_FFCDlg", "family29", 12, "Init, Exec", {Click(1012), Click(1013)},
       {{"dcal=0", 15000}, {"dcal=1", 15000}}},
      {"CCam28_FFCDlg", "family28", 13, "Correction:, Calibration Reference Mode:", {Click(1725), Click(1016)},
       {{"ffcr=0", 5000}, {"ffcm=1", 5000}}},
      {"CCam28_FFCDlg", "family28", 13, "Init, Exec", {Click(1750), Click(1751)},
       {{"FFCL=7,0", 20000}, {"FFCL=7,1", 30000, 18}}},
      {"CCam28_FFCDlg", "family28", 13, "Data Mode:", {Select(1984, 2)}, {{"dmod=2", 5000}}},
      {"CCam28_FFCDlg", "family28", 13, "Digital Gain:, Digital Offset:",
       {Type(1736, "2"), Click(1744), Type(1623, "5"), Click(1745)}, {{"dign=2.000", 5000}, {"dios=5", 5000}}},
      {"CCam28_FFCDlg", "family28", 13, "Load FFC, Save FFC", {Click(1752), Click(1753)},
       {{"lffc", 8000}, {"effc", 8000}}},
      {"CCam28_FFCDlg", "family28", 13, "REF_R:", {Type(1731, "500"), Click(1740)}, {{"refr=500", 2000}}},
      {"CCam28_GeneralDlg", "family28", 13, "Enhanced Mode:, Pre_ADC Gain:, Pixel Clock:",
       {Click(1722), Click(1041), Click(1042)}, {{"emod=1", 6000}, {"pagn=1", 12000}, {"pclk=1", 6000}}},
      {"CCam28_GeneralDlg", "family28", 13, "Sync Mode:", {Select(1621, 1)}, {{"sync=1", 3000}}},
      {"CCam28_GeneralDlg", "family28", 13, "Exposure Id:", {Click(1726)}, listed({{"epid=1", 6000}}, 5000)},
      {"CCam28_GeneralDlg", "family28", 13, "Double Exposure", {Check(1230, true)}, listed({{"mexp=1", 2000}}, 5000)},
      {"CCam28_GeneralDlg", "family28", 13, "R:", {Type(1608, "1000"), Click(1609)}, {{"WBPR=1000", 5000}}},
      {"CCam28_GeneralDlg", "family28", 13, "Init", {Click(1617)}, listed({{"WBCL=0", 10000}}, 5000)},
      {"CCam28_GeneralDlg", "family28", 13, "Exec", {Click(1618)}, listed({{"WBCL=1", 20000}}, 5000)},
      {"CCam28_GeneralDlg", "family28", 13, "WB Correction:, Mode:", {Click(1539), Select(1480, 1)},
       {{"wbcr=0", 5000}, {"clnk=1", 5000}}},
      {"CCam28_GeneralDlg", "family28", 13, "Baud Rate:", {Select(1620, 6)}, listed({{"BAUD=115200", 1000}}, 5000)},
      {"CCam28_AdvancedDlg", "family28", 13, "Horizontal:, Vertical:, Vertical Control:",
       {Click(1046), Click(1050), Click(1052)}, {{"hdir=1", 5000}, {"vdir=1", 5000}, {"vext=2", 5000}}},
      {"CCam28_AdvancedDlg", "family28", 13, "Aspect Ratio:", {Select(1984, 7)}, {{"zmod=8", 5000}}},
      {"CCam28_AdvancedDlg", "family28", 13, "ROI Start:, Width:",
       {Type(1316, "96"), Click(1720), Type(1593, "4096"), Click(1716)}, {{"rics=96", 10000}, {"ricc=4096", 10000}}},
      {"CCam28_AdvancedDlg", "family28", 13, "User Defined ID:", {Type(2542, "Line 7"), Click(1023)},
       {{"URID=Line 7", 5000}}},
      {"CCam28_AdvancedDlg", "family28", 13, "Fine Adjust:", {Type(1609, "0.5"), Click(1618)},
       {{"LDLY=0.500", 2000}, {"list", 3000}}},
      {"CCam28_ColorClbDlg", "family28", 13,
       "Green:, Color Correction, Strobescopic Light, Correction:, Factor: and Set of both boxes",
       {Type(1009, "5"), Leave(1009), Check(1230, false), Check(1231, true), Click(2218), Type(2214, "1.5"),
        Click(2216), Type(2219, "3"), Enter(2219)},
       {{"clgg=5", 2000}, {"sclr=0", 2000}, {"enla=0", 2000}, {"lscr=1", 2000}, {"lscf=1.500", 2000},
        {"pxcf=3.000", 2000}}},
  });
}

// Opens the pages one after another and saves a picture of each after its listing, to be looked at
// by a person. The test itself checks only that a page opens, can be drawn and can be stored.
// CCam27_FFCDlg appears in none of the tables above, so this is the one place here that opens it.
TEST_F(LineScanII, Screenshots) {
  const std::string shots = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel";
  // Creates the missing parent folders as well and does nothing if they exist. QImage::save does
  // not create folders, so without this step each save would fail.
  std::filesystem::create_directories(shots);
  const std::tuple<const char*, const char*, int> pages[] = {
      {"CCam26_GeneralDlg", "family26", 16},   {"CCam26_AdvancedDlg", "family26", 16},
      {"CCam26_FFCDlg", "family26", 16},       {"CCam26_DipDlg", "family26", 16},
      {"CCam30_GeneralDlg", "family30", 1},    {"CCam30_AdvancedDlg", "family30", 1},
      {"CCam29_GeneralDlg", "family29", 12},   {"CCam29_ViewDlg", "family29", 12},
      {"CCam29_AdvancedDlg", "family29", 12},  {"CCam29_FFCDlg", "family29", 12},
      {"CCam29_TimeDivisionDlg", "family29", 12}, {"CCam27_GeneralDlg", "family28", 14},
      {"CCam28_GeneralDlg", "family28", 13},   {"CCam28_AdvancedDlg", "family28", 13},
      {"CCam27_FFCDlg", "family28", 14},       {"CCam28_FFCDlg", "family28", 13},
      {"CCam27_ColorClbDlg", "family28", 14},  {"CCam28_ColorClbDlg", "family28", 13},
  };
  for (const auto& [pageClass, typeFile, type] : pages) {
    OpenPage open(pageClass, typeFile, type);
    ASSERT_NE(open.page, nullptr) << pageClass;
    // Draws the widget into a pixmap without needing it on the screen, so nothing in front of the
    // window can get into the picture.
    const QImage shot = open.page->GetClientWidget()->grab().toImage();
    EXPECT_FALSE(shot.isNull()) << pageClass;
    // The files are named by page class, which is unique in the list above. A class listed twice
    // would overwrite its first picture.
    EXPECT_TRUE(shot.save(QString::fromStdString(shots + "/" + pageClass + ".png"))) << pageClass;
  }
}

}  // namespace
}  // namespace sensorpanel::test
