// The line-scan III and TDI pages on a simulated camera of their family.
#include <csv_file.h>

#include <cstdio>

#include "page_fixture.h"

namespace sensorpanel::test {
namespace {

// Runs the dialog pages of line-scan and TDI cameras against a simulated camera, and compares the
// commands sent, in order, with the edits, buttons and lists shown afterwards. Tables of page
// cases feed one parameterized test, while behaviour that needs several listings, window positions
// or altered camera files has tests of its own. Those tests open a page through OpenPage, drive it
// with Perform or Command, and read the result from the host's log, its messages and the page's
// controls. A test that changes a camera value sends the command first and then calls ReadListing,
// because the controls take such values from the listing.
class LineScanIII : public PageTest {};
// One test runs for a whole PageCases value, so all rows of a page share one test name and a
// failing row is known by its title. The expected logs begin with the "list" of opening, so a row
// is written as if its page had just been opened. GetParam() is valid here because this is a
// TEST_P; the TEST_F tests below use the same fixture class and must not call it.
TEST_P(LineScanIII, Cases) { RunPageCases(GetParam()); }

// A row gives its title, the camera type, the steps, the expected log, then edit texts, checked
// buttons, unchecked buttons and, last, list selections as id and index. Trailing members may be
// left off, so a row checks just what it names. Worked limits: a line period of 30 becomes 34 on
// the slow model and stays 30 on the fast one, and an exposure of 0.05 becomes 0.1 and is sent as
// 0.10. Two spin steps of 0.01 turn 100 into 100.02, which goes out on Set. An empty step list
// checks what the opening listing alone shows.
const PageCases kPages[] = {
    {"CCam46_AdvancedDlg",
     "family47",
     {
         {"the slow model's line-period minimum", 3, 0, {Model("WQF3KCL-49KS"), Type(2770, "30"), Leave(2770)},
          {"list"}, {{2770, "34"}}},
         {"the fast model keeps 30", 3, 0, {Model("WQF3KCL-69KS"), Type(2770, "30"), Leave(2770)}, {"list"},
          {{2770, "30"}}},
         {"the upper bound", 3, 0, {Model("WQF3KCL-69KS"), Type(2770, "20000000"), Leave(2770)}, {"list"},
          {{2770, "10000000"}}},
         {"exposure below its floor is sent as 0.10", 3, 0, {Model("WQF3KCL-69KS"), Type(2767, "0.05"), Enter(2767)},
          {"list", "texp=0.10"}, {{2767, "0.1"}}},
     }},
    {"CCam47_AdvancedDlg",
     "family47",
     {
         {"listing shown", 3, 0, {}, {"list"}, {{2770, "100"}, {2767, "50"}, {2775, "10"}, {2778, "100"}, {2834, "0"}},
          {2761}, {2847}, {}, {{2764, 0}, {2774, 0}, {2759, 0}, {2760, 0}}},
         {"the exposure spin stays at its floor and sends nothing", 3, 0,
          {Type(2767, "0.1"), Spin(2768, -1), Spin(2768, -1)}, {"list"}, {{2767, "0.1"}}},
         {"the line-period spin steps by 0.01", 3, 0, {Spin(2771, 1), Spin(2771, 1), Click(2772)},
          {"list", "tprd=100.02"}, {{2770, "100.02"}}},
         {"moving to another edit leaves the first as applied", 3, 0, {Type(2778, "7"), Type(2775, "3")}, {"list"},
          {{2778, "100"}, {2775, "3"}}},
         {"an unapplied sharpening is put back by a sync change", 3, 0, {Type(2781, "500"), Select(2764, 2)},
          {"list", "fsyn=2"}, {{2781, "0"}, {2775, "10"}}, {}, {}, {}, {{2764, 2}}},
         {"the fine adjustment is sent as Ldly with three decimals", 3, 0, {Type(2834, "1.0005"), Enter(2834)},
          {"list", "Ldly=1.000"}, {{2834, "1"}}},
         {"a refused polarity springs back", 3, 0, {Refuse("ftpr"), Select(2774, 1)}, {"list", "ftpr=1"}, {}, {}, {},
          {}, {{2774, 0}}},
         {"maximum exposure", 3, 0, {Check(2847, true)}, {"list", "tmax=1"}, {}, {2847}},
         {"vertical control", 3, 0, {Click(2763)}, {"list", "vext=2"}, {}, {2763}, {2761}},
         {"a debounce beyond its range is sent as the bound", 3, 0, {Type(2775, "20000"), Enter(2775)},
          {"list", "tgdp=10000"}, {{2775, "10000"}}},
     }},
    {"CCam48_AdvancedDlg",
     "family47",
     {
         {"line selection Line2", 3, 0, {Select(2836, 2)}, {"list", "lmod=2"}, {}, {}, {}, {}, {{2836, 2}}},
         {"a listing with lmod 0 selects Sum", 3, 0, {}, {"list"}, {}, {}, {}, {}, {{2836, 0}}},
         {"the fine adjustment runs 0 to 2", 3, 0, {Type(2834, "-0.5"), Enter(2834)}, {"list", "Ldly=0.000"},
          {{2834, "0"}}},
     }},
};

// The lambda names the test after its page class. GoogleTest needs parameter names that are unique
// within one instantiation and made of letters, digits and underscores, so a page class may stand
// once in a table; further cases for it belong in its existing entry. The prefix, here Tdi, must
// also differ from those of the other instantiations of this suite.
INSTANTIATE_TEST_SUITE_P(Tdi, LineScanIII, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return info.param.pageClass; });

// Typed regions are rounded down and then held to their limits. On family31 a start of 4095 ends
// at 4080, which is 4096 - 16, and widths of 10 and 30 both end at 16. Vertical factors travel as
// whole numbers of 1/2048: 1.0005 * 2048 = 2049.024 is sent as 2049, and the lower limit 315 is
// shown as 315 / 2048 = 0.154. Refusals differ by control: the tap number springs back to the
// listed entry, while gain, area and baud rate go on showing the user's choice, so a shared rule
// for all of them would break some rows.
const PageCases kGeneralBlack[] = {
    {"CCam31_GeneralBlackDlg",
     "family31",
     {
         {"the start is clamped and rounded down on leaving, sent by nothing", 10, 0,
          {Type(2398, "4095"), Leave(2398)}, {"list"}, {{2398, "4080"}}},
         {"start 17 is 16", 10, 0, {Type(2398, "17"), Enter(2398)}, {"list", "roix=16", "list"}, {{2398, "16"}}},
         {"widths below the minimum and off the step", 10, 0,
          {Type(2401, "10"), Leave(2401), Type(2401, "30"), Click(2403)}, {"list", "roiw=16", "list"},
          {{2401, "16"}}},
         {"a width past the sensor is its end", 10, 0, {Type(2401, "4100"), Enter(2401)},
          {"list", "roiw=4096", "list"}, {{2401, "4096"}}},
         {"start 4000 with the whole width applied is sent unchanged", 10, 0,
          {Type(2401, "4096"), Enter(2401), Type(2398, "4000"), Enter(2398)},
          {"list", "roiw=4096", "list", "roix=4000", "list"}, {{2398, "4000"}}},
         {"the start spin steps by 16 and stops at 0", 10, 0, {Type(2398, "16"), Spin(2399, -1), Spin(2399, -1)},
          {"list"}, {{2398, "0"}}},
         {"the width spin stops at the sensor width", 10, 0, {Type(2401, "4096"), Spin(2402, 1)}, {"list"},
          {{2401, "4096"}}},
         {"unknown tap number and data format leave the lists as they were", 10, 0, {}, {"list"}, {}, {}, {}, {},
          {{2405, 0}, {2406, 0}, {2410, 1}, {2631, 1}, {2462, 0}}},
         {"tap number sends its count and lists", 10, 0, {Select(2405, 3)}, {"list", "clnk=10", "list"}, {}, {}, {},
          {}, {{2405, 3}}},
         {"binning sends index + 1", 10, 0, {Select(2462, 1)}, {"list", "biny=2"}, {}, {}, {}, {}, {{2462, 1}}},
         {"area lists", 10, 0, {Check(2511, true)}, {"list", "area=1", "list"}, {}, {2511}},
         // A refused area switch or gain goes on showing the user's choice.
         {"a refused area keeps its click", 10, 0, {Refuse("area"), Check(2511, true)}, {"list", "area=1"}, {},
          {2511}},
         {"a refused gain keeps showing the choice", 10, 0, {Refuse("angn"), Select(2410, 3)}, {"list", "angn=3"}, {},
          {}, {}, {}, {{2410, 3}}},
         {"a refused tap number springs back", 10, 0, {Refuse("clnk"), Select(2405, 3)}, {"list", "clnk=10"}, {}, {},
          {}, {}, {{2405, 0}}},
         {"an edit goes back before a list is sent", 10, 0, {Type(2487, "99"), Select(2407, 2)},
          {"list", "pclk=2", "list"}, {{2487, "1"}}},
     }},
    {"CCam32_GeneralBlackDlg",
     "family33",
     {
         {"start 13 is 8, width 200 is 192", 4, 0,
          {Model("QJ5KCL-131KT4"), Type(2401, "200"), Enter(2401), Type(2398, "13"), Enter(2398)},
          {"list", "ricc=192", "rics=8"}, {{2398, "8"}, {2401, "192"}}},
         {"width 100 is 128", 4, 0, {Type(2401, "100"), Leave(2401)}, {"list"}, {{2401, "128"}}},
         {"the vertical factor is shown divided by 2048", 4, 0, {}, {"list"}, {{2417, "1.5"}}, {}, {2390, 2391, 2392, 1762},
          {}, {{2394, 1}, {2405, 1}, {2406, 1}, {2407, 4}, {2462, 1}, {2461, 1}}},
         {"a factor below its limit is sent as 315", 4, 0, {Type(2417, "0.1"), Enter(2417)}, {"list", "rift=315"},
          {{2417, "0.154"}}},
         {"a factor of 1 is 2048", 4, 0, {Type(2417, "1"), Click(2419)}, {"list", "rift=2048"}, {{2417, "1"}}},
         {"the factor spin steps by 0.0005", 4, 0, {Type(2417, "1"), Spin(2418, 1)}, {"list"}, {{2417, "1.0005"}}},
         {"two factor steps", 4, 0, {Type(2417, "1"), Spin(2418, 1), Spin(2418, 1)}, {"list"}, {{2417, "1.001"}}},
         {"a factor of 1.0005 left and set is 2049", 4, 0, {Type(2417, "1.0005"), Leave(2417), Click(2419)},
          {"list", "rift=2049"}, {{2417, "1.0005"}}},
         {"PGA gain", 4, 0, {Click(2391)}, {"list", "pagn=1"}, {}, {2391}, {2390}},
         {"multi line gain sends index + 1 and lists", 4, 0, {Select(2462, 3)}, {"list", "mlgn=4", "list"}},
         {"no listing after an ROI change; the start is not held by the width", 4, 0, {Type(2398, "64"), Click(2400)},
          {"list", "rics=64"}, {{2398, "64"}}},
     }},
    {"CCam33_GeneralBlackDlg",
     "family33",
     {
         {"binning lists, protocol does not", 4, 0, {Select(2460, 2), Select(2461, 0)},
          {"list", "binn=2", "list", "clpr=0"}, {}, {}, {}, {}, {{2460, 2}, {2461, 0}}},
         {"ROI check box lists", 4, 0, {Check(2510, true)}, {"list", "sroi=1", "list"}, {}, {2510}},
         {"a refused ROI check box keeps its click", 4, 0, {Refuse("sroi"), Check(2510, false)}, {"list", "sroi=0"},
          {}, {}, {2510}},
     }},
    {"CCam47_GeneralBlackDlg",
     "family47",
     {
         {"the smallest sensor's start", 3, 0, {Model("WQF640CL-49KS2"), Type(2802, "300"), Leave(2802)}, {"list"},
          {{2802, "256"}}},
         {"the smallest sensor's width", 3, 0, {Model("WQF640CL-49KS2"), Type(2805, "100"), Leave(2805)}, {"list"},
          {{2805, "256"}}},
         {"a width up to the smallest sensor's end", 3, 0, {Model("WQF640CL-49KS2"), Type(2805, "600"), Enter(2805)},
          {"list", "ricc=512", "list"}, {{2805, "512"}}},
         {"the baud rate is chosen from the listing and checked after a change", 3, 0, {Select(2820, 3)},
          {"list", "BAUD=19200", "list"}, {}, {}, {}, {}, {{2820, 3}}},
         {"a refused rate stays chosen when the controls are written again", 3, 0,
          {Refuse("baud"), Select(2820, 3), Select(2801, 1)}, {"list", "BAUD=19200", "clpr=1"}, {}, {}, {}, {},
          {{2820, 3}}},
         {"the analog offset", 3, 0, {Type(2811, "5000"), Enter(2811)}, {"list", "anos=4095"}, {{2811, "4095"}}},
         {"a refused gain keeps showing the choice", 3, 0, {Refuse("angn"), Select(2798, 2)}, {"list", "angn=2"}, {},
          {}, {}, {}, {{2798, 2}}},
         {"a refused mode springs back", 3, 0, {Refuse("clnk"), Select(2810, 4)}, {"list", "clnk=4"}, {}, {}, {}, {},
          {{2810, 0}}},
     }},
};
INSTANTIATE_TEST_SUITE_P(GeneralBlack, LineScanIII, ::testing::ValuesIn(kGeneralBlack),
                         [](const auto& info) { return info.param.pageClass; });

// Gains on CCam31_FfcBlackDlg are sent in units of 1/512, rounded to the nearest: 7.998 * 512 =
// 4094.976 gives 4095, 7.997 * 512 = 4094.464 gives 4094, and 0.01 * 512 = 5.12 gives 5.
// CCam33_FfcBlackDlg sends the plain value with three decimals instead. The line-period spin moves
// by 0.025, so 2.51 may step to 2.485, under the minimum of 2.5, while a spin that already stands
// at 2.5 does not move. Checking the LP filter sends the applied width 1, not the typed 12, and
// puts the edit back to 1.
const PageCases kAdvancedAndDip[] = {
    {"CCam31_AdvancedDlg",
     "family31",
     {
         {"line period set and kept", 10, 0, {Type(2410, "12.345"), Click(2412)}, {"list", "tprd=12.35"},
          {{2410, "12.35"}}},
         {"line period clamped to its spin's range on Enter", 10, 0, {Type(2410, "1"), Enter(2410)},
          {"list", "tprd=4.00"}, {{2410, "4"}}},
         {"image output source and enable", 10, 0, {Select(2856, 3), Check(2855, true)}, {"list", "imcs=3", "imce=1"},
          {}, {2855}},
         {"a refused vertical control springs back", 10, 0, {Refuse("vext"), Click(2397)}, {"list", "vext=2"}, {},
          {2395}, {2397}},
     }},
    {"CCam33_AdvancedDlg",
     "family33",
     {
         {"a line rate Set lists", 4, 0, {Type(2848, "5000"), Click(2850)}, {"list", "lrps=5000.0", "list"},
          {{2848, "5000"}}},
         {"the model's line-rate maximum", 4, 0, {Model("QJ5KCL-131KT4"), Type(2848, "300000"), Leave(2848)}, {"list"},
          {{2848, "220994"}}},
         {"type 5 line period minimum", 5, 0, {Type(2410, "2"), Enter(2410)}, {"list", "tprd=8.800", "list"},
          {{2410, "8.8"}}},
         {"an exposure Set does not list", 4, 0, {Type(2413, "1"), Enter(2413)}, {"list", "texp=1.150"},
          {{2413, "1.15"}}},
         {"a spin steps past the minimum by less than a step; leaving clamps", 4, 0,
          {Type(2410, "2.51"), Spin(2411, -1)}, {"list"}, {{2410, "2.485"}}},
         {"a spin at the minimum stays at it", 4, 0, {Type(2410, "2.5"), Spin(2411, -1)}, {"list"}, {{2410, "2.5"}}},
         {"the line rate goes back when the period is entered", 4, 0, {Type(2848, "7"), Type(2410, "3")}, {"list"},
          {{2848, "10000"}}},
     }},
    {"CCam31_FfcBlackDlg",
     "family31",
     {
         {"the gain's arrow stops at its upper limit", 10, 0, {Type(2436, "7.9979"), Spin(2437, 1)}, {"list"},
          {{2436, "7.998"}}},
         {"the gain in 9 fractional bits", 10, 0, {}, {"list"}, {{2436, "4"}, {2425, "1"}}, {2422 + 1}, {2424}, {},
          {{2408, 8}, {2435, 1}}},
         {"7.998 is 4095", 10, 0, {Type(2436, "7.998"), Click(2438)}, {"list", "dign=4095"}, {{2436, "7.998"}}},
         {"7.997 is 4094", 10, 0, {Type(2436, "7.997"), Click(2438)}, {"list", "dign=4094"}},
         {"1 is 512", 10, 0, {Type(2436, "1"), Click(2438)}, {"list", "dign=512"}},
         {"0.01 is 5", 10, 0, {Type(2436, "0.01"), Click(2438)}, {"list", "dign=5"}},
         {"a typed 9 becomes 7.998", 10, 0, {Type(2436, "9"), Leave(2436)}, {"list"}, {{2436, "7.998"}}},
         {"the flat-field offset on a step of 16", 10, 0, {Type(2481, "1000"), Leave(2481)}, {"list"},
          {{2481, "992"}}},
         {"and never past 4080", 10, 0, {Type(2481, "5000"), Leave(2481)}, {"list"}, {{2481, "4080"}}},
         {"a width stepped up stops at 4096", 10, 0, {Type(2484, "4090"), Spin(2485, 1)}, {"list"}, {{2484, "4096"}}},
         {"the LP filter sends its applied width, off sends 0", 10, 0,
          {Type(2425, "12"), Check(2424, true), Check(2424, false)}, {"list", "lpfw=1", "lpfw=0"}, {{2425, "1"}}, {},
          {2424}},
         {"dark correction lists", 10, 0, {Click(2818)}, {"list", "drcr=1", "list"}, {}, {2818}, {2819}},
         {"Exec sends FFCL=1 without Init", 10, 0, {Click(2434)}, {"list", "FFCL=1"}},
         {"the calibration steps", 10, 0, {Click(2433), Click(2442), Click(2443)},
          {"list", "FFCL=0", "DRCL=0", "DRCL=1"}},
     }},
    {"CCam33_FfcBlackDlg",
     "family33",
     {
         {"a typed 20 is 16, sent with three decimals", 4, 0, {Type(2436, "20"), Enter(2436)}, {"list", "dign=16.000"},
          {{2436, "16"}}},
         {"the LP filter from the listing", 4, 0, {}, {"list"}, {{2425, "8"}}, {2424}},
         {"calibration reference mode", 4, 0, {Click(2428)}, {"list", "ffcm=0"}, {}, {2428}, {2429}},
         {"region steps of 1", 4, 0, {Type(2481, "1001"), Enter(2481)}, {"list", "ffcs=1001"}, {{2481, "1001"}}},
     }},
};
INSTANTIATE_TEST_SUITE_P(AdvancedAndDip, LineScanIII, ::testing::ValuesIn(kAdvancedAndDip),
                         [](const auto& info) { return info.param.pageClass; });

// This page's factor is cut, not rounded, when it is turned into 1/2048 units: 1.999 * 2048 =
// 4093.952 is sent as 4093. Its spin moves by 0.002, so 1.0005 becomes 1.0025, and 1.999 goes past
// 2 and is held to 2 on Set, sent as 4096. Region arrows add their step to the typed text without
// rounding, 13 + 8 = 21 and 1000 + 16 = 1016, whereas leaving the edit or pressing Set rounds
// down. A matrix element is sent on leaving if it changed, and on Enter in either case.
const PageCases kColour33[] = {
    {"CCam33_GeneralDlg",
     "family33",
     {
         {"the region's Set puts back no typed factor", 5, 0, {Type(2417, "1.25"), Click(2400)}, {"list", "rics=0"},
          {{2417, "1.25"}}},
         {"ROI start 1925 is 1920 once the width allows it", 5, 0,
          {Type(2401, "128"), Enter(2401), Type(2398, "1925"), Leave(2398)}, {"list", "ricc=128"}, {{2398, "1920"}}},
         {"ROI start 13 is 8, width 1000 is 992, sent by Set only", 5, 0,
          {Type(2401, "1000"), Leave(2401), Click(2403), Type(2398, "13"), Click(2400)},
          {"list", "ricc=992", "rics=8"}, {{2398, "8"}, {2401, "992"}}},
         {"the start's arrow steps 13 by 8 to 21, not rounded", 5, 0, {Type(2398, "13"), Spin(2399, 1)}, {"list"},
          {{2398, "21"}}},
         {"the width's arrow steps 1000 by 16 to 1016, not rounded", 5, 0, {Type(2401, "1000"), Spin(2402, 1)},
          {"list"}, {{2401, "1016"}}},
         {"1.999 is sent as 4093", 5, 0, {Type(2417, "1.999"), Click(2419)}, {"list", "rift=4093"}},
         {"a factor of 1.0005 set is 2049 and shown as typed", 5, 0, {Type(2417, "1.0005"), Click(2419)},
          {"list", "rift=2049"}, {{2417, "1.0005"}}},
         {"the factor spin keeps the typed fourth decimal", 5, 0, {Type(2417, "1.0005"), Spin(2418, 1)}, {"list"},
          {{2417, "1.0025"}}},
         {"the factor is held to 0.5 .. 2", 5, 0, {Type(2417, "3"), Enter(2417)}, {"list", "rift=4096"},
          {{2417, "2"}}},
         {"a factor stepped past 2 is held to it", 5, 0, {Type(2417, "1.999"), Leave(2417), Spin(2418, 1), Click(2419)},
          {"list", "rift=4096"}, {{2417, "2"}}},
         {"type 5 taps are 1 to 3", 5, 0, {Select(2405, 2)}, {"list", "clnk=3", "list"}, {}, {}, {}, {},
          {{2405, 2}}},
         {"type 4 taps are 2 to 10", 4, 0, {Select(2405, 3)}, {"list", "clnk=10", "list"}, {}, {}, {}, {},
          {{2405, 3}}},
     }},
    {"CCam33_FfcDlg",
     "family33",
     {
         {"Enter in REF_G clamps and sends", 5, 0, {Type(2490, "5000"), Enter(2490)}, {"list", "refg=4096"},
          {{2490, "4096"}}},
         {"the gain is 0.01 .. 16", 5, 0, {Type(2436, "0"), Leave(2436)}, {"list"}, {{2436, "0.01"}}},
         {"correction waits long", 5, 0, {Click(2423)}, {"list", "ffcr=1"}, {}, {2423}, {2422}},
     }},
    {"CCam33_ColorClbDlg",
     "family33",
     {
         {"a matrix element left changed is sent clamped", 5, 0, {Type(2489, "5000"), Leave(2489)},
          {"list", "clrg=4095"}, {{2489, "4095"}}},
         {"and -9999 is -4095", 5, 0, {Type(2489, "-9999"), Leave(2489)}, {"list", "clrg=-4095"}},
         {"left unchanged sends nothing, Enter sends anyway", 5, 0,
          {Type(2493, "0"), Leave(2493), Enter(2493)}, {"list", "clgr=0"}},
         {"the applied element goes back after a refusal when another is entered", 5, 0,
          {Refuse("clbr"), Type(2499, "12"), Leave(2499), Type(2501, "0")}, {"list", "clbr=12"}, {{2499, "0"}}},
         {"parallax clamped to 32 and sent by Set", 5, 0, {Type(2442, "40"), Leave(2442), Click(2444)},
          {"list", "pxcr=32"}, {{2442, "32"}}},
         {"the matrix the camera applies", 5, 0, {Select(1984, 2)}, {"list", "sclr=2"}},
         {"Red, red left before any other edit took the focus is sent unchanged", 5, 0,
          {Focus(2487), Leave(2487), Focus(2487), Leave(2487)}, {"list", "clrr=4095"}},
     }},
    {"CCam33_WhiteBalanceDlg",
     "family33",
     {
         {"gains and region clamped", 5, 0,
          {Type(2448, "30000"), Leave(2448), Type(2466, "5"), Enter(2466)}, {"list", "wbcc=16"},
          {{2448, "4096"}, {2466, "16"}}},
         {"start clamped", 5, 0, {Type(2460, "3000"), Leave(2460)}, {"list"}, {{2460, "2032"}}},
         {"a calibration lists once", 5, 0, {Click(2447)}, {"list", "wbcl=1", "list"}},
         {"a refused calibration lists nothing", 5, 0, {Refuse("wbcl"), Click(2447)}, {"list", "wbcl=1"}},
         {"disable", 5, 0, {Select(2851, 2)}, {"list", "wbcr=2"}},
     }},
};
INSTANTIATE_TEST_SUITE_P(Colour33, LineScanIII, ::testing::ValuesIn(kColour33),
                         [](const auto& info) { return info.param.pageClass; });

// Widths here end on multiples of 128: 1000 becomes 7 * 128 = 896 and 50 is raised to 128. The
// largest start leaves room for that smallest width, so a 4096 sensor stops at 4096 - 128 = 3968.
// The row with a carriage return in the ID guards the command line: the text holds a second
// command, nothing may be sent, and the edit shows the applied ID again. Leaving an edit sends
// nothing on this page, while two presses of Enter send the same value twice.
const PageCases kRoiView[] = {
    {"CCam35_AdvancedDlg",
     "family35",
     {
         {"start 1000 is sent as 992", 21, 0, {Type(1664, "1000"), Click(1720)}, {"list", "rics=992"},
          {{1664, "992"}}},
         {"width 1000 is 896, 50 is 128", 21, 0,
          {Type(1666, "1000"), Enter(1666), Type(1666, "50"), Enter(1666)}, {"list", "ricc=896", "ricc=128"},
          {{1666, "128"}}},
         {"leaving sends nothing, each Enter sends", 21, 0,
          {Type(1664, "64"), Leave(1664), Enter(1664), Enter(1664)}, {"list", "rics=64", "rics=64"}},
         {"the smaller model's ranges", 21, 0, {Model("QJ6KCL-79KC"), Type(1664, "5000"), Leave(1664)}, {"list"},
          {{1664, "3968"}}},
         {"an ID of 16 bytes is sent in its case", 21, 0, {Type(1009, "Line_16_bytes_ok"), Click(1023)},
          {"list", "URID=Line_16_bytes_ok"}, {{1009, "Line_16_bytes_ok"}}},
         {"an ID that would add a command is refused", 21, 0, {Type(1009, "A\rsroi=0"), Click(1023)}, {"list"},
          {{1009, "Line_A"}}},
         {"a radio puts the applied ID back", 21, 0, {Type(1009, "Other"), Click(1056)}, {"list", "rbmd=1"},
          {{1009, "Line_A"}}, {1056}},
         {"binning lists", 21, 0, {Click(2382)}, {"list", "binn=1", "list"}},
         // A refused binning or high speed mode stays clicked until the next listing.
         {"a refused binning stays clicked", 21, 0, {Refuse("binn"), Check(2382, true)}, {"list", "binn=1"}, {},
          {2382}},
         {"a refused high speed mode stays clicked", 21, 0, {Refuse("hmod"), Check(1057, true)}, {"list", "hmod=1"},
          {}, {1057}},
         {"a refused ROI switch is set back", 21, 0, {Refuse("sroi"), Check(1668, false)}, {"list", "sroi=0"}, {},
          {1668}},
     }},
    {"CCam34_AdvancedDlg",
     "family35",
     {
         {"an unknown model has the largest sensor", 11, 0, {Type(1666, "20000"), Leave(1666)}, {"list"},
          {{1666, "16384"}}},
         {"a 4096 model stops the start at 3968 whatever the width", 11, 0,
          {Model("QJ6KCL-89KT"), Type(1664, "5000"), Leave(1664)}, {"list"}, {{1664, "3968"}}},
         {"the factor is held to 0.5 .. 2", 11, 0, {Type(2214, "3"), Enter(2214)}, {"list", "lscf=2.000"},
          {{2214, "2"}}},
         {"spatial correction", 11, 0, {Click(2218)}, {"list", "lscr=1"}, {}, {2218}, {2217}},
     }},
};
const PageCases kViewIV[] = {
    {"CCam44_AdvancedDlg",
     "family35",
     {
         {"a 4096 sensor once listed", 18, 0, {Type(1666, "5000"), Leave(1666)}, {"list"}, {{1666, "4096"}}},
         {"binning without a listing", 18, 0, {Click(2382)}, {"list", "binn=1"}, {}, {2382}, {2381}},
         {"a refused binning shows the previous choice", 18, 0, {Refuse("binn"), Check(2382, true)}, {"list", "binn=1"},
          {}, {2381}, {2382}},
     }},
    {"CCam45_AdvancedDlg",
     "family35",
     {
         {"the 8192 ranges stay", 17, 0, {Model("QJ6KCL-89KT"), Type(1666, "9000"), Leave(1666)}, {"list"},
          {{1666, "8192"}}},
         {"2617 reads Sum and sends lmod=1", 17, 0, {Click(2617)}, {"list", "lmod=1"}, {{2617, "Sum"}}, {2617}},
     }},
    {"CCam40_AdvancedDlg",
     "family35",
     {
         {"2617 reads Line1 and sends lmod=1", 23, 0, {Click(2617)}, {"list", "lmod=1"}, {{2617, "Line1"}}, {2617}},
         {"binning lists", 23, 0, {Click(2381)}, {"list", "binn=0", "list"}},
         {"a refused binning stays clicked", 23, 0, {Refuse("binn"), Check(2382, true)}, {"list", "binn=1"}, {},
          {2382}},
         {"a 16384 sensor", 23, 0, {Type(1666, "20000"), Leave(1666)}, {"list"}, {{1666, "16384"}}},
     }},
    {"CCam36_AdvancedDlg",
     "family35",
     {
         // A refused binning or high speed mode stays clicked until the next listing.
         {"a refused high speed mode stays clicked", 19, 0, {Refuse("hmod"), Check(2623, true)}, {"list", "hmod=1"},
          {}, {2623}},
         {"a refused binning stays clicked", 19, 0, {Refuse("binn"), Check(2382, true)}, {"list", "binn=1"}, {},
          {2382}},
         {"a listed model's 8192 sensor", 19, 0, {Model("QJ12KCL-139KM"), Type(1664, "9000"), Leave(1664)}, {"list"},
          {{1664, "8064"}}},
         {"other models 16384", 19, 0, {Type(1666, "20000"), Leave(1666)}, {"list"}, {{1666, "16384"}}},
         {"high speed lists", 19, 0, {Click(2623)}, {"list", "hmod=1", "list"}},
     }},
    {"CCam37_AdvancedDlg",
     "family35",
     {
         {"lmod 5 is 2Lines Sum", 21, 0, {}, {"list"}, {{1670, "1"}}, {}, {}, {}, {{1984, 2}}},
         {"2Lines Average sends 6", 21, 0, {Select(1984, 3)}, {"list", "lmod=6"}, {}, {}, {}, {}, {{1984, 3}}},
         {"the TDI factor is 0.5 .. 2, its Set lists", 21, 0, {Type(1670, "2.5"), Enter(1670)},
          {"list", "spap=2.000", "list"}, {{1670, "2"}}},
         {"the factor spin stops at 2", 21, 0, {Type(1670, "2"), Spin(1671, 1)}, {"list"}, {{1670, "2"}}},
         {"an accepted factor is applied though its listing fails, and put back with three decimals", 21, 0,
          {Refuse("list"), Type(1670, "1.5"), Enter(1670), Type(1670, "1.2"), Focus(1666)},
          {"list", "spap=1.500", "list"}, {{1670, "1.500"}}},
         {"a refused high speed mode stays clicked", 21, 0, {Refuse("hmod"), Check(1057, true)}, {"list", "hmod=1"},
          {}, {1057}},
     }},
    {"CCam38_AdvancedDlg",
     "family35",
     {
         {"a refused binning shows the previous choice at once", 21, 0, {Refuse("binn"), Check(2382, true)},
          {"list", "binn=1"}, {}, {2381}, {2382}},
         {"a refused high speed mode stays clicked", 21, 0, {Refuse("hmod"), Check(1057, true)}, {"list", "hmod=1"},
          {}, {1057}},
         {"width 200 is 256 on 8192", 21, 0, {Type(1666, "200"), Leave(1666)}, {"list"}, {{1666, "256"}}},
         {"width 300 is 256", 21, 0, {Type(1666, "300"), Enter(1666)}, {"list", "ricc=256"}, {{1666, "256"}}},
         {"the 4096 model allows 128", 21, 0, {Model("QJ6KCL-79KC"), Type(1666, "200"), Leave(1666)}, {"list"},
          {{1666, "128"}}},
     }},
};
INSTANTIATE_TEST_SUITE_P(ViewIV, LineScanIII, ::testing::ValuesIn(kViewIV),
                         [](const auto& info) { return info.param.pageClass; });

// Offsets and widths round down to multiples of 16: 37 gives 32, 31 gives 16, and 9 gives 0, since
// the width has no larger minimum. The highest offset is the sensor width less 16, as in 4096 - 16
// = 4080, 8192 - 16 = 8176 and 16384 - 16 = 16368. A width arrow starts from the value the page
// holds and ignores the typed 2000: from 4096 it goes to 4080 or 4112. A gain of 7.9995 steps up
// to exactly 8 and not beyond.
const PageCases kRegionFfc[] = {
    {"CCam36_FFCDlg",
     "family35",
     {
         {"a listed region is shown as it comes", 19, 0, {}, {"list"}, {{2207, "5"}, {2227 - 1, "1"}}, {2224},
          {2225}},
         {"the model's region", 19, 0, {Model("QJ6KCL-246KM"), Type(2207, "4095"), Leave(2207)}, {"list"},
          {{2207, "4080"}}},
         {"offset 37 is 32, width 31 is 16", 19, 0,
          {Type(2207, "37"), Enter(2207), Type(2210, "31"), Enter(2210)}, {"list", "ffcs=32", "ffcw=16"}},
         {"Init and Exec with All", 19, 0, {Click(2234), Click(2235)}, {"list", "ffcl=3,0", "ffcl=3,1"}},
         {"gamma", 19, 0, {Type(2827, "200"), Enter(2827)}, {"list", "gama=127.00"}, {{2827, "127"}}},
         {"a refused data mode keeps the previous one", 19, 0, {Refuse("dmod"), Click(2222)}, {"list", "dmod=3"}, {},
          {2220}, {2222}},
         {"the width's arrow steps the page's width, not a typed one", 19, 0, {Type(2210, "2000"), Spin(2211, -1)},
          {"list"}, {{2210, "4080"}}},
         {"the gain at 7.9995 steps up to 8", 19, 0, {Type(2236, "7.9995"), Leave(2236), Spin(2237, 1)}, {"list"},
          {{2236, "8"}}},
     }},
    {"CCam45_FFCDlg",
     "family35",
     {
         {"a width of 1 to 15 rounds down to 0", 17, 0, {Type(2210, "9"), Enter(2210)}, {"list", "ffcw=0"},
          {{2210, "0"}}},
         {"offset 8191 is 8176", 17, 0, {Type(2207, "8191"), Leave(2207)}, {"list"}, {{2207, "8176"}}},
         {"the LP filter", 17, 0, {Check(2225, true)}, {"list", "lpfw=1"}, {}, {2225}},
         {"DREF to 4095", 17, 0, {Type(2231, "5000"), Enter(2231)}, {"list", "refm=4095"}},
     }},
    {"CCam38_FFCDlg",
     "family35",
     {
         {"REF_R is held to 1023", 21, 0, {Type(2632, "2000"), Enter(2632)}, {"list", "Refr=1023"}},
         {"the 36KC2 model's region", 21, 0, {Model("QV32KCL-36KC2"), Type(2207, "20000"), Leave(2207)}, {"list"},
          {{2207, "16368"}}},
         {"no channel sends the mask 0", 21, 0, {Check(2657, false), Click(2234)}, {"list", "FFCL=0,0"}},
         {"a line box sends nothing and leaves a typed level", 21, 0, {Type(2632, "500"), Check(2659, false)}, {"list"},
          {{2632, "500"}}},
         {"the gain at 7.9995 steps up to 8", 21, 0, {Type(2236, "7.9995"), Leave(2236), Spin(2237, 1)}, {"list"},
          {{2236, "8"}}},
         {"the width's arrow steps the page's width, not a typed one", 21, 0, {Type(2210, "2000"), Spin(2211, 1)},
          {"list"}, {{2210, "4112"}}},
     }},
    {"CCam44_FFCDlg",
     "family35",
     {
         {"REF_R up to 4095", 18, 0, {Type(2632, "2000"), Leave(2632)}, {"list"}, {{2632, "2000"}}},
     }},
};
INSTANTIATE_TEST_SUITE_P(RegionFfc, LineScanIII, ::testing::ValuesIn(kRegionFfc),
                         [](const auto& info) { return info.param.pageClass; });

// List positions and command values are related differently from page to page. On CCam38 entry 3
// of the mode list sends 3 while a listed 6 shows entry 4; on CCam41 entry 3 sends 6. Pixel clock
// entry 1 sends 3 on QJ6K models. Spins and typing also obey different floors: a typed exposure of
// 3 is kept, a step down from it lands on 3.012, and a step up gives 3.01. Pages that query the
// camera after a listing repeat the same queries after the listing that follows a change, in the
// order shown.
const PageCases kColourGeneral[] = {
    {"CCam38_GeneralDlg",
     "family35",
     {
         {"a refused analog gain stays chosen", 21, 0, {Refuse("angn"), Select(1651, 4)}, {"list", "angn=5"}, {}, {},
          {}, {}, {{1651, 4}}},
         {"a line period stepped past 64000 is held to it; Set sends it", 21, 0,
          {Type(1636, "63999.995"), Spin(1637, 1), Click(1638)}, {"list", "TPRD=64000.000", "list"}, {{1636, "64000"}}},
         {"a refused mode shows the listed code 6 again", 21, 0, {Refuse("clnk"), Select(1648, 3)}, {"list", "clnk=3"},
          {}, {}, {}, {}, {{1648, 4}}},
         {"a 59KC line period and rate", 21, 0,
          {Model("QJ12KCL-59KC"), Type(1636, "10"), Leave(1636), Type(1646, "70000"), Enter(1646)},
          {"list", "LRPS=62112.000", "list"}, {{1636, "100"}, {1646, "62112"}}},
         {"a 79KC exposure", 21, 0, {Model("QJ6KCL-79KC"), Type(1639, "4"), Enter(1639)}, {"list", "TEXP=4.500"},
          {{1639, "4.5"}}},
         {"pixel clock code 1 on a QJ6K", 21, 0, {Model("QJ6KCL-79KC"), Select(1652, 1)}, {"list", "pclk=3"}, {},
          {}, {}, {}, {{1652, 1}}},
         {"and on any other model", 21, 0, {Select(1652, 2)}, {"list", "pclk=4"}, {}, {}, {}, {}, {{1652, 2}}},
         {"mode code 6 is 3Tap, 1Tap 10bit is 3", 21, 0, {Select(1648, 3)}, {"list", "clnk=3"}, {}, {}, {}, {},
          {{1648, 3}, {1651, 1}}},
         {"analog gain sends index + 1 and lists", 21, 0, {Select(1651, 3)}, {"list", "angn=4", "list"}},
         {"white balance calibration lists", 21, 0, {Click(2654)}, {"list", "WBCL=1", "list"}},
         {"a refused calibration does not", 21, 0, {Refuse("WBCL"), Click(2654)}, {"list", "WBCL=1"}},
         {"gains", 21, 0, {Type(2644, "9000"), Enter(2644)}, {"list", "WBPR=4096"}, {{2644, "4096"}}},
     }},
    {"CCam41_GeneralDlg",
     "family35",
     {
         {"four modes on 36KC, the last is 6, and a listed 3 selects it", 23, 0,
          {Model("QV32KCL-36KC"), Select(1648, 3)}, {"list", "clnk=6"}, {}, {}, {}, {}, {{1648, 3}}},
         {"x2 from angn 2", 23, 0, {}, {"list"}, {}, {}, {}, {}, {{1651, 1}}},
         {"a QJ model's black level", 23, 0, {Model("QJ8KCL-1"), Type(2735, "500"), Leave(2735)}, {"list"},
          {{2735, "31"}}},
     }},
    {"CCam40_GeneralDlg",
     "family35",
     {
         {"the camera's own answers fill the timing", 23, 0, {Model("QV32KCL-36KC2")},
          {"list", "epid", "texp", "tprd", "lrps"}, {{1639, "50"}, {1636, "100"}}, {1725}},
         {"a refused exposure id stays selected", 23, 0, {Model("QV32KCL-36KC2"), Refuse("epid"), Check(1726, true)},
          {"list", "epid", "texp", "tprd", "lrps", "epid=1"}, {}, {1726}},
         {"double exposure lists", 23, 0, {Check(1230, true)}, {"list", "epid", "texp", "tprd", "lrps", "mexp=1",
                                                                "list", "epid", "texp", "tprd", "lrps"}},
     }},
    {"CCam44_GeneralDlg",
     "family35",
     {
         {"a typed 3 stays 3; the spin steps down to 3.012, not below", 18, 0,
          {Type(1639, "3"), Leave(1639), Spin(1640, -1), Spin(1640, -1)}, {"list"}, {{1639, "3.012"}}},
         {"the spin's up step from 3 is not held by the floor", 18, 0, {Type(1639, "3"), Spin(1640, 1)}, {"list"},
          {{1639, "3.01"}}},
         {"a line rate of 200000 is 100000", 18, 0, {Type(1646, "200000"), Leave(1646)}, {"list"},
          {{1646, "100000"}}},
         {"a listed mode code is capped at 4", 18, 0, {}, {"list"}, {}, {}, {}, {}, {{1648, 4}}},
         {"a refused mode stays chosen", 18, 0, {Refuse("clnk"), Select(1648, 1)}, {"list", "clnk=1"}, {}, {}, {}, {},
          {{1648, 1}}},
         {"maximum exposure", 18, 0, {Check(1232, true)}, {"list", "tmax=1"}, {}, {1232}},
     }},
    {"CCam36_GeneralDlg",
     "family35",
     {
         {"a line rate stepped past its maximum is held to it", 11, 0, {Type(1646, "99999.995"), Spin(1647, 1)},
          {"list"}, {{1646, "100000"}}},
         {"the 246KM's limits", 11, 0,
          {Model("QJ6KCL-246KM"), Type(1646, "200000"), Leave(1646), Type(1636, "5"), Enter(1636)},
          {"list", "TPRD=6.000", "list"}, {{1636, "6"}}},
         {"other models: four gains, 85MHz first", 11, 0, {Select(1651, 3)}, {"list", "angn=4", "list"}, {}, {}, {},
          {}, {{1652, 3}}},
         {"pclk 1 on a QJ6K is 70.6MHz; 75MHz sends 3", 11, 0, {Model("QJ6KCL-89KT"), Select(1652, 1)},
          {"list", "pclk=3"}},
         {"the mode is its index", 11, 0, {Select(1648, 5)}, {"list", "clnk=5"}},
         {"a refused gain stays chosen", 11, 0, {Refuse("angn"), Select(1651, 3)}, {"list", "angn=4"}, {}, {}, {},
          {}, {{1651, 3}}},
         {"a refused pixel clock springs back", 11, 0, {Refuse("pclk"), Select(1652, 0)}, {"list", "pclk=0"}, {}, {},
          {}, {}, {{1652, 3}}},
     }},
    {"CCam42_GeneralDlg",
     "family35",
     {
         {"gain x2 from the listing, x1 lists", 24, 0, {Model("QV32KCL-83KT4"), Click(1642)},
          {"list", "epid", "tprd", "texp", "lrps", "angn=1", "list", "epid", "tprd", "texp", "lrps"}, {}, {1642},
          {1643}},
         {"an exposure of 3.05 stays 3.05", 24, 0, {Model("QV32KCL-83KT4"), Type(1639, "3.05"), Click(1641)},
          {"list", "epid", "tprd", "texp", "lrps", "TEXP=3.050"}, {{1639, "3.05"}}},
         {"the exposure spin steps down to 3.2 from 3.05 and from 3.21", 24, 0,
          {Model("QV32KCL-83KT4"), Type(1639, "3.05"), Spin(1640, -1), Type(1639, "3.21"), Spin(1640, -1)},
          {"list", "epid", "tprd", "texp", "lrps"}, {{1639, "3.2"}}},
         {"a refused exposure id stays selected", 24, 0, {Model("QV32KCL-83KT4"), Refuse("epid"), Check(1726, true)},
          {"list", "epid", "tprd", "texp", "lrps", "epid=1"}, {}, {1726}},
     }},
    {"CCam43_GeneralDlg",
     "family35",
     {
         {"a QJ model's black level", 24, 0, {Model("QJ8KCL-2"), Type(2735, "99"), Leave(2735)}, {"list"},
          {{2735, "31"}}},
         {"a refused gain button stays selected", 24, 0, {Refuse("angn"), Check(1642, true)}, {"list", "angn=1"}, {},
          {1642}},
         {"the exposure spin stops at 3.2", 24, 0, {Type(1639, "3.1"), Spin(1640, -1)}, {"list"}, {{1639, "3.2"}}},
         {"a period below its limit, stepped up, is clamped to it", 24, 0, {Type(1636, "5"), Spin(1637, 1)}, {"list"},
          {{1636, "10"}}},
         {"so is a rate", 24, 0, {Type(1646, "1"), Spin(1647, 1)}, {"list"}, {{1646, "15.625"}}},
     }},
    {"CCam45_GeneralDlg",
     "family35",
     {
         {"eight modes", 17, 0, {Select(1648, 7)}, {"list", "clnk=7"}},
         {"the exposure spin stops at 3.012, a typed 3 stays", 17, 0,
          {Type(1639, "3"), Leave(1639), Spin(1640, -1)}, {"list"}, {{1639, "3.012"}}},
         {"maximum exposure", 17, 0, {Check(1232, true)}, {"list", "tmax=1"}},
     }},
};
INSTANTIATE_TEST_SUITE_P(ColourGeneral, LineScanIII, ::testing::ValuesIn(kColourGeneral),
                         [](const auto& info) { return info.param.pageClass; });

// The same first entry, Delay1Line, sends zmod=0 on CCam36 and zmod=1 followed by a listing on
// CCam38, so the two pages must keep separate mappings. The parallax limit is 30 for the listed
// 59KC model on CCam38 and 15 on CCam44, where a typed 20 therefore goes out as 15.000. Matrix
// elements are held to -2047 .. 2047. The red element 1005 is sent on leaving although unchanged
// if it was the first edit to have the focus, and is not sent once 1006 has been focused before
// it.
const PageCases kCorrection[] = {
    {"CCam36_CorrectionDlg",
     "family35",
     {
         {"factor 3 is 2, 0.2 is 0.5", 20, 0, {Type(2214, "3"), Leave(2214), Type(2214, "0.2"), Enter(2214)},
          {"list", "lscf=0.500"}, {{2214, "0.5"}}},
         {"zmod 2 is Delay3Line; Delay1Line sends 0", 20, 0, {Select(1984, 0)}, {"list", "zmod=0"}},
         {"sdet 3 is General Input2", 20, 0, {}, {"list"}, {}, {2627, 2622}, {2626}},
     }},
    {"CCam38_CorrectionDlg",
     "family35",
     {
         {"parallax 20 stays, 40 is 30", 21, 0,
          {Model("QJ12KCL-59KC"), Type(2219, "20"), Leave(2219), Type(2219, "40"), Enter(2219)},
          {"list", "pxcf=30.000"}, {{2219, "30"}}},
         {"zmod 2 is Delay2Line; Delay1Line sends 1 and lists", 21, 0, {Model("QJ12KCL-59KC"), Select(1984, 0)},
          {"list", "zmod=1", "list"}},
     }},
    {"CCam39_CorrectionDlg",
     "family35",
     {
         {"parallax is not offered", 19, 0, {Type(2214, "1.5"), Click(2216)}, {"list", "lscf=1.500"}},
         {"the fine adjust spin never sends", 19, 0, {Type(1609, "0.5"), Spin(1617, 1)}, {"list"}, {{1609, "0.501"}}},
     }},
    {"CCam44_CorrectionDlg",
     "family35",
     {
         {"parallax 20 is 15", 18, 0, {Type(2219, "20"), Enter(2219)}, {"list", "pxcf=15.000"}, {{2219, "15"}}},
         {"an input source", 18, 0, {Click(2628)}, {"list", "sdet=4"}, {}, {2628}},
     }},
    {"CCam38_ColorClbDlg",
     "family35",
     {
         {"3000 is sent as 2047", 21, 0, {Type(1006, "3000"), Leave(1006)}, {"list", "clrg=2047"}, {{1006, "2047"}}},
         {"-3000 is -2047", 21, 0, {Type(1006, "-3000"), Leave(1006)}, {"list", "clrg=-2047"}},
         {"unchanged sends nothing, Enter sends", 21, 0, {Type(1007, "0"), Leave(1007), Enter(1007)},
          {"list", "clrb=0"}},
         {"Red, red left before any other edit took the focus is sent unchanged", 21, 0,
          {Focus(1005), Leave(1005)}, {"list", "clrr=1024"}},
         {"gamma", 21, 0, {Type(2827, "0"), Leave(2827), Click(2829)}, {"list", "gama=0.01"}, {{2827, "0.01"}}},
         {"correction", 21, 0, {Check(1230, true)}, {"list", "sclr=1"}, {}, {1230}},
     }},
    {"CCam44_ColorClbDlg",
     "family35",
     {
         {"a matrix element", 18, 0, {Type(1013, "-5"), Leave(1013)}, {"list", "clbb=-5"}},
         {"Red, red is not sent once another element had the focus", 18, 0,
          {Focus(1006), Leave(1006), Focus(1005), Leave(1005)}, {"list"}},
     }},
};
INSTANTIATE_TEST_SUITE_P(Correction, LineScanIII, ::testing::ValuesIn(kCorrection),
                         [](const auto& info) { return info.param.pageClass; });

// Walks through page and model pairs and checks rows, their labels and their group boxes together.
// A control that is hidden while its label stays, or a box left without content, fails here, as
// does a layout in which two rows for different models share a place and are shown at once.
TEST_F(LineScanIII, CorrectionPagesShowWhatTheModelHas) {
  // A row of expectations for one page opened with one camera type and model. The id lists name
  // controls and the box lists name group box titles; a control in neither id list is not checked
  // for visibility. The same page and model can appear twice with another gammaFirmware, since the
  // Gamma row depends on that flag: the 79KC shows it with the flag set, while the 36KC hides it
  // even then.
  struct Shown {
    const char* page;
    int type;
    const char* model;
    bool gammaFirmware;
    std::vector<int> visible, hidden;
    std::vector<std::string> boxes, noBoxes;  // group boxes shown and hidden
  };
  // Each row's label goes with its controls: the label on the control's
  // row, left of it (two rows are labelled "Factor:").
  const std::map<int, std::string> labels{
      {1609, "TDI Fine Adjust:"}, {2219, "Factor:"}, {1984, "TDI Coarse:"}, {2827, "Gamma:"}};
  // Finds a label by caption and position, because "Factor:" occurs twice and the caption alone
  // would give the wrong row. It goes through the page's child windows and returns the first one
  // with the wanted text that ends at or before the control's left edge and shares some height
  // with it. All rectangles are in screen coordinates, so they compare directly.
  auto rowLabel = [](CWnd* page, int id, const std::string& caption) -> CWnd* {
    CRect at;
    page->GetDlgItem(id)->GetWindowRect(&at);
    for (CWnd* w = page->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
      CRect rc;
      w->GetWindowRect(&rc);
      CString text;
      w->GetWindowText(text);
      // The vertical test is an overlap, not equal tops, so a label may sit a little higher or
      // lower than its edit. With an edit from 100 to 114, a label from 103 to 111 matches and one
      // from 114 to 122 does not.
      if (std::string(text) == caption && rc.right <= at.left && rc.bottom > at.top &&
          rc.top < at.bottom)
        return w;
    }
    // Reached when no child fits; the caller asserts on the result before using it, so a missing
    // label is reported by its caption instead of being dereferenced.
    return nullptr;
  };
  // The boxes as the visibility table of the pages gives them.
  const Shown cases[] = {
      {"CCam36_CorrectionDlg", 20, "QJ12KCL-139KM", false, {}, {1609, 2219, 1984},
       {"Spatial Correction", "Vertical Scan Direction"}, {"TDI", "Parallax Correction"}},
      {"CCam36_CorrectionDlg", 20, "QJ6KCL-89KT", false, {1609}, {2219}, {"TDI"}, {"Parallax Correction"}},
      {"CCam38_CorrectionDlg", 21, "QJ6KCL-79KC", false, {1984}, {2219}, {"TDI"}, {"Parallax Correction"}},
      {"CCam38_CorrectionDlg", 21, "QJ8KCL-1", false, {2219, 1609}, {1984}, {"Parallax Correction", "TDI"}, {}},
      {"CCam39_CorrectionDlg", 19, "QJ12KCL-123KT", false, {1609}, {2219, 1984}, {"TDI"}, {"Parallax Correction"}},
      {"CCam44_CorrectionDlg", 18, "QB12KCL-59KC", false, {2219, 1609, 1984, 2626}, {},
       {"Spatial Correction", "Vertical Scan Direction", "Parallax Correction", "TDI"}, {}},
      {"CCam38_ColorClbDlg", 21, "QJ6KCL-79KC", false, {}, {2827}, {"Color Correction"}, {"Gamma:"}},
      {"CCam38_ColorClbDlg", 21, "QJ6KCL-79KC", true, {2827}, {}, {"Color Correction", "Gamma:"}, {}},
      {"CCam38_ColorClbDlg", 23, "QV32KCL-36KC", true, {}, {2827}, {"Color Correction"}, {"Gamma:"}},
  };
  for (const Shown& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.model);
    OpenPage open(c.page, "family35", c.type, 0, c.model);
    ASSERT_NE(open.page, nullptr);
    // The firmware flag is set after the page has opened, so the opening listing did not yet take
    // account of it. Reading the listing again lets the page decide its rows with the flag in
    // place; without this second read the Gamma rows would be judged by the earlier state.
    open.host.gammaFirmware = c.gammaFirmware;
    open.host.ReadListing();
    // Both id lists run through the same checks, with the expected visibility carried beside the
    // list. The pairs hold copies of the vectors, so the row of the table is not touched.
    for (const auto& [ids, visible] : {std::pair{c.visible, true}, std::pair{c.hidden, false}})
      for (int id : ids) {
        EXPECT_EQ(open.page->GetDlgItem(id)->IsWindowVisible(), visible) << id;
        // Controls such as 2626 have no entry in the label map. They are checked for their own
        // visibility only, and the label search is skipped for them.
        if (!labels.count(id)) continue;
        // The label is looked up even for a hidden control, so it has to exist as a window in both
        // states; hiding a row must not mean removing its label.
        CWnd* label = rowLabel(open.page, id, labels.at(id));
        ASSERT_NE(label, nullptr) << labels.at(id);
        EXPECT_EQ(label->IsWindowVisible(), visible) << labels.at(id);
      }
    // A row shown by the model has a place of its own: no two shown controls overlap.
    std::vector<std::pair<CRect, std::string>> shown;
    // Collects the rectangles of the visible children one by one and compares a new one with those
    // already stored, so a pair of controls is compared once and no control is compared with
    // itself.
    for (CWnd* w = open.page->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
      // Group boxes surround other controls and would overlap all of them, so they are left out.
      // The low four bits of a button's style hold its kind, which is why they are masked before
      // the comparison with BS_GROUPBOX; the class name is tested first because those bits mean
      // something else in other window classes.
      if (!w->IsWindowVisible() ||
          (w->GetClassNameString() == "Button" && (w->GetStyle() & 0xF) == BS_GROUPBOX))
        continue;
      CRect rc;
      w->GetWindowRect(&rc);
      CString text;
      w->GetWindowText(text);
      // Strict comparisons let neighbours touch: a control ending at 100 and another starting at
      // 100 share no pixel, since right and bottom edges lie outside a rectangle. The message
      // gives the text and id of both controls, as several of them have no text.
      for (const auto& [other, name] : shown)
        EXPECT_FALSE(rc.left < other.right && other.left < rc.right && rc.top < other.bottom &&
                     other.top < rc.bottom)
            << std::string(text) << " " << w->GetDlgCtrlID() << " lies over " << name;
      shown.emplace_back(rc, std::string(text) + " " + std::to_string(w->GetDlgCtrlID()));
    }
    // Titles in either list must belong to an existing group box. A missing frame fails also when
    // it was expected to be hidden, so a misspelt title cannot pass as a hidden box.
    for (const auto& [titles, visible] : {std::pair{c.boxes, true}, std::pair{c.noBoxes, false}})
      for (const std::string& title : titles) {
        CWnd* frame = GroupBox(open.page, title);
        EXPECT_TRUE(frame && frame->IsWindowVisible() == visible)
            << title << (frame ? "" : " is missing");
      }
  }
  // External control gives the direction to the input: the page's own buttons are off.
  OpenPage open("CCam44_CorrectionDlg", "family35", 18);
  // The click on 2623 hands the choice over to an input. One button of the direction pair is then
  // checked to be disabled and one of the input choices to be enabled, which shows that the page
  // greys the one group without greying the other.
  Command(open.page, 2623, BN_CLICKED);
  EXPECT_FALSE(open.page->GetDlgItem(2624)->IsWindowEnabled());
  EXPECT_TRUE(open.page->GetDlgItem(2629)->IsWindowEnabled());
}

