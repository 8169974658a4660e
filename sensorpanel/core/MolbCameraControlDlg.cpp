/*
 * Runs a text terminal on the application's camera channel. A typed line is echoed, sent by OnSend
 * and followed by whatever the call brought back; text arriving at other times is read by a poll
 * thread and handed to the window through WM_TERMINAL_TEXT. Both paths end in AppendOutput, which
 * keeps the stored text and the edit control alike. The channel is shared, so its reads and writes
 * here are made under theApp.m_csReply. StopPoll must have ended the thread before the window or
 * the channel goes away.
 */
#include "MolbCameraControlDlg.h"

#include <mfc/edit_selection.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "SensorpanelApp.h"
#include "SensorpanelDlg.h"
#include "camera_config.h"
#include "language.h"
#include "resource.h"

using namespace sensorpanel;

BEGIN_MESSAGE_MAP(CMolbCameraControlDlg::COutputEdit, CEdit)
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMolbCameraControlDlg, CBaseDialogEx)
  ON_BN_CLICKED(IDC_TERMINAL_SEND, OnSend)
  ON_BN_CLICKED(IDC_TERMINAL_SAVE, OnSave)
  ON_MESSAGE(WM_TERMINAL_TEXT, OnTerminalText)
  ON_COMMAND(ID_TERMINAL_SELECT_ALL, OnSelectAll)
  ON_COMMAND(ID_TERMINAL_COPY, OnCopy)
  ON_COMMAND(ID_TERMINAL_CLEAR, OnClearOutput)
  ON_EN_SETFOCUS(IDC_TERMINAL_OUTPUT, OnOutputSetFocus)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()


CMolbCameraControlDlg::CMolbCameraControlDlg(CWnd* parent) : CBaseDialogEx(IDD_CONTROL_TERMINAL, parent) {}

// A std::thread destroyed while still joinable ends the program, so the poll is stopped here even
// when neither OnCancel nor DestroyWindow ran.
CMolbCameraControlDlg::~CMolbCameraControlDlg() { StopPoll(); }

void CMolbCameraControlDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Control(dx, IDC_TERMINAL_COMMAND, m_comboCommand);
  DDX_Control(dx, IDC_TERMINAL_OUTPUT, m_editOutput);
}

BOOL CMolbCameraControlDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  sensorpanel::SetDialogFont(this);
  m_editOutput.SetLimitText(static_cast<UINT>(kOutputLimit));
  CheckDlgButton(IDC_AUTO_ADD_CR, BST_CHECKED);
  // The box is ticked and disabled: it tells the user about the carriage return but offers no
  // choice.
  GetDlgItem(IDC_AUTO_ADD_CR)->EnableWindow(FALSE);
  CheckDlgButton(IDC_SEND_BY_ENTER, BST_CHECKED);
  SetTitle(Pick("Control Terminal", "控制终端"));
  SetDlgItemText(IDC_TERMINAL_SEND, Pick("Send", "发送"));
  SetDlgItemText(IDC_SEND_BY_ENTER, Pick("Send By Enter", "通过回车发送"));
  SetDlgItemText(IDC_AUTO_ADD_CR, Pick("Auto Add CR", "自动添加回车"));
  SetDlgItemText(IDC_TERMINAL_SAVE, Pick("Save", "保存"));
  // Records the starting layout, which LayOut uses as its base. GetWindowRect answers in screen
  // coordinates, while MoveWindow needs those of the parent's client area, hence the conversion.
  GetClientRect(&m_rcClient);
  for (UINT id : {IDC_TERMINAL_OUTPUT, IDC_TERMINAL_COMMAND, IDC_TERMINAL_SEND, IDC_SEND_BY_ENTER, IDC_AUTO_ADD_CR,
                  IDC_TERMINAL_SAVE})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) {
      CRect r;
      w->GetWindowRect(&r);
      ScreenToClient(&r);
      m_rcControls[id] = r;
    }
  m_comboCommand.SetFocus();
  m_bStop = false;
  // Set before the thread starts, not by the thread itself. Otherwise an early StopPoll could see
  // false, skip its message pump and block in join while the thread waits in SendMessage.
  m_bRunning = true;
  m_pollThread = std::thread([this] { PollThread(); });
  return FALSE;  // the focus stays in the command line
}

