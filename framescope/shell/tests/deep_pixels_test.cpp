// Samples deeper than 8 bits on screen: the central view of the main window
// shows the top byte of their significant bits (the adaptive window) as soon
// as the source says how deep they are, and its "Display Setting" offers the
// other windows. Sources: the GigE Vision camera in mono, Bayer and colour
// formats of 12 and 16 bits, and 16-bit TIFF files opened from the File menu.
// Checked at the pixels the view paints. The camera's width goes in steps of
// 4: a width typed off the steps is sent and shown snapped to them.
#include "cxp_viewer.h"

#include <QFileSystemModel>
#include <QListView>
#include <QMenu>
#include <QRadioButton>
#include <QToolBar>
#include <opencv2/imgcodecs.hpp>

#include "MolbMainWidget.h"
#include "MolbScrollRangeWidget.h"
#include "PipelineState.h"
#include "QtZunProperty.h"
#include "editor_keys.h"
#include "MolbHistogram.h"
#include "ZunHistogramCurve.h"
#include <QLabel>
#include <QComboBox>
#include <QDockWidget>
#include "LineProfileDocks.h"
#include "MolbAdvancedHistogram.h"
#include "MolbTableWidget.h"
#include "MolbRoiHistogram.h"
#include "ZunBadPixelDlg.h"
#include <QTableView>
#include "MolbPlot.h"
#include "IQtImageFftWidget.h"
#include <QReadLocker>
#include "QCustomPictureWidget.h"
#include "ZunPixelCapture.h"
#include <QPushButton>
#include <QSpinBox>

void setViewerDebugValue(const char* value);

namespace {

const int kWait = qEnvironmentVariableIntValue("DEEP_WAIT") ? qEnvironmentVariableIntValue("DEEP_WAIT") : 30000;

// The fake camera's formats beyond its own Mono16 (codes of the GigE Vision
// pixel-format naming), added to its description.
struct ExtraFormat {
  const char* name;
  uint32_t code;
};
constexpr ExtraFormat kExtraFormats[] = {
    {"Mono12", 0x01100005}, {"BayerRG12", 0x01100011}, {"RGB16", 0x02300033}};

bool writeDeepDescription(const std::string& path) {
  std::string text = vornctest::PlainDescription();
  const std::string end = "<pValue>PixelFormatRegister</pValue>";
  const size_t at = text.find(end);
  if (at == std::string::npos) return false;
  std::string entries;
  for (const ExtraFormat& f : kExtraFormats)
    entries += std::string("<EnumEntry Name=\"") + f.name + "\"><Value>" + std::to_string(f.code) +
               "</Value></EnumEntry>\n";
  text.insert(at, entries);
  // Widths in steps of 4 from 1.
  const size_t width = text.find("<Integer Name=\"Width\"");
  const size_t step = text.find("<Inc>1</Inc>", width);
  if (width == std::string::npos || step == std::string::npos) return false;
  text.replace(step, 12, "<Inc>4</Inc>");
  return vornctest::WriteDescription(path, text);
}

// What the camera sends: every pixel the same red, green and blue samples
// (mono formats send the red one; a Bayer RGGB mosaic its colour's).
struct Samples {
  uint16_t red, green, blue;
};
Samples sent{0, 0, 0};

// The buffer's own size is set only after the fill: the camera's payload
// tells what it holds.
void fillUniform(ArvBuffer* buffer, void* camera, guint32, guint32, ArvPixelFormat format) {
  auto* data = static_cast<uint16_t*>(const_cast<void*>(arv_buffer_get_data(buffer, nullptr)));
  const size_t width = arv_buffer_get_image_width(buffer), height = arv_buffer_get_image_height(buffer);
  const size_t perPixel = ARV_PIXEL_FORMAT_BIT_PER_PIXEL(format) / 16;
  if (perPixel == 0 || width * height * perPixel * 2 > arv_fake_camera_get_payload(static_cast<ArvFakeCamera*>(camera)))
    return;
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x) {
      uint16_t* px = data + (y * width + x) * perPixel;
      if (perPixel == 3) {
        px[0] = sent.red;
        px[1] = sent.green;
        px[2] = sent.blue;
      } else if (format == ARV_PIXEL_FORMAT_BAYER_RG_12) {
        px[0] = y % 2 == 0 ? (x % 2 == 0 ? sent.red : sent.green) : (x % 2 == 0 ? sent.green : sent.blue);
      } else {
        px[0] = sent.red;
      }
    }
}

// The Part's window: a sample of `bits` significant bits shows as its bits
// (bits - 8) .. (bits - 1), or bits shift .. shift + 7 of a chosen window.
int windowed(uint16_t sample, int shift) { return (sample >> shift) & 0xFF; }
QRgb windowed(const Samples& s, int shift) {
  return qRgb(windowed(s.red, shift), windowed(s.green, shift), windowed(s.blue, shift));
}

// The boards' deep cameras, 1024 x 1024 pixels, sample k = 1024 y + x (a
// colour camera's pixel holds samples 3k .. 3k + 2): the Camera Link
// camera's (k + 2k / 1 MiB) mod 2^bits, whose first four samples of every
// 1 MiB block carry the frame counter, and the CoaXPress camera's
// (7k + 13 (k >> 12) + 1) mod 2^bits.
unsigned cameraLinkSample(uint64_t k, int bits) { return static_cast<unsigned>((k + (2 * k >> 20)) % (1u << bits)); }
bool cameraLinkCounter(uint64_t k) { return k % (1u << 19) < 4; }
unsigned coaxpressSample(uint64_t k, int bits) {
  return static_cast<unsigned>((7 * k + 13 * (k >> 12) + 1) % (1u << bits));
}
uint64_t sampleIndex(int x, int y) { return uint64_t(y) * 1024 + x; }

class DeepPixels : public CxpCamera {
 protected:
  static MolbMainWidget* central() { return qobject_cast<MolbMainWidget*>(window->centralView()); }