// The channels a calibration covers: all after opening, then as the user sets them.
TEST_F(LineScanIII, TheColourCalibrationCoversTheChosenChannels) {
  OpenPage open("CCam38_FFCDlg", "family35", 21);
  ASSERT_NE(open.page, nullptr);
  CTablePage& page = *open.page;
  // Goes through Perform with a Check step, so that the box changes state and the page is told, as
  // with a real click. The buttons without a state are sent as a bare BN_CLICKED through Command.
  auto click = [&](unsigned id, bool on) { Perform(open.host, page, Check(id, on)); };
  // Called with 1 for the first reading after opening, from which the page starts with all
  // channels chosen. The later call in this test passes 0, and that one has to leave the boxes
  // alone.
  page.ReadCameraParams(1);
  Command(&page, 2234, BN_CLICKED);
  EXPECT_EQ(open.host.Log().back(), "FFCL=7,0");
  click(2660, false);  // G off: RGB off
  EXPECT_FALSE(page.IsDlgButtonChecked(2657));
  Command(&page, 2234, BN_CLICKED);
  EXPECT_EQ(open.host.Log().back(), "FFCL=5,0");
  // Turning the missing channel on again completes the set, so the box for all channels must come
  // back by itself, although nobody clicked it.
  click(2660, true);
  EXPECT_TRUE(page.IsDlgButtonChecked(2657));
  // Works in the other direction: clearing the box for all channels clears the three single ones,
  // which leaves the mask 0 for the Exec below.
  click(2657, false);
  for (int id : {2659, 2660, 2661}) EXPECT_FALSE(page.IsDlgButtonChecked(id)) << id;
  Command(&page, 2235, BN_CLICKED);
  EXPECT_EQ(open.host.Log().back(), "FFCL=0,1");  // no channel: the mask 0 goes as it stands
  // A listing may arrive at any time after a change, so it must not bring back the channels the
  // user has cleared.
  page.ReadCameraParams(0);  // a later listing keeps the user's choice
  EXPECT_FALSE(page.IsDlgButtonChecked(2659));
  // Reference levels count only in reference mode.
  EXPECT_FALSE(page.GetDlgItem(2632)->IsWindowEnabled());
  Command(&page, 2230, BN_CLICKED);
  EXPECT_TRUE(page.GetDlgItem(2632)->IsWindowEnabled());
}

