/*
 * Scans one or several frames for bad pixels and lists single pixels and horizontal and vertical
 * clusters in three tables under a tab control. OnCalc checks the input on the window's thread,
 * disables the controls and starts a worker, which scans either a snapshot or frames taken from
 * the host's queue. Finish leaves the rows in m_finishedRows and posts WM_SCAN_DONE; OnScanDone
 * joins the worker, moves the rows into the tables and enables the controls again. Clearing
 * m_bRunning is the way to end a scan early, and a scan cut short still goes through Finish.
 */
#include "bad_pixel_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "histogram_dialog.h"

namespace grabstudio {

using namespace mfc;

// One sort state serves all the tables, and constructing a table resets it.
BadPixelSortState g_badPixelSort;

namespace {

// "Remaining Frames" from the worker.
constexpr UINT WM_REMAINING_FRAMES = WM_USER + 1001;


// Red (or gray), green, blue, fourth.
const ThresholdControls::Ids kThresholdIds = {
    {1304, 1305, 1306, 1307}, {1309, 1310, 1311, 1312}, 1318, {1295, 1297, 1299, 1301}, {1296, 1298, 1300, 1302}};

}  // namespace

// ---------------------------------------------------------------------------
// Table.

BEGIN_MESSAGE_MAP(CStatisticalBadPixelShowDlg, CDialogEx)
  ON_NOTIFY(LVN_GETDISPINFO, 1307, OnGetDispInfo)
  ON_NOTIFY(LVN_COLUMNCLICK, 1307, OnColumnClickNotify)
  ON_NOTIFY(NM_CLICK, 1307, OnSelectRow)
  ON_NOTIFY(LVN_ITEMCHANGED, 1307, OnSelectRow)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CStatisticalBadPixelShowDlg::CStatisticalBadPixelShowDlg() : CDialogEx(IDD_BAD_PIXEL_TABLE) {
  g_badPixelSort = BadPixelSortState{};
}

void CStatisticalBadPixelShowDlg::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  DDX_Control(dx, 1307, m_list);
}

BOOL CStatisticalBadPixelShowDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  if (m_pHost) ApplyDialogFont(*this, *m_pHost);
  return TRUE;
}

void CStatisticalBadPixelShowDlg::InitColumns(int kind) {
  m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  CRect rc;
  m_list.GetClientRect(&rc);
  const int w = rc.Width();
  m_nTableKind = kind;
  // With a client width of 475 a quarter is 100: the ID column takes 50 and the others 400
  // together, which leaves 25 spare.
  const int quarter = (w - 75) / 4;
  // A kind of no table gets no columns, the "ID" column neither.
  if (kind != analysis::kSinglePixels && kind != analysis::kHorizontalClusters &&
      kind != analysis::kVerticalClusters)
    return;
  m_list.InsertColumn(0, "ID", LVCFMT_CENTER, 50);
  if (kind == analysis::kSinglePixels) {
    m_list.InsertColumn(1, "Col", LVCFMT_CENTER, quarter);
    m_list.InsertColumn(2, "Row", LVCFMT_CENTER, quarter);
    m_list.InsertColumn(3, "Pixel", LVCFMT_CENTER, (w - 75) / 2);
  } else {
    const bool h = kind == analysis::kHorizontalClusters;
    const char* names[4] = {h ? "Row" : "Col", h ? "Col(Start)" : "Row(Start)", h ? "Col(End)" : "Row(End)", "Size"};
    for (int i = 0; i < 4; ++i) m_list.InsertColumn(i + 1, names[i], LVCFMT_CENTER, quarter);
  }
}

// The list stores no text of its own. It is told only the row count and asks OnGetDispInfo for
// each cell it draws; the flag avoids a full repaint when just the count changes.
void CStatisticalBadPixelShowDlg::ShowRows() { m_list.SetItemCountEx(m_rows.count, LVSICF_NOINVALIDATEALL); }

