/*
 * Searches incoming frames on a worker thread for pixels outside the channel limits within one
 * area, then hands the hits and the trapped frame back to the window. NotifyFrame posts a message,
 * OnTakeFrame copies the raw frame into the shared analysis image and raises m_bFrameReady, and
 * SearchProc scans that image and lowers the flag. The worker reports by posting; OnSearchDone
 * joins it before taking m_foundRows. Locks nest in one order: the frame's before the analysis
 * image's in OnTakeFrame, and the analysis image's before m_csTrapped in SearchProc.
 */
#include "roi_bad_pixel_dialog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "histogram_dialog.h"
#include "tool_dialogs.h"

namespace grabstudio {

using namespace mfc;

namespace {

// Posted by the worker with the mean in its WPARAM, so that the control is written on the window's
// thread.
constexpr UINT WM_AREA_AVERAGE = WM_USER + 1002;

// Red (or gray), green, blue, fourth.
const ThresholdControls::Ids kBandIds = {
    {1385, 1387, 1389, 1308}, {1383, 1386, 1388, 1390}, 1384, {1299, 1301, 1303, 1313}, {1300, 1302, 1307, 1314}};
// The area radios in the order of the area codes: All, A, B, C, D.
const int kAreaRadios[5] = {1399, 1395, 1396, 1398, 1397};


}  // namespace

BEGIN_MESSAGE_MAP(CROIBadPixelDlg, CBaseDialogEx)
  ON_MESSAGE(WM_ANALYSIS_TRAP_FRAME, OnTakeFrame)
  ON_MESSAGE(WM_PIXEL_FOUND, OnTrapHit)
  ON_MESSAGE(WM_SCAN_DONE, OnSearchDone)
  ON_MESSAGE(WM_AREA_AVERAGE, OnAverage)
  ON_BN_CLICKED(1392, OnStart)
  ON_BN_CLICKED(1393, OnStop)
  ON_CONTROL_RANGE(EN_KILLFOCUS, 1299, 1314, OnKillFocusBand)
  ON_REGISTERED_MESSAGE(g_nRangeChanged, OnRangeChanged)
  ON_WM_PAINT()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CROIBadPixelDlg::CROIBadPixelDlg(CWnd* parent) : CBaseDialogEx(IDD_ROI_BAD_PIXEL, parent), m_thresholds(kBandIds) {}

// A std::thread destroyed while joinable ends the program, hence the join. The trapped image is
// released after it, since the worker may still be writing to it.
CROIBadPixelDlg::~CROIBadPixelDlg() {
  m_bRunning = false;
  if (m_hThread.joinable()) m_hThread.join();
  ReleaseImageBuffer(&m_trapped);
}

void CROIBadPixelDlg::Attach(AnalysisHost* host) {
  m_pDoc = host;
  m_table.Attach(host);
}

BOOL CROIBadPixelDlg::CreateHidden(CWnd* parent) { return CreateToolWindow(*this, parent); }

void CROIBadPixelDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  // In the order of m_rcArea, X Start, Y Start, Width, Height, which is not the order of the ids.
  const int ids[4] = {1373, 1377, 1375, 1379};
  for (int i = 0; i < 4; ++i) DDX_Text(dx, ids[i], m_rcArea[i]);
  m_thresholds.Exchange(dx);
}

BOOL CROIBadPixelDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  if (m_pDoc) ApplyDialogFont(*this, *m_pDoc);
  SetTitle("ROI Bad Pixel");
  CenterWindow();
  // Each pair is a spin button and the edit field it drives.
  const int spins[4][2] = {{1374, 1373}, {1378, 1377}, {1376, 1375}, {1380, 1379}};
  for (const auto& s : spins) {
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(s[0]));
    spin->SetBuddy(GetDlgItem(s[1]));
    spin->SetRange32(0, 2147483647);
  }
  m_thresholds.Init(this);
  CheckDlgButton(kAreaRadios[0], BST_CHECKED);
  // The table lies in list 1394, reaching 2 pixels beyond its client area
  // on every side, so that the list's own border is all that shows of it.
  CWnd* host = GetDlgItem(1394);
  CRect client;
  host->GetClientRect(&client);
  CreateToolWindow(m_table, host);
  m_table.MoveWindow(client.left - 2, client.top - 2, client.Width() + 4, client.Height() + 4);
  m_table.InitColumns(analysis::kSinglePixels);
  m_table.ShowWindow(SW_SHOW);
  EnableControls(true);
  UpdateData(FALSE);  // the spins reset their buddies
  return TRUE;
}

void CROIBadPixelDlg::Open() {
  ShowWindow(SW_SHOW);
  m_bActive = TRUE;
  SetAnalysisUserActive(AnalysisUser::RoiBadPixel, true);
  UpdateImageFormat();
}

// Posts rather than copies, so the copy runs on the window's thread and the caller does not wait
// for it. A closed dialog gets no notices.
void CROIBadPixelDlg::NotifyFrame() {
  if (m_hWnd && m_bActive) PostMessage(WM_ANALYSIS_TRAP_FRAME);
}