// Keeps the newest line at index 0 and compares with that one alone, so sending "a", "b", "a"
// stores three entries, but "a", "a" stores one. With 20 entries present, index 19 is dropped
// before the insertion.
void CMolbCameraControlDlg::AddHistory(const CString& text) {
  CString newest;
  if (m_comboCommand.GetCount() > 0) m_comboCommand.GetLBText(0, newest);
  if (m_comboCommand.GetCount() == 0 || newest != text) {
    if (m_comboCommand.GetCount() >= kHistory) m_comboCommand.DeleteString(kHistory - 1);
    m_comboCommand.InsertString(0, text);
  }
  // No entry stays selected, so the next Up or Down starts at the newest line.
  m_comboCommand.SetCurSel(-1);
  m_comboCommand.SetWindowText("");
}

// For example, "ok\r" followed by a separate "\nnext" is stored as "ok\r\nnext": the LF was added
// with the first text and the camera's own is dropped from the second. The flag must therefore
// outlive the call.
void CMolbCameraControlDlg::AppendOutput(const std::string& text) {
  // Every CR ends a line with CR LF; a camera's own LF after its CR (in this
  // text or at the start of the next) is that line's end already.
  std::string lines;
  for (char c : text) {
    if (c == '\n' && m_bLineFeedAdded) {
      m_bLineFeedAdded = false;
      continue;
    }
    lines += c;
    m_bLineFeedAdded = c == '\r';
    if (m_bLineFeedAdded) lines += '\n';
  }
  // Drops the oldest text to make room. If 100 bytes arrive at a full output, the last
  // kOutputLimit - 100 old bytes stay and the total is the limit again.
  if (m_strOutput.size() + lines.size() > kOutputLimit - 1) {
    size_t keep = lines.size() >= kOutputLimit ? 0 : kOutputLimit - lines.size();
    m_strOutput.erase(0, m_strOutput.size() > keep ? m_strOutput.size() - keep : 0);
  }
  m_strOutput += lines;
  m_editOutput.SetWindowText(m_strOutput.c_str());
  m_editOutput.SetSel(static_cast<int>(m_strOutput.size()), static_cast<int>(m_strOutput.size()));
  m_comboCommand.SetFocus();
}

void CMolbCameraControlDlg::OnSend() {
  CString text;
  m_comboCommand.GetWindowText(text);
  if (text.IsEmpty()) return;
  CMolbCameraConfig* channel = theApp.m_pCameraConfig.get();
  if (!channel || !channel->IsOpen()) {
    sensorpanel::ShowMessageBox(this, "Camera Disconnected!", "Warning", MB_ICONWARNING);
    return;
  }
  AddHistory(text);
  // The echo appears before the channel is used, so the command stands above its reply.
  AppendOutput(text.str() + "\r");
  std::string arrived;
  {
    // The lock covers the shared reply buffer as well as the channel, and keeps the poll thread
    // from taking part of this reply. The text is copied out so that the lock is free again before
    // the display is updated.
    std::lock_guard<std::recursive_mutex> lock(theApp.m_csReply);
    char* buffer = theApp.m_pReplyBuffer.get();
    // Zeroing first makes the buffer an empty string if the call stores nothing; the test on
    // arrived relies on that.
    std::memset(buffer, 0, kReplyBufferSize);
    channel->SendAndWait(text, buffer, 1);
    arrived = buffer;
  }
  if (!arrived.empty()) AppendOutput(arrived);
  m_comboCommand.SetFocus();
}

