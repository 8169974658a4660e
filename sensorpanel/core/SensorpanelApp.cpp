/*
 * Takes the program from start to exit and holds the helpers that every window calls. InitInstance
 * gathers the branding, the installation version, the profile settings and the table file into
 * members of theApp, which the dialogs read directly, then creates the channel and runs the main
 * dialog, whose modal loop is the whole run. The temporary folder has to exist before the table
 * file is read and before the main dialog is built, because that dialog's constructor writes the
 * language files there. After the dialog, the pump is removed, the profile is written and the
 * channel is closed.
 */
#include "SensorpanelApp.h"

#include <mfc/resource.h>
#include <mfckit/BaseMessageBox.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>

#include <chrono>
#include <cstring>
#include <thread>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "SensorpanelDlg.h"
#include "ToolControls.h"
#include "board_library.h"
#include "camera_config.h"
#include "language.h"
#include "resource.h"
#include "script.h"
#include "win32/comm.h"
#include "win32/file.h"
#include "win32/ini.h"
#include "win32/registry.h"
#include "win32/system.h"

CSensorpanelApp theApp;

using namespace sensorpanel;

namespace {
constexpr const char* kTableFile = "SensorpanelTable.ini";
}  // namespace

CSensorpanelApp::CSensorpanelApp() : CWinApp("Sensorpanel") {}

CSensorpanelApp::~CSensorpanelApp() {
  // The channel goes while the board library is still loaded, so its destructor does not run after
  // the library has been freed.
  m_pCameraConfig.reset();
  FreeBoardLibrary();
}

// The port names are the data of the registry values; the value names are read only because the
// call wants a buffer for them. A port that is listed but no longer exists is left out.
std::vector<std::string> CSensorpanelApp::EnumerateComPorts() {
  using namespace win32;
  std::vector<std::string> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return ports;
  char name[256], data[256];
  for (DWORD i = 0;; ++i) {
    // The call overwrites both sizes with the lengths it found, so they are set again on every
    // pass. The data size is one short of the buffer, which with the clearing below leaves a
    // closing zero.
    DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
    std::memset(data, 0, sizeof data);
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize) !=
        ERROR_SUCCESS)
      break;
    std::string port = data;
    // The device prefix is needed for COM10 and above. Only "file not found" drops a port: one
    // that another program holds fails with a different error and stays in the list.
    HANDLE h = CreateFileA(("\\\\.\\" + port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    else if (GetLastError() == ERROR_FILE_NOT_FOUND) continue;
    ports.push_back(port);
  }
  RegCloseKey(key);
  return ports;
}

namespace {

constexpr char kInstallKey[] = "SOFTWARE\\MOLB\\Grabstudio";
constexpr UINT kBrandingIcon = 0x7F00;  // where the branding's icon is kept among the icons

// The installation key, in the 64-bit view.
win32::HKEY OpenInstallKey() {
  using namespace win32;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return nullptr;
  // The caller owns the key and must close it.
  return key;
}

}  // namespace

