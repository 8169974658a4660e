// The page classes written on the page engine, and what some of them share.
#pragma once

#include "page_engine.h"

namespace sensorpanel {

// Registers every page class of this folder (their factories and templates).
void RegisterCameraPages();

void RegisterCCam01_GeneralDlg();
void RegisterCCam02_GeneralDlg();
void RegisterCCam04_GeneralDlg();
void RegisterCCam21_GeneralDlg();
void RegisterCCam22_GeneralDlg();
void RegisterCCam23_GeneralDlg();
// The page groups, each registered by its pages_<group>.cpp.
void RegisterFamily05To10Pages();
void RegisterFamily08To25Pages();
void RegisterAreaScanIPages();
void RegisterAreaScanIIPages();
void RegisterFamily26To30Pages();
void RegisterFamily31To48Pages();

// The General pages of families 04, 21 and 23 have one shape: sync mode,
// trigger source, polarity, strobe type and polarity, and four edits whose
// first is the frame period (04, 23) or the analog offset (21).
struct Cam04StyleIds {
  UINT idd;
  std::vector<UINT> sync, source, polarity, type, strobe;
  std::vector<UINT> first, exposure, delay, gain;  // edit, spin, Set
  std::vector<std::string> sourceNames;            // in button order
  int sourcesShown = 0;                            // the first sources shown (0: all)
};
struct Cam04StyleRanges {
  Range first, exposure, delay, gain;
};
PageTable Cam04StyleTable(const Cam04StyleIds& ids, const Cam04StyleRanges& ranges, bool offsetFirst,
                          std::vector<std::string> readOrder);
// The 3 x 3 colour matrix: rows "Red:", "Green:" and "Blue:", each on one
// line, of edits "clrr" .. "clbb" with their spins; an element is sent when it
// is left changed, or by Enter. Families 27, 28, 38 and 44: edits 1005 ..
// 1013, -2047 .. 2047.
std::vector<Field> ColourMatrixRows();
// Families 15, 16 and 33: element i is edit 2487 + 2i with spin 2488 + 2i,
// -4095 .. 4095.
std::vector<Field> PairedColourMatrixRows();
// The gain bound of a camera that answers "enjc": 96 when nonzero, 4029 when
// zero; false (range unchanged) when the query fails.
bool GainUpperFromEnjc(ICameraPageHost* host, int* upper);

}  // namespace sensorpanel