void CStatisticalBadPixelShowDlg::OnGetDispInfo(NMHDR* hdr, LRESULT* result) {
  auto* info = reinterpret_cast<NMLVDISPINFO*>(hdr);
  *result = 0;
  if (!(info->item.mask & LVIF_TEXT)) return;
  const std::string text = m_rows.CellText(m_nTableKind, info->item.iItem, info->item.iSubItem);
  if (info->item.pszText && info->item.cchTextMax > 0) {
    // strncpy does not terminate a text that fills the buffer, so the last place is kept for the
    // zero written next.
    strncpy(info->item.pszText, text.c_str(), static_cast<size_t>(info->item.cchTextMax) - 1);
    info->item.pszText[info->item.cchTextMax - 1] = 0;
  } else {
    // The list reads the pointer after this handler has returned, so the text must sit in a member
    // and not in the local string.
    strncpy(m_cell, text.c_str(), sizeof m_cell - 1);
    info->item.pszText = m_cell;
  }
}

void CStatisticalBadPixelShowDlg::OnColumnClick(int column) {
  // The ID column does not sort.
  if (column == 0) return;
  if (column == g_badPixelSort.column) {
    g_badPixelSort.ascending = !g_badPixelSort.ascending;
  } else {
    g_badPixelSort.column = column;
    // A newly chosen column starts descending and a second click on it turns to ascending.
    g_badPixelSort.ascending = false;
  }
  g_badPixelSort.tableKind = m_nTableKind;
  if (m_rows.count > 0) {
    m_rows.SortByColumn(m_nTableKind, column, g_badPixelSort.ascending);
    // A repaint is enough to show the new order, since the list asks for its texts again.
    m_list.Invalidate(TRUE);
  }
}

void CStatisticalBadPixelShowDlg::OnColumnClickNotify(NMHDR* hdr, LRESULT* result) {
  OnColumnClick(reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem);
  *result = 0;
}

// Serves both clicks and selection changes, so moving with the arrow keys centres the image too,
// and so does clicking a row that is already selected. A change that leaves nothing selected gives
// -1 and is ignored.
void CStatisticalBadPixelShowDlg::OnSelectRow(NMHDR*, LRESULT* result) {
  *result = 0;
  const int i = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (!m_pHost || i < 0 || i >= m_rows.count) return;
  m_pHost->CenterOnImagePoint(m_rows.rows[i].col, m_rows.rows[i].row);
}

void CStatisticalBadPixelShowDlg::OnSize(UINT, int cx, int cy) {
  // A size message can arrive while the dialog is being created, before the list control is
  // attached.
  if (m_list.m_hWnd) m_list.MoveWindow(0, 0, cx, cy);
}

// ---------------------------------------------------------------------------
// Dialog.

BEGIN_MESSAGE_MAP(CStatisticalBadPixelDlg, CBaseDialogEx)
  ON_BN_CLICKED(1090, OnCalc)
  ON_BN_CLICKED(1308, OnExport)
  ON_NOTIFY(TCN_SELCHANGE, 1322, OnSelChangeTab)
  ON_MESSAGE(WM_SCAN_DONE, OnScanDone)
  ON_MESSAGE(WM_REMAINING_FRAMES, OnRemaining)
  ON_CONTROL_RANGE(EN_KILLFOCUS, 1295, 1302, OnKillFocusThreshold)
  ON_REGISTERED_MESSAGE(g_nRangeChanged, OnRangeChanged)
  ON_WM_PAINT()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CStatisticalBadPixelDlg::CStatisticalBadPixelDlg(CWnd* parent)
    : CBaseDialogEx(IDD_BAD_PIXEL_STATISTICS, parent), m_thresholds(kThresholdIds) {}

CStatisticalBadPixelDlg::~CStatisticalBadPixelDlg() {
  // The worker uses this object's members, so it has to end before the snapshot is freed and the
  // members go.
  StopWorker();
  ReleaseImageBuffer(&m_snapshot);
}

void CStatisticalBadPixelDlg::Attach(AnalysisHost* host) {
  m_pDoc = host;
  for (auto& t : m_tables) t.Attach(host);
}

BOOL CStatisticalBadPixelDlg::CreateHidden(CWnd* parent) { return CreateToolWindow(*this, parent); }

void CStatisticalBadPixelDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Control(dx, 1322, m_tab);
  DDX_Control(dx, 1325, m_spin);
  m_thresholds.Exchange(dx);
  DDX_Radio(dx, 1344, m_nRangeMode);
  DDX_Radio(dx, 1421, m_nArea);
  // The order is left, top, right, bottom, as OnCalc copies the four values into a PixelRect by
  // position; the ids are therefore not ascending.
  const int ids[4] = {1373, 1377, 1375, 1379};
  for (int i = 0; i < 4; ++i) DDX_Text(dx, ids[i], m_rcEdit[i]);
}