// Shows that two listed values can select one entry: 1 and 3 both give entry 0, and 2 and 4 both
// give entry 1. Reading back is therefore not the reverse of sending, where entry 1 sends lmod=2
// and entry 3 sends lmod=6. The value 0 gives 0 - 1 = -1, which for a combo box means no
// selection.
TEST_F(LineScanIII, TheLineModesOfFamily37ReadBack) {
  OpenPage open("CCam37_AdvancedDlg", "family35", 21);
  ASSERT_NE(open.page, nullptr);
  // A value below 3 is the index + 1, any other the index + 3; 0 names no entry.
  for (const auto& [value, index] :
       {std::pair{1, 0}, std::pair{3, 0}, std::pair{4, 1}, std::pair{6, 3}, std::pair{0, -1}, std::pair{2, 1}}) {
    // The command changes the simulated camera behind the page's back, and the listing then brings
    // the value into the list. A refused command must end the test here, since the following check
    // would otherwise look at the previous value.
    ASSERT_TRUE(open.host.SendCommand(("lmod=" + std::to_string(value)).c_str(), 2000, 1));
    open.host.ReadListing();
    EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(1984))->GetCurSel(), index) << value;
  }
}

// Families 40 and 41 take the listed gain shifted right by one as the entry.
TEST_F(LineScanIII, TheAnalogGainOfFamilies40And41IsTheListedValueHalved) {
  for (const auto& [pageClass, model] : {std::pair{"CCam40_GeneralDlg", "QV32KCL-36KC2"}, std::pair{"CCam41_GeneralDlg", ""}}) {
    OpenPage open(pageClass, "family35", 23, 0, model);
    ASSERT_NE(open.page, nullptr) << pageClass;
    // The order of the values matters. The 1 between 4 and 8 selects an entry again, so that the
    // -1 expected for 8 comes from that listing and is not left over from the one for 4.
    for (const auto& [value, index] :
         {std::pair{1, 0}, std::pair{2, 1}, std::pair{3, 1}, std::pair{4, -1}, std::pair{1, 0}, std::pair{8, -1}}) {
      ASSERT_TRUE(open.host.SendCommand(("angn=" + std::to_string(value)).c_str(), 2000, 1));
      open.host.ReadListing();
      EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(1651))->GetCurSel(), index) << pageClass << " " << value;
    }
  }
}

