// Start-up of the COM-port manager, and the command mode in which tests drive
// the dialog (--script: one command per line on standard input, answers on
// standard output ending with "ok").
#include "PortwardenApp.h"
#include <mfc/script_input.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "PortwardenDlg.h"
#include "win32/sync.h"

using namespace portwarden;

CPortwardenApp theApp;

namespace {
// The dialog font's family (the program's private font resource "BASEFONT"
// is a font file of the platform here).
constexpr const char* kBaseFontFace = "DejaVu Sans";

CPortwardenDlg* g_dialog = nullptr;  // while it runs, for the command mode

std::string OneLine(CString text) {
  std::string s(text);
  for (size_t at; (at = s.find('\n')) != std::string::npos;) s.replace(at, 1, "\\n");
  return s;
}

void Report(const char* what, CWnd* w) {
  CRect rc;
  w->GetWindowRect(&rc);
  std::printf("%s %d %d %d %d\n", what, int(rc.left), int(rc.top), rc.Width(), rc.Height());
}

// Prompts answer themselves and say what they showed.
void AnswerMessageBoxes() {
  SetMessageBoxHandler([](const CString& text, const CString& caption, UINT) {
    std::printf("msgbox %s | %s\n", OneLine(caption).c_str(), OneLine(text).c_str());
    std::fflush(stdout);
    return IDNO;
  });
}

// The open message box on the screen: its client area, then each button
// with its text.
void ReportMessageBox() {
  QWidget* modal = QApplication::activeModalWidget();
  auto* box = modal ? modal->findChild<QMessageBox*>() : nullptr;
  if (!box || !box->isVisible() || !box->parentWidget()) return;
  QWidget* client = box->parentWidget();
  const QPoint at = client->mapToGlobal(QPoint(0, 0));
  std::printf("box %d %d %d %d\n", at.x(), at.y(), client->width(), client->height());
  for (QAbstractButton* b : box->buttons()) {
    const QPoint corner = b->mapToGlobal(QPoint(0, 0));
    std::printf("button%s %d %d %d %d\n", b->text().remove('&').toStdString().c_str(), corner.x(), corner.y(),
                b->width(), b->height());
  }
}

// box (the message box open, also before the dialog shows) | where | rows |
// widths | select <row> | choose <index> | apply | release | status | current |
// entry <index> | dragicon | quit
void Run(const std::string& cmd) {
  std::string verb = cmd.substr(0, cmd.find(' '));
  int arg = cmd.find(' ') == std::string::npos ? -1 : std::atoi(cmd.c_str() + cmd.find(' ') + 1);
  if (verb == "box" || !g_dialog) {
    if (verb == "box") ReportMessageBox();
    std::printf("ok\n");
    std::fflush(stdout);
    return;
  }
  CPortwardenDlg& dlg = *g_dialog;
  CString text;
  if (verb == "where") {
    Report("dialog", &dlg);
    Report("list", &dlg.m_listBoards);
    Report("status", dlg.GetDlgItem(IDC_STATUS));
    Report("apply", dlg.GetDlgItem(IDC_APPLY));
  } else if (verb == "rows") {
    for (int r = 0; r < dlg.m_listBoards.GetItemCount(); ++r)
      std::printf("row %s | %s\n", OneLine(dlg.m_listBoards.GetItemText(r, 0)).c_str(),
                  OneLine(dlg.m_listBoards.GetItemText(r, 1)).c_str());
  } else if (verb == "widths") {
    // The list's columns, and the row texts as wide as the list's font draws them.
    CClientDC dc(&dlg.m_listBoards);
    CFont* font = dc.SelectObject(dlg.m_listBoards.GetFont());
    std::printf("columns %d %d\n", dlg.m_listBoards.GetColumnWidth(0), dlg.m_listBoards.GetColumnWidth(1));
    for (int r = 0; r < dlg.m_listBoards.GetItemCount(); ++r)
      std::printf("cells%d %d %d\n", r, int(dc.GetTextExtent(dlg.m_listBoards.GetItemText(r, 0)).cx),
                  int(dc.GetTextExtent(dlg.m_listBoards.GetItemText(r, 1)).cx));
    dc.SelectObject(font);
  } else if (verb == "select") {
    dlg.m_listBoards.SetItemState(arg, LVIS_SELECTED, LVIS_SELECTED);
    NMHDR hdr{};
    LRESULT r = 0;
    dlg.OnBoardClick(&hdr, &r);
  } else if (verb == "choose") {
    dlg.m_comboPorts.SetCurSel(arg);
  } else if (verb == "apply") {
    dlg.OnApply();
  } else if (verb == "release") {
    dlg.OnRelease();
  } else if (verb == "status" || verb == "current") {
    dlg.GetDlgItemText(verb == "status" ? IDC_STATUS : IDC_CURRENT_COM, text);
    std::printf("%s %s\n", verb.c_str(), OneLine(text).c_str());
  } else if (verb == "entry") {
    dlg.m_comboPorts.GetLBText(arg, text);
    std::printf("entry %s\n", OneLine(text).c_str());
  } else if (verb == "dragicon") {
    const LRESULT icon = dlg.SendMessage(CPortwardenDlg::kQueryDragIcon, 0, 0);
    std::printf("dragicon %d\n", icon != 0 && icon == reinterpret_cast<LRESULT>(dlg.m_hIcon) ? 1 : 0);
  } else if (verb == "quit") {
    dlg.EndDialog(IDCANCEL);
  }
  std::printf("ok\n");
  std::fflush(stdout);
}

void Command(QSocketNotifier& notifier) {
  static mfc::ScriptInput input;
  if (!input.Fill()) {
    notifier.setEnabled(false);  // the input's end, which stays readable
    if (g_dialog) g_dialog->EndDialog(IDCANCEL);
    return;
  }
  for (std::string line; input.Next(line);) Run(line);
}
}  // namespace

