// The pictures of the area-scan pages, drawn once at start-up: the sensor
// with and without a region, the timing diagrams of every sync mode and
// polarity, and the burst diagrams.
#include <mfc/resource.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <string>
#include <vector>

#include "area_scan_rules.h"

namespace sensorpanel {
namespace {

const QColor kGrey(125, 125, 125), kLight(240, 240, 240);

QImage SensorPicture(int w, int h, bool roi) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(roi ? kLight : kGrey);
  if (!roi) return image;
  QPainter p(&image);
  const QRect r(w / 4, h / 4, w / 2, h / 2);
  p.fillRect(r, kGrey);
  // Two pixels wide, so that the arrows stay visible in a smaller control.
  p.setPen(QPen(Qt::black, 2));
  // Arrows along the region's top and left sides: the column and row counts.
  auto arrow = [&](QPoint a, QPoint b) {
    p.drawLine(a, b);
    const QPoint d = (b - a) / std::max(1, (b - a).manhattanLength() / 6);
    const QPoint n(-d.y(), d.x());
    for (QPoint end : {a, b}) {
      const QPoint back = end == a ? d : -d;
      p.drawLine(end, end + back + n / 2);
      p.drawLine(end, end + back - n / 2);
    }
  };
  arrow(QPoint(r.left(), r.top() - 8), QPoint(r.right(), r.top() - 8));
  arrow(QPoint(r.left() - 8, r.top()), QPoint(r.left() - 8, r.bottom()));
  return image;
}

// One signal row: its level starts at `high` and toggles at each edge.
struct Signal {
  const char* label;
  bool high;
  std::vector<int> edges;  // x positions in the plot area, increasing
};
// An interval marked between two x positions under a row.
struct Mark {
  int row, x0, x1;
  const char* label;
};

QImage Diagram(int w, int h, const std::vector<Signal>& rows, const std::vector<Mark>& marks,
               const std::vector<std::pair<int, std::string>>& numbers = {}) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  QFont font = p.font();
  font.setPixelSize(11);
  p.setFont(font);
  const int left = 96, rowH = h / static_cast<int>(rows.size()), swing = rowH / 3;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int base = static_cast<int>(i) * rowH + rowH / 2 + swing / 2, top = base - swing;
    p.setPen(Qt::black);
    p.drawText(QRect(4, top - 4, left - 8, swing + 8), Qt::AlignVCenter | Qt::AlignLeft, rows[i].label);
    p.setPen(QPen(QColor(0, 0, 160), 2));
    bool high = rows[i].high;
    int x = left;
    for (int e : rows[i].edges) {
      p.drawLine(x, high ? top : base, left + e, high ? top : base);
      p.drawLine(left + e, top, left + e, base);
      x = left + e;
      high = !high;
    }
    p.drawLine(x, high ? top : base, w - 4, high ? top : base);
  }
  p.setPen(QPen(QColor(200, 0, 0), 1));
  for (const Mark& m : marks) {
    const int y = m.row * rowH + rowH / 2 + swing / 2 + 6;
    p.drawLine(left + m.x0, y, left + m.x1, y);
    p.drawLine(left + m.x0, y - 3, left + m.x0, y + 3);
    p.drawLine(left + m.x1, y - 3, left + m.x1, y + 3);
    p.drawText(QRect(left + m.x0, y, std::max(16, m.x1 - m.x0), 14), Qt::AlignHCenter | Qt::AlignTop, m.label);
  }
  p.setPen(Qt::black);
  for (const auto& [x, text] : numbers)
    p.drawText(QRect(left + x - 8, rowH + 2, 16, 12), Qt::AlignCenter, text.c_str());
  return image;
}

