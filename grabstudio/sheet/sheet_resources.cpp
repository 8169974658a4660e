/*
 * Draws the tap and timing pictures in memory and registers them by identifier along with the
 * sheet's dialog templates. One guarded pass in LoadSheetResources loads the templates, asks
 * TapPictures which identifiers each image type and tap number uses, then works through a fixed
 * list of timing pictures. The drawing helpers keep no state and return a finished image.
 */
#include "sheet_resources.h"

#include <mfc/mfc.h>
#include <mfc/resource.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <mutex>
#include <vector>

#include "tap_geometry.h"

namespace grabstudio {
namespace {

const QColor kTapColours[] = {QColor(230, 80, 60),  QColor(60, 140, 230),  QColor(70, 180, 90),
                              QColor(230, 170, 40), QColor(150, 90, 200),  QColor(40, 180, 180),
                              QColor(200, 90, 150), QColor(120, 120, 120), QColor(180, 140, 90),
                              QColor(90, 110, 60)};

// A picture of a tap arrangement: one band per tap (two or three rows for
// many taps), numbered, with the arrangement beneath the title.
QImage TapPicture(int taps, int arrangement) {
  // The column count is rounded up, so ten taps give three rows of 4, 4 and 2 bands, spaced 380 /
  // 4 = 95 pixels apart.
  const int rows = taps <= 2 ? 1 : taps <= 4 ? 2 : 3;
  QImage img(441, rows == 1 ? 19 : rows == 2 ? 42 : 63, QImage::Format_RGB888);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(QFont("DejaVu Sans", 7));
  const int perRow = (taps + rows - 1) / rows;
  const int w = 380 / perRow;
  for (int t = 0; t < taps; ++t) {
    const int r = t / perRow, c = t % perRow;
    const QRect band(56 + c * w, 2 + r * 20, w - 3, 15);
    // The arrangement shifts the colours, wrapping after the ten entries of the palette.
    p.fillRect(band, kTapColours[(t + arrangement - 1) % 10]);
    p.setPen(Qt::white);
    // Odd arrangements number the bands upwards and even ones downwards: four taps read 1 to 4 or
    // 4 to 1.
    p.drawText(band, Qt::AlignCenter, QString("Tap%1").arg(arrangement % 2 ? t + 1 : taps - t));
  }
  p.setPen(Qt::black);
  p.drawText(QRect(2, 0, 54, img.height()), Qt::AlignVCenter,
             QString("%1T-%2").arg(taps).arg(arrangement));
  return img;
}

// A timing picture: the trigger and `pulses` output pulses, high or low active.
QImage TimingPicture(bool lowActive, int pulses, bool twoSignals) {
  QImage img(300, twoSignals ? 110 : 80, QImage::Format_RGB888);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(QFont("DejaVu Sans", 7));
  auto wave = [&](int y, const char* name, bool low, int count, int start) {
    p.setPen(Qt::black);
    p.drawText(4, y + 4, name);
    // Y grows downwards, so hi is the upper level; an active-low wave rests there and dips to lo.
    const int hi = y - 12, lo = y + 6;
    int x = 60;
    QPolygon line;
    line << QPoint(x, low ? hi : lo);
    for (int i = 0; i < count; ++i) {
      const int a = start + i * 60, b = a + 25;
      line << QPoint(a, low ? hi : lo) << QPoint(a, low ? lo : hi) << QPoint(b, low ? lo : hi)
           << QPoint(b, low ? hi : lo);
    }
    line << QPoint(290, low ? hi : lo);
    p.setPen(QPen(QColor(40, 117, 226), 2));
    p.drawPolyline(line);
  };
  wave(24, "Trigger", false, 1, 70);
  wave(54, "Signal 1", lowActive, pulses, 110);
  if (twoSignals) wave(84, "Signal 2", false, pulses, 150);
  return img;
}

}  // namespace

void LoadSheetResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    mfc::LoadDialogTemplates(kSheetTemplates);
    // Tap pictures: the identifiers of every tap number and image type.
    for (int typeIndex : {0, 2, 3})
      for (int taps : {1, 2, 3, 4, 8, 10}) {
        // Position k stands for arrangement k + 1. Identifier 490 is eighth for type 0 but fifth
        // for type 2; type 0 runs first, so the picture reads 2T-8.
        const std::vector<unsigned> ids = TapPictures(typeIndex, taps, false);
        for (size_t k = 0; k < ids.size();
             ++k)  // a picture shared by two lists keeps its first place
          if (!mfc::FindBitmap(ids[k]))
            mfc::RegisterBitmap(ids[k], TapPicture(taps, static_cast<int>(k) + 1));
      }
    struct Timing {
      unsigned id;
      bool low;
      int pulses;
      bool two;
    };
    // None of these identifiers occurs in the tap lists, so no lookup precedes their registration.
    // Pulses must end before x = 290: three starting at 110 end at 255.
    const Timing timings[] = {
        {443, false, 1, false}, {444, true, 1, false},  {445, false, 2, false},
        {446, true, 2, false},  {447, false, 1, true},  {449, false, 1, true},
        {450, true, 1, true},   {451, true, 1, true},   {482, false, 1, false},
        {483, true, 1, false},  {486, false, 1, false}, {487, false, 3, false},
        {488, true, 1, false},  {489, true, 3, false},  {453, false, 1, false},
        {454, true, 1, false},  {455, false, 2, false}, {456, true, 2, false},
        {457, false, 1, true},  {458, true, 1, true},
    };
    for (const Timing& t : timings)
      mfc::RegisterBitmap(t.id, TimingPicture(t.low, t.pulses, t.two));
  });
}

}  // namespace grabstudio
