// Netassign: gives GigE Vision cameras a validated static IP configuration.
#include "MainWindow.h"
#include "QBaseMessageBox.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Has to come before the font load, which reads from a resource path.
  registerNetassignResources();
  const int id = QFontDatabase::addApplicationFont(":/BaseFont/Roboto-Medium.ttf");
  // A failed load gives the id -1, for which this list is empty, so one check covers both cases.
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    QBaseMessageBox::information(nullptr, "Information", "Font load failed, program exits!", 512, 512);
    return 0;
  }
  QApplication::setFont(QFont(families.first(), 10));
  MainWindow window;
  window.show();
  return app.exec();
}
