/*
 * Builds the auto-exposure edit rows, with fixed keys for level and limits and the caller's keys
 * for the measuring region.
 */
#include "area_auto_exposure.h"

namespace sensorpanel {

std::vector<Field> AutoExposureRows(const std::vector<std::string>& regionKeys) {
  // regionKeys must hold four entries. The largest X start, 2544, plus the smallest width, 16,
  // makes 2560.
  return {EditRow("Reference Value:", {2821, 2822, 2823}, "aevl", {1, 4095}),
          EditRow("Exposure Min:", {2380, 2381, 2382}, "aemn", {2, 10000000}),
          EditRow("Exposure Max:", {2383, 2384, 2385}, "aemx", {2, 10000000}),
          Stepped(Aligned(EditRow("X Start:", {2386, 2387, 2388}, regionKeys[0], {0, 2544}), 16), 16),
          Stepped(Aligned(EditRow("Width:", {2389, 2390, 2391}, regionKeys[1], {16, 2560}), 16), 16),
          EditRow("Y Start:", {2392, 2393, 2394}, regionKeys[2], {0, 2047}),
          EditRow("Height:", {2395, 2396, 2397}, regionKeys[3], {1, 2048})};
}

}  // namespace sensorpanel