  // The colour most of the view's picture shows around `at`, as painted
  // (the marker's lines cross the centre).
  static QRgb shownAround(const QImage& shot, QPoint at) {
    QHash<QRgb, int> counts;
    for (int y = at.y() - 12; y <= at.y() + 12; ++y)
      for (int x = at.x() - 12; x <= at.x() + 12; ++x) ++counts[shot.pixel(x, y)];
    QRgb most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
      if (it.value() > counts.value(most)) most = it.key();
    return most;
  }
  static QString rgb(QRgb c) { return QString("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

  // Waits until the view shows `expected` (each component within `slack`)
  // at its centre and near the image's bottom edge (the whole frame arrived);
  // false with what the last picture showed there in `seen`.
  static bool showsAtCentre(QRgb expected, QString* seen, int slack = 0) {
    const auto near = [slack](QRgb a, QRgb b) {
      return std::abs(qRed(a) - qRed(b)) <= slack && std::abs(qGreen(a) - qGreen(b)) <= slack &&
             std::abs(qBlue(a) - qBlue(b)) <= slack;
    };
    return QTest::qWaitFor(
        [&] {
          MolbGLWidget* view = central()->view();
          const QImage shot = view->grab().toImage();
          const auto [first, second] = view->visibleViewRect();
          const QPoint centre = view->rect().center();
          const QPoint low((first.x() + 3 * second.x()) / 4, second.y() - 16);
          const QRgb a = shownAround(shot, centre), b = shownAround(shot, low);
          *seen = rgb(a) + " at the centre, " + rgb(b) + " near the bottom";
          return near(a, expected) && near(b, expected);
        },
        kWait);
  }

  // The largest sample of the image FFT window's spectrum of the frame on
  // display, the window shown for it and closed again; -1 without one.
  static int fftPeak() {
    auto* fft = dynamic_cast<IQtImageFftWidget*>(central()->fftWindow());
    if (!fft) return -1;
    const uint64_t before = fft->spectraShown;
    fft->showWindow();
    int peak = -1;
    if (QTest::qWaitFor([&] { return fft->spectraShown > before; }, kWait)) {
      QReadLocker lock(fft->pictureWidget()->imageLock());
      const ImageBuffer* picture = fft->pictureWidget()->image();
      for (int y = 0; y < picture->height; ++y) {
        const uint8_t* row = picture->data + static_cast<size_t>(y) * picture->step;
        for (int x = 0; x < picture->width; ++x)
          peak = std::max(peak, picture->depth == 8 ? row[x] : row[2 * x] | row[2 * x + 1] << 8);
      }
    }
    fft->close();
    return peak;
  }

  // Clicks the tool bar's button of `command`.
  static void clickTool(const char* command) {
    QWidget* button = window->toolBar()->widgetForAction(window->action(command));
    ASSERT_NE(button, nullptr) << command;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Chooses a pixel format in the camera's feature tree with the arrow keys.
  static void choosePixelFormat(const QString& name) {
    ASSERT_TRUE(chooseByKeys(dynamic_cast<QtZunPropertyComboBox*>(window->cameraPanel()->cameraEditor("PixelFormat")),
                             name))
        << name.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, kWait));
    char text[32] = {};
    uint32_t size = sizeof text;
    ASSERT_EQ(ZunDevToString(g_deviceHandle, "PixelFormat", text, &size), 0);
    ASSERT_EQ(QString(text), name) << "the camera took the format";
  }

  // A continuous grab of a few frames from the tool bar, stopped there.
  static void grabSome() {
    clickTool("actionGrab_Continuous");
    ASSERT_TRUE(QTest::qWaitFor([] { return g_grabbing && window->acquisition()->frameCount() >= 3; }, kWait))
        << outputTexts().join(" | ").toStdString();
    clickTool("actionGrab_Stop");
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, kWait));
  }

  // Opens the view's context menu with a right click and runs its "Display
  // Setting" entry; `answer` gets the dialog.
  static void displaySetting(const std::function<void(QBaseDialog*)>& answer) {
    MolbGLWidget* view = central()->view();
    QMenu* menu = central()->contextMenu();
    ASSERT_TRUE(answerModal(
        [&] {
          QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
          ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
          QAction* entry = menu->actions().value(0);
          ASSERT_NE(entry, nullptr);
          ASSERT_EQ(entry->text(), "Display Setting");
          const QPoint at = menu->actionGeometry(entry).center();
          QTest::mouseMove(menu, at);
          QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        },
        answer));
  }
  // The entries the view's context menu shows (a right click opens it, Escape
  // closes it), with those of its "Display Mode" submenu after a "/".
  static QStringList shownMenuEntries() {
    MolbGLWidget* view = central()->view();
    QMenu* menu = central()->contextMenu();
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    QStringList shown;
    for (QAction* a : menu->actions()) {
      if (!a->isVisible() || a->isSeparator()) continue;
      shown << a->text();
      if (a->menu() && a->text() == "Display Mode")
        for (QAction* m : a->menu()->actions())
          if (m->isVisible()) shown << "/" + m->text();
    }
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
    return shown;
  }
  static QRadioButton* radio(QBaseDialog* dialog, const char* name) {
    auto* r = dialog->findChild<QRadioButton*>(QLatin1String(name));
    EXPECT_NE(r, nullptr) << name;
    return r;
  }
  static void clickOk(QBaseDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("pushButtonOk"), Qt::LeftButton);
  }

  // The dialog of a deep source: all three depths offered, "adaptive" chosen.
  static void expectDeepChoices(QBaseDialog* dialog) {
    EXPECT_TRUE(radio(dialog, "radioButton16bits")->isEnabled());
    EXPECT_TRUE(radio(dialog, "radioButtonAdaptive")->isEnabled());
    EXPECT_TRUE(radio(dialog, "radioButtonAdaptive")->isChecked());
    EXPECT_FALSE(radio(dialog, "radioButton8bits")->isChecked());
  }

  // The bit-window selector of a Display Setting for samples of `bits` bits,
  // as the screen shows it: one tick per bit, and between every two
  // neighbouring ticks two columns the labels leave blank, so that no two
  // labels run into each other.
  static void expectLabelsApart(QBaseDialog* dialog, int bits) {
    auto* selector = dialog->findChild<MolbScrollRangeWidget*>();
    ASSERT_NE(selector, nullptr);
    selector->repaint();
    const QImage dialogShot = shoot(QString("deep/display_setting_%1bits.png").arg(bits).toUtf8(), dialog);
    const QImage image = dialogShot.copy(QRect(selector->mapTo(dialog, QPoint(0, 0)), selector->size()));
    const QColor paper = image.pixelColor(0, 0);
    auto ink = [&](int x, int y) { return std::abs(image.pixelColor(x, y).lightness() - paper.lightness()) > 24; };
    // The base line under the ticks: the first row inked over half the width.
    int base = -1;
    for (int y = 0; y < image.height() && base < 0; ++y) {
      int inked = 0;
      for (int x = 0; x < image.width(); ++x) inked += ink(x, y);
      if (inked > image.width() / 2) base = y;
    }
    ASSERT_GT(base, 7);
    std::vector<int> ticks;  // first column of each tick, from the left
    for (int x = 0; x < image.width(); ++x)
      if (ink(x, base - 2) && (x == 0 || !ink(x - 1, base - 2))) ticks.push_back(x);
    ASSERT_EQ(static_cast<int>(ticks.size()), bits);
    const int labelRows = base - 6;  // the ticks are 6 long
    auto blankColumn = [&](int x) {
      for (int y = 0; y < labelRows; ++y)
        if (ink(x, y)) return false;
      return true;
    };
    for (size_t i = 0; i + 1 < ticks.size(); ++i) {
      bool apart = false;
      for (int x = ticks[i] + 1; x + 1 < ticks[i + 1] && !apart; ++x) apart = blankColumn(x) && blankColumn(x + 1);
      EXPECT_TRUE(apart) << "labels of ticks " << i << " and " << i + 1 << " touch at " << bits << " bits";
      bool written = false;  // a label over each tick
      for (int x = std::max(0, ticks[i] - 2); x <= ticks[i] + 2; ++x) written = written || !blankColumn(x);
      EXPECT_TRUE(written) << "no label over tick " << i;
    }
  }

  // In the dialog for samples of `bits` bits: "8bits", then the window
  // dragged `units` bits up (to the left).
  static void chooseWindowFrom(QBaseDialog* dialog, int units, int bits) {
    QTest::mouseClick(radio(dialog, "radioButton8bits"), Qt::LeftButton);
    auto* selector = dialog->findChild<MolbScrollRangeWidget*>();
    ASSERT_NE(selector, nullptr);
    QTest::qWait(50);  // painted once: the handle's place is known
    selector->repaint();
    const QRect handle = selector->handleRect();
    ASSERT_FALSE(handle.isEmpty());
    // The handle spans 7 units (8 bits).
    const double unit = handle.width() / 7.0;
    const QPoint from = handle.center(), to = from - QPoint(static_cast<int>((units + 0.5) * unit), 0);
    QTest::mousePress(selector, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, selector->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(selector, &move);
    QTest::mouseRelease(selector, Qt::LeftButton, {}, to);
    int low = -1, high = -1;
    selector->values(&low, &high);
    EXPECT_EQ(low, units);
    EXPECT_EQ(high, units + 7);
    expectLabelsApart(dialog, bits);
  }

  // Opens a Camera Link port's board from the device list by a double
  // click ("CameraLink - Board #0" is port 0).
  void openCameraLinkPort(int port) {
    ASSERT_TRUE(QTest::qWaitFor([] { return cameraRow() != nullptr && idle(); }, kWait));
    QTreeWidget* list = window->cameraPanel()->deviceList();
    QTreeWidgetItem* board = nullptr;
    for (int t = 0; t < list->topLevelItemCount(); ++t)
      if (list->topLevelItem(t)->text(0) == QString("CameraLink - Board #%1").arg(port)) board = list->topLevelItem(t);
    ASSERT_NE(board, nullptr);
    doubleClick(board);
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return idle() && currentFrameGrabber && currentFrameGrabber->isOpen() &&
                    window->cameraPanel()->boardTree()->topLevelItemCount() > 0; },
        kWait));
  }
  // In the Board tab: the image type named `type` and the data format at
  // `format` of its list, chosen with the arrow keys.
  static void chooseBoardImage(const QString& type, int format) {
    clickTab(0);
    for (const auto& [name, text, at] : {std::tuple{"Image Type", type, -1}, std::tuple{"Data Format", QString(), format}}) {
      QtZunProperty* editor = window->cameraPanel()->boardEditor(name);
      ASSERT_NE(editor, nullptr) << name;
      auto* combo = dynamic_cast<QComboBox*>(editor->widget());
      ASSERT_NE(combo, nullptr) << name;
      const int target = at >= 0 ? at : combo->findText(text);
      ASSERT_GE(target, 0) << name;
      combo->setFocus();
      while (combo->currentIndex() != target)
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
      ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, kWait)) << name;
    }
  }
  static void closeDevice() {
    window->action("actionClose_device")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return idle() && !g_deviceOpen && !(currentFrameGrabber && currentFrameGrabber->isOpen()); }, kWait));
  }

  // In the Board tab: a monochrome image of the data format at `index` of
  // its list ("8-bit", "10-bit", "12-bit", "14-bit", "16-bit").
  static void chooseMonochrome(int index) { chooseBoardImage("Monochrome", index); }

  // The view at 1:1 (its menu's "Original Size") shows every sample of the
  // frame, `sample` by the camera's description, as bits (bits - 8) ..
  // (bits - 1): checked on a grid of points off the marker's lines and off
  // pixels the description leaves open; false with the first point that
  // differs.
  static bool showsTopBytesOneToOne(int bits, const std::function<unsigned(int, int)>& sample,
                                    const std::function<bool(int, int)>& unknown, QString* seen) {
    MolbGLWidget* view = central()->view();
    QMenu* menu = central()->contextMenu();
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) return false;
    QAction* original = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == "Original Size") original = a;
    if (!original) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(original).center());
    return QTest::qWaitFor(
        [&] {
          const QImage shot = view->grab().toImage();
          const QPoint marker = view->cursorPosition();
          int checked = 0;
          for (int y = 7; y < view->height(); y += 37)
            for (int x = 5; x < view->width(); x += 41) {
              if (std::abs(x - marker.x()) < 3 || std::abs(y - marker.y()) < 3) continue;
              const QPoint p = view->viewToImage(x, y);
              if (p.x() < 0 || p.y() < 0 || p.x() >= 1024 || p.y() >= 1024 || unknown(p.x(), p.y())) continue;
              const unsigned v = sample(p.x(), p.y());
              const int expected = windowed(static_cast<uint16_t>(v), bits - 8), shown = qGray(shot.pixel(x, y));
              if (shown != expected) {
                *seen = QString("view (%1, %2), pixel (%3, %4): sample %5 shows %6, its top byte is %7")
                            .arg(x).arg(y).arg(p.x()).arg(p.y()).arg(v).arg(shown).arg(expected);
                return false;
              }
              ++checked;
            }
          *seen = QString("%1 points").arg(checked);
          return checked > 20;
        },
        kWait);
  }

  // Opens the view's context menu and clicks "Display Mode" -> `entry`.
  static void chooseDisplayMode(const char* entry) {
    MolbGLWidget* view = central()->view();
    QMenu* menu = central()->contextMenu();
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    QAction* modes = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == "Display Mode") modes = a;
    ASSERT_NE(modes, nullptr);
    QTest::mouseMove(menu, menu->actionGeometry(modes).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(modes).center());
    QMenu* sub = modes->menu();
    ASSERT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }, 5000));
    QAction* chosen = nullptr;
    for (QAction* a : sub->actions())
      if (a->isVisible() && a->text() == entry) chosen = a;
    ASSERT_NE(chosen, nullptr) << entry;
    QTest::mouseMove(sub, sub->actionGeometry(chosen).center());
    QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(chosen).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
  }

  // The adaptive window, back again.
  static void chooseAdaptive() {
    displaySetting([](QBaseDialog* d) {
      QTest::mouseClick(radio(d, "radioButtonAdaptive"), Qt::LeftButton);
      clickOk(d);
    });
  }
};

