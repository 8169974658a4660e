// The View pages of the first area-scan group: the region of interest (its
// switch and four edits applied by Enter only, clamped to their spins and
// aligned to their steps), the image size it gives over a picture of the
// sensor, and each page's image-format settings.
#pragma once

#include <array>

#include "ToolControls.h"
#include "area1_pages.h"

namespace sensorpanel {

// Control ids every View page uses for its ROI part.
inline constexpr UINT kRoiCheck = 1010, kRowStart = 1011, kRowCount = 1013, kColumnStart = 1015,
                      kColumnCount = 1017, kResolution = 1019, kSensorPicture = 1020;

struct RoiFrame {
  std::array<Range, 4> ranges;  // row start, row count, column start, column count
  int width = 0, height = 0;    // the full frame
};

struct ViewPageLayout {
  UINT idd = 0;
  std::array<std::string, 4> keys{"rirs", "rirc", "rics", "ricc"};
  RoiFrame frame;
  std::array<int, 4> steps{2, 2, 16, 16};
  bool roiAlwaysOn = false;                // no ROI switch: always checked, always the ROI picture
  bool roiPicture = false;                 // the ROI picture whatever the switch
  OnSuccess roiAfter = OnSuccess::Store;   // what an accepted "sroi" does
  int roiWaitMs = 10000;
  int fontSize = 16;                       // of the image size text
  bool extraTime = false;                  // every wait takes the extra reply time too
  std::vector<Field> settings;             // the page's own combos and check boxes, in read order
  // Settings beside the picture instead of below it: at its upper left (the
  // Cam01 binning), at its lower left (the sensor-mode pages' overlapped
  // mode, above their sensor mode list).
  std::string upperLeftKey;
  std::string lowerLeftKey;
  bool sensorModeList = false;
};
PageTable ViewTable(const ViewPageLayout& layout);
// A View page's combo box (5000 ms; values: what each item sends and reads)
// and flip check box.
Field ViewCombo(std::string caption, std::vector<std::string> items, UINT id, std::string key,
                OnSuccess after = OnSuccess::Store, std::vector<int> values = {});
Field ViewFlip(std::string caption, UINT id, std::string key);
// The two Cam01 pages: one page on two templates.
ViewPageLayout Cam01ViewPageLayout(UINT idd);
// The "BaudRate:" list of a View page, by default of baud list B.
Field ViewBaudRow(UINT id, std::vector<std::string> rates = {"4800", "9600", "14400", "19200", "38400", "57600",
                                                             "115200", "230400", "380400", "460800"});

class CViewPage : public CTablePage {
 public:
  CViewPage(const PageTable& table, std::string pageClass, const ViewPageLayout& layout)
      : CTablePage(table, std::move(pageClass)), m_layout(layout) {}
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // "%d(H) X %d(V)": the applied counts with the ROI on, else the full frame
  // (sentKey: a value just accepted, not stored yet).
  void UpdateResolutionText(const std::string& sentKey = {}, int sent = 0);
  void UpdateRoiPreview();
  // After a language switch: the page's font on the image size again.
  void ApplyLanguageFont() override;

 protected:
  void AfterRead() override;
  void AfterSend(const Field& field, bool ok) override;
  // The ROI ranges and full frame in force (pages that vary them override).
  virtual RoiFrame Frame() const { return m_layout.frame; }
  void ApplyFrameRanges();
  bool RoiOn() const;
  // The image size is yellow on dark grey over the picture.
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
  DECLARE_MESSAGE_MAP()

 private:
  const ViewPageLayout& m_layout;
  MolbImageDisplay m_picture;  // the sensor picture, stretched to its control
  CBrush m_brushDark{RGB(125, 125, 125)};
  CFont m_font;
};

// The View pages of types 49 and 50: ranges and full frame by sensor mode,
// the overlapped mode and the sensor-mode switch.
inline constexpr UINT kSensorModeCombo = 1033;
ViewPageLayout SensorModeViewPageLayout(UINT idd);
RoiFrame SensorModeFrame(int mode);

class CSensorModeViewPage : public CViewPage {
 public:
  // readsMode: the page takes "mode" from the listing (CCam21_ViewDlg).
  CSensorModeViewPage(const PageTable& table, std::string pageClass, const ViewPageLayout& layout, bool readsMode)
      : CViewPage(table, std::move(pageClass), layout), m_bReadsMode(readsMode) {}
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  RoiFrame Frame() const override { return SensorModeFrame(PageHost() ? PageHost()->SensorMode() : 0); }
  void AfterRead() override;
  void AfterSend(const Field& field, bool ok) override;

 private:
  void ChooseSensorMode();
  bool m_bReadsMode;
  int m_nSensorModeIndex = 0;  // the list's item: the mode last read or accepted, the first at start
};

// Registers a View page of class Page (its hooks) on the layout; the layout
// lives as long as the program.
const PageTable& KeepViewTable(const ViewPageLayout& layout);
// The template of a View page: its picture, the ROI part around it, the settings below.
void RegisterViewTemplate(const PageTable& table, const ViewPageLayout& layout);
template <class Page = CViewPage>
void RegisterViewPage(const std::string& pageClass, const ViewPageLayout& layout) {
  const PageTable& table = KeepViewTable(layout);
  RegisterViewTemplate(table, layout);
  RegisterPageClass(pageClass, [&table, &layout, pageClass] { return std::make_unique<Page>(table, pageClass, layout); });
}

void RegisterCCam01_ViewBayerDlg();
void RegisterCCam01_ViewDlg();
void RegisterCCam02_ViewDlg();
void RegisterCCam03_ViewDlg();
void RegisterCCam04_ViewDlg();
void RegisterCCam22_ViewDlg();
void RegisterCCam23_ViewDlg();
void RegisterCCam11_ViewDlg();
void RegisterCCam21_ViewDlg();

}  // namespace sensorpanel
