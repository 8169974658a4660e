// The pictures of the cooler, View and family-03 General pages, drawn here
// and registered under their resource numbers: the cooler off and on and the
// fan (40 x 40), the sensor with and without its ROI (312 x 222), and the ten
// timing diagrams (PNG resources 308 to 317) by sync mode and polarities.
#include <mfc/resource.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "area1_pages.h"

namespace sensorpanel {
namespace {

QImage Cooler(bool on) {
  QImage img(40, 40, QImage::Format_RGB32);
  img.fill(QColor(240, 240, 240));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(on ? QColor(30, 110, 220) : QColor(150, 150, 150), 3));
  for (int k = 0; k < 3; ++k) {  // a snowflake: three crossing strokes
    p.save();
    p.translate(20, 20);
    p.rotate(60.0 * k);
    p.drawLine(0, -15, 0, 15);
    p.drawLine(-4, -11, 0, -7);
    p.drawLine(4, -11, 0, -7);
    p.drawLine(-4, 11, 0, 7);
    p.drawLine(4, 11, 0, 7);
    p.restore();
  }
  return img;
}

QImage Fan() {
  QImage img(40, 40, QImage::Format_RGB32);
  img.fill(QColor(240, 240, 240));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(80, 80, 80), 2));
  p.setBrush(QColor(170, 170, 170));
  for (int k = 0; k < 4; ++k) {
    p.save();
    p.translate(20, 20);
    p.rotate(90.0 * k);
    p.drawEllipse(QRectF(-5, -17, 10, 15));
    p.restore();
  }
  p.setBrush(QColor(60, 60, 60));
  p.drawEllipse(QPointF(20, 20), 4, 4);
  return img;
}

void Arrow(QPainter& p, QPointF a, QPointF b) {
  p.drawLine(a, b);
  const QPointF d = (b - a) / std::max(1.0, std::hypot((b - a).x(), (b - a).y()));
  const QPointF n(-d.y(), d.x());
  for (const QPointF& end : {a, b}) {
    const QPointF in = end == a ? d : -d;
    p.drawLine(end, end + in * 7 + n * 4);
    p.drawLine(end, end + in * 7 - n * 4);
  }
}

QImage Sensor(bool roi) {
  QImage img(312, 222, QImage::Format_RGB32);
  img.fill(QColor(125, 125, 125));
  QPainter p(&img);
  p.setPen(QPen(QColor(90, 90, 90), 2));
  p.drawRect(QRect(1, 1, 309, 219));
  if (!roi) return img;
  const QRect r(70, 50, 200, 130);
  p.fillRect(r, QColor(70, 70, 70));
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.drawRect(r);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 255, 0), 1.5));
  Arrow(p, QPointF(r.left(), r.top() - 12), QPointF(r.right(), r.top() - 12));    // width
  Arrow(p, QPointF(r.left() - 12, r.top()), QPointF(r.left() - 12, r.bottom()));  // height
  return img;
}

// Trigger (external modes), exposure and strobe over time; the edges follow
// the polarities and the marks t1 (frame period), t2 (exposure), t3 (delay).
QByteArray Timing(int sync, bool strobeLow, bool triggerFalling) {
  QImage img(300, 132, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = p.font();
  f.setPixelSize(10);
  p.setFont(f);
  struct Trace {
    const char* name;
    int y;
  };
  const int x0 = 62, period = 110, delay = sync == 0 ? 0 : 14, expo = sync == 2 ? 44 : 56;
  auto wave = [&](int y, bool low, int rise, int width, int count) {
    // A pulse train: 'low' draws the active level below the rest level.
    const int hi = y, lo = y + 16;
    const int rest = low ? hi : lo, active = low ? lo : hi;
    QPainterPath path(QPointF(x0, rest));
    for (int k = 0; k < count; ++k) {
      const int a = x0 + rise + k * period;
      path.lineTo(a, rest);
      path.lineTo(a, active);
      path.lineTo(a + width, active);
      path.lineTo(a + width, rest);
    }
    path.lineTo(292, rest);
    p.drawPath(path);
  };
  p.setPen(QPen(Qt::black, 1));
  int y = 8;
  if (sync != 0) {
    p.drawText(4, y + 12, "Trigger");
    p.setPen(QPen(QColor(0, 90, 200), 1.5));
    // Pulse mode: a short pulse whose active edge starts the frame; PWM: its
    // width is the exposure.
    wave(y, triggerFalling, 10, sync == 2 ? expo : 8, 2);
    p.setPen(QPen(Qt::black, 1));
    y += 30;
  }
  p.drawText(4, y + 12, "Exposure");
  p.setPen(QPen(QColor(200, 60, 0), 1.5));
  wave(y, false, 10 + delay, expo, 2);
  p.setPen(QPen(Qt::black, 1));
  const int expoY = y;
  y += 30;
  p.drawText(4, y + 12, "Strobe");
  p.setPen(QPen(QColor(0, 140, 60), 1.5));
  wave(y, strobeLow, 10 + delay, expo, 2);
  p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
  const int a = x0 + 10 + delay;
  p.drawLine(a, 4, a, y + 20);
  p.drawLine(a + period, 4, a + period, y + 20);
  p.setPen(QPen(Qt::black, 1));
  const int marks = y + 32;
  Arrow(p, QPointF(a, marks), QPointF(a + period, marks));
  p.drawText(QRectF(a, marks - 12, period, 10), Qt::AlignCenter, "t1");
  Arrow(p, QPointF(a, expoY - 2), QPointF(a + expo, expoY - 2));
  p.drawText(QRectF(a + expo + 2, expoY - 8, 20, 10), Qt::AlignLeft, "t2");
  if (sync != 0) {
    Arrow(p, QPointF(x0 + 10, marks - 14), QPointF(a, marks - 14));
    p.drawText(QRectF(x0 - 8, marks - 20, 18, 10), Qt::AlignLeft, "t3");
  }
  p.end();
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  img.save(&out, "PNG");
  return png;
}

}  // namespace

void RegisterArea1Pictures() {
  RegisterBitmap(kBmpTecOff, Cooler(false));
  RegisterBitmap(kBmpTecOn, Cooler(true));
  RegisterBitmap(kBmpFan, Fan());
  RegisterBitmap(kBmpSensor, Sensor(false));
  RegisterBitmap(kBmpSensorRoi, Sensor(true));
  // 308, 309 free run (strobe high, low); then pulse and PWM by trigger
  // polarity and strobe polarity.
  int id = kPngTimingFirst;
  for (int strobe = 0; strobe < 2; ++strobe) {
    const QByteArray png = Timing(0, strobe != 0, false);
    RegisterPngResource(static_cast<UINT>(id++), png.constData(), static_cast<size_t>(png.size()));
  }
  for (int sync = 1; sync <= 2; ++sync)
    for (int trigger = 0; trigger < 2; ++trigger)
      for (int strobe = 0; strobe < 2; ++strobe) {
        const QByteArray png = Timing(sync, strobe != 0, trigger != 0);
        RegisterPngResource(static_cast<UINT>(id++), png.constData(),
                            static_cast<size_t>(png.size()));
      }
}

}  // namespace sensorpanel