// Reads the channel about every 100 ms until m_bStop is set. It touches no control itself but
// passes the text to the window's thread.
void CMolbCameraControlDlg::PollThread() {
  std::unique_ptr<char[]> buffer;
  while (!m_bStop) {
    // Allocated on the first pass. If that fails, the thread lives on and tries again after the
    // pause.
    if (!buffer) buffer.reset(new (std::nothrow) char[kReplyBufferSize]);
    if (buffer) {
      std::memset(buffer.get(), 0, kReplyBufferSize);
      int length = 0;
      {
        // Held for the read alone. If it were still held during SendMessage, the window's thread
        // could be waiting for it in OnSend while this thread waits for the window, and neither
        // would go on.
        std::lock_guard<std::recursive_mutex> lock(theApp.m_csReply);
        if (CMolbCameraConfig* channel = theApp.m_pCameraConfig.get())
          channel->ReadReply(buffer.get(), &length, 100);
      }
      if (length > 0 && !m_bStop) {
        CString text(std::string(buffer.get(), static_cast<size_t>(length)));
        // SendMessage returns after the handler has run, so a pointer to a local string is enough.
        // A posted message would arrive after the string is gone.
        SendMessage(WM_TERMINAL_TEXT, 0, reinterpret_cast<LPARAM>(&text));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Must stay the last step: StopPoll stops pumping messages once it sees this, so no SendMessage
  // may follow.
  m_bRunning = false;
}

// Runs on the window's thread. The string belongs to the waiting poll thread and must not be kept
// or freed here.
LRESULT CMolbCameraControlDlg::OnTerminalText(WPARAM, LPARAM text) {
  AppendOutput(reinterpret_cast<CString*>(text)->str());
  return 0;
}

bool CMolbCameraControlDlg::CanCopy() const {
  int start = 0, end = 0;
  mfc::GetEditSel(m_editOutput, &start, &end);
  return start != end;
}

void CMolbCameraControlDlg::OnSelectAll() { m_editOutput.SetSel(0, -1); }

void CMolbCameraControlDlg::OnCopy() {
  if (CanCopy()) mfc::CopyEditSel(m_editOutput);
}

void CMolbCameraControlDlg::OnClearOutput() {
  m_strOutput.clear();
  m_editOutput.SetWindowText("");
}

// Built anew for each click, so the captions follow the current language and Copy follows the
// current selection. The chosen command comes back through the message map.
void CMolbCameraControlDlg::ShowContextMenu() {
  m_menuContext.FreeItems();
  m_menuContext.DestroyMenu();
  m_menuContext.CreatePopupMenu();
  m_menuContext.m_clrDivider = RGB(197, 197, 197);
  m_menuContext.m_clrSelFill = RGB(194, 226, 255);
  m_menuContext.m_clrSelBorder = RGB(51, 153, 255);
  m_menuContext.AppendMenu(MF_STRING, ID_TERMINAL_SELECT_ALL, Pick("Select All", "全选"));
  m_menuContext.AppendMenu(MF_STRING, ID_TERMINAL_COPY, Pick("Copy", "拷贝"));
  m_menuContext.AppendMenu(MF_STRING, ID_TERMINAL_CLEAR, Pick("Clear", "清除"));
  m_menuContext.MakeOwnerDrawn(&m_menuContext, ID_TERMINAL_SELECT_ALL, FALSE);
  m_menuContext.EnableMenuItem(ID_TERMINAL_COPY, MF_BYCOMMAND | (CanCopy() ? MF_ENABLED : MF_GRAYED));
  CPoint at;
  GetCursorPos(&at);
  m_menuContext.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

// Index 0 is the newest line, yet Up lowers the index and Down raises it. From no selection (-1)
// either key gives index 0: Up by max(-2, 0), Down by min(0, count - 1). The ends do not wrap
// around.
void CMolbCameraControlDlg::BrowseHistory(bool up) {
  const int count = m_comboCommand.GetCount();
  if (count > 0) {
    const int current = m_comboCommand.GetCurSel();
    m_comboCommand.SetCurSel(up ? std::max(current - 1, 0) : std::min(current + 1, count - 1));
  }
  CString text;
  m_comboCommand.GetWindowText(text);
  mfc::SetComboEditSel(m_comboCommand, text.GetLength(), text.GetLength());
}

void CMolbCameraControlDlg::OnOutputSetFocus() {
  // No selection left behind; the caret stays where it was, in view.
  int start = 0, end = 0;
  mfc::GetEditSel(m_editOutput, &start, &end);
  m_editOutput.SetSel(end, end);
}

HBRUSH CMolbCameraControlDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
  HBRUSH brush = CBaseDialogEx::OnCtlColor(dc, wnd, kind);
  if (wnd && wnd->GetDlgCtrlID() == IDC_TERMINAL_OUTPUT) dc->SetBkMode(TRANSPARENT);
  return brush;
}

void CMolbCameraControlDlg::OnSize(UINT type, int cx, int cy) {
  CBaseDialogEx::OnSize(type, cx, cy);
  if (type != SIZE_MINIMIZED) LayOut(cx, cy);
}

// Works from the starting rectangles, not the current ones, so repeated resizing adds up no error.
// If the client area began at 400 x 300 and is now 500 x 340, dx is 100 and dy 40: the output
// grows by both, and Send moves 100 right and 40 down.
void CMolbCameraControlDlg::LayOut(int cx, int cy) {
  // A size message can arrive while the window is being created, before OnInitDialog has recorded
  // any rectangle.
  if (m_rcControls.empty()) return;
  const int dx = cx - m_rcClient.Width(), dy = cy - m_rcClient.Height();
  for (const auto& [id, designed] : m_rcControls) {
    CRect r = designed;
    if (id == IDC_TERMINAL_OUTPUT) {
      // Grows with the window on every side.
      r.right += dx;
      r.bottom += dy;
    } else {
      // Every other control keeps its distance to the bottom; Send and Save to
      // the right edge as well, the others to the left; the command line widens.
      r.OffsetRect(id == IDC_TERMINAL_SEND || id == IDC_TERMINAL_SAVE ? dx : 0, dy);
      if (id == IDC_TERMINAL_COMMAND) r.right += dx;
    }
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->MoveWindow(&r, TRUE);
  }
}

// Takes keys and clicks before the dialog and its controls see them. Enter is swallowed wherever
// the focus is, but it sends only from the command line with the box ticked.
BOOL CMolbCameraControlDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    CWnd* focus = GetFocus();
    if (focus && (focus == &m_comboCommand || m_comboCommand.IsChild(focus)) &&
        IsDlgButtonChecked(IDC_SEND_BY_ENTER) == BST_CHECKED)
      OnSend();
    return TRUE;
  }
  // Escape goes to the camera as the single byte 27 and does not close the terminal.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    std::lock_guard<std::recursive_mutex> lock(theApp.m_csReply);
    const char escape = 27;
    if (theApp.m_pCameraConfig) theApp.m_pCameraConfig->WriteRaw(&escape, 1);
    return TRUE;
  }
  // The combo box's edit field is a child window with its own handle, so comparing with the combo
  // box alone would miss the keys typed there.
  auto within = [&](CWnd& control) {
    CWnd* target = CWnd::FromHandle(msg->hwnd);
    return target && (target == &control || control.IsChild(target));
  };
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_UP || msg->wParam == VK_DOWN) && within(m_comboCommand)) {
    BrowseHistory(msg->wParam == VK_UP);
    return TRUE;
  }
  if (msg->message == WM_RBUTTONUP && within(m_editOutput)) {
    ShowContextMenu();
    return TRUE;
  }
  return CBaseDialogEx::PreTranslateMessage(msg);
}

