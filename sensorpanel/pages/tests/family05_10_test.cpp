// The line-scan pages of families 05, 06, 07, 09 and 10 on a simulated camera
// of their family; the flat-field page's tables from raw images and CSV files
// sent to the camera and read back from it.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <csv_file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "page_fixture.h"
#include "pages_family05_10.h"
#include "raw_flat_field.h"

namespace sensorpanel::test {
namespace {

class LineScanI : public PageTest {};
TEST_P(LineScanI, Cases) {
  // The scan direction is a global that the View pages change, from the listing as well as from a
  // click, so a case must not inherit it from the one before.
  g_nHorizontalScanDir = 0;
  RunPageCases(GetParam());
}

// The message a family 07 exposure conflict has to report. It is compared as a whole, so the line
// break, the tabs and the double space belong to the expectation.
const std::string kExposureConflict =
    "PleasePlease check: Line Period settings.\n\t\t\t\t\t\t\t  Note: Exposure Time should be at least 4us Less "
    "than Line Period.";

// A case gives the camera type and the steps, then the commands expected in order, edit texts,
// checked and unchecked buttons and list selections. The commands open with the "list" that fills
// the page. Rounding shows in the numbers: on the family 09 View page a region start of 1000
// becomes 992, which is 62 times 16, while family 10 sends 1000 as it is and turns a width of 10
// into 8, so its step is smaller. Steps and clamps meet too: going down from 8 by 16 gives 0, not
// -8.
const PageCases kPages[] = {
    {"CCam09_AdvancedDlg",
     "family09",
     {
         {"listing shown", 30, 0, {}, {"list"}, {{1674, "1"}, {1678, "0"}}, {1693, 1697, 1701}, {1691, 1010}, {},
          {{1712, 1}}},
         {"Camera Link mode 10Tap", 30, 0, {Click(1010)}, {"list", "CLNK=6"}, {}, {1010}, {1693}},
         {"a refused mode springs back", 30, 0, {Refuse("clnk"), Click(1691)}, {"list", "CLNK=0"}, {}, {1693}, {1691}},
         {"digital gain clamped and applied by Enter", 30, 0, {Type(1674, "9"), Enter(1674)}, {"list", "dign=8.000"},
          {{1674, "8"}}},
         {"digital gain spin steps by 0.001", 30, 0, {Spin(1680, 1), Click(1675)}, {"list", "dign=1.001"},
          {{1674, "1.001"}}},
         {"an up step from a gain typed below 0.01 is clamped to 0.01", 30, 0, {Type(1674, "0.005"), Spin(1680, 1)},
          {"list"}, {{1674, "0.01"}}},
         {"a rate the camera takes, then the check listing", 30, 0, {Select(1712, 6)}, {"list", "BAUD=115200", "list"},
          {}, {}, {}, {}, {{1712, 6}}},
         // The page does nothing more: the list keeps the rate the port now takes.
         {"a refused rate adds nothing", 30, 0, {Select(1712, 8)}, {"list", "BAUD=380400"}, {}, {}, {}, {},
          {{1712, 8}}},
         {"a chosen rate leaves a typed gain as typed", 30, 0, {Type(1674, "5"), Refuse("baud"), Select(1712, 6)},
          {"list", "BAUD=115200"}, {{1674, "5"}}},
     }},
    {"CCam10_AdvancedDlg",
     "family10",
     {
         // A listed decimal shows in the data exchange's form, a put-back and a step in the row's.
         {"a listed 10Tap checks no mode", 29, 0, {}, {"list"}, {{1674, "2.5126"}, {1678, "5"}},
          {1700, 1702}, {1691, 1692, 1693, 1694, 1695, 1009}},
         {"a put-back digital gain has three decimals", 29, 0, {Type(1674, "3"), Focus(1678)}, {"list"},
          {{1674, "2.513"}}},
         {"a stepped digital gain has three decimals", 29, 0, {Spin(1680, 1)}, {"list"}, {{1674, "2.514"}}},
         {"digital offset clamped", 29, 0, {Type(1678, "-2000"), Leave(1678), Click(1683)},
          {"list", "dios=-1023"}, {{1678, "-1023"}}},
     }},
    {"CCam09_GeneralDlg",
     "family09",
     {
         {"listing shown", 30, 0, {}, {"list"}, {{1672, "40"}, {1677, "20"}, {1685, "40.2"}, {1687, "30.55"}},
          {1670, 1003}, {1671}, {}, {{1684, 0}}},
         {"type 30 line period floor", 30, 0, {Type(1685, "10"), Leave(1685)}, {"list"}, {{1685, "19.4"}}},
         {"line period ceiling", 30, 0, {Type(1685, "2000000"), Leave(1685)}, {"list"}, {{1685, "1000000"}}},
         {"a down step at the floor stays", 30, 0, {Type(1685, "19.4"), Spin(1689, -1)}, {"list"}, {{1685, "19.4"}}},
         {"an up step at the ceiling stays", 30, 0, {Type(1687, "1000000"), Spin(1690, 1)}, {"list"},
          {{1687, "1000000"}}},
         {"line period with one decimal", 30, 0, {Type(1685, "55.55"), Enter(1685)}, {"list", "TPRD=55.5"},
          {{1685, "55.5"}}},
         {"ADC gain under the listed key", 30, 0, {Type(1672, "200"), Enter(1672)}, {"list", "ADGN=126"},
          {{1672, "126"}}},
         {"trigger source CC3 is the third button", 30, 0, {Click(1004)}, {"list", "TRSC=2"}, {}, {1004}, {1003}},
         {"pre-ADC gain", 30, 0, {Click(1671)}, {"list", "PAGN=1"}, {}, {1671}, {1670}},
         {"sync mode by index", 30, 0, {Select(1684, 5)}, {"list", "sync=5"}, {}, {}, {}, {}, {{1684, 5}}},
         {"a typed offset is put back by a radio", 30, 0, {Type(1677, "999"), Click(1671)}, {"list", "PAGN=1"},
          {{1677, "20"}}},
     }},
    {"CCam10_GeneralDlg",
     "family10",
     {
         {"the camera is asked again after the listing", 29, 0, {}, {"list", "epid", "texp", "tprd"},
          {{1672, "50"}, {1685, "50.5"}, {1687, "25"}}, {1725, 1671, 1004}, {1726}},
         {"a listing with angn only: sent as ANGN", 29, 0, {Type(1672, "55"), Click(1673)},
          {"list", "epid", "texp", "tprd", "ANGN=55"}, {{1672, "55"}}},
         {"type 29 line period floor", 29, 0, {Type(1685, "10"), Leave(1685)}, {"list", "epid", "texp", "tprd"},
          {{1685, "24.1"}}},
         {"exposure id refreshes the listing", 29, 0, {Click(1726)},
          {"list", "epid", "texp", "tprd", "epid=1", "list", "epid", "texp", "tprd"}, {}, {1726}, {1725}},
         {"a refused exposure id stays clicked", 29, 0, {Refuse("epid"), Check(1726, true)},
          {"list", "epid", "texp", "tprd", "epid=1"}, {}, {1726}},
         {"double exposure refreshes the listing", 29, 0, {Check(1231, true)},
          {"list", "epid", "texp", "tprd", "mexp=1", "list", "epid", "texp", "tprd"}, {}, {1231}},
     }},
    {"CCam09_ViewDlg",
     "family09",
     {
         {"listing shown", 30, 0, {}, {"list"}, {{2182, "1024"}, {2185, "8192"}}, {2188, 1704, 1710, 2551}, {1705}},
         {"Enter sends the region start rounded to 16", 30, 0, {Type(2182, "1000"), Enter(2182)},
          {"list", "a1cs=992"}, {{2182, "992"}}},
         {"leaving the width rounds and sends nothing", 30, 0, {Type(2185, "10"), Leave(2185)}, {"list"},
          {{2185, "16"}}},
         {"Set rounds before it sends", 30, 0, {Type(2185, "100"), Click(2187)}, {"list", "a1cc=96"},
          {{2185, "96"}}},
         {"a down step at 8 gives 0", 30, 0, {Type(2182, "8"), Spin(2183, -1)}, {"list"}, {{2182, "0"}}},
         {"an up step goes by 16", 30, 0, {Spin(2183, 1)}, {"list"}, {{2182, "1040"}}},
         {"scan direction", 30, 0, {Click(1705)}, {"list", "HDIR=1"}, {}, {1705}, {1704}},
         {"binning asks for the listing", 30, 0, {Click(1711)}, {"list", "BINN=1", "list"}, {}, {1711}, {1710}},
         {"hidden vertical binning still sends 3 for 1x4", 30, 0, {Click(1036)}, {"list", "VBIN=3"}, {}, {1036}},
         {"a refused ROI box goes back", 30, 0, {Refuse("saoi"), Check(2188, false)}, {"list", "saoi=0"}, {}, {2188}},
     }},
    {"CCam10_ViewDlg",
     "family10",
     {
         {"a listed vbin 3 checks 1x4", 29, 0, {}, {"list"}, {{2182, "8"}, {2185, "4000"}}, {1036, 1705, 1711},
          {2188}},
         {"Enter sends 1000 as it is", 29, 0, {Type(2182, "1000"), Enter(2182)}, {"list", "a1cs=1000"}},
         {"width 10 gives 8", 29, 0, {Type(2185, "10"), Leave(2185)}, {"list"}, {{2185, "8"}}},
         {"a down step at 8 gives 0", 29, 0, {Spin(2183, -1)}, {"list"}, {{2182, "0"}}},
     }},
    {"CCam10_FFCDlg",
     "family10",
     {
         {"ffcr wins over prnu", 29, 0, {}, {"list"}, {{2193, "1"}, {2198, "512"}, {2245, "1024"}, {2242, "32"}},
          {2191, 2204, 2196}, {2190, 2192}},
         {"region offset rounded and clamped", 29, 0, {Type(2242, "1000"), Leave(2242)}, {"list"}, {{2242, "992"}}},
         {"region offset beyond its range", 29, 0, {Type(2242, "20000"), Leave(2242)}, {"list"}, {{2242, "16368"}}},
         {"region width below 16 is 16", 29, 0, {Type(2245, "10"), Enter(2245)}, {"list", "ffcw=16"},
          {{2245, "16"}}},
         {"region width beyond its range", 29, 0, {Type(2245, "20000"), Leave(2245)}, {"list"}, {{2245, "16384"}}},
         {"an up step at the last offset stays", 29, 0, {Type(2242, "16368"), Spin(2243, 1)}, {"list"},
          {{2242, "16368"}}},
         {"a step from a typed value lands on a multiple of 16", 29, 0, {Type(2242, "1000"), Spin(2243, 1)},
          {"list"}, {{2242, "1008"}}},
         {"digital gain limits", 29, 0, {Type(1674, "0"), Leave(1674)}, {"list"}, {{1674, "0.01"}}},
         {"a down step from a gain typed above 8 is clamped to 8", 29, 0, {Type(1674, "8.5"), Spin(1680, -1)},
          {"list"}, {{1674, "8"}}},
         {"checking the filter sends the applied width", 29, 0, {Type(2193, "7"), Check(2192, true)},
          {"list", "lpfw=1"}, {{2193, "1"}}, {2192}},
         {"a refused filter goes back", 29, 0, {Refuse("lpfw"), Check(2192, true)}, {"list", "lpfw=1"}, {}, {},
          {2192}},
         {"reference mode", 29, 0, {Click(2197)}, {"list", "ffcm=1"}, {}, {2197}, {2196}},
         {"the camera's own calibration shows nothing", 29, 0, {Click(2202), Click(2206)},
          {"list", "dcal=1", "bcal=1"}},
         {"DREF clamped", 29, 0, {Type(2198, "5000"), Enter(2198)}, {"list", "dref=1023"}},
     }},
    {"CCam10_FFCDlg",
     "family09",
     {
         {"clearing the filter sends 0", 30, 0, {Check(2192, false)}, {"list", "lpfw=0"}, {{2193, "4"}}, {}, {2192}},
     }},
    {"CCam05_FFCDlg",
     "family05",
     {
         {"a camera just opened calibrates every channel", 28, 0, {Click(2201)}, {"list", "FFCL=7,0"}, {},
          {2263, 2264, 2265, 2266}},
         {"R and B give the mask 5", 28, 0, {Check(2265, false), Click(2201), Click(2202)},
          {"list", "FFCL=5,0", "FFCL=5,1"}, {}, {2264, 2266}, {2263, 2265}},
         {"all three checked check RGB", 28, 0, {Check(2265, false), Check(2265, true)}, {"list"}, {}, {2263}},
         {"RGB sets the three", 28, 0, {Check(2263, false), Click(2201)}, {"list", "FFCL=0,0"}, {}, {},
          {2264, 2265, 2266}},
         {"a listed 0 shows width 1", 28, 0, {}, {"list"}, {{2193, "1"}, {1674, "1.5"}}, {2191, 1702}, {2192}},
         {"region start rounded", 28, 0, {Type(2242, "1000"), Leave(2242)}, {"list"}, {{2242, "992"}}},
         {"region width 5 gives 16, 20000 gives 15424", 28, 0,
          {Type(2245, "5"), Leave(2245), Click(2247), Type(2245, "20000"), Leave(2245)},
          {"list", "ffcw=16"}, {{2245, "15424"}}},
         {"an up step at 15408 stays", 28, 0, {Type(2242, "15408"), Spin(2243, 1)}, {"list"}, {{2242, "15408"}}},
         {"a down step at 8 gives 0", 28, 0, {Type(2242, "8"), Spin(2243, -1)}, {"list"}, {{2242, "0"}}},
         {"digital gain 9 by Enter", 28, 0, {Type(1674, "9"), Enter(1674)}, {"list", "dign=8.000"}},
         {"an up step from a gain typed at 0.001 lands on 0.01", 28, 0, {Type(1674, "0.001"), Spin(1680, 1)},
          {"list"}, {{1674, "0.01"}}},
         {"a restored gain shows 1.5", 28, 0, {Type(1674, "3"), Click(2190)}, {"list", "ffcr=0"},
          {{1674, "1.5"}}, {2190}},
         {"denoise clamped", 28, 0, {Type(2260, "20000"), Enter(2260)}, {"list", "anso=13172"}},
     }},
    {"CCam06_FFCDlg",
     "family06",
     {
         {"fixed calibration commands", 27, 0, {Click(2201), Click(2202)}, {"list", "FFCL=0", "FFCL=1"}},
         {"a listed width 7 checks the filter", 27, 0, {}, {"list"}, {{2193, "7"}, {1678, "-12"}}, {2192, 2197}},
     }},
    {"CCam05_GenenralDlg",
     "family05",
     {
         {"listing shown", 28, 0, {}, {"list"}, {{1110, "100"}, {1113, "80"}}, {1101, 1107}, {1116}, {},
          {{1105, 2}, {1106, 1}}},
         {"a down step at 54 stays", 28, 0, {Type(1110, "54"), Spin(1111, -1)}, {"list"}, {{1110, "54"}}},
         {"line period ceiling", 28, 0, {Type(1110, "60000"), Leave(1110)}, {"list"}, {{1110, "50000"}}},
         {"exposure floor", 28, 0, {Type(1113, "0.5"), Leave(1113)}, {"list"}, {{1113, "1"}}},
         {"an up step of 0.001 is sent with three decimals", 28, 0, {Spin(1111, 1), Click(1112)},
          {"list", "tprd=100.001"}, {{1110, "100.001"}}},
         {"a line-period arrow leaves a typed exposure where it is", 28, 0, {Type(1113, "500"), Spin(1111, 1)},
          {"list"}, {{1110, "100.001"}, {1113, "500"}}},
         {"a refused rate stays chosen", 28, 0, {Select(1106, 8)}, {"list", "BAUD=380400"}, {}, {}, {}, {},
          {{1106, 8}}},
         {"pre-ADC gain x3.34", 28, 0, {Click(1104)}, {"list", "pagn=3"}, {}, {1104}, {1101}},
         {"maximum exposure", 28, 0, {Check(1116, true)}, {"list", "tmax=1"}, {}, {1116}},
     }},
    {"CCam06_GenenralDlg",
     "family06",
     {
         {"the lowest line period is 22", 27, 0, {Type(1110, "10"), Leave(1110)}, {"list"}, {{1110, "22"}}, {1116},
          {}, {}, {{1105, 4}}},
         {"Camera Link mode by index", 27, 0, {Select(1105, 6)}, {"list", "clnk=6"}, {}, {}, {}, {}, {{1105, 6}}},
     }},
    {"CCam07_GeneralDlg",
     "family07",
     {
         {"listing shown", 26, 0, {}, {"list"}, {{1121, "64"}, {1129, "20"}, {1132, "30"}, {1135, "1.25"}},
          {1126}, {}, {}, {{1124, 1}, {1125, 1}, {1120, 0}}},
         {"10Tap with 8bit is 4, with 10bit 5", 26, 0, {Select(1125, 0), Select(1124, 2), Select(1125, 1)},
          {"list", "clnk=2", "clnk=4", "clnk=5"}, {}, {}, {}, {}, {{1124, 2}, {1125, 1}}},
         {"a refused format springs back alone", 26, 0, {Refuse("clnk"), Select(1125, 0)}, {"list", "clnk=2"}, {},
          {}, {}, {}, {{1124, 1}, {1125, 1}}},
         {"a conflict on the exposure is reported", 26, 0, {ConflictOn("texp"), Type(1129, "50"), Click(1131)},
          {"list", "texp=50"}, {{1129, "50"}}, {}, {}, {}, {}, "", kExposureConflict},
         {"a plain refusal reports nothing", 26, 0, {Refuse("texp"), Type(1129, "50"), Click(1131)},
          {"list", "texp=50"}},
         // Enter sends the line period as typed; leaving the edit clamps it first.
         {"Enter sends the line period as typed", 26, 0, {Type(1132, "-5"), Enter(1132)}, {"list", "tprd=-5"}},
         {"leaving the line period clamps it", 26, 0, {Type(1132, "-5"), Leave(1132), Click(1134)},
          {"list", "tprd=0"}, {{1132, "0"}}},
         {"digital gain under its upper-case key", 26, 0, {Type(1135, "9"), Enter(1135)}, {"list", "DIGN=8.000"}},
         {"ADC gain clamped", 26, 0, {Type(1121, "10"), Enter(1121)}, {"list", "adgn=40"}, {{1121, "40"}}},
     }},
    {"CCam05_AdvancedDlg",
     "family05",
     {
         {"a gain above the range", 28, 0, {Type(1157, "3000"), Leave(1157)}, {"list"}, {{1157, "2048"}}},
         {"a gain below the range, then put back by another edit", 28, 0,
          {Type(1160, "100"), Leave(1160), Type(1157, "700")}, {"list"}, {{1160, "1024"}, {1157, "700"}}},
         {"a clamped gain sent by Enter", 28, 0, {Type(1163, "100"), Enter(1163)}, {"list", "wbpb=512"},
          {{1163, "512"}}},
         {"Default gives 1024", 28, 0, {Click(1166)}, {"list", "wbcl=0"}, {{1157, "1024"}, {1163, "1024"}}},
         {"an unapplied B is put back when R takes the focus", 28, 0,
          {Click(1166), Type(1163, "900"), Type(1157, "700")}, {"list", "wbcl=0"}, {{1163, "1024"}}},
         {"Auto brings the measured gains by a listing", 28, 0, {Click(1167)}, {"list", "wbcl=1", "list"}},
         {"a refused Enable goes back", 28, 0, {Refuse("wbcr"), Check(1168, false)}, {"list", "wbcr=0"}, {}, {1168}},
     }},
    {"CCam06_AdvancedDlg",
     "family06",
     {
         {"listing shown", 27, 0, {}, {"list"}, {}, {1151, 1152, 1156, 1171, 1173}},
         {"Four Line and Sum", 27, 0, {Click(1172), Click(1174)}, {"list", "tmod=2", "smod=1"}, {}, {1172, 1174}},
         {"a refused choice shows the previous one", 27, 0, {Refuse("tmod"), Click(1170)}, {"list", "tmod=0"}, {},
          {1171}, {1170}},
     }},
    {"CCam07_AdvancedDlg",
     "family07",
     {
         {"Exec against the reference", 26, 0, {Type(1183, "600"), Click(1181)}, {"list", "dref=600", "dcal=2"}},
         {"a refused reference stops the calibration", 26, 0, {Refuse("dref"), Click(1181)}, {"list", "dref=600"}},
         {"without the reference", 26, 0, {Check(1182, false), Click(1181)}, {"list", "dcal=1"}, {}, {}, {1182}},
         {"the reference is sent unclamped; the camera's refusal stops the calibration", 26, 0,
          {Type(1183, "5000"), Click(1181)}, {"list", "dref=5000"}},
         {"Enter in the reference sends nothing", 26, 0, {Type(1183, "700"), Enter(1183)}, {"list"}},
         {"a level left in the edit survives other controls", 26, 0,
          {Type(1183, "700"), Leave(1183), Select(1188, 1), Click(1181)}, {"list", "tmod=1", "dref=700", "dcal=2"}},
         {"Init", 26, 0, {Click(1180)}, {"list", "dcal=0"}},
         {"CC3 control and line mode by index", 26, 0, {Select(1193, 2), Select(1188, 2)},
          {"list", "vext=2", "tmod=2"}, {}, {}, {}, {}, {{1193, 2}, {1188, 2}, {1189, 1}}},
         {"PRNU correction", 26, 0, {Check(1184, false)}, {"list", "prnu=0"}, {}, {}, {1184}},
     }},
};

// The type file is part of the test name because CCam10_FFCDlg stands in the table twice, once on
// family10 and once on family09, and a suite may not hold two tests of one name.
INSTANTIATE_TEST_SUITE_P(LineScan, LineScanI, ::testing::ValuesIn(kPages), [](const auto& info) {
  return info.param.pageClass + "_" + info.param.typeFile;
});

// The waits the pages give their commands, listing refreshes and queries included.
TEST(LineScanIWaits, EachControlWaitsAsLongAsItsCommandTakes) {
  // This test has no fixture whose suite setup could prepare the pages, so it does so itself and
  // also works when it is run alone.
  PreparePages();
  g_nHorizontalScanDir = 0;
  // After a listing the family 10 General page asks the camera for these three values again, in
  // this order, with one second for each.
  const std::vector<Sent> kCam10Queries = {{"query epid", 1000}, {"query texp", 1000}, {"query tprd", 1000}};
  // Builds the expectation for a control of that page that refreshes the listing. The argument is
  // taken by value, so the caller's list is extended as a copy: from {"epid=1", 6000} come five
  // entries, the command, the listing with 5000 and the three queries.
  auto refreshed = [&](std::vector<Sent> sent) {
    sent.push_back({"list", 5000});
    sent.insert(sent.end(), kCam10Queries.begin(), kCam10Queries.end());
    return sent;
  };
  // A row names the control, the steps on it and the commands that follow with their waits in
  // milliseconds; the listing that opens the page is left out. The waits belong to page and
  // command together: the same "list" gets 5000 after a baud rate but 3000 after Auto on the
  // family 05 Advanced page, and "dcal=0" gets 15000 on the family 10 flat-field page but 200000
  // on family 07. Copying a wait from one page to another would therefore break a row.
  RunWaitCases({
      {"CCam09_AdvancedDlg", "family09", 30, "CamLink Mode", {Click(1010)}, {{"CLNK=6", 2000}}},
      {"CCam09_AdvancedDlg", "family09", 30, "Baud Rate:", {Select(1712, 6)}, {{"BAUD=115200", 1000}, {"list", 5000}}},
      {"CCam09_GeneralDlg", "family09", 30, "Pre_ADC Gain:", {Click(1671)}, {{"PAGN=1", 10000}}},
      {"CCam09_GeneralDlg", "family09", 30, "Sync Mode:", {Select(1684, 5)}, {{"sync=5", 5000}}},
      {"CCam09_GeneralDlg", "family09", 30, "Double Exposure (hidden)", {Check(1230, true)}, {{"sxp2=1", 5000}}},
      {"CCam09_GeneralDlg", "family09", 30, "Line Period(us):", {Type(1685, "55.5"), Click(1686)},
       {{"TPRD=55.5", 2000}}},
      {"CCam10_GeneralDlg", "family10", 29, "Exposure Id:", {Click(1726)}, refreshed({{"epid=1", 6000}})},
      {"CCam10_GeneralDlg", "family10", 29, "Double Exposure", {Check(1231, true)}, refreshed({{"mexp=1", 2000}})},
      {"CCam09_ViewDlg", "family09", 30, "ROI Start:", {Type(2182, "1000"), Click(2184)}, {{"a1cs=992", 10000}}},
      {"CCam10_ViewDlg", "family10", 29, "Width:", {Type(2185, "1000"), Enter(2185)}, {{"a1cc=1000", 10000}}},
      {"CCam09_ViewDlg", "family09", 30, "ROI", {Check(2188, false)}, {{"saoi=0", 2000}}},
      {"CCam09_ViewDlg", "family09", 30, "Binning Mode:", {Click(1711)}, {{"BINN=1", 2000}, {"list", 5000}}},
      {"CCam10_FFCDlg", "family10", 29, "Correction:", {Click(2190)}, {{"prnu=0", 2000}}},
      {"CCam10_FFCDlg", "family10", 29, "Calibration Reference Mode:", {Click(2197)}, {{"ffcm=1", 5000}}},
      {"CCam10_FFCDlg", "family10", 29, "FFC Init, Exec", {Click(2201), Click(2202)},
       {{"dcal=0", 15000}, {"dcal=1", 15000}}},
      {"CCam10_FFCDlg", "family10", 29, "FPN Init, Exec", {Click(2205), Click(2206)},
       {{"bcal=0", 15000}, {"bcal=1", 15000}}},
      {"CCam05_FFCDlg", "family05", 28, "Calibration Reference Mode:", {Click(2197)}, {{"ffcm=1", 5000}}},
      {"CCam05_FFCDlg", "family05", 28, "Init", {Click(2201)}, {{"FFCL=7,0", 20000}}},
      {"CCam05_FFCDlg", "family05", 28, "Exec", {Click(2202)}, {{"FFCL=7,1", 30000, 18}}},
      {"CCam05_FFCDlg", "family05", 28, "Denoise:", {Type(2260, "100"), Click(2262)}, {{"anso=100", 2000}}},
      {"CCam06_FFCDlg", "family06", 27, "Init, Exec", {Click(2201), Click(2202)},
       {{"FFCL=0", 30000}, {"FFCL=1", 30000}}},
      {"CCam05_GenenralDlg", "family05", 28, "Pre_ADC Gain:", {Click(1104)}, {{"pagn=3", 5000}}},
      {"CCam05_GenenralDlg", "family05", 28, "Mode:", {Select(1105, 2)}, {{"clnk=2", 5000}}},
      {"CCam05_GenenralDlg", "family05", 28, "Baud Rate:", {Select(1106, 6)},
       {{"BAUD=115200", 1000}, {"list", 5000}}},
      {"CCam05_GenenralDlg", "family05", 28, "Maximum Exposure", {Check(1116, true)}, {{"tmax=1", 2000}}},
      {"CCam07_GeneralDlg", "family07", 26, "Pre_ADC Gain:", {Select(1120, 2)}, {{"pagn=2", 5000}}},
      {"CCam07_GeneralDlg", "family07", 26, "Tap Number:", {Select(1124, 2)}, {{"clnk=5", 2000}}},
      {"CCam07_GeneralDlg", "family07", 26, "Exposure Time(us):", {Type(1129, "50"), Click(1131)},
       {{"texp=50", 2000}}},
      {"CCam05_AdvancedDlg", "family05", 28, "Default", {Click(1166)}, {{"wbcl=0", 20000}}},
      {"CCam05_AdvancedDlg", "family05", 28, "Auto", {Click(1167)}, {{"wbcl=1", 10000}, {"list", 3000}}},
      {"CCam05_AdvancedDlg", "family05", 28, "R:", {Type(1157, "700"), Click(1159)}, {{"wbpr=700", 2000}}},
      {"CCam06_AdvancedDlg", "family06", 27, "TDI Mode:", {Click(1172)}, {{"tmod=2", 2000}}},
      {"CCam07_AdvancedDlg", "family07", 26, "Init", {Click(1180)}, {{"dcal=0", 200000}}},
      {"CCam07_AdvancedDlg", "family07", 26, "Exec with the reference", {Type(1183, "600"), Click(1181)},
       {{"dref=600", 2000}, {"dcal=2", 200000}}},
      {"CCam07_AdvancedDlg", "family07", 26, "Exec without the reference", {Check(1182, false), Click(1181)},
       {{"dcal=1", 200000}}},
      {"CCam07_AdvancedDlg", "family07", 26, "Line Mode:", {Select(1188, 1)}, {{"tmod=1", 2000}}},
      {"CCam07_AdvancedDlg", "family07", 26, "Baud Rate:", {Select(1194, 6)}, {{"BAUD=115200", 1000}, {"list", 5000}}},
  });
}

// ---- The flat-field page's own flows, and page rules beside the cases ----

constexpr int kN = 16384;

// Fixture for the tests that open their pages themselves, mostly several in a row with a camera of
// their own.
class PageRules : public ::testing::Test {
 protected:
  // FlatFieldPage inherits this, and the setup runs once per suite, so PreparePages is called
  // again within one process and has to bear it.
  static void SetUpTestSuite() { PreparePages(); }
};

// The main dialog's raw-layout and region questions, answered by the test.
class CFlatFieldHost : public CTestHost {
 public:
  using CTestHost::CTestHost;
  // Works the height out of the file size, as a user would who knows width and depth. For 4 rows
  // of 16384 columns an 8-bit file has 65536 bytes, and 65536 / 16384 / 1 is 4; a 16-bit file has
  // 131072 bytes, and 131072 / 16384 / 2 is 4 as well. When the page accepts 8 bits only,
  // layoutDepth is ignored.
  bool AskRawLayout(int width, long long size, bool only8Bit, int* height, int* channels, int* depth) override {
    // Kept for the test, which checks that a bright image may have either depth while a dark one
    // is limited to 8 bits.
    asked8Bit = only8Bit;
    *height = static_cast<int>(size / width / (only8Bit ? 1 : layoutDepth / 8));
    *channels = 1;
    *depth = only8Bit ? 8 : layoutDepth;
    return true;
  }
  // The answer is a start and a count, not a start and an end. The defaults 0 and 16384 take in
  // the whole width, which lets the tests compare complete tables.
  bool AskRegion(int, int, int* start, int* count) override {
    *start = regionStart;
    *count = regionCount;
    return true;
  }
  // layoutDepth has to match the file on disk: a 16-bit file described as 8-bit would come out
  // with twice its rows. Import keeps the two in step.
  int layoutDepth = 8, regionStart = 0, regionCount = kN;
  bool asked8Bit = false;
};

// Gives a path in a folder named after the running test, so tests of different names do not
// overwrite each other's files. The folder stays between the cases of a test and between runs, and
// the same name gives the same path again. It can be called only while a test runs, since
// otherwise there is no current test to ask for its name.
std::string Scratch(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::path(std::getenv("VORN_DATA_DIR")) / info->name();
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// Builds an image row by row, column by column within a row, which is the order of the raw file.
// The value comes from a plain function pointer, so a lambda passed here cannot capture anything.
ffc::RawImage Image(int depth, int height, int (*value)(int row, int col)) {
  ffc::RawImage image;
  image.width = kN;
  image.height = height;
  image.depth = depth;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < kN; ++c) {
      const int v = value(r, c);
      image.bytes.push_back(static_cast<uint8_t>(v & 0xFF));
      // The low byte goes first. Vignette at row 0, column 13 gives 141, and four times that is
      // 564 or 0x234, stored as 0x34 and then 0x02. At depth 8 the low byte is all that is kept,
      // so values there have to stay within 255.
      if (depth == 16) image.bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
  return image;
}

// Each call within a test overwrites the same image.raw, so after two imports the file holds the
// second image alone.
std::string WriteRaw(const ffc::RawImage& image) {
  const std::string path = Scratch("image.raw");
  // The stream is a temporary that is closed at the end of this statement, so the bytes are on
  // disk before the path is handed to the page.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
  return path;
}

// Holds one flat-field page with its camera and lets a test open and close it several times. Open
// builds host, tab and page, Import and Press drive the page, and the test then reads the host's
// log, messages and camera tables.
class FlatFieldPage : public PageRules {
 protected:
  // Opens the flat-field page on a fresh camera of the given family. The windows are made from the
  // outside in, since each needs its parent, and the page finds its host as the parent of its
  // parent. The function returns nothing because the ASSERT macros require that.
  void Open(const std::string& family, int type) {
    host_ = std::make_unique<CFlatFieldHost>(TypeFile(family));
    host_->cameraType = type;
    ASSERT_TRUE(host_->Create(400, nullptr));
    tab_ = std::make_unique<CWnd>();
    ASSERT_TRUE(tab_->Create(nullptr, "tab", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 360), host_.get(), 1000));
    // The class is the same whatever the family; only the camera and its listing differ.
    made_ = CreatePage("CCam10_FFCDlg");
    page_ = dynamic_cast<CTablePage*>(made_.get());
    ASSERT_NE(page_, nullptr);
    ASSERT_TRUE(page_->Create(page_->m_nIDTemplate, tab_.get()));
    // The host has to know the page before the listing is read, so that the listing can fill its
    // controls.
    host_->page = page_;
    host_->ReadListing();
    // Drops the opening listing from the log. The logs expected in these tests therefore start
    // with the page's own first command, unlike those in kPages, which start with "list".
    host_->ForgetLog();
  }
  // Closes the page and its camera (the cases of a test open several).
  void Close() {
    // A case may have turned the scan direction round, so the next one starts from 0 again.
    g_nHorizontalScanDir = 0;
    // The windows go before the objects behind them, the page first and the host last. Since the
    // pointers are cleared afterwards, a second call does nothing, which matters because TearDown
    // calls Close again after tests that have already closed their page.
    if (page_) page_->DestroyWindow();
    if (host_) host_->DestroyWindow();
    page_ = nullptr;
    made_.reset();
    tab_.reset();
    host_.reset();
  }
  void TearDown() override { Close(); }
  // The command is handled before this returns, so a test can read the log right after it. On the
  // PRNU row 2248 imports an image and 2249 sends its table; 2250 and 2251 do the same for DSNU.
  // 2252 reads the camera's table into a CSV file and 2253 sends such a file to the camera.
  void Press(unsigned id) { Command(page_, id, BN_CLICKED); }
  // Imports the image on the PRNU (2248) or DSNU (2250) row.
  void Import(unsigned button, const ffc::RawImage& image) {
    // File and depth are set before the button is pressed because the page asks for them while it
    // handles the click.
    host_->chosenFile = WriteRaw(image);
    host_->layoutDepth = image.depth;
    Press(button);
  }
  // Looks for an exact command anywhere in the log. The log is fetched once into a local, so that
  // both iterators belong to the same container.
  bool Logged(const std::string& command) const {
    const auto log = host_->Log();
    return std::find(log.begin(), log.end(), command) != log.end();
  }

  // The members stand in the order host, tab, page, so that without a Close they would still be
  // destroyed from the page outwards. page_ owns nothing and points into made_.
  std::unique_ptr<CFlatFieldHost> host_;
  std::unique_ptr<CWnd> tab_;
  std::unique_ptr<CCameraPage> made_;
  CTablePage* page_ = nullptr;
};

// Levels from 140 to 229, bright enough for a correction without touching 255. Because 7 and 90
// have no common factor, 90 neighbouring columns show 90 different levels, so a table shifted or
// reversed by mistake does not match.
int Vignette(int r, int c) { return 140 + (c * 7 + r) % 90; }
// Levels from 6 to 16, a dark image with an uneven pattern along the columns and between the rows.
int Dark(int r, int c) { return 6 + (c * 5 + r * 3) % 11; }

// PRNU and DSNU tables reach the camera entry for entry, in the order of
// the scan direction, and are stored there.
TEST_F(FlatFieldPage, TablesFromRawImagesFollowTheScanDirection) {
  // Two runs cover both depths and both scan directions, not the four combinations.
  struct {
    int depth, scanDir;
  } cases[] = {{8, 0}, {16, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    Open("family10", 29);
    // Set for each case after Open, as the Close of the case before has put it back to 0.
    g_nHorizontalScanDir = c.scanDir;
    // Four times the vignette gives 560 to 916, which no longer fits into one byte, so the 16-bit
    // run really uses the high byte.
    const ffc::RawImage bright = Image(c.depth, 4, [](int r, int col) { return Vignette(r, col) * 4; });
    const ffc::RawImage image = c.depth == 8 ? Image(8, 4, Vignette) : bright;
    Import(2248, image);
    EXPECT_FALSE(host_->asked8Bit);
    Press(2249);
    ffc::PrnuSettings s;  // as the listing set the page: largest mean, no filter
    // The expected table comes from the same function library as the page's own flat-field code,
    // so this test is about the way to the camera, its order and completeness, and not about the
    // correction formula.
    const ffc::Table want = ffc::ComputePrnu(image, s);
    ASSERT_EQ(want.check, ffc::Check::Ok);
    std::vector<int> got = host_->Camera().StoredTable("seta");
    ASSERT_EQ(got.size(), static_cast<size_t>(kN));
    // The camera keeps its table by its own index. With the scan direction turned, image column 0
    // went to index 16384, the last entry, so the stored table has to be reversed before it can be
    // compared in image order.
    if (c.scanDir) std::reverse(got.begin(), got.end());
    EXPECT_EQ(got, std::vector<int>(want.values.begin(), want.values.end()));
    // The save has to be the last command: it may follow the entries but not stand among them.
    EXPECT_EQ(host_->Log().back(), "sava=1");
    // The transfer goes through the image from column 0 in both directions and only the index
    // changes: it starts at 1 when forward and at 16384 when reversed, and the value is values[0]
    // in both.
    EXPECT_EQ(host_->Log().front(), c.scanDir ? "seta=16384," + std::to_string(want.values[0])
                                              : "seta=1," + std::to_string(want.values[0]));
    // The progress counts the 16384 table entries and leaves out the save that follows them.
    EXPECT_EQ(host_->transferTotal, kN);
    EXPECT_FALSE(host_->inTransfer);

    Import(2250, Image(8, 4, Dark));
    EXPECT_TRUE(host_->asked8Bit);  // a dark image is taken with 8 bits
    Press(2251);
    const ffc::Table offsets = ffc::ComputeDsnu(Image(8, 4, Dark), kN);
    // The dark table lies in the camera under a key of its own, beside the one for "seta", and
    // follows the same index order.
    std::vector<int> stored = host_->Camera().StoredTable("stbu");
    if (c.scanDir) std::reverse(stored.begin(), stored.end());
    EXPECT_EQ(stored, std::vector<int>(offsets.values.begin(), offsets.values.end()));
    // Asked at the end of both transfers, so neither a success nor a step on the way may have
    // shown a message.
    EXPECT_TRUE(host_->information.empty());
    Close();
  }
}

// The image paths are shown, not edited: Enter sends nothing, and leaving
// the box keeps the path of the image that stays loaded.
TEST_F(FlatFieldPage, ImagePathsAreDisplayOnly) {
  Open("family10", 29);
  Import(2248, Image(8, 4, Vignette));
  Import(2250, Image(8, 4, Dark));
  // 1005 shows the path of the PRNU image, 1006 that of the DSNU image.
  for (unsigned id : {1005u, 1006u}) {
    SCOPED_TRACE(id);
    const std::string path = Text(page_, id);
    // Without a path to begin with, the comparison at the end of the loop would hold for two empty
    // texts and prove nothing.
    ASSERT_FALSE(path.empty());
    // The read-only style stops typing but not the focus or the Enter key, which is why both are
    // still tried below.
    EXPECT_TRUE(page_->GetDlgItem(static_cast<int>(id))->GetStyle() & ES_READONLY);
    host_->ForgetLog();
    Perform(*host_, *page_, Enter(id));
    Perform(*host_, *page_, Leave(id));
    // In the edits for values this is the moment when an unapplied text is put back, so a path box
    // treated like them would change here.
    Command(page_, 2190, EN_SETFOCUS);  // another control takes the focus
    EXPECT_TRUE(host_->Log().empty());
    EXPECT_EQ(Text(page_, id), path);
  }
  host_->ReadListing();  // a listing leaves them too
  EXPECT_FALSE(Text(page_, 1005).empty());
  Press(2249);
  // The second import has overwritten image.raw with levels of 6 to 16, darker than the even 20
  // that is refused as too dark in the next test. That the table is still sent and saved shows
  // that the page works on the image it read at the import.
  EXPECT_EQ(host_->Log().back(), "sava=1");
}

TEST_F(FlatFieldPage, ImagesThatCannotBeUsedSendNothing) {
  // An import id of 0 goes with an empty image function: the case then presses the start button
  // without having imported anything. The three images of one even level fail for different
  // reasons, at 100 for too few usable columns, at 20 for darkness and at 255 for saturation.
  struct {
    std::string name;
    unsigned import, start;
    std::function<ffc::RawImage()> image;
    std::string message;
  } cases[] = {
      {"no image", 0, 2249, nullptr, "Please import image！"},
      {"no dark image", 0, 2251, nullptr, "Please import image！"},
      {"too few effective columns", 2248, 2249, [] { return Image(8, 2, [](int, int) { return 100; }); },
       "The number of effective pixels in the image is less than 512！"},
      {"too dark", 2248, 2249, [] { return Image(8, 2, [](int, int) { return 20; }); }, "Image is too dark！"},
      {"saturated", 2248, 2249, [] { return Image(8, 2, [](int, int) { return 255; }); }, "Image is too bright！"},
      // No 8-bit dark image is invalid: its means differ by less than 8192.
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open("family10", 29);
    if (c.image) Import(c.import, c.image());
    Press(c.start);
    // The whole list is compared, so one message and no second one may appear.
    EXPECT_EQ(host_->information, std::vector<std::string>{c.message});
    // The check comes before the transfer: not even a first entry may have reached the camera.
    EXPECT_TRUE(host_->Log().empty());
    Close();
  }
  // A file that cannot be read leaves the row without an image.
  Open("family10", 29);
  // Scratch creates the test's folder but not this path, so "missing" does not exist and the file
  // below it cannot be opened.
  host_->chosenFile = Scratch("missing") + "/none.raw";
  Press(2248);
  Press(2249);
  // The first message comes from the import, the second from the start button, which shows that
  // the failed import left no image behind.
  EXPECT_EQ(host_->information, (std::vector<std::string>{"Failed to read image !", "Please import image！"}));
  EXPECT_EQ(Text(page_, 1005), "");
  Close();
  // A language index other than 0 and 1 gets the English texts.
  Open("family10", 29);
  // Set when the page is already open, so the language has to be looked up when the message is
  // shown, not when the page is made.
  host_->language = 2;
  Press(2249);
  EXPECT_EQ(host_->information, std::vector<std::string>{"Please import image！"});
  Close();
  // A file whose size cannot be told (a pipe, held open here for writing) is
  // unreadable too, not a request for all memory.
  Open("family10", 29);
  const std::string pipe = Scratch("pipe.raw");
  // mkfifo fails if the name is taken, and the folder outlives a run, so a pipe left by an earlier
  // run has to go first.
  std::filesystem::remove(pipe);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Opening a pipe for reading alone waits for a writer. Holding it open for both directions here
  // lets the page open it at once, and as nothing is written, a page that tried to read it would
  // hang instead of reporting a failure.
  const int writer = open(pipe.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  host_->chosenFile = pipe;
  Press(2248);
  // Closed only after the click, since the writer has to be there for as long as the page handles
  // the file.
  close(writer);
  EXPECT_EQ(host_->information, std::vector<std::string>{"Failed to read image !"});
  EXPECT_EQ(Text(page_, 1005), "");
}

// A refused entry stops the transfer without a question; a stopped or
// cancelled transfer is never stored; a cancel says nothing.
TEST_F(FlatFieldPage, UnfinishedTransfersAreNeverSaved) {
  // The refusal case has an answer ready for a question about the failure, and expects no prompt:
  // the answer has to stay unused. The cancel case expects no message either, because the user
  // asked for the stop.
  struct {
    std::string name;
    bool refuse;
    std::vector<int> answers;
    int cancelAfter;
    std::vector<std::string> messages;
    size_t prompts;
  } cases[] = {
      {"a refused entry stops at once", true, {1}, 0, {"Fail to set prnu！"}, 0},
      {"cancel after ten entries", false, {}, 10, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open("family10", 29);
    Import(2248, Image(8, 2, Vignette));
    // Answers and cancel point are set after the import and before the start, so they apply to the
    // table transfer.
    host_->failureAnswers = c.answers;
    host_->cancelAfter = c.cancelAfter;
    sim::CommandCamera::Switches sw;
    if (c.refuse) sw.refuse = {"SETA"};
    host_->Camera().SetSwitches(sw);
    Press(2249);
    // The entries sent so far may stay in the log; what counts is that the save is not among them.
    EXPECT_FALSE(Logged("sava=1"));
    EXPECT_EQ(host_->information, c.messages);
    EXPECT_EQ(host_->prompts.size(), c.prompts);
    EXPECT_FALSE(host_->inTransfer);  // the main dialog is enabled again
    // Cancel is seen after the step in progress: one more entry, then nothing.
    if (c.cancelAfter) {
      EXPECT_EQ(host_->Log().size(), static_cast<size_t>(c.cancelAfter + 1));
    }
    Close();
  }
}

// The file's first column counts from 0 and the camera's index from 1. Going forward, column 0
// becomes index 1; reversed, it becomes 16384 and column 1 becomes 16383. The rejected files show
// that the whole file is checked before anything is sent.
TEST_F(FlatFieldPage, CsvFilesAreCheckedAndSentInScanOrder) {
  // Writes two heading lines and then the pairs, with the columns counted from 0. csv(2, 4096)
  // ends in "0,4096" and "1,4096", and csv(0, 0) has the headings alone, which is a valid file
  // without entries.
  auto csv = [](int pairs, int value) {
    std::string text = "comment line,\r\ninput,output\r\n";
    for (int i = 0; i < pairs; ++i) text += std::to_string(i) + "," + std::to_string(value) + "\r\n";
    return text;
  };
  // Columns run from 0 to 16383, so the single pair with column 16384 is the first one outside the
  // table. Its file also does without heading lines. The file with 16385 pairs goes beyond the
  // table in its count and in its last column.
  struct {
    std::string name, text;
    int scanDir;
    std::vector<std::string> head;  // the first commands
    std::string message;
  } cases[] = {
      {"forward", csv(3, 5000), 0, {"seta=1,5000", "seta=2,5000", "seta=3,5000", "sava=1"}, ""},
      {"reversed: column 0 is the last index", csv(2, 4096), 1, {"seta=16384,4096", "seta=16383,4096", "sava=1"}, ""},
      {"no data lines sends only the save", csv(0, 0), 0, {"sava=1"}, ""},
      {"16385 pairs", csv(kN + 1, 4096), 0, {}, "File format error, please select"},
      {"a gain beyond the largest", csv(2, 20000), 0, {}, "File format error, please select"},
      {"a column beyond the table", "16384,4096\r\n", 0, {}, "File format error, please select"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open("family10", 29);
    g_nHorizontalScanDir = c.scanDir;
    host_->chosenFile = Scratch("table.csv");
    // Binary mode keeps the line ends as they are written in the text, on a platform that would
    // change them too. The file is closed at the end of the statement, before the page opens it.
    std::ofstream(host_->chosenFile, std::ios::binary) << c.text;
    Press(2253);
    // The log is compared as a whole, not just its beginning: a command after the save, or one
    // sent for a rejected file, fails the case.
    EXPECT_EQ(host_->Log(), c.head);
    for (const Sent& sent : host_->sent) EXPECT_EQ(sent.waitMs, 5000) << sent.command;  // entries and the save
    EXPECT_EQ(host_->information, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    Close();
  }
  // The whole table: every column once.
  Open("family10", 29);
  host_->chosenFile = Scratch("full.csv");
  std::ofstream(host_->chosenFile, std::ios::binary) << csv(kN, 4100);
  Press(2253);
  // With the same gain in each column this shows that the table is complete; the order is covered
  // by the short files above.
  EXPECT_EQ(host_->Camera().StoredTable("seta"), std::vector<int>(kN, 4100));
}

// The camera's table read into a CSV file that writes back unchanged.
TEST_F(FlatFieldPage, TableReadFromTheCameraRoundTrips) {
  Open("family10", 29);
  Import(2248, Image(8, 2, Vignette));
  Press(2249);
  // Taken from the camera before the page reads it, as the reference for the file and for the
  // second camera.
  const std::vector<int> table = host_->Camera().TableEntries("seta");
  host_->chosenFile = Scratch("read.csv");
  // Drops the 16384 entries and the save that filled the table, so that what is left belongs to
  // the reading alone.
  host_->sent.clear();
  Press(2252);
  // One command brings the complete table, hence one long wait of five minutes instead of one wait
  // per entry.
  EXPECT_EQ(host_->sent, (std::vector<Sent>{{"gota=1", 300000}}));  // the camera reads out the whole table
  std::vector<CsvPoint> points;
  ASSERT_TRUE(CCsvFile(host_->chosenFile).ReadPoints(&points).ok);
  ASSERT_EQ(points.size(), static_cast<size_t>(kN));
  // The file's columns count from 0 like the vector, so with scan direction 0 the pair for column
  // 12 carries table[12].
  EXPECT_EQ(points[12], (CsvPoint{12, table[12]}));

  // The camera goes with its host. The next one has not received the table, so what it holds at
  // the end can only have come from the CSV file.
  Close();
  Open("family10", 29);
  // The test is still the same one, so Scratch gives the path of the file written above.
  host_->chosenFile = Scratch("read.csv");
  Press(2253);
  EXPECT_EQ(host_->Camera().StoredTable("seta"), table);
}

// The View page's region picture and the scan direction it keeps.
TEST_F(PageRules, ViewPageShowsTheRegionAndKeepsTheScanDirection) {
  // The interval is a start and an end, not a width. Family 09 lists a start of 1024 and a width
  // of 8192, which gives 1024 to 9216; with the start moved to 2048 the end moves along to 10240.
  // With the region switched off, start and width no longer count and the picture covers 0 to
  // 16384.
  struct {
    std::string family;
    int type;
    std::vector<Step> steps;
    std::pair<int, int> interval;
    int scanDir;
  } cases[] = {
      {"family09", 30, {}, {1024, 9216}, 0},
      {"family10", 29, {}, {0, 16384}, 1},  // ROI off: the whole sensor
      {"family09", 30, {Type(2182, "2048"), Enter(2182)}, {2048, 10240}, 0},
      {"family09", 30, {Check(2188, false)}, {0, 16384}, 0},
      {"family09", 30, {Click(1705)}, {1024, 9216}, 1},
      {"family10", 29, {Click(1704)}, {0, 16384}, 0},
  };
  for (const auto& c : cases) {
    // A host for each case, so a region or direction changed by one case cannot reach the camera
    // of the next.
    CTestHost host(TypeFile(c.family));
    host.cameraType = c.type;
    ASSERT_TRUE(host.Create(400, nullptr));
    CWnd tab;
    ASSERT_TRUE(tab.Create(nullptr, "tab", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 360), &host, 1000));
    auto made = CreatePage(c.family == "family09" ? "CCam09_ViewDlg" : "CCam10_ViewDlg");
    // Both View page classes can be used as CCam09ViewPage, which has the PreviewInterval the test
    // needs.
    auto* page = dynamic_cast<CCam09ViewPage*>(made.get());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Create(page->m_nIDTemplate, &tab));
    host.page = page;
    host.ReadListing();
    for (const Step& s : c.steps) Perform(host, *page, s);
    EXPECT_EQ(page->PreviewInterval(), c.interval);
    // For the cases without a click the direction has to come from the listing alone: 0 on family
    // 09 and 1 on family 10.
    EXPECT_EQ(g_nHorizontalScanDir, c.scanDir);
    page->DestroyWindow();
    host.DestroyWindow();
  }
  // Other tests in this process read the same global and expect it at 0.
  g_nHorizontalScanDir = 0;
}

// Text that is no number, left, set or entered: the data exchange's own
// prompt, once, and nothing is sent but the applied value that Enter's
// clamp puts back; the edit shows the applied value again.
TEST_F(PageRules, TextThatIsNoNumberGetsTheStandardPrompt) {
  // The edits want different things: 2.5 is refused for the offset because it takes whole numbers,
  // while 1.2.3 is refused for the gain because it is no number at all. Leaving and Set send
  // nothing; Enter sends the gain of 1 that was applied before, in the command's form with three
  // decimals, while the edit shows a plain 1.
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> prompts, sent;
    unsigned id;
    const char* shown;
  } cases[] = {
      {"an offset left", {Type(1678, "abc"), Leave(1678)}, {"Please enter an integer."}, {"list"}, 1678, "0"},
      {"an offset of 2.5 set", {Type(1678, "2.5"), Click(1683)}, {"Please enter an integer."}, {"list"}, 1678, "0"},
      {"a gain set", {Type(1674, "1.2.3"), Click(1675)}, {"Please enter a number."}, {"list"}, 1674, "1"},
      {"a gain entered", {Type(1674, "x"), Enter(1674)}, {"Please enter a number."}, {"list", "dign=1.000"}, 1674,
       "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage open("CCam09_AdvancedDlg", "family09", 30);
    ASSERT_NE(open.page, nullptr);
    for (const Step& s : c.steps) Perform(open.host, *open.page, s);
    // Comparing the whole list also catches a prompt that appears twice, for instance once for the
    // edit being left and once more for the button.
    EXPECT_EQ(open.prompts.seen, c.prompts);
    // The log still holds the opening listing here, so that one comes first.
    EXPECT_EQ(open.host.Log(), c.sent);
    EXPECT_EQ(Text(open.page, c.id), c.shown);
  }
}

// "Double Exposure" of the family 10 General page asks for the listing: a
// camera that takes "mexp=1" and keeps 0 leaves the box clear, also once a
// later radio writes the page's controls.
TEST_F(PageRules, DoubleExposureShowsWhatTheListingSays) {
  // A copy of the family 10 camera file with one more action, so the shared file stays untouched.
  // The two streams live in an inner block and are closed before the camera reads the copy.
  const std::string file = ::testing::TempDir() + "family10_mexp_kept.ini";
  {
    std::ifstream in(TypeFile("family10"));
    std::ofstream out(file);
    // The new line goes directly under the section heading, ahead of the section's other entries.
    // It makes the camera accept "mexp=1" and keep 0.
    for (std::string line; std::getline(in, line);) out << line << "\n" << (line == "[actions]" ? "mexp=0 | 0\n" : "");
  }
  // The second argument may be a family name or, as here, the path of a type file.
  OpenPage open("CCam10_GeneralDlg", file, 29);
  ASSERT_NE(open.page, nullptr);
  Perform(open.host, *open.page, Check(1231, true));
  // The command was accepted, so a page that trusted its own click would show the box checked. The
  // listing read afterwards says 0, and that has to win.
  EXPECT_FALSE(open.page->IsDlgButtonChecked(1231));
  // A radio button makes the page write its stored values to the controls, which would bring back
  // a check mark that had been cleared on the screen but not in the page's own state.
  Perform(open.host, *open.page, Click(1004));
  // Two listings with three queries after each, the refused-in-effect box command between them and
  // the radio's command at the end: the clear box is not sent back to the camera.
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"list", "epid", "texp", "tprd", "mexp=1", "list", "epid", "texp",
                                                       "tprd", "TRSC=2"}));
  EXPECT_FALSE(open.page->IsDlgButtonChecked(1231));
}

// Firmware lists "1x4" as 2 or as 3: both check it.
TEST_F(PageRules, VerticalBinningListedAsTwoOrThree) {
  for (const char* value : {"2", "3"}) {
    CTestHost host(TypeFile("family10"));
    host.cameraType = 29;
    // Sent before there is a page, so the camera already holds the value when the first listing is
    // read and the page has no part in the change.
    ASSERT_TRUE(host.SendCommand((std::string("vbin=") + value).c_str(), 2000, 1));
    ASSERT_TRUE(host.Create(400, nullptr));
    CWnd tab;  // the page reaches its host as the parent of its parent
    ASSERT_TRUE(tab.Create(nullptr, "tab", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 360), &host, 1000));
    auto made = CreatePage("CCam10_ViewDlg");
    ASSERT_TRUE(made->Create(made->m_nIDTemplate, &tab));
    host.page = made.get();
    host.ReadListing();
    EXPECT_TRUE(made->IsDlgButtonChecked(1036)) << value;
    // The neighbouring choice has to stay clear for both values, so that a listed 2 is not taken
    // for it.
    EXPECT_FALSE(made->IsDlgButtonChecked(2552)) << value;
    host.page = nullptr;
    made->DestroyWindow();
    host.DestroyWindow();
  }
}

// Enabled state of the controls that follow the listing.
TEST_F(PageRules, FlatFieldControlsFollowTheListing) {
  // The width controls 2193 to 2195 follow the filter box 2192, and the level controls 2198 to
  // 2200 follow the reference mode 2197. On family 07 the level 1183 follows the box 1182. A
  // refused reference mode has to leave the level controls disabled, so the state goes by what the
  // camera took and not by the click.
  struct {
    std::string pageClass, family;
    int type;
    std::vector<Step> steps;
    std::vector<unsigned> enabled, disabled;
  } cases[] = {
      {"CCam10_FFCDlg", "family10", 29, {}, {}, {2193, 2194, 2195, 2198, 2199, 2200}},
      {"CCam10_FFCDlg", "family09", 30, {}, {2193, 2198, 2200}, {}},
      {"CCam10_FFCDlg", "family10", 29, {Click(2197)}, {2198, 2199, 2200}, {}},
      {"CCam10_FFCDlg", "family10", 29, {Refuse("ffcm"), Click(2197)}, {}, {2198, 2200}},
      {"CCam10_FFCDlg", "family10", 29, {Check(2192, true)}, {2193, 2195}, {}},
      {"CCam06_FFCDlg", "family06", 27, {Check(2192, false)}, {}, {2193, 2195}},
      {"CCam07_AdvancedDlg", "family07", 26, {Check(1182, false)}, {}, {1183}},
      {"CCam07_AdvancedDlg", "family07", 26, {}, {1183}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageClass + " " + c.family);
    CTestHost host(TypeFile(c.family));
    host.cameraType = c.type;
    ASSERT_TRUE(host.Create(400, nullptr));
    CWnd tab;
    ASSERT_TRUE(tab.Create(nullptr, "tab", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 360), &host, 1000));
    auto made = CreatePage(c.pageClass);
    // The flat-field pages and the family 07 Advanced page share this base, so one cast serves the
    // whole table.
    auto* page = dynamic_cast<CTablePage*>(made.get());
    ASSERT_TRUE(page && page->Create(page->m_nIDTemplate, &tab));
    host.page = page;
    host.ReadListing();
    for (const Step& s : c.steps) Perform(host, *page, s);
    // The two lists name just the controls a case is about; a control in neither of them is not
    // checked.
    for (unsigned id : c.enabled) EXPECT_TRUE(page->GetDlgItem(static_cast<int>(id))->IsWindowEnabled()) << id;
    for (unsigned id : c.disabled) EXPECT_FALSE(page->GetDlgItem(static_cast<int>(id))->IsWindowEnabled()) << id;
    page->DestroyWindow();
    host.DestroyWindow();
  }
}

