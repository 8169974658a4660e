/*
 * Describes the general settings of dialog 372 as a table and leaves the work to the plain
 * CTablePage, with no page class of its own. Registration and page share one static table, which
 * outlives the pages that refer to it.
 */
#include "page_engine.h"
#include "pages.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  // The closing key list is the order of reading, which is not the order of the rows: "ftsc" comes
  // second there but eighth on the page. The hidden rows "ftth" and "sopu" are in it too, so
  // hiding a row does not take its key off the list.
  static const PageTable table{
      372,
      {RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External PWM"}, {2680, 2681, 2682}, "fsyn"),
       With(RadioRow("Analog Gain:", {"x1", "x2", "x4", "x8"}, {2683, 2684, 2685, 2704}, "angn"),
            &Field::shownOptions, 3),  // x8 is not offered
       EditRow("Frame Period(us)", {2690, 2689, 2691}, "tprd", {10, 10000000}, 2000, OnSuccess::List, 3000),
       EditRow("Exposure Time(us)", {2686, 2687, 2688}, "texp", {2, 10000000}, 2000, OnSuccess::List, 3000),
       EditRow("Delay", {2697, 2699, 2698}, "ftdl", {0, 6000}),
       EditRow("Debounce", {2707, 2708, 2709}, "ftdb", {0, 6000}),
       EditRow("Analog Offset", {2738, 2739, 2740}, "anos", {0, 1023}),
       RadioRow("Frame Trigger Source:", {"IO0", "CC1"}, {2692, 2693}, "ftsc"),
       RadioRow("Polarity:", {"Rising", "Falling"}, {2695, 2696}, "ftpr"),
       Hidden(RadioRow("Threshold:", {"5V", "3V"}, {2705, 2706}, "ftth")),
       RadioRow("Strobe Polarity:", {"High", "Low"}, {2700, 2701}, "sopr"),
       Hidden(RadioRow("Pull-Up:", {"External", "Internal"}, {2702, 2703}, "sopu")),
       RadioRow("Output Mode:", {"Cover", "Overlap"}, {2710, 2711}, "somd")},
      {"fsyn", "ftsc", "tprd", "angn", "texp", "ftdl", "ftdb", "anos", "ftpr", "sopr", "sopu", "ftth", "somd"}};
  return table;
}

}  // namespace

void RegisterCCam01_GeneralDlg() {
  RegisterTablePage("CCam01_GeneralDlg", Table(),
                    [] { return std::make_unique<CTablePage>(Table(), "CCam01_GeneralDlg"); });
}

}  // namespace sensorpanel