bool CMolbCameraControlDlg::SaveOutput(const std::string& path) const {
  // Binary mode, because the text already holds CR LF pairs; text mode would write each LF as
  // another CR LF.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  if (std::fwrite(m_strOutput.data(), 1, m_strOutput.size(), file.get()) != m_strOutput.size()) return false;
  // Buffered data may fail to reach the disk as late as the close, so its result counts. The
  // pointer is released first to keep the deleter from closing the file a second time.
  return std::fclose(file.release()) == 0;
}

void CMolbCameraControlDlg::OnSave() {
  std::string path = m_strScriptFile;
  if (path.empty()) {
    CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "文件(*.txt)|*.txt||", this);
    if (dialog.DoModal() != IDOK) return;
    path = dialog.GetPathName().str();
  }
  if (SaveOutput(path)) sensorpanel::ShowMessageBox(this, "Save data success", "Information", MB_ICONINFORMATION);
}

// Must run on the window's thread, since the pump has to deliver the poll's pending SendMessage.
// OnCancel, DestroyWindow and the destructor all call it; later calls find no running or joinable
// thread.
void CMolbCameraControlDlg::StopPoll() {
  if (theApp.m_pCameraConfig) theApp.m_pCameraConfig->CancelWait();
  m_bStop = true;
  // The poll may be handing over text: let that message through while waiting.
  while (m_bRunning) {
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (m_pollThread.joinable()) m_pollThread.join();
}

// A modal terminal ends its loop; a modeless one stays alive but hidden and tells its parent by a
// posted message.
void CMolbCameraControlDlg::OnCancel() {
  StopPoll();
  if (!m_bModal) {
    if (CWnd* parent = GetParentWnd()) parent->PostMessage(WM_TOOL_WINDOW_CLOSED);
    ShowWindow(SW_HIDE);
    return;
  }
  EndDialog(IDCANCEL);
}

BOOL CMolbCameraControlDlg::DestroyWindow() {
  // First, because the poll thread uses both the channel closed below and the window handle.
  StopPoll();
  // A terminal opened for a camera the program does not know owns the channel.
  if (theApp.m_nCameraType == 0 && theApp.m_pCameraConfig) theApp.m_pCameraConfig->Close();
  return CBaseDialogEx::DestroyWindow();
}