// The camera's deep formats, each grabbed from the tool bar: the view shows
// the top byte, the Display Setting offers all depths and a window chosen
// there shows those bits.
TEST_F(DeepPixels, GigEDeepFormatsShowTheirTopByte) {
  openCamera();
  if (HasFatalFailure()) return;
  ArvFakeCamera* camera = arv_gv_fake_camera_get_fake_camera(vornctest::FakeCamera());
  arv_fake_camera_set_fill_pattern(camera, fillUniform, camera);
  const struct {
    const char* format;
    int bits;
    bool colour;
    Samples samples;
    int slack;  // a demosaiced mosaic may round
  } kCases[] = {
      {"Mono16", 16, false, {0xC83A, 0, 0}, 0},
      {"Mono12", 12, false, {0x0C83, 0, 0}, 0},
      {"BayerRG12", 12, true, {0x0C83, 0x0645, 0x0326}, 1},
      {"RGB16", 16, true, {0xC83A, 0x6455, 0x3266}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.format);
    sent = c.samples;
    const Samples grey{c.samples.red, c.samples.red, c.samples.red};
    const Samples& shown = c.colour ? c.samples : grey;
    choosePixelFormat(c.format);
    if (HasFatalFailure()) break;
    grabSome();
    if (HasFatalFailure()) break;
    QString seen;
    EXPECT_TRUE(showsAtCentre(windowed(shown, c.bits - 8), &seen, c.slack))
        << "shown " << seen.toStdString() << ", the top byte is " << rgb(windowed(shown, c.bits - 8)).toStdString();
    shoot((std::string("deep/") + c.format + ".png").c_str());
    // The image FFT window takes the depth the view shows: the uniform
    // frame's spectrum peaks at 2^bits - 1 in its centre.
    EXPECT_EQ(fftPeak(), (1 << c.bits) - 1);
    // Without the debug switch: no rows, columns, Bayer planes or FFT.
    const QStringList entries = shownMenuEntries();
    for (const char* hidden : {"/Odd Row", "/Even Column", "/Channel0", "/Channel3", "FFT"})
      EXPECT_FALSE(entries.contains(hidden)) << hidden << " in " << entries.join(", ").toStdString();
    EXPECT_TRUE(entries.contains(c.colour && std::string(c.format) != "BayerRG12" ? "/Red" : "/Gray"))
        << entries.join(", ").toStdString();
    // The window 4 .. 11 chosen in the Display Setting.
    displaySetting([&](QBaseDialog* d) {
      expectDeepChoices(d);
      chooseWindowFrom(d, 4, c.bits);
      clickOk(d);
    });
    EXPECT_TRUE(showsAtCentre(windowed(shown, 4), &seen, c.slack)) << "shown " << seen.toStdString();
    chooseAdaptive();
    EXPECT_TRUE(showsAtCentre(windowed(shown, c.bits - 8), &seen, c.slack)) << "shown " << seen.toStdString();
  }
  arv_fake_camera_set_fill_pattern(camera, nullptr, nullptr);
  choosePixelFormat("Mono8");
}

