/*
 * Starts and ends the program and ties the framework's document to the workbench's own state.
 * InitInstance builds the profile, the application state and the resources in that order, then
 * lets the framework create document, frame and view from one template. The document's overrides
 * find the main frame through the application's main window and do nothing when it is not there
 * yet. Questions to the user, the about box and the save prompt for a changed configuration, are
 * kept here too, and g_app gives them access to the one application object.
 */
#include "GrabstudioApp.h"

#include <mfc/docview.h>
#include <mfc/filedialog.h>
#include <mfckit/BaseMessageBox.h>
#include <mfckit/resources.h>

#include <QApplication>
#include <QImage>
#include <mfc/resource.h>

#include "file_dialogs.h"
#include "win32/system.h"
#include <cstdio>

#include "GrabstudioView.h"
#include "MainFrm.h"
#include "command_ids.h"

namespace grabstudio {

using namespace mfc;

namespace {
constexpr UINT IDR_MAINFRAME = 128, IDR_BRANDED = 472, IDD_ABOUTBOX = 100, IDC_ABOUT_TEXT = 1420,
               IDC_ABOUT_PICTURE = 1435;
// The workbench's font family (its private font resource is a font of the platform here).
constexpr const char* kBaseFontFace = "DejaVu Sans";
// Set by the application's constructor and cleared by its destructor; the document's constructor
// and the about box use it without a check, so they need a living application object.
CGrabstudioApp* g_app = nullptr;

// The numbers 100, 1435 and 1420 must agree with IDD_ABOUTBOX, IDC_ABOUT_PICTURE and
// IDC_ABOUT_TEXT above. The text and the picture start empty and are filled in OnInitDialog.
const char kAboutTemplate[] = R"tmpl(
100 DIALOGEX 0, 0, 220, 70
STYLE DS_SETFONT | WS_POPUP
FONT 8, "MS Shell Dlg"
BEGIN
    CONTROL "", 1435, "Static", SS_ICON, 10, 10, 20, 20
    LTEXT "", 1420, 40, 14, 170, 10
    DEFPUSHBUTTON "OK", IDOK, 160, 48, 50, 14
END
)tmpl";

class CAboutDlg : public CBaseDialogEx {
 public:
  CAboutDlg() : CBaseDialogEx(IDD_ABOUTBOX) {}
  BOOL OnInitDialog() override {
    CBaseDialogEx::OnInitDialog();
    const std::string name = g_app->branding().softwareName;
    SetTitle(("About " + name).c_str());
    SetDlgItemText(IDC_ABOUT_TEXT, (name + g_app->state().versionText).c_str());
    if (auto* picture = static_cast<CStatic*>(GetDlgItem(IDC_ABOUT_PICTURE)))
      picture->SetIcon(g_app->appIcon);
    return TRUE;
  }
};
}  // namespace

BEGIN_MESSAGE_MAP(CGrabstudioApp, CWinAppEx)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_UPDATE_COMMAND_UI(ID_APP_ABOUT, OnUpdateAppAbout)
END_MESSAGE_MAP()

void CGrabstudioApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

void CGrabstudioApp::OnUpdateAppAbout(CCmdUI* ui) {
  ui->SetText(("About " + branding().softwareName).c_str());
}

void CGrabstudioApp::CreateAppFont(CFont& font, int size) const {
  // The product is cut to whole pixels: size 11 at a scale of 1.25 gives 13.75 and so 13.
  const int pixels = dpiScale == 1.0 ? size : static_cast<int>(size * dpiScale);
  font.DeleteObject();
  // A negative height asks for the character height; a positive one would mean the cell height
  // with its internal leading.
  font.CreateFont(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0,
                  kBaseFontFace);
}

void CGrabstudioApp::ApplyAppFont(CWnd& window) {
  window.SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(appFont.m_hObject), TRUE, FALSE);
}

IMPLEMENT_DYNCREATE(CWorkbenchDocument, CDocument)