void CROIBadPixelDlg::UpdateImageFormat() {
  if (!m_pDoc) return;
  const int channels = RawFrameChannels(*m_pDoc);
  // The buffer's bits cover all channels: 24 bits in 3 channels make 8 each. With no channels 8 is
  // assumed, which also avoids dividing by zero.
  m_thresholds.UpdateFormat(channels ? m_pDoc->BufferBits() / channels : 8, channels);
  OnTakeFrame(0, 0);
}

LRESULT CROIBadPixelDlg::OnRangeChanged(WPARAM, LPARAM) {
  if (m_pDoc) m_thresholds.FollowSliders(RawFrameChannels(*m_pDoc));
  return 0;
}

void CROIBadPixelDlg::OnPaint() {
  CPaintDC dc(this);
  m_thresholds.InvalidateSliders();
}

LRESULT CROIBadPixelDlg::OnTakeFrame(WPARAM, LPARAM) {
  // From the first hit until OnSearchDone no new frame is taken.
  if (!m_pDoc || m_bHitShown) return 0;
  bool copied = false;
  {
    std::lock_guard<std::mutex> frame(m_pDoc->FrameLock());
    std::lock_guard<std::mutex> image(g_csAnalysisImage);
    copied = SnapshotImage(m_pDoc->RawFrame(), g_pAnalysisImage);
    // Raised under the image lock, where SearchProc also lowers it, so the worker cannot wipe out
    // the notice of a frame it has not scanned.
    if (copied) m_bFrameReady = true;
  }
  if (!copied) {
    m_pDoc->OutputMessage(kMemoryShort);
    return 0;
  }
  return 1;
}

// The index is the area code that RoiSearchArea takes; with no radio checked it is 0, All.
int CROIBadPixelDlg::CheckedArea() const {
  for (int i = 0; i < 5; ++i)
    if (IsDlgButtonChecked(kAreaRadios[i])) return i;
  return 0;
}

void CROIBadPixelDlg::OnStart() {
  if (!m_pDoc || !m_bSearchDone) return;
  const bool gray = RawFrameChannels(*m_pDoc) == 1;
  for (int c = 0; c < (gray ? 1 : 4); ++c) {
    // Band 0 belongs to gray and bands 1 to 4 to the colour channels, so control 0 sets band 0 for
    // a gray frame and band 1 for a colour one.
    const int band = gray ? 0 : c + 1;
    std::tie(m_limits.lower[band], m_limits.upper[band]) = m_thresholds.Interval(c);
  }
  // Lets the search begin with the image already held instead of waiting for the next frame.
  m_bFrameReady = true;
  // Brings the typed area into m_rcArea before the search area is worked out from it.
  UpdateData(TRUE);
  bool fits = false;
  {
    std::lock_guard<std::mutex> image(g_csAnalysisImage);
    m_rcScan = analysis::RoiSearchArea(CheckedArea(), m_rcArea[0], m_rcArea[1], m_rcArea[2], m_rcArea[3],
                                       g_pAnalysisImage->width, g_pAnalysisImage->height);
    fits = m_rcScan.right <= g_pAnalysisImage->width && m_rcScan.bottom <= g_pAnalysisImage->height &&
           m_rcScan.left >= 0 && m_rcScan.top >= 0;
  }
  // The box's message loop runs the frames that arrive meanwhile, which take
  // the analysis image's lock: it is shown without the lock held.
  if (!fits) {
    ShowToolMessage(this, "Set value is out of range");
    return;
  }
  EnableControls(false);
  // The list's count goes to zero before the rows do, so that it does not ask for rows that are
  // gone.
  m_table.m_list.SetItemCountEx(0);
  m_table.m_rows.Reset(0);
  // The previous worker must be joined first: assigning to a joinable std::thread ends the
  // program.
  if (m_hThread.joinable()) m_hThread.join();
  m_bSearchDone = false;
  // Set before the thread starts, because SearchProc leaves its loop as soon as it reads false.
  m_bRunning = true;
  m_hThread = std::thread([this] { SearchProc(); });
}

