// The line-scan III and TDI pages on a simulated camera of their family.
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

}  // namespace
}  // namespace sensorpanel::test
