/*
 * Sets up a page that joins camera link settings with the gain and offset of the taps. All rows
 * sit in one constant table, and the class adds nothing to the behaviour of its base.
 */
#include "area_gain.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  // Five id triples go to each of the two tap row builders, matching the five gain and five offset
  // keys in the second group. The keys angn and anos are in that group but not in the key list.
  static const PageTable table{
      277,
      Concat({{FrameModeRow({1022, 1023}, {"Non-Overlapped", "Overlapped"}),
               RadioRow("Mode:", {"4Tap * 8bit", "4Tap * 10bit", "4Tap * 12bit"}, {1027, 1028, 1029}, "clnk"),
               ComboRow("Pixel Clock:", {"40MHz", "60MHz"}, 1816, "pclk"), UnboundBaudRow(1817, "Baud Rate:")},
              TapGainRows({{1818, 1820, 1819}, {1824, 1826, 1825}, {1830, 1831, 1832}, {1836, 1837, 1838},
                           {1845, 1846, 1847}}),
              TapOffsetRows({{1821, 1822, 1823}, {1827, 1828, 1829}, {1833, 1834, 1835}, {1839, 1840, 1841},
                             {1843, 1844, 1842}})}),
      {"fmod", "clnk", "pclk", "anga", "angb", "angc", "angd", "anoa", "anob", "anoc", "anod", "baud"},
      {},
      false,
      0,
      {{"Camera Link", {"clnk", "pclk", "baud"}},
       {"Analog Gain && Offset", {"angn", "anga", "angb", "angc", "angd", "anos", "anoa", "anob", "anoc", "anod"}}}};
  return table;
}

class CCam14_GeneralDlg : public CTapGainPage {
 public:
  CCam14_GeneralDlg() : CTapGainPage(Table(), "CCam14_GeneralDlg", {}) {}
};

}  // namespace

void RegisterCCam14_GeneralDlg() {
  RegisterTablePage("CCam14_GeneralDlg", Table(), [] { return std::make_unique<CCam14_GeneralDlg>(); });
}

}  // namespace sensorpanel
