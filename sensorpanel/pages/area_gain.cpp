/*
 * Builds the edit rows for four taps, with an optional row for all taps at once, and the page that
 * keeps the two in step. Row keys are a three-letter stem plus a tap letter, and the page rebuilds
 * the same keys to spread an accepted "All" value. After a listing the flow is reversed: tap A's
 * value fills the "All" edit. The balance switch is looked at after both events to enable the
 * calibration buttons.
 */
#include "area_gain.h"

namespace sensorpanel {
namespace {

constexpr const char* kTaps[] = {"A", "B", "C", "D"};

std::vector<Field> PerTap(const char* label, const char* stem, const char* allKey,
                          const std::vector<std::vector<UINT>>& ids, Range range) {
  std::vector<Field> rows;
  if (allKey) rows.push_back(EditRow(std::string(label) + " All:", ids[0], allKey, range));
  // An "All" row takes ids[0] and moves tap A to ids[1], so ids needs five entries with allKey and
  // four without.
  const size_t first = allKey ? 1 : 0;
  for (size_t t = 0; t < 4; ++t) {
    // For stem "ang" and t = 2 this gives "angc".
    const std::string key = std::string(stem) + static_cast<char>('a' + t);
    rows.push_back(EditRow(std::string(label) + " " + kTaps[t] + ":", ids[first + t], key, range));
  }
  return rows;
}

}  // namespace

std::vector<Field> TapGainRows(const std::vector<std::vector<UINT>>& ids) {
  return PerTap("Gain", "ang", "angn", ids, {0, 900});
}
std::vector<Field> TapOffsetRows(const std::vector<std::vector<UINT>>& ids) {
  return PerTap("Offset", "ano", "anos", ids, {0, 1023});
}
std::vector<Field> BalanceRows(const char* label, const char* keyStem, const std::vector<std::vector<UINT>>& ids,
                               Range range) {
  return PerTap(label, keyStem, nullptr, ids, range);
}
Field BalanceSwitchRow(std::vector<UINT> ids) {
  return RadioRow("Correction:", {"Disable", "Enable"}, std::move(ids), "tbcr");
}
std::vector<Field> CalibrationRows(const char* key, UINT init, UINT exec) {
  return {ButtonRow("Init", init, std::string(key) + "=0", 8000, 5000),
          ButtonRow("Exec", exec, std::string(key) + "=1", 8000, 5000)};
}

std::vector<Field> PairedCalibrationRows(const char* key, UINT init, UINT exec, std::string label) {
  std::vector<Field> rows = CalibrationRows(key, init, exec);
  rows[0].label = std::move(label);
  // CalibrationRows puts Init first and Exec second; the label and the shared row depend on that
  // order.
  rows[1] = OnSameRow(rows[1]);
  return rows;
}

std::vector<Field> Concat(std::vector<std::vector<Field>> parts) {
  std::vector<Field> all;
  for (auto& p : parts)
    for (auto& f : p) all.push_back(std::move(f));
  return all;
}

CTapGainPage::CTapGainPage(const PageTable& table, std::string pageClass, std::vector<UINT> switchedButtons)
    : CAreaPage(table, std::move(pageClass)), m_switched(std::move(switchedButtons)) {}

void CTapGainPage::AfterRead() {
  ICameraPageHost* host = PageHost();
  int v;
  // Pages without an "All" row are skipped, and a tap A value missing from the listing leaves
  // "All" as it was.
  for (const auto& [all, tapA] : {std::pair{"angn", "anga"}, std::pair{"anos", "anoa"}})
    if (FieldByKey(all) && host && host->GetParamInt(tapA, &v)) {
      SetFieldValue(all, v);
    }
  ShowValues();
  EnableCalibration();
}

void CTapGainPage::Accepted(const Field& field) {
  if (field.key == "tbcr") EnableCalibration();
  if (field.key != "angn" && field.key != "anos") return;
  const int v = Shown(field.key);
  // "angn" is cut to "ang" and gives "anga" to "angd"; "anos" is cut to "ano" and gives "anoa" to
  // "anod".
  const std::string stem = field.key.substr(0, 3);
  for (char t = 'a'; t <= 'd'; ++t) {
    SetFieldValue(stem + t, v);
  }
  ShowValues();
}

void CTapGainPage::EnableCalibration() { EnableControls(m_switched, Shown("tbcr") != 0); }

}  // namespace sensorpanel