CWorkbenchDocument::CWorkbenchDocument() : CGrabstudioDoc(g_app->state()) {}

// The framework asks this before it closes the document. Both yes and no let it go on, and an
// unchanged configuration answers yes without a question.
BOOL CWorkbenchDocument::SaveModified() { return g_app->AskSaveConfiguration(*this) != IDCANCEL; }

namespace {
// Null before the main window exists or when it is of another type, so the callers test the
// result.
CMainFrame* MainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
}  // namespace

void CWorkbenchDocument::ShowTitle(const std::string& title) {
  if (CMainFrame* frame = MainFrame(); frame && frame->m_hWnd) {
    frame->SetTitle(title.c_str());
    frame->OnUpdateFrameTitle(FALSE);
  }
}

void CWorkbenchDocument::PostMarkerResetToAnalysis() {
  if (CMainFrame* frame = MainFrame()) frame->m_analysis.PostMarkerReset();
}

void CWorkbenchDocument::OnImagesRebuilt() {
  CMainFrame* frame = MainFrame();
  if (!frame) return;
  if (CGrabstudioView* view = frame->View()) {
    view->ImageWindow().view.FitDisplayFormat(rawImage->channels, BasicMode());
    view->RefreshImageViews();
  }
  frame->PushDisplaySettingsToRoiWindows();
}

bool CWorkbenchDocument::BasicMode() const { return g_bBasicMode; }

bool CWorkbenchDocument::AskRawImageGeometry(RawImageRequest& request) {
  COpenRawImageDlg dialog(AfxGetMainWnd());
  dialog.dialogFont = &g_app->appFont;
  return AskRawImageGeometryWithDialog(request, dialog);
}

CGrabstudioApp::CGrabstudioApp() : CWinAppEx("Grabstudio") {
  g_app = this;
  SetAppID("Grabstudio.AppID.NoVersion");
}

CGrabstudioApp::~CGrabstudioApp() { g_app = nullptr; }

// Called directly by InitInstance, after InitContextMenuManager has made the manager that the
// menus are added to.
void CGrabstudioApp::PreLoadState() {
  // The view's three menus share one name: basic, Bayer and colour.
  static const struct {
    const char* name;
    UINT menu;
  } kContextMenus[] = {{"Edit", 119},          {"Main View Menu", IDR_MENU_BASIC_VIEW},
                       {"Main View Menu", IDR_MENU_BAYER_VIEW}, {"Main View Menu", IDR_MENU_COLOUR_VIEW},
                       {"Output Menu", 323},   {"WaveformXMenu", 425},
                       {"WaveformYMenu", 426}, {"Histogram Menu", 325}};
  CContextMenuManager* menus = GetContextMenuManager();
  for (const auto& m : kContextMenus) menus->AddMenu(m.name, m.menu);
}