BOOL CStatisticalBadPixelDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  if (m_pDoc) ApplyDialogFont(*this, *m_pDoc);
  SetTitle("Pixel Statistics");
  m_spin.SetRange32(1, 65535);
  m_spin.SetBuddy(GetDlgItem(1145));
  m_spin.SetPos32(1);
  SetDlgItemText(1145, "1");
  CenterWindow();
  SetDlgItemText(1319, "2");
  SetDlgItemText(1320, "2");
  const char* tabs[3] = {"Single", "Horizontal Cluster", "Vertical Cluster"};
  for (int i = 0; i < 3; ++i) m_tab.InsertItem(i, tabs[i]);
  CRect area;
  m_tab.GetClientRect(&area);
  m_tab.AdjustRect(FALSE, &area);
  for (int i = 0; i < 3; ++i) {
    CreateToolWindow(m_tables[i], &m_tab);
    m_tables[i].MoveWindow(area.left, area.top + 2, area.Width() - 2, area.Height() - 4);
    // The tab index doubles as the table kind, and OnScanDone and ExportTable use the same index.
    m_tables[i].InitColumns(i);
    m_tables[i].ShowWindow(i == 0 ? SW_SHOW : SW_HIDE);
  }
  m_thresholds.Init(this);
  return TRUE;
}

void CStatisticalBadPixelDlg::Open() {
  UpdateImageFormat();
  ShowWindow(SW_SHOW);
  m_bActive = TRUE;
}

// Enter and Escape are swallowed here, as a dialog would otherwise take them as OK and Cancel.
// Enter instead applies the threshold edit that has the focus, as leaving the edit does.
BOOL CStatisticalBadPixelDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    if (msg->wParam == VK_RETURN)
      if (CWnd* focus = CWnd::GetFocus())
        m_thresholds.ApplyEdit(focus->GetDlgCtrlID());
    return TRUE;
  }
  return CBaseDialogEx::PreTranslateMessage(msg);
}

void CStatisticalBadPixelDlg::UpdateImageFormat() {
  if (!m_pDoc) return;
  const int channels = RawFrameChannels(*m_pDoc);
  // BufferBits covers the whole pixel, so 24 bits over 3 channels give 8 per channel. Without a
  // frame the channel count is 0, and the fixed 8 avoids a division by zero.
  m_thresholds.UpdateFormat(channels ? m_pDoc->BufferBits() / channels : 8, channels);
}

LRESULT CStatisticalBadPixelDlg::OnRangeChanged(WPARAM, LPARAM) {
  if (m_pDoc) m_thresholds.FollowSliders(RawFrameChannels(*m_pDoc));
  return 0;
}

void CStatisticalBadPixelDlg::OnKillFocusThreshold(UINT id) { m_thresholds.ApplyEdit(static_cast<int>(id)); }

void CStatisticalBadPixelDlg::OnPaint() {
  // Constructing the paint DC validates the window; without it Windows would keep sending
  // WM_PAINT.
  CPaintDC dc(this);
  m_thresholds.InvalidateSliders();
}

void CStatisticalBadPixelDlg::EnableControls(bool enable) {
  for (int id : {1090, 1308, 1319, 1320, 1145, 1325}) GetDlgItem(id)->EnableWindow(enable);
  m_thresholds.Enable(enable);
  for (auto& t : m_tables) t.m_list.EnableWindow(enable);
}