// 16-bit TIFF files from File -> Open Image, grey and colour.
TEST_F(DeepPixels, SixteenBitTiffFilesShowTheirTopByte) {
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_deep_pixels_test";
  QDir().mkpath(dir);
  const Samples colour{0xC83A, 0x6455, 0x3266};
  const cv::Mat grey(96, 128, CV_16UC1, cv::Scalar(colour.red));
  // OpenCV keeps colour samples blue first.
  const cv::Mat bgr(96, 128, CV_16UC3, cv::Scalar(colour.blue, colour.green, colour.red));
  ASSERT_TRUE(cv::imwrite((dir + "/grey16.tif").toStdString(), grey));
  ASSERT_TRUE(cv::imwrite((dir + "/colour16.tif").toStdString(), bgr));
  const struct {
    const char* name;
    Samples shown;
  } kFiles[] = {{"grey16.tif", {colour.red, colour.red, colour.red}}, {"colour16.tif", colour}};
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(chooseFile("actionOpen_Image", dir, f.name, QDialogButtonBox::Open));
    QString seen;
    EXPECT_TRUE(showsAtCentre(windowed(f.shown, 8), &seen)) << "shown " << seen.toStdString();
    shoot((std::string("deep/") + f.name + ".png").c_str());
    displaySetting([](QBaseDialog* d) {
      expectDeepChoices(d);
      chooseWindowFrom(d, 4, 16);
      clickOk(d);
    });
    EXPECT_TRUE(showsAtCentre(windowed(f.shown, 4), &seen)) << "shown " << seen.toStdString();
    chooseAdaptive();
  }
  // An 8-bit picture after them: one depth only, shown as it is.
  QImage plain(64, 48, QImage::Format_Grayscale8);
  plain.fill(77);
  ASSERT_TRUE(plain.save(dir + "/grey77.png"));
  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "grey77.png", QDialogButtonBox::Open));
  QString seen;
  EXPECT_TRUE(showsAtCentre(qRgb(77, 77, 77), &seen)) << "shown " << seen.toStdString();
  displaySetting([](QBaseDialog* d) {
    EXPECT_FALSE(radio(d, "radioButton16bits")->isEnabled());
    EXPECT_FALSE(radio(d, "radioButtonAdaptive")->isEnabled());
    expectLabelsApart(d, 8);
    d->reject();
  });
}

// File -> Open Image from the tool bar starts in the working folder, as the
// platform's file chooser does when no folder is given (not at the list of
// drives): a name typed there without a folder opens that folder's picture,
// 8-bit or 16-bit.
TEST_F(DeepPixels, OpenImageStartsInTheWorkingFolder) {
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_open_image_start";
  QDir().mkpath(dir);
  QImage grey(64, 48, QImage::Format_Grayscale8);
  grey.fill(91);
  ASSERT_TRUE(grey.save(dir + "/grey91.png"));
  ASSERT_TRUE(cv::imwrite((dir + "/grey16.tif").toStdString(), cv::Mat(48, 64, CV_16UC1, cv::Scalar(0x5A3C))));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir));
  const struct {
    const char* name;
    QRgb shown;
  } kFiles[] = {{"grey91.png", qRgb(91, 91, 91)}, {"grey16.tif", qRgb(0x5A, 0x5A, 0x5A)}};
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(answerModal([] { clickTool("actionOpen_Image"); },
                            [&](QBaseDialog* dialog) {
                              auto* frame = qobject_cast<QBaseFileDialog*>(dialog);
                              ASSERT_NE(frame, nullptr);
                              // The folder the chooser lists (empty for the list of drives).
                              auto* list = frame->chooser()->findChild<QListView*>("listView");
                              auto* files = frame->chooser()->findChild<QFileSystemModel*>();
                              ASSERT_TRUE(list && files);
                              const QString shown = files->filePath(list->rootIndex());
                              EXPECT_EQ(QFileInfo(shown).canonicalFilePath(), QFileInfo(dir).canonicalFilePath())
                                  << "lists \"" << shown.toStdString() << "\"";
                              shoot("open_image_start.png", dialog);
                              auto* edit = frame->chooser()->findChild<QLineEdit*>("fileNameEdit");
                              ASSERT_NE(edit, nullptr);
                              QTest::keyClicks(edit, f.name);
                              QTest::keyClick(edit, Qt::Key_Return);
                              if (dialog->isVisible()) dialog->reject();
                            }));
    QString seen;
    EXPECT_TRUE(showsAtCentre(f.shown, &seen)) << "shown " << seen.toStdString();
  }
  QDir::setCurrent(before);
}

// A display mode the next picture cannot show: "Clear" (the fourth sample)
// chosen for a four-sample picture, then a three-sample picture opened. It
// is shown in colour, the view's menu marks "RGB", and a four-sample picture
// opened after it is shown in colour too.
TEST_F(DeepPixels, AModeTheNextPictureCannotShowBecomesItsColourMode) {
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_deep_pixels_modes";
  QDir().mkpath(dir);
  QImage four(64, 48, QImage::Format_ARGB32);
  four.fill(qRgba(30, 90, 150, 200));
  ASSERT_TRUE(four.save(dir + "/four.png"));
  QImage three(64, 48, QImage::Format_RGB888);
  three.fill(qRgb(40, 100, 160));
  ASSERT_TRUE(three.save(dir + "/three.png"));

  // The entry of "Display Mode" the menu marks, read with a right click.
  const auto markedMode = [] {
    // The render thread's word of a corrected mode was sent before the picture it made.
    QApplication::processEvents();
    MolbGLWidget* view = central()->view();
    QMenu* menu = central()->contextMenu();
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    QString marked;
    for (QAction* a : menu->actions())
      if (a->menu() && a->text() == "Display Mode")
        for (QAction* m : a->menu()->actions())
          if (m->isVisible() && m->isChecked()) marked = m->text();
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
    return marked;
  };

  QString seen;
  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "four.png", QDialogButtonBox::Open));
  ASSERT_TRUE(showsAtCentre(qRgb(30, 90, 150), &seen)) << "shown " << seen.toStdString();
  chooseDisplayMode("Clear");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(showsAtCentre(qRgb(200, 200, 200), &seen)) << "the fourth sample: shown " << seen.toStdString();

  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "three.png", QDialogButtonBox::Open));
  EXPECT_TRUE(showsAtCentre(qRgb(40, 100, 160), &seen)) << "shown " << seen.toStdString();
  EXPECT_EQ(markedMode(), "RGB");

  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "four.png", QDialogButtonBox::Open));
  EXPECT_TRUE(showsAtCentre(qRgb(30, 90, 150), &seen)) << "shown " << seen.toStdString();
  EXPECT_EQ(markedMode(), "RGB");
}

// The boards' deep cameras, grabbed from the tool bar after the board was
// set to a monochrome image of their depth: a Camera Link camera of 12 bits
// and a CoaXPress camera of 16 bits.
TEST_F(DeepPixels, DeepBoardCamerasShowTheirTopByte) {
  // Camera Link: port 0's 12-bit camera.
  openCameraLinkPort(0);
  if (HasFatalFailure()) return;
  chooseMonochrome(2);
  if (HasFatalFailure()) return;
  grabSome();
  if (HasFatalFailure()) return;
  QString seen;
  EXPECT_TRUE(showsTopBytesOneToOne(
      12, [](int x, int y) { return cameraLinkSample(sampleIndex(x, y), 12); },
      [](int x, int y) { return cameraLinkCounter(sampleIndex(x, y)); }, &seen))
      << "Camera Link 12-bit: " << seen.toStdString();
  shoot("deep/camera_link_12.png");
  closeDevice();
  // CoaXPress: the first board's 16-bit camera.
  openMasterA();
  if (HasFatalFailure()) return;
  chooseMonochrome(4);
  if (HasFatalFailure()) return;
  grabSome();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(showsTopBytesOneToOne(
      16, [](int x, int y) { return coaxpressSample(sampleIndex(x, y), 16); }, [](int, int) { return false; }, &seen))
      << "CoaXPress 16-bit: " << seen.toStdString();
  shoot("deep/coaxpress_16.png");
}

