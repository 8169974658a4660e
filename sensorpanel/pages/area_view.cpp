/*
 * Builds the field table and picture controls of a region-of-interest page from a ViewLayout, then
 * runs the page on that same layout. ViewTable puts the ROI box and four region rows ahead of the
 * page's own options, while ViewExtra yields the template lines for the picture, size text and
 * corner letters. A finished read, an accepted field and, on layouts without a follow-up listing,
 * a click on the box lead to ShowRoiControls. That method derives the visible edits, the size text
 * and the picture from the box and the applied values, so display changes belong there.
 */
#include "area_view.h"

#include <algorithm>
#include <sstream>

namespace sensorpanel {
namespace {

Field RegionRow(const char* caption, std::vector<UINT> ids, const std::string& key, Range range, int align, int step,
                const ViewLayout& l) {
  Field f = Stepped(Aligned(EditRow(caption, std::move(ids), key, range, l.waitMs), align), step);
  if (l.conflicts) f = WithConflict(f, kRoiEditConflict);
  if (l.spinFocus) f = SpinFocuses(f);
  if (l.listAfterRegion) {
    f.after = OnSuccess::List;
    f.listWaitMs = 5000;
  }
  return f;
}

}  // namespace

PageTable ViewTable(const ViewLayout& l, std::vector<Field> options, std::vector<std::string> readOrder) {
  Field box = Waiting(CheckRow("ROI", l.roiBox, "sroi"), l.waitMs);
  if (l.conflicts) box = WithConflict(box, kRoiBoxConflict);
  if (l.listAfterRegion) {
    box.after = OnSuccess::ListOnly;
    box.listWaitMs = 5000;
  }
  if (l.alwaysOn) box = Hidden(box);
  std::vector<Field> fields = {
      box,
      RegionRow("Row Start:", l.rowStart, l.keys[0], l.rowStartRange, l.rowAlign, l.rowStartStep, l),
      RegionRow("Row Count:", l.rowCount, l.keys[1], l.rowCountRange, l.rowAlign, l.rowCountStep, l),
      RegionRow("Column Start:", l.columnStart, l.keys[2], l.columnStartRange, l.columnAlign, l.columnStep, l),
      RegionRow("Column Count:", l.columnCount, l.keys[3], l.columnCountRange, l.columnAlign, l.columnStep, l)};
  for (Field& f : options) fields.push_back(std::move(f));
  return PageTable{l.idd, std::move(fields), std::move(readOrder)};
}

std::vector<std::string> ViewExtra(const ViewLayout& l) {
  std::ostringstream text;
  text << "CTEXT \"" << l.sizeTextInitial << "\", " << l.sizeText << ", 241, 80, 140, 12";
  // The size text and the corner letters lie over the picture.
  std::vector<std::string> extra = {PictureControl(l.picture, 236, 40, 150, 100), text.str()};
  const char* names[] = {"A", "B", "C", "D"};
  const int x[] = {238, 376, 238, 376}, y[] = {42, 42, 128, 128};
  // The name and coordinate tables hold four entries, so further letter ids are ignored; a layout
  // with fewer ids gets fewer letters, and an empty list none.
  for (size_t i = 0; i < l.letters.size() && i < 4; ++i) {
    std::ostringstream letter;
    letter << "LTEXT \"" << names[i] << "\", " << l.letters[i] << ", " << x[i] << ", " << y[i] << ", 8, 10";
    extra.push_back(letter.str());
  }
  return extra;
}

// The page keeps a reference to the layout, not a copy, so the layout must outlive the page.
CAreaViewPage::CAreaViewPage(const PageTable& table, std::string pageClass, const ViewLayout& layout)
    : CAreaPage(table, std::move(pageClass)), m_layout(layout) {}

BEGIN_MESSAGE_MAP(CAreaViewPage, CAreaPage)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CAreaViewPage::OnInitDialog() {
  CAreaPage::OnInitDialog();
  m_picture.SubclassDlgItem(m_layout.picture, this);
  // The font must exist before ApplyLanguageFont hands it to the controls, and it stays a member
  // because a window does not take ownership of its font.
  CreatePageFont(&m_font, PageHost(), 20);
  ApplyLanguageFont();
  return TRUE;
}

void CAreaViewPage::ApplyLanguageFont() {
  std::vector<UINT> ids = m_layout.letters;
  ids.push_back(m_layout.sizeText);
  for (UINT id : ids)
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->SetFont(&m_font, TRUE);
}

HBRUSH CAreaViewPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
  // The base runs first so that the text colour and background mode set below are the ones left in
  // the DC; other controls keep the base's brush.
  HBRUSH brush = CAreaPage::OnCtlColor(dc, wnd, kind);
  const UINT id = wnd ? static_cast<UINT>(wnd->GetDlgCtrlID()) : 0;
  const bool letter = std::find(m_layout.letters.begin(), m_layout.letters.end(), id) != m_layout.letters.end();
  if (id != m_layout.sizeText && !letter) return brush;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(letter ? RGB(0, 0, 0) : RGB(255, 255, 0));
  const bool light = letter && IsDlgButtonChecked(static_cast<int>(m_layout.roiBox));
  return static_cast<HBRUSH>((light ? m_brushLight : m_brushGrey).m_hObject);
}

