// Framescope's entry: application, crash report, splash, font, style sheet and
// palette, then the main window and the event loop.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QPixmap>
#include <QSplashScreen>
#include <QTranslator>

#include "CrashHandler.h"
#include "MainWindow.h"
#include "PipelineAcquisition.h"
#include "QBaseMessageBox.h"
#include "ViewerSettings.h"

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

  Q_INIT_RESOURCE(framescope_font);
  const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/BaseFont/Roboto-Medium.ttf"));
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    QBaseMessageBox::information(nullptr, QStringLiteral("Information"), QStringLiteral("Font load failed, program exits!"),
                                 512, 512);
    return 0;
  }
  app.setFont(QFont(families.first(), 10));

  QFile style(QStringLiteral(":/style/MolbStyle/style.qss"));
  if (style.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = style.readAll();
    const QString text = QString::fromLatin1(bytes.constData(), static_cast<int>(qstrnlen(bytes.constData(), bytes.size())));
    app.setPalette(QPalette(QColor(text.mid(20, 7))));
    app.setStyleSheet(text);
    style.close();
  }

  MainWindow window;
  attachPipeline(window);
  if (argc >= 2) window.setStartFile(argv[1]);
  window.show();
  splash.finish(&window);
  return app.exec();
}
