#include "MolbCameraControlDlg.h"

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

BEGIN_MESSAGE_MAP(CMolbCameraControlDlg, CBaseDialogEx)
  ON_BN_CLICKED(IDC_TERMINAL_SEND, OnSend)
  ON_BN_CLICKED(IDC_TERMINAL_SAVE, OnSave)
  ON_MESSAGE(WM_TERMINAL_TEXT, OnTerminalText)
END_MESSAGE_MAP()


CMolbCameraControlDlg::CMolbCameraControlDlg(CWnd* parent) : CBaseDialogEx(IDD_CONTROL_TERMINAL, parent) {}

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
  GetDlgItem(IDC_AUTO_ADD_CR)->EnableWindow(FALSE);
  CheckDlgButton(IDC_SEND_BY_ENTER, BST_CHECKED);
  SetTitle(Pick("Control Terminal", "控制终端"));
  SetDlgItemText(IDC_TERMINAL_SEND, Pick("Send", "发送"));
  SetDlgItemText(IDC_SEND_BY_ENTER, Pick("Send By Enter", "通过回车发送"));
  SetDlgItemText(IDC_AUTO_ADD_CR, Pick("Auto Add CR", "自动添加回车"));
  SetDlgItemText(IDC_TERMINAL_SAVE, Pick("Save", "保存"));
  m_comboCommand.SetFocus();
  m_bStop = false;
  m_bRunning = true;
  m_pollThread = std::thread([this] { PollThread(); });
  return TRUE;
}

void CMolbCameraControlDlg::AddHistory(const CString& text) {
  CString newest;
  if (m_comboCommand.GetCount() > 0) m_comboCommand.GetLBText(0, newest);
  if (m_comboCommand.GetCount() == 0 || newest != text) {
    if (m_comboCommand.GetCount() >= kHistory) m_comboCommand.DeleteString(kHistory - 1);
    m_comboCommand.InsertString(0, text);
  }
  m_comboCommand.SetCurSel(-1);
  m_comboCommand.SetWindowText("");
}

void CMolbCameraControlDlg::AppendOutput(const std::string& text) {
  std::string lines;
  for (char c : text) {
    lines += c;
    if (c == '\r') lines += '\n';
  }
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
  AppendOutput(text.str() + "\r");
  std::string arrived;
  {
    std::lock_guard<std::recursive_mutex> lock(theApp.m_csReply);
    char* buffer = theApp.m_pReplyBuffer.get();
    std::memset(buffer, 0, kReplyBufferSize);
    channel->SendAndWait(text, buffer, 1);
    arrived = buffer;
  }
  if (!arrived.empty()) AppendOutput(arrived);
  m_comboCommand.SetFocus();
}

void CMolbCameraControlDlg::PollThread() {
  std::unique_ptr<char[]> buffer;
  while (!m_bStop) {
    if (!buffer) buffer.reset(new (std::nothrow) char[kReplyBufferSize]);
    if (buffer) {
      std::memset(buffer.get(), 0, kReplyBufferSize);
      int length = 0;
      {
        std::lock_guard<std::recursive_mutex> lock(theApp.m_csReply);
        if (CMolbCameraConfig* channel = theApp.m_pCameraConfig.get())
          channel->ReadReply(buffer.get(), &length, 100);
      }
      if (length > 0 && !m_bStop) {
        CString text(std::string(buffer.get(), static_cast<size_t>(length)));
        SendMessage(WM_TERMINAL_TEXT, 0, reinterpret_cast<LPARAM>(&text));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  m_bRunning = false;
}

LRESULT CMolbCameraControlDlg::OnTerminalText(WPARAM, LPARAM text) {
  AppendOutput(reinterpret_cast<CString*>(text)->str());
  return 0;
}

BOOL CMolbCameraControlDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    CWnd* focus = GetFocus();
    if (focus && (focus == &m_comboCommand || m_comboCommand.IsChild(focus)) &&
        IsDlgButtonChecked(IDC_SEND_BY_ENTER) == BST_CHECKED)
      OnSend();
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    std::lock_guard<std::recursive_mutex> lock(theApp.m_csReply);
    const char escape = 27;
    if (theApp.m_pCameraConfig) theApp.m_pCameraConfig->WriteRaw(&escape, 1);
    return TRUE;
  }
  return CBaseDialogEx::PreTranslateMessage(msg);
}

bool CMolbCameraControlDlg::SaveOutput(const std::string& path) const {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  if (std::fwrite(m_strOutput.data(), 1, m_strOutput.size(), file.get()) != m_strOutput.size()) return false;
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
  StopPoll();
  // A terminal opened for a camera the program does not know owns the channel.
  if (theApp.m_nCameraType == 0 && theApp.m_pCameraConfig) theApp.m_pCameraConfig->Close();
  return CBaseDialogEx::DestroyWindow();
}