// Families 42 and 43 show the gains 1, 2, 4 and 8 by their buttons; a listed
// gain of none of them leaves the button shown before.
TEST_F(LineScanIII, TheGainButtonsOfFamilies42And43KeepTheirChoiceForOtherGains) {
  for (const auto& [pageClass, model] : {std::pair{"CCam42_GeneralDlg", "QV32KCL-83KT4"}, std::pair{"CCam43_GeneralDlg", ""}}) {
    OpenPage open(pageClass, "family35", 24, 0, model);
    ASSERT_NE(open.page, nullptr) << pageClass;
    // An unknown gain follows a known one: 3 comes after 2 and must leave 1643 checked, 5 comes
    // after 1 and must leave 1642 checked. Testing both directions rules out a page that falls
    // back to a fixed button.
    for (const auto& [value, button] : {std::pair{2, 1643}, std::pair{3, 1643}, std::pair{1, 1642}, std::pair{5, 1642}}) {
      ASSERT_TRUE(open.host.SendCommand(("angn=" + std::to_string(value)).c_str(), 2000, 1));
      open.host.ReadListing();
      // Both buttons are looked at for each value, because the new one being checked does not
      // prove that the old one was cleared.
      for (int id : {1642, 1643})
        EXPECT_EQ(open.page->IsDlgButtonChecked(id), id == button ? 1u : 0u) << pageClass << " " << value << " " << id;
    }
  }
}

