/*
 * Puts tap gains, tap offsets and the tap balance with its calibration into one table, which
 * CTapGainPage runs. The page's own code only supplies the table and the calibration button ids.
 */
#include "area_gain.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  // Position, not id order, ties an id triple to its row: in the balance rows 1026 comes before
  // 1024, so the triples must not be sorted.
  static const PageTable table{
      138,
      Concat({TapGainRows({{1005, 1084, 1002}, {1006, 1085, 1003}, {1007, 1086, 1004}, {1010, 1087, 1011},
                           {1008, 1088, 1009}}),
              TapOffsetRows({{1012, 1091, 1017}, {1013, 1092, 1018}, {1014, 1093, 1019}, {1015, 1094, 1020},
                             {1016, 1095, 1021}}),
              {BalanceSwitchRow({1082, 1083})},
              BalanceRows("TB_Gain", "tbg", {{1022, 1089, 1023}, {1026, 1096, 1027}, {1024, 1090, 1025}, {1028, 1097, 1029}},
                          {0, 40}),
              PairedCalibrationRows("tbcl", 1076, 1077, "Calibration:")}),
      {"anga", "angb", "angc", "angd", "anoa", "anob", "anoc", "anod", "tbcr", "tbga", "tbgb", "tbgc", "tbgd"},
      {},
      false,
      0,
      {{"Analog Gain && Offset", {"angn", "anga", "angb", "angc", "angd", "anos", "anoa", "anob", "anoc", "anod"}},
       {"Tap Balance", {"tbcr", "tbga", "tbgb", "tbgc", "tbgd", "tbcl=0", "tbcl=1"}}}};
  return table;
}

class CCam49_GainOffsetDlg : public CTapGainPage {
 public:
  // These are the ids given to PairedCalibrationRows in the table; change both together.
  CCam49_GainOffsetDlg() : CTapGainPage(Table(), "CCam49_GainOffsetDlg", {1076, 1077}) {}
};

}  // namespace

void RegisterCCam49_GainOffsetDlg() {
  RegisterTablePage("CCam49_GainOffsetDlg", Table(), [] { return std::make_unique<CCam49_GainOffsetDlg>(); });
}

}  // namespace sensorpanel
