/*
 * Turns list selections, polarities and knee values into link-mode codes, bitmap numbers, curve
 * points and label text. The functions keep no state and touch no window; their results depend on
 * their arguments alone. The picture numbers must match those under which the start-up drawing
 * registers its bitmaps, and it gets the timing numbers from these same functions.
 */
#include "area_scan_rules.h"

#include <cstdio>
#include <cstdlib>

namespace sensorpanel {

const LinkModeTable kLinkModeCam17 = {{{0, 1, 2, 3}, {4, 5, 6, 7}, {-1, -1, -1, -1}}};
const LinkModeTable kLinkModeCam18 = {{{0, 1, 2, 3}, {4, 5, 6, 9}, {7, 8, 10, 11}}};
// Families 13 and 19: three pairs send 9, so a listed 9 reads back as none.
const LinkModeTable kLinkModeCam13 = {{{0, 1, 2, 3}, {4, 5, 6, 9}, {7, 8, 9, 9}}};
// Differs from kLinkModeCam18 in that 9 and 10 change places: 9 is format 2, tap 2 here, but
// format 1, tap 3 there.
const LinkModeTable kLinkModeCam18Old = {{{0, 1, 2, 3}, {4, 5, 6, 10}, {7, 8, 9, 11}}};

int LinkModeCode(const LinkModeTable& table, int tap, int format) {
  if (tap < 0 || tap > 3 || format < 0 || format > 2) return -1;
  return table[format][tap];
}

// The outputs are written at each match, so use them only when the result is true. The test for a
// negative code keeps -1 from matching the unused row of kLinkModeCam17.
bool LinkModePair(const LinkModeTable& table, int code, int* tap, int* format) {
  int found = 0;
  for (int f = 0; f < 3; ++f)
    for (int t = 0; t < 4; ++t)
      if (code >= 0 && table[f][t] == code) {
        *tap = t;
        *format = f;
        ++found;
      }
  return found == 1;
}

// A zero polarity adds the offset, except in the external modes' second polarity, which picks the
// block: mode 1 with polarities 0, 1, 0 gives 219 + 2 + 1 = 222. Mode 0 ignores the frame
// polarity.
int AreaTimingPicture(int syncMode, int framePolarity, int secondPolarity, int strobePolarity) {
  const int f = framePolarity == 0 ? 2 : 0, s = strobePolarity == 0 ? 1 : 0;
  switch (syncMode) {
    case 0: return 227 + (secondPolarity == 0 ? 2 : 0) + s;
    case 1: return (secondPolarity != 0 ? 219 : 223) + f + s;
    case 2: return (secondPolarity != 0 ? 211 : 215) + f + s;
    default: return -1;
  }
}

namespace {
// Trigger, exposure and strobe diagrams: free run by the strobe alone, then
// four of each external mode by trigger (2) and strobe (1) polarity.
int TriggerTimingPicture(int freeRun, int pulse, int pwm, int syncMode, int triggerPolarity, int strobePolarity) {
  // Here a nonzero polarity adds the offset, the reverse of AreaTimingPicture.
  const int f = triggerPolarity != 0 ? 2 : 0, s = strobePolarity != 0 ? 1 : 0;
  switch (syncMode) {
    case 0: return freeRun + s;
    case 1: return pulse + f + s;
    case 2: return pwm + f + s;
    default: return -1;
  }
}
}  // namespace

int Cam14TimingPicture(int syncMode, int framePolarity, int strobePolarity) {
  return TriggerTimingPicture(294, 296, 300, syncMode, framePolarity, strobePolarity);
}

int OldModeTimingPicture(int syncMode, int triggerPolarity, int strobePolarity) {
  return TriggerTimingPicture(182, 173, 177, syncMode, triggerPolarity, strobePolarity);
}

CurvePoints KneeCurve(int mode, int exposure, int kneeExposure1, int kneeExposure2, int kneeVoltage1,
                      int kneeVoltage2) {
  // The division is done in integers: level 32 gives 3200 / 63 = 50, not 50.8.
  const double y1 = kneeVoltage1 * 100 / 63, y2 = kneeVoltage2 * 100 / 63;  // truncated first
  switch (mode) {
    case 0: return {{0, 0}, {50000000, 100}};
    case 1: return {{0, 0}, {kneeExposure1, y1}, {exposure, 100}};
    case 2: return {{0, 0}, {kneeExposure1, y1}, {kneeExposure2, y2}, {exposure, 100}};
    default: return {};
  }
}

CurvePoints HdrCurve(int mode, int kneeIndex) {
  if (mode == 0) return {{0, 0}, {100, 100}};
  if (mode != 1) return {};
  if (kneeIndex != 0) return {{0, 0}, {30, 40}, {70, 60}, {100, 100}};
  return {{0, 0}, {30, 50}, {100, 100}};
}

std::string RoiLayoutText(const MultiRoiParams& roi, int cameraType) {
  if (roi.count == 0) return cameraType == 40 || cameraType == 41 ? "2048(H) X 2048(V)" : "2048(H) X 1088(V)";
  char line[64];
  std::snprintf(line, sizeof line, "Column(%d~%d)\n", roi.columnStart, roi.columnStart + roi.columnCount);
  std::string text = line;
  // The record's row arrays hold eight regions, so a larger count must not index past them.
  const int n = roi.count > 8 ? 8 : roi.count;
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "ROI%d(%d~%d)\n", i + 1, roi.rowStart[i], roi.rowStart[i] + roi.rowCount[i]);
    text += line;
  }
  return text;
}

}  // namespace sensorpanel
