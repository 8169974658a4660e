/*
 * Starts and ends the application and answers its Open and About commands. InitInstance checks the
 * privileges, starts the framework and OLE, and registers the template that ties document, frame
 * and view together. Processing the command line then creates those three, and only after that is
 * there a main window to show. A failure in one of the checked steps returns FALSE, which ends the
 * program.
 */
#include "TracelookApp.h"

#include <mfc/mfc.h>

#include <exception>

#include "Dialogs.h"
#include "MainFrm.h"
#include "TracelookDoc.h"
#include "TracelookView.h"
#include "resource.h"
#include "win32_calls.h"

namespace tracelook {

using namespace mfc;

// Changes nothing in the process: it accepts two names and throws for others, which InitInstance
// reports before it gives up.
void EnablePrivilege(const std::string& name) {
  // The privileges the viewer asks for; a process here holds them already.
  constexpr DWORD kErrorNoSuchPrivilege = 1313;
  if (name != "SeDebugPrivilege" && name != "SeCreateGlobalPrivilege")
    throw Win32Error(kErrorNoSuchPrivilege, "LookupPrivilegeValue");
}

BEGIN_MESSAGE_MAP(CTracelookApp, CWinAppEx)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

CTracelookApp::CTracelookApp() : CWinAppEx("Tracelook") {
  m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_ALL_ASPECTS;
  m_bHiColorIcons = TRUE;
  SetAppID("Tracelook.AppID.NoVersion");
}

BOOL CTracelookApp::InitInstance() {
  try {
    EnablePrivilege("SeDebugPrivilege");
    EnablePrivilege("SeCreateGlobalPrivilege");
  } catch (const std::exception& e) {
    ShowMessageBox(e.what(), "Tracelook Error", MB_OK | MB_ICONERROR, nullptr);
    return FALSE;
  }
  if (!CWinAppEx::InitInstance()) return FALSE;
  RegisterTracelookResources();
  if (!AfxOleInit()) {
    AfxMessageBox(IDP_OLE_INIT_FAILED);
    return FALSE;
  }
  AfxEnableControlContainer();
  EnableTaskbarInteraction(FALSE);
  // Has to come before LoadStdProfileSettings, which reads the list of recent files, here up to
  // four, from under this key.
  SetRegistryKey("Local AppWizard-Generated Applications");
  LoadStdProfileSettings(4);
  PreLoadState();
  InitContextMenuManager();
  InitKeyboardManager();
  InitTooltipManager();
  // The framework keeps the template and deletes it at exit. It must be registered before
  // ProcessShellCommand, which uses it to create the window.
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTracelookDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CTracelookView)));
  EnableShellOpen();
  RegisterShellFileTypes(TRUE);
  CCommandLineInfo info;
  ParseCommandLine(info);
  if (!ProcessShellCommand(info)) return FALSE;
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  // File drops are switched on for the window itself, so this needs its handle.
  m_pMainWnd->DragAcceptFiles();
  return TRUE;
}

int CTracelookApp::ExitInstance() {
  // Pairs with AfxOleInit.
  AfxOleTerm(FALSE);
  return CWinAppEx::ExitInstance();
}

void CTracelookApp::PreLoadState() {
  GetContextMenuManager()->AddMenu(LoadStringResource(IDS_EDIT_MENU), IDR_POPUP_EDIT);
}

// The framework's Open: a file of the document's type is chosen and opened
// in the one document, which reads nothing from it (the view updates again).
void CTracelookApp::OnFileOpen() {
  CDocTemplate* tmpl = GetFirstDocTemplate();
  if (!tmpl) return;
  CString filterName, filterExt;
  tmpl->GetDocString(filterName, CDocTemplate::filterName);
  tmpl->GetDocString(filterExt, CDocTemplate::filterExt);
  // Labels and patterns alternate between bars, and a double bar ends the list. An extension of
  // ".abc" gives the pattern "*.abc".
  CString filter = filterName + "|*" + filterExt + "|All Files (*.*)|*.*||";
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, m_pMainWnd);
  if (dialog.DoModal() == IDOK) tmpl->OpenDocumentFile(dialog.GetPathName());
}

void CTracelookApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

}  // namespace tracelook