BOOL CAreaViewPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const BOOL handled = CAreaPage::OnCommand(wParam, lParam);
  // With listAfterRegion the click itself changes nothing here; the display follows in Accepted or
  // AfterRead instead.
  if (LOWORD(wParam) == m_layout.roiBox && HIWORD(wParam) == BN_CLICKED && !m_layout.listAfterRegion) ShowRoiControls();
  return handled;
}

void CAreaViewPage::AfterRead() {
  if (m_layout.alwaysOn) {
    // The hidden box's field is forced to 1 after each read, whatever the camera listed for it.
    SetFieldValue("sroi", 1);
    ShowValues();
  }
  ShowRoiControls();
}

void CAreaViewPage::Accepted(const Field& field) {
  if (m_layout.centredRows && (field.key == m_layout.keys[0] || field.key == m_layout.keys[1])) {
    // The rows stay centred on the sensor: the partner value follows, unsent.
    const int v = Shown(field.key), height = m_layout.fullV;
    const std::string& other = field.key == m_layout.keys[0] ? m_layout.keys[1] : m_layout.keys[0];
    // With fullV 1000, an accepted start of 200 gives a count of 1000 - 2 * 200 = 600, and a count
    // of 600 gives back a start of (1000 - 600) / 2 = 200. An odd remainder is cut: a count of 601
    // gives 199.
    const int partner = field.key == m_layout.keys[0] ? height - 2 * v : (height - v) / 2;
    SetFieldValue(other, partner);
    ShowValues();
  }
  ShowRoiControls();
}

void CAreaViewPage::Refused(const Field& field) {
  // The listing brings the camera's region back even after a refusal.
  if (m_layout.listAfterRegion && field.kind == FieldKind::Edit) RefreshListing(5000);
}

// The edits show with the box ticked; the size text is the applied region's
// or the full frame's.
void CAreaViewPage::ShowRoiControls() {
  const bool on = m_layout.alwaysOn || IsDlgButtonChecked(static_cast<int>(m_layout.roiBox));
  std::vector<UINT> region;
  for (const auto* ids : {&m_layout.rowStart, &m_layout.rowCount, &m_layout.columnStart, &m_layout.columnCount})
    region.insert(region.end(), ids->begin(), ids->end());
  ShowControls(region, on);
  // Width comes first: keys[3] is the column count and keys[1] the row count. Applied values of
  // 640 columns and 480 rows read "640(H) X 480(V)"; with the region off, FullFrame supplies the
  // pair, which a derived page may override.
  const auto [h, v] = on ? std::pair<int, int>{Applied(m_layout.keys[3]), Applied(m_layout.keys[1])} : FullFrame();
  char text[48];
  std::snprintf(text, sizeof text, "%d(H) X %d(V)", h, v);
  SetDlgItemText(static_cast<int>(m_layout.sizeText), text);
  const int picture = m_layout.largePictures ? (on ? kRoiPictureLarge : kSensorPictureLarge) : (on ? kRoiPicture : kSensorPicture);
  m_picture.SetPicture(picture);
  Invalidate();
}

}  // namespace sensorpanel
