// Rules of the area-scan camera pages that are not windows: the Camera Link
// mode codes of the tap-number and data-format lists, the timing and burst
// diagram chosen by sync mode and polarities, the knee curves of the HDR
// pages and the region texts of the multi-region table.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace sensorpanel {

// Link-mode codes by data format (row) and tap number (column: 2, 4, 8, 10
// taps); -1 where the list has no such format.
using LinkModeTable = std::array<std::array<int, 4>, 3>;
extern const LinkModeTable kLinkModeCam17;
extern const LinkModeTable kLinkModeCam18;
extern const LinkModeTable kLinkModeCam13;    // also Cam19
extern const LinkModeTable kLinkModeCam18Old;

// The code of a pair; -1 when the pair has no code.
int LinkModeCode(const LinkModeTable& table, int tap, int format);
// The one pair that sends the code; false (lists unchanged) for a code that
// no pair or several pairs send.
bool LinkModePair(const LinkModeTable& table, int code, int* tap, int* format);

// Diagram of the area timing pages (211..230); -1 for a sync mode outside
// 0..2 (the picture stays). Polarities are taken as zero or not zero.
int AreaTimingPicture(int syncMode, int framePolarity, int secondPolarity, int strobePolarity);
// Diagram of the Cam14 timing page (294..303), -1 as above.
int Cam14TimingPicture(int syncMode, int framePolarity, int strobePolarity);
// Diagram of the older generation's mode pages (173..180, 182, 183).
int OldModeTimingPicture(int syncMode, int triggerPolarity, int strobePolarity);
// Diagram of the burst page: 304 falling edge, 305 rising.
inline int BurstPicture(int polarity) { return polarity != 0 ? 304 : 305; }

// Sensor pictures of the view pages: full frame and region.
inline constexpr int kSensorPicture = 190, kRoiPicture = 191, kSensorPictureLarge = 193, kRoiPictureLarge = 194;

using CurvePoints = std::vector<std::pair<double, double>>;
// The knee curve (x in microseconds, y in percent) of the applied knee
// values; the voltage is a level code 0..63, its percentage truncated.
CurvePoints KneeCurve(int mode, int exposure, int kneeExposure1, int kneeExposure2, int kneeVoltage1,
                      int kneeVoltage2);
// The illustration of the Cam20 HDR page (both axes in percent).
CurvePoints HdrCurve(int mode, int kneeIndex);

// The multi-region record of the ROI table.
struct MultiRoiParams {
  int maxCount = 8;
  int count = 0;
  int columnStart = 0, columnCount = 0;
  std::array<int, 8> rowStart{}, rowCount{};
};
// The layout label: the column range and one line per region, or the sensor
// size when no region is set.
std::string RoiLayoutText(const MultiRoiParams& roi, int cameraType);

// Draws the pictures of the area-scan pages (sensor, timing and burst
// diagrams) and registers them as the program's bitmaps. Idempotent.
void RegisterAreaScanPictures();

}  // namespace sensorpanel
