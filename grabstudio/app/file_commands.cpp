// The main frame's configuration-file, version and folder commands, and the
// checks that run once the window is up.
#include <mfc/filedialog.h>

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <cstdio>

#include "GrabcoreParams.h"
#include "GrabstudioApp.h"
#include "GrabstudioView.h"
#include "MainFrm.h"
#include "command_ids.h"
#include "configuration_files.h"
#include "grabstudio_doc.h"
#include "image_buffer.h"
#include "win32/base.h"
#include "win32/system.h"

namespace grabstudio {

using namespace mfc;

namespace {
CGrabstudioApp& App() { return *static_cast<CGrabstudioApp*>(AfxGetApp()); }

constexpr const char* kConfigFilter = "Config File (*.trcf)|*.trcf||";
constexpr DWORD kConfigDialogFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

// Gives no value without a board or when the read does not return 1, so callers can tell a failed
// read from a parameter that is really 0.
std::optional<uint32_t> ReadParameter(VORN_BOARD_HANDLE board, unsigned id) {
  int value = 0;
  if (board == VORN_INVALID_HANDLE || VornGetInfo(board, id, &value) != 1) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Opens a folder in the desktop's file manager; a missing folder does nothing.
// Driven by a script, the program names the folder instead.
void OpenFolder(const std::string& path) {
  if (path.empty() || !QDir(QString::fromStdString(path)).exists()) return;
  if (App().script) {
    std::printf("open %s\n", path.c_str());
    // Flushed at once, so that a script reading through a pipe does not wait for the buffer to
    // fill.
    std::fflush(stdout);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void OpenConfiguration(CMainFrame& f) {
  CGrabstudioDoc* doc = f.Document();
  if (!doc) return;
  CFileDialog dlg(TRUE, "trcf", nullptr, kConfigDialogFlags, kConfigFilter, &f);
  dlg.m_ofn.lpstrTitle = "Open Configuration File";
  // The dialog structure points into the member string, which therefore must not change until
  // DoModal has returned; the new folder is stored only after that.
  if (!f.m_strOpenConfigDir.empty()) dlg.m_ofn.lpstrInitialDir = f.m_strOpenConfigDir.c_str();
  if (dlg.DoModal() != IDOK) return;
  f.m_strOpenConfigDir = std::string(dlg.GetFolderPath());
  const std::string line = LoadConfigurationFile(*doc, std::string(dlg.GetPathName()));
  // The loader reports its result as a message line, and only the exact success line makes the
  // frame follow the new configuration. Any other line is just written to the message pane, though
  // the chosen folder is remembered either way.
  if (line == kConfigurationLoaded) f.RefreshAfterConfiguration();
  f.OutputMessage(line);
}

void SaveConfiguration(CMainFrame& f) {
  CGrabstudioDoc* doc = f.Document();
  if (!doc) return;
  CFileDialog dlg(FALSE, "trcf", doc->ConfigurationFileName().c_str(),
                  kConfigDialogFlags, kConfigFilter, &f);
  dlg.m_ofn.lpstrTitle = "Save Configuration File";
  if (!f.m_strSaveConfigDir.empty()) dlg.m_ofn.lpstrInitialDir = f.m_strSaveConfigDir.c_str();
  if (dlg.DoModal() != IDOK) return;
  f.m_strSaveConfigDir = std::string(dlg.GetFolderPath());
  f.OutputMessage(SaveConfigurationFile(*doc, std::string(dlg.GetPathName())));
}

void ShowVersion(CMainFrame& f) {
  CGrabstudioDoc* doc = f.Document();
  // Without a document or board the invalid handle goes on to ReadParameter, which then gives no
  // values, and the text is built from what is left.
  const VORN_BOARD_HANDLE board = doc ? doc->board : VORN_INVALID_HANDLE;
  CGrabstudioApp& app = App();
  const std::string text = BoardInformationText(
      ReadParameter(board, VRN_FPGA_VERSION), ReadParameter(board, VRN_FPGA_SERIAL_NUMBER),
      doc && doc->app().isCoaXPressBoard, GrabcoreProductVersion(), app.branding().libraryName);
  WorkbenchMessageBox(&f, text.c_str(), app.branding().softwareName.c_str(), MB_ICONINFORMATION);
}

bool IdleDocument(CMainFrame& f) { return Idle(f.Document()); }
}  // namespace

void CMainFrame::RegisterFileCommands() {
  auto& c = ToolCommands();
  // The three parts are the action, the check state and the enabling rule. Opening and the version
  // need an idle document; saving has no rule, so it stays enabled during a grab, and its handler
  // tests for a document itself.
  c[ID_OPEN_CONFIG] = {OpenConfiguration, {}, IdleDocument};
  c[ID_SAVE_CONFIG] = {SaveConfiguration, {}};
  c[ID_VERSION] = {ShowVersion, {}, IdleDocument};
  c[ID_HELP_DOCUMENT] = {[](CMainFrame&) {
                           const std::string install = InstallationDirectory();
                           if (!install.empty()) OpenFolder(win32::HostPath(install + "\\Help"));
                         },
                         {}};
  c[ID_SHOW_LOG] = {[](CMainFrame&) { OpenFolder(win32::DataDirectory() + "/Dededaz_O/Grabber"); }, {}};
}

void CMainFrame::RefreshAfterConfiguration() {
  // The panes are bound to the document first, then the buffers and the format-dependent tools
  // follow. The two posted notices are handled only after this function has returned, when the
  // pane visibility is already set.
  BindDocumentPanes();
  if (Document()) {
    ApplyBufferCount();
  }
  FollowImageFormat();
  PostMessage(WM_UPDATE_PCIE_STATE);
  PostMessage(WM_UPDATE_RATE, 1);
  ApplyStatusPaneVisibility();
}

void CMainFrame::RunStartupBoardChecks() {
  CGrabstudioDoc* doc = Document();
  if (!doc) return;
  // A CoaXPress camera's power loss is reported and stops the grab from the start.
  doc->RegisterCameraEvents();
  // Event registration above needs only a document, while the version check has to read the board
  // and so ends here without one.
  if (doc->board == VORN_INVALID_HANDLE) return;
  const std::string line =
      StartupVersionMessage(ReadParameter(doc->board, VRN_FPGA_VERSION), GrabcoreProductVersion());
  // An empty line means there is nothing to report.
  if (line.empty()) return;
  // The document's output goes to the frame's notices from here on, and this must be set before
  // the line is written.
  doc->outputPane = &notices;
  doc->OutputMessage(line);
}

}  // namespace grabstudio