// The order matters: the profile must exist before the application state that is built on it, the
// state before the branding is read, and the resources before the template's frame loads its menus
// and toolbars. FALSE ends the program when the first document and frame cannot be made.
BOOL CGrabstudioApp::InitInstance() {
  std::string named;
  const QStringList args = QApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--script")
      script = true;
    else if (named.empty() && !args[i].startsWith('-'))
      named = args[i].toStdString();
  }
  RegisterWorkbenchResources();
  LoadDialogTemplates(kAboutTemplate);
  UseKitResources(kWorkbenchKit);
  profile_ = std::make_unique<RegistryProfile>(kProfileRegistryKey, "Grabstudio");
  workbench_ = std::make_unique<GrabstudioApplication>(*profile_);
  CWindowDC screen(nullptr);
  const int dpi = screen.GetDeviceCaps(LOGPIXELSX);
  // 96 dots per inch is a scale of 1.0, so 120 gives 1.25. A device that reports nothing usable
  // counts as 1.0.
  dpiScale = dpi > 0 ? dpi / 96.0 : 1.0;
  SetRegistryKey(kProfileRegistryKey);
  g_bBasicMode = true;
  InitContextMenuManager();
  InitKeyboardManager();
  InitTooltipManager();
  PreLoadState();
  // The branding's icon file, at 32 x 32, takes the place of the icon resource.
  if (const std::string icon = branding().iconPath; !icon.empty()) {
    const QImage picture(QString::fromStdString(win32::HostPath(icon)));
    if (!picture.isNull())
      RegisterIcon(kAppIconResource, picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  appIcon = LoadIcon(kAppIconResource);
  state().builtInBackground = DrawStartBackground(branding().softwareName);
  AddDocTemplate(new CSingleDocTemplate(workbench_->brandingLoaded ? IDR_BRANDED : IDR_MAINFRAME,
                                        RUNTIME_CLASS(CWorkbenchDocument),
                                        RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CGrabstudioView)));
  CCommandLineInfo info;
  ParseCommandLine(info);
  // A configuration file named on the command line is opened by the frame.
  commandLineFile() = info.m_strFileName.IsEmpty() ? named : std::string(info.m_strFileName);
  commandLineFileDone() = false;
  // FileNew is forced even when a file was named, or the framework would try to open the
  // configuration as a document.
  info.m_nShellCommand = CCommandLineInfo::FileNew;
  if (script) StartScriptMode(*this);
  if (!ProcessShellCommand(info)) return FALSE;
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  // The grab's threads are served before other programs' work; without the
  // privilege the workbench runs at its normal level.
  win32::SetPriorityClass(win32::GetCurrentProcess(), win32::HIGH_PRIORITY_CLASS);
  return TRUE;
}

int CGrabstudioApp::ExitInstance() {
  // The state was built with a reference to the profile, so it goes while the profile is still
  // alive. The accessors that read workbench_ must not be called afterwards.
  workbench_.reset();  // writes the profile settings back, releases the instance marker
  return CWinAppEx::ExitInstance();
}

// IDYES means saved or nothing to save, IDNO means go on without saving, and IDCANCEL means stay.
// Cancelling the file dialog also counts as IDCANCEL, so that changes are not dropped by a closed
// dialog.
int CGrabstudioApp::AskSaveConfiguration(CGrabstudioDoc& doc) {
  if (!doc.configModified) return IDYES;
  const int answer = ShowMessageBox("Do you want to save the configuration file ?",
                                    branding().softwareName.c_str(), MB_YESNOCANCEL, m_pMainWnd);
  if (answer != IDYES) return answer;
  CFileDialog dlg(FALSE, "trcf", doc.ConfigurationFileName().c_str(),
                  OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Config File (*.trcf)|*.trcf||",
                  m_pMainWnd);
  dlg.m_ofn.lpstrTitle = "Save Configuration File";
  if (dlg.DoModal() != IDOK) return IDCANCEL;
  VornSaveConfigurationToFile(doc.board, std::string(dlg.GetPathName()).c_str());
  return IDYES;
}

int WorkbenchMessageBox(CWnd* parent, const char* text, const char* caption, UINT style) {
  g_bMessageBoxEnglish = TRUE;
  // Bit 1 covers MB_OKCANCEL and bit 4 covers MB_YESNO.
  const BOOL two = (style & 1) || (style & 4);
  // The information bit is tested first. The warning style 0x30 contains the error bit 0x10, so it
  // must be compared as a whole before that bit is tested alone; the question style 0x20 ends at
  // 0.
  const int icon = (style & 0x40) ? 0 : (style & 0x30) == 0x30 ? 1 : (style & 0x10) ? 2 : 0;
  // A modal box would block a scripted run, so the text goes to standard output and the answer is
  // no.
  if (g_app && g_app->script) {
    std::printf("msgbox %s | %s\n", caption, text);
    std::fflush(stdout);
    return IDNO;
  }
  CBaseMessageBox box(parent, caption, text, two, icon);
  return box.DoModal() == IDOK ? IDYES : IDNO;
}

}  // namespace grabstudio
