/*
 * Implements three modeless tool windows that are created hidden and fed by their owner: a plot of
 * one column's spectrum, a readout of a measured length, and a table of raw pixel values. The
 * first two are pushed their data through ShowColumnSpectrum and UpdateLength. The pixel viewer
 * pulls instead: its grid stores no text and asks CellText for what it draws, which reads the
 * host's frame under the frame lock.
 */
#include "tool_dialogs.h"

namespace grabstudio {

using namespace mfc;


// MFC dialogs turn Enter into IDOK and Escape into IDCANCEL, which would end the window. The
// callers test this before the base's PreTranslateMessage; as the key is dropped entirely, Enter
// does not press a focused button either.
bool SwallowDialogKeys(const MSG* msg) {
  return msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
}

// ---------------------------------------------------------------------------
// FFT window.

BEGIN_MESSAGE_MAP(CFftDlg, CBaseDialogEx)
END_MESSAGE_MAP()

CFftDlg::CFftDlg(CWnd* parent) : CBaseDialogEx(IDD_FFT, parent) {}

BOOL CFftDlg::CreateHidden(CWnd* parent) { return CreateToolWindow(*this, parent); }

void CFftDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Control(dx, 1366, m_staticColumn);
  DDX_Control(dx, 1365, m_chart);
}

BOOL CFftDlg::OnInitDialog() {
  // The base runs the data exchange that binds m_chart to its control, so it has to come before
  // the chart calls below.
  CBaseDialogEx::OnInitDialog();
  SetTitle("FFT");
  m_chart.GetLegend()->SetVisible(true);
  m_chart.GetLegend()->SetFont(80, "Times New Roman");
  m_pBottomAxis = m_chart.CreateStandardAxis(CChartCtrl::BottomAxis);
  m_pLeftAxis = m_chart.CreateStandardAxis(CChartCtrl::LeftAxis);
  m_pBottomAxis->SetVisible(true);
  m_pLeftAxis->SetVisible(true);
  // The vertical range stays fixed at 0 to 1; ShowColumnSpectrum adjusts the bottom axis alone.
  m_pLeftAxis->SetMinMax(0, 1);
  m_pSeries = m_chart.CreateLineSerie();
  m_pSeries->SetColor(RGB(255, 0, 0));
  m_pSeries->SetWidth(1);
  return TRUE;
}

BOOL CFftDlg::PreTranslateMessage(MSG* msg) {
  return SwallowDialogKeys(msg) ? TRUE : CBaseDialogEx::PreTranslateMessage(msg);
}

// Needs the created window: the series and axes are null until OnInitDialog has run.
void CFftDlg::ShowColumnSpectrum(const double* values, int count, int column) {
  CString text;
  text.Format("Colomn : %d", column);
  m_staticColumn.SetWindowText(text);
  if (!analysis::ColumnSpectrum(values, count, workspace_)) return;  // the chart keeps what it showed
  const analysis::Spectrum& s = workspace_.spectrum;
  m_nFftSize = s.fftSize;
  // The spectrum of real samples is mirrored about its middle, so half is enough: a size of 1024
  // gives an axis from 0 to 512.
  m_nHalf = s.fftSize / 2;
  m_pSeries->ClearSerie();
  m_pBottomAxis->SetMinMax(0, m_nHalf);
  m_chart.RefreshCtrl();
  if (!s.x.empty()) m_pSeries->SetPoints(s.x.data(), s.y.data(), static_cast<unsigned>(s.x.size()));
}

// ---------------------------------------------------------------------------
// Length measurement.

BEGIN_MESSAGE_MAP(CMeasureLengthDlg, CBaseDialogEx)
  ON_BN_CLICKED(1090, OnSet)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CMeasureLengthDlg::CMeasureLengthDlg(CWnd* parent) : CBaseDialogEx(IDD_MEASURE_LENGTH, parent) {}

BOOL CMeasureLengthDlg::CreateHidden(CWnd* parent) { return CreateToolWindow(*this, parent); }

void CMeasureLengthDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Text(dx, 1295, m_dPixelLength);
  DDX_CBIndex(dx, 1005, m_nUnit);
}

