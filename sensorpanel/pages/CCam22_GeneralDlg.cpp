/*
 * Describes the general page wholly as data: the table holds the rows, ranges and commands, and a
 * plain CTablePage runs it without a class of its own.
 */
#include "page_engine.h"
#include "pages.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  // The last list is the read order, which differs from the row order: "ftsc" is read second
  // though its row comes later. The hidden strobe rows are still read; the two buttons have no
  // entry, as they only carry commands.
  static const PageTable table{
      358,
      {RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External PWM"}, {2555, 2556, 2557}, "fsyn"),
       EditRow("Exposure Time(us)", {2561, 2562, 2563}, "texp", {14, 10000000}, 2000, OnSuccess::List, 3000),
       EditRow("Delay", {2568, 2569, 2570}, "tftd", {0, 1000000}),
       EditRow("Analog Gain", {2558, 2559, 2560}, "angn", {0, 64}),
       EditRow("Black Level", {2594, 2595, 2596}, "doff", {-8191, 8191}),
       EditRow("Target Value", {2597, 2598, 2599}, "dfrf", {0, 4095}),
       RadioRow("Frame Trigger Source:", {"CC1", "IO0"}, {2564, 2565}, "ftsc"),
       RadioRow("Polarity:", {"Rising", "Falling"}, {2566, 2567}, "ftpr"),
       // The strobe's polarity and type: hidden buttons without a label.
       Hidden(RadioRow("", {"High", "Low"}, {2571, 2572}, "sopr")),
       Hidden(RadioRow("", {"Wide", "Narrow"}, {2573, 2574}, "sotp")),
       ButtonRow("Init", 2600, "dfcl=0", 4000, 4000),
       ButtonRow("Exec", 2601, "dfcl=1", 4000, 4000)},
      {"fsyn", "ftsc", "angn", "doff", "dfrf", "texp", "tftd", "ftpr", "sopr", "sotp"}};
  return table;
}

}  // namespace

void RegisterCCam22_GeneralDlg() {
  // The table is static, so the reference given to each new page outlives that page.
  RegisterTablePage("CCam22_GeneralDlg", Table(),
                    [] { return std::make_unique<CTablePage>(Table(), "CCam22_GeneralDlg"); });
}

}  // namespace sensorpanel
