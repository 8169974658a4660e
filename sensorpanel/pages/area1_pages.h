// What the cooler, flat-field, View, LUT and bad-pixel pages of the first
// area-scan group share: their pictures, the extra template controls a page
// adds beside its table rows, and the cooler pages' temperature read.
#pragma once

#include <string>

#include "page_data.h"
#include "pages.h"

namespace sensorpanel {

// Picture resources.
inline constexpr UINT kBmpSensor = 193, kBmpSensorRoi = 194;
inline constexpr UINT kBmpTecOff = 254, kBmpTecOn = 255, kBmpFan = 263;
inline constexpr UINT kPngTimingFirst = 308;  // 308 .. 317
void RegisterArea1Pictures();

// Informs the user through the host in its language (nothing for others).
void InformUser(ICameraPageHost* host, const std::string& english, const std::string& chinese);
// The point files of the data pages: a CSV file the user picks (through the
// host), read whole or
// written; a file without points leaves the caller's list as it was.
enum class PointFileResult { Read, Cancelled, Unreadable, Empty };
PointFileResult ImportPoints(ICameraPageHost* host, std::vector<IntPair>* points);
// The same, telling the user what went wrong (an unreadable file, or `empty`
// for a file without points); true when points were read.
struct Texts {
  const char *english, *chinese;
};
bool ImportPointsTold(ICameraPageHost* host, std::vector<IntPair>* points, Texts empty);
PointFileResult ExportPoints(ICameraPageHost* host, const std::vector<IntPair>& points);

// Registers a table page whose template also holds `extra` (resource-script
// control lines, placed by the page) after the table's rows.
void RegisterTablePageWith(const std::string& pageClass, const PageTable& table,
                           const std::string& extra, PageFactory factory);

// A cooler page: target temperature, cooler control with its picture, the
// sensor temperature read straight from the channel; the wheel is passed on.
class CCoolerPage : public CTablePage {
 public:
  static constexpr UINT kGetTemperature = 1077, kTemperature = 1041, kTecOff = 1003,
                        kTecPicture = 1431;
  using CTablePage::CTablePage;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // The main dialog's poll hands its "%.2f C" text here.
  void SetTemperatureText(const CString& text) override { SetDlgItemText(kTemperature, text); }

 protected:
  void AfterRead() override { ShowCoolerPicture(); }
  // Reads "TEMP" ("HMDT") and shows "%.2f C" ("%.2f ") in the control.
  void ReadTemperature(bool humidity, UINT target);
  void ShowCoolerPicture();

 private:
  CBitmap m_bmpTecOff, m_bmpTecOn, m_bmpFan;
};

// The cooler pages of families 04 and 23 (target up to `upper`, fan speed on
// family 04) and their extra controls.
PageTable FamilyTecTable(UINT idd, int upper, bool fanSpeed);
std::string FamilyTecExtras(int upper);

// The General page of family 03: combo boxes for its options, the timing
// diagram of the sync mode and polarities, and the frame period and exposure
// minimums the camera gives after an image-format change.
class CCam03_GeneralDlg : public CTablePage {
 public:
  CCam03_GeneralDlg();

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The main dialog calls this (or sends WM_REFRESH_TIMING_LIMITS here) when
  // the View page changed the image format.
  void RefreshPeriodExposureLimits();
  // The timing picture in force (its resource number), 0 for none yet.
  UINT TimingPicture() const { return m_nPicture; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void AfterRead() override;
  void AfterSend(const Field& field, bool ok) override;

 private:
  void KeepExtraTime(int periodUs);
  void ShowTimingPicture();
  CPngImage m_pictures[10];
  UINT m_nPicture = 0;
  int m_nMinPeriod = 0, m_nMinExposure = 0;
};

void RegisterCCamera_TecDlg();
void RegisterCCam03_GeneralDlg();
void RegisterCCam04TecDlg();
void RegisterCCam23TecDlg();

}  // namespace sensorpanel
