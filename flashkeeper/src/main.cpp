/*
 * Starts the updater, returning -1 when the boards are not free and 2 when the window is not to be
 * shown.
 */
#include <QTimer>

#include "flashkeeper_app.h"
#include "main_window.h"

int main(int argc, char** argv) {
  flashkeeper::FlashkeeperApp app(argc, argv);
  if (!app.checkBoardsFree()) return -1;
  app.installTranslation();
  app.installApplicationFont();
  flashkeeper::MainWindow window;
  if (!window.showWindow()) {
    QTimer::singleShot(0, &app, [&app] { app.exit(2); });
    app.exec();
    return 2;
  }
  window.show();
  return app.exec();
}