CPortwardenApp::CPortwardenApp() : CWinApp("Information") {
  if (ComDBOpen(&m_hComDB) != win32::ERROR_SUCCESS) m_hComDB = win32::HCOMDB_INVALID_HANDLE_VALUE;
}

CPortwardenApp::~CPortwardenApp() {
  if (m_hComDB != win32::HCOMDB_INVALID_HANDLE_VALUE) ComDBClose(m_hComDB);
}

BOOL CPortwardenApp::InitInstance() {
  // --boxes: in the command mode, message boxes are shown for the user to answer.
  bool showBoxes = false;
  for (int i = 1; i < QApplication::arguments().size(); ++i) {
    if (QApplication::arguments()[i] == "--script") m_bScript = true;
    if (QApplication::arguments()[i] == "--boxes") showBoxes = true;
  }
  std::unique_ptr<QSocketNotifier> input;
  if (m_bScript) {
    if (!showBoxes) AnswerMessageBoxes();
    input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(input.get(), &QSocketNotifier::activated, [notifier = input.get()] { Command(*notifier); });
  }
  SetRegistryKey("Local AppWizard-Generated Applications");
  RegisterPortwardenResources();
  m_names = LoadBranding();

  // The workbench keeps the mutex while it runs; this program only looks.
  win32::HANDLE mutex = win32::CreateMutexA(nullptr, TRUE, "GrabstudioOpenOnceInstance");
  bool running = win32::GetLastError() == win32::ERROR_ALREADY_EXISTS;
  if (mutex) win32::CloseHandle(mutex);
  if (running) {
    AfxMessageBox(CString("Grabstudio is running!  Please close all Grabstudio") + " and restart the software!");
    return FALSE;
  }

  m_boards = EnumerateCameraLinkBoards(
      [] { AfxMessageBox("You need have administrative rights to add/remove serial ports"); });

  CWindowDC screen(nullptr);
  m_dScreenScale = screen.GetDeviceCaps(LOGPIXELSX) / 96.0;
  int height = m_dScreenScale == 1.0 ? 12 : static_cast<int>(12 * m_dScreenScale);
  m_fontDialog.CreateFont(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0,
                          kBaseFontFace);
  LOGFONT lf;
  m_fontDialog.GetLogFont(&lf);
  g_fontCaption.DeleteObject();
  g_fontCaption.CreateFontIndirect(&lf);

  CPortwardenDlg dlg;
  g_dialog = &dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  g_dialog = nullptr;
  m_pMainWnd = nullptr;
  return FALSE;
}

int main(int argc, char** argv) { return RunApplication(argc, argv); }