// Typed 18 into a width of minimum 1 and increment 4: the camera gets 17
// and the editor shows 17, also after the write ended.
TEST_F(DeepPixels, AWidthTypedOffItsStepsIsSentAndShownOnThem) {
  openCamera();
  if (HasFatalFailure()) return;
  QtZunProperty* width = window->cameraPanel()->cameraEditor("Width");
  ASSERT_NE(width, nullptr);
  auto* spin = qobject_cast<QAbstractSpinBox*>(width->widget());
  ASSERT_NE(spin, nullptr);
  const int64_t before = cameraInt("Width");
  // Without the camera's change events, which read the width again and hide
  // what the write showed.
  g_featureEventsEnabled = false;
  typeByKeys(spin, 18);
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && cameraInt("Width") != before; }, kWait));
  EXPECT_EQ(cameraInt("Width"), 17);
  QTest::qWait(300);  // the write's result
  EXPECT_EQ(width->value().toLongLong(), 17);
  EXPECT_EQ(spin->text().toLongLong(), 17) << "shown: " << spin->text().toStdString();
  // Back to the width of the other cases.
  typeByKeys(spin, before);
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle() && cameraInt("Width") != 17; }, kWait));
  g_featureEventsEnabled = true;
}


// A ramp of known samples for the camera's 16-bit-word formats:
// (29 x + 13 y) modulo 2^rampBits (RGB16: red that, green and blue 1000 and
// 2000 above it, modulo 2^16); RGB8 sends red 210, green (x + y) mod 128 and
// blue 30.
int rampBits = 12;
unsigned rampAt(int x, int y) { return static_cast<unsigned>(29 * x + 13 * y) % (1u << rampBits); }
void fillRamp(ArvBuffer* buffer, void* camera, guint32, guint32, ArvPixelFormat format) {
  auto* data = static_cast<uint8_t*>(const_cast<void*>(arv_buffer_get_data(buffer, nullptr)));
  const size_t width = arv_buffer_get_image_width(buffer), height = arv_buffer_get_image_height(buffer);
  const size_t bytes = ARV_PIXEL_FORMAT_BIT_PER_PIXEL(format) / 8;
  if ((bytes != 2 && bytes != 3 && bytes != 6) || width * height * bytes > arv_fake_camera_get_payload(static_cast<ArvFakeCamera*>(camera)))
    return;
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x) {
      uint8_t* px = data + (y * width + x) * bytes;
      if (bytes == 6) {
        for (int c = 0; c < 3; ++c) {
          const unsigned v = (rampAt(int(x), int(y)) + 1000u * c) % 65536;
          px[2 * c] = static_cast<uint8_t>(v);
          px[2 * c + 1] = static_cast<uint8_t>(v >> 8);
        }
      } else if (bytes == 3) {
        px[0] = 210;
        px[1] = static_cast<uint8_t>((x + y) % 128);
        px[2] = 30;
      } else {
        const unsigned v = rampAt(int(x), int(y));
        px[0] = static_cast<uint8_t>(v);
        px[1] = static_cast<uint8_t>(v >> 8);
      }
    }
}

// What a source's frame holds, from the source's own description (never the
// viewer's frame): `at` gives the red, green and blue (mono: grey) samples
// of a pixel; `unknown` marks pixels whose value the description leaves
// open (the Camera Link camera's frame counter), skipped by the checks.
struct Expected {
  const char* name;
  int bits;
  bool colour;
  int width, height;
  std::function<std::array<unsigned, 3>(int x, int y)> at;
  std::function<bool(int x, int y)> unknown = [](int, int) { return false; };
};