void CStatisticalBadPixelDlg::OnCalc() {
  if (!m_pDoc || m_bRunning) return;
  m_nHorzMin = DlgItemValue(this, 1319);
  m_nVertMin = DlgItemValue(this, 1320);
  m_nFrames = DlgItemValue(this, 1145);
  // These stay 0 without a frame, so the initial minimum size of 2 is then refused by the range
  // check below.
  int width = 0, height = 0;
  {
    std::lock_guard<std::mutex> frame(m_pDoc->FrameLock());
    const ImageBuffer* raw = m_pDoc->RawFrame();
    if (raw && !IsImageBufferEmpty(raw)) {
      width = raw->width;
      height = raw->height;
      m_nFrameChannels = raw->channels;
    }
  }
  const CString rangeMessage = "Please reset the cluster count range!";
  if (m_nHorzMin < 0 || m_nHorzMin > width || m_nVertMin < 0 || m_nVertMin > height) {
    ShowToolMessage(this, rangeMessage);
    return;
  }
  UpdateData(TRUE);
  analysis::PixelRect scan{0, 0, width, height};
  if (m_nArea != 0) scan = {m_rcEdit[0], m_rcEdit[1], m_rcEdit[2], m_rcEdit[3]};
  // Both ends are allowed because right and bottom lie one past the area: in a 640 wide frame a
  // right edge of 640 passes and 641 does not.
  auto inside = [](int v, int limit) { return v >= 0 && v <= limit; };
  if (!inside(scan.left, width) || !inside(scan.right, width) || !inside(scan.top, height) ||
      !inside(scan.bottom, height)) {
    ShowToolMessage(this, rangeMessage);
    return;
  }
  // Brings the thresholds in line with the current frame before they are copied into the criteria.
  UpdateImageFormat();
  analysis::BadPixelCriteria criteria;
  criteria.mode = m_nRangeMode;
  std::copy(m_thresholds.m_nLower, m_thresholds.m_nLower + 5, criteria.lower);
  std::copy(m_thresholds.m_nUpper, m_thresholds.m_nUpper + 5, criteria.upper);
  for (int c = 0; c < 4; ++c) criteria.enabled[c] = IsDlgButtonChecked(kThresholdIds.checks[c]) != 0;
  // The lists show no rows while the worker refills them.
  for (auto& t : m_tables) {
    t.m_list.SetItemCountEx(0);
    t.m_rows.channels = m_nFrameChannels;
  }
  m_bOverflow = false;
  const bool single = m_nFrames == 1;
  if (single) {
    // The frame lock is taken before the snapshot's, the same order RestoreFrame uses for its kept
    // frame. The copy lets the worker scan without holding up the grab.
    std::lock_guard<std::mutex> frame(m_pDoc->FrameLock());
    std::lock_guard<std::mutex> hold(m_csSnapshot);
    if (!SnapshotImage(m_pDoc->RawFrame(), &m_snapshot)) {
      m_pDoc->OutputMessage("Create Image Fail:Allocate Virtual Memory Fail!");
      // Leaves before the controls are disabled, since no worker would run to enable them again.
      return;
    }
  }
  EnableControls(false);
  // Assigning to a std::thread that is still joinable terminates the program, so an earlier worker
  // is joined first.
  if (m_hThread.joinable()) m_hThread.join();
  analysis::BadPixelRun run(criteria, scan, m_nHorzMin, m_nVertMin, single ? 1 : std::max(0, m_nFrames), width, height);
  // Set before the thread starts, because MultiFrameProc loops only while it is true. The run is
  // moved into the lambda, so the worker owns it alone.
  m_bRunning = true;
  if (single)
    m_hThread = std::thread([this, run = std::move(run)]() mutable { SingleFrameProc(std::move(run)); });
  else
    m_hThread = std::thread([this, run = std::move(run)]() mutable { MultiFrameProc(std::move(run)); });
}

void CStatisticalBadPixelDlg::SingleFrameProc(analysis::BadPixelRun run) {
  PostMessage(WM_REMAINING_FRAMES, 1);
  {
    std::lock_guard<std::mutex> hold(m_csSnapshot);
    run.AddFrame(ViewOf(&m_snapshot), &m_bRunning);
  }
  Finish(run);
}

void CStatisticalBadPixelDlg::MultiFrameProc(analysis::BadPixelRun run) {
  analysis::StatisticsFrameQueue* queue = m_pDoc->FrameQueue();
  // Without a queue, or with a frame count of 0 or less, the scan goes straight to Finish, which
  // still posts the message that enables the controls.
  if (queue && m_nFrames > 0) {
    queue->Arm(m_nFrames);
    analysis::QueuedFrame frame;
    while (queue->active() && m_bRunning) {
      // An unsuccessful Take goes back to the loop condition, so a stop request is noticed even
      // when no frames arrive.
      if (!queue->Take(frame, 10)) continue;
      PostMessage(WM_REMAINING_FRAMES, static_cast<WPARAM>(queue->remaining()));
      run.AddFrame(frame.view(), &m_bRunning);
    }
    // Reached after a cancelled scan as well, so the queue does not stay armed.
    queue->Stop();
  }
  Finish(run);
}

