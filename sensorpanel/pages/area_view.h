// The view pages of the area-scan II families (and of the older generation):
// the region of interest as four edits that Enter applies, over a picture of
// the sensor with the resulting image size, and the page's image options.
#pragma once

#include "ToolControls.h"
#include "area_scan_pages.h"

namespace sensorpanel {

struct ViewLayout {
  UINT idd;
  UINT roiBox;
  std::vector<UINT> rowStart, rowCount, columnStart, columnCount;  // edit, spin
  UINT sizeText, picture;
  std::vector<UINT> letters;                                       // A, B, C, D
  std::vector<std::string> keys;                                   // row start, row count, column start, column count
  Range rowStartRange, rowCountRange, columnStartRange, columnCountRange;
  int columnAlign, columnStep, rowAlign, rowStartStep, rowCountStep;
  int fullH, fullV;
  bool largePictures;   // the 312 x 222 sensor pictures
  int waitMs;
  bool centredRows;     // an accepted row start or count moves the other, centred on the sensor
  bool conflicts;       // the ROI box and edits report a conflict
  bool listAfterRegion; // every region command and an accepted box are followed by the listing
  bool alwaysOn;        // the box is hidden and the region always shown
  std::string sizeTextInitial;
  bool spinFocus = true;  // a spin click puts the focus into its edit
};

// The region rows, then the page's own rows.
PageTable ViewTable(const ViewLayout& layout, std::vector<Field> options, std::vector<std::string> readOrder);
std::vector<std::string> ViewExtra(const ViewLayout& layout);

class CAreaViewPage : public CAreaPage {
 public:
  CAreaViewPage(const PageTable& table, std::string pageClass, const ViewLayout& layout);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // After the main dialog re-fonted the page: the large font on the size text and the letters again.
  void ApplyLanguageFont() override;

 protected:
  void AfterRead() override;
  void Accepted(const Field& field) override;
  void Refused(const Field& field) override;
  // The full frame the size text shows with the box clear.
  virtual std::pair<int, int> FullFrame() const { return {m_layout.fullH, m_layout.fullV}; }
  void ShowRoiControls();
  const ViewLayout& m_layout;
  // The size text is yellow on grey; the letters are black on the picture's
  // colour behind them (the ROI picture's light frame, else the grey field).
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
  DECLARE_MESSAGE_MAP()

 private:
  CBrush m_brushGrey{RGB(125, 125, 125)}, m_brushLight{RGB(240, 240, 240)};
  CFont m_font;
  MolbImageDisplay m_picture;  // the sensor picture, stretched to its control
};

}  // namespace sensorpanel
