// The line-scan III and TDI pages on a simulated camera of their family.
#include <csv_file.h>

#include <cstdio>

#include "page_fixture.h"

namespace sensorpanel::test {
namespace {

class LineScanIII : public PageTest {};
TEST_P(LineScanIII, Cases) { RunPageCases(GetParam()); }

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

INSTANTIATE_TEST_SUITE_P(Tdi, LineScanIII, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return info.param.pageClass; });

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
         {"a start with the whole width applied stays at 0", 10, 0,
          {Type(2401, "4096"), Enter(2401), Type(2398, "4000"), Enter(2398)},
          {"list", "roiw=4096", "list", "roix=0", "list"}, {{2398, "0"}}},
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
         {"a refused area is set back", 10, 0, {Refuse("area"), Check(2511, true)}, {"list", "area=1"}, {}, {},
          {2511}},
         {"a refused gain shows the previous one", 10, 0, {Refuse("angn"), Select(2410, 3)}, {"list", "angn=3"}, {},
          {}, {}, {}, {{2410, 1}}},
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
         {"PGA gain", 4, 0, {Click(2391)}, {"list", "pagn=1"}, {}, {2391}, {2390}},
         {"multi line gain sends index + 1 and lists", 4, 0, {Select(2462, 3)}, {"list", "mlgn=4", "list"}},
         {"no listing after an ROI change", 4, 0, {Type(2398, "64"), Click(2400)}, {"list", "rics=0"},
          {{2398, "0"}}},
     }},
    {"CCam33_GeneralBlackDlg",
     "family33",
     {
         {"binning lists, protocol does not", 4, 0, {Select(2460, 2), Select(2461, 0)},
          {"list", "binn=2", "list", "clpr=0"}, {}, {}, {}, {}, {{2460, 2}, {2461, 0}}},
         {"ROI check box lists", 4, 0, {Check(2510, true)}, {"list", "sroi=1", "list"}, {}, {2510}},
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
         {"the analog offset", 3, 0, {Type(2811, "5000"), Enter(2811)}, {"list", "anos=4095"}, {{2811, "4095"}}},
     }},
};
INSTANTIATE_TEST_SUITE_P(GeneralBlack, LineScanIII, ::testing::ValuesIn(kGeneralBlack),
                         [](const auto& info) { return info.param.pageClass; });

TEST_F(LineScanIII, TheTdiGainListAndRateFollowTheListingAndModel) {
  for (const auto& [model, gains] : {std::pair<const char*, int>{"WQF3KCL-69KS", 4}, {"WQF3KCL-49KS", 8}}) {
    OpenPage open("CCam47_GeneralBlackDlg", "family47", 3, 0, model);
    ASSERT_NE(open.page, nullptr);
    EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(2798))->GetCount(), gains) << model;
    EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(2820))->GetCurSel(), 1);
    EXPECT_EQ(open.host.baudRate, 9600);
  }
}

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
INSTANTIATE_TEST_SUITE_P(TdiFfc, LineScanIII, ::testing::Values(kFfcPage),
                         [](const auto& info) { return info.param.pageClass; });

// The flat-field points: read from the camera, written back around the
// correction, imported and exported as CSV files.
class TdiFfcPoints : public PageTest {
 protected:
  void Click(unsigned id) { Command(open.page, id, BN_CLICKED); }
  OpenPage open{"CCam47_FFCBlackDlg", "family47", 3};
  const std::string dir = std::getenv("VORN_BINARY_DIR");
};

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

TEST_F(TdiFfcPoints, WriteTurnsTheCorrectionOffAndOnAgain) {
  ASSERT_NE(open.page, nullptr);
  Click(2783);
  open.host.ForgetLog();
  Click(2784);
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"ffcr=0", "wffp=0,0", "wffp=4095,4095", "ffcr=1"}));
  EXPECT_EQ(open.host.Camera().TableRows("wffp"), (std::vector<std::string>{"0,0", "4095,4095"}));
  EXPECT_EQ(open.host.transferDone, 2);
  EXPECT_FALSE(open.host.inTransfer);
  EXPECT_TRUE(open.page->IsDlgButtonChecked(2785));
}

TEST_F(TdiFfcPoints, ASkippedPointLeavesTheCorrectionOff) {
  ASSERT_NE(open.page, nullptr);
  open.host.chosenFile = dir + "/tdi_three_points.csv";
  ASSERT_TRUE(CCsvFile(open.host.chosenFile).WritePoints({{1, 1}, {2, 2}, {3, 3}}, 3).ok);
  Click(2781);
  EXPECT_EQ(open.host.information.back(), "Read FFC Data Success");
  sim::CommandCamera::Switches sw;
  sw.refuse = {"WFFP=1,1", "WFFP=2,2"};
  open.host.Camera().SetSwitches(sw);
  open.host.failureAnswers = {1};  // Skip All: the second failure asks nothing
  open.host.ForgetLog();
  Click(2784);
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"ffcr=0", "wffp=1,1", "wffp=2,2", "wffp=3,3"}));
  EXPECT_EQ(open.host.prompts, (std::vector<std::string>{"Write FFC Data (1,1) Error!"}));
  EXPECT_FALSE(open.page->IsDlgButtonChecked(2785));
  EXPECT_NE(open.host.information.back().find("not written"), std::string::npos);
}

TEST_F(TdiFfcPoints, EmptyListsAndBadFilesSendNothing) {
  ASSERT_NE(open.page, nullptr);
  // A file of no points is reported as empty, one that cannot be read as such.
  open.host.chosenFile = dir + "/tdi_import.csv";
  FILE* f = std::fopen(open.host.chosenFile.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("input,output\n12,x\n", f);
  std::fclose(f);
  Click(2781);
  EXPECT_EQ(open.host.information.back(), "No FFC Data");
  open.host.chosenFile = dir + "/no such folder/points.csv";
  Click(2781);
  EXPECT_EQ(open.host.information.back(), "File format error, please select");
  open.host.information.clear();
  open.host.ForgetLog();
  Click(2784);
  Click(2782);
  EXPECT_EQ(open.host.information, (std::vector<std::string>{"No FFC Data", "No FFC Data"}));
  EXPECT_TRUE(open.host.Log().empty());
}

}  // namespace
}  // namespace sensorpanel::test
