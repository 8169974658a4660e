// Framescope's entry: application, crash report, splash, font, style sheet and
// palette, then the main window and the event loop.
#include <QApplication>
#include <QDateTime>
#include <QPixmap>
#include <QSplashScreen>
#include <QSocketNotifier>
#include <QTranslator>
#include <QTreeWidget>

#include <mfc/script_input.h>

#include <cstdio>
#include <memory>

#include "CrashHandler.h"
#include "MainWindow.h"
#include "PipelineAcquisition.h"
#include "QBaseMessageBox.h"
#include "QtCameraProperty.h"
#include "ViewerLook.h"
#include "ViewerSettings.h"

namespace {

// "--script": the command mode the screen tests drive through standard input.
// "devices" prints the device list ("row<t> <text>" for each entry,
// "row<t>.<c> <text>" for each under it); "quit" ends. Each answer ends with "ok".
void RunScriptLine(const MainWindow& window, const std::string& line) {
  if (line == "devices") {
    const QTreeWidget* list = window.cameraPanel()->deviceList();
    for (int t = 0; t < list->topLevelItemCount(); ++t) {
      const QTreeWidgetItem* item = list->topLevelItem(t);
      std::printf("row%d %s\n", t, item->text(0).toStdString().c_str());
      for (int c = 0; c < item->childCount(); ++c)
        std::printf("row%d.%d %s\n", t, c, item->child(c)->text(0).toStdString().c_str());
    }
  } else if (line == "quit") {
    QCoreApplication::quit();
  }
  std::printf("ok\n");
  std::fflush(stdout);
}

std::unique_ptr<QSocketNotifier> StartScriptMode(const MainWindow& window) {
  auto notifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, [&window] {
    static mfc::ScriptInput input;
    if (!input.Fill()) {
      QCoreApplication::quit();
      return;
    }
    for (std::string line; input.Next(line);) RunScriptLine(window, line);
  });
  return notifier;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (const int reported = showCrashReport(argc, argv); reported >= 0) return reported;
  installCrashHandler();
  initViewerResources();
  app.installTranslator(applicationTranslator());

  QPixmap picture(QStringLiteral(":/Image/StartSpecial"));
  QSplashScreen splash(picture);
  splash.show();
  app.processEvents();

  if (!applyViewerLook(app)) {
    QBaseMessageBox::information(nullptr, QStringLiteral("Information"), QStringLiteral("Font load failed, program exits!"),
                                 512, 512);
    return 0;
  }

  MainWindow window;
  attachPipeline(window);
  const bool script = argc >= 2 && QLatin1String(argv[1]) == QLatin1String("--script");
  if (argc >= 2 && !script) window.setStartFile(argv[1]);
  window.show();
  splash.finish(&window);
  const std::unique_ptr<QSocketNotifier> commands = script ? StartScriptMode(window) : nullptr;
  return app.exec();
}