class DeepTools : public DeepPixels {
 protected:
  // The debug switch offers the advanced histogram.
  static void SetUpTestSuite() {
    setViewerDebugValue("On");
    DeepPixels::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    DeepPixels::TearDownTestSuite();
    setViewerDebugValue("");
  }
  static QString labelOf(const QWidget* w, const char* name) {
    const auto* l = w->findChild<QLabel*>(name);
    return l ? l->text() : QString();
  }
  template <class Window>
  static Window* shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->metaObject() == &Window::staticMetaObject) return static_cast<Window*>(w);
    return nullptr;
  }

  // The opened camera, sending the ramp.
  ArvFakeCamera* streamRamp() {
    openCamera();
    ArvFakeCamera* camera = arv_gv_fake_camera_get_fake_camera(vornctest::FakeCamera());
    arv_fake_camera_set_fill_pattern(camera, fillRamp, camera);
    return camera;
  }

  // A region dragged on the view between points off its centre; the image
  // pixels it covers.
  static QRect dragRegion(QPoint from, QPoint to) {
    MolbGLWidget* view = central()->view();
    const QPoint a = view->rect().center() + from, b = view->rect().center() + to;
    // A double click clears the region of the source before, whose corner
    // the press would otherwise take.
    QTest::mouseDClick(view, Qt::LeftButton, {}, a);
    QTest::mousePress(view, Qt::LeftButton, {}, a, 300);
    QTest::mouseMove(view, b, 200);
    QTest::mouseRelease(view, Qt::LeftButton, {}, b, 50);
    return central()->roiRect().normalized();
  }

  // The histogram windows, the marker, the pixel value table and the
  // horizontal line profile, each opened from the tool bar, against `e`.
  static void checkWindows(const Expected& e) {
    SCOPED_TRACE(e.name);
    {
      FrameLocker lock(FrameLocker::kRead);
      ASSERT_FALSE(isImageBufferEmpty(currentFrame));
      ASSERT_EQ(currentFrame->width, e.width);
      ASSERT_EQ(currentFrame->height, e.height);
    }
    // The frame's statistics of the first channel (grey, or blue as the box
    // lists blue first), and each channel's average, by the description.
    unsigned low = ~0u, high = 0;
    double sums[3] = {0, 0, 0};
    int64_t n = 0, unknown = 0;
    for (int y = 0; y < e.height; ++y)
      for (int x = 0; x < e.width; ++x) {
        if (e.unknown(x, y)) {
          ++unknown;
          continue;
        }
        const auto v = e.at(x, y);
        const unsigned first = e.colour ? v[2] : v[0];
        low = std::min(low, first);
        high = std::max(high, first);
        for (int c = 0; c < 3; ++c) sums[c] += v[c];
        ++n;
      }
    // Unknown samples (at most 255 each) move the average by at most this.
    const double slack = 1.0 + 255.0 * unknown / (n + unknown);
    const auto near = [](const QString& text, double expected, double within) {
      bool ok = false;
      const double v = text.toDouble(&ok);
      return ok && std::abs(v - expected) <= within;
    };
    const int bins = 1 << e.bits;
    const std::pair<const char*, std::function<QWidget*()>> kHistograms[] = {
        {"actionImage_Analytics", [] { return shown<MolbHistogram>(); }},
        {"actionAdvanced_Analytics", [] { return shown<MolbAdvancedHistogram>(); }}};
    for (const auto& [command, histogram] : kHistograms) {
      SCOPED_TRACE(command);
      clickTool(command);
      QWidget* w = histogram();
      ASSERT_NE(w, nullptr);
      const bool shows = QTest::qWaitFor(
          [&] {
            return labelOf(w, "label_frameMax") == QString::number(high) &&
                   (unknown || labelOf(w, "label_frameMin") == QString::number(low)) &&
                   near(labelOf(w, "label_valueR"), sums[0] / n, slack) &&
                   (!e.colour || (near(labelOf(w, "label_valueG"), sums[1] / n, slack) &&
                                  near(labelOf(w, "label_valueB"), sums[2] / n, slack)));
          },
          kWait);
      EXPECT_TRUE(shows) << "frame min " << labelOf(w, "label_frameMin").toStdString() << " (" << low << "), max "
                         << labelOf(w, "label_frameMax").toStdString() << " (" << high << "), averages "
                         << labelOf(w, "label_valueR").toStdString() << " " << labelOf(w, "label_valueG").toStdString()
                         << " " << labelOf(w, "label_valueB").toStdString() << " (" << sums[0] / n << " " << sums[1] / n
                         << " " << sums[2] / n << ")";
      auto* plot = w->findChild<ZunHistogramCurve*>();
      ASSERT_NE(plot, nullptr);
      EXPECT_EQ(plot->binCount(), bins);
      EXPECT_EQ(plot->coordinate()->labelText(1, 4), QString::number(bins)) << "the bin axis ends at 2^bits";
      shoot((std::string("deep/tools_") + e.name + "_" + command + ".png").c_str());
      clickTool(command);
    }

    // The region window, over a region dragged on the view: its frame
    // column holds the region's first channel.
    {
      clickTool("actionROi_Analytics");
      auto* roi = shown<MolbRoiHistogram>();
      ASSERT_NE(roi, nullptr);
      const QRect region = dragRegion(QPoint(-60, -40), QPoint(50, 30));
      ASSERT_GT(region.width(), 10);
      unsigned rLow = ~0u, rHigh = 0;
      double rSum = 0;
      int rn = 0;
      bool open = false;  // a pixel the description leaves open: min and average not known
      for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
          if (e.unknown(x, y)) {
            open = true;
            continue;
          }
          const unsigned v = e.at(x, y)[e.colour ? 2 : 0];
          rLow = std::min(rLow, v);
          rHigh = std::max(rHigh, v);
          rSum += v;
          ++rn;
        }
      const bool shows = QTest::qWaitFor(
          [&] {
            return (open || labelOf(roi, "label_frameMin") == QString::number(rLow)) &&
                   labelOf(roi, "label_frameMax") == QString::number(rHigh) &&
                   near(labelOf(roi, "label_frameAverage"), rSum / rn, open ? slack : 1.0);
          },
          kWait);
      EXPECT_TRUE(shows) << "region " << region.left() << "," << region.top() << " .. " << region.right() << ","
                           << region.bottom() << ": min " << labelOf(roi, "label_frameMin").toStdString() << " (" << rLow
                           << "), max " << labelOf(roi, "label_frameMax").toStdString() << " (" << rHigh << "), average "
                           << labelOf(roi, "label_frameAverage").toStdString() << " (" << rSum / rn << ")";
      EXPECT_EQ(roi->findChild<ZunHistogramCurve*>()->binCount(), bins);
      clickTool("actionROi_Analytics");
    }

    // Bad-pixel detection over a dragged region: with every channel's upper
    // bound typed in the middle of its samples there, "Out of Range" lists
    // exactly the pixels above all bounds, each with its samples.
    {
      clickTool("actionBad_Pixel");
      auto* bad = shown<ZunBadPixelDlg>();
      ASSERT_NE(bad, nullptr);
      const QRect region = dragRegion(QPoint(-40, -30), QPoint(40, 25));
      ASSERT_GT(region.width(), 10);
      unsigned lows[3] = {~0u, ~0u, ~0u}, highs[3] = {0, 0, 0};
      for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
          for (int c = 0; c < 3; ++c) {
            lows[c] = std::min(lows[c], e.at(x, y)[c]);
            highs[c] = std::max(highs[c], e.at(x, y)[c]);
          }
      const int channels = e.colour ? 3 : 1;
      unsigned bounds[3];
      const char* rows[3] = {"R", "G", "B"};
      for (int c = 0; c < channels; ++c) {
        bounds[c] = lows[c] == highs[c] ? lows[c] - 1 : (lows[c] + highs[c]) / 2;  // a flat channel: all above
        auto* spin = bad->findChild<QSpinBox*>(QString("spinBox_%1Max").arg(rows[c]));
        ASSERT_NE(spin, nullptr);
        typeByKeys(spin, bounds[c], Qt::Key_Tab);
        EXPECT_EQ(spin->value(), static_cast<int>(bounds[c])) << rows[c] << " up to " << spin->maximum();
      }
      QMap<QPair<int, int>, QString> listed;
      for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
          const auto v = e.at(x, y);
          bool above = true;
          for (int c = 0; c < channels; ++c) above = above && v[c] > bounds[c];
          if (above && !e.unknown(x, y))
            listed[{x, y}] = e.colour ? QString("%1,%2,%3").arg(v[0]).arg(v[1]).arg(v[2]) : QString::number(v[0]);
        }
      ASSERT_FALSE(listed.isEmpty());
      auto* calc = bad->findChild<QPushButton*>("pushButton_calc");
      QTest::mouseClick(calc, Qt::LeftButton);
      auto* table = bad->findChild<QTableView*>("tableView_single");
      ASSERT_TRUE(QTest::qWaitFor([&] { return bad->isEnabled() && table->model()->rowCount() > 0; }, kWait));
      QAbstractItemModel* m = table->model();
      int found = 0, wrong = 0;
      for (int r = 0; r < m->rowCount(); ++r) {
        const int x = m->index(r, 1).data().toInt(), y = m->index(r, 2).data().toInt();
        if (e.unknown(x, y)) continue;
        const auto it = listed.constFind({x, y});
        if (it != listed.constEnd() && *it == m->index(r, 3).data().toString())
          ++found;
        else if (wrong++ < 3)
          ADD_FAILURE() << "listed (" << x << ", " << y << ") " << m->index(r, 3).data().toString().toStdString();
      }
      EXPECT_EQ(found, listed.size());
      EXPECT_EQ(wrong, 0);
      shoot((std::string("deep/tools_") + e.name + "_bad_pixel.png").c_str());
      clickTool("actionBad_Pixel");
    }

    // The marker's text in the status bar.
    int mx = -1, my = -1;
    ASSERT_TRUE(window->acquisition()->markerPosition(mx, my));
    const auto m = e.at(mx, my);
    const QString value = e.colour ? QString("%1,%2,%3").arg(m[0]).arg(m[1]).arg(m[2]) : QString::number(m[0]);
    EXPECT_EQ(window->statusLabel("marker")->text().toStdString(),
              QString("Marker(%1,%2) Value(%3)").arg(mx).arg(my).arg(value).toStdString());

    // The pixel value table's cell of the marker.
    clickTool("actionData_Grid");
    auto* grid = shown<MolbTableWidget>();
    ASSERT_NE(grid, nullptr);
    const QString cell = grid->table()->model()->index(my, mx).data().toString();
    EXPECT_EQ(cell.toStdString(),
              (e.colour ? QString("%1 %2 %3").arg(m[0]).arg(m[1]).arg(m[2]) : QString::number(m[0])).toStdString());
    clickTool("actionData_Grid");

    // The horizontal profile: every value is a sample of the marker's row.
    QAction* toggle = nullptr;
    for (QDockWidget* d : window->findChildren<QDockWidget*>())
      if (qobject_cast<QWareFromXWidget*>(d)) toggle = d->toggleViewAction();
    ASSERT_NE(toggle, nullptr);
    if (!toggle->isChecked()) QTest::mouseClick(window->toolBar()->widgetForAction(toggle), Qt::LeftButton);
    QWareFromXWidget* dock = window->findChild<QWareFromXWidget*>();
    ASSERT_TRUE(QTest::qWaitFor([dock] { return dock->profileSamples().size() > 10; }, kWait));
    QSet<unsigned> row[3];
    for (int x = 0; x < e.width; ++x)
      for (int c = 0; c < 3; ++c) row[c] << e.at(x, my)[c];
    int checked = 0;
    for (const ProfileSample& s : dock->profileSamples()) {
      // Grey in the red curve; colour in blue, green, red storage order.
      const int curves[3] = {MolbLineCurve::Red, MolbLineCurve::Green, MolbLineCurve::Blue};
      for (int c = 0; c < (e.colour ? 3 : 1); ++c)
        EXPECT_TRUE(row[c].contains(static_cast<unsigned>(s.values[curves[c]])))
            << "profile value " << s.values[curves[c]] << " of channel " << c << " is no sample of row " << my;
      ++checked;
    }
    EXPECT_GT(checked, 10);
    QTest::mouseClick(window->toolBar()->widgetForAction(toggle), Qt::LeftButton);
  }
};