// Family 07's listed link mode names five pairs of tap number and data format:
// any other value leaves both lists as they are.
TEST_F(PageRules, Family07ShowsTheFiveListedLinkModes) {
  // The listed values 0 to 4 count through the pairs as twice the tap index plus the format index:
  // 3 is 1 and 1, and 4 is 2 and 0. By that rule 5 would be 2 and 1, the value the page itself
  // sends for that pair, but a listed 5 is not among the five and leaves the lists at 1 and 1, as
  // 9 does.
  const struct {
    const char* clnk;
    int tap, format;  // shown after the listing: 1 and 1 are the camera's start
  } cases[] = {{"0", 0, 0}, {"3", 1, 1}, {"4", 2, 0}, {"5", 1, 1}, {"9", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clnk);
    OpenPage open("CCam07_GeneralDlg", "family07", 26);
    ASSERT_NE(open.page, nullptr);
    // Goes from the host directly to the camera, past the page, which learns of the new mode only
    // from the listing that follows.
    open.host.SendCommand((std::string("clnk=") + c.clnk).c_str(), 2000, 1);  // the camera's own change
    open.host.ReadListing();
    EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(1124))->GetCurSel(), c.tap);
    EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(1125))->GetCurSel(), c.format);
  }
}

// The flat-field page is the counterexample: it has to let the same message through, so the
// swallowing belongs to the Advanced pages and not to the pages in general.
TEST_F(PageRules, AdvancedPagesSwallowTheRightButton) {
  for (const char* pageClass : {"CCam05_AdvancedDlg", "CCam06_AdvancedDlg", "CCam07_AdvancedDlg", "CCam05_FFCDlg"}) {
    CTestHost host(TypeFile("family05"));
    ASSERT_TRUE(host.Create(400, nullptr));
    auto made = CreatePage(pageClass);
    // The page sits directly on the host here, without a tab between them. That is enough because
    // this test reads no listing and sends no command.
    ASSERT_TRUE(made->Create(made->m_nIDTemplate, &host));
    MSG msg{};
    msg.hwnd = made->m_hWnd;
    msg.message = WM_RBUTTONDOWN;
    // A true result means that the page has dealt with the message and it goes no further. The
    // call is made directly, so no message loop is needed.
    EXPECT_EQ(made->PreTranslateMessage(&msg), std::string(pageClass) != "CCam05_FFCDlg") << pageClass;
    made->DestroyWindow();
    host.DestroyWindow();
  }
}

}  // namespace
}  // namespace sensorpanel::test
