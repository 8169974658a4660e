/*
 * Turns a page's flat-field control ids into line-scan rules, tying each listed reference level to
 * "ffcm" value 1.
 */
#include "flat_field_page.h"

namespace sensorpanel {

LineScanRules FlatFieldRules(const FlatFieldIds& ids) {
  LineScanRules rules;
  rules.lowPass = {ids.lpCheck, kLowPassKey, "lpfw"};
  for (const std::string& key : ids.references) rules.enables.push_back({"ffcm", 1, key});
  rules.enablesFromListing = ids.enablesFromListing;
  return rules;
}

}  // namespace sensorpanel