// Area timing diagrams (460 x 158): burst trigger, frame trigger, exposure,
// strobe. b/f/s: the burst edge rises, the frame trigger is active high, the
// strobe is active high.
QImage AreaTiming(int sync, bool burstRising, bool frameHigh, bool strobeHigh) {
  std::vector<Signal> rows = {{"Burst Trigger", !burstRising, {20}},
                              {"Frame Trigger", !frameHigh, {}},
                              {"Exposure", false, {}},
                              {"Strobe", !strobeHigh, {}}};
  std::vector<Mark> marks = {{0, 20, 60, "t3"}};
  if (sync == 0) {
    rows[1].high = false;  // no frame trigger in internal sync
    rows[2].edges = {60, 140, 220, 300};
    rows[3].edges = {80, 120, 240, 280};
    marks.push_back({2, 60, 220, "t1"});
    marks.push_back({1, 60, 140, "t2"});
  } else {
    const int width = sync == 2 ? 70 : 12;  // PWM: the trigger pulse is the exposure
    rows[1].edges = {60, 60 + width, 200, 200 + width};
    const int t4 = 14;
    rows[2].edges = sync == 2 ? std::vector<int>{60 + t4, 60 + width + t4, 200 + t4, 200 + width + t4}
                              : std::vector<int>{60 + t4, 130 + t4, 200 + t4, 270 + t4};
    rows[3].edges = {90, 130, 230, 270};
    marks.push_back({1, 60, 200, "tp"});
    marks.push_back({2, 60, 60 + t4, "t4"});
    marks.push_back({1, 60, 60 + width, sync == 2 ? "te" : ""});
    if (sync == 1) marks.push_back({2, 60 + t4, 130 + t4, "t2"});
  }
  marks.push_back({3, 60 + (sync == 0 ? 0 : 14), 90 - (sync == 0 ? 10 : 0), "t5"});
  marks.push_back({3, 90 - (sync == 0 ? 10 : 0), 130 - (sync == 0 ? 10 : 0), "t6"});
  return Diagram(460, 158, rows, marks);
}

// Cam14 timing diagrams (460 x 120): frame trigger, exposure, strobe.
QImage Cam14Timing(int sync, bool frameRising, bool strobeHigh) {
  std::vector<Signal> rows = {{"Frame Trigger", !frameRising, {}}, {"Exposure", false, {}},
                              {"Strobe", !strobeHigh, {}}};
  std::vector<Mark> marks;
  if (sync == 0) {
    rows[0].high = false;
    rows[1].edges = {40, 140, 220, 320};
    rows[2].edges = {60, 120, 240, 300};
    marks = {{1, 40, 140, "t1"}, {2, 40, 60, "t3"}, {2, 60, 120, "t4"}};
  } else {
    const int width = sync == 2 ? 90 : 12;
    rows[0].edges = {30, 30 + width, 190, 190 + width};
    rows[1].edges = {44, sync == 2 ? 44 + width : 130, 204, sync == 2 ? 204 + width : 290};
    rows[2].edges = {64, 110, 224, 270};
    marks = {{0, 30, 190, "tp"}, {1, 30, 44, "t2"}, {2, 44, 64, "t3"}, {2, 64, 110, "t4"}};
    marks.push_back(sync == 2 ? Mark{0, 30, 30 + width, "te"} : Mark{1, 44, 130, "t1"});
  }
  return Diagram(460, 120, rows, marks);
}

// Burst diagrams (460 x 85): the burst edge, the delay t1, frames 1 .. n.
QImage Burst(bool rising) {
  std::vector<Signal> rows = {{"Burst Trigger", !rising, {20}},
                              {"Frame Trigger", false, {80, 100, 150, 170, 220, 240, 320, 340}}};
  return Diagram(460, 85, rows, {{0, 20, 80, "t1"}},
                 {{90, "1"}, {160, "2"}, {230, "3"}, {280, "..."}, {330, "n"}});
}

}  // namespace

void RegisterAreaScanPictures() {
  static const bool done = [] {
    // The sensor pictures may be drawn already by the first area-scan group's pages.
    const auto Register = [](unsigned id, const QImage& image) {
      if (!mfc::FindBitmap(id)) mfc::RegisterBitmap(id, image);
    };
    Register(kSensorPicture, SensorPicture(362, 242, false));
    Register(kRoiPicture, SensorPicture(362, 242, true));
    Register(kSensorPictureLarge, SensorPicture(312, 222, false));
    Register(kRoiPictureLarge, SensorPicture(312, 222, true));
    for (int sync = 0; sync <= 2; ++sync)
      for (int b = 0; b <= 1; ++b)
        for (int f = 0; f <= 1; ++f)
          for (int s = 0; s <= 1; ++s)
            mfc::RegisterBitmap(static_cast<unsigned>(AreaTimingPicture(sync, f, b, s)),
                                AreaTiming(sync, b == 0, f == 0, s == 0));
    for (int sync = 0; sync <= 2; ++sync)
      for (int f = 0; f <= 1; ++f)
        for (int s = 0; s <= 1; ++s)
          for (int number : {Cam14TimingPicture(sync, f, s), OldModeTimingPicture(sync, f, s)})
            mfc::RegisterBitmap(static_cast<unsigned>(number), Cam14Timing(sync, f == 0, s == 0));
    mfc::RegisterBitmap(static_cast<unsigned>(BurstPicture(1)), Burst(false));
    mfc::RegisterBitmap(static_cast<unsigned>(BurstPicture(0)), Burst(true));
    return true;
  }();
  (void)done;
}

}  // namespace sensorpanel