// Chinese widens "External Pwm" 25 pixels to the left on the General pages
// of families 38, 41 and 45, and English puts it back; the other General
// pages leave it where it stands.
TEST_F(LineScanIII, ExternalPwmMovesWithTheLanguageOnThreeGeneralPages) {
  // The last number is the expected shift of the left edge, 25 or 0. Pages with 0 are listed as
  // well, to show that the adjustment does not spread to all General pages.
  const struct {
    const char* pageClass;
    int type, moved;
  } cases[] = {{"CCam38_GeneralDlg", 21, 25}, {"CCam41_GeneralDlg", 23, 25}, {"CCam45_GeneralDlg", 17, 25},
               {"CCam40_GeneralDlg", 23, 0},  {"CCam44_GeneralDlg", 18, 0},  {"CCam36_GeneralDlg", 11, 0},
               {"CCam42_GeneralDlg", 24, 0},  {"CCam43_GeneralDlg", 24, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageClass);
    OpenPage open(c.pageClass, "family35", c.type);
    ASSERT_NE(open.page, nullptr);
    // Converted to client coordinates, so that the result depends on the layout inside the page
    // and not on where the page stands on the screen.
    auto place = [&] {
      CRect rc;
      open.page->GetDlgItem(1635)->GetWindowRect(&rc);
      open.page->ScreenToClient(&rc);
      return rc;
    };
    const CRect english = place();
    open.host.language = 0;
    // Setting the language on the host alone does not change an open page; this call makes the
    // page apply it. Here 0 is Chinese and 1 is English.
    open.page->ApplyLanguageFont();
    const CRect chinese = place();
    EXPECT_EQ(chinese.left, english.left - c.moved);
    EXPECT_EQ(chinese.right, english.right);
    EXPECT_EQ(chinese.top, english.top);
    open.host.language = 1;
    open.page->ApplyLanguageFont();
    // Compares the whole rectangle with the first one. Moving the edge by the same amount on each
    // change, without undoing it, would show here as a control that creeps to the left.
    EXPECT_EQ(place(), english);
  }
}

// The entries of list 1984 depend on the model, and a change of language writes them anew. The
// test makes sure that the rewriting does not lose the user's selection.
TEST_F(LineScanIII, TheLineModesOfFamily43FollowModelAndLanguage) {
  {
    // A model the page has no line modes for leaves the list empty, instead of offering modes of
    // another model. The inner block closes this page before the next one is opened.
    OpenPage other("CCam43_AdvancedDlg", "family35", 24, 0, "QV32KCL-99XX");
    ASSERT_NE(other.page, nullptr);
    EXPECT_EQ(static_cast<CComboBox*>(other.page->GetDlgItem(1984))->GetCount(), 0);
  }
  OpenPage open("CCam43_AdvancedDlg", "family35", 24, 0, "QV32KCL-83KT4");
  ASSERT_NE(open.page, nullptr);
  auto* combo = static_cast<CComboBox*>(open.page->GetDlgItem(1984));
  EXPECT_EQ(combo->GetCount(), 7);
  // Entry 3 sends lmod=3. Choosing an entry other than the first matters for the end of the test,
  // where a refill that resets the list to entry 0 or to none would be noticed.
  Perform(open.host, *open.page, Select(1984, 3));
  EXPECT_EQ(open.host.Log().back(), "lmod=3");
  open.host.language = 0;
  open.page->ApplyLanguageFont();
  CString item;
  // Reads the first entry after the change, to prove that the texts were replaced; the selection
  // is then checked to be still 3.
  combo->GetLBText(0, item);
  EXPECT_EQ(item.str(), "四线求均值");
  EXPECT_EQ(combo->GetCurSel(), 3);
}

// The table kRoiView stands much further up. Its rows run only because of this instantiation, so
// the two must be kept together when either is renamed or moved.
INSTANTIATE_TEST_SUITE_P(RoiView, LineScanIII, ::testing::ValuesIn(kRoiView),
                         [](const auto& info) { return info.param.pageClass; });

