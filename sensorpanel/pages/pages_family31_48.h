// What the line-scan III and TDI pages (families 31 to 35 and 46 to 48)
// share: their table builders.
#pragma once

#include "pages.h"

namespace sensorpanel {

// The Advanced page of the TDI cameras in its three forms.
enum class TdiAdvanced { Cam46, Cam47, Cam48 };
PageTable TdiAdvancedTable(TdiAdvanced form);

// A combo box sent with its index and a wait of its own.
Field IndexCombo(std::string caption, std::vector<std::string> items, UINT id, std::string key, int waitMs,
                 OnSuccess after = OnSuccess::Store);

// The ROI block of the GeneralBlack pages: start and width edits that send
// only on Set or Enter, clamped to their ranges, rounded down to their steps
// and held inside the sensor, over the region picture.
struct RoiBlock {
  UINT start, width, picture;    // first ids of the start and width rows (edit, spin, Set follow)
  std::string startKey, widthKey;
  int sensorWidth, startStep, widthStep, minWidth;
  OnSuccess after;               // List: a listing follows an accepted change
};
std::vector<Field> RoiRows(const RoiBlock& roi);
RegionPicture RoiPicture(const RoiBlock& roi);

// The General page of families 32 (true) and 33.
PageTable GeneralBlack32Table(bool family32);

// The Camera Link lists the pages share.
Field TapNumberCombo(std::vector<std::string> items);
Field DataFormatCombo();
Field PixelClockCombo(UINT id, std::vector<std::string> items);
Field ProtocolCombo(UINT id);

}  // namespace sensorpanel