BOOL CMeasureLengthDlg::OnInitDialog() {
  auto* units = static_cast<CComboBox*>(GetDlgItem(1005));
  // Filled before the base's OnInitDialog, whose data exchange selects entry m_nUnit and would
  // find an empty list. The order fixes the stored index: 0 um, 1 mm, 2 cm.
  for (const char* u : {"um", "mm", "cm"}) units->AddString(u);
  CBaseDialogEx::OnInitDialog();
  SetTitle("Measure Length");
  m_bActive = 0;
  return TRUE;
}

BOOL CMeasureLengthDlg::PreTranslateMessage(MSG* msg) {
  return SwallowDialogKeys(msg) ? TRUE : CBaseDialogEx::PreTranslateMessage(msg);
}

void CMeasureLengthDlg::LoadSettings() {
  if (!m_pSettings) return;
  // A length that is zero or negative is replaced in the owner's settings too, not just in the
  // edit.
  if (m_pSettings->pixelLength <= 0) m_pSettings->pixelLength = 1.0;
  m_dPixelLength = m_pSettings->pixelLength;
  m_nUnit = m_pSettings->unit;
  UpdateData(FALSE);
}

void CMeasureLengthDlg::OnSet() {
  if (!m_pSettings) return;
  // Fails when the text is not a number; MFC has then already told the user.
  if (!UpdateData(TRUE)) return;
  // Written as a negation so that NaN, which compares false with everything, is refused as well.
  if (!(m_dPixelLength > 0)) {
    ShowToolMessage(this, "Please enter a number greater than 0 !");
    return;
  }
  m_pSettings->pixelLength = m_dPixelLength;
  m_pSettings->unit = m_nUnit;
  // Runs after both settings are stored, so the callback can recompute with the new scale.
  if (m_onSet) m_onSet();
}

void CMeasureLengthDlg::UpdateLength(int x1, int y1, int x2, int y2) {
  // Takes the scale from the settings, not from the edit, so a typed value has no effect until Set
  // stores it.
  const double s = m_pSettings ? m_pSettings->pixelLength : 1.0;
  const analysis::LengthReadout r = analysis::MeasureLength(x1, y1, x2, y2, s);
  CString text;
  text.Format("(%d,%d)", x1, y1);
  SetDlgItemText(1297, text);
  text.Format("(%d,%d)", x2, y2);
  SetDlgItemText(1298, text);
  const double values[3] = {r.horizontal, r.vertical, r.cartesian};
  for (int i = 0; i < 3; ++i) {
    text.Format("%.2f", values[i]);
    SetDlgItemText(1299 + i, text);
  }
}

void CMeasureLengthDlg::OnClose() {
  // The callback runs while m_bActive is still set. The base's OnClose is not called, so the
  // window is hidden and can be shown again.
  if (m_onClosed) m_onClosed();
  m_bActive = 0;
  ShowWindow(SW_HIDE);
}

// ---------------------------------------------------------------------------
// Pixel viewer.

BEGIN_MESSAGE_MAP(CShowDiagram, CBaseDialogEx)
  ON_BN_CLICKED(1056, OnDecimal)
  ON_BN_CLICKED(1057, OnHexadecimal)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_RBUTTONUP()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CShowDiagram::CShowDiagram(CWnd* parent) : CBaseDialogEx(IDD_PIXEL_VIEWER, parent) {}

BOOL CShowDiagram::CreateHidden(CWnd* parent) { return CreateToolWindow(*this, parent); }

void CShowDiagram::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_GridControl(dx, 1055, m_grid);
}

BOOL CShowDiagram::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  // The host must be attached before the window is created for its dialog font to be applied here.
  if (m_pHost) ApplyDialogFont(*this, *m_pHost);
  CreateLabelFont(m_pHost, m_font, 12);
  m_grid.SetFont(&m_font);
  SetTitle("Pixel Viewer");
  m_grid.GetDefaultCell(FALSE, FALSE)->SetBackClr(RGB(255, 255, 224));
  m_grid.SetFixedRowCount(1);
  m_grid.SetFixedColumnCount(1);
  // In virtual mode the grid keeps no cell contents and calls GetCellText when it needs one; the
  // object's address travels along as the parameter, because the callback is static.
  m_grid.SetVirtualMode(TRUE);
  m_grid.SetCallbackFunc(&CShowDiagram::GetCellText, reinterpret_cast<LPARAM>(this));
  m_grid.SetCompareFunction(CGridCtrl::pfnCellNumericCompare);
  m_grid.SetEditable(FALSE);
  CRect rc;
  GetDlgItem(1056)->GetWindowRect(&rc);
  m_nButtonHeight = rc.Height();
  CheckDlgButton(m_bHex ? 1057 : 1056, BST_CHECKED);
  // Sizing during creation returns early while the grid has no window. The posted message lays
  // everything out afterwards, with the button height measured above; its zero arguments do not
  // matter, as OnSize reads the client area.
  PostMessage(WM_SIZE);
  return TRUE;
}

