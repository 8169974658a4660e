/*
 * Sets font, palette and style sheet from the program's resources; only a missing font counts as
 * failure, while an unopened style sheet leaves the palette alone.
 */
#include "ViewerLook.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>

static void initFontResource() { Q_INIT_RESOURCE(framescope_font); }

bool applyViewerLook(QApplication& app) {
  initFontResource();
  const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/BaseFont/Roboto-Medium.ttf"));
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) return false;
  app.setFont(QFont(families.first(), 10));

  QFile style(QStringLiteral(":/style/MolbStyle/style.qss"));
  if (style.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = style.readAll();
    const QString text = QString::fromLatin1(bytes.constData(), static_cast<int>(qstrnlen(bytes.constData(), bytes.size())));
    // The colour is the seven characters from offset 20, so the text before it must keep its
    // length.
    app.setPalette(QPalette(QColor(text.mid(20, 7))));
    app.setStyleSheet(text);
  }
  return true;
}
