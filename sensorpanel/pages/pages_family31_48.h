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
  std::vector<UINT> start, width;  // edit, spin, Set
  UINT picture;
  std::string startKey, widthKey;
  int sensorWidth, startStep, widthStep, minWidth;
  OnSuccess after;               // List: a listing follows an accepted change
};
std::vector<Field> RoiRows(const RoiBlock& roi);
RegionPicture RoiPicture(const RoiBlock& roi);

// The General pages of family 32 and of the monochrome and colour family 33.
enum class Cam32Style { Cam32, Cam33Black, Cam33Colour };
PageTable Cam32StyleGeneralTable(Cam32Style style);

// The DIP pages of family 31 and of the monochrome and colour family 33,
// and their page objects.
enum class FfcStyle { Cam31, Cam33Black, Cam33Colour };
const PageTable& FfcStyleTable(FfcStyle style);
std::unique_ptr<CCameraPage> MakeFfcStylePage(FfcStyle style);

// The View pages' ROI block (start step 16, width step 128, a ROI switch
// over the picture) and the user-defined ID, of sensors `width` wide.
std::vector<Field> RoiViewRows();
RegionPicture RoiViewPicture();
Field UserIdRow();
// The ROI view pages' ID: its edit has no active-edit index.
Field RoiViewUserIdRow();
// Horizontal binning (a listing after it where binningLists), scan
// direction and, where speedIds are given (Disable, Enable), the high-speed
// mode with a listing after it.
std::vector<Field> HorizontalReadoutRows(std::vector<UINT> speedIds, bool binningLists = true);

// The line-mode radios 2618, 2617, 1675, 1676 (lmod 0 to 3) with their labels.
Field LineModeRadios(std::string caption, std::vector<std::string> labels);

// The View pages of families 37 (true) and 38.
PageTable Cam37StyleTable(bool cam37);

// A View page's sensor: its width W and smallest ROI width M, by model.
struct SensorSize {
  int width, minWidth;
};
using SensorRule = SensorSize (*)(const std::string& model);
// W 16384, or 8192 and 4096 for the models of the table that families 34, 36 and 43 share.
SensorSize WideSensorByModel(const std::string& model);
// A View page whose ROI ranges and picture follow the model's sensor (no
// rule: they stay at the table's width).
void RegisterRoiViewPage(const std::string& pageClass, const PageTable& table, SensorRule rule);

// The Camera Link lists the pages share.
Field TapNumberCombo(std::vector<std::string> items);
// A decimal shown in the data exchange's own form (a listed 0.455 or 1.2345
// as it comes) and put back with three decimals, trailing zeros dropped.
Field InExchangeForm(Field f);
// The "Gamma:" row of families 36 and 38: 0.01 .. 127, sent with two decimals.
Field GammaRow();
Field DataFormatCombo();
Field PixelClockCombo(UINT id, std::vector<std::string> items);
Field ProtocolCombo(UINT id);

}  // namespace sensorpanel
