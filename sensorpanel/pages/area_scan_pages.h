// What the area-scan II pages share: the application values that pass
// between their pages (sync mode, exposure time), the page base that finds
// sibling pages, shows pictures and runs follow-ups of accepted commands, the
// row builders of their common controls and the conflict texts that several
// pages show.
#pragma once

#include <mfc/chart.h>

#include <string>
#include <vector>

#include "area_scan_rules.h"
#include "pages.h"

namespace sensorpanel {

// Values the pages of one camera share: the sync mode that the acquisition
// pages accept and the timing pictures follow, the exposure time that the
// timing pages publish and the HDR page takes its limits from.
struct AreaScanValues {
  int syncMode = 0;
  int exposureTime = 0;
};
AreaScanValues& AreaValues();

// The page's dialog template: the table's controls and extra lines (group
// boxes, pictures, labels) in resource-script form.
void RegisterAreaPage(const std::string& pageClass, const PageTable& table, const std::vector<std::string>& extra,
                      std::function<std::unique_ptr<CCameraPage>()> factory);
// A static picture control of the template: `CONTROL "", id, "Static", SS_BITMAP ...`.
std::string PictureControl(UINT id, int x, int y, int w, int h, bool hidden = false);
// The same below the table's rows, at the left.
std::string PictureBelow(const PageTable& table, UINT id, int w, int h);

class CAreaPage : public CTablePage {
 public:
  using CTablePage::CTablePage;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void ReadCameraParams(int opened) override;
  // The bitmap number the page's picture shows (-1: none yet).
  int Picture() const { return m_nPicture; }

 protected:
  // After an action of the user, once the engine has stored the outcome:
  // each field whose command the camera accepted or refused, in order.
  virtual void Accepted(const Field& field) {}
  virtual void Refused(const Field& field) {}
  void AfterSend(const Field& field, bool ok) override;

  // Another page of the main dialog (a page of the same tab control).
  template <class T>
  T* Sibling() const {
    CWnd* tab = GetParent();
    for (CWnd* w = tab ? tab->GetWindow(GW_CHILD) : nullptr; w; w = w->GetWindow(GW_HWNDNEXT))
      if (auto* page = dynamic_cast<T*>(w)) return page;
    return nullptr;
  }
  // WM_UPDATE_TIMING_PICTURE to the main dialog (synchronous).
  void NotifyTimingPicture();
  void SetPicture(UINT id, int number);
  const Field* FieldByKey(const std::string& key) const;
  void EnableControls(const std::vector<UINT>& ids, bool enable);
  void ShowControls(const std::vector<UINT>& ids, bool show);
  int Language() const;
  // A tap-number and a data-format list that send one link-mode code
  // ("clnk"); their fields have keys of their own (TapNumberRow, DataFormatRow).
  void UseLinkLists(const LinkModeTable* table, UINT tapList, UINT formatList);

 private:
  void ChooseLinkMode(UINT list);
  const LinkModeTable* m_pLink = nullptr;
  UINT m_nTapList = 0, m_nFormatList = 0;
  void RunOutcomes();
  std::vector<std::pair<const Field*, bool>> m_outcomes;
  int m_nPicture = -1;
  CBitmap m_bitmap;
};

inline Field Waiting(Field f, int waitMs) {
  f.waitMs = waitMs;
  return f;
}
inline Field Mapped(Field f, std::vector<int> values) {
  f.values = std::move(values);
  return f;
}

// The two lists of the link-mode code, and the texts of their conflict.
Field TapNumberRow(UINT id, Conflict conflict);
Field DataFormatRow(UINT id, std::vector<std::string> formats, Conflict conflict);

// The ten rates of every baud-rate list of these pages.
const std::vector<std::string>& AreaBaudRates();
Field AreaBaudRow(UINT id, std::string caption = "BaudRate:");
// A baud list whose selection is its only state: no entry before the first
// listing, and the chosen entry kept whatever the camera answers.
Field UnboundBaudRow(UINT id, std::string caption);
// Radios of the acquisition and timing pages.
Field SyncModeRow(std::vector<UINT> ids, std::vector<std::string> names = {"Internal", "Pulse External", "PWM External"});
Field FrameSourceRow(std::vector<UINT> ids);
Field BurstSourceRow(std::vector<UINT> ids);
Field FrameModeRow(std::vector<UINT> ids, std::vector<std::string> names = {"Normal", "Burst"});

// Conflict texts shown by several pages.
extern const Conflict kLinkModeConflict;
extern const Conflict kPixelClockConflictA;
extern const Conflict kPixelClockConflictB;
extern const Conflict kRoiBoxConflict;   // the ROI check box
extern const Conflict kRoiEditConflict;  // a region edit
extern const Conflict kBinningConflict;

// The red response curve of the HDR pages on a chart with a left and a
// bottom axis of fixed ticks.
class CKneeChart {
 public:
  // The chart below the page's rows (and their group box), across the page.
  void Create(CDialog* page, const PageTable& table, UINT id, CFont* titleFont);
  void SetAxis(bool bottom, double maximum);  // range 0..maximum, one tick increment
  void SetTitles(const std::string& left, const std::string& bottom);
  void Plot(const CurvePoints& points);
  const CurvePoints& Points() const { return m_points; }

 private:
  mfc::CChartCtrl m_chart;
  mfc::CChartLineSerie* m_pSerie = nullptr;
  mfc::CChartStandardAxis* m_pBottom = nullptr;
  mfc::CChartStandardAxis* m_pLeft = nullptr;
  CurvePoints m_points;
};

// The HDR page of families 13, 17 and 19: the timing pages publish the
// exposure time to it and choose their conflict text by its mode.
class CCam17_AdvancedDlg : public CAreaPage {
 public:
  CCam17_AdvancedDlg();
  BOOL OnInitDialog() override;
  void ReadCameraParams(int opened) override;
  void ApplyLanguageFont() override;
  // The knee-exposure ranges and the chart axis follow the exposure time.
  void UpdateKneeLimits();
  // The mode combo's selection (-1 none).
  int HdrModeSelection() const;
  // The chart's points, as plotted last.
  const CurvePoints& Curve() const { return m_chart.Points(); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  void Accepted(const Field& field) override;
  void Refused(const Field& field) override;

 private:
  void PlotKneeCurve(int mode);
  CKneeChart m_chart;
  int m_nChosenMode = -1;  // the selection a mode change asked for
};

}  // namespace sensorpanel