void CStatisticalBadPixelDlg::Finish(analysis::BadPixelRun& run) {
  // The tables belong to the window's thread: it takes the rows once the worker has ended.
  m_bOverflow = run.Transfer(m_finishedRows);
  m_bMemoryShort = run.memoryShort();
  for (analysis::BadPixelRows& rows : m_finishedRows) rows.channels = m_nFrameChannels;
  PostMessage(WM_REMAINING_FRAMES, 0);
  // Posted after the results are stored. It is also sent when OnClose ends the scan; the window is
  // merely hidden, so OnScanDone still runs and enables the controls for the next opening.
  PostMessage(WM_SCAN_DONE);
  m_bRunning = false;
}

LRESULT CStatisticalBadPixelDlg::OnRemaining(WPARAM wParam, LPARAM) {
  CString s;
  s.Format("%d", static_cast<int>(wParam));
  SetDlgItemText(1326, s);
  return 0;
}

LRESULT CStatisticalBadPixelDlg::OnScanDone(WPARAM, LPARAM) {
  // Joining first guarantees that the worker has finished with the rows before they are moved out.
  if (m_hThread.joinable()) m_hThread.join();
  for (int t = 0; t < 3; ++t) m_tables[t].m_rows = std::move(m_finishedRows[t]);
  EnableControls(true);
  for (auto& t : m_tables) t.ShowRows();
  if (m_bMemoryShort && m_pDoc) m_pDoc->OutputMessage(kMemoryShort);
  if (m_bOverflow)
    ShowToolMessage(this, "There's too much bad data, just the first 1000000 shows!");
  return 1;
}

void CStatisticalBadPixelDlg::OnSelChangeTab(NMHDR*, LRESULT* result) {
  const int sel = m_tab.GetCurSel();
  for (int i = 0; i < 3; ++i) m_tables[i].ShowWindow(i == sel ? SW_SHOW : SW_HIDE);
  *result = 0;
}

bool CStatisticalBadPixelDlg::ExportTable(int t, const std::string& path) const {
  const analysis::BadPixelRows& rows = m_tables[t].m_rows;
  std::vector<std::pair<int, int>> points;
  // A cluster contributes a single point, the col and row of its entry; its size and end are not
  // written.
  for (int i = 0; i < rows.count; ++i) points.emplace_back(rows.rows[i].col, rows.rows[i].row);
  return analysis::WritePointsCsv(path, points);
}

void CStatisticalBadPixelDlg::OnExport() {
  // GetCurSel returns -1 when no tab is selected, which counts as the first table here.
  const int t = std::max(0, m_tab.GetCurSel());
  if (m_tables[t].m_rows.count == 0) {
    ShowToolMessage(this, "No Bad Pixel Data.");
    return;
  }
  const char* filter = t == 0 ? "CSV File(*.csv)|*.csv||" : "Lut(*.csv)|*.csv||";
  CFileDialog dialog(FALSE, filter, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
  if (dialog.DoModal() != IDOK) return;
  CWaitCursor wait;
  ExportTable(t, std::string(dialog.GetPathName()));
}

void CStatisticalBadPixelDlg::StopWorker() {
  // Cleared before the join, which would otherwise wait for the whole scan. Must not be called
  // from the worker, as a thread cannot join itself.
  m_bRunning = false;
  if (m_hThread.joinable()) m_hThread.join();
}

void CStatisticalBadPixelDlg::OnClose() {
  // With the flag off, restoring the main frame does not bring this window back.
  m_bActive = FALSE;
  // The single-frame worker holds m_csSnapshot for its whole scan, so it is stopped before the
  // lock is taken and the pixels are freed. The tables keep their rows while the window is hidden.
  StopWorker();
  {
    std::lock_guard<std::mutex> hold(m_csSnapshot);
    ReleaseImageBuffer(&m_snapshot);
  }
  ShowWindow(SW_HIDE);
}

void CStatisticalBadPixelDlg::OnDestroy() {
  CBaseDialogEx::OnDestroy();
  // Covers a window destroyed without being closed first; after OnClose there is no thread left to
  // join and the call does nothing more.
  StopWorker();
}

}  // namespace grabstudio
