#include "RoiDisplayDlg.h"

#include <mutex>

#include "GrabstudioApp.h"

namespace grabstudio {

using namespace mfc;

namespace {

const char kTemplate[] = R"tpl(
511 DIALOGEX 0, 0, 320, 240
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME
CAPTION "ROI"
FONT 8, "MS Shell Dlg"
BEGIN
END
)tpl";

constexpr UINT kRoiWindowId = 0x40010;

}  // namespace

BEGIN_MESSAGE_MAP(CROIDisplayDlg, CDialogEx)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CROIDisplayDlg::CROIDisplayDlg(AnalysisHost& host)
    : CDialogEx(IDD_ROI_DISPLAY), m_pRoiWnd(std::make_unique<CGrabstudioROIWnd>()), host_(host) {}

CROIDisplayDlg::~CROIDisplayDlg() {
  if (m_hWnd) DestroyWindow();
}

bool CROIDisplayDlg::Open(CWnd* parent) {
  static std::once_flag once;
  std::call_once(once, [] { LoadDialogTemplates(kTemplate); });
  if (!Create(IDD_ROI_DISPLAY, parent)) return false;
  ShowWindow(SW_SHOW);
  return true;
}

int CROIDisplayDlg::OnCreate(CREATESTRUCT* cs) {
  if (CDialogEx::OnCreate(cs) == -1) return -1;
  if (!m_pRoiWnd->Create(nullptr, "", WS_CHILD | WS_VISIBLE | 0x8000, CRect(0, 0, 0, 0), this,
                         kRoiWindowId + m_nRoiIndex))
    return -1;
  CString caption;
  caption.Format("ROI %d", m_nRoiIndex);
  SetWindowText(caption);
  return 0;
}

BOOL CROIDisplayDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  if (auto* app = dynamic_cast<CGrabstudioApp*>(AfxGetApp())) SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(&app->appFont));
  const RoiTile t = TileOf(m_nRoiIndex, m_nRoiCount, GetSystemMetrics(SM_CXFULLSCREEN),
                           GetSystemMetrics(SM_CYFULLSCREEN));
  MoveWindow(t.x, t.y, t.width, t.height, TRUE);
  return TRUE;
}

void CROIDisplayDlg::FitRoiWindow() {
  CRect client;
  GetClientRect(&client);
  if (m_pRoiWnd->m_hWnd && client.Width() >= 1 && client.Height() >= 1)
    m_pRoiWnd->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(),
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CROIDisplayDlg::OnPaint() {
  CPaintDC dc(this);
  FitRoiWindow();
}

void CROIDisplayDlg::OnSize(UINT type, int cx, int cy) {
  CDialogEx::OnSize(type, cx, cy);
  if (cx >= 1 && cy >= 1) FitRoiWindow();
}

void CROIDisplayDlg::OnClose() {
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_ROI_DISPLAY_CLOSED, 0, m_nRoiIndex);
  CDialogEx::OnClose();
}

void CROIDisplayDlg::OnDestroy() {
  CDialogEx::OnDestroy();
  if (m_pRoiWnd->m_hWnd) m_pRoiWnd->DestroyWindow();
}

void CROIDisplayDlg::PrepareRoiImages() {
  CGrabstudioROIWnd& w = *m_pRoiWnd;
  {
    std::lock_guard<std::mutex> frame(host_.FrameLock());
    std::lock_guard<std::mutex> images(w.imageLock);
    if (!PrepareRoiImage(host_.RawFrame(), m_roi, w.rawImage)) return;
    if (w.bayerPattern != 0) {
      const ImageBuffer& r = *w.rawImage;
      if (!TryAllocImageBuffer(w.colourImage, r.bits, 3, r.width, r.height) ||
          !TryAllocImageBuffer(w.quadImage, r.bits, 1, r.width / 2, r.height / 2))
        return;
    } else {
      ReleaseImageBuffer(w.colourImage);
      ReleaseImageBuffer(w.quadImage);
    }
  }
  w.recompose = true;
  w.ResetZoom(true);
}

void CROIDisplayDlg::UpdateRoiImages() {
  CGrabstudioROIWnd& w = *m_pRoiWnd;
  std::string title;
  {
    std::lock_guard<std::mutex> frame(host_.FrameLock());
    std::lock_guard<std::mutex> images(w.imageLock);
    title = UpdateRoiImage(host_.RawFrame(), m_roi, m_nRoiIndex, w.rawImage);
  }
  SetWindowText(title.c_str());
  w.recompose = true;
  if (w.m_hWnd) w.Invalidate(FALSE);
}

}  // namespace grabstudio
