// The area-scan II pages on simulated cameras of their families: one table
// of cases per page (listing, user input, camera replies -> commands, shown
// values, put-back controls, conflict reports), then what passes between the
// pages of one camera (sync mode, timing pictures, exposure and knee limits).
#include <area_scan_pages.h>

#include "page_fixture.h"

namespace sensorpanel::test {
namespace {

const char kLinkConflict[] =
    "Please check: Frame Period settings.\n\t\t\t\t\t\t\t\t  Note: CamLink Mode limits Frame Period value minimum.";
const char kClockA[] =
    "Please check: Frame Period settings.\n\t\t\t\t\t\t\t  Note: Camera Link Pixel Clock limits Frame Period value "
    "minimum.";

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
};

class AreaScanPages : public PageTest {};
TEST_P(AreaScanPages, Cases) { RunPageCases(GetParam()); }
INSTANTIATE_TEST_SUITE_P(AreaScanII, AreaScanPages, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return info.param.pageClass; });

}  // namespace
}  // namespace sensorpanel::test
