/*
 * Keeps a docking pane's list of time-stamped messages and adapts the frame's status bar and
 * toolbars. A text goes from AppendMessage through MessageLine into the list box, where the new
 * line becomes the selected one; the list's context menu clears it or hides the pane around it.
 * The list must exist before a message can be kept, so a text that arrives earlier is dropped.
 */
#include "OutputWnd.h"

#include <cstdio>

#include "command_ids.h"

namespace grabstudio {

using namespace mfc;

namespace {
constexpr UINT ID_EDIT_CLEAR = 57632, ID_EDIT_COPY = 57634;
constexpr char kFirstLine[] = "Output Message:\n";
constexpr DWORD kNoIntegralHeight = 0x0100;
}  // namespace

std::string MessageLine(const std::tm& t, const std::string& text) {
  char stamp[80];  // room for any value of the six fields
  // tm_year counts from 1900 and tm_mon from 0, so the values 124 and 0 print as 2024-01.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d       ", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return stamp + text;
}

BEGIN_MESSAGE_MAP(COutputList, CListBox)
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_EDIT_CLEAR, OnClear)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
ON_COMMAND(ID_MESSAGE_WINDOW, OnHidePane)
END_MESSAGE_MAP()

void COutputList::OnContextMenu(CWnd*, CPoint point) {
  if (auto* app = dynamic_cast<CWinAppEx*>(AfxGetApp()))
    app->GetContextMenuManager()->ShowPopupMenu(323, point.x, point.y, this, TRUE);
  SetFocus();
}

void COutputList::OnClear() {
  ResetContent();
  // The heading returns without a time stamp here, whereas OnCreate sends it through AppendMessage
  // and so stamps it.
  SetCurSel(AddString(kFirstLine));
}

void COutputList::OnHidePane() {
  auto* pane = dynamic_cast<CDockablePane*>(GetParent());
  if (!pane) return;
  if (CFrameWnd* frame = pane->GetParentFrame()) {
    frame->ShowPane(pane, FALSE, FALSE, FALSE);
    frame->RecalcLayout();
  }
}

BEGIN_MESSAGE_MAP(COutputWnd, CDockablePane)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

int COutputWnd::OnCreate(CREATESTRUCT* cs) {
  if (CDockablePane::OnCreate(cs) == -1) return -1;
  if (!list_.Create(WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | kNoIntegralHeight,
                    CRect(0, 0, 0, 0), this, 2))
    return -1;
  AppendMessage(kFirstLine);
  return 0;
}

void COutputWnd::OnSize(UINT type, int cx, int cy) {
  CDockablePane::OnSize(type, cx, cy);
  // A size message can come before the list has its window, hence the test.
  if (list_.m_hWnd) list_.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
}

void COutputWnd::AppendMessage(const std::string& text) {
  if (!list_.m_hWnd) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  list_.SetCurSel(list_.AddString(MessageLine(local, text).c_str()));
}

void CMolbMFCStatusBar::ShowStatusPane(int index, bool show) {
  UINT id = 0, style = 0;
  int width = 0;
  GetPaneInfo(index, id, style, width);
  const int whole = GetPaneWidth(index);
  if (show) {
    int textWidth = 100;
    // The measured width includes the border and SetPaneInfo takes it without; a width of 0 or of
    // the border alone means the pane is hidden, and then the remembered width is used, or 100 if
    // there is none.
    if (whole != 0 && whole != kStatusPaneBorder)
      textWidth = whole - kStatusPaneBorder;
    else if (auto it = paneWidths.find(index); it != paneWidths.end())
      textWidth = it->second - kStatusPaneBorder;
    SetPaneInfo(index, id, SBPS_NOBORDERS, textWidth);
  } else {
    // Hiding a pane that is already hidden must not replace the remembered width.
    if (whole != 0 && whole != kStatusPaneBorder) paneWidths[index] = whole;
    SetPaneInfo(index, id, SBPS_NOBORDERS, 0);
  }
}

void CMolbMFCToolBar::GetMinSize(CSize& size) const {
  const bool vertical = (GetPaneStyle() & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) != 0;
  size = vertical ? CSize(16, 40) : CSize(40, 16);
}

}  // namespace grabstudio
