// The updater's application object: branding texts, the one board it holds,
// the start-up check that no other program holds a board, and the registry
// values, system commands and waits the rest of the program uses.
#pragma once

#include <QApplication>
#include <QString>

#include "Grabcore.h"

namespace flashkeeper {

struct BrandingTexts {
  QString softwareName = "Grabstudio";
  QString windowTitle = "Flashwright";
  QString cameraLinkFamily = "Tarsel-CL";
  QString coaXPressFamily = "Tarsel-CXP";
  QString sfpFamily = "Tarsel-SFP";
  QString gigEVisionFamily = "Tarsel-GigEVision";
};

// At most one open board; every register access of the updater after
// start-up goes through it. Used by one thread at a time (the window starts
// no check while an update runs), so it has no lock.
class BoardAccess {
 public:
  int open(int index);
  void close();
  int read(int bar, unsigned offset, unsigned* value);
  // A write to BAR 1 is followed by a 30 µs busy wait.
  int write(int bar, unsigned offset, unsigned value);
  int writeAsync(int bar, unsigned offset, unsigned value);
  int asyncStart();
  int sync();
  VORN_BOARD_HANDLE handle() const { return handle_; }
  int index() const { return index_; }

 private:
  VORN_BOARD_HANDLE handle_ = VORN_INVALID_HANDLE;
  int index_ = -1;
};

class FlashkeeperApp : public QApplication {
  Q_OBJECT
 public:
  FlashkeeperApp(int& argc, char** argv);
  ~FlashkeeperApp() override;
  static FlashkeeperApp* instance() { return app_; }
  static BoardAccess& access() { return app_->access_; }
  static const BrandingTexts& branding() { return app_ ? app_->branding_ : defaults_; }

  bool checkBoardsFree();
  void loadBranding();
  void installTranslation();
  void installApplicationFont();

  bool autostart() const { return autostart_; }
  const QString& firmwarePath() const { return firmwarePath_; }

 private:
  static FlashkeeperApp* app_;
  static const BrandingTexts defaults_;
  BoardAccess access_;
  bool autostart_ = false;
  BrandingTexts branding_;
  QString firmwarePath_;
};

QString installDirectory();
bool checkFirstStart();
QString lastFirmwareFolder();
void setLastFirmwareFolder(const QString& folder);
void registerAutostart();
bool hasAutostartArgument();
bool killProcess(const QString& imageName);
void waitMilliseconds(int ms);
int delayMicroseconds(int us);
bool shutDownComputer();  // false when the system refused it

}  // namespace flashkeeper