// An empty or too long ID is told in the program's plain box (in the
// page's language), a text the camera would not take in the page's message.
TEST_F(LineScanIII, UserIdsAreCheckedAndSentInTheirCase) {
  OpenPage open("CCam35_AdvancedDlg", "family35", 21);
  ASSERT_NE(open.page, nullptr);
  // A row expects exactly one of two kinds of message, and a null pointer marks the kind that must
  // stay silent. The last three texts hold an equals sign, a line feed and a tab, which are
  // refused for their characters although they are short enough.
  const struct {
    int language;
    const char* text;
    const char* plain;
    const char* information;
  } refused[] = {
      {1, "", "Please input user defined id!", nullptr},
      {1, "Seventeen_bytes_x", "The maximum length of user defined id is 16 bytes!", nullptr},
      {0, "", "请输入用户自定义ID！", nullptr},
      {0, "Seventeen_bytes_x", "用户自定义ID最大为16字节！", nullptr},
      {1, "a=b", nullptr, "The text holds characters the camera does not accept"},
      {1, "a\nb", nullptr, "The text holds characters the camera does not accept"},
      {1, "a\tb", nullptr, "The text holds characters the camera does not accept"},
  };
  for (const auto& c : refused) {
    open.host.language = c.language;
    // Both message lists are emptied for each row, so that the comparison of whole vectors also
    // catches a second message or one of the wrong kind.
    open.host.plainMessages.clear();
    open.host.information.clear();
    Perform(open.host, *open.page, Type(1009, c.text));
    Command(open.page, 1023, BN_CLICKED);
    EXPECT_EQ(open.host.plainMessages, c.plain ? std::vector<std::string>{c.plain} : std::vector<std::string>{})
        << c.text;
    EXPECT_EQ(open.host.information, c.information ? std::vector<std::string>{c.information} : std::vector<std::string>{})
        << c.text;
  }
  open.host.language = 1;
  // Looks back over all refused rows at once: none of them may have reached the camera.
  EXPECT_TRUE(open.host.textCommands.empty());
  // Upper and lower case, spaces, a slash, a hash sign, a plus and brackets are all accepted. The
  // expected commands hold the text letter by letter, as changing its case would store another ID
  // in the camera.
  for (const char* text : {"MixedCase9", "Line 2 / #7+(x)"}) {
    Perform(open.host, *open.page, Type(1009, text));
    Command(open.page, 1023, BN_CLICKED);
  }
  EXPECT_EQ(open.host.textCommands, (std::vector<std::string>{"URID=MixedCase9", "URID=Line 2 / #7+(x)"}));
}

// The white-balance page counts "R:" as its active edit from the start: a
// value its spin wrote, with no edit ever focused, goes back when another
// gain is set, and is neither sent nor kept.
TEST_F(LineScanIII, TheWhiteBalanceRedGainIsTheActiveEditFromTheStart) {
  OpenPage open("CCam33_WhiteBalanceDlg", "family33", 5);
  ASSERT_NE(open.page, nullptr);
  // The text is written directly instead of by a Type step, because Type gives the edit the focus
  // and the page would then have an active edit for an ordinary reason.
  open.page->SetDlgItemText(2448, "700");  // what the R spin's arrow writes into its edit
  Perform(open.host, *open.page, Click(2453));
  EXPECT_EQ(Text(open.page, 2448), "4096");
  Perform(open.host, *open.page, Click(2450));
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"list", "wbgr=4096", "wbrd=4096"}));
}

// Pages that read their controls first: an unapplied value typed into an
// edit whose key the listing lacks is still shown after the next listing;
// the keys listed show the camera's values.
TEST_F(LineScanIII, AReadKeepsWhatTheListingLacks) {
  // The member edit belongs to the key left out, so its typed text has to survive. The member
  // listedEdit belongs to a key that remains in the listing and serves as the counterpart: its
  // typed 3 must give way to listedText.
  struct Lacking {
    const char *page, *typeFile;
    int type;
    const char* key;  // left out of the listing
    int edit, listedEdit;
    const char* listedText;
  };
  const Lacking cases[] = {
      {"CCam33_WhiteBalanceDlg", "family33", 5, "wbgr", 2451, 2448, "4096"},
      {"CCam47_AdvancedDlg", "family47", 3, "ladc", 2781, 2775, "10"},
  };
  for (const Lacking& c : cases) {
    SCOPED_TRACE(c.page);
    // The type file is derived from the family's own file and written under a name that contains
    // the page class, so the two cases do not overwrite each other's camera.
    OpenPage open(c.page, TypeFileWith(c.typeFile, {{c.key, ""}}, std::string(c.page) + "_lacking.ini"), c.type);
    ASSERT_NE(open.page, nullptr);
    // The order of the two steps is needed. Entering another edit puts the earlier one back to its
    // applied value, so the edit under test must be typed into last; in the other order its 123
    // would be gone before the listing was read.
    Perform(open.host, *open.page, Type(c.listedEdit, "3"));
    Perform(open.host, *open.page, Type(c.edit, "123"));
    open.host.ReadListing();
    EXPECT_EQ(Text(open.page, c.edit), "123");
    EXPECT_EQ(Text(open.page, c.listedEdit), c.listedText);
  }
}

// Follows the enabling of the filter, reference and calibration controls from the listing, and the
// change made by a click. On family31 the listing switches six controls off, and choosing 2429
// makes the reference level 2430 usable without a further listing.
TEST_F(LineScanIII, TheDipPagesEnableWhatTheListingAllows) {
  {
    OpenPage open("CCam31_FfcBlackDlg", "family31", 10);
    ASSERT_NE(open.page, nullptr);
    // lpfw 0: no filter, width 1 and its controls off; ffcm 0: DREF off.
    for (int id : {2425, 2426, 2427, 2430, 2431, 2432}) EXPECT_FALSE(open.page->GetDlgItem(id)->IsWindowEnabled()) << id;
    // The rate in the listing is also passed on to the host, so that the port and the camera agree
    // after the page has been opened.
    EXPECT_EQ(open.host.baudRate, 380400);
    Command(open.page, 2429, BN_CLICKED);
    EXPECT_TRUE(open.page->GetDlgItem(2430)->IsWindowEnabled());
  }
  // The same page class serves two camera types that differ in the third entry of the data mode
  // list, so both are opened. The text at index 2 tells them apart, and the reference level is
  // usable for both from the listing.
  for (const auto& [type, third] : {std::pair<int, const char*>{4, "Test Pattern1"}, {5, "Mono Pattern"}}) {
    OpenPage open("CCam33_FfcBlackDlg", "family33", type);
    ASSERT_NE(open.page, nullptr);
    CString item;
    static_cast<CComboBox*>(open.page->GetDlgItem(2435))->GetLBText(2, item);
    EXPECT_EQ(item.str(), third);
    EXPECT_TRUE(open.page->GetDlgItem(2430)->IsWindowEnabled());
  }
}

// The dark calibration's Init and Exec stand on the "Dark Correction:" row,
// right of its radios and inside the "FFC" box.
TEST_F(LineScanIII, TheDarkCalibrationButtonsStandOnTheDarkCorrectionRow) {
  OpenPage open("CCam31_FfcBlackDlg", "family31", 10);
  ASSERT_NE(open.page, nullptr);
  auto rect = [&](int id) {
    CRect rc;
    open.page->GetDlgItem(id)->GetWindowRect(&rc);
    return rc;
  };
  CWnd* box = GroupBox(open.page, "FFC");
  ASSERT_NE(box, nullptr);
  CRect frame;
  box->GetWindowRect(&frame);
  CRect label;
  // Searches all children for the caption, as the label has no id that the test could ask for.
  for (CWnd* w = open.page->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
    CString text;
    w->GetWindowText(text);
    if (text.str() == "Dark Correction:") w->GetWindowRect(&label);
  }
  // If no child had the caption, the rectangle is still empty; the test then stops with a clear
  // message instead of comparing the buttons with a place at the origin.
  ASSERT_FALSE(label.IsRectEmpty()) << "no \"Dark Correction:\" label";
  const CRect enable = rect(2818);
  int left = enable.right;
  // The bound starts at the right edge of radio 2818 and moves to the right edge of each button
  // checked. So 2442 must follow the radio and 2443 must follow 2442, without overlapping.
  for (int id : {2442, 2443}) {
    const CRect rc = rect(id);
    // A button must share some height with the radio and also with the label. Checking both avoids
    // accepting a button that hangs between two rows and touches one of them.
    EXPECT_TRUE(rc.top < enable.bottom && enable.top < rc.bottom && rc.top < label.bottom && label.top < rc.bottom)
        << id << " is not on the row";
    EXPECT_GE(rc.left, left) << id;
    EXPECT_TRUE(rc.left >= frame.left && rc.right <= frame.right && rc.top >= frame.top && rc.bottom <= frame.bottom)
        << id << " leaves the box";
    left = rc.right;
  }
}

// A listed value that names no entry of a list selects none: families 36's
// and 38's gain less one and clock code, the index lists of the TDI Advanced
// page and the colour family 33's tap number less one.
TEST_F(LineScanIII, ListedValuesPastTheirListsSelectNothing) {
  struct Past {
    const char *page, *typeFile;
    int type;
    std::vector<std::pair<std::string, std::string>> listed;  // key, value
    std::vector<int> combos;
  };
  // The values are chosen just past the lists after the page's own conversion. For CCam36 a gain
  // of 5 becomes index 4 in a list of four, and for type 5 a tap number of 5 becomes index 4,
  // where the entries end at index 2.
  const Past cases[] = {
      {"CCam36_GeneralDlg", "family35", 11, {{"pclk", "5"}, {"angn", "5"}}, {1652, 1651}},
      {"CCam38_GeneralDlg", "family35", 21, {{"pclk", "5"}, {"angn", "9"}}, {1652, 1651}},
      {"CCam48_AdvancedDlg",
       "family47",
       3,
       {{"fsyn", "3"}, {"ftpr", "2"}, {"hdir", "2"}, {"vdir", "2"}, {"lmod", "3"}},
       {2764, 2774, 2759, 2760, 2836}},
      // Type 5's tap number is the listed number less one.
      {"CCam33_GeneralDlg", "family33", 5, {{"clnk", "5"}}, {2405}},
  };
  for (const Past& c : cases) {
    SCOPED_TRACE(c.page);
    // Opens the page on a camera whose file already lists the odd values. They arrive with the
    // opening listing, so no step is needed and nothing has been chosen by hand.
    OpenPage open(c.page, TypeFileWith(c.typeFile, c.listed, std::string(c.page) + "_past_lists.ini"), c.type);
    ASSERT_NE(open.page, nullptr);
    for (int id : c.combos) EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(id))->GetCurSel(), -1) << id;
  }
}

// A family's type file whose camera takes the commands of `keys` without
// changing what it lists for them, so that a listing after an accepted
// change tells the camera's value from the one clicked.
std::string TypeFileKeeping(const std::string& family, const std::vector<std::string>& keys,
                            const std::string& name) {
  std::ifstream in(TypeFile(family));
  const std::string file = ::testing::TempDir() + name;
  std::ofstream out(file);
  for (std::string line; std::getline(in, line);) {
    out << line << "\n";
    if (line == "[actions]")
      for (const std::string& key : keys) out << key << "=0 | 0\n";
  }
  return file;
}

// The lists and boxes of the General pages whose accepted change asks for
// the listing show what the listing then says, also once the controls are
// written again by a later change (a box is not redrawn by its own click).
TEST_F(LineScanIII, TheGeneralBlackListingWinsOverTheClick) {
  // The first step must act on the control named by id, because its kind decides below how the
  // control is read. Boxes 2511, 2510 and 1230 have a second step on another control: it makes the
  // page write its controls again, which is when the box takes the listed state.
  const struct {
    const char *pageClass, *family;
    int cameraType;
    std::vector<Step> steps;
    unsigned id;
    int shown;  // the listed index, or the listed box state
  } cases[] = {
      {"CCam31_GeneralBlackDlg", "family31", 10, {Select(2410, 3)}, 2410, 1},
      {"CCam31_GeneralBlackDlg", "family31", 10, {Check(2511, true), Select(2631, 0)}, 2511, 0},
      {"CCam32_GeneralBlackDlg", "family33", 4, {Select(2460, 2)}, 2460, 0},
      {"CCam32_GeneralBlackDlg", "family33", 4, {Select(2462, 3)}, 2462, 1},
      {"CCam32_GeneralBlackDlg", "family33", 4, {Check(2510, true), Select(2393, 1)}, 2510, 0},
      {"CCam33_GeneralBlackDlg", "family33", 4, {Select(2460, 1)}, 2460, 0},
      {"CCam33_GeneralBlackDlg", "family33", 4, {Check(2510, true), Select(2393, 1)}, 2510, 0},
      {"CCam47_GeneralBlackDlg", "family47", 3, {Select(2798, 2)}, 2798, 0},
      {"CCam47_GeneralBlackDlg", "family47", 3, {Select(2810, 3)}, 2810, 0},
      // The line-scan General pages' gains, exposure ids and double exposure.
      {"CCam36_GeneralDlg", "family35", 11, {Select(1651, 3)}, 1651, 1},
      {"CCam38_GeneralDlg", "family35", 21, {Select(1651, 4)}, 1651, 1},
      {"CCam41_GeneralDlg", "family35", 23, {Select(1651, 0)}, 1651, 1},
      {"CCam42_GeneralDlg", "family35", 24, {Check(1642, true)}, 1642, 0},
      {"CCam40_GeneralDlg", "family35", 23, {Check(1726, true)}, 1726, 0},
      {"CCam40_GeneralDlg", "family35", 23, {Check(1230, true), Select(1648, 1)}, 1230, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pageClass) + " " + std::to_string(c.id));
    // The keys cover the commands used in the whole table. The file name contains the family but
    // not the page, so cases of one family write the same content to the same path again.
    const std::string file =
        TypeFileKeeping(c.family, {"ANGN", "AREA", "BINN", "MLGN", "SROI", "CLNK", "EPID", "MEXP"},
                        std::string("listing_wins_") + c.family + ".ini");
    OpenPage open(c.pageClass, file, c.cameraType);
    ASSERT_NE(open.page, nullptr);
    for (const Step& s : c.steps) Perform(open.host, *open.page, s);
    CWnd* control = open.page->GetDlgItem(static_cast<int>(c.id));
    // A first step of the Select kind means that id is a combo box and its index is compared.
    // Otherwise it is a button, and the expected 0 or 1 is compared with its check state.
    if (c.steps.front().act == Act::Select)
      EXPECT_EQ(static_cast<CComboBox*>(control)->GetCurSel(), c.shown);
    else
      EXPECT_EQ(open.page->IsDlgButtonChecked(static_cast<int>(c.id)), static_cast<UINT>(c.shown));
  }
}

