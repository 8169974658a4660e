/*
 * Keeps the state the updater shares, namely one board handle and the branding texts, and wraps
 * the registry values and system commands it needs. checkBoardsFree has to run early: it loads the
 * branding, probes the boards and takes the autostart flag and firmware path from the arguments,
 * which the main window reads later. access() goes through the application object and so needs a
 * living FlashkeeperApp, while branding() falls back to the defaults without one.
 */
#include "flashkeeper_app.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "flash_clock.h"
#include "win32/ini.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/system.h"

// The resources live in the program's static library: registering them by
// name keeps the linker from dropping them.
static void initResources() { Q_INIT_RESOURCE(flashkeeper); }

namespace flashkeeper {

FlashkeeperApp* FlashkeeperApp::app_ = nullptr;
const BrandingTexts FlashkeeperApp::defaults_;

namespace {
constexpr const char* kMachineKey = "SOFTWARE\\MOLB\\Grabstudio";
constexpr const char* kUserKey = "Software\\Flashkeeper";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A failed query comes back as an empty string, which callers cannot tell from an empty value.
// checkFirstStart relies on this to take a missing value for a first start.
QString readString(win32::HKEY root, const char* key, const char* value) {
  char buffer[1024] = {};
  win32::DWORD size = sizeof buffer;
  if (win32::RegGetValueA(root, key, value, win32::RRF_RT_REG_SZ, nullptr, buffer, &size) != win32::ERROR_SUCCESS)
    return {};
  return QString::fromLocal8Bit(buffer);
}

bool writeString(win32::HKEY root, const char* key, const char* value, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  // The size includes the terminating null, so "1" is stored as two bytes.
  return win32::RegSetKeyValueA(root, key, value, win32::REG_SZ, bytes.constData(),
                                static_cast<win32::DWORD>(bytes.size() + 1)) == win32::ERROR_SUCCESS;
}

// A Windows-form path of the settings as a file of this platform.
bool fileExists(const QString& windowsPath) {
  return QFileInfo(QString::fromStdString(win32::HostPath(windowsPath.toStdString()))).isFile();
}
}  // namespace

// ---------------------------------------------------------------------------

int BoardAccess::open(int index) {
  // Opening the held index again answers 1 without asking the library, so a caller that wants a
  // new handle must call close() first.
  if (index == index_ && handle_ != VORN_INVALID_HANDLE) return 1;
  VORN_BOARD_HANDLE h = VornOpen(2, static_cast<unsigned>(index));
  if (h == VORN_INVALID_HANDLE) return 0;
  handle_ = h;
  index_ = index;
  return 1;
}

// With nothing open this only resets the fields, so the destructor and firmwareMatchesBoard call
// it without asking first.
void BoardAccess::close() {
  if (handle_ != VORN_INVALID_HANDLE) VornClose(handle_);
  handle_ = VORN_INVALID_HANDLE;
  index_ = -1;
}

int BoardAccess::read(int bar, unsigned offset, unsigned* value) {
  return VornReadRegisterByBar(handle_, static_cast<unsigned>(bar), offset, value);
}

int BoardAccess::write(int bar, unsigned offset, unsigned value) {
  const int r = VornWriteRegisterByBar(handle_, static_cast<unsigned>(bar), offset, value);
  if (bar == 1) delayMicroseconds(30);
  return r;
}

// Unlike write(), this adds no wait after a BAR 1 access.
int BoardAccess::writeAsync(int bar, unsigned offset, unsigned value) {
  return VornWriteRegisterByBarAsync(handle_, static_cast<unsigned>(bar), offset, value);
}

int BoardAccess::asyncStart() { return VornRegisterAsyncStart(handle_); }
int BoardAccess::sync() { return VornRegisterSync(handle_); }

// ---------------------------------------------------------------------------

FlashkeeperApp::FlashkeeperApp(int& argc, char** argv) : QApplication(argc, argv) { app_ = this; }

FlashkeeperApp::~FlashkeeperApp() {
  access_.close();
  app_ = nullptr;
}

void FlashkeeperApp::loadBranding() {
  const QString file = installDirectory() + "/Bin/Resource/BoardConfig.ini";
  if (!fileExists(file)) return;
  char name[260] = {};
  win32::GetPrivateProfileStringA("Config", "SoftwareName", "Grabstudio", name, sizeof name,
                                  file.toLocal8Bit().constData());
  // The file supplies the software name alone; its mere presence switches the window title and the
  // Camera Link family to the fixed texts below. Without it the built-in defaults stand.
  branding_.softwareName = QString::fromLocal8Bit(name);
  branding_.windowTitle = "Flashwright";
  branding_.cameraLinkFamily = "Camera Link";
}

// Probes the boards at most twice, with a kill of the branded program and a 200 ms wait in
// between. The arguments are read only once the boards prove free, so after a false answer
// autostart_ and firmwarePath_ keep their initial values.
bool FlashkeeperApp::checkBoardsFree() {
  loadBranding();
  for (int pass = 0; pass < 2; ++pass) {
    unsigned count = 0;
    VornGetBoardCount(0, &count);
    bool held = false;
    for (unsigned i = 0; i < count && !held; ++i) {
      VORN_BOARD_HANDLE h = VornOpen(0, i);
      // A failed open is taken to mean that another program holds the board. A handle that does
      // open is closed at once, so the probe itself keeps no board busy.
      if (h == VORN_INVALID_HANDLE) held = true;
      else VornClose(h);
    }
    if (!held) {
      autostart_ = hasAutostartArgument();
      const QStringList args = arguments();
      // Entry 0 is the program itself; of the rest, the first that names an existing file becomes
      // the firmware path, and words such as "autostart" are normally passed over.
      for (int i = 1; i < args.size(); ++i)
        if (QFileInfo(args[i]).isFile()) {
          firmwarePath_ = args[i];
          break;
        }
      return true;
    }
    VORN_LAST_ERROR last;
    VornGetLastError(&last, 1);
    auto* box = new QMessageBox(QMessageBox::Question, QString(),
                                tr("Camera Link frame grabber has been opened.\nDo you want to close all %1.exe?")
                                    .arg(branding_.softwareName));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* yes = box->addButton(tr("Yes"), QMessageBox::YesRole);
    box->addButton(tr("No"), QMessageBox::NoRole);
    // The box deletes itself when it closes: the answer is taken as it is given.
    bool answeredYes = false;
    connect(box, &QMessageBox::buttonClicked, [&](QAbstractButton* button) { answeredYes = button == yes; });
    box->exec();
    // Any answer but Yes, or a kill that fails, leaves the loop for the final error message.
    if (!answeredYes || !killProcess(branding_.softwareName + ".exe")) break;
    waitMilliseconds(200);
  }
  QMessageBox::critical(nullptr, tr("critical"),
                        tr("Camera Link frame grabber has been opened.\nPlease close all devices and restart this program!"),
                        QMessageBox::Ok);
  return false;
}

void FlashkeeperApp::installTranslation() {
  for (const QString& language : QLocale::system().uiLanguages()) {
    auto* translator = new QTranslator(this);
    // QLocale turns a language tag such as "de-DE" into the form of the resource names, here
    // Flashkeeper_de_DE.
    if (translator->load(":/i18n/Flashkeeper_" + QLocale(language).name())) {
      installTranslator(translator);
      return;
    }
    delete translator;
  }
}

void FlashkeeperApp::installApplicationFont() {
  initResources();
  const int id = QFontDatabase::addApplicationFont(":/res/BaseFont/Roboto-Regular.ttf");
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  // A font that fails to load yields no families, and the application then keeps its default font.
  if (!families.isEmpty()) setFont(QFont(families.first(), 9));
}

// ---------------------------------------------------------------------------

QString installDirectory() { return readString(win32::HKEY_LOCAL_MACHINE, kMachineKey, "Directory"); }

bool checkFirstStart() {
  // The old value is read before the mark is written, because asking uses up the first start: the
  // next call finds "1".
  const QString v = readString(win32::HKEY_LOCAL_MACHINE, kMachineKey, "Initialize");
  writeString(win32::HKEY_LOCAL_MACHINE, kMachineKey, "Initialize", "1");  // a refused write is not reported
  return v.isEmpty() || v == "0";
}

QString lastFirmwareFolder() { return readString(win32::HKEY_CURRENT_USER, kUserKey, "Directory"); }

void setLastFirmwareFolder(const QString& folder) {
  writeString(win32::HKEY_CURRENT_USER, kUserKey, "Directory", folder);
}

void registerAutostart() {
  // The program's path as it was started (the installation's "Bin"), not the
  // file a link there leads to.
  char self[4096] = {};
  win32::GetModuleFileNameA(nullptr, self, sizeof self);
  QString path = QString::fromLocal8Bit(self);
  path.replace('/', '\\');
  // The quotes keep a path with spaces in one piece, and the word after it is what
  // hasAutostartArgument looks for when Windows starts the program at logon.
  writeString(win32::HKEY_CURRENT_USER, kRunKey, QCoreApplication::applicationName().toLocal8Bit().constData(),
              "\"" + path + "\" autostart");
}

bool hasAutostartArgument() { return QCoreApplication::arguments().contains("autostart"); }

bool killProcess(const QString& imageName) {
  // taskkill also fails when no process has that name, so having nothing to kill counts as a
  // failure here.
  return win32::RunSystemCommand("taskkill", {"/im", imageName.toStdString(), "/f"}, true) == 0;
}

void waitMilliseconds(int ms) { FlashClock::instance().waitMilliseconds(ms); }
int delayMicroseconds(int us) { return FlashClock::instance().delayMicroseconds(us); }

// The command only schedules the shutdown and returns at once, so its exit
// code is waited for: it tells whether the system took the request.
bool shutDownComputer() { return win32::RunSystemCommand("C:/WINDOWS/system32/shutdown.exe", {"-s", "-t", "0"}, true) == 0; }

}  // namespace flashkeeper
