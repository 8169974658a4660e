// The flat-field pages of the first area-scan group: their rows (switch,
// calibration, data mode, digital gain and offset, white balance, the
// flat-field list) and the page that carries the camera's flat-field points
// between the camera, the page and CSV files.
#pragma once

#include <array>

#include "area1_pages.h"

namespace sensorpanel {

// Rows shared by the flat-field pages.
Field FfcSwitchRadios(std::vector<UINT> ids);
Field FfcSwitchCheck(UINT id);  // "ffcr" with a 4000 ms wait; no restore first
std::vector<Field> FfcCalibration(UINT init, UINT exec, int execWaitMs,
                                  const std::string& execCaption = "Exec");
Field FfcDataModes(std::vector<UINT> ids, int waitMs,
                   const std::string& pattern2 = "Test Pattern1");
// The gain as "dign=%.3f" (or the upper-case key), 0.01 .. 8, stepped by 0.001.
Field FfcGain(std::vector<UINT> ids, const std::string& key, int waitMs,
              OnSuccess after = OnSuccess::Store);
Field FfcOffset(std::vector<UINT> ids, Range range, int waitMs);
// White-balance fields: one per (caption, key, ids); Init and Exec list on
// success with the refresh wait; the "Correction" check box.
struct WbField {
  std::string caption, key;
  std::vector<UINT> ids;
};
std::vector<Field> WhiteBalance(const std::vector<WbField>& fields, Range range, UINT init,
                                UINT exec, UINT correction, std::array<int, 3> waitsMs,
                                int refreshMs);
// The flat-field list check box, table combo ("1" to "8"), list field and Reset.
std::vector<Field> FfcList(UINT check, UINT table, std::vector<UINT> list, UINT reset);
// The rows every flat-field page has, in order: switch, calibration, data
// mode, digital gain and offset.
struct FfcCommon {
  Field switchRow;
  UINT init, exec;
  int execWaitMs;
  std::vector<UINT> modes;
  int modeWaitMs;
  std::vector<UINT> gain;
  std::string gainKey;
  OnSuccess gainAfter;
  std::vector<UINT> offset;
  Range offsetRange;
  std::string pattern2 = "Test Pattern1", execCaption = "Exec";
  bool extraTime = false;  // data mode, gain and offset wait the extra reply time too
  double gainStart = 0;    // the gain shown and applied before the first listing
  bool gainSpinFocus = false;  // the gain's spin puts the focus into the gain (else it stays)
};
std::vector<Field> FfcCommonRows(const FfcCommon& c);
// The common rows that the two pages of a family share (the mono page of
// families 04 and 22 and the colour one; families 02 and 03's colour pages).
FfcCommon Cam04Common();
FfcCommon Cam22Common();
FfcCommon Cam0203Common(UINT switchCheck, OnSuccess gainAfter);
// A page table of row groups.
PageTable FfcTable(UINT idd, std::vector<std::string> readOrder,
                   std::vector<std::vector<Field>> groups);

struct FfcDataIds {
  UINT import, exportTo, read, write;
};
// The table with the four data buttons (hidden: in the dialog, never shown)
// and its boxes: "FFC" around the buttons, "Data Mode", "Digital Gain &&
// Offset", "White Balance" and the page's own calibrations.
PageTable GroupedFfcTable(PageTable table, const FfcDataIds& ids, bool hidden = false);

class CFfcPage : public CTablePage {
 public:
  // switchCheck: the "Flat Field Correction" check box of the pages that
  // switch the correction off for a write (0: radio pages).
  CFfcPage(const PageTable& table, std::string pageClass, FfcDataIds ids, UINT switchCheck = 0)
      : CTablePage(table, std::move(pageClass)), m_ids(ids), m_switchCheck(switchCheck) {}
  // Pages whose correction is a Disable / Enable radio pair switch it with those.
  void SwitchWithRadios(UINT disable, UINT enable) { m_switchRadios = {disable, enable}; }
  // Pages whose refused-point prompt opens over the page, not over the progress window.
  void PromptOverPage() { m_bPromptOverPage = true; }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  std::vector<IntPair> m_ffcData;

 protected:
  void ImportFromFile();
  void ExportToFile();
  void ReadFromCamera();
  void WriteToCamera();
  void Inform(const char* english, const char* chinese);

 private:
  void SetCorrection(bool on);
  FfcDataIds m_ids;
  UINT m_switchCheck;
  std::array<UINT, 2> m_switchRadios{};
  bool m_bPromptOverPage = false;
};

// The two family-04 pages disable their data and calibration controls for
// types 49 and 50 in sensor mode 1.
class CCam04FfcPage : public CFfcPage {
 public:
  using CFfcPage::CFfcPage;
  void UpdateFfcControlsEnabled() override;

 protected:
  void AfterRead() override { UpdateFfcControlsEnabled(); }
};

void RegisterCCam01_FFCBayerDlg();
void RegisterCCam01_FFCDlg();
void RegisterCCam02_FFCDlg();
void RegisterCCam03_FFCBlackDlg();
void RegisterCCam03_FFCDlg();
void RegisterCCam04_FFCBlackDlg();
void RegisterCCam04_FFCDlg();
void RegisterCCam22_FFCBlackDlg();
void RegisterCCam22_FFCDlg();
void RegisterCCam23_FFCDlg();

}  // namespace sensorpanel
