/*
 * Indexes installed theme pictures once, then answers lookups from that index and paints toolbar
 * strips. The constructor walks each theme below every root and files each picture under its
 * cleaned name with its design size. PathOf picks the lowest Distance within the first theme that
 * has the name, Icon loads that path at the wanted size, and ToolbarStrip calls Icon per button.
 * The index is filled only in the constructor, so pictures installed later are not found by an
 * existing object.
 */
#include "icons/theme_icons.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace icons {

namespace {

std::vector<std::string> IconRoots() {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  // An empty variable counts as unset, and both fall back to the default folders.
  std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  std::vector<std::string> roots;
  std::istringstream in(list);
  for (std::string dir; std::getline(in, dir, ':');)
    if (!dir.empty()) roots.push_back(dir + "/icons");
  return roots;
}

// The pixels of a theme's size folder ("32", "32x32"); 0 for "scalable" and
// -1 for folders of other scales ("22@2x") or none, which are skipped.
int DesignSize(const QString& relativeDir) {
  static const QRegularExpression size("^(\\d+)(x\\d+)?$");
  // The first folder part that decides wins, so both "32x32/actions" and "actions/22" give a size.
  for (const QString& part : relativeDir.split('/')) {
    if (part.contains('@')) return -1;
    if (part == "scalable" || part == "symbolic") return 0;
    const QRegularExpressionMatch m = size.match(part);
    if (m.hasMatch()) return m.captured(1).toInt();
  }
  return -1;
}

// Lower is better. A scalable picture is drawn at any size, best from the
// design nearest the target (a design-less one last); a bitmap is best shrunk
// from a larger one, grown from a smaller one only when nothing else is there.
int Distance(int designSize, bool scalable, int size) {
  // For a target of 24, an SVG designed for 22 scores 3, a 32-pixel bitmap 108 and a 16-pixel
  // bitmap 1008. The 40 of a design-less SVG beats a designed one that is 40 or more pixels off.
  if (designSize == size) return 0;
  if (scalable) return designSize == 0 ? 40 : 1 + std::abs(designSize - size);
  return designSize >= size ? 100 + designSize - size : 1000 + size - designSize;
}

}  // namespace

std::vector<std::string> DefaultThemes() { return {"breeze", "Tango", "Adwaita", "hicolor"}; }

IconThemes::IconThemes(const std::vector<std::string>& themes, const std::vector<std::string>& roots) {
  const std::vector<std::string> where = roots.empty() ? IconRoots() : roots;
  for (const std::string& theme : themes) {
    // One map gathers a theme's files from all roots, so the order of themes outranks the order of
    // roots.
    std::map<std::string, std::vector<File>> files;
    for (const std::string& root : where) {
      const QString base = QString::fromStdString(root + "/" + theme);
      QDirIterator it(base, {"*.svg", "*.png"}, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Taken relative to the theme folder, so that a number in the path above it is not read as
        // a size.
        const int design = DesignSize(QDir(base).relativeFilePath(info.path()));
        if (design < 0) continue;
        QString name = info.completeBaseName();
        // Must come before the next removal, which matches only at the end:
        // "stop-symbolic.symbolic" becomes "stop-symbolic", then "stop".
        name.remove(QRegularExpression("\\.symbolic$"));  // "zoom-in-symbolic.symbolic.png"
        name.remove(QRegularExpression("-symbolic$"));
        files[name.toStdString()].push_back({info.filePath().toStdString(), design, info.suffix() == "svg"});
      }
    }
    themes_.push_back(std::move(files));
  }
}

std::string IconThemes::PathOf(const std::string& name, int size) const {
  // The first theme with the name settles it, even if a later theme has a closer size.
  for (const auto& theme : themes_) {
    auto it = theme.find(name);
    if (it == theme.end()) continue;
    const File* best = nullptr;
    int bestDistance = INT_MAX;
    for (const File& f : it->second) {
      const int d = Distance(f.designSize, f.scalable, size);
      // Strictly less, so on a tie the file indexed first stays, which favours the earlier root.
      if (d < bestDistance) best = &f, bestDistance = d;
    }
    if (best) return best->path;
  }
  return {};
}

QImage IconThemes::Icon(const std::vector<std::string>& names, int size) const {
  // Each name is tried in all themes before the next name, so an earlier name in the last theme
  // beats a later name in the first.
  for (const std::string& name : names) {
    const std::string path = PathOf(name, size);
    if (path.empty()) continue;
    QImageReader reader(QString::fromStdString(path));
    // Scalable pictures are drawn at the size; bitmaps are read whole and scaled.
    if (reader.format() == "svg") reader.setScaledSize(QSize(size, size));
    QImage image = reader.read();
    if (image.isNull()) continue;  // e.g. no SVG reader installed: the next name
    // Keeping the aspect ratio leaves a picture that is not square shorter on one side than
    // `size`.
    if (image.size() != QSize(size, size))
      image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  return {};
}

QImage ToolbarStrip(const IconThemes& themes, const std::vector<ToolbarButton>& buttons, QSize tile,
                    int iconSize) {
  QImage strip(tile.width() * static_cast<int>(buttons.size()), tile.height(),
               QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it is cleared before painting.
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (size_t i = 0; i < buttons.size(); ++i) {
    const QRect cell(tile.width() * static_cast<int>(i), 0, tile.width(), tile.height());
    const QImage icon = themes.Icon(buttons[i].iconNames, iconSize);
    if (!icon.isNull()) {
      // QRect::center() rounds down for even sizes, hence the - 1: in a 40-wide tile the centre is
      // 19, and a 24-wide icon starts at 19 - 11 = 8, leaving 8 pixels on both sides.
      p.drawImage(cell.center() - QPoint(icon.width() / 2 - 1, icon.height() / 2 - 1), icon);
      continue;
    }
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    // The plate has no outline; the pen is set again below because text is drawn with it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 214, 220));
    p.drawRoundedRect(cell.adjusted(4, 3, -4, -3), 5, 5);
    p.setPen(Qt::black);
    p.drawText(cell, Qt::AlignCenter, QString::fromStdString(buttons[i].label.substr(0, 3)));
  }
  return strip;
}

}  // namespace icons