void CShowDiagram::Toggle() {
  // Sized before it is shown, so the table opens with the current frame's geometry.
  RefreshTable();
  m_bActive = !m_bActive;
  ShowWindow(m_bActive ? SW_SHOW : SW_HIDE);
}

void CShowDiagram::RefreshTable() {
  if (m_pHost) {
    // The lock ends with this block, before the grid calls: drawing reaches CellText, which takes
    // the same non-recursive mutex and would deadlock.
    std::lock_guard<std::mutex> frame(m_pHost->FrameLock());
    const ImageBuffer* raw = m_pHost->RawFrame();
    const bool present = raw && !IsImageBufferEmpty(raw);
    // One more for the header row and column: a 640 x 480 frame gives 481 rows and 641 columns.
    // Without a frame just the headers remain.
    m_nRowCount = present ? raw->height + 1 : 1;
    m_nColumnCount = present ? raw->width + 1 : 1;
    m_nFormat = present ? analysis::PixelLayoutCode(raw->bits, raw->channels) : 0;
  }
  try {
    m_grid.SetRowCount(m_nRowCount);
    m_grid.SetColumnCount(m_nColumnCount);
  } catch (const std::bad_alloc&) {
    // The grid keeps its size.
  }
  m_grid.Refresh();
}

CString CShowDiagram::CellText(int row, int column) {
  if (row > 0 && column > 0) {
    // The frame may have been replaced since the table was sized: read it
    // under its lock and only inside its current geometry.
    if (!m_pHost) return "";
    std::lock_guard<std::mutex> frame(m_pHost->FrameLock());
    const ImageBuffer* raw = m_pHost->RawFrame();
    // Rows and columns count from 1 because index 0 is the header, so row 480 of a 480-line frame
    // is still valid.
    if (!raw || IsImageBufferEmpty(raw) || row > raw->height || column > raw->width) return "";
    // The text is copied into the returned CString before the temporary string and the lock go
    // away.
    return analysis::PixelCellText(raw->data, analysis::PixelLayoutCode(raw->bits, raw->channels), raw->width, row,
                                   column, m_bHex != 0)
        .c_str();
  }
  // Headers need no pixels, so they use the format kept by RefreshTable and take no lock.
  return analysis::PixelCellText(nullptr, m_nFormat, 0, row, column, m_bHex != 0).c_str();
}

BOOL CShowDiagram::GetCellText(GV_DISPINFO* info, LPARAM param) {
  auto* self = reinterpret_cast<CShowDiagram*>(param);
  info->item.strText = self->CellText(info->item.row, info->item.col);
  return TRUE;
}

void CShowDiagram::OnDecimal() {
  m_bHex = 0;
  m_grid.Refresh();
}

void CShowDiagram::OnHexadecimal() {
  m_bHex = 1;
  m_grid.Refresh();
}

void CShowDiagram::OnSize(UINT type, int, int) {
  CBaseDialogEx::OnSize(type, 0, 0);
  if (!m_grid.m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  const int h = m_nButtonHeight;
  // Leaves room for two buttons and three gaps of 10: with a client height of 300 and h = 20 the
  // grid ends at 230, and the buttons start at 240 and 270.
  const int gridBottom = client.Height() - (2 * h + 30);
  m_grid.MoveWindow(0, 0, client.Width(), gridBottom);
  GetDlgItem(1056)->MoveWindow(20, gridBottom + 10, client.Width() - 20, h);
  GetDlgItem(1057)->MoveWindow(20, gridBottom + 20 + h, client.Width() - 20, h);
}

void CShowDiagram::OnPaint() {
  // Constructing the paint DC validates the window; without it WM_PAINT would keep arriving.
  CPaintDC dc(this);
  CheckRadioButton(1056, 1057, m_bHex ? 1057 : 1056);
}

void CShowDiagram::OnClose() {
  // Cleared so that the next Toggle shows the window again.
  m_bActive = 0;
  ShowWindow(SW_HIDE);
}

}  // namespace grabstudio
