// The command mode in which tests drive the viewer (--script): one command
// per line on standard input, answers on standard output ending with "ok".
// Message boxes answer themselves and print what they showed.
#include <mfc/mfc.h>
#include <mfc/script_input.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "Dialogs.h"
#include "MainFrm.h"
#include "TracelookDoc.h"
#include "TracelookView.h"
#include "resource.h"

using namespace mfc;
using namespace tracelook;

namespace {

std::unique_ptr<ViewerGUISetting> g_settings;  // the settings dialog the script opened

std::string OneLine(std::string s) {
  for (size_t at; (at = s.find_first_of("\r\n")) != std::string::npos;) s.replace(at, 1, "\\n");
  return s;
}

void Report(const char* what, CWnd* w) {
  CRect rc;
  w->GetWindowRect(&rc);
  std::printf("%s %d %d %d %d\n", what, int(rc.left), int(rc.top), rc.Width(), rc.Height());
}

void Click(CWnd& dialog, UINT id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// where | count | row <n> | rowrect <n> | focus | selected | keyfocus | control <id> | select <n> | find <text> | previous <text> |
// copy | clear | save <path> | top | settings | exclude <text> | include <text> |
// uncheck <id> | settings-ok | settings-cancel | quit
void Run(const std::string& line) {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CTracelookView* view = frame ? frame->ActiveLogView() : nullptr;
  std::string verb = line.substr(0, line.find(' '));
  std::string arg = line.find(' ') == std::string::npos ? std::string() : line.substr(line.find(' ') + 1);
  if (!frame || !view) {
    std::printf("error no window\n");
  } else if (verb == "where") {
    Report("frame", frame);
    Report("list", &view->GetListCtrl());
    if (frame->Finder().IsWindowVisible()) Report("finder", &frame->Finder());
    if (g_settings) Report("settings", g_settings.get());
  } else if (verb == "count") {
    std::printf("count %d %zu %zu\n", view->GetListCtrl().GetItemCount(), frame->Model().Records().size(),
                frame->Model().SkippedLines());
  } else if (verb == "row") {
    int row = std::atoi(arg.c_str());
    std::printf("row %s\n", OneLine(view->Model()->RowCopyText(static_cast<size_t>(row))).c_str());
  } else if (verb == "rowrect") {
    // A shown row's place on the screen, for a click on it.
    CRect rc;
    CListCtrl& list = view->GetListCtrl();
    if (list.GetItemRect(std::atoi(arg.c_str()), &rc, 0)) {
      list.ClientToScreen(&rc);
      std::printf("rowrect %d %d %d %d\n", int(rc.left), int(rc.top), rc.Width(), rc.Height());
    }
  } else if (verb == "keyfocus") {
    // Where the keys go: the list, another window of the program, or none.
    CWnd* focus = CWnd::GetFocus();
    std::printf("keyfocus %s\n", !focus ? "none" : focus == &view->GetListCtrl() ? "list" : "other");
  } else if (verb == "control") {
    // A control of the dialog that holds the keyboard focus (a modal one
    // that a user opened, say), and that dialog's caption.
    CWnd* focus = CWnd::GetFocus();
    CWnd* dialog = focus ? focus->GetParent() : nullptr;
    CWnd* control = dialog ? dialog->GetDlgItem(std::atoi(arg.c_str())) : nullptr;
    if (control) {
      CString caption;
      dialog->GetWindowText(caption);
      std::printf("caption %s\n", OneLine(caption.GetString()).c_str());
      Report("dialog", dialog);
      Report("control", control);
    }
  } else if (verb == "selected") {
    CListCtrl& list = view->GetListCtrl();
    std::printf("selected");
    for (int r = list.GetNextItem(-1, LVNI_SELECTED); r >= 0; r = list.GetNextItem(r, LVNI_SELECTED)) std::printf(" %d", r);
    std::printf("\n");
  } else if (verb == "focus") {
    CListCtrl& list = view->GetListCtrl();
    std::printf("focus %d %d\n", list.GetNextItem(-1, LVNI_FOCUSED), list.GetNextItem(-1, LVNI_SELECTED));
  } else if (verb == "select") {
    view->CenterOnRow(std::atoi(arg.c_str()), false);
  } else if (verb == "find" || verb == "previous") {
    frame->SendMessage(WM_COMMAND, ID_EDIT_FIND, 0);
    frame->Finder().SetDlgItemText(IDC_SEARCH_TEXT, arg.c_str());
    Click(frame->Finder(), verb == "find" ? IDC_SEARCH_NEXT : IDC_SEARCH_PREVIOUS);
  } else if (verb == "copy") {
    frame->SendMessage(WM_COMMAND, ID_EDIT_COPY_ROWS, 0);
    std::string text;
    if (OpenClipboard(nullptr)) {
      if (HANDLE mem = GetClipboardData(CF_TEXT)) text = static_cast<const char*>(GlobalLock(mem));
      CloseClipboard();
    }
    std::printf("copy %s\n", OneLine(text).c_str());
  } else if (verb == "clear") {
    frame->SendMessage(WM_COMMAND, ID_EDIT_CLEAR_ALL, 0);
  } else if (verb == "save") {
    std::printf("save %d\n", frame->SaveAllMessages(ToWide(arg)) ? 1 : 0);
  } else if (verb == "top") {
    frame->SendMessage(WM_COMMAND, ID_OPTIONS_ALWAYS_ON_TOP, 0);
    std::printf("top %d %d\n", (frame->GetExStyle() & WS_EX_TOPMOST) ? 1 : 0,
                frame->ActiveLogDocument()->Settings().alwaysOnTop ? 1 : 0);
  } else if (verb == "settings") {
    // Modeless here, so that the script can go on while it is shown.
    g_settings = std::make_unique<ViewerGUISetting>(frame);
    g_settings->Create(IDD_VIEWER_GUI_SETTINGS, frame);
    g_settings->ShowWindow(SW_SHOW);
  } else if (g_settings && (verb == "exclude" || verb == "include")) {
    bool exclude = verb == "exclude";
    g_settings->SetDlgItemText(exclude ? IDC_EXCLUDE_EDIT : IDC_INCLUDE_EDIT, arg.c_str());
    Click(*g_settings, exclude ? IDC_EXCLUDE_ADD : IDC_INCLUDE_ADD);
  } else if (g_settings && verb == "uncheck") {
    UINT id = static_cast<UINT>(std::atoi(arg.c_str()));
    g_settings->CheckDlgButton(static_cast<int>(id), BST_UNCHECKED);
    Click(*g_settings, id);
  } else if (g_settings && (verb == "settings-ok" || verb == "settings-cancel")) {
    bool ok = verb == "settings-ok";
    Click(*g_settings, ok ? IDOK : IDCANCEL);
    g_settings->DestroyWindow();
    g_settings.reset();
    // What the frame does when the modal dialog ends with OK.
    if (ok) {
      view->RebuildFilterList();
      view->RefilterRows();
    }
  } else if (verb == "quit") {
    frame->SendMessage(WM_CLOSE, 0, 0);
  }
  std::printf("ok\n");
  std::fflush(stdout);
}

void Command() {
  static mfc::ScriptInput input;
  if (!input.Fill()) {
    QCoreApplication::quit();
    return;
  }
  for (std::string line; input.Next(line);) Run(line);
}

}  // namespace

void StartScriptMode(int argc, char** argv) {
  bool script = false;
  for (int i = 1; i < argc; ++i) script |= std::strcmp(argv[i], "--script") == 0;
  if (!script) return;
  SetMessageBoxHandler([](const CString& text, const CString& caption, UINT) {
    std::printf("msgbox %s | %s\n", OneLine(caption.GetString()).c_str(), OneLine(text.GetString()).c_str());
    std::fflush(stdout);
    return IDOK;
  });
  // Commands are read once the application exists and its event loop runs.
  qAddPreRoutine([] {
    QTimer::singleShot(0, [] {
      auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
      QObject::connect(input, &QSocketNotifier::activated, [] { Command(); });
    });
  });
}