// Each analysis window on the frames of every deep and colour source: the
// GigE Vision camera's Mono12, Mono16, RGB8 and BayerRG12, the Camera Link
// port 0 camera of 12 bits, the CoaXPress camera of 16 bits and a 16-bit
// TIFF file, at the values each window shows.
TEST_F(DeepTools, EveryWindowShowsTheSamplesAtTheirDepthAndOrder) {
  ArvFakeCamera* camera = streamRamp();
  if (HasFatalFailure()) return;
  const int w = static_cast<int>(cameraInt("Width")), h = static_cast<int>(cameraInt("Height"));
  const auto ramp = [](int x, int y) { return std::array<unsigned, 3>{rampAt(x, y), rampAt(x, y), rampAt(x, y)}; };
  const Expected kFormats[] = {
      {"Mono12", 12, false, w, h, ramp},
      {"Mono16", 16, false, w, h, ramp},
      // The mosaic's frame: its raw samples, one channel.
      {"BayerRG12", 12, false, w, h, ramp},
      {"RGB8", 8, true, w, h, [](int x, int y) { return std::array<unsigned, 3>{210, unsigned(x + y) % 128, 30}; }},
      {"RGB16", 16, true, w, h, [](int x, int y) {
         const unsigned r = rampAt(x, y);
         return std::array<unsigned, 3>{r, (r + 1000) % 65536, (r + 2000) % 65536};
       }},
  };
  for (const Expected& f : kFormats) {
    rampBits = f.bits;
    choosePixelFormat(f.name);
    if (HasFatalFailure()) break;
    grabSome();
    if (HasFatalFailure()) break;
    checkWindows(f);
  }
  arv_fake_camera_set_fill_pattern(camera, nullptr, nullptr);
  choosePixelFormat("Mono8");
  closeDevice();

  // The boards' cameras by their description (above).
  openCameraLinkPort(0);
  if (HasFatalFailure()) return;
  chooseMonochrome(2);
  grabSome();
  if (HasFatalFailure()) return;
  checkWindows({"CameraLink12", 12, false, 1024, 1024,
                [](int x, int y) {
                  const unsigned v = cameraLinkSample(sampleIndex(x, y), 12);
                  return std::array<unsigned, 3>{v, v, v};
                },
                [](int x, int y) { return cameraLinkCounter(sampleIndex(x, y)); }});
  closeDevice();

  // Camera Link port 1: three 10-bit samples a pixel, handed on by the board
  // in their order, which the viewer keeps blue first.
  openCameraLinkPort(1);
  if (HasFatalFailure()) return;
  chooseBoardImage("RGB", 1);
  grabSome();
  if (HasFatalFailure()) return;
  checkWindows({"CameraLink10Colour", 10, true, 1024, 1024,
                [](int x, int y) {
                  const uint64_t k = 3 * sampleIndex(x, y);
                  return std::array<unsigned, 3>{cameraLinkSample(k + 2, 10), cameraLinkSample(k + 1, 10),
                                                 cameraLinkSample(k, 10)};
                },
                [](int x, int y) {
                  const uint64_t k = 3 * sampleIndex(x, y);
                  return cameraLinkCounter(k) || cameraLinkCounter(k + 1) || cameraLinkCounter(k + 2);
                }});
  closeDevice();

  openMasterA();
  if (HasFatalFailure()) return;
  chooseMonochrome(4);
  grabSome();
  if (HasFatalFailure()) return;
  checkWindows({"CoaXPress16", 16, false, 1024, 1024, [](int x, int y) {
                  const unsigned v = coaxpressSample(sampleIndex(x, y), 16);
                  return std::array<unsigned, 3>{v, v, v};
                }});
  closeDevice();

  // A 16-bit TIFF written by OpenCV, opened from the File menu.
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_deep_pixels_test";
  const auto tiff = [](int x, int y) {
    const unsigned v = unsigned(x * 500 + y * 7);
    return std::array<unsigned, 3>{v, v, v};
  };
  cv::Mat grey(96, 128, CV_16UC1);
  for (int y = 0; y < grey.rows; ++y)
    for (int x = 0; x < grey.cols; ++x) grey.at<uint16_t>(y, x) = static_cast<uint16_t>(tiff(x, y)[0]);
  ASSERT_TRUE(cv::imwrite((dir + "/ramp16.tif").toStdString(), grey));
  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "ramp16.tif", QDialogButtonBox::Open));
  ASSERT_TRUE(QTest::qWaitFor([] {
    FrameLocker lock(FrameLocker::kRead);
    return !isImageBufferEmpty(currentFrame) && currentFrame->width == 128;
  }, kWait));
  checkWindows({"Tiff16", 16, false, 128, 96, tiff});
}