// The two models differ in the length of the gain list, four entries against eight, while the rest
// of the listing is the same. The listed rate selects entry 1 of the baud list and is also handed
// to the host as 9600.
TEST_F(LineScanIII, TheTdiGainListAndRateFollowTheListingAndModel) {
  for (const auto& [model, gains] : {std::pair<const char*, int>{"WQF3KCL-69KS", 4}, {"WQF3KCL-49KS", 8}}) {
    OpenPage open("CCam47_GeneralBlackDlg", "family47", 3, 0, model);
    ASSERT_NE(open.page, nullptr);
    EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(2798))->GetCount(), gains) << model;
    EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(2820))->GetCurSel(), 1);
    EXPECT_EQ(open.host.baudRate, 9600);
  }
}

// Tells which actions restore an unapplied edit. Checking 2791 sends its command and leaves the
// typed 77, whereas the calibrations first put the edit back to 0 and then send ffcl=1 and dscl,
// so they never start beside a value that looks applied. Entering the gain edit also restores the
// contrast. Gains are held to 0.01 .. 8, and 9 goes out as 8.000.
const PageCases kFfcPage = {
    "CCam47_FFCBlackDlg",
    "family47",
    {
        {"listing shown", 3, 0, {}, {"list"}, {{2792, "1"}, {2795, "0"}, {2798, "0"}}, {2788, 2785}, {2791}},
        {"switches send no put-back", 3, 0, {Type(2798, "77"), Check(2791, true)}, {"list", "dsnu=1"},
         {{2798, "77"}}, {2791}},
        {"calibrations put the edits back first", 3, 0, {Type(2798, "77"), Click(2787), Click(2801)},
         {"list", "ffcl=1", "dscl"}, {{2798, "0"}}},
        {"the gain spin stops at 0.01", 3, 0, {Type(2792, "0.01"), Spin(2793, -1)}, {"list"}, {{2792, "0.01"}}},
        {"a gain of 9 is sent as DIGN=8.000", 3, 0, {Type(2792, "9"), Enter(2792)}, {"list", "DIGN=8.000"},
         {{2792, "8"}}},
        {"an unapplied contrast goes back when the gain is entered", 3, 0, {Type(2798, "300"), Type(2792, "2")},
         {"list"}, {{2798, "0"}}},
        {"data mode", 3, 0, {Click(2790)}, {"list", "dmod=2"}, {}, {2790}, {2788}},
    }};
// The table is a single PageCases value and not an array, so it is passed by Values; ValuesIn
// would need a range.
INSTANTIATE_TEST_SUITE_P(TdiFfc, LineScanIII, ::testing::Values(kFfcPage),
                         [](const auto& info) { return info.param.pageClass; });

// The flat-field points: read from the camera, written back around the
// correction, imported and exported as CSV files.
class TdiFfcPoints : public PageTest {
 protected:
  // Hides the step builder of the same name inside these tests. This one sends the click to the
  // page at once, while the other returns a step for Perform.
  void Click(unsigned id) { Command(open.page, id, BN_CLICKED); }
  // Built anew for each test before its body runs, so no points, log entries or messages carry
  // over. The opening listing is already in the log, which is why most tests call ForgetLog before
  // the part they check.
  OpenPage open{"CCam47_FFCBlackDlg", "family47", 3};
  // The environment variable must be set before the tests run, as a std::string cannot be made
  // from the null pointer that getenv returns for an unset name.
  const std::string dir = std::getenv("VORN_BINARY_DIR");
};

// The points held by the page cannot be seen directly, so the test exports them and reads the file
// back with the same CSV class. The two points are all that is kept of the answer to rffp, and the
// log shows that the export itself sends no command.
TEST_F(TdiFfcPoints, ReadKeepsTheLinesOfOneComma) {
  ASSERT_NE(open.page, nullptr);
  Click(2783);
  open.host.chosenFile = dir + "/tdi_points.csv";
  Click(2782);  // export what was read
  std::vector<CsvPoint> points;
  ASSERT_TRUE(CCsvFile(open.host.chosenFile).ReadPoints(&points).ok);
  EXPECT_EQ(points, (std::vector<CsvPoint>{{0, 0}, {4095, 4095}}));
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"list", "rffp"}));
}

// The points come from the camera first, so the write has something to send. Its order matters:
// correction off, the points in their sequence, correction on. Both the log and the table stored
// in the simulated camera are checked, since a command may be logged without having been stored.
TEST_F(TdiFfcPoints, WriteTurnsTheCorrectionOffAndOnAgain) {
  ASSERT_NE(open.page, nullptr);
  Click(2783);
  open.host.ForgetLog();
  Click(2784);
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"ffcr=0", "wffp=0,0", "wffp=4095,4095", "ffcr=1"}));
  EXPECT_EQ(open.host.Camera().TableRows("wffp"), (std::vector<std::string>{"0,0", "4095,4095"}));
  // The progress is the index of the last point and not the count: two points end at 1.
  EXPECT_EQ(open.host.transferDone, 1);  // the bar stands at the last point's index
  EXPECT_FALSE(open.host.inTransfer);
  EXPECT_TRUE(open.page->IsDlgButtonChecked(2785));
}

// Takes three points from a file and goes through the three answers to a failed point. Skipping
// one or all of them ends with the correction on again, while stopping leaves it off, so a
// half-written table is not put to use.
TEST_F(TdiFfcPoints, SkippedPointsTurnTheCorrectionOnAgain) {
  ASSERT_NE(open.page, nullptr);
  open.host.chosenFile = dir + "/tdi_three_points.csv";
  ASSERT_TRUE(CCsvFile(open.host.chosenFile).WritePoints({{1, 1}, {2, 2}, {3, 3}}, 3).ok);
  Click(2781);
  EXPECT_EQ(open.host.information.back(), "Read FFC Data Success");
  sim::CommandCamera::Switches sw;
  // The refusals name two exact commands and let the third point through, so the log can show that
  // writing goes on after failures.
  sw.refuse = {"WFFP=1,1", "WFFP=2,2"};
  open.host.Camera().SetSwitches(sw);
  // One answer is provided for two failures. The second must not ask again, which the single entry
  // in prompts confirms; all three points are still sent.
  open.host.failureAnswers = {1};  // Skip All: the second failure asks nothing
  open.host.ForgetLog();
  Click(2784);
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"ffcr=0", "wffp=1,1", "wffp=2,2", "wffp=3,3", "ffcr=1"}));
  EXPECT_EQ(open.host.prompts, (std::vector<std::string>{"Write FFC Data (1,1) Error!"}));
  EXPECT_TRUE(open.page->IsDlgButtonChecked(2785));
  // The newest message is still the one of the import, which is how the absence of a closing
  // message is seen.
  EXPECT_EQ(open.host.information.back(), "Read FFC Data Success");  // no closing message
  EXPECT_EQ(open.host.transferRuns, 1);
  EXPECT_FALSE(open.host.inTransfer);
  // A skipped last point moves the bar on too: to the share before it.
  sw.refuse = {"WFFP=3,3"};
  open.host.Camera().SetSwitches(sw);
  open.host.prompts.clear();
  open.host.failureAnswers = {0};
  Click(2784);
  // The index of the third and last point is 2, and the bar reaches it although that point was
  // refused and skipped.
  EXPECT_EQ(open.host.transferDone, 2);
  // Stop at a failed point: the correction stays off.
  sw.refuse = {"WFFP=1,1", "WFFP=2,2"};
  open.host.Camera().SetSwitches(sw);
  open.host.prompts.clear();
  // The answer 2 stops the transfer at the first point. The log then holds neither the remaining
  // points nor the ffcr=1 that normally closes the write, and the switch on the page shows the
  // correction as off.
  open.host.failureAnswers = {2};
  open.host.ForgetLog();
  Click(2784);
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"ffcr=0", "wffp=1,1"}));
  EXPECT_FALSE(open.page->IsDlgButtonChecked(2785));
}

// A Cancel pressed while the correction was switched off writes no point,
// and the correction stays off.
TEST_F(TdiFfcPoints, ACancelBeforeTheFirstPointWritesNone) {
  ASSERT_NE(open.page, nullptr);
  open.host.chosenFile = dir + "/tdi_cancelled_points.csv";
  ASSERT_TRUE(CCsvFile(open.host.chosenFile).WritePoints({{1, 1}, {2, 2}}, 2).ok);
  Click(2781);
  open.host.cancelled = true;
  open.host.ForgetLog();
  Click(2784);
  EXPECT_EQ(open.host.Log(), std::vector<std::string>{"ffcr=0"});
  EXPECT_FALSE(open.page->IsDlgButtonChecked(2785));
  EXPECT_FALSE(open.host.inTransfer);
}