void CSensorpanelApp::LoadBranding() {
  using namespace win32;
  // The program's own icon is set first, so every early return below still leaves a usable icon.
  m_hIcon = LoadIcon(IDR_MAINFRAME);
  std::string folder;
  if (win32::HKEY key = OpenInstallKey()) {
    char data[260] = {};
    win32::DWORD type = 0, size = sizeof data - 1;
    if (RegQueryValueExA(key, "Directory", nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      folder = data;
    RegCloseKey(key);
  }
  const std::string file = folder + "\\Bin\\Resource\\ToolConfig.ini";
  // The folder is tested as well as the file: with an empty folder the path would point at the
  // root of the drive.
  if (folder.empty() || !std::filesystem::exists(win32::HostPath(file))) return;
  char text[261] = {};
  win32::GetPrivateProfileStringA("Config", "SoftwareName", "Sensorpanel", text, sizeof text, file.c_str());
  m_strSoftwareName = text;
  win32::GetPrivateProfileStringA("Config", "SoftwareBackground", "", text, sizeof text, file.c_str());
  m_strBackgroundPicture = text;
  // Any picture format the platform reads, kept as the bitmap the logo shows.
  const QImage picture(QString::fromStdString(win32::HostPath(m_strBackgroundPicture)));
  // The picture is encoded again as PNG in memory, because the CPngImage is filled from those
  // bytes, whatever format the file had.
  QByteArray png;
  QBuffer buffer(&png);
  if (!picture.isNull() && buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"))
    m_bmpBackground.LoadFromBuffer(png.constData(), static_cast<size_t>(png.size()));
  win32::GetPrivateProfileStringA("Config", "SoftwareIcon", "", text, sizeof text, file.c_str());
  const QImage icon(QString::fromStdString(win32::HostPath(text)));
  // Without an entry or a readable picture the icon set above stays.
  if (*text && !icon.isNull()) {
    RegisterIcon(kBrandingIcon, icon.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_hIcon = LoadIcon(kBrandingIcon);
  }
}

void CSensorpanelApp::ReadInstallVersion() {
  using namespace win32;
  m_bHighInstallVersion = false;
  win32::HKEY key = OpenInstallKey();
  if (!key) return;
  win32::DWORD version = 0, type = 0, size = sizeof version;
  // The flag stays false unless the value is a full DWORD. 0x0FFFFFFF still counts as low;
  // 0x10000000 is the first high version.
  if (RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(&version), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof version)
    m_bHighInstallVersion = version > 0x0FFFFFFFu;
  RegCloseKey(key);
}

void CSensorpanelApp::ReadTableFile() {
  const std::string file = m_strTempFolder + kTableFile;
  // A missing file or entry gives 1, so the flag is on by default.
  m_bSyncProbe = win32::GetPrivateProfileIntA("SyncMode", "SyncMode", 1, file.c_str()) != 0;
  m_listRelatedPorts.clear();
  // Each entry is taken from the front of the section and deleted there, so
  // the list keeps the file's order; all come back with the value "true".
  char key[260] = {};
  // With a null key name the call returns all the section's names, separated by zeros, and reading
  // the buffer as a string gives the first. With COM3 and COM5 the passes yield COM3, then COM5,
  // then nothing.
  while (win32::GetPrivateProfileStringA("RelationTable", nullptr, "", key, sizeof key, file.c_str()) > 0 && *key) {
    if (!m_listRelatedPorts.empty() && m_listRelatedPorts.back() == key) break;  // a name it could not delete
    m_listRelatedPorts.push_back(key);
    win32::WritePrivateProfileStringA("RelationTable", key, nullptr, file.c_str());
  }
  WriteRelatedPorts();
}

// Only adds or overwrites entries. Names no longer in the list stay in the file unless the section
// is deleted first, as WriteTableFile does.
void CSensorpanelApp::WriteRelatedPorts() {
  const std::string file = m_strTempFolder + kTableFile;
  for (const std::string& port : m_listRelatedPorts)
    win32::WritePrivateProfileStringA("RelationTable", port.c_str(), "true", file.c_str());
}

void CSensorpanelApp::WriteTableFile() {
  const std::string file = m_strTempFolder + kTableFile;
  win32::WritePrivateProfileStringA("SyncMode", "SyncMode", m_bSyncProbe ? "1" : "0", file.c_str());
  // A null key name deletes the whole section, so ports dropped from the list vanish from the
  // file.
  win32::WritePrivateProfileStringA("RelationTable", nullptr, nullptr, file.c_str());
  WriteRelatedPorts();
}

BOOL CSensorpanelApp::InitInstance() {
  for (const QString& a : QApplication::arguments())
    if (a == "--script") m_bScript = true;
  RegisterSensorpanelResources();
  // The profile lives in the user's registry under this key and the program's name.
  SetRegistryKey("应用程序向导生成的本地应用程序");
  LoadBranding();
  ReadInstallVersion();
  g_LanguageTable.m_nLanguage = static_cast<int>(GetProfileInt("Language", "Language", 1));
  m_bSettingsLocked = GetProfileInt("Encyption", "Encyption", 0) != 0;
  m_bBoardLibraryLoaded = LoadBoardLibrary() == 1;

  // The user's temporary folder lies below the local application data.
  m_strTempFolder = win32::DataDirectory() + "/Temp/";
  std::error_code ec;
  // The error-code form keeps a failure from throwing out of the start.
  std::filesystem::create_directories(m_strTempFolder, ec);
  ReadTableFile();

  CWindowDC screen(nullptr);
  // 96 dots per inch is scale 1.0, so 144 gives 1.5.
  m_dDpiScale = screen.GetDeviceCaps(LOGPIXELSY) / 96.0;
  sensorpanel::CreateProgramFont(11, &m_fontDialog);
  LOGFONT lf;
  m_fontDialog.GetLogFont(&lf);
  // The caption font copies the dialog font. The old handle is released first, since a font object
  // can hold only one.
  g_fontCaption.DeleteObject();
  g_fontCaption.CreateFontIndirect(&lf);

  m_pCameraConfig = CreateCameraConfig("QE12KCL-123KM", this);
  m_pReplyBuffer.reset(new char[kReplyBufferSize]());
  // Waits on the window thread keep its windows alive; other threads only wait.
  const std::thread::id windowThread = std::this_thread::get_id();
  CMolbCameraConfig::SetMessagePump([windowThread] {
    if (std::this_thread::get_id() == windowThread) PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });

  {
    // The dialog goes (its temperature poll ended) before the pump and the
    // channel its thread uses.
    CSensorpanelDlg dlg;
    m_pMainWnd = &dlg;
    // The script works on the dialog, so it is made after it and reset before the dialog goes.
    std::unique_ptr<ScriptMode> script;
    if (m_bScript) script = std::make_unique<ScriptMode>(dlg);
    dlg.DoModal();
    script.reset();
    m_pMainWnd = nullptr;
  }
  CMolbCameraConfig::SetMessagePump(nullptr);
  WriteProfileInt("Language", "Language", g_LanguageTable.m_nLanguage);
  WriteProfileInt("Encyption", "Encyption", m_bSettingsLocked ? 1 : 0);
  if (m_pCameraConfig) m_pCameraConfig->Close();
  // FALSE keeps MFC from starting its main message loop, as the run is already over.
  return FALSE;
}

namespace sensorpanel {

// Gives IDYES for the box's OK and IDNO for anything else, whatever buttons were asked for, so
// callers compare with IDYES.
int ShowMessageBox(CWnd* parent, const CString& text, const CString& caption, UINT type) {
  g_bMessageBoxEnglish = g_LanguageTable.m_nLanguage == 1;
  const bool twoButtons = (type & (MB_OKCANCEL | MB_YESNO)) != 0;
  const UINT icon = type & MB_ICONMASK;
  const int iconKind = icon == MB_ICONWARNING ? 1 : icon == MB_ICONERROR ? 2 : 0;
  CBaseMessageBox box(parent, caption, text, twoButtons, iconKind);
  // In the command mode the box shows as well, and answers itself.
  const INT_PTR r = theApp.m_bScript ? ScriptMode::RunMessageBox(box) : box.DoModal();
  return r == IDOK ? IDYES : IDNO;
}

void SetDialogFont(CWnd* window) { GiveChildrenFont(window, &theApp.m_fontDialog); }

bool ExtractLanguageFiles() {
  for (const char* name : {kChineseFile, kEnglishFile}) {
    QFile resource(QString(":/lang/") + name);
    if (!resource.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = resource.readAll();
    // An existing copy is overwritten, so the files match the program's resources on each start.
    std::ofstream out(theApp.m_strTempFolder + name, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.constData(), bytes.size())) return false;
  }
  return true;
}

}  // namespace sensorpanel

int main(int argc, char** argv) { return RunApplication(argc, argv); }