// Pixel capture and the advanced histogram's capture, each started from its
// window while the camera streams its ramp: a condition on the marker's
// sample of 12 or 16 bits (in colour: red, green and blue apart) stops the
// grab; one off by 1 in a channel lets it run.
TEST_F(DeepTools, CapturesCompareTheSamplesAtTheirDepthAndOrder) {
  ArvFakeCamera* camera = streamRamp();
  if (HasFatalFailure()) return;
  const int w = static_cast<int>(cameraInt("Width")), h = static_cast<int>(cameraInt("Height"));
  const auto stopsOn = [](const std::function<void()>& arm) {
    clickTool("actionGrab_Continuous");
    EXPECT_TRUE(QTest::qWaitFor([] { return g_grabbing && window->acquisition()->frameCount() >= 2; }, kWait));
    arm();
    const uint64_t armed = window->acquisition()->frameCount();
    // A hit stops the grab at once; a miss lets several more frames come.
    const bool stopped =
        QTest::qWaitFor([&] { return !g_grabbing || window->acquisition()->frameCount() >= armed + 8; }, kWait) &&
        !g_grabbing;
    if (g_grabbing) {
      clickTool("actionGrab_Stop");
      EXPECT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, kWait));
    }
    return stopped;
  };
  const struct {
    const char* format;
    int bits;
    bool colour;
  } kFormats[] = {{"Mono12", 12, false}, {"Mono16", 16, false}, {"RGB16", 16, true}};
  for (const auto& f : kFormats) {
    SCOPED_TRACE(f.format);
    rampBits = f.bits;
    choosePixelFormat(f.format);
    grabSome();
    if (HasFatalFailure()) break;
    int mx = -1, my = -1;
    ASSERT_TRUE(window->acquisition()->markerPosition(mx, my));
    const unsigned r = rampAt(mx, my);
    const unsigned rgb[3] = {r, f.colour ? (r + 1000) % 65536 : r, f.colour ? (r + 2000) % 65536 : r};

    // The pixel capture window, point mode at the marker.
    clickTool("actionPixel_Capture");
    auto* capture = shown<ZunPixelCapture>();
    ASSERT_NE(capture, nullptr);
    QTest::mouseClick(capture->findChild<QRadioButton*>("radioButton_point"), Qt::LeftButton);
    const char* spins[3] = {"spinBox_valueR", "spinBox_valueG", "spinBox_valueB"};
    for (int miss = -1; miss < (f.colour ? 3 : 1); ++miss) {
      SCOPED_TRACE(miss < 0 ? "hit" : spins[miss]);
      const bool stopped = stopsOn([&] {
        for (int c = 0; c < (f.colour ? 3 : 1); ++c) {
          auto* spin = capture->findChild<QSpinBox*>(spins[c]);
          ASSERT_NE(spin, nullptr);
          typeByKeys(spin, rgb[c] + (c == miss ? 1 : 0), Qt::Key_Tab);
        }
        QTest::mouseClick(capture->findChild<QPushButton*>("pushButton_start"), Qt::LeftButton);
      });
      EXPECT_EQ(stopped, miss < 0);
      if (!stopped) QTest::mouseClick(capture->findChild<QPushButton*>("pushButton_stop"), Qt::LeftButton);
    }
    clickTool("actionPixel_Capture");

    // The advanced histogram's capture, "Greater" on the channel its box
    // shows (grey, or blue, green and red in the box's order): a value
    // below the channel's largest sample stops the grab, the largest lets
    // it run. The channels' largest samples differ, so a wrong channel shows.
    unsigned largest[3] = {0, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          largest[c] = std::max(largest[c], f.colour ? (rampAt(x, y) + 1000u * c) % 65536 : rampAt(x, y));
    clickTool("actionAdvanced_Analytics");
    auto* advanced = shown<MolbAdvancedHistogram>();
    ASSERT_NE(advanced, nullptr);
    auto* box = advanced->findChild<QComboBox*>("comboBox_color");
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->count() == (f.colour ? 3 : 1); }, kWait));
    QTest::mouseClick(advanced->findChild<QRadioButton*>("radioButton_type1"), Qt::LeftButton);
    for (int index = 0; index < box->count(); ++index) {
      SCOPED_TRACE(box->itemText(index).toStdString());
      box->setFocus();
      while (box->currentIndex() != index) QTest::keyClick(box, Qt::Key_Down);
      const unsigned top = f.colour ? largest[2 - index] : largest[0];
      for (unsigned value : {top, top - 1}) {
        const bool stopped = stopsOn([&] {
          auto* spin = advanced->findChild<QSpinBox*>("spinBox_value");
          typeByKeys(spin, value, Qt::Key_Tab);
          QTest::mouseClick(advanced->findChild<QPushButton*>("pushButton_start"), Qt::LeftButton);
        });
        EXPECT_EQ(stopped, value < top) << "greater than " << value;
        if (!stopped) QTest::mouseClick(advanced->findChild<QPushButton*>("pushButton_stop"), Qt::LeftButton);
      }
    }
    clickTool("actionAdvanced_Analytics");
  }
  arv_fake_camera_set_fill_pattern(camera, nullptr, nullptr);
  choosePixelFormat("Mono8");
}


// A Bayer mosaic of 12 bits shown one plane at a time (the view's "Display
// Mode" entries Channel0 .. Channel3: the upper left, upper right, lower left
// and lower right sample of each 2 x 2 cell): the marker set by a click, the
// horizontal line profile and the histogram read the plane's samples, not
// the frame's pixel of the same coordinates.
TEST_F(DeepTools, BayerPlanesShowTheirOwnSamples) {
  ArvFakeCamera* camera = streamRamp();
  if (HasFatalFailure()) return;
  rampBits = 12;
  choosePixelFormat("BayerRG12");
  grabSome();
  if (HasFatalFailure()) return;
  const int w = static_cast<int>(cameraInt("Width")), h = static_cast<int>(cameraInt("Height"));
  const struct {
    const char* entry;
    int dx, dy;  // the plane's sample in each cell
  } kPlanes[] = {{"Channel0", 0, 0}, {"Channel1", 1, 0}, {"Channel2", 0, 1}, {"Channel3", 1, 1}};
  QWareFromXWidget* dock = window->findChild<QWareFromXWidget*>();
  ASSERT_NE(dock, nullptr);
  QTest::mouseClick(window->toolBar()->widgetForAction(dock->toggleViewAction()), Qt::LeftButton);
  for (const auto& plane : kPlanes) {
    SCOPED_TRACE(plane.entry);
    const auto sample = [&](int x, int y) { return rampAt(2 * x + plane.dx, 2 * y + plane.dy); };
    chooseDisplayMode(plane.entry);
    if (HasFatalFailure()) break;
    MolbGLWidget* view = central()->view();
    // A click on plane pixel (37, 29).
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->displayParameters().imageWidth == w; }, kWait));
    QTest::qWait(200);  // the view took the plane's size
    const ViewDisplayParam& p = view->displayParameters();
    const QPoint at(static_cast<int>(p.offsetX + 37.5 * p.scale), static_cast<int>(p.offsetY + 29.5 * p.scale));
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    int mx = -1, my = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->acquisition()->markerPosition(mx, my) && mx == 37 && my == 29; }, kWait))
        << mx << ", " << my;
    EXPECT_EQ(window->statusLabel("marker")->text().toStdString(),
              QString("Marker(37,29) Value(%1)").arg(sample(37, 29)).toStdString());
    // The profile along the marker's plane row.
    QSet<unsigned> row;
    for (int x = 0; x < w / 2; ++x) row << sample(x, my);
    ASSERT_TRUE(QTest::qWaitFor([dock] { return dock->profileSamples().size() > 10; }, kWait));
    int outside = 0;
    for (const ProfileSample& s : dock->profileSamples())
      outside += !row.contains(static_cast<unsigned>(s.values[MolbLineCurve::Red]));
    EXPECT_EQ(outside, 0) << "of " << dock->profileSamples().size() << " profile values, not of plane row " << my;
    // The histogram's frame: the plane.
    unsigned low = ~0u, high = 0;
    double sum = 0;
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w / 2; ++x) {
        low = std::min(low, sample(x, y));
        high = std::max(high, sample(x, y));
        sum += sample(x, y);
      }
    clickTool("actionImage_Analytics");
    auto* histogram = shown<MolbHistogram>();
    ASSERT_NE(histogram, nullptr);
    const QString average = QString::number(static_cast<int>(sum / (w / 2 * (h / 2))));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return labelOf(histogram, "label_frameMin") == QString::number(low) &&
                 labelOf(histogram, "label_frameMax") == QString::number(high) &&
                 labelOf(histogram, "label_frameAverage") == average;
        },
        kWait))
        << labelOf(histogram, "label_frameMin").toStdString() << " " << labelOf(histogram, "label_frameMax").toStdString()
        << " " << labelOf(histogram, "label_frameAverage").toStdString() << " (" << low << " " << high << " "
        << average.toStdString() << ")";
    shoot((std::string("deep/plane_") + plane.entry + ".png").c_str());
    clickTool("actionImage_Analytics");
  }
  QTest::mouseClick(window->toolBar()->widgetForAction(dock->toggleViewAction()), Qt::LeftButton);
  chooseDisplayMode("Bayer");
  arv_fake_camera_set_fill_pattern(camera, nullptr, nullptr);
  choosePixelFormat("Mono8");
}

}  // namespace

int main(int argc, char** argv) {
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_deep_pixels_test";
  QDir().mkpath(dir);
  vornctest::FakeCameraDescription() = (dir + "/camera.xml").toStdString();
  if (!writeDeepDescription(vornctest::FakeCameraDescription())) return 1;
  return runViewerTests(argc, argv);
}