// Separates three outcomes of choosing a file: it can be read but holds no point, it cannot be
// read, or it cannot be written. With no points both the write and the export stop with a message
// before a command is sent or a file is made.
TEST_F(TdiFfcPoints, EmptyListsAndBadFilesSendNothing) {
  ASSERT_NE(open.page, nullptr);
  // A file of no points is reported as empty, one that cannot be read as such.
  open.host.chosenFile = dir + "/tdi_import.csv";
  FILE* f = std::fopen(open.host.chosenFile.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The header and the row "12,x" give no point, as neither holds two numbers. Reading still
  // succeeds, so the success message does not mean that the page has points to write.
  std::fputs("input,output\n12,x\n", f);
  std::fclose(f);
  Click(2781);
  EXPECT_EQ(open.host.information.back(), "Read FFC Data Success");  // and no points
  // The folder does not exist, so the file cannot be opened. The path stays chosen for the rest of
  // the test and later makes the export fail as well.
  open.host.chosenFile = dir + "/no such folder/points.csv";
  Click(2781);
  EXPECT_EQ(open.host.information.back(), "File format error, please select");
  open.host.information.clear();
  open.host.ForgetLog();
  // The write and the export are both tried without points, which is why the same message is
  // expected twice and the log must stay empty.
  Click(2784);
  Click(2782);
  EXPECT_EQ(open.host.information, (std::vector<std::string>{"No FFC Data", "No FFC Data"}));
  EXPECT_TRUE(open.host.Log().empty());
  // An export the file system refuses shows nothing.
  Click(2783);
  // Points have been read from the camera just before, so the export passes the test for an empty
  // list and really tries to write to the missing folder.
  open.host.information.clear();
  Click(2782);
  EXPECT_TRUE(open.host.information.empty());
}

// The waits the pages give their commands, the listings after them and the
// queries those listings bring.
TEST(LineScanWaits, EachControlWaitsAsLongAsItsCommandTakes) {
  // These tests are plain TESTs without the PageTest fixture, so they prepare the pages themselves
  // before opening one.
  PreparePages();
  // Extends an expected sequence by the queries that follow a listing, in the given order and with
  // a wait of 1000 each. Both vectors are taken by value, so the lambda can append to its copy and
  // return it.
  auto queried = [](std::vector<Sent> sent, std::vector<std::string> keys) {
    for (const std::string& key : keys) sent.push_back({"query " + key, 1000});
    return sent;
  };
  // A row names the control by its label, then gives the steps and the commands they must send.
  // Listings appear as entries with their own wait, 3000, 5000 or 10000, and a row without one
  // also states that the change asks for no listing. Rows with two or three controls expect their
  // commands in the order of the steps.
  RunWaitCases({
      {"CCam47_AdvancedDlg", "family47", 3, "Sync Mode:, Polarity:", {Select(2764, 1), Select(2774, 1)},
       {{"fsyn=1", 5000}, {"ftpr=1", 5000}}},
      {"CCam48_AdvancedDlg", "family47", 3, "Line Selection", {Model("WQF640CL-49KS2"), Select(2836, 1)},
       {{"lmod=1", 5000}}},
      {"CCam47_FFCBlackDlg", "family47", 3, "Init, Calibrate", {Click(2786), Click(2787)},
       {{"ffcl=0", 4000}, {"ffcl=1", 60000}}},
      {"CCam47_FFCBlackDlg", "family47", 3, "Start, Reset", {Click(2801), Click(2802)},
       {{"dscl", 4000}, {"dscr", 4000}}},
      {"CCam47_FFCBlackDlg", "family47", 3, "Read from Camera", {Click(2783)}, {{"rffp", 200000}}},
      {"CCam47_FFCBlackDlg", "family47", 3, "Flat Field Correction", {Check(2785, false)}, {{"ffcr=0", 2000}}},
      {"CCam31_GeneralBlackDlg", "family31", 10, "ROI start", {Type(2398, "16"), Click(2400)},
       {{"roix=16", 10000}, {"list", 3000}}},
      {"CCam31_GeneralBlackDlg", "family31", 10, "Data Format:", {Select(2406, 2)}, {{"bits=12", 20000}, {"list", 5000}}},
      {"CCam31_GeneralBlackDlg", "family31", 10, "Tap Number:", {Select(2405, 3)}, {{"clnk=10", 2000}, {"list", 5000}}},
      {"CCam31_GeneralBlackDlg", "family31", 10, "Area", {Check(2511, true)}, {{"area=1", 2000}, {"list", 3000}}},
      {"CCam32_GeneralBlackDlg", "family33", 4, "PGA Gain:", {Click(2392)}, {{"pagn=2", 60000}}},
      {"CCam32_GeneralBlackDlg", "family33", 4, "ROI start", {Type(2398, "64"), Click(2400)}, {{"rics=64", 10000}}},
      {"CCam32_GeneralBlackDlg", "family33", 4, "ROI", {Check(2510, false)}, {{"sroi=0", 2000}, {"list", 3000}}},
      {"CCam47_GeneralBlackDlg", "family47", 3, "BaudRate:", {Select(2820, 6)}, {{"BAUD=115200", 1000}, {"list", 5000}}},
      {"CCam31_AdvancedDlg", "family31", 10, "Sync Mode:, Source:", {Select(2409, 1), Select(2856, 3)},
       {{"sync=1", 5000}, {"imcs=3", 5000}}},
      {"CCam31_AdvancedDlg", "family31", 10, "Line Trigger Source:, Polarity:", {Select(1623, 1), Select(1624, 1)},
       {{"ftsc=1", 5000}, {"ftpr=1", 5000}}},
      {"CCam31_AdvancedDlg", "family31", 10, "Line Period:", {Type(2410, "12.345"), Click(2412)},
       {{"tprd=12.35", 2000}}},
      {"CCam33_AdvancedDlg", "family33", 4, "Linerate(Hz):", {Type(2848, "5000"), Click(2850)},
       {{"lrps=5000.0", 2000}, {"list", 5000}}},
      {"CCam31_FfcBlackDlg", "family31", 10, "Correction:, Init", {Click(2422), Click(2433)},
       {{"ffcr=0", 2000}, {"FFCL=0", 15000}}},
      {"CCam33_FfcBlackDlg", "family33", 4, "Correction:, Init", {Click(2422), Click(2433)},
       {{"ffcr=0", 10000}, {"FFCL=0", 60000}}},
      {"CCam31_FfcBlackDlg", "family31", 10, "Exec", {Click(2434)}, {{"FFCL=1", 15000, 10}}},
      {"CCam31_FfcBlackDlg", "family31", 10, "Dark correction Init, Exec", {Click(2442), Click(2443)},
       {{"DRCL=0", 15000}, {"DRCL=1", 15000}}},
      {"CCam33_FfcBlackDlg", "family33", 4, "Calibration mode, Data Mode:", {Click(2428), Select(2435, 1)},
       {{"ffcm=0", 5000}, {"dmod=1", 5000}}},
      {"CCam33_FfcBlackDlg", "family33", 4, "BaudRate:", {Select(2408, 6)}, {{"BAUD=460800", 1000}, {"list", 5000}}},
      {"CCam33_GeneralDlg", "family33", 4, "PGA Gain:", {Click(2391)}, {{"pagn=1", 60000}}},
      {"CCam33_GeneralDlg", "family33", 4, "ROI start", {Type(2398, "64"), Click(2400)}, {{"rics=64", 10000}}},
      {"CCam33_GeneralDlg", "family33", 4, "Data Format:", {Select(2406, 1)}, {{"bits=10", 20000}, {"list", 5000}}},
      {"CCam33_GeneralDlg", "family33", 4, "ROI", {Check(2510, false)}, {{"sroi=0", 2000}, {"list", 3000}}},
      {"CCam33_FfcDlg", "family33", 5, "Correction:, Calibration reference mode", {Click(2422), Click(2428)},
       {{"ffcr=0", 10000}, {"ffcm=0", 5000}}},
      {"CCam33_FfcDlg", "family33", 5, "Init, Exec", {Click(2433), Click(2434)},
       {{"FFCL=0", 60000}, {"FFCL=1", 15000, 10}}},
      {"CCam33_FfcDlg", "family33", 5, "Data mode", {Select(2435, 2)}, {{"dmod=2", 5000}}},
      {"CCam33_WhiteBalanceDlg", "family33", 5, "Correction list", {Select(2851, 0)}, {{"wbcr=0", 5000}}},
      {"CCam33_WhiteBalanceDlg", "family33", 5, "Init, Exec", {Click(2446), Click(2447)},
       {{"wbcl=0", 15000}, {"list", 10000}, {"wbcl=1", 15000}, {"list", 10000}}},
      {"CCam35_AdvancedDlg", "family35", 21, "ROI", {Check(1668, false)}, {{"sroi=0", 2000}}},
      {"CCam35_AdvancedDlg", "family35", 21, "ROI Start:", {Type(1664, "64"), Click(1720)}, {{"rics=64", 10000}}},
      {"CCam35_AdvancedDlg", "family35", 21, "Horizontal Binning Mode:", {Click(2382)},
       {{"binn=1", 6000}, {"list", 5000}}},
      {"CCam35_AdvancedDlg", "family35", 21, "Horizontal Scan Direction:", {Click(1661)}, {{"hdir=1", 5000}}},
      {"CCam35_AdvancedDlg", "family35", 21, "High Speed Mode:", {Click(1057)}, {{"hmod=1", 12000}, {"list", 5000}}},
      {"CCam35_AdvancedDlg", "family35", 21, "User Defined ID:", {Type(1009, "Line 7"), Click(1023)},
       {{"URID=Line 7", 5000}}},
      {"CCam34_AdvancedDlg", "family35", 11, "High Speed Mode:", {Click(2623)}, {{"hmod=1", 12000}, {"list", 5000}}},
      {"CCam40_AdvancedDlg", "family35", 23, "Horizontal Binning Mode:", {Click(2382)},
       {{"binn=1", 6000}, {"list", 5000}}},
      {"CCam44_AdvancedDlg", "family35", 18, "Horizontal Binning Mode:", {Click(2382)}, {{"binn=1", 2000}}},
      {"CCam36_AdvancedDlg", "family35", 19, "High Speed Mode:", {Click(2623)}, {{"hmod=1", 12000}, {"list", 5000}}},
      {"CCam37_AdvancedDlg", "family35", 21, "Line Mode:", {Select(1984, 1)}, {{"lmod=2", 8000}}},
      {"CCam37_AdvancedDlg", "family35", 21, "TDI factor", {Type(1670, "1.5"), Click(1721)},
       {{"spap=1.500", 2000}, {"list", 5000}}},
      {"CCam36_FFCDlg", "family35", 19, "Correction:, Data Mode:", {Click(2223), Click(2220)},
       {{"ffcr=0", 8000}, {"dmod=1", 60000}}},
      {"CCam36_FFCDlg", "family35", 19, "Init", {Click(2234)}, {{"ffcl=3,0", 240000}}},
      {"CCam45_FFCDlg", "family35", 17, "Correction:, Data Mode:, Init", {Click(2223), Click(2220), Click(2234)},
       {{"ffcr=0", 2000}, {"dmod=1", 2000}, {"ffcl=3,0", 60000}}},
      {"CCam38_FFCDlg", "family35", 21, "Correction:, Data Mode:, Exec", {Click(2223), Click(2220), Click(2235)},
       {{"ffcr=0", 8000}, {"dmod=1", 5000}, {"FFCL=7,1", 120000}}},
      {"CCam44_FFCDlg", "family35", 18, "Correction:, Data Mode:, Exec", {Click(2223), Click(2220), Click(2235)},
       {{"ffcr=0", 2000}, {"dmod=1", 2000}, {"FFCL=7,1", 60000}}},
      {"CCam38_GeneralDlg", "family35", 21, "R:", {Type(2644, "1000"), Click(2645)}, {{"WBPR=1000", 5000}}},
      {"CCam38_GeneralDlg", "family35", 21, "Init", {Click(2653)}, {{"WBCL=0", 60000}, {"list", 5000}}},
      {"CCam44_GeneralDlg", "family35", 18, "Exec", {Click(2654)}, {{"WBCL=1", 10000}, {"list", 5000}}},
      {"CCam38_GeneralDlg", "family35", 21, "WB Correction:, Mode:", {Click(2655), Select(1648, 1)},
       {{"wbcr=0", 5000}, {"clnk=1", 5000}}},
      {"CCam38_GeneralDlg", "family35", 21, "Black Level:", {Type(2735, "10"), Click(2737)}, {{"doff=10", 5000}}},
      {"CCam38_GeneralDlg", "family35", 21, "Analog Gain:", {Select(1651, 1)}, {{"angn=2", 8000}, {"list", 5000}}},
      {"CCam38_GeneralDlg", "family35", 21, "Sync Mode:", {Click(1634)}, {{"sync=1", 2000}}},
      {"CCam36_GeneralDlg", "family35", 11, "Analog Gain:", {Select(1651, 1)}, {{"angn=2", 30000}, {"list", 5000}}},
      {"CCam40_GeneralDlg", "family35", 23, "Exposure Id:", {Click(1726)},
       queried({{"epid=1", 6000}, {"list", 5000}}, {"epid", "texp", "tprd", "lrps"})},
      {"CCam42_GeneralDlg", "family35", 24, "Analog Gain: x2", {Click(1643)},
       queried({{"angn=2", 8000}, {"list", 5000}}, {"epid", "tprd", "texp", "lrps"})},
      {"CCam38_CorrectionDlg", "family35", 21, "TDI Coarse:", {Select(1984, 1)}, {{"zmod=2", 5000}, {"list", 5000}}},
  });
}

}  // namespace
}  // namespace sensorpanel::test

namespace sensorpanel::test {
namespace {

// The ROI ranges before the first listing: family 41 has its 16384 pixels
// from the start, family 40 the 8192 of its table; both relabel their line
// modes for the language.
TEST(Family40And41, RangesBeforeTheListingAndLineModeLabels) {
  PreparePages();
  const struct {
    const char* pageClass;
    int width;
  } cases[] = {{"CCam41_AdvancedDlg", 16384}, {"CCam40_AdvancedDlg", 8192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageClass);
    // The last argument leaves out the opening listing, so the page still has the ranges it was
    // created with.
    OpenPage open(c.pageClass, "family35", 23, 0, "", false);
    ASSERT_NE(open.page, nullptr);
    EXPECT_EQ(open.page->SpinRange("ricc").upper, c.width);
    EXPECT_EQ(open.page->SpinRange("rics").upper, c.width - 128);
    // The language is changed while no listing has arrived yet, so the labels must come from the
    // page itself and not from camera values.
    open.host.language = 0;
    open.page->ApplyLanguageFont();
    EXPECT_EQ(Text(open.page, 2618), "两线求均值");
    EXPECT_EQ(Text(open.page, 1676), "两线求和");
    open.host.ReadListing();
    // After the listing both pages have the same width; for family 40 this is the change from 8192
    // to 16384, which must not depend on the language switch made before.
    EXPECT_EQ(open.page->SpinRange("ricc").upper, 16384);
  }
}

// A gamma the camera lists with three decimals comes back with all three when
// an unapplied edit is put back.
TEST(LineScanGamma, AnUnappliedGammaIsPutBackWithThreeDecimals) {
  PreparePages();
  const struct {
    const char* pageClass;
    int type;
    unsigned other;  // another edit of the page
  } cases[] = {{"CCam36_FFCDlg", 19, 2207}, {"CCam38_ColorClbDlg", 21, 1006}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageClass);
    OpenPage open(c.pageClass, "family35", c.type, 0, "", false);
    ASSERT_NE(open.page, nullptr);
    // The value is given to the camera first and listed afterwards, which makes 1.234 the applied
    // value that the later put-back has to restore.
    ASSERT_TRUE(open.host.SendCommand("gama=1.234", 2000, 1));
    open.host.ReadListing();
    Perform(open.host, *open.page, Type(2827, "5"));
    // The text typed here does not matter. Entering the other edit is what makes the page drop the
    // unapplied 5 in the gamma edit.
    Perform(open.host, *open.page, Type(c.other, "1"));  // the gamma edit's text is put back
    EXPECT_EQ(Text(open.page, 2827), "1.234");
  }
}

// A listed gamma or flat-field gain shows in the data exchange's own form:
// 0.455, not 0.46; 1.2345, not 1.235.
TEST(LineScanGamma, AListedGammaShowsAllItsDecimals) {
  PreparePages();
  const struct {
    const char* pageClass;
    int type;
    const char* command;
    unsigned edit;
    const char* shown;
  } cases[] = {{"CCam36_FFCDlg", 19, "gama=0.455", 2827, "0.455"},
               {"CCam38_ColorClbDlg", 21, "gama=0.455", 2827, "0.455"},
               {"CCam36_FFCDlg", 19, "dign=1.2345", 2236, "1.2345"},
               {"CCam38_FFCDlg", 21, "dign=1.2345", 2236, "1.2345"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pageClass) + " " + c.command);
    OpenPage open(c.pageClass, "family35", c.type, 0, "", false);
    ASSERT_NE(open.page, nullptr);
    ASSERT_TRUE(open.host.SendCommand(c.command, 2000, 1));
    open.host.ReadListing();
    EXPECT_EQ(Text(open.page, c.edit), c.shown);
  }
}

// The flat-field pages of families 31, 36 and 38 leave their reference level
// and low-pass width enabled until a listing names the keys that rule them;
// a listed reference mode of 0 then disables the level.
TEST(LineScanFlatField, ControlsStayEnabledUntilTheListingRulesThem) {
  PreparePages();
  const struct {
    const char *pageClass, *file;
    int type;
    unsigned reference, lowPassWidth;
  } cases[] = {{"CCam31_FfcBlackDlg", "family31", 10, 2430, 2425},
               {"CCam36_FFCDlg", "family35", 19, 2231, 2226},
               {"CCam38_FFCDlg", "family35", 21, 2632, 2226}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageClass);
    OpenPage open(c.pageClass, c.file, c.type, 0, "", false);
    ASSERT_NE(open.page, nullptr);
    EXPECT_TRUE(open.page->GetDlgItem(static_cast<int>(c.reference))->IsWindowEnabled());
    EXPECT_TRUE(open.page->GetDlgItem(static_cast<int>(c.lowPassWidth))->IsWindowEnabled());
    // Sets the mode to 0 in the simulated camera, so that the listing read next surely carries a
    // value that rules the reference level, whatever the type file lists by itself.
    ASSERT_TRUE(open.host.SendCommand("ffcm=0", 2000, 1));
    open.host.ReadListing();
    EXPECT_FALSE(open.page->GetDlgItem(static_cast<int>(c.reference))->IsWindowEnabled());
  }
}

}  // namespace
}  // namespace sensorpanel::test