void CROIBadPixelDlg::SearchProc() {
  m_bHitShown = false;
  // The worker's own rows: the table's belong to the window's thread (a
  // header click sorts them), which takes these once the search has ended.
  analysis::BadPixelRows& rows = m_foundRows;
  const analysis::PixelRect r = m_rcScan;
  // Room for each pixel of the area, up to kMaxBadPixels. The product is taken in 64 bits because
  // 100000 x 100000 would overflow an int, and a negative side counts as 0.
  m_bMemoryShort = !rows.Reset(static_cast<int>(std::min<int64_t>(
      static_cast<int64_t>(std::max(0, r.width())) * std::max(0, r.height()), analysis::kMaxBadPixels)));
  bool found = false, trapPending = true;
  while (m_bRunning && !found && !m_bMemoryShort) {
    if (!m_bFrameReady) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    uint64_t sum = 0, n = 0;
    {
      std::lock_guard<std::mutex> image(g_csAnalysisImage);
      const analysis::FrameView v = ViewOf(g_pAnalysisImage);
      rows.channels = v.channels;
      // The image may have changed size since the start; an area that no longer lies inside it
      // ends the search.
      if (!v.present() || !r.inside(v)) break;
      for (int y = r.top; y < r.bottom && m_bRunning; ++y)
        for (int x = r.left; x < r.right; ++x) {
          if (v.channels == 1) {
            sum += v.sample(x, y, 0);
            ++n;
          }
          if (!m_limits.IsBad(v, x, y)) continue;
          // The scan goes on after a hit, so the list gets the other bad pixels of the same frame
          // too; `found` ends the search after this pass.
          rows.AddRecord({x, y, 0, {0, 0, 0, 0}});
          found = true;
          if (trapPending) {
            // Keep the frame as it is now: another window may refill the
            // analysis image before the hit is shown.
            std::lock_guard<std::mutex> hold(m_csTrapped);
            // Copied at the first hit only, as the later hits of this pass come from the same
            // image.
            SnapshotImage(g_pAnalysisImage, &m_trapped);
            m_bHitShown = true;
            PostMessage(WM_PIXEL_FOUND);
            trapPending = false;
          }
        }
      m_bFrameReady = false;
    }
    // Only one-channel frames have counted anything in n. The mean is cut to an integer: a sum of
    // 1000 over 3 pixels gives 333.
    if (n && m_bRunning) PostMessage(WM_AREA_AVERAGE, static_cast<WPARAM>(sum / n));
  }
  // Drops the reserved rows that no hit has filled.
  rows.rows.resize(static_cast<size_t>(rows.count));
  rows.rows.shrink_to_fit();
  m_bRunning = false;
  PostMessage(WM_SCAN_DONE);
  m_bSearchDone = true;
}

LRESULT CROIBadPixelDlg::OnTrapHit(WPARAM, LPARAM) {
  if (!m_pDoc) return 0;
  RestoreFrame(*m_pDoc, &m_trapped, m_csTrapped);
  return 0;
}

LRESULT CROIBadPixelDlg::OnSearchDone(WPARAM, LPARAM) {
  // Once the worker has been joined nothing else touches m_foundRows, so it can be moved without a
  // lock.
  if (m_hThread.joinable()) m_hThread.join();
  m_table.m_rows = std::move(m_foundRows);
  // A moved-from object has no dependable contents, so the next search gets a fresh one.
  m_foundRows = analysis::BadPixelRows{};
  EnableControls(true);
  m_table.ShowRows();
  // Lets OnTakeFrame copy live frames again.
  m_bHitShown = false;
  if (m_bMemoryShort && m_pDoc) m_pDoc->OutputMessage(kMemoryShort);
  return 0;
}

LRESULT CROIBadPixelDlg::OnAverage(WPARAM mean, LPARAM) {
  CString s;
  s.Format("%d", static_cast<int>(mean));
  SetDlgItemText(1400, s);
  return 0;
}

// Stop ends the search (the worker shows what it found).
void CROIBadPixelDlg::OnStop() { m_bRunning = false; }

void CROIBadPixelDlg::EnableControls(bool enable) {
  const int ids[] = {1399, 1395, 1396, 1398, 1397, 1373, 1377, 1375, 1379, 1374, 1378, 1376, 1380, 1392};
  for (int id : ids) GetDlgItem(id)->EnableWindow(enable);
  m_thresholds.Enable(enable);
  // Stop is enabled exactly while the other controls are not.
  GetDlgItem(1393)->EnableWindow(!enable);
}

BOOL CROIBadPixelDlg::PreTranslateMessage(MSG* msg) {
  // Enter applies the limit being edited, as leaving its field would, before the key can be
  // swallowed.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
    if (CWnd* focus = CWnd::GetFocus()) m_thresholds.ApplyEdit(focus->GetDlgCtrlID());
  return SwallowDialogKeys(msg) ? TRUE : CBaseDialogEx::PreTranslateMessage(msg);
}

// The search ends before the window goes: it posts to the window.
void CROIBadPixelDlg::OnDestroy() {
  CBaseDialogEx::OnDestroy();
  m_bRunning = false;
  if (m_hThread.joinable()) m_hThread.join();
  m_bSearchDone = true;
}

void CROIBadPixelDlg::OnClose() {
  // Closing hides the window and keeps it for the next Open. The worker is joined before the
  // analysis image may be released, because it reads that image.
  ShowWindow(SW_HIDE);
  m_bRunning = false;
  if (m_hThread.joinable()) m_hThread.join();
  m_bSearchDone = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (m_pDoc) m_pDoc->PostImagePaint();  // the main view drops the search's marks
  m_bActive = FALSE;
  SetAnalysisUserActive(AnalysisUser::RoiBadPixel, false);
  ReleaseAnalysisImageIfUnused();
  m_table.m_list.SetItemCountEx(0);
  m_table.m_rows.Reset(0);
  m_foundRows.Reset(0);
}

}  // namespace grabstudio
