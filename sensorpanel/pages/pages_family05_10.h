// The line-scan pages of families 05, 06, 07, 09 and 10: the table builders
// that pairs of pages share, and the hooks of the shapes that recur.
#pragma once

#include <mfckit/controls/RangeSlider.h>

#include "flat_field_page.h"
#include "pages.h"
#include "pages_family31_48.h"  // IndexCombo

namespace sensorpanel {

// The camera's horizontal scan direction (0 left to right, 1 right to left),
// kept by the View pages of families 09 and 10 from the listing and from an
// accepted "HDIR=": the flat-field table transfers send their indices in
// descending order when it is 1.
extern int g_nHorizontalScanDir;

// The rates of the line-scan cameras' "Baud Rate:" combo.
const std::vector<std::string>& LineScanRates();
// A button that sends its command and shows nothing of the outcome.
Field CommandButton(std::string caption, UINT id, std::string command, int waitMs);
// The number in a reply to a query: after its '=' when it has one.
bool ReplyNumber(const CString& reply, double* value);

PageTable Cam09AdvancedTable(bool cam10);
PageTable Cam09GeneralTable(bool cam10);
PageTable Cam09ViewTable(bool cam10);
PageTable Cam05GeneralTable(bool cam05);

// The General pages of families 09 and 10: the ADC gain is sent with the key
// the listing reported it under, the line period's floor follows the camera
// type, and family 10 asks the camera again for what the listing may hold stale.
class CCam09GeneralPage : public CTablePage {
 public:
  CCam09GeneralPage(const PageTable& table, std::string pageClass, bool cam10)
      : CTablePage(table, std::move(pageClass)), m_bCam10(cam10) {}
  BOOL OnInitDialog() override;

 protected:
  void BeforeRead() override;
  void AfterRead() override;
  std::string CommandKey(const Field& field) const override;

 private:
  const bool m_bCam10;
  bool m_bAdcGainKey = true;  // the listing held "adgn" (else only "angn")
};

// The View pages of families 09 and 10: the region shown on a slider, the
// scan direction kept for the flat-field transfers, "1x4" listed as 2 or 3.
class CCam09ViewPage : public CTablePage {
 public:
  CCam09ViewPage(const PageTable& table, std::string pageClass, bool cam10)
      : CTablePage(table, std::move(pageClass)), m_bCam10(cam10) {}
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // The slider's selected interval: the applied region while "ROI" is on, else the sensor.
  void UpdateRoiPreview();
  std::pair<int, int> PreviewInterval() const { return {m_slider.m_nLeft, m_slider.m_nRight}; }

 protected:
  void AfterRead() override;

 private:
  const bool m_bCam10;
  CRangeSlider m_slider{CRangeSlider::Build::Panel};
};

// The flat-field pages of families 05, 06 and 10: the low-pass filter and
// the reference mode that enables the DREF controls (CFlatFieldPage).
inline const FlatFieldIds kFamily05FlatField{2192, 2193, 2196, 2197, {"dref"}};
std::vector<Field> FlatFieldCommonRows();
// The DIP pages of families 05 and 06 (family 05 adds denoise, line
// selection and the correction region; its calibration buttons are hooks).
PageTable Cam05FfcTable(bool cam05);
// The rows of FlatFieldCommonRows and the correction radios (2190) in an
// "FFC" group, by their first ids.
const std::vector<std::string>& FlatFieldGroupRows();

}  // namespace sensorpanel
